#include "ValueReadout.h"

#include "Theme.h"

ValueReadout::ValueReadout (juce::Slider& sliderToShow) : juce::Label ({}, {}), slider (sliderToShow)
{
    setEditable (false, true, false);
    setJustificationType (juce::Justification::centred);
    setBorderSize (juce::BorderSize<int> (0));
    slider.addListener (this);
    refreshText();
}

ValueReadout::~ValueReadout()
{
    slider.removeListener (this);
}

void ValueReadout::mouseEnter (const juce::MouseEvent&)
{
    setColour (juce::Label::textColourId, Theme::text);
}

void ValueReadout::mouseExit (const juce::MouseEvent&)
{
    setColour (juce::Label::textColourId, Theme::textSoft);
}

void ValueReadout::textWasEdited()
{
    const auto typed = getText().trim();

    // "inf" has no digit but is how silence is typed into the output gain.
    if (typed.containsAnyOf ("0123456789") || typed.containsIgnoreCase ("inf"))
    {
        const juce::Slider::ScopedDragNotification gesture (slider);
        slider.setValue (slider.getValueFromText (typed), juce::sendNotificationSync);
    }

    // Accepted or not, the label ends up in the parameter's own format.
    refreshText();
}

void ValueReadout::sliderValueChanged (juce::Slider*)
{
    refreshText();
}

void ValueReadout::refreshText()
{
    setText (slider.getTextFromValue (slider.getValue()), juce::dontSendNotification);
}
