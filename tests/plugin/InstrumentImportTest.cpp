// Importing an SFZ file or SoundFont from the editor: the menu item and its
// chooser, the import on its own thread with its progress, what its end
// brings (a rescan and the imported instrument loaded, or the reason it
// failed), and teardown in the middle of it.
#include "CKovGUIFixture.h"

#include "MessagePump.h"
#include "support/MenuText.h"
#include "support/WavWriter.h"

#include <atomic>
#include <cmath>
#include <map>
#include <stdexcept>

namespace {

using kovwin::test::CKovGUITest;
using kovwin::test::FakeFileChooser;
using kovwin::test::menuText;
using kovwin::test::pumpMessagesUntil;
using kovwin::test::pumpPendingMessages;

// A minimal editor layout; these tests need no controls from it.
const char* const kLayout = "<Player width=\"100\" height=\"100\"/>";
// Generous enough for the real importer and the following load on a slow machine.
constexpr int kImportTimeoutMs = 20000;

// Stands in for the importer: tells half done, then waits until the test
// lets it go or the import is abandoned. Let go, it writes the instruments
// that `write` makes in the source's folder and returns them in its order.
struct HeldImport {
    // Set on the import's thread once the importer begins; tests wait on it before acting.
    std::atomic<bool> started { false };
    // Set by the test to let the held importer finish.
    std::atomic<bool> letGo { false };
    // Records that the importer saw the abandon flag rather than being let go.
    std::atomic<bool> abandoned { false };
    // Set last, just before the result is returned; teardown checks it.
    std::atomic<bool> returned { false };
    std::function<std::vector<juce::File>(const juce::File& folder)> write;
};

// The lambda holds its own share of held, so the state stays alive for as long as the import's
// thread keeps the importer.
InstrumentImport::Importer heldImporter(std::shared_ptr<HeldImport> held)
{
    return [held](const std::string& source, const kovwin::importer::ImportOptions& options) {
        held->started = true;
        // 0.5 is what the progress line later shows as " 50%".
        options.progress(0.5);
        // Polls every millisecond on both flags, so a processor being destroyed can end the wait
        // without the test letting go.
        while (!held->letGo && !options.abandon->load())
            juce::Thread::sleep(1);
        kovwin::importer::ImportResult result;
        if (options.abandon->load()) {
            held->abandoned = true;
            result.reason = "abandoned";
        } else {
            // The output folder is named after the source without its extension: "Strings.sfz"
            // goes to <outFolder>/Strings.
            const auto folder = juce::File(options.outFolder).getChildFile(juce::File(source).getFileNameWithoutExtension());
            result.ok = true;
            result.folder = folder.getFullPathName().toStdString();
            // Without write, the import succeeds with no instruments.
            if (held->write)
                for (const auto& file : held->write(folder))
                    result.instruments.push_back(file.getFullPathName().toStdString());
        }
        held->returned = true;
        return result;
    };
}

// Every file and folder under root, by relative path, with the files' bytes.
std::map<juce::String, juce::MemoryBlock> folderContents(const juce::File& root)
{
    // Directories map to empty blocks, so an added empty folder still changes the map.
    std::map<juce::String, juce::MemoryBlock> contents;
    for (const auto& entry : root.findChildFiles(juce::File::findFilesAndDirectories, true)) {
        juce::MemoryBlock bytes;
        if (entry.existsAsFile())
            entry.loadFileAsData(bytes);
        contents[entry.getRelativePathFrom(root)] = bytes;
    }
    return contents;
}

class ImportTest : public CKovGUITest {
protected:
    // A processor of the library in Lib (one instrument, loaded), with an
    // editor whose chooser answers with the source and whose alerts are kept.
    void open()
    {
        processor = processorWithLayout(kLayout);
        editor = openEditor(*processor);
        editor->setFileChooser(chooser.function());
        // Alerts are kept as "title: message". The failure tests rely on the title being the
        // processor's name.
        editor->alertHandler = [this](const juce::String& title, const juce::String& message) {
            alerts.add(title + ": " + message);
        };
    }

    void importFromMenu(const juce::File& source)
    {
        // The answer is set before the item is chosen, so the fake chooser has it when asked.
        chooser.answer = source;
        editor->instrumentMenuChosen(ImportCommand::kMenuItemId - 1);
    }

    bool waitForImport()
    {
        // Both waits always run: waitForLoad is called even when the import timed out, and either
        // one failing fails the wait.
        const bool ended = pumpMessagesUntil([&] { return !processor->instrumentImport().isRunning(); },
                                             kImportTimeoutMs);
        return waitForLoad(*processor) && ended;
    }

    juce::String progressText()
    {
        // Runs the meter tick by hand, which refreshes the progress line. A missing or hidden line
        // counts as no text.
        editor->timerCallback(CKovGUI::kMeterTimer);
        const auto* line = editor->importCommand().progressLine();
        return line != nullptr && line->isVisible() ? line->getText() : juce::String();
    }

    juce::File library() const { return home().getChildFile("Lib"); }

    std::unique_ptr<CKov> processor;
    std::unique_ptr<CKovGUI> editor;
    FakeFileChooser chooser;
    juce::StringArray alerts;
};

TEST_F(ImportTest, MenuOffersTheImportAndOneRunningImportRefusesAnother)
{
    open();
    auto held = std::make_shared<HeldImport>();
    CKovTestPeer::replaceImporter(*processor, heldImporter(held));
    const juce::String item = juce::String(ImportCommand::kMenuItemId) + " "
                              + juce::String(juce::CharPointer_UTF8("Import SFZ or SoundFont\xe2\x80\xa6"));
    EXPECT_TRUE(menuText(editor->instrumentMenu()).endsWith("; " + item)) << menuText(editor->instrumentMenu());
    EXPECT_EQ(progressText(), "");

    importFromMenu(folder("Sources").getChildFile("Piano.sfz"));
    ASSERT_TRUE(pumpMessagesUntil([&] { return held->started.load(); }, kImportTimeoutMs));
    // While an import runs, the item carries the extra mark that menuText gives it.
    EXPECT_TRUE(menuText(editor->instrumentMenu()).endsWith("; " + item + "!"));
    // A second import started directly on the processor is refused while the first is held.
    EXPECT_FALSE(processor->importInstruments(folder("Sources").getChildFile("Other.sf2"), {}));
    EXPECT_TRUE(pumpMessagesUntil([&] { return progressText().endsWith(" 50%"); }, kImportTimeoutMs));
    EXPECT_EQ(progressText(), juce::String(juce::CharPointer_UTF8("Importing Piano.sfz\xe2\x80\xa6 50%")));

    held->letGo = true;
    ASSERT_TRUE(waitForImport());
    EXPECT_EQ(progressText(), "");
    EXPECT_TRUE(menuText(editor->instrumentMenu()).endsWith("; " + item));
    EXPECT_TRUE(alerts.isEmpty()) << alerts.joinIntoString("\n");
}

// The chooser asks for SFZ files and SoundFonts and starts where the last
// import came from, when that folder is still there; a cancel changes
// nothing.
TEST_F(ImportTest, ChooserStartsInTheFolderOfTheLastImport)
{
    open();
    auto held = std::make_shared<HeldImport>();
    held->letGo = true;
    CKovTestPeer::replaceImporter(*processor, heldImporter(held));
    auto& settings = processor->getSettings();
    const juce::File userHome = juce::File::getSpecialLocation(juce::File::userHomeDirectory);
    const juce::File sources = folder("Sources");
    struct Case {
        const char* stored; // relative to home; empty: nothing stored
        bool storedExists;
        bool cancel;
    };
    // Nothing stored and a stored folder that is gone both start in the user's home. A stored
    // folder that exists starts there. The last case cancels.
    const Case cases[] = { { "", false, false }, { "Sources", true, false }, { "Gone", false, false },
                           { "Sources", true, true } };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "stored " << c.stored << " cancel " << c.cancel);
        const juce::File stored = home().getChildFile(c.stored);
        if (juce::String(c.stored).isEmpty())
            settings.removeValue(ImportCommand::kSourceFolderKey);
        else
            settings.setValue(ImportCommand::kSourceFolderKey, stored.getFullPathName());
        chooser.requests.clear();

        // Cancelling is answered with an empty File, so no import starts.
        importFromMenu(c.cancel ? juce::File() : folder("Elsewhere").getChildFile("Organ.sf2"));
        ASSERT_TRUE(waitForImport());

        ASSERT_EQ(chooser.requests.size(), 1u);
        EXPECT_EQ(chooser.requests[0].patterns, "*.sfz;*.sf2");
        EXPECT_FALSE(chooser.requests[0].directories);
        EXPECT_EQ(chooser.requests[0].start.getFullPathName(),
                  (c.storedExists ? stored : userHome).getFullPathName());
        // A chosen source stores its own folder (Elsewhere). A cancel leaves the stored Sources as
        // it was.
        const juce::String remembered = c.cancel ? sources.getFullPathName()
                                                 : folder("Elsewhere").getFullPathName();
        EXPECT_EQ(settings.getValue(ImportCommand::kSourceFolderKey), remembered);
    }
}

// The library is scanned again and the import's first instrument loads (not
// the library's first, which sorts before it).
TEST_F(ImportTest, ImportedInstrumentsJoinTheLibraryAndTheFirstOneLoads)
{
    open();
    auto held = std::make_shared<HeldImport>();
    held->letGo = true;
    // Zeta is returned first but Alpha sorts first, so loading Zeta shows the import's first
    // instrument is chosen, not the library's.
    held->write = [this](const juce::File& folder) {
        std::vector<juce::File> written;
        for (const char* name : { "Zeta", "Alpha" })
            written.push_back(writeInstrumentWithPanel(
                folder.getChildFile(juce::String(name) + ".tak").getRelativePathFrom(home()), name));
        return written;
    };
    CKovTestPeer::replaceImporter(*processor, heldImporter(held));

    importFromMenu(folder("Sources").getChildFile("Strings.sfz"));
    ASSERT_TRUE(waitForImport());

    const juce::File zeta = library().getChildFile("Imported/Strings/Zeta.tak");
    const auto listed = processor->instrumentLibrary();
    // Lib's own instrument plus the two imported ones.
    EXPECT_EQ(listed->size(), 3);
    EXPECT_GE(listed->indexOf(library().getChildFile("Imported/Strings/Alpha.tak").getFullPathName()), 0);
    EXPECT_EQ(processor->getLoadedInstrumentPath(), zeta.getFullPathName());
    EXPECT_EQ(processor->getCurrentProgramIndex(), listed->indexOf(zeta.getFullPathName()));
    EXPECT_EQ(processor->getCurrentProgram(), listed->indexOf(zeta.getFullPathName()));
    EXPECT_TRUE(alerts.isEmpty()) << alerts.joinIntoString("\n");
}

// The whole way, with the real importer: an SFZ file and its WAV.
TEST_F(ImportTest, AnSfzFileLandsUnderImportedAndItsInstrumentLoads)
{
    const juce::File sources = folder("Sources");
    kovwin::test::WavContent wav;
    // 4410 samples at 44100 Hz is a tenth of a second of a 440 Hz sine at amplitude 8000.
    for (int i = 0; i < 4410; ++i)
        wav.samples.push_back(static_cast<std::int32_t>(8000.0 * std::sin(2.0 * juce::MathConstants<double>::pi * 440.0 * i / 44100.0)));
    kovwin::test::writeBytes(sources.getChildFile("tone.wav").getFullPathName().toStdString(),
                             kovwin::test::wavBytes(wav));
    const juce::File sfz = sources.getChildFile("Tone.sfz");
    // One region covering every key, with key 69 as its centre.
    ASSERT_TRUE(sfz.replaceWithText("<region> sample=tone.wav lokey=0 hikey=127 pitch_keycenter=69\n"));
    open();

    importFromMenu(sfz);
    ASSERT_TRUE(waitForImport());

    ASSERT_TRUE(alerts.isEmpty()) << alerts.joinIntoString("\n");
    const auto written = library().getChildFile("Imported/Tone").findChildFiles(juce::File::findFiles, false, "*.tak");
    ASSERT_EQ(written.size(), 1);
    const auto listed = processor->instrumentLibrary();
    const int index = listed->indexOf(written[0].getFullPathName());
    EXPECT_GE(index, 0);
    EXPECT_EQ(processor->getLoadedInstrumentPath(), written[0].getFullPathName());
    EXPECT_EQ(processor->getCurrentProgramIndex(), index);
}

// Bad sources, with the real importer: the reason is shown and nothing in
// the instrument folder changes, an earlier import of the same name
// included.
TEST_F(ImportTest, AFailedImportShowsWhyAndLeavesTheInstrumentFolderAsItWas)
{
    // An earlier import named Broken already exists; failed imports of Broken sources must leave
    // it untouched.
    writeInstrumentWithPanel("Lib/Imported/Broken/old.tak", "Old");
    open();
    const juce::File sources = folder("Sources");
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool exists;
    };
    // The cases are an SF2 without a RIFF header, an unsupported extension, a RIFF header whose
    // size field claims far more bytes than the file holds, and a missing file.
    const std::vector<Case> cases = {
        { "Broken.sf2", { 'n', 'o', 't', ' ', 'R', 'I', 'F', 'F' }, true },
        { "Broken.txt", { '<', 'r', 'e', 'g', 'i', 'o', 'n', '>' }, true },
        { "Broken.sf2", { 'R', 'I', 'F', 'F', 0xff, 0xff, 0xff, 0x7f, 's', 'f', 'b', 'k' }, true },
        { "Missing.sfz", {}, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const juce::File source = sources.getChildFile(c.name);
        // Both Broken.sf2 cases share a name, so each case starts from its own bytes only.
        source.deleteFile();
        if (c.exists)
            kovwin::test::writeBytes(source.getFullPathName().toStdString(), c.bytes);
        const auto before = folderContents(library());
        const juce::String loaded = processor->getLoadedInstrumentPath();
        alerts.clear();

        importFromMenu(source);
        ASSERT_TRUE(waitForImport());

        ASSERT_EQ(alerts.size(), 1);
        const juce::String prefix = processor->getName() + ": Unable to import " + juce::String(c.name) + ": ";
        EXPECT_TRUE(alerts[0].startsWith(prefix)) << alerts[0];
        const juce::String why = alerts[0].substring(prefix.length());
        EXPECT_TRUE(why.isNotEmpty());
        // The reason must not repeat the "Unable to import" wording.
        EXPECT_FALSE(why.startsWith("cannot import")) << "the file named twice: " << alerts[0];
        EXPECT_TRUE(folderContents(library()) == before);
        EXPECT_EQ(processor->getLoadedInstrumentPath(), loaded);
    }
}

// Memory running out on a forged file must not end the process from the
// import's thread.
TEST_F(ImportTest, AnImporterThatThrowsFailsWithItsReason)
{
    open();
    CKovTestPeer::replaceImporter(*processor, [](const std::string&, const kovwin::importer::ImportOptions&)
                                                  -> kovwin::importer::ImportResult {
        // An exception thrown on the import's thread must come back as the failure reason.
        throw std::length_error("a table larger than its file");
    });
    importFromMenu(folder("Sources").getChildFile("Forged.sf2"));
    ASSERT_TRUE(waitForImport());
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0], processor->getName() + ": Unable to import Forged.sf2: a table larger than its file");
}

TEST_F(ImportTest, WithoutAnInstrumentFolderNothingStartsAndTheEditorSaysWhy)
{
    // A stored folder that does not exist leaves no instrument folder to import into.
    storeInstrumentFolder(home().getChildFile("Nowhere").getFullPathName());
    CKov shell;
    juce::StringArray told;
    // The refusal is reported through the callback before importInstruments returns, with no
    // editor involved.
    EXPECT_FALSE(shell.importInstruments(folder("Sources").getChildFile("Piano.sfz"),
                                         [&told](const juce::String& message) { told.add(message); }));
    EXPECT_FALSE(shell.instrumentImport().isRunning());
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told[0], "Unable to import Piano.sfz: there is no instrument folder to import into");
}

// The import belongs to the processor: a closed editor leaves it running
// and its instrument still loads; a processor being destroyed abandons it
// and joins its thread at once.
TEST_F(ImportTest, TeardownDuringAnImportEndsPromptlyAndLeavesNoThread)
{
    // Abandoning must not wait for the held importer, which would otherwise block until its
    // timeout.
    constexpr double kPromptMs = 2000.0;
    for (const bool destroyProcessor : { false, true }) {
        SCOPED_TRACE(destroyProcessor ? "processor destroyed" : "editor closed");
        open();
        auto held = std::make_shared<HeldImport>();
        held->write = [this](const juce::File& folder) {
            return std::vector<juce::File> { writeInstrumentWithPanel(
                folder.getChildFile("Late.tak").getRelativePathFrom(home()), "Late") };
        };
        CKovTestPeer::replaceImporter(*processor, heldImporter(held));
        importFromMenu(folder("Sources").getChildFile("Late.sfz"));
        ASSERT_TRUE(pumpMessagesUntil([&] { return held->started.load(); }, kImportTimeoutMs));

        // The editor goes first in both rounds, as when a host closes its window.
        editor.reset();
        if (destroyProcessor) {
            const double start = juce::Time::getMillisecondCounterHiRes();
            processor.reset();
            EXPECT_LT(juce::Time::getMillisecondCounterHiRes() - start, kPromptMs);
            EXPECT_TRUE(held->abandoned);
            EXPECT_TRUE(held->returned);
            // Delivers whatever the abandoned import queued, now that the processor is gone.
            pumpPendingMessages();
        } else {
            EXPECT_TRUE(processor->instrumentImport().isRunning());
            held->letGo = true;
            ASSERT_TRUE(waitForImport());
            EXPECT_FALSE(held->abandoned);
            EXPECT_EQ(processor->getLoadedInstrumentPath(),
                      library().getChildFile("Imported/Late/Late.tak").getFullPathName());
            processor.reset();
        }
        // Clears the imported instruments, so the second round starts from the same library.
        library().deleteRecursively();
    }
}

} // namespace
