#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class HostParameterSync;

// A move of a control on the plug-in's own panel is a user's edit of the
// host parameters that control drives: the host hears the gesture begin
// when the press (or click, or menu choice) starts, the new values of those
// parameters only while it moves, and the gesture end when it stops. Hosts
// record touch and latch automation only between the two.
//
// The panel keeps writing its value into the user model, the one way into
// the engine; these parameters then take the model's value and tell the
// host (without writing it back).
//
// Message thread only (the host's UI thread while the panel is open), as
// the framework asks of gestures, or a host's thread that holds the message
// manager's lock: the editor, which ends its edits when it is built anew or
// deleted, may be built and deleted there. The checking build holds every
// public call to it.
class PanelEdits {
public:
    // Only compared, never followed: a control being deleted may end its edit.
    using Control = const juce::Component*;

    explicit PanelEdits(HostParameterSync& sync);
    ~PanelEdits();
    PanelEdits(const PanelEdits&) = delete;
    PanelEdits& operator=(const PanelEdits&) = delete;

    // A press on control starts an edit of the host parameters at these
    // indexes (host order). Each one's gesture begins unless an edit already
    // holds it. A control's nested begins (a double-click inside a press)
    // count, and the edit ends with the last end.
    void begin(Control control, const std::vector<int>& parameters);
    // The model holds control's new value: the parameters of its open edit
    // take it, and the host hears of those that changed. With no open edit
    // (a wheel step, a click, a menu choice) it is one whole edit of
    // parameters: begin, value, end.
    void changed(Control control, const std::vector<int>& parameters);
    void end(Control control);
    // Ends every open edit: the panel closes or is rebuilt, a load replaces
    // the values. Controls released afterwards end nothing.
    void endAll();

private:
    struct Edit {
        Control control;
        std::vector<int> parameters;
        int depth;
    };

    void beginGestures(const std::vector<int>& parameters);
    void endGestures(const std::vector<int>& parameters);
    Edit* find(Control control);

    HostParameterSync& sync;
    std::vector<Edit> open;
    // Per host parameter: how many open edits hold its gesture.
    std::vector<int> holders;
};
