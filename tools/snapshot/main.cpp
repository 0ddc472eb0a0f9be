// kovwin-snapshot INSTRUMENT.tak OUT.png: renders the instrument's player
// panel without a display.
#include "engine/instrument/MInstrument.h"
#include "tools/snapshot/PanelSnapshot.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: kovwin-snapshot INSTRUMENT.tak OUT.png\n";
        return 2;
    }
    juce::ScopedJuceInitialiser_GUI gui;
    MInstrument engine;
    if (!engine.loadFromFile(argv[1])) {
        std::cerr << "cannot load " << argv[1] << ": " << engine.lastLoadFailure().describe() << "\n";
        return 1;
    }
    juce::StringArray problems;
    const auto image = kovwin::snapshot::renderPanel(engine, problems);
    for (const auto& problem : problems)
        std::cerr << problem << "\n";
    if (!image.isValid()) {
        std::cerr << "the layout gives the panel no size\n";
        return 1;
    }
    const juce::File out = juce::File::getCurrentWorkingDirectory().getChildFile(juce::String::fromUTF8(argv[2]));
    out.deleteFile();
    juce::FileOutputStream stream(out);
    if (!stream.openedOk() || !juce::PNGImageFormat().writeImageToStream(image, stream)) {
        std::cerr << "cannot write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
