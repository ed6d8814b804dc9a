#include "PluginProcessor.h"

#include "ParameterRange.h"
#include "ParameterText.h"
#include "Parameters.h"
#include "util/ExactCompare.h"
#include "state/RestorePolicy.h"
#include "state/StateReader.h"

#include <cmath>

namespace
{
std::unique_ptr<juce::AudioParameterFloat> makeParameter (const sorvel::ParameterSpec& spec, sorvel::ValueText text)
{
    return std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { spec.id, sorvel::parameters::versionHint },
        spec.name,
        sorvel::makeParameterRange (spec),
        spec.defaultValue,
        juce::AudioParameterFloatAttributes {}
            .withStringFromValueFunction (text.toText)
            .withValueFromStringFunction (text.fromText));
}

const juce::AudioParameterFloat* parameterOf (juce::AudioProcessorValueTreeState& state, const sorvel::ParameterSpec& spec)
{
    auto* parameter = dynamic_cast<const juce::AudioParameterFloat*> (state.getParameter (spec.id));
    jassert (parameter != nullptr);
    return parameter;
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
    cutoffValue = parameterOf (parameterState, parameters::cutoff);
    resonanceValue = parameterOf (parameterState, parameters::resonance);
    mixValue = parameterOf (parameterState, parameters::mix);
    outputValue = parameterOf (parameterState, parameters::output);
}

LowPassAudioProcessor::~LowPassAudioProcessor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout LowPassAudioProcessor::createParameterLayout()
{
    using namespace sorvel;
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (makeParameter (parameters::cutoff, valueTexts::frequency),
                makeParameter (parameters::resonance, valueTexts::resonance),
                makeParameter (parameters::mix, valueTexts::percent),
                makeParameter (parameters::output, valueTexts::gain));
    return layout;
}

//==============================================================================
const juce::String LowPassAudioProcessor::getName() const { return "Sorvel"; }

double LowPassAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool LowPassAudioProcessor::acceptsMidi() const { return false; }
bool LowPassAudioProcessor::producesMidi() const { return false; }
bool LowPassAudioProcessor::isMidiEffect() const { return false; }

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
    // Some hosts prepare with a rate of 0 (or worse) before they know their device. Such a rate would
    // make every coefficient NaN, so the filter keeps the rate it had: the last usable one, or its
    // sections' initial rate before the first. The processor then reports that rate, so the editor's
    // curve shows what is heard.
    if (! sorvel::isUsableSampleRate (sampleRate))
    {
        sampleRate = (double) filters[0].sampleRate;
        setRateAndBufferSizeDetails (sampleRate, samplesPerBlock);
    }

    for (auto* smoother : { &cutoffSmoothed, &resonanceSmoothed, &mixSmoothed, &gainSmoothed })
        smoother->reset (sampleRate, 0.05);

    cutoffSmoothed.setCurrentAndTargetValue (cutoffValue->get());
    resonanceSmoothed.setCurrentAndTargetValue (resonanceValue->get());
    mixSmoothed.setCurrentAndTargetValue (mixValue->get());
    gainSmoothed.setCurrentAndTargetValue (outputValue->get());

    // The input history survives a re-prepare on purpose; only the output history restarts.
    for (auto& filter : filters)
    {
        filter.sampleRate = (float) sampleRate;
        filter.clearOutputHistory();
    }
    bypass.prepare (sampleRate);
    filterRate = sampleRate;
}

void LowPassAudioProcessor::releaseResources() {}

void LowPassAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    process (buffer, false);
}

void LowPassAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    process (buffer, true);
}

void LowPassAudioProcessor::process (juce::AudioBuffer<float>& buffer, bool bypassed) noexcept
{
    juce::ScopedNoDenormals noDenormals;

    const int numSamples = buffer.getNumSamples();
    const int numOutputs = juce::jmin (getTotalNumOutputChannels(), buffer.getNumChannels());
    // The accepted layouts never have more than two inputs; the bound only guards a misbehaving caller.
    const int numInputs = juce::jmin (getTotalNumInputChannels(), buffer.getNumChannels(), (int) filters.size());

    cutoffSmoothed.setTargetValue (cutoffValue->get());
    resonanceSmoothed.setTargetValue (resonanceValue->get());
    mixSmoothed.setTargetValue (mixValue->get());
    gainSmoothed.setTargetValue (outputValue->get());

    // Outputs without an input are silent, bypassed or not.
    for (int channel = numInputs; channel < numOutputs; ++channel)
        buffer.clear (channel, 0, numSamples);

    float* channels[2] = { nullptr, nullptr };
    for (int channel = 0; channel < numInputs; ++channel)
        channels[channel] = buffer.getWritePointer (channel);

    bypass.run (channels, numInputs, numSamples, bypassed,
                [this, numInputs] (float* const* part, int n) { processFiltered (part, numInputs, n); });

    // A NaN or infinity that reached a section (from the input, or an overflow) would otherwise stay in
    // its history and silence the channel with NaNs until the next prepareToPlay.
    for (int channel = 0; channel < numInputs; ++channel)
        if (! filters[(size_t) channel].hasFiniteHistory())
            filters[(size_t) channel].clearHistory();
}

void LowPassAudioProcessor::processFiltered (float* const* channels, int numChannels, int numSamples) noexcept
{
    // The dry signal is read from each sample before its output overwrites it, so no copy is needed.
    // Ramps run in short chunks with their coefficients computed ahead; once every smoother has
    // arrived, the rest of the block runs with fixed coefficients.
    for (int done = 0; done < numSamples;)
    {
        float* at[2] = { nullptr, nullptr };
        for (int channel = 0; channel < numChannels; ++channel)
            at[channel] = channels[channel] + done;
        if (isSteady (numChannels))
        {
            processSteady (at, numChannels, numSamples - done);
            break;
        }
        const int n = juce::jmin (sorvel::kernels::RampChunk::capacity, numSamples - done);
        processRamp (at, numChannels, n);
        done += n;
    }
}

bool LowPassAudioProcessor::isSteady (int numChannels) const noexcept
{
    if (cutoffSmoothed.isSmoothing() || resonanceSmoothed.isSmoothing() || mixSmoothed.isSmoothing() || gainSmoothed.isSmoothing())
        return false;

    // A section still holding an older damping would use it for one more sample.
    for (int channel = 0; channel < numChannels; ++channel)
        if (sorvel::exactlyDiffers (filters[(size_t) channel].resonance, resonanceSmoothed.getTargetValue()))
            return false;

    return true;
}

void LowPassAudioProcessor::processSteady (float* const* channels, int numChannels, int numSamples) noexcept
{
    // Settled smoothers return their target at every step, so stepping them is left out.
    const float cutoff = cutoffSmoothed.getTargetValue();
    const float resonance = resonanceSmoothed.getTargetValue();
    const float mix = mixSmoothed.getTargetValue();
    const float gain = gainSmoothed.getTargetValue();

    for (int channel = 0; channel < numChannels; ++channel)
        filters[(size_t) channel].updateCoefficients (cutoff, resonance);

    if (numChannels == 2)
        sorvel::kernels::processSteadyStereo<sorvel::simd::Float4> (filters[0], filters[1], channels[0], channels[1], numSamples, mix, gain);
    else if (numChannels == 1)
        sorvel::kernels::processSteadyMono (filters[0], channels[0], numSamples, mix, gain);
}

void LowPassAudioProcessor::processRamp (float* const* channels, int numChannels, int numSamples) noexcept
{
    // The smoothers step through local copies, which the compiler can keep in registers; those that
    // have arrived are not stepped at all (they would return their target at every step).
    auto cutoff = cutoffSmoothed, resonance = resonanceSmoothed, mix = mixSmoothed, gain = gainSmoothed;
    ramp.held = { ! resonance.isSmoothing(), ! mix.isSmoothing() && ! gain.isSmoothing(),
                  resonance.getTargetValue(), mix.getTargetValue(), gain.getTargetValue() };
    for (int i = 0; i < numSamples; ++i)
        ramp.cutoff[(size_t) i] = cutoff.getNextValue();
    if (! ramp.held.resonance)
        for (int i = 0; i < numSamples; ++i)
            ramp.resonance[(size_t) i] = resonance.getNextValue();
    if (! ramp.held.mixAndGain)
        for (int i = 0; i < numSamples; ++i)
        {
            ramp.mix[(size_t) i] = mix.getNextValue();
            ramp.gain[(size_t) i] = gain.getNextValue();
        }
    cutoffSmoothed = cutoff;
    resonanceSmoothed = resonance;
    mixSmoothed = mix;
    gainSmoothed = gain;

    // Both sections normally hold the same damping and rate: then one set of coefficients serves both,
    // and the two channels are filtered together.
    if (numChannels == 2 && sorvel::exactlyEquals (filters[0].resonance, filters[1].resonance)
        && sorvel::exactlyEquals (filters[0].sampleRate, filters[1].sampleRate))
    {
        ramp.design<sorvel::simd::Float4> (filters[0], numSamples, rampCoefficients[0]);
        filters[1].resonance = filters[0].resonance;
        ramp.filterStereo<sorvel::simd::Float4> (filters[0], filters[1], rampCoefficients[0], channels[0], channels[1], numSamples);
        return;
    }

    for (int channel = 0; channel < numChannels; ++channel)
    {
        ramp.design<sorvel::simd::Float4> (filters[(size_t) channel], numSamples, rampCoefficients[(size_t) channel]);
        ramp.filter<sorvel::simd::Float4> (filters[(size_t) channel], rampCoefficients[(size_t) channel], channels[channel], numSamples);
    }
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
    restoreState (data, sizeInBytes);
}

bool LowPassAudioProcessor::restoreState (const void* data, int sizeInBytes)
{
    const auto xml = sorvel::state::readStateXml (data, sizeInBytes);

    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (parameterState.state.getType().toString()))
        return false;

    editorWidth = xml->getIntAttribute ("editorWidth", editorWidth.load());

    auto tree = juce::ValueTree::fromXml (*xml);
    sorvel::state::prepareForRestore (tree, parameterState);
    parameterState.replaceState (tree);
    return true;
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new LowPassAudioProcessor();
}
