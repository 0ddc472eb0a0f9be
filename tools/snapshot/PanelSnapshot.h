#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class CPlayerGUI;

namespace kovwin::snapshot {

// The plug-in's editor for an instrument as a host shows it once the load
// has ended and the meters have fallen: a new processor loads the file and
// creates its own editor, so the look and feel, the panel and the controls'
// values come from the editor's code, not from a copy of it. Drawn at scale
// 1. Alerts (layout problems, a failed load) are collected into problems
// instead of being shown, and missing samples are not asked for. A null
// image when the instrument does not load.
//
// Message thread, with JUCE's GUI initialised. The processor reads its
// settings and instrument library from the home folder, as in a host.
juce::Image renderEditor(const juce::File& instrument, juce::StringArray& problems);

// True when every meter of the panel has fallen to its floor, where the
// meters' driver stops lowering it.
bool metersAtRest(const CPlayerGUI& panel);

} // namespace kovwin::snapshot
