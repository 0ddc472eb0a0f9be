// JUCE's GUI classes need the framework initialised on the test thread, which
// acts as the message thread. No window is opened, so no display is needed.

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
class JuceGuiEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { initialiser = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    void TearDown() override { initialiser.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> initialiser;
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new JuceGuiEnvironment);
} // namespace
