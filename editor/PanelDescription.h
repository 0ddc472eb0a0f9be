#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What the panel builder needs of a loaded instrument, copied out of the
// engine by the loader at the end of the load (processing suspended) and
// never changed afterwards: the editor builds and paints its panel from it
// while later loads rebuild the engine. The instrument's and groups' names
// travel in the user model instead (UserModel::View::names).
//
// Shared as std::shared_ptr<const PanelDescription>; any thread may read it.
struct PanelDescription {
    // The instrument's player layout text, as stored; empty when it has none.
    std::string layoutXml;
    // The layout picture's encoded bytes; empty: the built-in picture.
    std::vector<std::uint8_t> picture;
    // The panel colour, 0xAARRGGBB.
    std::uint32_t colour = 0;
};
