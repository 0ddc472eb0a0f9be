#pragma once

class RFader;

// Told of every change of a fader made by the mouse or by setValue with
// notification. final is false while the fader is dragged, true otherwise.
// A drag of the thumb is framed by faderDragStarted (the press) and
// faderDragEnded (the release), whether or not the value moved.
class RFaderDelegate
{
public:
    virtual ~RFaderDelegate() = default;
    virtual void faderValueChanged(RFader* fader, bool final) = 0;
    virtual void faderDragStarted(RFader*) {}
    virtual void faderDragEnded(RFader*) {}
};
