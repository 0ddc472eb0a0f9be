#include "plugin/CKov.h"

#include "editor/CLookAndFeel.h"
#include "plugin/editor/CKovGUI.h"
#include "platform/ModulePath.h"
#include "plugin/InstrumentFolder.h"
#include "plugin/PluginIdentity.h"

namespace {
constexpr int kSettingsSaveDelayMs = 3000;
}

CKov::BusesProperties CKov::defaultBuses()
{
    BusesProperties buses;
    for (int bus = 1; bus <= kovwin::identity::numOutputBuses; ++bus)
        buses = buses.withOutput("Output " + juce::String(bus), juce::AudioChannelSet::stereo(), true);
    return buses;
}

juce::PropertiesFile::Options CKov::settingsOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "pluginsettings";
    options.filenameSuffix = "dat";
    options.folderName = "Wendrel";
#if JUCE_LINUX
    // JUCE puts a Linux settings folder straight into the home folder; the
    // user's application-data folder there is ~/.config.
    options.folderName = ".config/Wendrel";
#endif
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = true;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = kSettingsSaveDelayMs;
    options.storageFormat = juce::PropertiesFile::storeAsBinary;
    options.processLock = nullptr;
    return options;
}

// JUCE 7 may construct the processor off the message thread without the
// message-manager lock: nothing here touches the desktop or the editor.
CKov::CKov()
    : juce::AudioProcessor(defaultBuses())
    , library(std::make_shared<const InstrumentLibrary>(juce::String(), juce::String(kovwin::identity::vendorName)))
    , lifeline(kovwin::Lifeline<CKov>::create(*this))
{
    settings = std::make_unique<juce::PropertiesFile>(settingsOptions());
    // Before the scan queues the first load, which may ask for a sample.
    // Where the system has no chooser of its own, JUCE draws one with the
    // plug-in's look and feel.
    missingSamples = std::make_unique<MissingSampleLocator>(*settings, shuttingDown,
                                                            [this](const juce::String& fileName) {
                                                                installLookAndFeel();
                                                                loads.tellSampleMissing(fileName);
                                                            });
    // The thread that creates the processor keeps flush-to-zero from here on.
    juce::FloatVectorOperations::disableDenormalisedNumberSupport(true);

    juce::String instrumentFolder = kovwin::defaultInstrumentFolder(juce::String::fromUTF8(platform::modulePath().c_str()));
    productName = kovwin::identity::pluginName;

    const juce::String storedFolder = settings->getValue(kInstrumentFolderKey, {});
    if (storedFolder.isNotEmpty() && juce::File::isAbsolutePath(storedFolder) && juce::File(storedFolder).isDirectory())
        instrumentFolder = storedFolder;

    engine.setDelegate(this);
    engine.setLoadAbandonFlag(&shuttingDown);
    scanFolder(instrumentFolder, InstrumentLoader::Chooser::host);
}

// JUCE 7 destroys the processor off the message thread while holding the
// message-manager lock, so nothing here may wait for the message thread: the
// loader is told to stop first, and whatever it posted finds the lifeline cut.
CKov::~CKov()
{
    shuttingDown = true;
    lifeline->sever();
    // An import under way is abandoned within the importer's next check.
    imports.stop();
    // The loader reads and writes the settings (the missing-sample folder):
    // it stops before they go. Its job sees the flag within one file read
    // (the engine's reads are abandoned with it) or one poll of a wait for
    // the message thread, and is joined, never killed; what it posted finds
    // its own lifeline cut.
    loads.stop();
    missingSamples.reset();
    if (settings != nullptr)
        settings->saveIfNeeded();
    settings.reset();
    engine.setDelegate(nullptr);
    releaseLookAndFeel();
}

// At once on the message thread or a thread that holds the message-manager
// lock (JUCE's Linux VST3 wrapper creates the editor on the host's UI thread
// under it), so the editor being created is drawn by it; elsewhere handed to
// the message thread.
void CKov::installLookAndFeel()
{
    if (kovwin::currentThreadRole() != kovwin::ThreadRole::other) {
        if (lookAndFeel == nullptr)
            lookAndFeel = std::make_unique<CSharedLookAndFeel>();
        return;
    }
    kovwin::postThroughLifeline(lifeline, [](CKov& owner) {
        if (owner.lookAndFeel == nullptr)
            owner.lookAndFeel = std::make_unique<CSharedLookAndFeel>();
    });
}

// The look and feel may only leave service where the message thread is
// kept out; otherwise it is handed to the message thread to release (or,
// with no message thread to hand it to, released here as the post fails).
void CKov::releaseLookAndFeel()
{
    if (lookAndFeel == nullptr)
        return;
    if (kovwin::currentThreadRole() != kovwin::ThreadRole::other) {
        lookAndFeel.reset();
        return;
    }
    std::shared_ptr<CSharedLookAndFeel> handedOver(std::move(lookAndFeel));
    juce::MessageManager::callAsync([handedOver] {});
}

const juce::String CKov::getName() const
{
    return productName;
}

// Only the first output pair carries the master effects, so it must be
// stereo; the other buses are taken in whatever layout the host proposes.
bool CKov::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

juce::AudioProcessorEditor* CKov::createEditor()
{
    kovwin::expectMessageManagerLocked("CKov::createEditor");
    installLookAndFeel();
    const EditorParts parts { { userModel, hostParameters.panelEdits(), editorRefresh, *this },
                              *this,
                              *this,
                              meters,
                              *settings,
                              MInstrument::engineVersion() };
    return new CKovGUI(*this, parts);
}

void CKov::attachEditor(CKovEditorLink* newEditor)
{
    kovwin::expectMessageManagerLocked("CKov::attachEditor");
    std::lock_guard<platform::Mutex> lock(editorMutex);
    editor = newEditor;
}

void CKov::detachEditor(CKovEditorLink* oldEditor)
{
    kovwin::expectMessageManagerLocked("CKov::detachEditor");
    std::lock_guard<platform::Mutex> lock(editorMutex);
    if (editor == oldEditor)
        editor = nullptr;
}

void CKov::reloadLastGoodInstrument()
{
    kovwin::expectMessageThread("CKov::reloadLastGoodInstrument");
    loads.reloadLastGood();
}

void CKov::queueEditorMidi(int type, int channel, int data1, int data2)
{
    kovwin::expectMessageThread("CKov::queueEditorMidi");
    engine.enqueueMidi(type, channel, data1, data2, -1);
}

bool CKov::hasAttachedEditor()
{
    std::lock_guard<platform::Mutex> lock(editorMutex);
    return editor != nullptr;
}
