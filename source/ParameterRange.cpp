/*
 * Builds a parameter's range from three functions: proportion to value, value to proportion, and
 * snapping. The first calls the other two to test whether a proportion belongs to a legal value.
 * Skew and interval are captured by value, so the range does not depend on the spec afterwards.
 */
#include "ParameterRange.h"

#include "util/ExactCompare.h"

#include <cmath>

namespace sorvel
{
namespace
{
float snapToStep (double interval, float start, float end, float value)
{
    // Halves round up: from 20 in steps of 1, 1000.5 gives 981 steps, so 1001. The interval must
    // not be 0, or everything snaps to start.
    const double steps = std::floor (((double) value - start) / interval + 0.5);
    const auto snapped = (float) ((double) start + interval * steps);
    if (! (snapped > start)) // also turns a NaN into a usable value
        return start;
    return snapped >= end ? end : snapped;
}

// JUCE's skew mapping, from a value to its proportion.
float proportionOf (float skew, float start, float end, float value)
{
    // Clamping first keeps a negative base out of pow, which would return NaN.
    const float proportion = juce::jlimit (0.0f, 1.0f, (value - start) / (end - start));
    return exactlyEquals (skew, 1.0f) ? proportion : std::pow (proportion, skew);
}

// JUCE's skew mapping back, but a legal value's own proportion gives that value exactly.
float valueOf (float skew, double interval, float start, float end, float proportion)
{
    float skewed = proportion;
    if (exactlyDiffers (skew, 1.0f) && proportion > 0.0f)
        skewed = std::exp (std::log (proportion) / skew);
    const float value = start + (end - start) * skewed;
    const float legal = snapToStep (interval, start, end, value);
    // For mix, 0.503 snaps to 0.5, whose proportion differs, so 0.503 is returned unsnapped.
    return exactlyEquals (proportionOf (skew, start, end, legal), proportion) ? legal : value;
}
} // namespace

juce::NormalisableRange<float> makeParameterRange (const ParameterSpec& spec)
{
    const auto interval = (double) spec.interval;
    const auto skew = spec.skew;
    juce::NormalisableRange<float> range {
        spec.start, spec.end,
        [skew, interval] (float start, float end, float proportion) { return valueOf (skew, interval, start, end, proportion); },
        [skew] (float start, float end, float value) { return proportionOf (skew, start, end, value); },
        [interval] (float start, float end, float value) { return snapToStep (interval, start, end, value); }
    };
    range.interval = spec.interval;
    range.skew = spec.skew;
    range.symmetricSkew = false;
    return range;
}
} // namespace sorvel
