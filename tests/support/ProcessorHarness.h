#pragma once

#include "PluginProcessor.h"
#include "Parameters.h"
#include "ReferenceSignalPath.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

namespace sorvel::test
{
inline std::unique_ptr<LowPassAudioProcessor> makeProcessor (int numChannels)
{
    auto processor = std::make_unique<LowPassAudioProcessor>();
    const auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    processor->setBusesLayout (layout);
    return processor;
}

/** What a host's wrapper does before playback: publish the rate and block size, then prepare. */
inline void prepareLikeAHost (LowPassAudioProcessor& p, double sampleRate, int blockSize)
{
    p.setRateAndBufferSizeDetails (sampleRate, blockSize);
    p.prepareToPlay (sampleRate, blockSize);
}

inline juce::RangedAudioParameter& parameter (LowPassAudioProcessor& p, const ParameterSpec& spec)
{
    auto* param = p.parameterState.getParameter (spec.id);
    jassert (param != nullptr);
    return *param;
}

/** Sets a parameter the way host automation does: through its normalised value. */
inline void setParameter (LowPassAudioProcessor& p, const ParameterSpec& spec, float value)
{
    auto& param = parameter (p, spec);
    param.setValueNotifyingHost (param.convertTo0to1 (value));
}

inline void setParameters (LowPassAudioProcessor& p, const RawParameters& v)
{
    setParameter (p, parameters::cutoff, v.cutoff);
    setParameter (p, parameters::resonance, v.resonance);
    setParameter (p, parameters::mix, v.mix);
    setParameter (p, parameters::output, v.output);
}

/** The raw values the audio thread will read (already snapped to each parameter's interval). */
inline RawParameters rawParameters (LowPassAudioProcessor& p)
{
    auto raw = [&] (const ParameterSpec& spec) { return p.parameterState.getRawParameterValue (spec.id)->load(); };
    return { raw (parameters::cutoff), raw (parameters::resonance), raw (parameters::mix), raw (parameters::output) };
}

inline std::vector<float> noise (int numSamples, juce::int64 seed, float amplitude = 0.5f)
{
    juce::Random random (seed);
    std::vector<float> samples ((size_t) numSamples);
    for (auto& s : samples)
        s = amplitude * (random.nextFloat() * 2.0f - 1.0f);
    return samples;
}

inline std::vector<float> sine (int numSamples, double frequency, double sampleRate, float amplitude = 0.5f)
{
    std::vector<float> samples ((size_t) numSamples);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * (double) i / sampleRate);
    return samples;
}

/** Runs whole signals through the processor in blocks of the given size. */
inline std::vector<std::vector<float>> process (LowPassAudioProcessor& p, std::vector<std::vector<float>> channels, int blockSize)
{
    const int total = (int) channels.front().size();
    juce::AudioBuffer<float> buffer ((int) channels.size(), blockSize);
    juce::MidiBuffer midi;

    for (int start = 0; start < total; start += blockSize)
    {
        const int n = juce::jmin (blockSize, total - start);
        buffer.setSize ((int) channels.size(), n, false, false, true);
        for (size_t c = 0; c < channels.size(); ++c)
            buffer.copyFrom ((int) c, 0, channels[c].data() + start, n);

        p.processBlock (buffer, midi);

        for (size_t c = 0; c < channels.size(); ++c)
            std::copy (buffer.getReadPointer ((int) c), buffer.getReadPointer ((int) c) + n, channels[c].begin() + start);
    }
    return channels;
}

inline bool allFinite (const std::vector<float>& samples)
{
    return std::all_of (samples.begin(), samples.end(), [] (float s) { return std::isfinite (s); });
}
} // namespace sorvel::test
