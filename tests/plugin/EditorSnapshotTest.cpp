// The snapshot tool draws what the plug-in's editor shows in a host: the
// editor opened on a loaded instrument and left until its meters have
// fallen, drawn offscreen, against the tool's picture of the same file.
#include "CKovGUIFixture.h"

#include "MessagePump.h"
#include "data/engine/DefaultPlayerLayout.h"
#include "tools/instrument-writer/DemoInstrument.h"
#include "tools/snapshot/PanelSnapshot.h"

#include <cstdlib>
#include <ostream>

namespace {

using kovwin::test::CKovGUITest;

// Long enough for the meters' driver to lower a full meter to its floor.
constexpr int kMeterFallTimeoutMs = 10000;

// Every control kind; the labels and knobs carry no colour of their own, so
// the look and feel decides them, on a dark panel.
const char* const kEveryKindLayout = R"(<player width="320" height="150">
<label x="10" y="8" width="200" height="20" 2="1"/>
<label x="10" y="30" width="200" height="20" 8="Plain text"/>
<knob x="10" y="60" width="40" height="40" 2="3"/>
<knob x="60" y="60" width="40" height="40" 2="2"/>
<knob x="110" y="60" width="40" height="40" 2="106" 9="1"/>
<fader x="160" y="55" 2="100" 9="1"/>
<combo x="200" y="60" width="110" height="22" 2="1"/>
<button x="200" y="90" width="60" height="22" 2="4" 8="Toggle" 3="1"/>
<meter x="300" y="8" 2="33"/>
<vu x="230" y="8" 2="34" 4="-20,3"/>
<keyboard x="10" y="115" width="300" height="30" 4="48,72"/>
</player>)";

struct SnapshotCase {
    const char* name;
    bool demo;
    const char* layout;
};

void PrintTo(const SnapshotCase& snapshotCase, std::ostream* out)
{
    *out << snapshotCase.name;
}

class EditorSnapshot : public CKovGUITest, public testing::WithParamInterface<SnapshotCase> {};

void save(const juce::Image& image, const juce::String& name)
{
    const char* folder = std::getenv("KOVWIN_TEST_OUTPUT");
    if (folder == nullptr || *folder == 0)
        return;
    const auto dir = juce::File::getCurrentWorkingDirectory().getChildFile(folder);
    dir.createDirectory();
    const auto file = dir.getChildFile(name);
    file.deleteFile();
    juce::FileOutputStream out(file);
    if (out.openedOk())
        juce::PNGImageFormat().writeImageToStream(image, out);
}

int differingPixels(const juce::Image& a, const juce::Image& b)
{
    int count = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                ++count;
    return count;
}

TEST_P(EditorSnapshot, DrawsWhatTheEditorShows)
{
    const auto& param = GetParam();
    const auto file = writeInstrument("Lib/panel.tak", "Panel", [&](kovwin::writer::InstrumentSpec& spec) {
        if (param.demo)
            spec = kovwin::writer::makeDemoInstrument();
        else
            spec.settings.backgroundColour = static_cast<std::int32_t>(0xff303338);
        spec.layout = param.layout;
    });
    storeInstrumentFolder(file.getParentDirectory().getFullPathName());

    juce::Image shown;
    {
        // As a host opens it: the processor loads its first program, then
        // the editor opens and the meters fall on the driver's own clock.
        auto processor = std::make_unique<CKov>();
        ASSERT_TRUE(waitForLoad(*processor));
        auto editor = openEditor(*processor);
        ASSERT_NE(editor->getPlayerPanel(), nullptr);
        ASSERT_FALSE(editor->getPlayerPanel()->meters.isEmpty());
        EXPECT_FALSE(kovwin::snapshot::metersAtRest(*editor->getPlayerPanel())) << "meters start full";
        ASSERT_TRUE(kovwin::test::pumpMessagesUntil(
            [&] { return kovwin::snapshot::metersAtRest(*editor->getPlayerPanel()); }, kMeterFallTimeoutMs));
        shown = editor->createComponentSnapshot(editor->getLocalBounds(), true, 1.0f);
    }
    // Nothing of the first editor (its look and feel included) outlives it.

    juce::StringArray problems;
    const auto snapshot = kovwin::snapshot::renderEditor(file, problems);
    EXPECT_TRUE(problems.isEmpty()) << problems.joinIntoString("; ");
    save(shown, juce::String("editor-") + param.name + ".png");
    save(snapshot, juce::String("snapshot-") + param.name + ".png");
    ASSERT_TRUE(snapshot.isValid());
    ASSERT_EQ(snapshot.getBounds(), shown.getBounds());
    EXPECT_EQ(differingPixels(snapshot, shown), 0);
}

INSTANTIATE_TEST_SUITE_P(Layouts, EditorSnapshot,
                         testing::Values(SnapshotCase { "demo", true, kDefaultPlayerLayout },
                                         SnapshotCase { "everyKind", false, kEveryKindLayout }),
                         [](const testing::TestParamInfo<SnapshotCase>& caseInfo) { return std::string(caseInfo.param.name); });

TEST_F(CKovGUITest, SnapshotOfAFileThatDoesNotLoadIsNullWithTheReason)
{
    const auto file = home().getChildFile("broken.tak");
    ASSERT_TRUE(file.replaceWithText("not an instrument"));
    juce::StringArray problems;
    EXPECT_FALSE(kovwin::snapshot::renderEditor(file, problems).isValid());
    ASSERT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems[0].contains("Unable to load this instrument")) << problems[0];
}

} // namespace
