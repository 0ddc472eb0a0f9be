// kovwin-import SOURCE [--out FOLDER] [--preset BANK:PROGRAM]... [--list]
//
// Imports an SFZ file or a SoundFont into instrument files, in a folder
// named after the source inside FOLDER (by default the folder the installed
// plug-in lists its instruments from). --list prints a SoundFont's presets.
#include "plugin/InstrumentFolder.h"
#include "plugin/PluginIdentity.h"
#include "tools/import/ImportCommand.h"

#include <iostream>
#include <string>
#include <vector>

namespace {

// Where tools/install.sh installs the bundle, as its module's path: the
// plug-in derives its instrument folder from that path, and so do we.
juce::String installedModulePath()
{
    const juce::String bundle = juce::String(KOVWIN_PRODUCT_NAME) + ".vst3";
#ifdef _WIN32
    const juce::File folder = juce::File::getSpecialLocation(juce::File::globalApplicationsDirectory)
                                  .getChildFile("Common Files").getChildFile("VST3");
    return folder.getChildFile(bundle).getChildFile("Contents").getChildFile("x86_64-win").getChildFile(bundle).getFullPathName();
#else
    const juce::File folder = juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile(".vst3");
    return folder.getChildFile(bundle).getChildFile("Contents").getChildFile("x86_64-linux")
        .getChildFile(juce::String(KOVWIN_PRODUCT_NAME) + ".so").getFullPathName();
#endif
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    kovwin::importtool::ImportCommand command;
    std::string reason;
    if (!kovwin::importtool::parseImportCommand(arguments, command, reason)) {
        std::cerr << "kovwin-import: " << reason << "\n" << kovwin::importtool::importUsage() << "\n";
        return 2;
    }
    const std::string defaultFolder = kovwin::defaultInstrumentFolder(installedModulePath()).toStdString();
    return kovwin::importtool::runImportCommand(command, defaultFolder, std::cout, std::cerr);
}
