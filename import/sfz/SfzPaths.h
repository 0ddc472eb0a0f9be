#pragma once

#include <string>

namespace kovwin::importer::sfz {

// Paths as SFZ files write them: either separator, relative to a folder.
// Paths stay byte strings (UTF-8 on Windows, any bytes elsewhere).

// The folder part of path, without its last separator ("" for a bare name).
std::string folderOf(const std::string& path);
// relative (backslashes turned into slashes) below folder, unless it is
// absolute already (a leading slash, or a drive letter).
std::string joinPath(const std::string& folder, const std::string& relative);
// The path with "." and "name/.." steps folded, for telling whether two
// include paths name the same file.
std::string normalPath(const std::string& path);
// The file name without folder and extension.
std::string fileStem(const std::string& path);
bool isValidUtf8(const std::string& text);
// The text with every byte that is not part of valid UTF-8 replaced by '?'.
std::string toValidUtf8(const std::string& text);

} // namespace kovwin::importer::sfz
