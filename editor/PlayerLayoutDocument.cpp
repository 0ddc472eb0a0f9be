/*
 * Turns layout bytes into a PlayerLayoutDocument by parsing them as ISO 8859-1 XML and requiring a
 * Player root, then reads the panel size and web address. Images are decoded from the base64 text
 * of image elements and tagged with their element name, from which their integer id is read back.
 */
#include "editor/PlayerLayoutDocument.h"

#include "editor/LayoutBase64.h"
#include "editor/LayoutImage.h"
#include "editor/LayoutValues.h"
#include "editor/LayoutXml.h"

PlayerLayoutDocument PlayerLayoutDocument::read(const char* bytes, std::size_t size)
{
    PlayerLayoutDocument document;
    auto parsed = layout::parseLayoutXml(layout::layoutTextFromBytes(bytes, size));
    // A rejected text keeps the default status formatError and carries the parser's reason.
    if (parsed.root == nullptr)
    {
        document.error = parsed.error;
        return document;
    }
    if (!parsed.root->getTagName().equalsIgnoreCase("Player"))
    {
        document.status = Status::noPlayerNode;
        return document;
    }

    document.status = Status::ok;
    document.root = std::move(parsed.root);
    // A negative width or height attribute is clamped to zero.
    document.width = std::max(0, layout::integerAttribute(*document.root, "width", kDefaultWidth));
    document.height = std::max(0, layout::integerAttribute(*document.root, "height", kDefaultHeight));
    document.website = document.root->getStringAttribute("website");
    return document;
}

namespace layout
{

int imageIdFromName(const juce::String& elementName)
{
    return readInteger(elementName);
}

juce::Image readImageElement(const juce::XmlElement& imageElement)
{
    juce::MemoryBlock file;
    if (!decodeBase64(imageElement.getAllSubText(), file))
        return {};
    auto image = decodeImage(file.getData(), file.getSize());
    // Only a decoded image gets the path property; imageIdOf returns 0 for a null image without
    // reading it.
    if (image.isValid())
        image.getProperties()->set("path", imageElement.getTagName());
    return image;
}

int imageIdOf(const juce::Image& image)
{
    if (!image.isValid())
        return 0;
    return imageIdFromName(image.getProperties()->getWithDefault("path", {}).toString());
}

} // namespace layout
