/*
 * Maps a layout control ID to the fixed item texts of its combo box.
 */
#include "editor/LayoutComboItems.h"

namespace layout
{

juce::StringArray comboItemsFor(int controlId)
{
    switch (controlId)
    {
    case 1: return { "Low", "Mid", "High" };
    case 2: return { "Normal", "Weak", "Strong" };
    case 3: return { "Poly", "Mono", "Legato" };
    case 4: return { "Triangle", "Sin", "Saw", "Square", "Exponent" };
    case 5: return { "None", "Pitch", "Expression", "Pan" };
    case 6: return { "None", "Mod Wheel", "After Touch", "Velocity" };
    case 7: return { "None", "Low Pass", "High Pass" };
    case 100: return { "Always", "Channel", "Note", "Controller", "Program", "Manual" };
    case 101: return { "Stack", "Round Robin", "Random Robin", "Total Random" };
    case 102:
    {
        juce::StringArray channels;
        for (int channel = 1; channel <= 16; ++channel)
            channels.add(juce::String(channel));
        return channels;
    }
    // Both IDs share one list of note lengths, and index 0 is "Use time".
    case 200:
    case 201:
        return { "Use time", "1/1", "1/2", "1/4", "1/8", "1/16", "1/32", "1/64", "1/2 Triplet (1/3)",
                 "1/4 Triplet (1/6)", "1/8 Triplet (1/12)", "1/16 Triplet (1/24)", "1/32 Triplet (1/48)",
                 "1/64 Triplet (1/96)" };
    // Any other ID, including negative ones, gets no items.
    default: return {};
    }
}

} // namespace layout
