// Checks of what the filter does to sound, measured from its output rather than restated from the code.

#include "ProcessorHarness.h"

#include <gtest/gtest.h>

using namespace sorvel::test;

namespace
{
std::unique_ptr<LowPassAudioProcessor> preparedFilter (double sampleRate, float cutoff, float damping,
                                                       float mix = 1.0f, float output = 1.0f)
{
    auto p = makeProcessor (1);
    setParameters (*p, { cutoff, damping, mix, output });
    p->prepareToPlay (sampleRate, 512);
    return p;
}

/** Steady-state gain in dB of the processor for a sine at the given frequency. */
double measuredGainDb (LowPassAudioProcessor& p, double frequency, double sampleRate)
{
    const int settle = (int) sampleRate;      // one second lets the highest Q (5) ring out
    const int measure = (int) sampleRate * 2; // two seconds keep leakage of partial cycles tiny
    const float amplitude = 0.25f;
    auto out = process (p, { sine (settle + measure, frequency, sampleRate, amplitude) }, 512)[0];

    double s = 0.0, c = 0.0;
    for (int i = 0; i < measure; ++i)
    {
        const double phase = juce::MathConstants<double>::twoPi * frequency * (double) (settle + i) / sampleRate;
        s += out[(size_t) (settle + i)] * std::sin (phase);
        c += out[(size_t) (settle + i)] * std::cos (phase);
    }
    const double outputAmplitude = 2.0 * std::sqrt (s * s + c * c) / measure;
    return 20.0 * std::log10 (outputAmplitude / amplitude);
}
} // namespace

TEST (FilterResponse, PassesDirectCurrentAtUnityGain)
{
    for (float cutoff : { 20.0f, 1000.0f, 20000.0f })
    {
        auto p = preparedFilter (48000.0, cutoff, 0.3f);
        auto out = process (*p, { std::vector<float> (96000, 0.25f) }, 512)[0];
        EXPECT_NEAR (out.back(), 0.25f, 1.0e-4f) << "cutoff " << cutoff;
    }
}

TEST (FilterResponse, GainAtTheCutoffEqualsQ)
{
    struct Case { double sampleRate; float cutoff, damping; };
    const Case cases[] = {
        { 44100.0, 1000.0f, 0.5f },   // Q 1, 0 dB
        { 44100.0, 200.0f, 0.1f },    // Q 5, +13.98 dB
        { 44100.0, 5000.0f, 0.25f },  // Q 2, +6.02 dB
        { 44100.0, 20000.0f, 0.5f },  // just under the 0.49 fs limit (21609 Hz)
        { 48000.0, 12000.0f, 0.99f }, // Q 0.505, -5.93 dB
        { 48000.0, 440.0f, 0.35f },
        { 48000.0, 3000.0f, 0.7f },
    };

    for (const auto& c : cases)
    {
        auto p = preparedFilter (c.sampleRate, c.cutoff, c.damping);
        const double expectedDb = 20.0 * std::log10 (0.5 / (double) c.damping);
        EXPECT_NEAR (measuredGainDb (*p, c.cutoff, c.sampleRate), expectedDb, 0.05)
            << c.cutoff << " Hz, damping " << c.damping << " at " << c.sampleRate;
    }
}

TEST (FilterResponse, FallsAtTwelveDecibelsPerOctaveAboveTheCutoff)
{
    auto p = preparedFilter (48000.0, 500.0f, 0.5f);
    const double decadeUp = measuredGainDb (*p, 5000.0, 48000.0);
    EXPECT_LT (decadeUp, -38.0);
    EXPECT_GT (decadeUp, -42.0);
}

TEST (FilterResponse, CutoffIsLimitedTo49PercentOfTheSampleRate)
{
    // At 32 kHz a 20 kHz setting cannot be realised; the filter runs at 15680 Hz instead.
    auto limited = preparedFilter (32000.0, 20000.0f, 0.5f);
    auto atLimit = preparedFilter (32000.0, 15680.0f, 0.5f);
    const auto signal = noise (8000, 77);
    EXPECT_EQ (process (*limited, { signal }, 512), process (*atLimit, { signal }, 512));

    auto measured = preparedFilter (32000.0, 20000.0f, 0.5f);
    EXPECT_NEAR (measuredGainDb (*measured, 15680.0, 32000.0), 0.0, 0.05);
}

TEST (FilterResponse, DryMixIsInputTimesGainWhileTheFilterKeepsRunning)
{
    auto dryFirst = preparedFilter (44100.0, 800.0f, 0.2f, 0.0f, 0.5f);
    auto wetAlways = preparedFilter (44100.0, 800.0f, 0.2f, 1.0f, 0.5f);

    const auto first = noise (4410, 5);
    const auto out = process (*dryFirst, { first }, 441)[0];
    process (*wetAlways, { first }, 441);
    for (size_t i = 0; i < first.size(); ++i)
        ASSERT_EQ (out[i], first[i] * 0.5f) << "sample " << i;

    // Turning the mix up: once its 50 ms ramp is over, the output is exactly what a processor that was
    // wet all along produces, so the filter's history was kept through the dry stretch.
    setParameter (*dryFirst, sorvel::parameters::mix, 1.0f);
    const auto second = noise (8820, 6);
    const auto a = process (*dryFirst, { second }, 441)[0];
    const auto b = process (*wetAlways, { second }, 441)[0];
    EXPECT_NE (a[0], b[0]);
    EXPECT_TRUE (std::equal (a.begin() + 2205, a.end(), b.begin() + 2205));
}

TEST (FilterResponse, OutputGainScalesTheSignal)
{
    const auto signal = noise (2048, 12);
    auto unity = preparedFilter (48000.0, 2000.0f, 0.5f, 1.0f, 1.0f);
    auto half = preparedFilter (48000.0, 2000.0f, 0.5f, 1.0f, 0.5f);
    auto silent = preparedFilter (48000.0, 2000.0f, 0.5f, 1.0f, 0.0f);
    const auto full = process (*unity, { signal }, 256)[0];
    const auto halved = process (*half, { signal }, 256)[0];
    const auto none = process (*silent, { signal }, 256)[0];
    for (size_t i = 0; i < signal.size(); ++i)
    {
        ASSERT_EQ (halved[i], full[i] * 0.5f);
        ASSERT_EQ (none[i], 0.0f);
    }
}

TEST (FilterResponse, ParameterChangesRampLinearlyOverFiftyMilliseconds)
{
    for (double sampleRate : { 44100.0, 48000.0, 96000.0 })
    {
        const int rampLength = (int) std::floor (0.05 * sampleRate);
        // Dry signal of constant 1 makes the output the smoothed gain itself.
        auto p = preparedFilter (sampleRate, 1000.0f, 0.5f, 0.0f, 0.5f);
        setParameter (*p, sorvel::parameters::output, 1.0f);
        const auto out = process (*p, { std::vector<float> ((size_t) rampLength + 100, 1.0f) }, 480)[0];

        const float step = 0.5f / (float) rampLength;
        EXPECT_NEAR (out[0], 0.5f + step, 1.0e-6f) << sampleRate;
        for (int i = 1; i < rampLength - 1; ++i)
            ASSERT_NEAR (out[(size_t) i] - out[(size_t) i - 1], step, 1.0e-6f) << sampleRate << " Hz, sample " << i;
        for (size_t i = (size_t) rampLength - 1; i < out.size(); ++i)
            ASSERT_EQ (out[i], 1.0f) << sampleRate << " Hz, sample " << i;
    }
}
