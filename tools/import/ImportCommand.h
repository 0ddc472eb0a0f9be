#pragma once

#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

namespace kovwin::importtool {

// What the command line asks for.
struct ImportCommand {
    std::string source;
    std::string outFolder; // empty: the plug-in's instrument folder
    std::vector<std::pair<int, int>> presets;
    bool list = false;
};

// Parses the arguments after the program name; false with a one-line
// reason when they do not make a command.
bool parseImportCommand(const std::vector<std::string>& arguments, ImportCommand& command, std::string& reason);

// Runs the command, printing what it did to out and why it failed to err;
// the process's exit code.
int runImportCommand(const ImportCommand& command, const std::string& defaultOutFolder, std::ostream& out, std::ostream& err);

// The command line's one-line usage.
const char* importUsage();

} // namespace kovwin::importtool
