/*
 * Turns relative mouse movement and wheel steps into slider values, and draws the value as an arc
 * and a pointer on a shadowed disc. Input and drawing share the displayed proportion, 0 at the
 * start of the arc and 1 at its end; displayProportion and valueForDisplayProportion apply the
 * inversion and must stay exact opposites. A drag lasts as long as gesture holds a value, while a
 * wheel step opens and closes a notification of its own.
 */
#include "Knob.h"

#include "SliderGestures.h"
#include "Theme.h"

Knob::Knob() : juce::Slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox)
{
    // Angles run clockwise from the top, so the arc goes from 225 to 495 degrees, a sweep of 270
    // with its middle at 360, straight up.
    setRotaryParameters (juce::MathConstants<float>::pi * 1.25f, juce::MathConstants<float>::pi * 2.75f, true);
    setRepaintsOnMouseActivity (true);
}

Knob::~Knob()
{
    gesture.reset(); // the host must never be left with an open gesture
}

void Knob::setInverted (bool shouldBeInverted)
{
    inverted = shouldBeInverted;
    // The slider's value does not change here, so nothing else would trigger the redraw.
    repaint();
}

double Knob::displayProportion()
{
    const double p = valueToProportionOfLength (getValue());
    return inverted ? 1.0 - p : p;
}

double Knob::valueForDisplayProportion (double proportion)
{
    return proportionOfLengthToValue (inverted ? 1.0 - proportion : proportion);
}

void Knob::mouseDown (const juce::MouseEvent& e)
{
    if (! beginDrag (*this, e, gesture))
        return;

    lastScreenPos = localPointToGlobal (e.position);
    dragProportion = displayProportion();
}

void Knob::mouseDrag (const juce::MouseEvent& e)
{
    if (! gesture.has_value())
        return;

    const auto pos = localPointToGlobal (e.position);
    // Screen y grows downwards, hence the swapped subtraction: 30 px right and 30 px up make 60,
    // which is 0.25 of the sweep, or 0.05 with Shift.
    const double delta = (double) ((pos.x - lastScreenPos.x) + (lastScreenPos.y - pos.y));
    lastScreenPos = pos;

    const double pixels = e.mods.isShiftDown() ? pixelsPerSweepFine : pixelsPerSweep;
    // Kept unsnapped, so that small movements add up until they cross an interval step.
    dragProportion = juce::jlimit (0.0, 1.0, dragProportion + delta / pixels);
    setValue (valueForDisplayProportion (dragProportion), juce::sendNotificationSync);
}

void Knob::mouseUp (const juce::MouseEvent&)
{
    gesture.reset();
}

void Knob::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // Never passed on to the parent, even when ignored.
    if (! isEnabled() || e.mods.isAnyMouseButtonDown())
        return;

    // Some platforms deliver the same wheel event twice.
    if (e.eventTime == lastWheelTime)
        return;
    lastWheelTime = e.eventTime;

    // The stronger axis wins, and a horizontal movement counts with its sign flipped.
    double amount = std::abs (wheel.deltaX) > std::abs (wheel.deltaY) ? -wheel.deltaX : wheel.deltaY;
    if (wheel.isReversed)
        amount = -amount;

    const double current = getValue();
    const double target = juce::jlimit (0.0, 1.0, displayProportion() + amount * wheelStep);
    // Measured in the slider's own units, so on an inverted knob turning up gives a negative
    // delta.
    const double delta = valueForDisplayProportion (target) - current;

    // At the end of the range the target equals the current value; leaving here spares the host an
    // empty gesture.
    if (juce::approximatelyEqual (delta, 0.0))
        return;

    const juce::Slider::ScopedDragNotification notification (*this);
    // A change smaller than the interval could snap back to the current value, so it is widened to
    // one full interval: a delta of 0.3 with an interval of 1 moves by 1.
    const double step = juce::jmax (std::abs (delta), getInterval());
    setValue (current + (delta < 0.0 ? -step : step), juce::sendNotificationSync);
}

void Knob::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    const float cx = bounds.getWidth() * 0.5f;
    const float cy = bounds.getHeight() * 0.5f;
    const float radius = juce::jmin (bounds.getWidth(), bounds.getHeight()) * 0.5f;

    const auto rotary = getRotaryParameters();
    const float start = rotary.startAngleRadians;
    const float end = rotary.endAngleRadians;
    const auto proportion = (float) displayProportion();
    const float valueAngle = start + proportion * (end - start);
    const bool hover = isMouseOverOrDragging();

    const juce::PathStrokeType arcStroke (2.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    // Track, then the lit part of it up to the value.
    juce::Path track;
    track.addCentredArc (cx, cy, radius - 2.0f, radius - 2.0f, 0.0f, start, end, true);
    g.setColour (Theme::line);
    g.strokePath (track, arcStroke);

    if (proportion > 0.0f)
    {
        juce::Path valueArc;
        valueArc.addCentredArc (cx, cy, radius - 2.0f, radius - 2.0f, 0.0f, start, valueAngle, true);
        g.setColour (hover ? Theme::text : Theme::fogLight);
        g.strokePath (valueArc, arcStroke);
    }

    // Body: a dark disc lifted by a soft shadow, lit from above.
    const float r = radius - 12.0f;
    juce::Path body;
    body.addEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r);

    bodyShadow.drawForPath (g, body, *this);

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff1e1e1e), cx, cy - r, juce::Colour (0xff121212), cx, cy + r, false));
    g.fillPath (body);

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff3a3a3a), cx, cy - r, juce::Colour (0xff161616), cx, cy + r, false));
    g.strokePath (body, juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    // Pointer from 45 % to 80 % of the body radius.
    const float sine = std::sin (valueAngle);
    // With the angle measured clockwise from the top, x follows the sine and y the negated cosine;
    // at 360 degrees the pointer stands upright.
    const float cosine = std::cos (valueAngle);
    juce::Path pointer;
    pointer.startNewSubPath (cx + 0.45f * r * sine, cy - 0.45f * r * cosine);
    pointer.lineTo (cx + 0.8f * r * sine, cy - 0.8f * r * cosine);
    g.setColour (Theme::text);
    g.strokePath (pointer, arcStroke);
}
