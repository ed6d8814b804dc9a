#include "PluginEditor.h"

#include "PluginProcessor.h"

LowPassFilterGUI::LowPassFilterGUI (LowPassAudioProcessor& p)
    : AudioProcessorEditor (p), processorRef (p)
{
    setSize (440, 560);
}

LowPassFilterGUI::~LowPassFilterGUI() = default;

void LowPassFilterGUI::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff0a0a0a));
}

void LowPassFilterGUI::resized()
{
    processorRef.editorWidth = getWidth();
}
