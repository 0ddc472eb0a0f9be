#include "import/convert/WavSampleFacts.h"

#include "engine/files/MWaveFile.h"

namespace kovwin::importer {

std::optional<SampleFacts> readWavFacts(const std::string& path)
{
    MWaveFile wave;
    if (!wave.open(path, nullptr, 0))
        return std::nullopt;
    SampleFacts facts;
    facts.frames = wave.frames();
    // A loop the engine would fit away is no loop of the sample's.
    facts.hasLoop = wave.hasLoop() && wave.loopStart() >= 0 && wave.loopStart() < wave.loopEnd() && wave.loopEnd() <= wave.frames();
    facts.loopStart = wave.loopStart();
    facts.loopEnd = wave.loopEnd();
    wave.close();
    return facts;
}

} // namespace kovwin::importer
