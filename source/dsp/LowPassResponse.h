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

    double magnitude (double hz) const
    {
        // The frequency mapped as the cutoff is (the same 2 pi), so the response at the cutoff is Q.
        const double w = hz * (double) Biquad::twoPi / rate;
        const std::complex<double> z1 = std::polar (1.0, -w), z2 = std::polar (1.0, -2.0 * w);
        return std::abs ((b0 + b1 * z1 + b2 * z2) / (1.0 + a1 * z1 + a2 * z2));
    }

    /** The level in dB, never below floorDb; at and above Nyquist, and for silence, floorDb. */
    double levelDb (double hz, double floorDb) const
    {
        const double m = magnitude (hz);
        if (hz < 0.5 * rate && m > 0.0)
            return std::max (20.0 * std::log10 (m), floorDb);
        return floorDb;
    }

private:
    double rate, b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
};
} // namespace sorvel
