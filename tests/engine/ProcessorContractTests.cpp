// What the processor tells a host about itself: identity, buses, MIDI, programs, tail.

#include "ProcessorHarness.h"

#include <gtest/gtest.h>

#include <iterator>

using namespace sorvel::test;

namespace
{
// Asks a newly built processor the questions a host asks before any audio runs, and compares the
// answers with fixed values. The bus test uses layoutOf to describe one input and one output bus,
// the shape the processor itself declares, and queries layouts without applying them. The
// parameter tests first compare the published list with a table by position, then read the
// starting value of each parameter by several routes. Nothing here calls prepareToPlay, so the
// answers must already hold after construction.
juce::AudioProcessor::BusesLayout layoutOf (juce::AudioChannelSet in, juce::AudioChannelSet out)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (in);
    layout.outputBuses.add (out);
    return layout;
}
} // namespace

TEST (ProcessorContract, AnswersTheHostsQuestions)
{
    LowPassAudioProcessor p;
    EXPECT_EQ (p.getName(), "Sorvel");
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getLatencySamples(), 0);
    // Zero means that no editor width is known yet; a state saved at this point carries that zero
    // along.
    EXPECT_EQ (p.editorWidth.load(), 0);
    EXPECT_FALSE (p.supportsDoublePrecisionProcessing());
}

TEST (ProcessorContract, HasOneUnnamedProgramThatCannotBeChanged)
{
    LowPassAudioProcessor p;
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    // There is no program 5, so the call must leave the current index at 0. The name lookup for
    // index 7 below likewise has to cope with an index out of range.
    p.setCurrentProgram (5);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (0), "");
    EXPECT_EQ (p.getProgramName (7), "");
    p.changeProgramName (0, "Renamed");
    EXPECT_EQ (p.getProgramName (0), "");
}

TEST (ProcessorContract, DefaultBusesAreOneStereoInputAndOutput)
{
    LowPassAudioProcessor p;
    // These two stop the test on failure because getBus gives null for a bus that does not exist,
    // and the lines below use its result directly.
    ASSERT_EQ (p.getBusCount (true), 1);
    ASSERT_EQ (p.getBusCount (false), 1);
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (p.getTotalNumInputChannels(), 2);
    EXPECT_EQ (p.getTotalNumOutputChannels(), 2);
}

TEST (ProcessorContract, AcceptsOnlyMatchingMonoOrStereoLayouts)
{
    using Set = juce::AudioChannelSet;
    struct Case { Set in, out; bool accepted; };
    // Matching sets are not enough: 5.1 and quadraphonic match on both sides and are still
    // refused. A disabled side is refused too, so the processor cannot be loaded as a generator
    // without input.
    const Case cases[] = {
        { Set::mono(), Set::mono(), true },
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::stereo(), false },
        { Set::stereo(), Set::mono(), false },
        { Set::create5point1(), Set::create5point1(), false },
        { Set::quadraphonic(), Set::quadraphonic(), false },
        { Set::disabled(), Set::stereo(), false },
        { Set::disabled(), Set::mono(), false },
        { Set::stereo(), Set::disabled(), false },
    };

    // checkBusesLayoutSupported asks without changing the current layout, so one processor can
    // serve all rows and their order does not matter.
    LowPassAudioProcessor p;
    for (const auto& c : cases)
        EXPECT_EQ (p.checkBusesLayoutSupported (layoutOf (c.in, c.out)), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();
}

// The parameters as hosts see them, in the order hosts list them: one row a parameter.
TEST (ProcessorContract, PublishesTheFourParametersInHostOrder)
{
    // The numbers are plain values, not proportions. A skew of 1 is linear; the cutoff's 0.3 gives
    // the low frequencies more of the travel.
    struct Case { const char* id; const char* name; float start, end, interval, skew, defaultValue; };
    const Case cases[] = {
        { "cutoff", "Cutoff", 20.0f, 20000.0f, 1.0f, 0.3f, 1000.0f },
        { "resonance", "Resonance", 0.1f, 0.99f, 0.01f, 1.0f, 0.5f },
        { "wetDry", "Mix", 0.0f, 1.0f, 0.01f, 1.0f, 1.0f },
        { "output", "Output", 0.0f, 1.0f, 0.01f, 1.0f, 0.5f },
    };

    LowPassAudioProcessor p;
    const auto& params = p.getParameters();
    // The loop indexes the table with the parameter's position, so a differing count has to end
    // the test before it reads past the last row.
    ASSERT_EQ (params.size(), (int) std::size (cases));
    for (int i = 0; i < params.size(); ++i)
    {
        const auto& c = cases[i];
        // getParameters hands out base class pointers, while the range and get() belong to the
        // float parameter.
        auto* param = dynamic_cast<juce::AudioParameterFloat*> (params[i]);
        ASSERT_NE (param, nullptr) << c.id;
        EXPECT_EQ (param->getParameterID(), c.id);
        // Audio Unit builds take the version hint into account when ordering parameters, so a
        // changed hint can alter what existing sessions see.
        EXPECT_EQ (param->getVersionHint(), 1) << c.id;
        // 100 is the maximum length asked for, well above the longest name, so nothing is cut off.
        EXPECT_EQ (param->getName (100), c.name) << c.id;
        // The value texts already carry their unit, as in "1.00 kHz", so a label here would show
        // it a second time.
        EXPECT_EQ (param->getLabel(), "") << c.id;
        EXPECT_TRUE (param->isAutomatable()) << c.id;
        EXPECT_FALSE (param->isMetaParameter()) << c.id;
        EXPECT_FALSE (param->isOrientationInverted()) << c.id;
        EXPECT_EQ (param->getCategory(), juce::AudioProcessorParameter::genericParameter) << c.id;
        EXPECT_EQ (param->range.start, c.start) << c.id;
        EXPECT_EQ (param->range.end, c.end) << c.id;
        EXPECT_EQ (param->range.interval, c.interval) << c.id;
        EXPECT_EQ (param->range.skew, c.skew) << c.id;
        EXPECT_FALSE (param->range.symmetricSkew) << c.id;
        EXPECT_EQ (param->get(), c.defaultValue) << c.id;
    }
}

// Every path through a range gives the exact default, so that no JUCE version's rounding or
// comparisons can start a parameter a hair off it: the range's own mapping of the normalised default
// (where JUCE's parameter state starts), the raw value the audio thread reads, the parameter state's
// tree (what a fresh instance saves) and the host-visible value.
TEST (ProcessorContract, ParametersStartExactlyAtTheirDefaults)
{
    LowPassAudioProcessor p;
    for (const auto& spec : sorvel::parameters::all)
    {
        auto& param = parameter (p, spec);
        // getDefaultValue is a proportion. For the cutoff it is about 0.405, and mapping it back
        // must give 1000 exactly, hence the comparison without tolerance.
        EXPECT_EQ (param.getNormalisableRange().convertFrom0to1 (param.getDefaultValue()), spec.defaultValue) << spec.id;
        EXPECT_EQ (p.parameterState.getRawParameterValue (spec.id)->load(), spec.defaultValue) << spec.id;
        // The tree holds numbers as doubles, so the cast brings the value to the precision of the
        // specification before comparing.
        EXPECT_EQ ((float) p.parameterState.state.getChildWithProperty ("id", spec.id).getProperty ("value"), spec.defaultValue) << spec.id;
        EXPECT_EQ (param.convertFrom0to1 (param.getValue()), spec.defaultValue) << spec.id;
    }
}

