// kovwin-snapshot INSTRUMENT.tak OUT.png: draws the plug-in's editor for the
// instrument without a display.
#include "tools/snapshot/PanelSnapshot.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <iostream>

namespace {

// The processor reads its settings and instrument library from the home
// folder. An empty one for the tool's run keeps the user's library and
// settings out of the picture and untouched.
class ScopedEmptyHome {
public:
    ScopedEmptyHome()
    {
        folder.createDirectory();
        setenv("HOME", folder.getFullPathName().toRawUTF8(), 1);
    }
    ~ScopedEmptyHome() { folder.deleteRecursively(false); }

private:
    juce::File folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                            .getChildFile("kovwin-snapshot-" + juce::Uuid().toString());
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: kovwin-snapshot INSTRUMENT.tak OUT.png\n";
        return 2;
    }
    // Relative paths are the caller's, read before HOME changes.
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const juce::File instrument = cwd.getChildFile(juce::String::fromUTF8(argv[1]));
    const juce::File out = cwd.getChildFile(juce::String::fromUTF8(argv[2]));

    const ScopedEmptyHome home;
    juce::ScopedJuceInitialiser_GUI gui;
    juce::StringArray problems;
    const auto image = kovwin::snapshot::renderEditor(instrument, problems);
    for (const auto& problem : problems)
        std::cerr << problem << "\n";
    if (!image.isValid()) {
        std::cerr << "cannot load " << argv[1] << "\n";
        return 1;
    }
    out.deleteFile();
    juce::FileOutputStream stream(out);
    if (!stream.openedOk() || !juce::PNGImageFormat().writeImageToStream(image, stream)) {
        std::cerr << "cannot write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
