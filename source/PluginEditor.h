#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class LowPassAudioProcessor;

/** The plug-in window. */
class LowPassFilterGUI : public juce::AudioProcessorEditor
{
public:
    explicit LowPassFilterGUI (LowPassAudioProcessor&);
    ~LowPassFilterGUI() override;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    LowPassAudioProcessor& processorRef;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LowPassFilterGUI)
};
