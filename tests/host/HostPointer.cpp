// Kept apart from JUCE's headers: Xlib's macros clash with JUCE's names.
#include "HostPointer.h"

#ifdef __linux__
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#endif

namespace kovwin::host {

#ifdef __linux__

namespace {
// X reports each wheel notch as a press and release of its own button, so the wheel goes through
// the same button call as the left button.
constexpr unsigned int kLeftButton = 1;
constexpr unsigned int kWheelUpButton = 4;
} // namespace

// The destructor closes the display. If open() returns null after the display opened (no XTEST),
// the connection's unique_ptr still closes it.
struct HostPointer::Connection {
    Display* display = nullptr;
    ~Connection()
    {
        if (display != nullptr)
            XCloseDisplay(display);
    }
    // Synced, so the server has queued the event for its window when this
    // returns.
    void button(unsigned int button, bool down)
    {
        // CurrentTime makes the server apply the event at once rather than after a delay.
        XTestFakeButtonEvent(display, button, down ? True : False, CurrentTime);
        XSync(display, False);
    }
};

std::unique_ptr<HostPointer> HostPointer::open()
{
    auto connection = std::make_unique<Connection>();
    connection->display = XOpenDisplay(nullptr);
    if (connection->display == nullptr)
        return nullptr;
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    // Only the presence of the extension matters; the bases and version it reports go unused.
    if (!XTestQueryExtension(connection->display, &eventBase, &errorBase, &major, &minor))
        return nullptr;
    return std::unique_ptr<HostPointer>(new HostPointer(std::move(connection)));
}

void HostPointer::moveTo(int x, int y)
{
    // A screen of -1 moves the pointer on the screen it is already on.
    XTestFakeMotionEvent(display->display, -1, x, y, CurrentTime);
    XSync(display->display, False);
}

void HostPointer::press()
{
    display->button(kLeftButton, true);
}

void HostPointer::release()
{
    display->button(kLeftButton, false);
}

void HostPointer::wheelUp()
{
    // One notch is a whole press and release, each synced before the next.
    display->button(kWheelUpButton, true);
    display->button(kWheelUpButton, false);
}

unsigned long HostPointer::topLevelWindowAt(int x, int y)
{
    const Window root = DefaultRootWindow(display->display);
    int rootX = 0;
    int rootY = 0;
    Window child = 0;
    // Translating from the root to itself leaves rootX and rootY equal to x and y. Only child is
    // wanted: the root's direct child under the point, or None (0). A false result means the point
    // lies on another screen.
    if (!XTranslateCoordinates(display->display, root, root, x, y, &rootX, &rootY, &child))
        return 0;
    return child;
}

#else

// Here open() always returns null, so callers get no object and never reach the empty methods
// below.
struct HostPointer::Connection {};

std::unique_ptr<HostPointer> HostPointer::open()
{
    return nullptr;
}

void HostPointer::moveTo(int, int) {}
void HostPointer::press() {}
void HostPointer::release() {}
void HostPointer::wheelUp() {}
unsigned long HostPointer::topLevelWindowAt(int, int)
{
    return 0;
}

#endif

// The constructor is private: open() is the only way to get an object, and it hands over a
// connection that has the extension.
HostPointer::HostPointer(std::unique_ptr<Connection> connection)
    : display(std::move(connection))
{
}

HostPointer::~HostPointer() = default;

} // namespace kovwin::host
