// Whatever a host sends, the processor keeps working: unprepared calls, odd block sizes, extreme sample
// rates and non-finite samples.

#include "ProcessorHarness.h"

#include <gtest/gtest.h>

#include <limits>

using namespace sorvel::test;

TEST (HostInput, ProcessesBeforeAnyPrepareToPlay)
{
    auto p = makeProcessor (2);
    const auto out = process (*p, { noise (2048, 1), noise (2048, 2) }, 512);
    EXPECT_TRUE (allFinite (out[0]));
    EXPECT_TRUE (allFinite (out[1]));
}

TEST (HostInput, AnEmptyBlockChangesNothingButTheTargets)
{
    auto a = makeProcessor (2);
    auto b = makeProcessor (2);
    a->prepareToPlay (48000.0, 512);
    b->prepareToPlay (48000.0, 512);

    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer midi;
    a->processBlock (empty, midi);
    a->processBlock (empty, midi);

    const std::vector<std::vector<float>> signal { noise (1024, 3), noise (1024, 4) };
    EXPECT_EQ (process (*a, signal, 512), process (*b, signal, 512));
}

TEST (HostInput, BlocksLargerThanAnnouncedAreProcessedWhole)
{
    auto announced = makeProcessor (2);
    auto oversized = makeProcessor (2);
    announced->prepareToPlay (44100.0, 8192);
    oversized->prepareToPlay (44100.0, 64);
    setParameters (*announced, { 3000.0f, 0.2f, 0.6f, 0.8f });
    setParameters (*oversized, { 3000.0f, 0.2f, 0.6f, 0.8f });

    const std::vector<std::vector<float>> signal { noise (8192, 5), noise (8192, 6) };
    EXPECT_EQ (process (*oversized, signal, 8192), process (*announced, signal, 8192));
}

TEST (HostInput, WorksAtEverySampleRateFrom8kTo384k)
{
    for (double sampleRate : { 8000.0, 11025.0, 22050.0, 44100.0, 88200.0, 176400.0, 384000.0 })
    {
        auto p = makeProcessor (1);
        setParameters (*p, { 20000.0f, 0.1f, 1.0f, 1.0f }); // the sharpest, highest setting
        p->prepareToPlay (sampleRate, 256);
        const auto noiseOut = process (*p, { noise (4096, 7) }, 256)[0];
        EXPECT_TRUE (allFinite (noiseOut)) << sampleRate;

        const auto dcOut = process (*p, { std::vector<float> ((size_t) sampleRate / 2, 0.5f) }, 256)[0];
        EXPECT_NEAR (dcOut.back(), 0.5f, 1.0e-3f) << sampleRate;
    }
}

TEST (HostInput, ANonFiniteSampleDoesNotPoisonLaterBlocks)
{
    for (float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                       -std::numeric_limits<float>::infinity() })
    {
        auto p = makeProcessor (2);
        auto clean = makeProcessor (2);
        p->prepareToPlay (48000.0, 256);
        clean->prepareToPlay (48000.0, 256);

        auto left = noise (256, 8), right = noise (256, 9);
        const std::vector<std::vector<float>> cleanBlock { left, right };
        left[100] = bad;
        const auto hit = process (*p, { left, right }, 256);
        const auto reference = process (*clean, cleanBlock, 256);

        EXPECT_TRUE (std::equal (hit[0].begin(), hit[0].begin() + 100, reference[0].begin())) << bad;
        EXPECT_EQ (hit[1], reference[1]) << "the other channel is unaffected, " << bad;

        const auto after = process (*p, { noise (4800, 10), noise (4800, 11) }, 256);
        EXPECT_TRUE (allFinite (after[0])) << bad;
        EXPECT_TRUE (allFinite (after[1])) << bad;
    }
}

TEST (HostInput, HugeFiniteInputThatOverflowsRecoversToo)
{
    auto p = makeProcessor (1);
    setParameters (*p, { 1000.0f, 0.1f, 1.0f, 1.0f });
    p->prepareToPlay (48000.0, 64);
    process (*p, { std::vector<float> (64, std::numeric_limits<float>::max()) }, 64);
    EXPECT_TRUE (allFinite (process (*p, { noise (4800, 12) }, 64)[0]));
}

TEST (HostInput, ChannelsBeyondTheLayoutAreLeftAlone)
{
    // A caller handing a mono instance a stereo buffer: only the layout's channel is processed.
    auto p = makeProcessor (1);
    p->prepareToPlay (48000.0, 128);
    juce::AudioBuffer<float> buffer (2, 128);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 128; ++i)
            buffer.setSample (c, i, 0.3f);
    juce::MidiBuffer midi;
    p->processBlock (buffer, midi);
    EXPECT_NE (buffer.getSample (0, 127), 0.0f);
    EXPECT_EQ (buffer.getMagnitude (1, 0, 128), 0.3f) << "mono layout: the second channel is not an output";
}

TEST (HostInput, NonFiniteAutomationValuesKeepTheOutputFinite)
{
    auto p = makeProcessor (2);
    p->prepareToPlay (48000.0, 256);
    for (auto* param : p->getParameters())
        param->setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN());

    const auto raw = rawParameters (*p);
    for (float v : { raw.cutoff, raw.resonance, raw.mix, raw.output })
        EXPECT_TRUE (std::isfinite (v));
    const auto out = process (*p, { noise (4800, 13), noise (4800, 14) }, 256);
    EXPECT_TRUE (allFinite (out[0]) && allFinite (out[1]));
}

// A rate of 0, a negative or non-finite one, or a denormal one never reaches the coefficients: the
// filter keeps the last usable rate (the sections' initial 44.1 kHz before the first) and reports it,
// so the editor's curve agrees. The output is exactly that of an instance prepared at that rate.
TEST (HostInput, AnUnusableSampleRateKeepsTheLastUsableOne)
{
    const double unusable[] = { 0.0, -48000.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                                1.0e-310, 0.5 };
    for (double rate : unusable)
        for (int channels : { 1, 2 })
            for (bool ramping : { false, true })
            {
                SCOPED_TRACE (testing::Message() << "rate " << rate << ", " << channels << " channel(s), " << (ramping ? "ramping" : "constant"));
                std::vector<std::vector<float>> signal;
                for (int c = 0; c < channels; ++c)
                    signal.push_back (noise (4096, 20 + c));

                for (double earlier : { 96000.0, 0.0 }) // 0: no usable rate before
                {
                    auto p = makeProcessor (channels);
                    auto reference = makeProcessor (channels);
                    const double expected = earlier > 0.0 ? earlier : 44100.0;
                    if (earlier > 0.0)
                        prepareLikeAHost (*p, earlier, 256);
                    prepareLikeAHost (*p, rate, 256);
                    prepareLikeAHost (*reference, expected, 256);
                    EXPECT_EQ (p->getSampleRate(), expected);
                    EXPECT_EQ (p->getFilterSampleRate(), expected); // what the editor's curve is drawn for

                    if (ramping)
                        for (auto* q : { p.get(), reference.get() })
                            setParameters (*q, { 5000.0f, 0.15f, 0.7f, 0.9f });

                    const auto out = process (*p, signal, 256);
                    EXPECT_EQ (out, process (*reference, signal, 256));
                    for (const auto& channel : out)
                        EXPECT_TRUE (allFinite (channel));
                }
            }
}

// At the highest rates a ramp down to the lowest cutoff, with the sharpest resonance, used to end in
// a design that grows without bound (a fuzzer finding): the output stays bounded.
TEST (HostInput, TheLowestCutoffStaysStableAtTheHighestRates)
{
    for (double rate : { 384000.0, 768000.0 })
        for (float resonance : { 0.1f, 0.5f, 0.99f })
        {
            auto p = makeProcessor (1);
            p->prepareToPlay (rate, 4096);
            setParameters (*p, { 20.0f, resonance, 1.0f, 1.0f });
            const auto out = process (*p, { noise ((int) rate * 3, 15, 1.0f) }, 4096)[0];
            const float peak = *std::max_element (out.begin(), out.end(), [] (float a, float b) { return std::abs (a) < std::abs (b); });
            EXPECT_LT (std::abs (peak), 10.0f) << rate << " Hz, resonance " << resonance;
        }
}
