// Feeds arbitrary bytes to the player layout reader as an instrument's layout
// text: the document, then every control's properties and every picture of
// the images element through the base-64 and image decoders, as the panel
// does when it builds itself.
#include "editor/LayoutComboItems.h"
#include "editor/LayoutControls.h"
#include "editor/LayoutValues.h"
#include "editor/PlayerLayoutDocument.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto document = PlayerLayoutDocument::read(reinterpret_cast<const char*>(data), size);
    if (document.root == nullptr)
        return 0;
    for (const auto* child : document.root->getChildIterator())
    {
        if (layout::isImagesElement(child->getTagName()))
        {
            for (const auto* imageElement : child->getChildIterator())
                layout::imageIdOf(layout::readImageElement(*imageElement));
            continue;
        }
        const auto kind = layout::controlKindOf(child->getTagName());
        if (kind == layout::ControlKind::none)
            continue;
        const auto properties = layout::controlProperties(*child, kind);
        layout::comboItemsFor(int(properties.getWithDefault("2", 0)));
        layout::readPair(properties.getWithDefault("4", {}).toString()); // a keyboard's key range
    }
    return 0;
}
