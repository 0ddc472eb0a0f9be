#include "HostDesktop.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// The host's main thread is JUCE's message thread, as in a DAW.
int main(int argc, char** argv)
{
    kovwin::host::prepareXlib();
    testing::InitGoogleTest(&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
