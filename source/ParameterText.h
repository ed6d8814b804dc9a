#pragma once

#include <juce_core/juce_core.h>

namespace sorvel
{
/** How a parameter's values read as text, and how typed text reads back: hosts and the editor's
    readouts show these, and JUCE clamps what the parse gives into the parameter's range. */
struct ValueText
{
    juce::String (*toText) (float value, int maximumLength);
    float (*fromText) (const juce::String& text);
};

namespace valueTexts
{
    extern const ValueText frequency; // "1.00 kHz", "250 Hz"; "2.5k" reads as 2500
    extern const ValueText resonance; // the damping value d shown as Q = 0.5 / d
    extern const ValueText percent;   // "70%"
    extern const ValueText gain;      // a linear gain in decibels, "-inf dB" for silence
} // namespace valueTexts
} // namespace sorvel
