// Value texts as hosts show them and typed text as hosts pass it back, through the parameters' own API.

#include "ProcessorHarness.h"
#include "util/ExactCompare.h"

#include <gtest/gtest.h>

using namespace sorvel::test;

namespace
{
// Checks both directions of the parameters' text conversion, with tables of rows run against a
// freshly built processor. textFor turns a plain value into display text and valueFor turns typed
// text into a plain value. Both pass through the normalised 0 to 1 value, because JUCE's text
// calls work in that form, so the range's clamping and snapping are tested along with the
// formatting and parsing. Rows name a parameter by its ID, and both helpers use the looked-up
// parameter directly, so an ID must exist in the parameter state.
struct TextCase
{
    const char* id;
    float value;
    const char* text;
};

// The expected number is the plain value after conversion, not the number typed: "2" for the
// resonance is a Q, and the parameter then holds 0.5 / 2 = 0.25.
struct ParseCase
{
    const char* id;
    const char* typed;
    float expected;
};

juce::String textFor (LowPassAudioProcessor& p, const char* id, float value)
{
    auto* param = p.parameterState.getParameter (id);
    // The second argument is a maximum text length; 0 asks for the text without a limit.
    return param->getText (param->convertTo0to1 (value), 0);
}

float valueFor (LowPassAudioProcessor& p, const char* id, const char* typed)
{
    auto* param = p.parameterState.getParameter (id);
    // getValueForText answers with a proportion, so it has to be mapped back before it can be
    // compared with a value in hertz or gain.
    return param->convertFrom0to1 (param->getValueForText (typed));
}
} // namespace

TEST (ParameterText, ShowsEachValueInItsOwnWords)
{
    // Rows sit on both sides of each change of format. 9994 Hz still rounds to 9.99 with two
    // decimals, while 9995 Hz would round up to a fifth character and so switches to one decimal.
    // Gains read as 20 * log10 (gain): 0.5 gives -6.02, shown as -6.0.
    const TextCase cases[] = {
        { "cutoff", 1000.0f, "1.00 kHz" },   // default
        { "cutoff", 999.0f, "999 Hz" },      // last value shown in hertz
        { "cutoff", 440.0f, "440 Hz" },
        { "cutoff", 20.0f, "20 Hz" },
        { "cutoff", 2500.0f, "2.50 kHz" },
        { "cutoff", 9994.0f, "9.99 kHz" },   // two decimals up to 9995 Hz
        { "cutoff", 9995.0f, "10.0 kHz" },
        { "cutoff", 20000.0f, "20.0 kHz" },
        { "resonance", 0.5f, "1.00" },       // shown as Q = 0.5 / damping
        { "resonance", 0.1f, "5.00" },
        { "resonance", 0.99f, "0.51" },
        { "resonance", 0.25f, "2.00" },
        { "wetDry", 1.0f, "100%" },
        { "wetDry", 0.25f, "25%" },
        { "wetDry", 0.0f, "0%" },
        { "output", 0.5f, "-6.0 dB" },       // default
        { "output", 1.0f, "0.0 dB" },
        { "output", 0.01f, "-40.0 dB" },     // quietest audible setting
        { "output", 0.0f, "-inf dB" },
    };

    LowPassAudioProcessor p;
    for (const auto& c : cases)
        EXPECT_EQ (textFor (p, c.id, c.value), juce::String (c.text)) << c.id << " at " << c.value;
}

TEST (ParameterText, DefaultsReadAsAUserExpects)
{
    LowPassAudioProcessor p;
    // Follows the order of getParameters: cutoff, resonance, mix, output.
    const char* expected[] = { "1.00 kHz", "1.00", "100%", "-6.0 dB" };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (p.getParameters()[i]->getCurrentValueAsText(), juce::String (expected[i]));
}

TEST (ParameterText, TypedTextIsParsedThenClampedAndSnapped)
{
    // The output column reads decibels, so -40 becomes 10^(-40 / 20) = 0.01, and -100 becomes
    // 0.00001, which snaps to 0. The mix reads per cent with or without the sign: "25" is 0.25.
    const ParseCase cases[] = {
        { "cutoff", "20k", 20000.0f },
        { "cutoff", "2.5k", 2500.0f },
        { "cutoff", "2.5 kHz", 2500.0f },
        { "cutoff", "2500", 2500.0f },
        { "cutoff", "2500 Hz", 2500.0f },   // "Hz" alone is no kilo suffix
        { "cutoff", "1 000", 1000.0f },     // everything but digits, dot and minus is dropped
        { "cutoff", "1e3", 20.0f },         // ... so this reads 13, clamped up
        { "cutoff", "50 kHz", 20000.0f },
        { "cutoff", "no digits", 20.0f },
        { "cutoff", "440.4", 440.0f },
        { "resonance", "1", 0.5f },
        { "resonance", "2", 0.25f },
        { "resonance", "10", 0.1f },        // damping 0.05 clamps to 0.1
        { "resonance", "0", 0.99f },        // damping 50 clamps to 0.99
        { "resonance", "Q", 0.99f },
        { "wetDry", "50%", 0.5f },
        { "wetDry", "25", 0.25f },
        { "wetDry", "150", 1.0f },
        { "wetDry", "-20", 0.0f },
        { "output", "-6", 0.5f },           // 0.501 snaps to 0.5
        { "output", "-6 dB", 0.5f },
        { "output", "0 dB", 1.0f },
        { "output", "+6", 1.0f },
        { "output", "-40", 0.01f },
        { "output", "-inf", 0.0f },
        { "output", "inf", 0.0f },
        { "output", "-INF dB", 0.0f },
        { "output", "-100", 0.0f },
    };

    LowPassAudioProcessor p;
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (valueFor (p, c.id, c.typed), c.expected) << c.id << " typed \"" << c.typed << "\"";
}

TEST (ParameterText, NoOutputSettingLiesBetweenSilenceAndMinus40dB)
{
    LowPassAudioProcessor p;
    auto& output = parameter (p, sorvel::parameters::output);
    // The output range is linear from 0 to 1 in steps of 0.01, so a proportion equals its value:
    // 0.004 is nearer to 0 and 0.006 nearer to 0.01, which is -40 dB.
    const float justAboveZero = output.convertFrom0to1 (0.004f);
    EXPECT_TRUE (sorvel::exactlyEquals (justAboveZero, 0.0f) || justAboveZero >= 0.01f);
    EXPECT_EQ (output.convertFrom0to1 (0.006f), 0.01f);
}
