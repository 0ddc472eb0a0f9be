/*
 * Renders one planned note through the engine. It loads the instrument, queues a note-on at frame
 * 0 and fills the output in blocks of kRenderBlock frames. Before each block it queues the
 * note-off if the release frame falls in that block, then refills the streamed zones.
 */
#include "import/fidelity/Renders.h"

#include "engine/instrument/MInstrument.h"

#include <algorithm>
#include <memory>

namespace kovwin::test::fidelity {
namespace {

constexpr int kNoteOn = 0x90;
constexpr int kNoteOff = 0x80;

} // namespace

NoteRender renderWithEngine(const std::string& instrumentFile, const NotePlan& plan)
{
    auto engine = std::make_unique<MInstrument>();
    // An instrument that fails to load gives an empty render, which callers take as failure.
    if (!engine->loadFromFile(instrumentFile))
        return {};
    engine->setSampleRate(static_cast<float>(kRenderRate));

    NoteRender out;
    const std::size_t total = plan.totalFrames();
    out.left.resize(total);
    out.right.resize(total);
    engine->enqueueMidi(kNoteOn, kRenderChannel, plan.key, plan.velocity, 0);
    for (std::size_t at = 0; at < total; at += kRenderBlock) {
        if (plan.releasedInBlockAt(at))
            engine->enqueueMidi(kNoteOff, kRenderChannel, plan.key, 0, 0);
        // Streamed zones are filled here, between blocks, as the engine's
        // streaming thread would.
        engine->refillStreams();
        // The last block may be short: with 10 frames left after a multiple of 64, count is 10.
        const int count = static_cast<int>(std::min<std::size_t>(kRenderBlock, total - at));
        float* channels[2] = {out.left.data() + at, out.right.data() + at};
        engine->render(channels, 2, count);
    }
    return out;
}

} // namespace kovwin::test::fidelity
