#include "platform/ModulePath.h"

#include <dlfcn.h>

namespace platform {

namespace {
// Any symbol of this module serves to find it; this one is ours alone.
void moduleAnchor() {}
}

std::string modulePath()
{
    Dl_info info {};
    if (dladdr(reinterpret_cast<void*>(&moduleAnchor), &info) == 0 || info.dli_fname == nullptr)
        return {};
    return info.dli_fname;
}

} // namespace platform
