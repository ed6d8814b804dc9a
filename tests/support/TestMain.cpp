#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// JUCE's parameter state and GUI classes expect a message manager on the thread that runs the tests.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return RUN_ALL_TESTS();
}
