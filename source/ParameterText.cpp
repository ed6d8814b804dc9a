/*
 * Turns parameter values into display text and typed text back into values, as pairs of plain
 * functions gathered in one constant per kind of value. The parsers share one number reader that
 * drops units, so each adds only its own scaling.
 */
#include "ParameterText.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace
{
float parseNumber (const juce::String& text)
{
    return (float) text.retainCharacters ("0123456789.-").getDoubleValue();
}

juce::String frequencyToText (float value, int)
{
    // The limit sits where rounding would reach 1000, so 999.5 reads 1.00 kHz, not 1000 Hz.
    if (value < 999.5f)
        return juce::String (juce::roundToInt (value)) + " Hz";

    const float kilohertz = value / 1000.0f;
    // Likewise 9.995 would round to 10.00, so one decimal starts there.
    return juce::String ((double) kilohertz, kilohertz < 9.995f ? 2 : 1) + " kHz";
}

float textToFrequency (const juce::String& text)
{
    const float number = parseNumber (text);
    return text.containsIgnoreCase ("k") ? number * 1000.0f : number;
}

// The parameter stores a damping value d; people think in Q = 0.5 / d.
juce::String resonanceToText (float value, int)
{
    return juce::String ((double) (0.5f / value), 2);
}

float textToResonance (const juce::String& text)
{
    const float q = parseNumber (text);
    return 0.5f / (q >= 0.01f ? q : 0.01f); // also turns NaN into the 0.01 floor
}

juce::String percentToText (float value, int)
{
    return juce::String (juce::roundToInt (value * 100.0f)) + "%";
}

float textToPercent (const juce::String& text)
{
    return parseNumber (text) / 100.0f;
}

// The output parameter is a linear gain shown in decibels.
juce::String gainToText (float value, int)
{
    if (value < 0.001f)
        return "-inf dB";

    return juce::String ((double) juce::Decibels::gainToDecibels (value), 1) + " dB";
}

float textToGain (const juce::String& text)
{
    // Tested before parsing: only the minus of "-inf dB" would survive the reader and count as 0
    // dB, a gain of 1 instead of silence.
    if (text.containsIgnoreCase ("inf"))
        return 0.0f;

    return juce::Decibels::decibelsToGain (parseNumber (text));
}
} // namespace

namespace sorvel::valueTexts
{
const ValueText frequency { frequencyToText, textToFrequency };
const ValueText resonance { resonanceToText, textToResonance };
const ValueText percent { percentToText, textToPercent };
const ValueText gain { gainToText, textToGain };
} // namespace sorvel::valueTexts
