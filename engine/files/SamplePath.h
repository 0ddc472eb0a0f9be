#pragma once

#include <string>

// Instrument files store sample paths in Windows form: backslashes, "..\"
// parent steps, drive letters. resolveSamplePath works in that form; the
// loader then turns the result into a path this system can open.

// Resolves a stored sample path against the instrument file's path: an empty
// sample path, an instrument path beginning with '.', and absolute sample
// paths (beginning with a backslash or '/', or a drive "X:") are returned
// unchanged; otherwise the sample path (with '/' turned into backslashes)
// loses its leading parent steps, and the instrument's folder, cut back by
// one level per parent step, is put in front.
std::string resolveSamplePath(std::string samplePath, std::string instrumentPath);

// The instrument path as resolveSamplePath expects it: every '/' a backslash.
std::string toStoredSeparators(std::string path);

// The path to open for a resolved sample path: on Windows it is opened as
// written; elsewhere both separators become '/'.
std::string toOpenablePath(std::string resolvedPath);

// A drive path ("C:...").
bool isDrivePath(const std::string& path);

// Whether a path from toOpenablePath can name a file on this system. A drive
// path cannot outside Windows: such a sample is treated as missing instead of
// being looked up relative to the working folder.
bool canNameFileHere(const std::string& openablePath);
