// Checks of what the filter does to sound, measured from its output rather than restated from the code.

#include "ProcessorHarness.h"
#include "dsp/Biquad.h"
#include "dsp/LowPassResponse.h"

#include <gtest/gtest.h>

#include <complex>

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

// The curve is the filter the audio path runs: at every frequency it shows the magnitude of the
// coefficients the audio path computes, within their single-precision rounding, also where the
// cutoff is held below Nyquist or above the smallest stable share of the rate.
TEST (ResponseCurve, ShowsTheCoefficientsTheAudioPathComputes)
{
    // Where single precision barely holds the design (near the smallest stable share of the rate) the
    // audio path's own coefficients stray from the exact design by up to 2 dB; a curve held at
    // another limit would stray by far more.
    struct Case { double rate; float cutoff; float damping; double toleranceDb; };
    const Case cases[] = {
        { 48000.0, 1000.0f, 0.5f, 0.01 },   { 48000.0, 200.0f, 0.1f, 0.01 },    { 48000.0, 12000.0f, 0.99f, 0.01 },
        { 32000.0, 20000.0f, 0.3f, 0.01 },  // above 0.49 of the rate: held there
        { 32000.0, 15680.0f, 0.7f, 0.01 },  // at that limit
        { 8000.0, 3900.0f, 0.05f, 0.01 },   { 96000.0, 60.0f, 0.7f, 0.1 },
        { 192000.0, 20.0f, 0.2f, 2.5 },     // 20 Hz at 192 kHz: near the smallest stable share
        { 768000.0, 20.0f, 0.5f, 2.5 },     // below it (57.6 Hz): held there
    };
    for (const auto& c : cases)
    {
        sorvel::Biquad audio;
        audio.sampleRate = (float) c.rate;
        audio.updateCoefficients (c.cutoff, c.damping);
        audio.updateCoefficients (c.cutoff, c.damping); // the damping reaches the design one update later
        const auto audioMagnitude = [&] (double hz) {
            const double w = hz * (double) sorvel::Biquad::twoPi / c.rate;
            const std::complex<double> z1 = std::polar (1.0, -w), z2 = std::polar (1.0, -2.0 * w);
            return std::abs (((double) audio.b0 + (double) audio.b1 * z1 + (double) audio.b2 * z2)
                             / (1.0 + (double) audio.a1 * z1 + (double) audio.a2 * z2));
        };
        for (double hz : { 20.0, 50.0, 200.0, 1000.0, 3000.0, 10000.0, 0.45 * c.rate })
        {
            const double drawn = sorvel::LowPassResponse (c.cutoff, (double) c.damping, c.rate).magnitude (hz);
            EXPECT_NEAR (20.0 * std::log10 (drawn), 20.0 * std::log10 (audioMagnitude (hz)), c.toleranceDb)
                << c.cutoff << " Hz, damping " << c.damping << " at " << c.rate << " Hz, drawn at " << hz << " Hz";
        }
    }
}
