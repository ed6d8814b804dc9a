// The signal path's inner loops against the plain per-sample form: the same bits from the SIMD lanes,
// from the portable lanes other platforms compile, and from one sample at a time, for every length
// (whole groups of four frames and the remainders), every mix and different coefficients per channel.

#include "dsp/LowPassKernels.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>
#include <vector>

using namespace sorvel;

namespace
{
std::uint32_t bitsOf (float f)
{
    std::uint32_t b;
    std::memcpy (&b, &f, sizeof b);
    return b;
}

std::vector<float> noise (int n, unsigned seed)
{
    std::mt19937 generator (seed);
    std::uniform_real_distribution<float> d (-1.0f, 1.0f);
    std::vector<float> v ((size_t) n);
    for (auto& x : v)
        x = d (generator);
    return v;
}

/** A section part-way through a signal, with coefficients for the given settings. */
Biquad section (float cutoff, float resonance, float rate, unsigned seed)
{
    Biquad b;
    b.sampleRate = rate;
    b.resonance = resonance;
    b.updateCoefficients (cutoff, resonance);
    for (float x : noise (5, seed))
        b.process (x);
    return b;
}

/** The plain form: one sample of one channel at a time. */
void perSample (Biquad& s, std::vector<float>& samples, float mix, float gain)
{
    for (auto& x : samples)
        x = mixAndGain (s.process (x), x, mix, 1.0f - mix, gain);
}

struct SteadyCase { int length; float mix, gain; float cutoffL, cutoffR; };

const SteadyCase steadyCases[] = {
    { 0, 1.0f, 0.5f, 1000.0f, 1000.0f },  { 1, 1.0f, 0.5f, 1000.0f, 1000.0f },
    { 3, 0.37f, 0.8f, 250.0f, 250.0f },   { 4, 0.0f, 1.0f, 8000.0f, 8000.0f },
    { 5, 0.5f, 0.01f, 40.0f, 40.0f },     { 7, 1.0f, 0.0f, 1000.0f, 3000.0f },
    { 64, 0.7f, 0.5f, 19000.0f, 20.0f },  { 333, 0.13f, 1.0f, 2500.0f, 2600.0f },
};

template <typename V>
void expectSteadyStereoMatchesPerSample()
{
    for (const auto& c : steadyCases)
    {
        SCOPED_TRACE (testing::Message() << "length " << c.length << ", mix " << c.mix);
        auto left = section (c.cutoffL, 0.3f, 48000.0f, 1), right = section (c.cutoffR, 0.8f, 48000.0f, 2);
        auto plainLeft = left, plainRight = right;
        auto l = noise (c.length, 3), r = noise (c.length, 4);
        auto expectedL = l, expectedR = r;

        kernels::processSteadyStereo<V> (left, right, l.data(), r.data(), c.length, c.mix, c.gain);
        perSample (plainLeft, expectedL, c.mix, c.gain);
        perSample (plainRight, expectedR, c.mix, c.gain);

        for (int i = 0; i < c.length; ++i)
        {
            ASSERT_EQ (bitsOf (l[(size_t) i]), bitsOf (expectedL[(size_t) i])) << "left " << i;
            ASSERT_EQ (bitsOf (r[(size_t) i]), bitsOf (expectedR[(size_t) i])) << "right " << i;
        }
        // The history carries on exactly where the plain form leaves it.
        for (auto [a, b] : { std::pair { &left, &plainLeft }, std::pair { &right, &plainRight } })
        {
            EXPECT_EQ (bitsOf (a->x1), bitsOf (b->x1));
            EXPECT_EQ (bitsOf (a->x2), bitsOf (b->x2));
            EXPECT_EQ (bitsOf (a->y1), bitsOf (b->y1));
            EXPECT_EQ (bitsOf (a->y2), bitsOf (b->y2));
        }
    }
}

template <typename V>
void expectRampMatchesPerSampleUpdates()
{
    constexpr int capacity = kernels::RampChunk::capacity;
    // What has arrived is held, not read from its array (filled with NaN here to show it is not read).
    struct Held { bool resonance, mixAndGain; };
    for (const auto held : { Held { false, false }, Held { true, false }, Held { false, true }, Held { true, true } })
    for (int n : { 1, 3, 4, 5, 63, capacity - 1, capacity })
    {
        SCOPED_TRACE (testing::Message() << "chunk of " << n << ", resonance held " << held.resonance
                                         << ", mix and gain held " << held.mixAndGain);
        kernels::RampChunk ramp;
        ramp.held = { held.resonance, held.mixAndGain, 0.6f, 0.35f, 0.8f };
        std::mt19937 generator ((unsigned) n);
        std::uniform_real_distribution<float> u (0.0f, 1.0f);
        constexpr float unread = std::numeric_limits<float>::quiet_NaN();
        for (int i = 0; i < n; ++i)
        {
            ramp.cutoff[(size_t) i] = 20.0f + 30000.0f * u (generator); // past Nyquist too
            ramp.resonance[(size_t) i] = held.resonance ? unread : 0.1f + 0.89f * u (generator);
            ramp.mix[(size_t) i] = held.mixAndGain ? unread : u (generator);
            ramp.gain[(size_t) i] = held.mixAndGain ? unread : u (generator);
        }
        auto resonanceAt = [&] (size_t k) { return held.resonance ? ramp.held.resonanceValue : ramp.resonance[k]; };
        auto mixAt = [&] (size_t k) { return held.mixAndGain ? ramp.held.mixValue : ramp.mix[k]; };
        auto gainAt = [&] (size_t k) { return held.mixAndGain ? ramp.held.gainValue : ramp.gain[k]; };

        auto s = section (1000.0f, 0.5f, 44100.0f, 5);
        s.resonance = 0.25f; // the damping held from before the chunk comes first
        auto plain = s;
        auto samples = noise (n, 6), expected = samples;

        kernels::RampChunk::Coefficients coefficients;
        ramp.design<V> (s, n, coefficients);
        ramp.template filter<V> (s, coefficients, samples.data(), n);

        for (int i = 0; i < n; ++i)
        {
            const auto k = (size_t) i;
            plain.updateCoefficients (ramp.cutoff[k], resonanceAt (k));
            ASSERT_EQ (bitsOf (coefficients.b0[k]), bitsOf (plain.b0)) << i;
            ASSERT_EQ (bitsOf (coefficients.a1[k]), bitsOf (plain.a1)) << i;
            ASSERT_EQ (bitsOf (coefficients.a2[k]), bitsOf (plain.a2)) << i;
            const float x = expected[k];
            expected[k] = mixAndGain (plain.process (x), x, mixAt (k), 1.0f - mixAt (k), gainAt (k));
            ASSERT_EQ (bitsOf (samples[k]), bitsOf (expected[k])) << i;
        }
        EXPECT_EQ (s.resonance, plain.resonance);
        EXPECT_EQ (bitsOf (s.y1), bitsOf (plain.y1));

        // Two channels through the same coefficients together give what each gives alone.
        auto left = section (300.0f, 0.5f, 44100.0f, 9), right = section (5000.0f, 0.5f, 44100.0f, 10);
        auto plainLeft = left, plainRight = right;
        auto l = noise (n, 11), r = noise (n, 12);
        auto expectedL = l, expectedR = r;
        ramp.template filterStereo<V> (left, right, coefficients, l.data(), r.data(), n);
        ramp.template filter<V> (plainLeft, coefficients, expectedL.data(), n);
        ramp.template filter<V> (plainRight, coefficients, expectedR.data(), n);
        for (int i = 0; i < n; ++i)
        {
            ASSERT_EQ (bitsOf (l[(size_t) i]), bitsOf (expectedL[(size_t) i])) << "left " << i;
            ASSERT_EQ (bitsOf (r[(size_t) i]), bitsOf (expectedR[(size_t) i])) << "right " << i;
        }
        EXPECT_EQ (bitsOf (left.x2), bitsOf (plainLeft.x2));
        EXPECT_EQ (bitsOf (right.y2), bitsOf (plainRight.y2));
    }
}
} // namespace

TEST (SteadyStereoKernel, PortableLanesGiveThePlainResult) { expectSteadyStereoMatchesPerSample<simd::ScalarFloat4>(); }
TEST (RampKernel, PortableLanesGiveThePlainResult) { expectRampMatchesPerSampleUpdates<simd::ScalarFloat4>(); }

#if SORVEL_HAS_SSE2
TEST (SteadyStereoKernel, SseLanesGiveThePlainResult) { expectSteadyStereoMatchesPerSample<simd::SseFloat4>(); }
TEST (RampKernel, SseLanesGiveThePlainResult) { expectRampMatchesPerSampleUpdates<simd::SseFloat4>(); }
#endif

TEST (SteadyMonoKernel, GivesThePlainResult)
{
    for (int n : { 0, 1, 5, 512 })
    {
        auto s = section (700.0f, 0.2f, 96000.0f, 7), plain = s;
        auto samples = noise (n, 8), expected = samples;
        kernels::processSteadyMono (s, samples.data(), n, 0.6f, 0.9f);
        perSample (plain, expected, 0.6f, 0.9f);
        for (int i = 0; i < n; ++i)
            ASSERT_EQ (bitsOf (samples[(size_t) i]), bitsOf (expected[(size_t) i])) << n << ": " << i;
        EXPECT_EQ (bitsOf (s.y2), bitsOf (plain.y2));
    }
}

// Every design the filter can make is stable: both poles strictly inside the unit circle, for every
// resonance and cutoff (in steps finer than a ramp's), at the rates where single precision is tight.
// Without the lower cutoff limit, 384 kHz and up give designs with a pole on or outside the circle
// below about 0.0067% of the rate, and the output then grows without bound.
TEST (Kernels, EveryDesignIsStable)
{
    for (float rate : { 44100.0f, 192000.0f, 352800.0f, 384000.0f, 768000.0f })
    {
        int unstable = 0;
        for (float cutoff = 20.0f; cutoff < 160.0f; cutoff += 0.05f)
            for (int step = 10; step <= 99; ++step)
            {
                const float damping = 0.01f * (float) step;
                Biquad b;
                b.sampleRate = rate;
                b.resonance = damping;
                b.updateCoefficients (cutoff, damping);
                const double a1 = b.a1, a2 = b.a2;
                unstable += (std::abs (a2) < 1.0 && std::abs (a1) < 1.0 + a2) ? 0 : 1;
            }
        EXPECT_EQ (unstable, 0) << rate << " Hz";
    }
}
