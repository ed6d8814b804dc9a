// The host's bypass as a host drives it: the format's own bypass parameter (JUCE's VST3 wrapper adds
// one, the LV2 has its lv2:enabled port), switched while a tone plays.

#include "HostedFormats.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace sorvel::test;

namespace
{
float largestStep (const std::vector<float>& signal, std::size_t from = 0)
{
    float largest = 0.0f;
    for (std::size_t i = from + 1; i < signal.size(); ++i)
        largest = std::max (largest, std::abs (signal[i] - signal[i - 1]));
    return largest;
}
} // namespace

// A 220 Hz tone at half scale, bypassed at one of its peaks and back at another (block starts): the
// output never steps further between two samples than 1.1 times the tone's own largest step (a hard
// switch steps 17 times that); bypassed, once the 15 ms fade is over, the output is the tone itself;
// back, it is to the bit what an instance that was never bypassed plays.
TEST_P (Hosted, BypassSwitchesWithoutAStepAndComesBackToTheFilteredSignal)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 480, numBlocks = 50, onAt = 10, offAt = 25, fade = 720;
    auto switched = load (rate, blockSize), reference = load (rate, blockSize);
    ASSERT_NE (switched, nullptr);
    ASSERT_NE (reference, nullptr);
    auto* bypass = switched->getBypassParameter();
    ASSERT_NE (bypass, nullptr) << "the format's bypass parameter";

    std::vector<float> tone, out, unswitched;
    for (int i = 0; i < blockSize * numBlocks; ++i)
        tone.push_back (0.5f * (float) std::cos (juce::MathConstants<double>::twoPi * 220.0 * i / rate));

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    for (int block = 0; block < numBlocks; ++block)
    {
        if (block == onAt || block == offAt)
            bypass->setValueNotifyingHost (block == onAt ? 1.0f : 0.0f);
        for (auto* p : { switched.get(), reference.get() })
        {
            for (int c = 0; c < 2; ++c)
                buffer.copyFrom (c, 0, tone.data() + block * blockSize, blockSize);
            p->processBlock (buffer, midi);
            ASSERT_TRUE (clean (buffer));
            auto& into = p == switched.get() ? out : unswitched;
            into.insert (into.end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + blockSize);
        }
    }

    // From a block before the switch on (the filter's start from silence lies before it).
    const float ownStep = largestStep (tone);
    EXPECT_LE (largestStep (out, (onAt - 1) * blockSize), 1.1f * ownStep) << "the tone's own largest step is " << ownStep;
    for (int i = onAt * blockSize + fade; i < offAt * blockSize; ++i)
        ASSERT_EQ (bitsOf (out[(size_t) i]), bitsOf (tone[(size_t) i])) << "bypassed, sample " << i;
    for (int i = offAt * blockSize + fade; i < numBlocks * blockSize; ++i)
        ASSERT_EQ (bitsOf (out[(size_t) i]), bitsOf (unswitched[(size_t) i])) << "back, sample " << i;
}
