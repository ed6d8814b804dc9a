#include "NodeDrag.h"

#include "SliderGestures.h"

#include <juce_audio_basics/juce_audio_basics.h>

NodeDrag::NodeDrag (juce::Slider& cutoff, juce::Slider& resonance) : cutoffSlider (cutoff), resonanceSlider (resonance) {}

std::optional<juce::Point<float>> NodeDrag::press (const juce::MouseEvent& e, juce::Point<float> node, bool onNode)
{
    if (e.mods.isPopupMenu())
        return std::nullopt;

    if (e.mods.isAltDown())
    {
        resetToDefaults();
        return std::nullopt;
    }

    // Opening over a gesture still open ends the old one first, a held key's too.
    KeyRun::endAnyOn (cutoffSlider);
    KeyRun::endAnyOn (resonanceSlider);
    cutoffGesture.reset();
    cutoffGesture.emplace (cutoffSlider);
    resonanceGesture.reset();
    resonanceGesture.emplace (resonanceSlider);
    dragging = true;

    if (onNode)
    {
        grabOffset = node - e.position;
        return std::nullopt;
    }
    grabOffset = {};
    return e.position;
}

void NodeDrag::release()
{
    dragging = false;
    cutoffGesture.reset();
    resonanceGesture.reset();
}

void NodeDrag::setSlidersFor (juce::Point<float> node, const ResponseAxes& axes)
{
    // Never below -40 dB, so the requested damping stays finite (at most 50); the slider clamps it.
    const double gain = juce::jmax (juce::Decibels::decibelsToGain (axes.yToDecibels (node.y)), 0.01);

    cutoffSlider.setValue (axes.xToFrequency (node.x), juce::sendNotificationSync);
    resonanceSlider.setValue ((double) (0.5f / (float) gain), juce::sendNotificationSync);
}

void NodeDrag::resetToDefaults()
{
    resetToDefaultAsOneGesture (cutoffSlider);
    resetToDefaultAsOneGesture (resonanceSlider);
}
