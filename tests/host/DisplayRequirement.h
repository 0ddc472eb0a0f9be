#pragma once

#include "HostDesktop.h"

#include <gtest/gtest.h>

// A test that opens windows begins with this: without a display it skips, or
// fails where KOVWIN_REQUIRE_DISPLAY asks for one (CI). A macro, because
// only the test's own body can skip or fail it.
#define KOVWIN_SKIP_WITHOUT_DISPLAY()                                                                        \
    do {                                                                                                     \
        if (!kovwin::host::hasDisplay()) {                                                                   \
            if (kovwin::host::displayRequired())                                                             \
                FAIL() << "no display (DISPLAY is unset), and KOVWIN_REQUIRE_DISPLAY asks for one";          \
            GTEST_SKIP() << "no display (DISPLAY is unset)";                                                 \
        }                                                                                                    \
    } while (false)
