#pragma once

#include "Parameters.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace sorvel
{
/** The value range of one parameter: JUCE's NormalisableRange over the parameter's start and end, with its
    skew and its step, and two rules of its own.

    Snapping: a value snaps to start + k * interval, as in JUCE, but the product and the sum are formed
    in double precision (in single precision 0.1 + 40 * 0.01 is 0.49999997 on some CPUs and 0.5 on
    others, which use a fused multiply-add, and saved states would differ between builds). It stays
    within start and end, and a NaN from a misbehaving host becomes start.

    Exact round trip: the proportion (0 to 1) of a legal value maps back to exactly that value. JUCE's
    skew mapping in single precision moves a value by a hair on its way there and back (1000 Hz comes
    back as 999.99994); here a proportion that is exactly a legal value's own maps to that value, and
    every other proportion maps as JUCE maps it, so that the controls still move smoothly between steps.
    JUCE's parameter state starts each parameter from the range's own mapping of its default, which
    therefore lands on the default exactly.

    The range also carries interval, skew and symmetricSkew as members, for hosts and JUCE code that
    read them (step counts, the controls' skew). */
juce::NormalisableRange<float> makeParameterRange (const ParameterSpec& spec);
} // namespace sorvel
