#pragma once

#include "dsp/Biquad.h"
#include "dsp/BypassFade.h"
#include "dsp/LowPassKernels.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

/** The plug-in instance a host creates: four parameters, a resonant low-pass with wet/dry mix and output
    gain (computed as if per sample, every parameter smoothed), and the state the host stores with its
    project. */
class LowPassAudioProcessor : public juce::AudioProcessor
{
public:
    LowPassAudioProcessor();
    ~LowPassAudioProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    /** What JUCE's VST3 and AU wrappers call while their own bypass parameter is on (the processor
        declares none, so the parameters hosts see stay the four). The switch crossfades and the
        filter runs on, as for the LV2's bypass, which calls it too. */
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlockBypassed;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    /** setStateInformation, saying whether the data was a state it could use (unusable data leaves
        every setting as it was). */
    bool restoreState (const void* data, int sizeInBytes);

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    juce::AudioProcessorValueTreeState parameterState;

    /** The editor's last width in pixels; 0 = none known. Travels with the saved state. */
    std::atomic<int> editorWidth { 0 };

    /** The rate the filter runs at since the last prepareToPlay (an unusable rate keeps the one before);
        0 before the first. The editor reads it on the message thread while a host may prepare on a
        thread of its own, so it crosses as an atomic (JUCE's getSampleRate is a plain double, and the
        wrappers set it before they prepare). */
    double getFilterSampleRate() const noexcept { return filterRate.load(); }

private:
    std::atomic<double> filterRate { 0.0 };

    std::array<sorvel::Biquad, 2> filters {};

    // Read at every block straight from the parameters, which every format sets before it tells
    // anyone: a wrapper that sets a value on the audio thread and notifies later (the LV2) is heard
    // at once.
    const juce::AudioParameterFloat* cutoffValue = nullptr;
    const juce::AudioParameterFloat* resonanceValue = nullptr;
    const juce::AudioParameterFloat* mixValue = nullptr;
    const juce::AudioParameterFloat* outputValue = nullptr;

    juce::SmoothedValue<float> cutoffSmoothed, resonanceSmoothed, mixSmoothed, gainSmoothed;

    /** Scratch for the samples where a smoother ramps; sized once, so no block needs memory. */
    sorvel::kernels::RampChunk ramp;
    std::array<sorvel::kernels::RampChunk::Coefficients, 2> rampCoefficients {};

    sorvel::BypassFade bypass;

    void process (juce::AudioBuffer<float>& buffer, bool bypassed) noexcept;
    void processFiltered (float* const* channels, int numChannels, int numSamples) noexcept;
    bool isSteady (int numChannels) const noexcept;
    void processSteady (float* const* channels, int numChannels, int numSamples) noexcept;
    void processRamp (float* const* channels, int numChannels, int numSamples) noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LowPassAudioProcessor)
};
