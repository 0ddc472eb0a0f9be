#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// What an SFZ file or a SoundFont says about its instruments, in the
// source's own terms but in plain units, before anything is fitted to a
// KovWin instrument. The readers fill it; the converter maps it onto groups
// and zones. Plain data: no engine, editor or JUCE type.
namespace kovwin::importer {

// Gives a decoded sample's frames in pieces, so that a large source is never
// held whole in memory. Values are integers of the sample's width (16-bit in
// [-32768, 32767], 24-bit in [-2^23, 2^23 - 1]), interleaved by channel.
class FrameSource {
public:
    virtual ~FrameSource() = default;
    // Frames [first, first + count) into out (count * channels values);
    // false when they cannot be read (the source changed, an I/O error).
    virtual bool read(std::int64_t first, std::int64_t count, std::int32_t* out) const = 0;
};

// Sample data the import must write anew (a SoundFont's samples, a FLAC or
// Ogg Vorbis file): decoded once, shared by every region that names it.
struct DecodedSample {
    std::string name;             // for the written file's name; any bytes
    double sampleRate = 44100.0;
    int channels = 1;             // 1 or 2
    int bitsPerSample = 16;       // 16 or 24: the width worth keeping
    std::int64_t frames = 0;
    std::shared_ptr<const FrameSource> source;
    // The source's own loop, when it has one (frames; end exclusive).
    bool hasLoop = false;
    std::int64_t loopStart = 0;
    std::int64_t loopEnd = 0;
    int originalKey = 60;         // the sample's own root key
    double pitchCorrectionCents = 0.0;
};

// Where a region's audio comes from.
struct SampleSource {
    // A WAV file on disk that stays where it is: the instrument names it.
    std::string wavPath;
    // Otherwise an index into ImportSource::samples (decoded data).
    int decoded = -1;
    bool isDecoded() const { return decoded >= 0; }
};

enum class RegionLoop {
    sampleDefault, // what the sample itself says (SFZ without loop_mode)
    none,
    oneShot,       // plays to its end whatever the note-off
    continuous,    // loops, and keeps looping through the release
    sustain,       // loops while the key is held, then plays out
};

enum class RegionTrigger { attack, release };

// Seconds, and a sustain level as a fraction of full level (1 = 0 dB).
struct AmpEnvelope {
    double delay = 0.0;
    double attack = 0.0;
    double hold = 0.0;
    double decay = 0.0;
    double sustain = 1.0;
    double release = 0.0;
    // What the decay time measures. 0: the time from full level to the
    // sustain level. Above 0: the time the level takes to fall this many dB,
    // falling at that rate until it meets the sustain level (a SoundFont's
    // decay is the time of a fall of 100 dB).
    double decayFallDb = 0.0;
};

// One playable region: SFZ's <region> after inheritance, or a SoundFont's
// preset zone combined with an instrument zone.
struct Region {
    SampleSource sample;
    int keyLow = 0, keyHigh = 127;
    int velocityLow = 1, velocityHigh = 127;
    int rootKey = 60;             // key at which the sample sounds at its own pitch
    double tuneCents = 0.0;       // tune, transpose, pitch corrections together
    double keyTrackCents = 100.0; // cents per key (SoundFont scale tuning, SFZ pitch_keytrack)
    double volumeDb = 0.0;        // volume, attenuation (as negative dB)
    double pan = 0.0;             // -1 left .. +1 right
    double velocityTrack = 1.0;   // 0: velocity does not change the level; 1: full
    // Frames of the sample; end is exclusive; -1 where the source says none.
    std::int64_t offset = 0;
    std::int64_t end = -1;
    RegionLoop loop = RegionLoop::sampleDefault;
    std::int64_t loopStart = -1;
    std::int64_t loopEnd = -1;    // exclusive
    RegionTrigger trigger = RegionTrigger::attack;
    // Choke: a region of group chokeGroup is silenced when a region whose
    // offBy names it starts (SFZ group/off_by); SoundFont exclusive class
    // sets both to the class. 0: none.
    int chokeGroup = 0;
    int offBy = 0;
    // Round robin (SFZ seq_length/seq_position), 1-based.
    int sequenceLength = 1;
    int sequencePosition = 1;
    // Random play (SFZ lorand/hirand).
    double randomLow = 0.0, randomHigh = 1.0;
    AmpEnvelope envelope;
    // Key switches: the region plays while the last key pressed in
    // [switchLow, switchHigh] is switchLast (or, before any, switchDefault).
    // -1: not set.
    int switchLow = -1, switchHigh = -1, switchLast = -1, switchDefault = -1;
    // Voices this region (or its group) may sound at once; 0: no limit given.
    int polyphony = 0;
    // A stereo region from two linked mono SoundFont samples is one stereo
    // decoded sample; nothing else to say here.
};

// What the source had that an instrument cannot hold: each opcode or
// generator by name with how often it occurred, and other remarks.
struct ImportReport {
    std::map<std::string, int> unsupported;
    std::vector<std::string> warnings;
    void unsupportedOnce(const std::string& name) { ++unsupported[name]; }
};

struct ImportedInstrument {
    std::string name;             // file name or preset name
    int bank = -1, program = -1;  // SoundFont presets only
    std::vector<Region> regions;
};

// Everything one source file gives: one instrument per SFZ file, one per
// SoundFont preset; decoded samples are shared across them.
struct ImportSource {
    std::string name;             // the source's name without its extension
    std::vector<ImportedInstrument> instruments;
    std::vector<DecodedSample> samples;
    ImportReport report;
};

} // namespace kovwin::importer
