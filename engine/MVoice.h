#pragma once

class MZone;

// One sounding note of a zone. The engine owns a fixed pool of voices; the
// streaming variant derives from this class.
class MVoice {
public:
    MVoice() = default;
    virtual ~MVoice() = default;
    MVoice(const MVoice&) = delete;
    MVoice& operator=(const MVoice&) = delete;

    virtual bool isActive() { return active; }
    // Ends the voice at once.
    virtual void stop();
    // Drops a pending note and the stolen mark.
    virtual void cancelPending();

protected:
    bool active = false;
    bool stolen = false;
    bool fastRelease = false;
    MZone* pendingZone = nullptr;
};
