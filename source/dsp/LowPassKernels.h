#pragma once

// The signal path's inner loops. Each produces exactly the bits of the plain per-sample form (update the
// coefficients, filter, mix, per sample and channel); they only arrange the same operations so that
// less is recomputed and more runs side by side. Templates on the lane type so that tests can run the
// SIMD and the portable form against each other.

#include "Biquad.h"
#include "Simd.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace sorvel::kernels
{
/** While nothing ramps: one channel in place with fixed coefficients, mix and gain; the caller has
    brought the section's coefficients up to date. The history lives in locals: kept in the section,
    every output would make a round trip through memory inside the recursion. */
inline void processSteadyMono (Biquad& section, float* samples, int numSamples, float mix, float gain) noexcept
{
    const float dryMix = 1.0f - mix;
    const float b0 = section.b0, b1 = section.b1, b2 = section.b2, a1 = section.a1, a2 = section.a2;
    float x1 = section.x1, x2 = section.x2, y1 = section.y1, y2 = section.y2;
    for (int i = 0; i < numSamples; ++i)
    {
        const float x = samples[i];
        const float y = feedback (inputTerms (x, x1, x2, b0, b1, b2), y1, y2, a1, a2);
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        samples[i] = mixAndGain (y, x, mix, dryMix, gain);
    }
    section.x1 = x1;
    section.x2 = x2;
    section.y1 = y1;
    section.y2 = y2;
}

/** Hands the history of two channels travelling together back to their sections: the previous inputs
    as [L-2 R-2 L-1 R-1], the previous outputs as [L R . .]. */
template <typename V>
void storeHistory (Biquad& left, Biquad& right, V previousInputs, V y1, V y2) noexcept
{
    const V latest = V::highHalf (previousInputs);
    left.x2 = previousInputs.lane0();
    right.x2 = previousInputs.lane1();
    left.x1 = latest.lane0();
    right.x1 = latest.lane1();
    left.y1 = y1.lane0();
    right.y1 = y1.lane1();
    left.y2 = y2.lane0();
    right.y2 = y2.lane1();
}

/** The same for two channels. They travel in one register as [left right left right], so each
    operation serves both, and the feed-forward terms and the mix are computed for two frames at once;
    only the recursion (which needs the previous output) goes frame by frame. */
template <typename V>
void processSteadyStereo (Biquad& left, Biquad& right, float* l, float* r, int numSamples,
                          float mix, float gain) noexcept
{
    const float dryMix = 1.0f - mix;
    const V b0 (left.b0, right.b0, left.b0, right.b0), b1 (left.b1, right.b1, left.b1, right.b1),
        b2 (left.b2, right.b2, left.b2, right.b2), a1 (left.a1, right.a1, left.a1, right.a1),
        a2 (left.a2, right.a2, left.a2, right.a2);
    const V wet (mix), dry (dryMix), g (gain);

    // History as frame pairs: the two previous inputs [L-2 R-2 L-1 R-1], the previous outputs [L R . .].
    V previous (left.x2, right.x2, left.x1, right.x1);
    V y1 (left.y1, right.y1, 0.0f, 0.0f), y2 (left.y2, right.y2, 0.0f, 0.0f);

    int i = 0;
    for (; i + 4 <= numSamples; i += 4)
    {
        const V inL = V::load (l + i), inR = V::load (r + i);
        const V frames01 = V::interleaveLow (inL, inR), frames23 = V::interleaveHigh (inL, inR);

        const V f01 = inputTerms (frames01, V::highThenLow (previous, frames01), previous, b0, b1, b2);
        const V f23 = inputTerms (frames23, V::highThenLow (frames01, frames23), frames01, b0, b1, b2);

        const V out0 = feedback (f01, y1, y2, a1, a2);
        const V out1 = feedback (V::highHalf (f01), out0, y1, a1, a2);
        const V out2 = feedback (f23, out1, out0, a1, a2);
        const V out3 = feedback (V::highHalf (f23), out2, out1, a1, a2);
        y2 = out2;
        y1 = out3;
        previous = frames23;

        const V o01 = mixAndGain (V::lowHalves (out0, out1), frames01, wet, dry, g);
        const V o23 = mixAndGain (V::lowHalves (out2, out3), frames23, wet, dry, g);
        V::evenLanes (o01, o23).store (l + i);
        V::oddLanes (o01, o23).store (r + i);
    }

    storeHistory (left, right, previous, y1, y2);

    processSteadyMono (left, l + i, numSamples - i, mix, gain);
    processSteadyMono (right, r + i, numSamples - i, mix, gain);
}

/** What the smoothers produce for a short run of samples while they ramp, and the per-sample
    coefficients that follow from it. Filled ahead of the filtering so that the sine, cosine and
    divisions run as one pass (the divisions four at a time) instead of inside the recursion. */
struct RampChunk
{
    static constexpr int capacity = 256; // a multiple of four

    /** b2 equals b0 in this design, so b0 serves for both. */
    struct Coefficients
    {
        alignas (16) std::array<float, capacity> b0, b1, a1, a2;
    };

    alignas (16) std::array<float, capacity> cutoff {}, resonance {}, mix {}, gain {};

    /** A smoother that has arrived returns its target at every step. Its array is then left unfilled
        and this value stands for every sample (usually all but the cutoff while the cutoff is
        automated): the same numbers, without the steps, stores and loads. */
    struct Held
    {
        bool resonance = false, mixAndGain = false;
        float resonanceValue = 0.0f, mixValue = 0.0f, gainValue = 0.0f;
    };
    Held held;

    /** The coefficients for samples 0..n-1 of one section, as its per-sample update would compute them:
        from each sample's cutoff and the damping the section held before that sample (the previous
        sample's resonance). Leaves the section holding the last resonance, as the update would. Its
        cached coefficients are left alone: they still describe their own cached inputs. */
    template <typename V>
    void design (Biquad& section, int n, Coefficients& out) noexcept
    {
        // Past n, up to the next multiple of four, the lanes compute throw-away values from copies of
        // the last sample's inputs.
        const int padded = (n + 3) & ~3;
        for (int i = n; i < padded; ++i)
        {
            cutoff[(size_t) i] = cutoff[(size_t) n - 1];
            resonance[(size_t) i] = resonance[(size_t) n - 1];
        }

        alignas (16) std::array<float, capacity> sn, cs, damping;
        const V rate (section.sampleRate);
        for (int i = 0; i < padded; i += 4)
            Biquad::omegaFor (V::load (&cutoff[(size_t) i]), rate).store (&cs[(size_t) i]);
        for (int i = 0; i < padded; ++i)
            sineAndCosine (cs[(size_t) i], sn[(size_t) i], cs[(size_t) i]);

        if (held.resonance)
            std::fill (damping.begin() + 1, damping.begin() + padded, held.resonanceValue);
        else
            std::copy (resonance.begin(), resonance.begin() + padded - 1, damping.begin() + 1);
        damping[0] = section.resonance;

        for (int i = 0; i < padded; i += 4)
        {
            V b0, b1, b2, a1, a2;
            designLowPass (V::load (&sn[(size_t) i]), V::load (&cs[(size_t) i]), V::load (&damping[(size_t) i]), b0, b1, b2, a1, a2);
            b0.store (&out.b0[(size_t) i]);
            b1.store (&out.b1[(size_t) i]);
            a1.store (&out.a1[(size_t) i]);
            a2.store (&out.a2[(size_t) i]);
        }
        section.resonance = held.resonance ? held.resonanceValue : resonance[(size_t) n - 1];
    }

    /** Filters one channel in place through per-sample coefficients, with the mix and gain of each
        sample (or the held ones): samples from..n-1 (so a caller can finish a run it began some other
        way). Three passes over the run: the feed-forward terms four samples at a time (they need
        inputs only), the recursion sample by sample, the mix four at a time. Every sample gets the
        plain form's operations in the plain form's order. */
    template <typename V>
    void filter (Biquad& section, const Coefficients& c, float* samples, int n, int from = 0) const noexcept
    {
        if (held.mixAndGain)
            filterInPasses<V, true> (section, c, samples, n, from);
        else
            filterInPasses<V, false> (section, c, samples, n, from);
    }

    /** Two channels through the same per-sample coefficients, travelling together as in
        processSteadyStereo: four frames at a time, each coefficient array read four samples at once and
        spread into frame pairs [c0 c0 c1 c1] and [c2 c2 c3 c3]. */
    template <typename V>
    void filterStereo (Biquad& left, Biquad& right, const Coefficients& c, float* l, float* r, int n) const noexcept
    {
        if (held.mixAndGain)
        {
            const V mixValue (held.mixValue), gainValue (held.gainValue);
            filterStereoWith<V> (left, right, c, l, r, n, [&] (int, size_t) { return mixValue; }, [&] (int, size_t) { return gainValue; });
        }
        else
        {
            filterStereoWith<V> (left, right, c, l, r, n,
                                 [this] (int half, size_t k) { return half == 0 ? spread<0, V> (mix, k) : spread<1, V> (mix, k); },
                                 [this] (int half, size_t k) { return half == 0 ? spread<0, V> (gain, k) : spread<1, V> (gain, k); });
        }
    }

private:
    template <typename V, bool mixAndGainHeld>
    void filterInPasses (Biquad& section, const Coefficients& c, float* samples, int n, int from) const noexcept
    {
        const int length = n - from;
        if (length <= 0)
            return;
        const int groups = length & ~3; // the rest, fewer than four, go one by one in each pass

        // The run's inputs with the two before it: inputs[j + 2] is sample from + j. Kept apart because
        // the outputs overwrite the samples.
        alignas (16) std::array<float, capacity + 2> inputs;
        alignas (16) std::array<float, capacity> terms, wet;
        inputs[0] = section.x2;
        inputs[1] = section.x1;
        std::copy (samples + from, samples + n, inputs.begin() + 2);

        for (int j = 0; j < groups; j += 4)
        {
            const auto k = (size_t) (from + j);
            const V b0 = V::load (&c.b0[k]), b1 = V::load (&c.b1[k]);
            inputTerms (V::load (&inputs[(size_t) j + 2]), V::load (&inputs[(size_t) j + 1]), V::load (&inputs[(size_t) j]), b0, b1, b0)
                .store (&terms[(size_t) j]);
        }
        for (int j = groups; j < length; ++j)
        {
            const auto k = (size_t) (from + j);
            terms[(size_t) j] = inputTerms (inputs[(size_t) j + 2], inputs[(size_t) j + 1], inputs[(size_t) j], c.b0[k], c.b1[k], c.b0[k]);
        }

        float y1 = section.y1, y2 = section.y2;
        for (int j = 0; j < length; ++j)
        {
            const auto k = (size_t) (from + j);
            const float y = feedback (terms[(size_t) j], y1, y2, c.a1[k], c.a2[k]);
            y2 = y1;
            y1 = y;
            wet[(size_t) j] = y;
        }

        const V one (1.0f), heldMix (held.mixValue), heldGain (held.gainValue);
        for (int j = 0; j < groups; j += 4)
        {
            const auto k = (size_t) (from + j);
            const V m = mixAndGainHeld ? heldMix : V::load (&mix[k]);
            const V g = mixAndGainHeld ? heldGain : V::load (&gain[k]);
            mixAndGain (V::load (&wet[(size_t) j]), V::load (&inputs[(size_t) j + 2]), m, one - m, g).store (samples + from + j);
        }
        for (int j = groups; j < length; ++j)
        {
            const auto k = (size_t) (from + j);
            const float m = mixAndGainHeld ? held.mixValue : mix[k];
            const float g = mixAndGainHeld ? held.gainValue : gain[k];
            samples[from + j] = mixAndGain (wet[(size_t) j], inputs[(size_t) j + 2], m, 1.0f - m, g);
        }

        section.x1 = inputs[(size_t) length + 1];
        section.x2 = inputs[(size_t) length];
        section.y1 = y1;
        section.y2 = y2;
    }

    template <typename V, typename MixAt, typename GainAt>
    void filterStereoWith (Biquad& left, Biquad& right, const Coefficients& c, float* l, float* r, int n, MixAt mixAt, GainAt gainAt) const noexcept
    {
        V previous (left.x2, right.x2, left.x1, right.x1);
        V y1 (left.y1, right.y1, 0.0f, 0.0f), y2 (left.y2, right.y2, 0.0f, 0.0f);
        const V one (1.0f);

        int i = 0;
        for (; i + 4 <= n; i += 4)
        {
            const auto k = (size_t) i;
            const V inL = V::load (l + i), inR = V::load (r + i);
            const V frames01 = V::interleaveLow (inL, inR), frames23 = V::interleaveHigh (inL, inR);
            const V inputs01 = V::highThenLow (previous, frames01), inputs23 = V::highThenLow (frames01, frames23);

            // One half at a time keeps fewer values live.
            const V f01 = inputTerms (frames01, inputs01, previous, spread<0, V> (c.b0, k), spread<0, V> (c.b1, k), spread<0, V> (c.b0, k));
            const V a1_01 = spread<0, V> (c.a1, k), a2_01 = spread<0, V> (c.a2, k);
            const V out0 = feedback (f01, y1, y2, a1_01, a2_01);
            const V out1 = feedback (V::highHalf (f01), out0, y1, V::highHalf (a1_01), V::highHalf (a2_01));
            const V mix01 = mixAt (0, k);
            const V o01 = mixAndGain (V::lowHalves (out0, out1), frames01, mix01, one - mix01, gainAt (0, k));

            const V f23 = inputTerms (frames23, inputs23, frames01, spread<1, V> (c.b0, k), spread<1, V> (c.b1, k), spread<1, V> (c.b0, k));
            const V a1_23 = spread<1, V> (c.a1, k), a2_23 = spread<1, V> (c.a2, k);
            const V out2 = feedback (f23, out1, out0, a1_23, a2_23);
            const V out3 = feedback (V::highHalf (f23), out2, out1, V::highHalf (a1_23), V::highHalf (a2_23));
            const V mix23 = mixAt (1, k);
            const V o23 = mixAndGain (V::lowHalves (out2, out3), frames23, mix23, one - mix23, gainAt (1, k));

            y2 = out2;
            y1 = out3;
            previous = frames23;
            V::evenLanes (o01, o23).store (l + i);
            V::oddLanes (o01, o23).store (r + i);
        }

        storeHistory (left, right, previous, y1, y2);

        filter<V> (left, c, l, n, i);
        filter<V> (right, c, r, n, i);
    }

    /** std::sin and std::cos of one angle. glibc computes both in one call with the same results as its
        sinf and cosf (GCC itself turns the pair into this call); elsewhere the pair is called as is. */
    static void sineAndCosine (float angle, float& sine, float& cosine) noexcept
    {
       #if defined(__GLIBC__)
        ::sincosf (angle, &sine, &cosine);
       #else
        sine = std::sin (angle);
        cosine = std::cos (angle);
       #endif
    }

    /** Four samples of a per-sample array spread into frame pairs: half 0 gives [a0 a0 a1 a1], half 1
        gives [a2 a2 a3 a3]. */
    template <int half, typename V>
    static V spread (const std::array<float, capacity>& a, size_t at) noexcept
    {
        const V four = V::load (&a[at]);
        return half == 0 ? V::interleaveLow (four, four) : V::interleaveHigh (four, four);
    }
};
} // namespace sorvel::kernels
