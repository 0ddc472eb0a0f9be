/*
 * Checks web addresses taken from instrument files and opens only those that pass. An address
 * needs an http or https prefix, a non-empty host not starting with "@" or ":", and only listed
 * ASCII URL characters. On Linux and BSD the address goes to xdg-open as a single argument;
 * elsewhere JUCE's browser launch opens it.
 */
#include "editor/WebAddress.h"

namespace webaddress {

namespace {

bool isUrlCharacter(juce::juce_wchar c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    // RFC 3986 unreserved and reserved characters and "%", less "$" and "'",
    // which shells and launcher scripts treat specially.
    return juce::String("-._~:/?#[]@!&()*+,;=%").containsChar(c);
}

} // namespace

bool isOpenable(const juce::String& text)
{
    if (text.isEmpty() || text.length() > kMaxLength)
        return false;
    juce::String rest;
    if (text.startsWithIgnoreCase("http://"))
        rest = text.substring(7);
    else if (text.startsWithIgnoreCase("https://"))
        rest = text.substring(8);
    else
        return false;
    const auto host = rest.upToFirstOccurrenceOf("/", false, false)
                          .upToFirstOccurrenceOf("?", false, false)
                          .upToFirstOccurrenceOf("#", false, false);
    if (host.isEmpty() || host.startsWithChar('@') || host.startsWithChar(':'))
        return false;
    // The character check runs over the whole text, scheme included.
    for (const auto c : text)
        if (!isUrlCharacter(c))
            return false;
    return true;
}

std::unique_ptr<juce::ChildProcess> open(const juce::String& text)
{
    if (!isOpenable(text))
        return nullptr;
#if JUCE_LINUX || JUCE_BSD
    auto launcher = std::make_unique<juce::ChildProcess>();
    if (!launcher->start(juce::StringArray { "xdg-open", text }, 0))
        return nullptr;
    return launcher;
#else
    juce::URL(text).launchInDefaultBrowser();
    return nullptr;
#endif
}

} // namespace webaddress
