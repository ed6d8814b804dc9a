#pragma once

#include <algorithm>
#include <array>
#include <cmath>

namespace sorvel
{
/** The host's bypass, faded: the output moves between the processed and the dry signal along a
    linear ramp of 15 ms, one step per sample, so that a switch never clicks and sounds the same at
    every block size. The processing runs on while bypassed (its memory stays current for the way
    back). After prepare() the next block takes the host's setting at once: nothing was heard yet to
    fade from. */
class BypassFade
{
public:
    static constexpr double seconds = 0.015;
    /** The most channels it fades, and the samples of dry signal it keeps at a time (longer blocks
        are taken in parts of this length, with no memory of their own). */
    static constexpr int maxChannels = 2;
    static constexpr int part = 1024;

    BypassFade() noexcept { prepare (0.0); }

    /** A rate that is no rate (0, negative, NaN) fades as at 48 kHz. */
    void prepare (double sampleRate) noexcept
    {
        length = std::max (1, (int) std::lround (seconds * (sampleRate >= 1.0 && sampleRate <= 1.0e7 ? sampleRate : 48000.0)));
        settled = false;
    }

    /** Runs `process (channels, numSamples)` over the block in place and fades its output toward the
        block's input as the host's setting asks. */
    template <typename Process>
    void run (float* const* channels, int numChannels, int numSamples, bool bypassed, Process&& process) noexcept
    {
        if (! settled)
        {
            position = bypassed ? length : 0;
            settled = true;
        }
        if (! bypassed && position == 0)
        {
            process (channels, numSamples);
            return;
        }
        numChannels = std::min (numChannels, maxChannels);
        for (int done = 0; done < numSamples;)
        {
            const int n = std::min (part, numSamples - done);
            float* at[maxChannels] = {};
            for (int c = 0; c < numChannels; ++c)
            {
                at[c] = channels[c] + done;
                std::copy (at[c], at[c] + n, dry[(size_t) c].begin());
            }
            process (at, n);
            fade (at, numChannels, n, bypassed);
            done += n;
        }
    }

private:
    /** Writes over `processed` the mix of both signals, stepping toward the host's setting. */
    void fade (float* const* processed, int numChannels, int numSamples, bool bypassed) noexcept
    {
        const int target = bypassed ? length : 0;
        for (int i = 0; i < numSamples; ++i)
        {
            position += position < target ? 1 : (position > target ? -1 : 0);
            const float share = (float) position / (float) length;
            for (int c = 0; c < numChannels; ++c)
            {
                float& out = processed[c][i];
                const float in = dry[(size_t) c][(size_t) i];
                if (position == length)
                    out = in;
                else if (position > 0)
                    out = out * (1.0f - share) + in * share;
            }
        }
    }

    int length = 1;
    int position = 0; // 0: processed only; length: dry only
    bool settled = false;
    std::array<std::array<float, part>, maxChannels> dry {};
};
} // namespace sorvel
