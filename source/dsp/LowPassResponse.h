#pragma once

#include "Biquad.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace sorvel
{
/** The low-pass the audio path runs (Biquad: its design and its limits), evaluated in double
    precision: what the editor draws, and what tests hold the audio against. Built once for a setting;
    only the frequency changes along a curve. */
class LowPassResponse
{
public:
    LowPassResponse (double cutoff, double damping, double sampleRate) : rate (sampleRate)
    {
        // Held where the audio path holds it, as it computes the limits (in its single precision);
        // from there on its design, in double precision.
        const double held = Biquad::heldCutoff ((float) cutoff, (float) sampleRate);
        const double w0 = held * (double) Biquad::twoPi / sampleRate;
        designLowPass (std::sin (w0), std::cos (w0), damping, b0, b1, b2, a1, a2);
    }

    /** The unit delays e^-jw and e^-2jw at a frequency: all of the response that depends on the
        frequency alone, so that a curve drawn at the same frequencies again can keep them. */
    struct Delays
    {
        std::complex<double> z1, z2;
    };

    static Delays delaysAt (double hz, double sampleRate)
    {
        // The frequency mapped as the cutoff is (the same 2 pi), so the response at the cutoff is Q.
        const double w = hz * (double) Biquad::twoPi / sampleRate;
        return { std::polar (1.0, -w), std::polar (1.0, -2.0 * w) };
    }

    double magnitude (const Delays& d) const { return std::sqrt (squaredMagnitude (d)); }

    double magnitude (double hz) const { return magnitude (delaysAt (hz, rate)); }

    /** The level in dB, never below floorDb; at and above Nyquist, and for silence, floorDb. */
    double levelDb (double hz, double floorDb) const { return levelDb (hz, delaysAt (hz, rate), floorDb); }

    /** The same with the delays at hz already known. */
    double levelDb (double hz, const Delays& atHz, double floorDb) const
    {
        const double power = squaredMagnitude (atHz);
        if (hz < 0.5 * rate && power > 0.0)
            return std::max (10.0 * std::log10 (power), floorDb);
        return floorDb;
    }

private:
    // |H|^2 as the ratio of the two squared magnitudes: no complex division and no square roots,
    // which were a third of what a curve of a few hundred points cost to evaluate.
    double squaredMagnitude (const Delays& d) const
    {
        return std::norm (b0 + b1 * d.z1 + b2 * d.z2) / std::norm (1.0 + a1 * d.z1 + a2 * d.z2);
    }

    double rate, b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
};
} // namespace sorvel
