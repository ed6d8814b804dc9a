#include "Fader.h"

#include "ControlAccessibility.h"
#include "SliderGestures.h"
#include "Theme.h"

Fader::Fader() : juce::Slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox)
{
    setRepaintsOnMouseActivity (true);
}

Fader::~Fader()
{
    gesture.reset(); // the host must never be left with an open gesture
}

float Fader::trackLength() const
{
    return (((float) getWidth() - 6.0f) - 2.0f) - trackInset;
}

float Fader::thumbX (double proportion) const
{
    return trackInset + (float) proportion * trackLength();
}

double Fader::proportionForX (float x) const
{
    return juce::jlimit (0.0, 1.0, (double) ((x - trackInset) / trackLength()));
}

void Fader::mouseDown (const juce::MouseEvent& e)
{
    if (! beginDrag (*this, e, gesture))
        return;

    const float x = e.position.x;
    dragProportion = valueToProportionOfLength (getValue());
    fineDrag = e.mods.isShiftDown();
    lastMouseX = x;

    const float offset = x - thumbX (dragProportion);
    if (std::abs (offset) <= grabDistance)
    {
        grabOffset = offset; // on the thumb: keep the grab point, no jump
        return;
    }

    grabOffset = 0.0f;
    if (fineDrag)
        return; // a fine drag starts from where the thumb is

    dragProportion = proportionForX (x);
    setValue (proportionOfLengthToValue (dragProportion), juce::sendNotificationSync);
}

void Fader::mouseDrag (const juce::MouseEvent& e)
{
    if (! gesture.has_value())
        return;

    const float x = e.position.x;
    const bool shift = e.mods.isShiftDown();
    double p;

    if (shift)
    {
        p = dragProportion + (double) ((x - lastMouseX) / trackLength()) * fineFactor;
    }
    else
    {
        // Coming back from a fine drag: re-anchor so the thumb stays put instead of jumping under the mouse.
        if (fineDrag)
            grabOffset = x - thumbX (dragProportion);
        p = juce::jlimit (0.0, 1.0, (double) ((x - grabOffset - trackInset) / trackLength()));
    }

    dragProportion = juce::jlimit (0.0, 1.0, p);
    fineDrag = shift;
    lastMouseX = x;
    setValue (proportionOfLengthToValue (dragProportion), juce::sendNotificationSync);
}

void Fader::mouseUp (const juce::MouseEvent&)
{
    gesture.reset();
}

void Fader::paint (juce::Graphics& g)
{
    const float cy = (float) getHeight() * 0.5f;
    const auto proportion = (float) valueToProportionOfLength (getValue());
    const float tx = thumbX (proportion);
    const bool hover = isMouseOverOrDragging();

    g.setColour (Theme::line);
    g.fillRoundedRectangle (trackInset, cy - 1.0f, trackLength(), 2.0f, 1.0f);

    g.setColour (hover ? Theme::text : Theme::fogLight);
    g.fillRoundedRectangle (trackInset, cy - 1.0f, tx - trackInset, 2.0f, 1.0f);

    const float diameter = hover ? 14.0f : 12.0f;
    g.setColour (Theme::text);
    g.fillEllipse (tx - diameter * 0.5f, cy - diameter * 0.5f, diameter, diameter);
}

std::unique_ptr<juce::AccessibilityHandler> Fader::createAccessibilityHandler()
{
    return sorvel::accessibility::forSlider (*this, *this);
}
