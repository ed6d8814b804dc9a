#pragma once

#include <algorithm>
#include <cmath>

namespace sorvel::lv2
{
/** The host's bypass, faded: the output moves between the processed and the dry signal along a
    linear ramp of 15 ms, one step per sample, so that a switch never clicks and sounds the same at
    every block size. */
class BypassFade
{
public:
    static constexpr double seconds = 0.015;

    /** A rate that is no rate (0, negative, NaN) fades as at 48 kHz. */
    explicit BypassFade (double sampleRate) noexcept
        : length ((int) std::lround (seconds * (sampleRate >= 1.0 && sampleRate <= 1.0e7 ? sampleRate : 48000.0)))
    {
        length = std::max (length, 1);
    }

    /** Ends any fade where the host's setting is (after an activation, nothing was heard to fade from). */
    void jumpTo (bool bypassed) noexcept { position = bypassed ? length : 0; }

    /** True when the output is the processed signal alone, and stays so for this setting. */
    bool isProcessedOnly (bool bypassed) const noexcept { return ! bypassed && position == 0; }

    /** Writes over `processed` the mix of both signals, stepping toward the host's setting. */
    void apply (float* const* processed, const float* const* dry, int numChannels, int numSamples, bool bypassed) noexcept
    {
        const int target = bypassed ? length : 0;
        for (int i = 0; i < numSamples; ++i)
        {
            position += position < target ? 1 : (position > target ? -1 : 0);
            const float share = (float) position / (float) length;
            for (int c = 0; c < numChannels; ++c)
            {
                float& out = processed[c][i];
                if (position == length)
                    out = dry[c][i];
                else if (position > 0)
                    out = out * (1.0f - share) + dry[c][i] * share;
            }
        }
    }

private:
    int length;
    int position = 0; // 0: processed only; length: dry only
};
} // namespace sorvel::lv2
