#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstddef>
#include <memory>

// A player layout text read far enough for the panel to be built from it:
// the parsed root, the panel's size and web address, or why it was refused.
// The controls themselves are made by the panel from the root's children.
struct PlayerLayoutDocument
{
    enum class Status
    {
        ok,
        formatError,  // the text is not a layout XML document ("Layout XML Format Error")
        noPlayerNode  // the root is not "Player" ("No Player Node found")
    };

    static constexpr int kDefaultWidth = 600;
    static constexpr int kDefaultHeight = 250;

    Status status = Status::formatError;
    juce::String error; // the parser's description when status is formatError
    std::unique_ptr<juce::XmlElement> root;
    int width = kDefaultWidth;
    int height = kDefaultHeight;
    juce::String website;

    // Reads a layout given as bytes, each byte one character (ISO 8859-1).
    static PlayerLayoutDocument read(const char* bytes, std::size_t size);
};

namespace layout
{

// An image's id: its element name read as an integer (7, 07 and 7b are 7; a
// name that does not start with digits is 0).
int imageIdFromName(const juce::String& elementName);

// Decodes one child of an "Images" element; the image carries its element
// name in the property "path". A null image when the text does not decode.
juce::Image readImageElement(const juce::XmlElement& imageElement);

// The image id that an image read by readImageElement carries.
int imageIdOf(const juce::Image& image);

} // namespace layout
