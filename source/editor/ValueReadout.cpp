#include "ValueReadout.h"

#include "ControlAccessibility.h"
#include "KeyRun.h"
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
    enter (getText());
}

bool ValueReadout::isValueText (const juce::String& text)
{
    return text.containsAnyOf ("0123456789") || text.containsIgnoreCase ("inf");
}

void ValueReadout::enter (const juce::String& text)
{
    const auto typed = text.trim();
    if (isValueText (typed))
    {
        KeyRun::endAnyOn (slider); // a held key's gesture on the slider ends before this one
        const juce::Slider::ScopedDragNotification gesture (slider);
        slider.setValue (slider.getValueFromText (typed), juce::sendNotificationSync);
    }

    // Accepted or not, the label ends up in the parameter's own format.
    refreshText();
}

std::unique_ptr<juce::AccessibilityHandler> ValueReadout::createAccessibilityHandler()
{
    return sorvel::accessibility::forReadout (*this, [this] (const juce::String& typed) { enter (typed); });
}

void ValueReadout::sliderValueChanged (juce::Slider*)
{
    refreshText();
}

void ValueReadout::refreshText()
{
    const auto text = slider.getTextFromValue (slider.getValue());
    const bool changed = text != getText();
    setText (text, juce::dontSendNotification);
    if (changed)
        sorvel::accessibility::valueChanged (*this);
}
