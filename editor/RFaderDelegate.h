#pragma once

class RFader;

// Told of every change of a fader made by the mouse or by setValue with
// notification. final is false while the fader is dragged, true otherwise.
class RFaderDelegate
{
public:
    virtual ~RFaderDelegate() = default;
    virtual void faderValueChanged(RFader* fader, bool final) = 0;
};
