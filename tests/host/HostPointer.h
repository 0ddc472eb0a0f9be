#pragma once

#include <memory>

// Real pointer input, as a user's hand gives it: the X server's XTEST
// extension moves the pointer and presses its buttons, and the server sends
// the events to whatever window lies under the pointer. A plug-in's controls
// live in its own copy of JUCE, out of the host's reach: only input that goes
// through the display reaches them. Linux only; elsewhere none is available.
// Message thread (the host's) only.
namespace kovwin::host {

class HostPointer {
public:
    // Opens a connection of its own to the display; null without one or
    // without the extension.
    static std::unique_ptr<HostPointer> open();
    ~HostPointer();
    HostPointer(const HostPointer&) = delete;
    HostPointer& operator=(const HostPointer&) = delete;

    // Screen coordinates in pixels. Each call reaches the server before it
    // returns.
    void moveTo(int x, int y);
    void press();
    void release();
    // One notch of the wheel away from the user (button 4).
    void wheelUp();
    // The top-level window at a screen point (0 for none): tells when a
    // window of the plug-in's own, a menu, has opened over the host's.
    unsigned long topLevelWindowAt(int x, int y);

private:
    struct Connection;
    explicit HostPointer(std::unique_ptr<Connection> connection);
    std::unique_ptr<Connection> display;
};

} // namespace kovwin::host
