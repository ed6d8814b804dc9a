#pragma once

#include "../util/ExactCompare.h"

#include <cmath>
#include <limits>

namespace sorvel
{
// The filter's arithmetic, written once for any number type that has + - * / lane by lane: plain float
// for one sample of one channel, simd::Float4 for several at a time. The order of the operations is
// part of the result (float addition does not associate), so every path goes through these.

/** The Audio EQ Cookbook low-pass with alpha = damping * sin(w). */
template <typename T>
inline void designLowPass (T sn, T cs, T damping, T& b0, T& b1, T& b2, T& a1, T& a2) noexcept
{
    const T one (1.0f);
    const T alpha = damping * sn;
    const T a0 = one + alpha;
    b1 = (one - cs) / a0;
    b0 = ((one - cs) * T (0.5f)) / a0;
    b2 = b0;
    a1 = (T (-2.0f) * cs) / a0;
    a2 = (one - alpha) / a0;
}

/** v < limit ? v : limit: a NaN gives the limit. (simd::Float4 has its own, lane by lane.) */
template <typename T>
inline T atMost (T v, T limit) noexcept { return v < limit ? v : limit; }

/** v > limit ? v : limit: a NaN gives the limit. */
template <typename T>
inline T atLeast (T v, T limit) noexcept { return v > limit ? v : limit; }

/** The feed-forward half of one direct-form-I step: depends on inputs only. */
template <typename T>
inline T inputTerms (T x, T x1, T x2, T b0, T b1, T b2) noexcept
{
    return (b0 * x + b1 * x1) + b2 * x2;
}

/** The recursive half: the only part that waits for the previous output. */
template <typename T>
inline T feedback (T input, T y1, T y2, T a1, T a2) noexcept
{
    return (input - a1 * y1) - a2 * y2;
}

/** Wet/dry crossfade and output gain; dryMix is 1 - mix. */
template <typename T>
inline T mixAndGain (T wet, T dry, T mix, T dryMix, T gain) noexcept
{
    return (wet * mix + dry * dryMix) * gain;
}

/** Rates the filter can be designed for. Below 1 Hz nothing is audio (and 0, negative or NaN rates
    give NaN coefficients); the upper bound is far above any audio interface and keeps a 50 ms ramp's
    length in samples well inside an int. */
inline bool isUsableSampleRate (double rate) noexcept
{
    constexpr double maxUsableSampleRate = 1.0e8;
    return rate >= 1.0 && rate <= maxUsableSampleRate; // false for NaN
}

/** One channel of the resonant low-pass: a direct-form-I biquad with the Audio EQ Cookbook low-pass
    coefficients, alpha taken as the damping value times sin(w). Plain data, no JUCE, so it can be
    driven and checked without a host.

    The coefficient update deliberately uses the damping stored by the previous update (then stores the
    new one): the smoothed resonance therefore reaches the coefficients one sample after the cutoff. */
struct Biquad
{
    float sampleRate = 44100.0f;
    float resonance = 0.70710677f;
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float x1 = 0.0f, x2 = 0.0f;
    float y1 = 0.0f, y2 = 0.0f;

    // Inputs of the current coefficients; NaN (never equal) until the first update.
    float cachedCutoff = std::numeric_limits<float>::quiet_NaN();
    float cachedResonance = std::numeric_limits<float>::quiet_NaN();
    float cachedSampleRate = std::numeric_limits<float>::quiet_NaN();

    static constexpr float twoPi = 6.2831855f;
    static constexpr float maxCutoffRatio = 0.49f;
    /** Below this share of the rate single precision cannot hold the design: cos w rounds to 1, or to
        within an ulp of it, and the rounded coefficients can put a pole on or outside the unit circle,
        where the filter grows without bound. Every design from here up is stable, for every
        resonance (the kernel tests sweep it). Up to 192 kHz the whole cutoff range lies above it. */
    static constexpr float minCutoffRatio = 7.5e-5f;

    /** A cutoff held below Nyquist and above the smallest stable share of the rate. */
    template <typename T>
    static T heldCutoff (T cutoff, T rate) noexcept
    {
        const T highest = T (maxCutoffRatio) * rate;
        const T lowest = T (minCutoffRatio) * rate;
        return atLeast (atMost (cutoff, highest), lowest);
    }

    /** The angular frequency of a cutoff, held as heldCutoff holds it. */
    template <typename T>
    static T omegaFor (T cutoff, T rate) noexcept
    {
        return heldCutoff (cutoff, rate) * T (twoPi) / rate;
    }

    void updateCoefficients (float cutoff, float newResonance) noexcept
    {
        // The coefficients are a pure function of these three inputs, so while none of them changes
        // (no automation running) the last ones are reused: the same numbers without a sine, a cosine
        // and five divisions per sample.
        if (exactlyEquals (cutoff, cachedCutoff) && exactlyEquals (resonance, cachedResonance)
            && exactlyEquals (sampleRate, cachedSampleRate))
        {
            resonance = newResonance;
            return;
        }
        cachedCutoff = cutoff;
        cachedResonance = resonance;
        cachedSampleRate = sampleRate;

        const float omega = omegaFor (cutoff, sampleRate);
        designLowPass (std::sin (omega), std::cos (omega), resonance, b0, b1, b2, a1, a2);

        resonance = newResonance;
    }

    float process (float x) noexcept
    {
        const float y = feedback (inputTerms (x, x1, x2, b0, b1, b2), y1, y2, a1, a2);
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }

    /** A non-finite value in the history would otherwise recirculate forever. */
    bool hasFiniteHistory() const noexcept
    {
        return std::isfinite (x1) && std::isfinite (x2) && std::isfinite (y1) && std::isfinite (y2);
    }

    void clearHistory() noexcept { x1 = x2 = y1 = y2 = 0.0f; }
    void clearOutputHistory() noexcept { y1 = y2 = 0.0f; }
};
} // namespace sorvel
