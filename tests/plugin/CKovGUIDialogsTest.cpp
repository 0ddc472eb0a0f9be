// The editor's menus, instrument and folder choosers and information window,
// on a test processor without a display.
#include "CKovGUIFixture.h"

#include "MessagePump.h"
#include "plugin/PluginIdentity.h"
#include "support/MenuText.h"

namespace {

using kovwin::test::CKovGUITest;
using kovwin::test::FakeFileChooser;
using kovwin::test::menuText;
using kovwin::test::mouseEventOn;
using kovwin::test::pumpMessagesUntil;
using kovwin::test::pumpPendingMessages;

// A player layout for the chooser tests; its first button and first label are what the tests below
// click.
const char* const kChooserLayout = "<Player width=\"100\" height=\"100\">"
                                   "<Button 1=\"-2\" 2=\"3\"/><Label 2=\"1\"/></Player>";

// The instrument menu's last item, after a separator when instruments come
// before it.
juce::String importItem()
{
    // Built from the import command's own id and text, so the expected menu follows any change to
    // them.
    return juce::String(ImportCommand::kMenuItemId) + " " + ImportCommand::menuText();
}

// The folder of the module that holds the plug-in's code: this test program,
// which links it. Named by the build, not asked of the system.
juce::File testProgramFolder()
{
    // Where the Load chooser starts, and where the Open chooser starts when no folder is stored.
    return juce::File(KOVWIN_TEST_PROGRAM_FOLDER);
}

TEST_F(CKovGUITest, InstrumentMenuHasOneSubmenuPerFolderAndTicksTheLoadedInstrument)
{
    writeInstrumentWithPanel("Lib/A/a1.tak", "Alpha");
    writeInstrument("Lib/A/a2.tak", "Beta");
    writeInstrument("Lib/B.set/b.tak", "Gamma");
    storeInstrumentFolder(home().getChildFile("Lib").getFullPathName());
    CKov processor;
    ASSERT_TRUE(waitForLoad(processor));
    auto editor = openEditor(processor);
    // Expected text: submenus named by folder (B.set shows as B), items numbered in order across
    // submenus, the loaded one marked with *, then a separator with id 0 and the import item.
    EXPECT_EQ(menuText(editor->instrumentMenu()), "A[1 Alpha*; 2 Beta]; B[3 Gamma]; 0 ; " + importItem());
}

TEST_F(CKovGUITest, GroupMenuListsTheGroupsInLatin1AndTicksTheCurrentOne)
{
    writeInstrumentWithPanel("Lib/g.tak", "Groups", [](kovwin::writer::InstrumentSpec& spec) {
        spec.groups.resize(3, spec.groups.front());
        spec.groups[0].name = "Soft";
        // 0xE9 is é in Latin-1; the menu must show it as the UTF-8 pair C3 A9.
        spec.groups[1].name = "Caf\xe9";
        spec.groups[2].name = "Hard";
    });
    storeInstrumentFolder(home().getChildFile("Lib").getFullPathName());
    CKov processor;
    ASSERT_TRUE(waitForLoad(processor));
    auto editor = openEditor(processor);
    // Group indices here count from 0 while menu ids count from 1, so index 1 ticks item 2.
    editor->selectGroup(1);
    EXPECT_EQ(menuText(editor->groupMenu()), juce::String(juce::CharPointer_UTF8("1 Soft; 2 Caf\xc3\xa9*; 3 Hard")));
}

TEST_F(CKovGUITest, InstrumentMenuWithoutInstrumentsOffersOnlyTheImport)
{
    storeInstrumentFolder(folder("Empty").getFullPathName());
    CKov processor;
    auto editor = openEditor(processor);
    // With no instruments there is no separator before the import item.
    EXPECT_EQ(menuText(editor->instrumentMenu()), importItem());
}

// "Load Instrument" (button 3) and "Open Instrument" (a double-click on the
// instrument label): the chosen file loads; only "Open Instrument" reads and
// writes the folder it remembers.
TEST_F(CKovGUITest, InstrumentChoosersLoadTheChosenFile)
{
    const juce::File chosen = writeInstrumentWithPanel("Elsewhere/two.tak", "Two");
    const juce::String stored = folder("Stored").getFullPathName();
    struct Case {
        bool openByName;
        bool storedBefore;
        bool cancel;
    };
    // All three flags for each chooser, except that a cancel is only tried with a folder stored.
    const Case cases[] = {
        { false, false, false }, { false, true, false }, { false, true, true },
        { true, false, false },  { true, true, false },  { true, true, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "open " << c.openByName << " stored " << c.storedBefore << " cancel "
                                        << c.cancel);
        // A fresh processor and editor per case; the stored folder is set or removed explicitly
        // below.
        auto processor = processorWithLayout(kChooserLayout);
        const juce::String loadedBefore = processor->getLoadedInstrumentPath();
        auto& settings = processor->getSettings();
        if (c.storedBefore)
            settings.setValue(CKovGUI::kLoadInstrumentKey, stored);
        else
            settings.removeValue(CKovGUI::kLoadInstrumentKey);
        auto editor = openEditor(*processor);
        FakeFileChooser chooser;
        chooser.answer = c.cancel ? juce::File() : chosen;
        editor->setFileChooser(chooser.function());

        auto* panel = editor->getPlayerPanel();
        if (c.openByName) {
            editor->mouseDoubleClick(mouseEventOn(*panel->labels[0], 2));
        } else {
            panel->buttons[0]->triggerClick();
            // The button's click is delivered through the message queue, so pending messages must
            // be pumped before the chooser sees a request.
            pumpPendingMessages();
        }

        ASSERT_EQ(chooser.requests.size(), 1u);
        const auto& request = chooser.requests[0];
        EXPECT_EQ(request.title, c.openByName ? "Open Instrument" : "Load Instrument");
        EXPECT_EQ(request.start.getFullPathName(),
                  (c.openByName && c.storedBefore ? juce::File(stored) : testProgramFolder()).getFullPathName());
        EXPECT_EQ(request.patterns, "*.tak");
        EXPECT_FALSE(request.directories);
        ASSERT_TRUE(waitForLoad(*processor));
        // A cancel keeps the instrument that was loaded before.
        EXPECT_EQ(processor->getLoadedInstrumentPath(), c.cancel ? loadedBefore : chosen.getFullPathName());
        // Open remembers the chosen file's folder unless cancelled; otherwise the setting keeps
        // what was stored, or stays absent.
        const juce::String remembered = c.openByName && !c.cancel ? chosen.getParentDirectory().getFullPathName()
                                        : c.storedBefore           ? stored
                                                                   : juce::String();
        EXPECT_EQ(settings.getValue(CKovGUI::kLoadInstrumentKey), remembered);
    }
}

TEST_F(CKovGUITest, ChooserAnsweringAfterTheEditorClosedDoesNothing)
{
    const juce::File chosen = writeInstrumentWithPanel("Elsewhere/two.tak", "Two");
    auto processor = processorWithLayout(kChooserLayout);
    const juce::String requested = CKovTestPeer::requestedInstrumentPath(*processor);
    auto editor = openEditor(*processor);
    FakeFileChooser chooser;
    // With hold set, the fake keeps the reply so the test can give it after the editor is gone.
    chooser.hold = true;
    editor->setFileChooser(chooser.function());
    editor->mouseDoubleClick(mouseEventOn(*editor->getPlayerPanel()->labels[0], 2));
    ASSERT_TRUE(chooser.held);
    // The editor is destroyed while its chooser request is still open.
    editor.reset();
    // The late answer must start no load, leave the requested path as it was and store no folder.
    chooser.held(chosen);
    EXPECT_FALSE(processor->isLoadingInstrument());
    EXPECT_EQ(CKovTestPeer::requestedInstrumentPath(*processor), requested);
    EXPECT_TRUE(processor->getSettings().getValue(CKovGUI::kLoadInstrumentKey).isEmpty());
}

TEST_F(CKovGUITest, ChoosingAFolderWithInstrumentsShowsThePlayer)
{
    storeInstrumentFolder(folder("Empty").getFullPathName());
    writeInstrumentWithPanel("Found/one.tak", "One");
    CKov processor;
    auto editor = openEditor(processor);
    auto* noInstruments = editor->getNoInstrumentsPanel();
    ASSERT_NE(noInstruments, nullptr);
    auto* choose = dynamic_cast<juce::Button*>(noInstruments->getChildComponent(1));
    ASSERT_NE(choose, nullptr);
    FakeFileChooser chooser;
    editor->setFileChooser(chooser.function());

    // answer is still a default File here, which the fake treats as a cancel.
    choose->triggerClick(); // cancelled
    pumpPendingMessages();
    ASSERT_EQ(chooser.requests.size(), 1u);
    EXPECT_EQ(chooser.requests[0].title, "Locate instrument folder");
    EXPECT_EQ(chooser.requests[0].start, juce::File::getSpecialLocation(juce::File::userHomeDirectory));
    EXPECT_TRUE(chooser.requests[0].patterns.isEmpty());
    EXPECT_TRUE(chooser.requests[0].directories);
    // After the cancel the library stays empty and the no-instruments panel stays up.
    EXPECT_TRUE(processor.instrumentLibrary()->isEmpty());
    EXPECT_TRUE(noInstruments->isVisible());

    chooser.answer = folder("Found");
    choose->triggerClick();
    pumpPendingMessages();
    ASSERT_TRUE(waitForLoad(processor));
    // The panel switch can come after the load finishes, so messages are pumped for up to 5000 ms
    // until the panel hides.
    EXPECT_TRUE(pumpMessagesUntil([&] { return !noInstruments->isVisible(); }, 5000));
    EXPECT_TRUE(editor->getPlayerPanel()->isVisible());
    EXPECT_EQ(processor.getLoadedInstrumentPath(), folder("Found").getChildFile("one.tak").getFullPathName());
}

TEST_F(CKovGUITest, InformationWindowNamesVendorAndVersionsInTheInstrumentsColours)
{
    storeInstrumentFolder(folder("Empty").getFullPathName());
    {
        CKov processor;
        auto editor = openEditor(processor);
        const auto content = editor->informationWindowContent();
        EXPECT_EQ(content.title, kovwin::identity::pluginName);
        // Without an instrument the vendor line says so; the engine and player versions are fixed
        // text.
        EXPECT_EQ(content.message, "Vendor: No instrument loaded\nEngine Version: 2.93\nPlayer Version: 2.9.3");
    }
    struct Case {
        juce::uint32 stored;
        juce::uint32 background;
        juce::Colour text;
    };
    // The stored values' top bytes differ (00 and 80), but the background is expected fully opaque
    // (ff) in both; the expected text is white on the darker first colour and black on the lighter
    // second one.
    const Case cases[] = {
        { 0x00336699, 0xff336699, juce::Colours::white },
        { 0x80f0e0d0, 0xfff0e0d0, juce::Colours::black },
    };
    for (const auto& c : cases) {
        // Each case gets its own folder, named from the stored value in hex, so the two libraries
        // do not mix.
        const auto path = "Lib" + juce::String::toHexString(static_cast<int>(c.stored)) + "/i.tak";
        writeInstrumentWithPanel(path, "Info", [&c](kovwin::writer::InstrumentSpec& spec) {
            spec.settings.backgroundColour = static_cast<std::int32_t>(c.stored);
        });
        storeInstrumentFolder(home().getChildFile(path).getParentDirectory().getFullPathName());
        CKov processor;
        ASSERT_TRUE(waitForLoad(processor));
        auto editor = openEditor(processor);
        const auto content = editor->informationWindowContent();
        EXPECT_EQ(content.title, kovwin::identity::pluginName);
        // The vendor line now names the loaded instrument's author.
        EXPECT_EQ(content.message, "Vendor: Author\nEngine Version: 2.93\nPlayer Version: 2.9.3");
        EXPECT_EQ(content.background, juce::Colour(c.background));
        EXPECT_EQ(content.text, c.text);
    }
}

} // namespace
