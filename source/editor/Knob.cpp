#include "Knob.h"

#include "ControlAccessibility.h"
#include "KeyRun.h"
#include "SliderGestures.h"
#include "Theme.h"
#include "util/ExactCompare.h"

#include <utility>

Knob::Knob() : juce::Slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox)
{
    setRotaryParameters (juce::MathConstants<float>::pi * 1.25f, juce::MathConstants<float>::pi * 2.75f, true);
    setRepaintsOnMouseActivity (true);
    setCachedComponentImage (new NarrowedRepaints (*this, [this] { return repaintOnlyWhatMoved(); }));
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

    double amount = std::abs (wheel.deltaX) > std::abs (wheel.deltaY) ? -wheel.deltaX : wheel.deltaY;
    if (wheel.isReversed)
        amount = -amount;

    const double current = getValue();
    const double target = juce::jlimit (0.0, 1.0, displayProportion() + amount * wheelStep);
    const double delta = valueForDisplayProportion (target) - current;

    if (juce::approximatelyEqual (delta, 0.0))
        return;

    KeyRun::endAnyOn (*this); // a held key's gesture ends before the wheel's
    const juce::Slider::ScopedDragNotification notification (*this);
    const double step = juce::jmax (std::abs (delta), getInterval());
    setValue (current + (delta < 0.0 ? -step : step), juce::sendNotificationSync);
}

//==============================================================================
namespace
{
/** The knob's drawing, from its size: shared by the paint and by what a turn moves. */
struct KnobGeometry
{
    explicit KnobGeometry (juce::Rectangle<float> bounds)
        : cx (bounds.getWidth() * 0.5f), cy (bounds.getHeight() * 0.5f),
          radius (juce::jmin (bounds.getWidth(), bounds.getHeight()) * 0.5f), body (radius - 12.0f)
    {
    }

    juce::Point<float> at (float angle, float distance) const
    {
        return { cx + distance * std::sin (angle), cy - distance * std::cos (angle) };
    }

    float arcRadius() const { return radius - 2.0f; }
    float pointerInner() const { return 0.45f * body; }
    float pointerOuter() const { return 0.8f * body; }

    float cx, cy, radius, body;
};

/** How far from their lines the arcs' and the pointer's strokes reach: half their 2.5 px, the
    anti-aliased edge, and a margin for rounding. */
constexpr float strokeReach = 3.5f;
} // namespace

bool Knob::Look::sameButProportion (const Look& other) const
{
    return hover == other.hover && enabled == other.enabled && inverted == other.inverted && bounds == other.bounds;
}

Knob::Look Knob::currentLook()
{
    return { displayProportion(), isMouseOverOrDragging(), isEnabled(), inverted, getLocalBounds() };
}

bool Knob::repaintOnlyWhatMoved()
{
    const auto now = currentLook();
    const auto before = std::exchange (shown, now);
    if (! before.sameButProportion (now) || sorvel::exactlyEquals (before.proportion, now.proportion))
        return false; // anything but a turn (or a repaint asked for nothing new): the whole knob

    for (const auto& r : areaMovedBetween (before.proportion, now.proportion))
        repaint (r);
    return true;
}

juce::RectangleList<int> Knob::areaMovedBetween (double fromProportion, double toProportion) const
{
    const KnobGeometry knob (getLocalBounds().toFloat());
    const auto rotary = getRotaryParameters();
    auto angleOf = [&] (double p) { return rotary.startAngleRadians + (float) p * (rotary.endAngleRadians - rotary.startAngleRadians); };
    const juce::Rectangle<int> bounds = getLocalBounds();
    juce::RectangleList<int> area;
    auto add = [&] (juce::Rectangle<float> r) { area.add (r.expanded (strokeReach).getSmallestIntegerContainer().getIntersection (bounds)); };

    // The pointer where it was and where it is.
    for (const double p : { fromProportion, toProportion })
        add (juce::Rectangle<float> (knob.at (angleOf (p), knob.pointerInner()), knob.at (angleOf (p), knob.pointerOuter())));

    // The value arc between the two angles, in pieces of at most 30 degrees that each hug it.
    const float low = angleOf (juce::jmin (fromProportion, toProportion)), high = angleOf (juce::jmax (fromProportion, toProportion));
    constexpr float piece = juce::MathConstants<float>::pi / 6.0f, step = juce::MathConstants<float>::pi / 36.0f;
    for (float from = low; from < high; from += piece)
    {
        const float to = juce::jmin (high, from + piece);
        juce::Rectangle<float> span (knob.at (from, knob.arcRadius()), knob.at (to, knob.arcRadius()));
        for (float a = from + step; a < to; a += step)
            span = span.getUnion (juce::Rectangle<float> (knob.at (a, knob.arcRadius()), knob.at (a, knob.arcRadius())));
        add (span);
    }
    return area;
}

void Knob::paint (juce::Graphics& g)
{
    const KnobGeometry knob (getLocalBounds().toFloat());
    const float cx = knob.cx, cy = knob.cy;

    const auto rotary = getRotaryParameters();
    const float start = rotary.startAngleRadians;
    const float end = rotary.endAngleRadians;
    const auto proportion = (float) displayProportion();
    const float valueAngle = start + proportion * (end - start);
    const bool hover = isMouseOverOrDragging();

    const juce::PathStrokeType arcStroke (2.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    // Track, then the lit part of it up to the value.
    juce::Path track;
    track.addCentredArc (cx, cy, knob.arcRadius(), knob.arcRadius(), 0.0f, start, end, true);
    g.setColour (Theme::line);
    g.strokePath (track, arcStroke);

    if (proportion > 0.0f)
    {
        juce::Path valueArc;
        valueArc.addCentredArc (cx, cy, knob.arcRadius(), knob.arcRadius(), 0.0f, start, valueAngle, true);
        g.setColour (hover ? Theme::text : Theme::fogLight);
        g.strokePath (valueArc, arcStroke);
    }

    // Body: a dark disc lifted by a soft shadow, lit from above.
    const float r = knob.body;
    juce::Path body;
    body.addEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r);

    bodyShadow.drawForPath (g, body, *this);

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff1e1e1e), cx, cy - r, juce::Colour (0xff121212), cx, cy + r, false));
    g.fillPath (body);

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff3a3a3a), cx, cy - r, juce::Colour (0xff161616), cx, cy + r, false));
    g.strokePath (body, juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    // Pointer from 45 % to 80 % of the body radius.
    juce::Path pointer;
    pointer.startNewSubPath (knob.at (valueAngle, knob.pointerInner()));
    pointer.lineTo (knob.at (valueAngle, knob.pointerOuter()));
    g.setColour (Theme::text);
    g.strokePath (pointer, arcStroke);
}

std::unique_ptr<juce::AccessibilityHandler> Knob::createAccessibilityHandler()
{
    return sorvel::accessibility::forSlider (*this, *this);
}
