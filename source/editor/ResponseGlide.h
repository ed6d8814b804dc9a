#pragma once

#include <algorithm>
#include <cmath>

/** The values the response graph shows, trailing the sliders' by a 40 ms glide: geometric in the
    cutoff, so that it moves evenly along the log-frequency axis, and ending exactly on the sliders'
    values, so that the graph comes to rest. */
class ResponseGlide
{
public:
    static constexpr double seconds = 0.04;

    ResponseGlide (double cutoff, double resonance) : shownCutoff (cutoff), shownResonance (resonance) {}

    /** One frame of the display's clock (seconds). The first frame, one not later than the last, and
        one told to jump land on the targets; a stall counts as a tenth of a second at most. */
    void frame (double time, double targetCutoff, double targetResonance, bool jump)
    {
        const double dt = lastFrameTime > 0.0 ? std::clamp (time - lastFrameTime, 0.0, 0.1) : 0.0;
        lastFrameTime = time;

        if (dt <= 0.0 || jump)
        {
            jumpTo (targetCutoff, targetResonance);
            return;
        }

        const double a = 1.0 - std::exp (-dt / seconds);
        shownCutoff *= std::pow (targetCutoff / shownCutoff, a);
        shownResonance += (targetResonance - shownResonance) * a;

        // The last sliver snaps, so the glide ends exactly.
        if (std::abs (std::log (targetCutoff / shownCutoff)) < 0.001)
            shownCutoff = targetCutoff;
        if (std::abs (targetResonance - shownResonance) < 0.0005)
            shownResonance = targetResonance;
    }

    void jumpTo (double cutoff, double resonance)
    {
        shownCutoff = cutoff;
        shownResonance = resonance;
    }

    double cutoff() const { return shownCutoff; }
    double resonance() const { return shownResonance; }

private:
    double shownCutoff, shownResonance;
    double lastFrameTime = 0.0;
};
