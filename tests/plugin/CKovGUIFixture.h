#pragma once

#include "MessagePump.h"
#include "PluginFixture.h"

#include "plugin/editor/CKovGUI.h"

#include <functional>
#include <memory>
#include <vector>

namespace kovwin::test {

// An editor window on a test processor, without a display.
class CKovGUITest : public PluginTest {
protected:
    // A processor that has loaded one instrument (Lib/one.tak, "One") with
    // this layout.
    std::unique_ptr<CKov> processorWithLayout(const std::string& layoutText)
    {
        writeInstrument("Lib/one.tak", "One", [&](kovwin::writer::InstrumentSpec& spec) { spec.layout = layoutText; });
        storeInstrumentFolder(home().getChildFile("Lib").getFullPathName());
        auto processor = std::make_unique<CKov>();
        EXPECT_TRUE(waitForLoad(*processor));
        return processor;
    }

    // A processor of the library in Lib that has loaded its first
    // instrument; its later loads wait at their first missing sample until
    // held lets them go.
    std::unique_ptr<CKov> processorHoldingMissingSamples(HeldFolderChooser& held)
    {
        storeInstrumentFolder(home().getChildFile("Lib").getFullPathName());
        auto processor = std::make_unique<CKov>();
        processor->setFolderChooser(held.chooser());
        EXPECT_TRUE(waitForLoad(*processor));
        return processor;
    }

    // An instrument whose layout shows an empty panel: without a display a
    // layout error's alert cannot open.
    juce::File writeInstrumentWithPanel(const juce::String& relativePath, const juce::String& name,
                                        const std::function<void(kovwin::writer::InstrumentSpec&)>& adjust = {}) const
    {
        return writeInstrument(relativePath, name, [&](kovwin::writer::InstrumentSpec& spec) {
            spec.layout = "<Player width=\"100\" height=\"100\"/>";
            if (adjust)
                adjust(spec);
        });
    }

    // Calls the load posted (the parameters following it) run first, and a
    // refresh they asked for is taken at once, as the editor's first timer
    // tick would take it, so no later tick rewrites what a test sets.
    static std::unique_ptr<CKovGUI> openEditor(CKov& processor)
    {
        pumpPendingMessages();
        auto* editor = dynamic_cast<CKovGUI*>(processor.createEditor());
        EXPECT_NE(editor, nullptr);
        if (editor != nullptr)
            editor->timerCallback(CKovGUI::kMeterTimer);
        return std::unique_ptr<CKovGUI>(editor);
    }

    // The controls show the model now, as the editor's next timer tick
    // shows it after a change.
    static void showModel(CKov& processor, CKovGUI& editor)
    {
        CKovTestPeer::editorRefresh(processor).raise();
        editor.timerCallback(CKovGUI::kMeterTimer);
    }
};

// Stands in for the editor's file dialog: records each request and answers
// it at once with `answer` (a default File is a cancel), or, while `hold` is
// set, keeps the answer for the test to give.
struct FakeFileChooser {
    juce::File answer;
    bool hold = false;
    std::vector<FileChooserRequest> requests;
    FileChooserAnswer held;

    CKovGUI::FileChooserFunction function()
    {
        return [this](const FileChooserRequest& request, FileChooserAnswer reply) {
            requests.push_back(request);
            if (hold)
                held = std::move(reply);
            else
                reply(answer);
        };
    }
};

// A mouse event on target, as its mouse listeners receive it.
inline juce::MouseEvent mouseEventOn(juce::Component& target, int clicks)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), {}, {},
             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY, &target, &target, now, {}, now, clicks, false };
}

} // namespace kovwin::test
