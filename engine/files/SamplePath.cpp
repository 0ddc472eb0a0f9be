/*
 * Turns a sample path stored in an instrument file into a path to open. resolveSamplePath joins a
 * relative stored path onto the instrument's folder in backslash form, toStoredSeparators puts the
 * instrument path into that form first, and toOpenablePath and canNameFileHere adapt the result to
 * the host system.
 */
#include "engine/files/SamplePath.h"

#include <algorithm>

namespace {
const std::string kParentStep = "..\\";
}

// Only the second character is checked, so any path with ':' there counts as a drive path.
bool isDrivePath(const std::string& path)
{
    return path.size() >= 2 && path[1] == ':';
}

std::string resolveSamplePath(std::string samplePath, std::string instrumentPath)
{
    if (samplePath.empty() || (!instrumentPath.empty() && instrumentPath[0] == '.'))
        return samplePath;
    if (samplePath[0] == '\\' || samplePath[0] == '/' || isDrivePath(samplePath))
        return samplePath;

    std::replace(samplePath.begin(), samplePath.end(), '/', '\\');
    int parentSteps = 0;
    std::size_t afterLastStep = 0;
    // Every '..\' anywhere in the path is counted, and all text up to the end of the last one is
    // dropped: '..\..\a\b.wav' gives 2 steps and keeps 'a\b.wav'.
    for (std::size_t at = samplePath.find(kParentStep); at != std::string::npos;
         at = samplePath.find(kParentStep, at + kParentStep.size())) {
        ++parentSteps;
        afterLastStep = at + kParentStep.size();
    }
    const std::string kept = samplePath.substr(afterLastStep);

    const std::size_t lastSeparator = instrumentPath.rfind('\\');
    // With instrument 'D:\x\y\inst' the folder is 'D:\x\y'; two steps cut it to 'D:', giving
    // 'D:\a\b.wav'. Steps beyond the last separator are ignored.
    std::string folder = lastSeparator == std::string::npos ? instrumentPath : instrumentPath.substr(0, lastSeparator);
    for (int i = 0; i < parentSteps; ++i) {
        const std::size_t cut = folder.rfind('\\');
        if (cut == std::string::npos)
            break;
        folder.resize(cut);
    }
    return folder + '\\' + kept;
}

std::string toStoredSeparators(std::string path)
{
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

#ifdef _WIN32
std::string toOpenablePath(std::string resolvedPath)
{
    return resolvedPath;
}

bool canNameFileHere(const std::string&)
{
    return true;
}
#else
std::string toOpenablePath(std::string resolvedPath)
{
    std::replace(resolvedPath.begin(), resolvedPath.end(), '\\', '/');
    return resolvedPath;
}

bool canNameFileHere(const std::string& openablePath)
{
    return !isDrivePath(openablePath);
}
#endif
