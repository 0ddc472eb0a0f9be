#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// Web addresses from layouts (the website attribute, link buttons) are
// instrument-file text. Only a well-formed absolute http or https address is
// opened, and without a shell: anything else, a local file included, opens
// nothing.
namespace webaddress {

constexpr int kMaxLength = 2048;

// True for "http://" or "https://" (either case) followed by a host and
// then only URL characters; never white space, control characters, quotes,
// back-quotes, "$", "\" or characters outside ASCII.
bool isOpenable(const juce::String& text);

// Message thread. Hands an openable address to the desktop's browser
// launcher as one argument (no shell in between); returns the launcher
// process (null when nothing was opened). Keep it until the next launch,
// so the finished launcher is reaped.
std::unique_ptr<juce::ChildProcess> open(const juce::String& text);

} // namespace webaddress
