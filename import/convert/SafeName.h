#pragma once

#include <cstddef>
#include <string>

namespace kovwin::importer {

// The longest file name (in bytes, before the extension) the import gives a
// file or folder: far below every file system's limit, with room for an
// extension and a number that tells equal names apart.
constexpr std::size_t kMaxNameBytes = 100;

// A name taken from a source file (a preset, a sample, the file itself) made
// fit to name one file or folder on any system we build for: valid UTF-8, no
// path separators or other characters Windows refuses, no control
// characters, no leading dot (so neither "." nor ".." nor a hidden file), no
// trailing dot or space, no reserved device name, at most maxBytes bytes.
// Never empty: an empty result becomes fallback.
std::string safeFileName(const std::string& name, const std::string& fallback, std::size_t maxBytes = kMaxNameBytes);

// Text for a string field of an instrument file or a report line: valid
// UTF-8 (other bytes replaced), no zero byte (it would end the field early)
// and at most maxBytes bytes, cut between characters.
std::string boundedText(const std::string& text, std::size_t maxBytes);

} // namespace kovwin::importer
