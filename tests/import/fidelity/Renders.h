#pragma once

#include <cstddef>
#include <string>
#include <vector>

// One note rendered from note-on: held, released, then left to ring out.
namespace kovwin::test::fidelity {

constexpr double kRenderRate = 44100.0;
constexpr int kRenderBlock = 64;
constexpr int kRenderChannel = 0;

struct NoteRender {
    std::vector<float> left, right;
};

struct NotePlan {
    int key = 60;
    int velocity = 127;
    double heldSeconds = 2.0;
    double afterSeconds = 1.5;
    std::size_t heldFrames() const { return static_cast<std::size_t>(heldSeconds * kRenderRate); }
    std::size_t totalFrames() const { return heldFrames() + static_cast<std::size_t>(afterSeconds * kRenderRate); }
    // Whether the note-off falls in the block that starts at the frame.
    bool releasedInBlockAt(std::size_t frame) const { return frame <= heldFrames() && heldFrames() < frame + kRenderBlock; }
};

// The SoundFont's preset as FluidSynth plays it: reverb and chorus off, unit
// gain, volume and expression full, centre pan. Empty on failure.
NoteRender renderWithPeer(const std::string& soundFont, int bank, int program, const NotePlan& plan);

// The instrument file as the engine plays it. Empty on failure.
NoteRender renderWithEngine(const std::string& instrumentFile, const NotePlan& plan);

} // namespace kovwin::test::fidelity
