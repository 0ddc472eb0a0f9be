// Kept apart from JUCE's headers: Xlib's macros clash with JUCE's names.
#include "HostDesktop.h"

#ifdef __linux__
#include <X11/Xlib.h>
#include <dlfcn.h>

namespace kovwin::host {

namespace {
int ignoreError(Display*, XErrorEvent*)
{
    return 0;
}
} // namespace

void prepareXlib()
{
    // The same library that both JUCE copies load later; kept loaded for
    // the life of the process, like the handler set in it.
    void* library = dlopen("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
    if (library == nullptr)
        return;
    using InitThreads = Status (*)();
    using SetErrorHandler = XErrorHandler (*)(XErrorHandler);
    if (const auto initThreads = reinterpret_cast<InitThreads>(dlsym(library, "XInitThreads")))
        initThreads();
    if (const auto setErrorHandler = reinterpret_cast<SetErrorHandler>(dlsym(library, "XSetErrorHandler")))
        setErrorHandler(ignoreError);
}

} // namespace kovwin::host

#else

namespace kovwin::host {
void prepareXlib() {}
} // namespace kovwin::host

#endif
