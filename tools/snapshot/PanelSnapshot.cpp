#include "tools/snapshot/PanelSnapshot.h"

#include "editor/RLevelMeterDriver.h"
#include "plugin/editor/CKovGUI.h"
#include "plugin/CKov.h"
#include "tests/plugin/CKovTestPeer.h"

#include <functional>
#include <memory>

namespace juce {
// JUCE's own single-message dispatch (its modal loops are compiled out here).
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
}

namespace kovwin::snapshot {

namespace {

// A load that never ends (it cannot: missing samples are not asked for) is
// reported instead of waited for without end.
constexpr juce::uint32 kLoadTimeoutMs = 300000;
// The meters fall one step per driver tick, from full scale to the floor a
// layout gives them; a floor further down than a minute of ticks is drawn
// where it has fallen by then.
constexpr int kMostRestTicks = 60000 / RLevelMeterDriver::kTickMs;

bool deliverMessagesUntil(const std::function<bool()>& done)
{
    const auto end = juce::Time::getMillisecondCounter() + kLoadTimeoutMs;
    while (!done()) {
        if (juce::Time::getMillisecondCounter() >= end)
            return false;
        if (!juce::dispatchNextMessageOnSystemQueue(true))
            juce::Thread::sleep(1);
    }
    return true;
}

// The meters as the driver leaves them after a moment of silence, without
// waiting for its clock.
void bringMetersToRest(CPlayerGUI& panel)
{
    for (int tick = 0; tick < kMostRestTicks && !metersAtRest(panel); ++tick)
        for (auto* meter : panel.meters)
            meter->decay();
}

} // namespace

bool metersAtRest(const CPlayerGUI& panel)
{
    for (const auto* meter : panel.meters)
        if (!meter->isAtRest())
            return false;
    return true;
}

juce::Image renderEditor(const juce::File& instrument, juce::StringArray& problems)
{
    auto processor = std::make_unique<CKov>();
    processor->setFolderChooser([](const juce::String&, const juce::File&, std::function<void(const juce::File&)> answer) {
        answer({});
    });
    // Opened before the load, so that the load's alerts reach the handler
    // (an editor opened on a loaded instrument builds its panel in its
    // constructor, before a handler can be set).
    std::unique_ptr<juce::AudioProcessorEditor> created(processor->createEditor());
    auto* editor = dynamic_cast<CKovGUI*>(created.get());
    if (editor == nullptr)
        return {};
    editor->alertHandler = [&problems](const juce::String& title, const juce::String& text) {
        problems.add(title + ": " + text);
    };

    const auto path = instrument.getFullPathName();
    processor->loadInstrument(-1, path);
    // The load's end reaches the editor posted to this thread: its panel
    // shows what the load published, or its alert has been raised.
    const bool ended = deliverMessagesUntil([&processor, editor, &problems] {
        if (processor->isLoadingInstrument() || CKovTestPeer::hasLoaderJobs(*processor))
            return false;
        const auto* panel = editor->getPlayerPanel();
        return !problems.isEmpty()
            || (panel != nullptr && panel->description() != nullptr
                && panel->description() == processor->panelDescription());
    });
    if (!ended) {
        problems.add("the load of " + path + " did not end");
        return {};
    }
    if (!processor->didLastLoadSucceed() || processor->getLoadedInstrumentPath() != path)
        return {};

    if (auto* panel = editor->getPlayerPanel())
        bringMetersToRest(*panel);
    return editor->createComponentSnapshot(editor->getLocalBounds(), true, 1.0f);
}

} // namespace kovwin::snapshot
