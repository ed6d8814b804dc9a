#pragma once

#include <cmath>
#include <limits>

namespace sorvel
{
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

    void updateCoefficients (float cutoff, float newResonance) noexcept
    {
        // The coefficients are a pure function of these three inputs, so while none of them changes
        // (no automation running) the last ones are reused: the same numbers without a sine, a cosine
        // and five divisions per sample.
        if (cutoff == cachedCutoff && resonance == cachedResonance && sampleRate == cachedSampleRate)
        {
            resonance = newResonance;
            return;
        }
        cachedCutoff = cutoff;
        cachedResonance = resonance;
        cachedSampleRate = sampleRate;

        const float limit = maxCutoffRatio * sampleRate;
        const float fc = cutoff <= limit ? cutoff : limit;
        const float omega = fc * twoPi / sampleRate;
        const float sn = std::sin (omega);
        const float cs = std::cos (omega);
        const float alpha = resonance * sn;
        const float a0 = 1.0f + alpha;

        b1 = (1.0f - cs) / a0;
        b0 = ((1.0f - cs) * 0.5f) / a0;
        b2 = b0;
        a1 = (-2.0f * cs) / a0;
        a2 = (1.0f - alpha) / a0;

        resonance = newResonance;
    }

    float process (float x) noexcept
    {
        const float y = ((b0 * x + b1 * x1) + b2 * x2) - a1 * y1 - a2 * y2;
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
