// The parameters' value ranges: JUCE's skewed, stepped mapping with our two rules, snapping formed in
// double precision and the exact round trip of every legal value.

#include "ParameterRange.h"

#include <gtest/gtest.h>

#include <limits>

// The mapping stays continuous between legal values (the controls move smoothly; a tiny wheel step
// is a real change), while each legal value's own proportion maps back to it exactly.
TEST (ParameterRange, MapsLegalValuesExactlyAndTheRestSmoothly)
{
    for (const auto& spec : sorvel::parameters::all)
    {
        const auto range = sorvel::makeParameterRange (spec);
        for (int step = 0; step <= 40; ++step)
        {
            const float legal = range.snapToLegalValue (spec.start + (spec.end - spec.start) * (float) step / 40.0f);
            const float proportion = range.convertTo0to1 (legal);
            EXPECT_EQ (range.convertFrom0to1 (proportion), legal) << spec.id;
            if (legal < spec.end)
            {
                const float next = range.snapToLegalValue (legal + spec.interval);
                const float between = range.convertFrom0to1 (0.5f * (proportion + range.convertTo0to1 (next)));
                EXPECT_GT (between, legal) << spec.id;
                EXPECT_LT (between, next) << spec.id;
            }
        }
    }
}

TEST (ParameterRange, CutoffTravelIsSkewedTowardsLowFrequencies)
{
    const auto cutoff = sorvel::makeParameterRange (sorvel::parameters::cutoff);
    EXPECT_NEAR (cutoff.convertTo0to1 (1000.0f), 0.405f, 0.001f);
    EXPECT_NEAR (cutoff.convertFrom0to1 (0.5f), 2002.0f, 1.0f);
    EXPECT_EQ (cutoff.convertFrom0to1 (cutoff.convertTo0to1 (1000.0f)), 1000.0f) << "not 999.99994, as JUCE's own mapping gives";
}

// Values snap to start + k * interval formed in double precision, the same on every CPU, and stay
// within the range whatever they were.
TEST (ParameterRange, SnapsToStepsAndIntoTheRange)
{
    struct Case { const sorvel::ParameterSpec& spec; float value, snapped; };
    const Case cases[] = {
        { sorvel::parameters::resonance, 0.5f, 0.5f },          // 0.1 + 40 * 0.01, not 0.49999997
        { sorvel::parameters::resonance, 0.504f, 0.5f },
        { sorvel::parameters::resonance, 0.0f, 0.1f },
        { sorvel::parameters::resonance, 5.0f, 0.99f },
        { sorvel::parameters::cutoff, 999.6f, 1000.0f },
        { sorvel::parameters::cutoff, 1.0e30f, 20000.0f },
        { sorvel::parameters::output, -1.0f, 0.0f },
        { sorvel::parameters::output, std::numeric_limits<float>::quiet_NaN(), 0.0f },
        { sorvel::parameters::cutoff, std::numeric_limits<float>::quiet_NaN(), 20.0f },
    };
    for (const auto& c : cases)
        EXPECT_EQ (sorvel::makeParameterRange (c.spec).snapToLegalValue (c.value), c.snapped) << c.spec.id << " " << c.value;
}
