/*
 * Renders the same note plan through FluidSynth so that its output can be set beside the engine's.
 * Logging is silenced, and the synth runs at the shared rate with reverb and chorus off and unit
 * gain. The preset is selected on the render channel, and the note is written in the same blocks
 * with the same release timing as the engine render.
 */
#include "import/fidelity/Renders.h"

#include <fluidsynth.h>

#include <memory>

namespace kovwin::test::fidelity {
namespace {

constexpr int kVolumeController = 7;
constexpr int kExpressionController = 11;
constexpr int kFull = 127;

// A log handler that drops every message, so FluidSynth prints nothing during tests.
void quiet(int, const char*, void*) {}

} // namespace

NoteRender renderWithPeer(const std::string& soundFont, int bank, int program, const NotePlan& plan)
{
    for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
        fluid_set_log_function(level, quiet, nullptr);
    // settings is declared before synth, so it is destroyed after the synth that was built from
    // it.
    std::unique_ptr<fluid_settings_t, void (*)(fluid_settings_t*)> settings(new_fluid_settings(), delete_fluid_settings);
    fluid_settings_setnum(settings.get(), "synth.sample-rate", kRenderRate);
    fluid_settings_setint(settings.get(), "synth.reverb.active", 0);
    fluid_settings_setint(settings.get(), "synth.chorus.active", 0);
    fluid_settings_setnum(settings.get(), "synth.gain", 1.0);
    std::unique_ptr<fluid_synth_t, void (*)(fluid_synth_t*)> synth(new_fluid_synth(settings.get()), delete_fluid_synth);
    const int id = fluid_synth_sfload(synth.get(), soundFont.c_str(), 0);
    // A SoundFont that fails to load, or a bank and program it lacks, gives an empty render.
    if (id == FLUID_FAILED || fluid_synth_program_select(synth.get(), kRenderChannel, id, bank, program) != FLUID_OK)
        return {};
    fluid_synth_cc(synth.get(), kRenderChannel, kVolumeController, kFull);
    fluid_synth_cc(synth.get(), kRenderChannel, kExpressionController, kFull);

    NoteRender out;
    const std::size_t total = plan.totalFrames();
    out.left.resize(total);
    out.right.resize(total);
    fluid_synth_noteon(synth.get(), kRenderChannel, plan.key, plan.velocity);
    for (std::size_t at = 0; at < total; at += kRenderBlock) {
        if (plan.releasedInBlockAt(at))
            fluid_synth_noteoff(synth.get(), kRenderChannel, plan.key);
        const int count = static_cast<int>(std::min<std::size_t>(kRenderBlock, total - at));
        // Each channel goes to its own buffer at offset 0 with increment 1, so the output is not
        // interleaved.
        fluid_synth_write_float(synth.get(), count, out.left.data() + at, 0, 1, out.right.data() + at, 0, 1);
    }
    return out;
}

} // namespace kovwin::test::fidelity
