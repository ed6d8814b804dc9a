#include "ResponseDisplay.h"

#include "compat/JuceCompatGui.h"
#include "DevicePixels.h"
#include "SliderGestures.h"
#include "Theme.h"
#include "dsp/Biquad.h"
#include "util/ExactCompare.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <complex>

namespace
{
constexpr double ln1000 = 6.907755278982137; // three decades, 20 Hz to 20 kHz
constexpr double levelRange = ResponseDisplay::topDb - ResponseDisplay::bottomDb;
constexpr double fallbackSampleRate = 48000.0;

const juce::Colour majorGrid { 0xff222222 }, minorGrid { 0xff1a1a1a };

/** The low-pass the audio path runs, its design and its limits (sorvel::Biquad), evaluated in double
    precision for drawing. Computed once per paint; only the frequency changes along the curve. */
struct LowPassResponse
{
    LowPassResponse (double cutoff, double damping, double sampleRate) : rate (sampleRate)
    {
        // Held where the audio path holds it, as it computes the limits (in its single precision);
        // from there on its design, in double precision.
        const double held = sorvel::Biquad::heldCutoff ((float) cutoff, (float) sampleRate);
        const double w0 = held * (double) sorvel::Biquad::twoPi / sampleRate;
        sorvel::designLowPass (std::sin (w0), std::cos (w0), damping, b0, b1, b2, a1, a2);
    }

    double magnitude (double hz) const
    {
        // The frequency mapped as the cutoff is (the same 2 pi), so the curve passes through Q there.
        const double w = hz * (double) sorvel::Biquad::twoPi / rate;
        const std::complex<double> z1 = std::polar (1.0, -w), z2 = std::polar (1.0, -2.0 * w);
        return std::abs ((b0 + b1 * z1 + b2 * z2) / (1.0 + a1 * z1 + a2 * z2));
    }

    /** Levels at and above Nyquist, and silence, sit below the visible range. */
    double plottedLevel (double hz) const
    {
        const double m = magnitude (hz);
        if (hz < 0.5 * rate && m > 0.0)
            return std::max (20.0 * std::log10 (m), ResponseDisplay::floorDb);
        return ResponseDisplay::floorDb;
    }

    double rate, b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
};
} // namespace

//==============================================================================
ResponseDisplay::ResponseDisplay (std::function<double()> rate, juce::Slider& cutoff, juce::Slider& resonance)
    : filterSampleRate (std::move (rate)),
      cutoffSlider (cutoff),
      resonanceSlider (resonance),
      displayedCutoff (cutoff.getValue()),
      displayedResonance (resonance.getValue()),
      vblank (sorvel::compat::attachVBlank (this, [this] (double t) { onVerticalBlank (t); }))
{
    setOpaque (true);
    setMouseCursor (juce::MouseCursor::CrosshairCursor);
}

// Members go in reverse order: the frame clock first, then the two gestures (resonance, cutoff), so
// closing the editor mid-drag still ends both host gestures.
ResponseDisplay::~ResponseDisplay() = default;

//==============================================================================
juce::Rectangle<float> ResponseDisplay::plotArea() const
{
    return { 1.0f, 1.0f, juce::jmax ((float) getWidth() - 2.0f, 0.0f), juce::jmax ((float) getHeight() - 2.0f, 0.0f) };
}

float ResponseDisplay::frequencyToX (double hz) const
{
    const auto plot = plotArea();
    return plot.getX() + plot.getWidth() * (float) (std::log (hz / lowestHz) / ln1000);
}

double ResponseDisplay::xToFrequency (float x) const
{
    const auto plot = plotArea();
    const auto t = juce::jlimit (0.0f, 1.0f, (x - plot.getX()) / plot.getWidth());
    return lowestHz * std::pow (1000.0, (double) t);
}

float ResponseDisplay::decibelsToY (double db) const
{
    const auto plot = plotArea();
    return plot.getY() + plot.getHeight() * (float) ((topDb - db) / levelRange);
}

double ResponseDisplay::yToDecibels (float y) const
{
    const auto plot = plotArea();
    return topDb - levelRange * (double) ((y - plot.getY()) / plot.getHeight());
}

double ResponseDisplay::magnitudeAt (double hz, double cutoff, double q, double sampleRate)
{
    return LowPassResponse (cutoff, 0.5 / q, sampleRate).magnitude (hz);
}

double ResponseDisplay::plottedLevelAt (double hz) const
{
    return LowPassResponse (displayedCutoff, displayedResonance, currentSampleRate()).plottedLevel (hz);
}

double ResponseDisplay::currentSampleRate() const
{
    const double rate = filterSampleRate();
    return rate > 0.0 ? rate : fallbackSampleRate;
}

juce::Point<float> ResponseDisplay::nodePosition() const
{
    // The response at its own cutoff equals Q, so the node sits on the curve.
    const float q = 0.5f / (float) displayedResonance;
    const float level = q > 0.0f ? juce::jmax (20.0f * std::log10 (q), -100.0f) : -100.0f;
    return { frequencyToX (displayedCutoff), decibelsToY (level) };
}

bool ResponseDisplay::isOverNode (juce::Point<float> position) const
{
    return position.getDistanceFrom (nodePosition()) <= nodeGrabRadius;
}

void ResponseDisplay::setNodeHovered (bool shouldBeHovered)
{
    if (nodeHovered == shouldBeHovered)
        return;

    nodeHovered = shouldBeHovered;
    setMouseCursor (nodeHovered ? juce::MouseCursor::DraggingHandCursor : juce::MouseCursor::CrosshairCursor);
    repaintMovingArea();
}

//==============================================================================
void ResponseDisplay::onVerticalBlank (double t)
{
    const double dt = lastFrameTime > 0.0 ? juce::jlimit (0.0, 0.1, t - lastFrameTime) : 0.0;
    lastFrameTime = t;

    const double targetCutoff = cutoffSlider.getValue();
    const double targetResonance = resonanceSlider.getValue();

    if (dt <= 0.0 || dragging)
    {
        displayedCutoff = targetCutoff;
        displayedResonance = targetResonance;
    }
    else
    {
        // A geometric step for the cutoff glides evenly in log-frequency, as the axis is drawn.
        const double a = 1.0 - std::exp (-dt / glideSeconds);
        displayedCutoff *= std::pow (targetCutoff / displayedCutoff, a);
        displayedResonance += (targetResonance - displayedResonance) * a;

        // Snap the last sliver so the glide ends exactly and the display comes to rest.
        if (std::abs (std::log (targetCutoff / displayedCutoff)) < 0.001)
            displayedCutoff = targetCutoff;
        if (std::abs (targetResonance - displayedResonance) < 0.0005)
            displayedResonance = targetResonance;
    }

    if (isOutOfDate())
        repaintMovingArea();
}

bool ResponseDisplay::isOutOfDate() const
{
    // Exact: any change at all must reach the screen, and at rest the values are copies of each other.
    using sorvel::exactlyEquals;
    return ! (exactlyEquals (displayedCutoff, paintedCutoff) && exactlyEquals (displayedResonance, paintedResonance)
              && exactlyEquals (currentSampleRate(), paintedSampleRate));
}

//==============================================================================
void ResponseDisplay::mouseMove (const juce::MouseEvent& e)
{
    setNodeHovered (isOverNode (e.position));
}

void ResponseDisplay::mouseExit (const juce::MouseEvent&)
{
    setNodeHovered (false);
}

void ResponseDisplay::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu())
        return;

    if (e.mods.isAltDown())
    {
        resetToDefaults();
        return;
    }

    // Opening over a gesture still open ends the old one first.
    cutoffGesture.reset();
    cutoffGesture.emplace (cutoffSlider);
    resonanceGesture.reset();
    resonanceGesture.emplace (resonanceSlider);
    dragging = true;

    if (isOverNode (e.position))
    {
        dragOffset = nodePosition() - e.position; // keep the grab point
    }
    else
    {
        dragOffset = {};
        moveNodeTo (e.position); // jump to the click
    }
}

void ResponseDisplay::mouseDrag (const juce::MouseEvent& e)
{
    if (dragging)
        moveNodeTo (e.position + dragOffset);
}

void ResponseDisplay::mouseUp (const juce::MouseEvent& e)
{
    dragging = false;
    cutoffGesture.reset();
    resonanceGesture.reset();
    setNodeHovered (isOverNode (e.position));
    repaintMovingArea();
}

void ResponseDisplay::mouseDoubleClick (const juce::MouseEvent&)
{
    resetToDefaults();
}

void ResponseDisplay::moveNodeTo (juce::Point<float> p)
{
    const auto plot = plotArea();
    const double db = topDb + (double) ((p.y - plot.getY()) / plot.getHeight()) * -levelRange;
    // Never below -40 dB, so the requested damping stays finite (at most 50); the slider clamps it.
    const double gain = juce::jmax (juce::Decibels::decibelsToGain (db), 0.01);

    cutoffSlider.setValue (xToFrequency (p.x), juce::sendNotificationSync);
    resonanceSlider.setValue ((double) (0.5f / (float) gain), juce::sendNotificationSync);

    // Read back: the sliders have clamped and snapped, so the node lands where the parameters are.
    displayedCutoff = cutoffSlider.getValue();
    displayedResonance = resonanceSlider.getValue();
    repaintMovingArea();
}

void ResponseDisplay::resetToDefaults()
{
    // The displayed values are left alone: the next frames glide to the defaults.
    resetToDefaultAsOneGesture (cutoffSlider);
    resetToDefaultAsOneGesture (resonanceSlider);
}

//==============================================================================
void ResponseDisplay::paint (juce::Graphics& g)
{
    paintedCutoff = displayedCutoff;
    paintedResonance = displayedResonance;
    paintedSampleRate = currentSampleRate();
    paintedMovingArea = movingArea();

    const auto plot = plotArea();
    const float w = (float) getWidth(), h = (float) getHeight();

    juce::Path frame;
    frame.addRoundedRectangle (0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), 4.0f);
    if (! drawStaticLayerFromCache (g, frame))
        drawStaticLayer (g, frame);

    {
        const juce::Graphics::ScopedSaveState clipped (g);
        g.reduceClipRegion (frame);

        const float zeroY = decibelsToY (0.0);
        const auto& curve = curvePath();

        auto fill = curve;
        fill.lineTo (plot.getRight(), plot.getBottom() + 2.0f);
        fill.lineTo (plot.getX(), plot.getBottom() + 2.0f);
        fill.closeSubPath();
        g.setGradientFill (juce::ColourGradient (Theme::fog.withAlpha ((juce::uint8) 0x99), 0.0f, zeroY,
                                                 Theme::fog.withAlpha ((juce::uint8) 0x00), 0.0f, plot.getBottom(), false));
        g.fillPath (fill);

        const auto node = nodePosition();
        g.setColour (Theme::fogLight.withAlpha ((juce::uint8) 0x59));
        const float markerDashes[] = { 2.0f, 3.0f };
        g.drawDashedLine ({ node.x, plot.getY(), node.x, plot.getBottom() }, markerDashes, 2, 1.0f);

        const juce::PathStrokeType::JointStyle curved = juce::PathStrokeType::curved;
        g.setColour (Theme::fogLight.withAlpha ((juce::uint8) 0x26));
        g.strokePath (curve, juce::PathStrokeType (5.0f, curved, juce::PathStrokeType::rounded));
        g.setColour (Theme::text);
        g.strokePath (curve, juce::PathStrokeType (1.75f, curved, juce::PathStrokeType::rounded));

        const bool active = dragging || nodeHovered;
        if (active)
        {
            g.setColour (Theme::fogLight.withAlpha ((juce::uint8) 0x33));
            g.fillEllipse (juce::Rectangle<float> (26.0f, 26.0f).withCentre (node));
        }

        g.setColour (Theme::background);
        g.fillEllipse (juce::Rectangle<float> (15.0f, 15.0f).withCentre (node));
        const float dot = active ? 10.0f : 9.0f;
        g.setColour (Theme::text);
        g.fillEllipse (juce::Rectangle<float> (dot, dot).withCentre (node));

        if (active)
            drawReadout (g);
    }

    g.setColour (Theme::line);
    g.strokePath (frame, juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

void ResponseDisplay::resized()
{
    staticLayer = {};
}

void ResponseDisplay::drawStaticLayer (juce::Graphics& g, const juce::Path& frame) const
{
    g.fillAll (Theme::background);
    g.setColour (Theme::surface);
    g.fillPath (frame);

    const juce::Graphics::ScopedSaveState clipped (g);
    g.reduceClipRegion (frame);
    drawGrid (g);
    const float zeroY = decibelsToY (0.0);
    g.setColour (Theme::line);
    const float zeroDashes[] = { 3.0f, 3.0f };
    g.drawDashedLine ({ plotArea().getX(), zeroY, plotArea().getRight(), zeroY }, zeroDashes, 2, 1.0f);
    drawAxisLabels (g);
}

bool ResponseDisplay::drawStaticLayerFromCache (juce::Graphics& g, const juce::Path& frame)
{
    // The kept layer is copied pixel for pixel, so it is used only where a copy gives exactly what
    // drawing gives: in JUCE's software renderer, the graph on whole device pixels, at a scale the copy
    // undoes exactly. Elsewhere (fractional window sizes, other renderers) the layer is drawn as before.
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (! keepsStaticLayer || ! sorvel::editor::rendersInSoftware (g) || ! sorvel::editor::copiesPixelForPixel (*this, {}, scale))
        return false;

    if (! staticLayer.isValid() || sorvel::exactlyDiffers (scale, staticLayerScale))
    {
        staticLayer = juce::Image (juce::Image::RGB, (int) std::ceil ((float) getWidth() * scale),
                                   (int) std::ceil ((float) getHeight() * scale), false, juce::SoftwareImageType());
        juce::Graphics layer (staticLayer);
        layer.addTransform (juce::AffineTransform::scale (scale));
        drawStaticLayer (layer, frame);
        staticLayerScale = scale;
    }
    g.drawImageTransformed (staticLayer, juce::AffineTransform::scale (1.0f / scale));
    return true;
}

void ResponseDisplay::drawGrid (juce::Graphics& g) const
{
    const auto plot = plotArea();

    struct GridLine { double hz; bool decade; };
    for (const auto line : { GridLine { 50.0, false }, GridLine { 100.0, true }, GridLine { 200.0, false }, GridLine { 500.0, false },
                             GridLine { 1000.0, true }, GridLine { 2000.0, false }, GridLine { 5000.0, false }, GridLine { 10000.0, true } })
    {
        g.setColour (line.decade ? majorGrid : minorGrid);
        g.fillRect (juce::Rectangle<float> (frequencyToX (line.hz), plot.getY(), 1.0f, plot.getHeight()));
    }

    g.setColour (minorGrid);
    for (double db : { 12.0, -12.0, -24.0 })
        g.fillRect (juce::Rectangle<float> (plot.getX(), decibelsToY (db), plot.getWidth(), 1.0f));
}

void ResponseDisplay::drawAxisLabels (juce::Graphics& g) const
{
    g.setFont (fonts->mono (9.5f));
    g.setColour (Theme::dim);

    const std::pair<const char*, double> frequencies[] = { { "100", 100.0 }, { "1K", 1000.0 }, { "10K", 10000.0 } };
    for (const auto& [text, hz] : frequencies)
        g.drawText (text, juce::Rectangle<float> (frequencyToX (hz) + 4.0f, 4.0f, 40.0f, 12.0f), juce::Justification::centredLeft, true);

    g.drawText ("0 dB", juce::Rectangle<float> (plotArea().getRight() - 46.0f, decibelsToY (0.0) + 3.0f, 40.0f, 12.0f),
                juce::Justification::centredRight, true);
}

const juce::Path& ResponseDisplay::curvePath() const
{
    const double sampleRate = currentSampleRate();
    using sorvel::exactlyEquals;
    if (exactlyEquals (curveCache.cutoff, displayedCutoff) && exactlyEquals (curveCache.resonance, displayedResonance)
        && exactlyEquals (curveCache.rate, sampleRate) && curveCache.width == getWidth() && curveCache.height == getHeight())
        return curveCache.path;

    curveCache = { displayedCutoff, displayedResonance, sampleRate, getWidth(), getHeight(), {} };
    const auto plot = plotArea();
    const int columns = juce::roundToInt (plot.getWidth());
    if (columns <= 0)
        return curveCache.path; // too narrow to have a single column

    const LowPassResponse response (displayedCutoff, displayedResonance, sampleRate);
    for (int i = 0; i <= columns; ++i)
    {
        const float x = plot.getX() + (float) i * plot.getWidth() / (float) columns;
        const float y = decibelsToY (response.plottedLevel (xToFrequency (x)));
        if (i == 0)
            curveCache.path.startNewSubPath (x, y);
        else
            curveCache.path.lineTo (x, y);
    }
    return curveCache.path;
}

juce::RectangleList<int> ResponseDisplay::movingArea() const
{
    const float h = (float) getHeight();
    const auto node = nodePosition();
    juce::RectangleList<int> area;
    auto add = [&] (juce::Rectangle<float> r) { area.add (r.getSmallestIntegerContainer().getIntersection (getLocalBounds())); };

    // The curve with its 5 px glow, and the fill from it down to the bottom; a pixel more for the
    // anti-aliased edges.
    if (! curvePath().isEmpty())
        add (curvePath().getBounds().expanded (4.0f).withBottom (h));
    add ({ node.x - 2.0f, 0.0f, 4.0f, h }); // the dashed marker through the node
    add (juce::Rectangle<float> (30.0f, 30.0f).withCentre (node)); // the node and its halo
    if (dragging || nodeHovered)
        add (readoutBox().expanded (2.0f));
    return area;
}

void ResponseDisplay::repaintMovingArea()
{
    for (const auto& r : paintedMovingArea)
        repaint (r);
    for (const auto& r : movingArea())
        repaint (r);
}

juce::String ResponseDisplay::readoutText() const
{
    // The sliders' texts (the parameters' own words), not the gliding displayed values.
    return cutoffSlider.getTextFromValue (cutoffSlider.getValue()) + juce::String::fromUTF8 ("  \xc2\xb7  Q ")
         + resonanceSlider.getTextFromValue (resonanceSlider.getValue());
}

juce::Rectangle<float> ResponseDisplay::readoutBox() const
{
    return readoutBoxFor (readoutText());
}

juce::Rectangle<float> ResponseDisplay::readoutBoxFor (const juce::String& text) const
{
    const auto node = nodePosition();
    const float textWidth = sorvel::compat::getStringBounds (fonts->mono (10.0f), text).getWidth();
    juce::Rectangle<float> box (node.x + 14.0f, node.y - 32.0f, textWidth + 16.0f, 20.0f);

    if (box.getRight() > plotArea().getRight() - 6.0f)
        box.setX (node.x - 14.0f - box.getWidth()); // left of the node near the right edge
    if (box.getY() < 7.0f)
        box.setY (node.y + 14.0f); // below the node near the top
    return box;
}

void ResponseDisplay::drawReadout (juce::Graphics& g) const
{
    const auto text = readoutText();
    const auto box = readoutBoxFor (text);

    g.setColour (Theme::background.withAlpha ((juce::uint8) 0xeb));
    g.fillRoundedRectangle (box, 3.0f);
    g.setColour (Theme::line);
    g.drawRoundedRectangle (box.getX() + 0.5f, box.getY() + 0.5f, juce::jmax (box.getWidth() - 1.0f, 0.0f), 19.0f, 3.0f, 1.0f);

    g.setFont (fonts->mono (10.0f));
    g.setColour (Theme::textSoft);
    g.drawText (text, box, juce::Justification::centred, true);
}
