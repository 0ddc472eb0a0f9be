#include "plugin/CKov.h"
#include "platform/OpenStreamLimit.h"

// Called by JUCE's VST3 wrapper once for every processor instance it creates.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // Streaming instruments keep one file open per zone; the limit is
    // process-wide, so raising it again for every instance is harmless.
    platform::raiseOpenStreamLimit();
    return new CKov();
}
