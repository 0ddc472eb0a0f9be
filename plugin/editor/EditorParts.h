#pragma once

#include "editor/PanelDescription.h"
#include "engine/control/UserModel.h"
#include "plugin/CKovEditorLink.h"
#include "plugin/EditorRefreshRequest.h"
#include "plugin/InstrumentImport.h"
#include "plugin/InstrumentLibrary.h"
#include "plugin/LoadListener.h"
#include "plugin/MeterPeaks.h"
#include "plugin/PanelEdits.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <memory>

// MIDI the editor plays (its keyboard, note buttons and controller knobs),
// queued for the engine's next block. Message thread.
class EditorMidi {
public:
    virtual void queueEditorMidi(int type, int channel, int data1, int data2) = 0;

protected:
    ~EditorMidi() = default;
};

// The instruments as the window offers them and their loads as it shows
// them: the library, the load state and outcome, the requests it makes, the
// loader's events.
// Reads on any thread but the audio thread; requests and the editor link as
// each says (the processor implements it, CKov.h).
class InstrumentChoice {
public:
    virtual std::shared_ptr<const InstrumentLibrary> instrumentLibrary() const = 0;
    virtual juce::String getLoadedInstrumentPath() const = 0;
    virtual int getCurrentProgramIndex() const = 0;
    virtual bool isLoadingInstrument() const = 0;
    virtual bool didLastLoadSucceed() const = 0;
    virtual std::shared_ptr<const PanelDescription> panelDescription() const = 0;
    virtual void loadInstrument(int index, juce::String path) = 0;
    virtual void reloadLastGoodInstrument() = 0;
    virtual void scanInstrumentFolder(const juce::String& searchPath) = 0;
    // Where the window registers to hear the loader (LoadListener.h).
    virtual LoadEvents& loadEvents() = 0;
    // The link through which the audio thread mirrors host notes.
    virtual void attachEditor(CKovEditorLink* editor) = 0;
    virtual void detachEditor(CKovEditorLink* editor) = 0;

protected:
    ~InstrumentChoice() = default;
};

// The import of SFZ files and SoundFonts, as the window starts it and shows
// its progress. Message thread.
class InstrumentImports {
public:
    // A failed import's message for the user, on the message thread.
    using ImportFailureHandler = std::function<void(const juce::String& message)>;
    virtual bool importInstruments(const juce::File& source, ImportFailureHandler showFailure) = 0;
    virtual const InstrumentImport& instrumentImport() const = 0;

protected:
    ~InstrumentImports() = default;
};

// What the panel's controls reach (PanelController): the user model they
// write and show, the host gestures of their moves, the editor's refresh
// request and the engine's MIDI queue.
struct PanelParts {
    UserModel& model;
    PanelEdits& edits;
    EditorRefreshRequest& refresh;
    EditorMidi& midi;
};

// Everything the editor window works with, handed over by the processor as
// it creates the window; the window reaches nothing else of the processor
// and nothing of the engine.
struct EditorParts {
    PanelParts panel;
    InstrumentChoice& instruments;
    InstrumentImports& imports;
    MeterPeaks& meters;
    juce::PropertiesFile& settings;
    // The engine's version, as the information window shows it.
    int engineVersion;
};
