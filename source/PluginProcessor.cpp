#include "PluginProcessor.h"

#include "Parameters.h"
#include "PluginEditor.h"
#include "state/StateReader.h"

#include <cmath>

namespace
{
//==============================================================================
// Value texts. Hosts and the editor's readouts show these; typed text comes back through the parse
// functions, and JUCE clamps the result into the parameter's range.

float parseNumber (const juce::String& text)
{
    return (float) text.retainCharacters ("0123456789.-").getDoubleValue();
}

juce::String frequencyToText (float value, int)
{
    if (value < 999.5f)
        return juce::String (juce::roundToInt (value)) + " Hz";

    const float kilohertz = value / 1000.0f;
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
    if (text.containsIgnoreCase ("inf"))
        return 0.0f;

    return juce::Decibels::decibelsToGain (parseNumber (text));
}

struct ValueText
{
    juce::String (*toText) (float, int);
    float (*fromText) (const juce::String&);
};

juce::NormalisableRange<float> makeRange (const sorvel::ParameterSpec& spec)
{
    // Snaps to start + k * interval like JUCE's own rule, but forms the product and sum in double
    // precision: in single precision 0.1 + 40 * 0.01 lands on 0.49999997 on some CPUs and on 0.5 on
    // others (fused multiply-add), and saved states would differ between builds.
    auto snap = [interval = (double) spec.interval] (float start, float end, float value) {
        const double steps = std::floor (((double) value - start) / interval + 0.5);
        const auto snapped = (float) ((double) start + interval * steps);
        if (! (snapped > start)) // also turns a NaN from a misbehaving host into a usable value
            return start;
        return snapped >= end ? end : snapped;
    };

    // No mapping functions: the range keeps JUCE's skew mapping from the members set below.
    juce::NormalisableRange<float> range { spec.start, spec.end, {}, {}, std::move (snap) };
    range.interval = spec.interval;
    range.skew = spec.skew;
    range.symmetricSkew = false;
    return range;
}

std::unique_ptr<juce::AudioParameterFloat> makeParameter (const sorvel::ParameterSpec& spec, ValueText text)
{
    return std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { spec.id, sorvel::parameters::versionHint },
        spec.name,
        makeRange (spec),
        spec.defaultValue,
        juce::AudioParameterFloatAttributes {}
            .withStringFromValueFunction (text.toText)
            .withValueFromStringFunction (text.fromText));
}

std::atomic<float>* rawValue (juce::AudioProcessorValueTreeState& state, const sorvel::ParameterSpec& spec)
{
    auto* value = state.getRawParameterValue (spec.id);
    jassert (value != nullptr);
    return value;
}
} // namespace

//==============================================================================
LowPassAudioProcessor::LowPassAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameterState (*this, nullptr, juce::Identifier ("Parameters"), createParameterLayout())
{
    using namespace sorvel;
    cutoffValue = rawValue (parameterState, parameters::cutoff);
    resonanceValue = rawValue (parameterState, parameters::resonance);
    mixValue = rawValue (parameterState, parameters::mix);
    outputValue = rawValue (parameterState, parameters::output);
}

LowPassAudioProcessor::~LowPassAudioProcessor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout LowPassAudioProcessor::createParameterLayout()
{
    using namespace sorvel;
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (makeParameter (parameters::cutoff, { frequencyToText, textToFrequency }),
                makeParameter (parameters::resonance, { resonanceToText, textToResonance }),
                makeParameter (parameters::mix, { percentToText, textToPercent }),
                makeParameter (parameters::output, { gainToText, textToGain }));
    return layout;
}

//==============================================================================
const juce::String LowPassAudioProcessor::getName() const { return "Sorvel"; }

double LowPassAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool LowPassAudioProcessor::acceptsMidi() const { return false; }
bool LowPassAudioProcessor::producesMidi() const { return false; }
bool LowPassAudioProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* LowPassAudioProcessor::createEditor() { return new LowPassFilterGUI (*this); }
bool LowPassAudioProcessor::hasEditor() const { return true; }

int LowPassAudioProcessor::getNumPrograms() { return 1; }
int LowPassAudioProcessor::getCurrentProgram() { return 0; }
void LowPassAudioProcessor::setCurrentProgram (int) {}
const juce::String LowPassAudioProcessor::getProgramName (int) { return {}; }
void LowPassAudioProcessor::changeProgramName (int, const juce::String&) {}

bool LowPassAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();

    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == output;
}

//==============================================================================
void LowPassAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    dryBuffer.setSize (juce::jmax (1, getTotalNumInputChannels()), samplesPerBlock);

    for (auto* smoother : { &cutoffSmoothed, &resonanceSmoothed, &mixSmoothed, &gainSmoothed })
        smoother->reset (sampleRate, 0.05);

    cutoffSmoothed.setCurrentAndTargetValue (cutoffValue->load());
    resonanceSmoothed.setCurrentAndTargetValue (resonanceValue->load());
    mixSmoothed.setCurrentAndTargetValue (mixValue->load());
    gainSmoothed.setCurrentAndTargetValue (outputValue->load());

    // The input history survives a re-prepare on purpose; only the output history restarts.
    for (auto& filter : filters)
    {
        filter.sampleRate = (float) sampleRate;
        filter.clearOutputHistory();
    }
}

void LowPassAudioProcessor::releaseResources() {}

void LowPassAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const int numSamples = buffer.getNumSamples();
    const int numOutputs = juce::jmin (getTotalNumOutputChannels(), buffer.getNumChannels());
    // The accepted layouts never have more than two inputs; the bound only guards a misbehaving caller.
    const int numInputs = juce::jmin (getTotalNumInputChannels(), buffer.getNumChannels(), (int) filters.size());

    cutoffSmoothed.setTargetValue (cutoffValue->load());
    resonanceSmoothed.setTargetValue (resonanceValue->load());
    mixSmoothed.setTargetValue (mixValue->load());
    gainSmoothed.setTargetValue (outputValue->load());

    for (int channel = numInputs; channel < numOutputs; ++channel)
        buffer.clear (channel, 0, numSamples);

    // Keeps its memory while the host stays within the announced block size.
    dryBuffer.setSize (numInputs, numSamples, false, false, true);

    for (int channel = 0; channel < numInputs; ++channel)
        dryBuffer.copyFrom (channel, 0, buffer, channel, 0, numSamples);

    for (int i = 0; i < numSamples; ++i)
    {
        const float cutoff = cutoffSmoothed.getNextValue();
        const float resonance = resonanceSmoothed.getNextValue();
        const float mix = mixSmoothed.getNextValue();
        const float gain = gainSmoothed.getNextValue();

        for (int channel = 0; channel < numInputs; ++channel)
        {
            auto& filter = filters[(size_t) channel];
            filter.updateCoefficients (cutoff, resonance);

            float* samples = buffer.getWritePointer (channel);
            const float wet = filter.process (samples[i]);
            const float dry = dryBuffer.getReadPointer (channel)[i];
            samples[i] = (wet * mix + dry * (1.0f - mix)) * gain;
        }
    }

    // A NaN or infinity that reached a section (from the input, or an overflow) would otherwise stay in
    // its history and silence the channel with NaNs until the next prepareToPlay.
    for (int channel = 0; channel < numInputs; ++channel)
        if (! filters[(size_t) channel].hasFiniteHistory())
            filters[(size_t) channel].clearHistory();
}

//==============================================================================
void LowPassAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = parameterState.copyState();
    state.setProperty ("editorWidth", editorWidth.load(), nullptr);

    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void LowPassAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = sorvel::state::readStateXml (data, sizeInBytes);

    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (parameterState.state.getType().toString()))
        return;

    editorWidth = xml->getIntAttribute ("editorWidth", editorWidth.load());

    auto tree = juce::ValueTree::fromXml (*xml);
    sorvel::state::keepCurrentValuesWhereUnset (tree, parameterState);
    parameterState.replaceState (tree);
    sorvel::state::writeBackParameterValues (parameterState);
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new LowPassAudioProcessor();
}
