// The host's bypass as JUCE's VST3 and AU wrappers drive it: their own bypass parameter, on which they
// call processBlockBypassed instead of processBlock. The switch crossfades, the same at every block
// size, and the filter runs on while bypassed, so that it comes back current.

#include "ProcessorHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

using namespace sorvel::test;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int total = 24000;
// 220 Hz makes whole cycles of both switch points (22 and 55 cycles): the tone is at its peak there.
constexpr int bypassOn = 4800, bypassOff = 12000;
constexpr int fadeLength = 720; // 15 ms at 48 kHz

std::vector<float> tone()
{
    std::vector<float> samples (total);
    for (int i = 0; i < total; ++i)
        samples[(size_t) i] = 0.5f * (float) std::cos (juce::MathConstants<double>::twoPi * 220.0 * i / sampleRate);
    return samples;
}

/** A resonant setting (Q 5 just above the tone) rings for long after a change of its input: a filter
    that stopped while bypassed would come back audibly stale. The output level keeps the processed
    signal well apart from the dry one. */
constexpr RawParameters ringing { 300.0f, 0.1f, 1.0f, 0.25f };

/** The tone through a freshly prepared processor on every channel, in blocks of `blockSize`, each
    block bypassed or not as `bypassedAt` says for its first sample; the first channel comes back. */
std::vector<float> playThrough (int numChannels, int blockSize, const std::function<bool (int)>& bypassedAt)
{
    auto p = makeProcessor (numChannels);
    setParameters (*p, ringing);
    prepareLikeAHost (*p, sampleRate, blockSize);
    const auto input = tone();
    std::vector<float> out;
    juce::AudioBuffer<float> buffer (numChannels, blockSize);
    juce::MidiBuffer midi;
    for (int start = 0; start < total; start += blockSize)
    {
        for (int c = 0; c < numChannels; ++c)
            buffer.copyFrom (c, 0, input.data() + start, blockSize);
        if (bypassedAt (start))
            p->processBlockBypassed (buffer, midi);
        else
            p->processBlock (buffer, midi);
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
    }
    return out;
}

float largestStep (const std::vector<float>& signal, int from, int to)
{
    float largest = 0.0f;
    for (int i = from + 1; i < to; ++i)
        largest = std::max (largest, std::abs (signal[(size_t) i] - signal[(size_t) i - 1]));
    return largest;
}

bool switching (int sample) { return sample >= bypassOn && sample < bypassOff; }
} // namespace

// Across each switch the output moves no faster than the processed or the dry signal alone; the fade
// takes the same samples at every block size (blocks longer than the processor's scratch too); once
// bypassed the output is the input, and once back it is what it would have been with no bypass at all.
TEST (Bypass, FadesWithoutAStepAndTheFilterRunsOnWhileBypassed)
{
    for (int numChannels : { 1, 2 })
    {
        SCOPED_TRACE (testing::Message() << numChannels << " channel(s)");
        const auto processed = playThrough (numChannels, 480, [] (int) { return false; });
        const auto dry = tone();
        const float allowed = std::max (largestStep (processed, 0, total), largestStep (dry, 0, total)) * 1.05f;
        ASSERT_GT (std::abs (processed[bypassOn] - dry[bypassOn]), 0.2f) << "the two signals differ where the bypass switches";

        const auto at480 = playThrough (numChannels, 480, switching);
        for (int blockSize : { 2400, 480, 48, 1 })
        {
            const auto switched = blockSize == 480 ? at480 : playThrough (numChannels, blockSize, switching);
            EXPECT_LE (largestStep (switched, bypassOn - 100, bypassOff + fadeLength + 100), allowed) << "blocks of " << blockSize;
            EXPECT_EQ (switched, at480) << "blocks of " << blockSize << " fade as blocks of 480";
            for (int i = bypassOn + fadeLength; i < bypassOff; ++i)
                ASSERT_EQ (switched[(size_t) i], dry[(size_t) i]) << "blocks of " << blockSize << ", sample " << i;
            for (int i = bypassOff + fadeLength; i < total; ++i)
                ASSERT_EQ (switched[(size_t) i], processed[(size_t) i]) << "blocks of " << blockSize << ", sample " << i;
            // Mid-fade, neither signal alone.
            EXPECT_NE (switched[bypassOn + fadeLength / 2], dry[bypassOn + fadeLength / 2]);
            EXPECT_NE (switched[bypassOn + fadeLength / 2], processed[bypassOn + fadeLength / 2]);
        }
    }
}

// After a prepare nothing was heard to fade from: the first block already is what the host asks for,
// bypassed or not, whatever the bypass was before the prepare.
TEST (Bypass, TheFirstBlockAfterAPrepareTakesTheHostsSettingAtOnce)
{
    const auto input = tone();
    juce::MidiBuffer midi;
    for (bool before : { false, true })
        for (bool after : { false, true })
        {
            // The same history for both (the filter runs while bypassed), the reference never bypassed.
            auto p = makeProcessor (2), reference = makeProcessor (2);
            juce::AudioBuffer<float> buffer (2, 480), expected (2, 480);
            for (auto* q : { p.get(), reference.get() })
            {
                prepareLikeAHost (*q, sampleRate, 480);
                for (int block = 0; block < 4; ++block) // ends the earlier setting's fade, if any
                {
                    buffer.clear();
                    before && q == p.get() ? q->processBlockBypassed (buffer, midi) : q->processBlock (buffer, midi);
                }
                q->releaseResources();
                prepareLikeAHost (*q, sampleRate, 480);
            }

            for (int c = 0; c < 2; ++c)
            {
                buffer.copyFrom (c, 0, input.data(), 480);
                expected.copyFrom (c, 0, input.data(), 480);
            }
            after ? p->processBlockBypassed (buffer, midi) : p->processBlock (buffer, midi);
            if (! after)
                reference->processBlock (expected, midi);
            for (int i = 0; i < 480; ++i)
                ASSERT_EQ (buffer.getSample (1, i), expected.getSample (1, i))
                    << (before ? "bypassed" : "processing") << " before the prepare, " << (after ? "bypassed" : "processing")
                    << " after it; sample " << i;
        }
}
