/*
 * Hands each loader event to the window through a lifeline shared with the window, so an event
 * that comes after sever reaches no window. Each method but loadStarting calls run on the lifeline
 * with the window's matching method. loadStarting first works out the instrument's colour, then
 * posts it.
 */
#include "plugin/editor/EditorLoadEvents.h"

#include "plugin/InstrumentColour.h"
#include "plugin/editor/CKovGUI.h"

EditorLoadEvents::EditorLoadEvents(CKovGUI& window)
    : line(kovwin::Lifeline<CKovGUI>::create(window))
{
}

void EditorLoadEvents::loadRequested()
{
    line->run([](CKovGUI& window) { window.loadRequested(); });
}

// Read here, on the loader thread: the message thread never waits on the
// disk.
void EditorLoadEvents::loadStarting(const juce::String& path)
{
    // Only the colour value is captured, so the posted call keeps nothing of the loader's path.
    const juce::Colour colour = instrumentColour(path);
    kovwin::postThroughLifeline(line, [colour](CKovGUI& window) { window.loadColourKnown(colour); });
}

void EditorLoadEvents::loadProgress(double fraction)
{
    line->run([fraction](CKovGUI& window) { window.setLoadProgress(fraction); });
}

void EditorLoadEvents::sampleMissing(const juce::String&)
{
    line->run([](CKovGUI& window) { window.userAskedDuringLoad(); });
}

void EditorLoadEvents::loadFinished(const LoadOutcome& outcome)
{
    line->run([&outcome](CKovGUI& window) { window.loadFinished(outcome); });
}

void EditorLoadEvents::loadFailed(const LoadOutcome& outcome)
{
    line->run([&outcome](CKovGUI& window) { window.loadFailed(outcome); });
}
