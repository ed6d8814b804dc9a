#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace sorvel::state
{
/** Prepares a loaded parameter tree, before it is handed to the parameter state, so that restoring it
    changes only what it really sets and the next save says what the parameters hold. The rules, in
    the order they apply:
    1. of a repeated attribute only the first counts, as JUCE reads it;
    2. each parameter takes the value JUCE's parameter state will give it from its children, bound in
       order: a child without a value sets the default, one with a finite number sets that number
       clamped into the range and snapped to a legal step, one with anything else changes nothing;
    3. a parameter without a child keeps its current value, in a child appended in ID order, where
       the parameter state itself would append it;
    4. of repeated children only the last, the one the parameter state stays bound to, is kept;
    5. that child holds the value of rule 2.
    Works on the caller's own tree only: the parameter state's tree may be written by JUCE's timer on
    the message thread at any moment, and only the parameter state itself may touch it. */
void prepareForRestore (juce::ValueTree& tree, juce::AudioProcessorValueTreeState& parameters);
} // namespace sorvel::state
