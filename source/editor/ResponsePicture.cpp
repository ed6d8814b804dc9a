#include "ResponsePicture.h"

#include "Theme.h"
#include "compat/JuceCompatGui.h"
#include "dsp/LowPassResponse.h"
#include "util/ExactCompare.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace
{
const juce::Colour majorGrid { 0xff222222 }, minorGrid { 0xff1a1a1a };

/** How far (in pixels) a column's point may lie off the line through the points kept either side of
    it and still be left out. The curve is flat below the cutoff and on the floor, and a straight line
    along its asymptote, so a fiftieth of a pixel keeps a few dozen of its points instead of one a
    column, and what is drawn moves by no more than that. */
constexpr float straightnessTolerance = 0.02f;

float distanceFromLine (juce::Point<float> p, juce::Point<float> a, juce::Point<float> b)
{
    const auto along = b - a;
    const float length = along.getDistanceFromOrigin();
    if (length <= 0.0f)
        return p.getDistanceFrom (a);
    return std::abs (along.x * (p.y - a.y) - along.y * (p.x - a.x)) / length;
}

/** The points of a polyline that keep it within the tolerance (Ramer-Douglas-Peucker), in order. */
std::vector<bool> pointsToKeep (const std::vector<juce::Point<float>>& points, float tolerance)
{
    std::vector<bool> keep (points.size(), points.size() <= 2);
    if (points.size() <= 2)
        return keep;

    keep.front() = keep.back() = true;
    std::vector<std::pair<size_t, size_t>> spans { { 0, points.size() - 1 } };
    while (! spans.empty())
    {
        const auto [first, last] = spans.back();
        spans.pop_back();
        float furthest = -1.0f;
        size_t at = first;
        for (size_t i = first + 1; i < last; ++i)
            if (const float d = distanceFromLine (points[i], points[first], points[last]); d > furthest)
            {
                furthest = d;
                at = i;
            }
        if (furthest > tolerance)
        {
            keep[at] = true;
            spans.push_back ({ first, at });
            spans.push_back ({ at, last });
        }
    }
    return keep;
}

/** The dashes juce::Graphics::drawDashedLine draws for a line one pixel thick, as one path: filled at
    once they are the same pixels as its dashes filled one by one (no two dashes share a pixel: the
    gaps are wider than the edges' anti-aliasing), for one fill instead of one a dash. */
juce::Path dashedLine (juce::Line<float> line, const float* lengths, int count)
{
    juce::Path dashes;
    const juce::Point<double> delta ((line.getEnd() - line.getStart()).toDouble());
    const double total = delta.getDistanceFromOrigin();
    if (total < 0.1)
        return dashes;

    const double perPixel = 1.0 / total;
    int n = 0;
    for (double alpha = 0.0; alpha < 1.0;)
    {
        const double last = alpha;
        alpha += lengths[n] * perPixel;
        n = (n + 1) % count;
        if ((n & 1) != 0)
            dashes.addLineSegment ({ line.getStart() + (delta * last).toFloat(), line.getStart() + (delta * juce::jmin (1.0, alpha)).toFloat() }, 1.0f);
    }
    return dashes;
}

/** How far from the curve's line its drawing reaches: half the glow's 5 px, the anti-aliased edge,
    and a margin for rounding. */
constexpr float curveReach = 4.0f;

/** How many pixels a rectangle of the changed area may cover beyond what its columns need, to take in
    the next column rather than start a rectangle of its own: each costs the window system a transfer. */
constexpr float mergeAllowance = 1024.0f;
} // namespace

bool GraphView::operator== (const GraphView& other) const
{
    // Exact: any change at all must reach the screen, and at rest the values are copies of each other.
    using sorvel::exactlyEquals;
    return exactlyEquals (cutoff, other.cutoff) && exactlyEquals (resonance, other.resonance)
        && exactlyEquals (sampleRate, other.sampleRate) && nodeActive == other.nodeActive && readout == other.readout
        && nodeFocused == other.nodeFocused;
}

//==============================================================================
void ResponsePicture::setSize (int w, int h)
{
    width = w;
    height = h;
    graphAxes = ResponseAxes::forGraph (w, h);
}

void ResponsePicture::setKeepsGround (bool shouldKeep)
{
    keepsGround = shouldKeep;
    ground.forget();
}

juce::Point<float> ResponsePicture::nodePosition (const GraphView& view) const
{
    // The response at its own cutoff equals Q, so the node sits on the curve.
    const float q = 0.5f / (float) view.resonance;
    const float level = q > 0.0f ? juce::jmax (20.0f * std::log10 (q), -100.0f) : -100.0f;
    return { graphAxes.frequencyToX (view.cutoff), graphAxes.decibelsToY (level) };
}

double ResponsePicture::plottedLevelAt (double hz, const GraphView& view) const
{
    return sorvel::LowPassResponse (view.cutoff, view.resonance, view.sampleRate).levelDb (hz, floorDb);
}

float ResponsePicture::readoutTextWidth (const juce::String& text) const
{
    // The readout's font is monospaced and has no kerning, so a line is as wide as its characters'
    // advances together: each character is measured once. (The text changes with every frame of a
    // drag, and shaping it anew was most of what placing the box cost.)
    float total = 0.0f;
    for (const auto c : text)
    {
        auto known = std::find_if (readoutAdvances.begin(), readoutAdvances.end(), [c] (const auto& a) { return a.first == c; });
        if (known == readoutAdvances.end())
            known = readoutAdvances.insert (known, { c, sorvel::compat::getStringBounds (fonts->mono (10.0f), juce::String::charToString (c)).getWidth() });
        total += known->second;
    }
    return total;
}

juce::Rectangle<float> ResponsePicture::readoutBox (const GraphView& view) const
{
    const auto node = nodePosition (view);
    juce::Rectangle<float> box (node.x + 14.0f, node.y - 32.0f, readoutTextWidth (view.readout) + 16.0f, 20.0f);

    if (box.getRight() > graphAxes.plotArea().getRight() - 6.0f)
        box.setX (node.x - 14.0f - box.getWidth()); // left of the node near the right edge
    if (box.getY() < 7.0f)
        box.setY (node.y + 14.0f); // below the node near the top
    return box;
}

juce::RectangleList<int> ResponsePicture::changedArea (const GraphView& before, const GraphView& after) const
{
    using sorvel::exactlyDiffers;
    juce::RectangleList<int> area;
    if (nodePosition (before) != nodePosition (after) || before.nodeActive != after.nodeActive || before.readout != after.readout
        || before.nodeFocused != after.nodeFocused)
    {
        addNodeArea (area, before);
        addNodeArea (area, after);
    }
    if (exactlyDiffers (before.cutoff, after.cutoff) || exactlyDiffers (before.resonance, after.resonance)
        || exactlyDiffers (before.sampleRate, after.sampleRate))
    {
        const auto& earlier = curveFor (before);
        addCurveBand (area, earlier, curveFor (after)); // the second keeps the first: two are kept
    }
    return area;
}

void ResponsePicture::addNodeArea (juce::RectangleList<int>& area, const GraphView& view) const
{
    const auto node = nodePosition (view);
    const juce::Rectangle<int> bounds (width, height);
    auto add = [&] (juce::Rectangle<float> r) { area.add (r.getSmallestIntegerContainer().getIntersection (bounds)); };

    // Each with a pixel's margin: the marker's dashes are a pixel wide, the halo 26 px across.
    const auto plot = graphAxes.plotArea();
    add ({ node.x - 1.0f, plot.getY() - 1.0f, 2.0f, plot.getHeight() + 2.0f }); // the dashed marker through the node
    add (juce::Rectangle<float> (28.0f, 28.0f).withCentre (node)); // the node and its halo
    if (view.nodeActive)
        add (readoutBox (view).expanded (2.0f));
}

void ResponsePicture::addCurveBand (juce::RectangleList<int>& area, const Curve& a, const Curve& b) const
{
    // Where each line runs in each column: the lowest and highest y it takes there.
    const auto infinity = std::numeric_limits<float>::infinity();
    std::vector<float> top ((size_t) juce::jmax (width, 0), infinity), bottom ((size_t) juce::jmax (width, 0), -infinity);
    auto take = [&] (int column, float y0, float y1) {
        if (column < 0 || column >= width)
            return;
        top[(size_t) column] = juce::jmin (top[(size_t) column], y0, y1);
        bottom[(size_t) column] = juce::jmax (bottom[(size_t) column], y0, y1);
    };
    for (const auto* curve : { &a, &b })
    {
        const auto& p = curve->points;
        if (p.size() == 1)
            take ((int) std::floor (p[0].x), p[0].y, p[0].y);
        for (size_t i = 0; i + 1 < p.size(); ++i)
        {
            const auto from = p[i], to = p[i + 1];
            const float run = to.x - from.x;
            auto yAt = [&] (float x) { return run > 0.0f ? from.y + (to.y - from.y) * (x - from.x) / run : to.y; };
            for (int column = (int) std::floor (from.x); column <= (int) std::floor (to.x); ++column)
                take (column, yAt (juce::jmax (from.x, (float) column)), yAt (juce::jmin (to.x, (float) column + 1.0f)));
        }
    }

    // Each column repaints the rows the drawing of either line reaches from it or its neighbours;
    // neighbouring columns share a rectangle while it covers little more than they would alone.
    const int reach = (int) std::ceil (curveReach);
    juce::Rectangle<int> pending;
    float pendingNeeded = 0.0f; // of the pending rectangle, the pixels its columns need
    for (int column = 0; column < width; ++column)
    {
        float high = infinity, low = -infinity;
        for (int near = juce::jmax (0, column - reach); near <= juce::jmin (width - 1, column + reach); ++near)
        {
            high = juce::jmin (high, top[(size_t) near]);
            low = juce::jmax (low, bottom[(size_t) near]);
        }
        juce::Rectangle<int> band;
        if (high <= low)
        {
            const int y0 = juce::jlimit (0, height, (int) std::floor (high - curveReach));
            const int y1 = juce::jlimit (0, height, (int) std::ceil (low + curveReach));
            band = { column, y0, 1, y1 - y0 };
        }

        const auto joined = pending.isEmpty() ? band : pending.getUnion (band);
        const float needed = pendingNeeded + (float) band.getHeight();
        if (! band.isEmpty() && (float) (joined.getWidth() * joined.getHeight()) - needed <= mergeAllowance)
        {
            pending = joined;
            pendingNeeded = needed;
            continue;
        }
        area.add (pending);
        pending = band;
        pendingNeeded = (float) band.getHeight();
    }
    area.add (pending);
}

//==============================================================================
juce::Path ResponsePicture::frame() const
{
    juce::Path f;
    f.addRoundedRectangle (0.5f, 0.5f, juce::jmax ((float) width - 1.0f, 0.0f), juce::jmax ((float) height - 1.0f, 0.0f), 4.0f);
    return f;
}

void ResponsePicture::paint (juce::Graphics& g, const juce::Component& owner, const GraphView& view) const
{
    const auto outline = frame();
    const juce::Rectangle<int> bounds (width, height);

    if (! (keepsGround && ground.copyOrMake (g, owner, bounds, bounds, [this] (juce::Graphics& made) { drawGround (made); })))
        drawGround (g);

    {
        const juce::Graphics::ScopedSaveState clipped (g);
        g.reduceClipRegion (outline);
        drawCurveAndFill (g, view);
        drawNode (g, view);
        if (view.nodeActive)
            drawReadout (g, view);
    }

    // The frame over all, in four strips that share no pixel (the top and bottom ones hold the
    // corners), each stroked only where the clip meets it: through a strip, the stroke meets the few
    // rectangles of a change's area that reach the edge, not all of them.
    g.setColour (Theme::line);
    const int edge = juce::jmin (5, height / 2);
    for (const auto strip : { bounds.withHeight (edge), bounds.withTop (height - edge),
                              juce::Rectangle<int> (0, edge, juce::jmin (edge, width), height - 2 * edge),
                              juce::Rectangle<int> (width - juce::jmin (edge, width), edge, juce::jmin (edge, width), height - 2 * edge) })
        if (g.clipRegionIntersects (strip))
        {
            const juce::Graphics::ScopedSaveState within (g);
            g.reduceClipRegion (strip);
            g.strokePath (outline, juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
        }
}

void ResponsePicture::drawGround (juce::Graphics& g) const
{
    const auto outline = frame();
    g.fillAll (Theme::background);
    g.setColour (Theme::surface);
    g.fillPath (outline);

    const juce::Graphics::ScopedSaveState clipped (g);
    g.reduceClipRegion (outline);
    drawGrid (g);
    const auto plot = graphAxes.plotArea();
    const float zeroY = graphAxes.decibelsToY (0.0);
    g.setColour (Theme::line);
    const float zeroDashes[] = { 3.0f, 3.0f };
    g.drawDashedLine ({ plot.getX(), zeroY, plot.getRight(), zeroY }, zeroDashes, 2, 1.0f);
    drawAxisLabels (g);
}

void ResponsePicture::drawGrid (juce::Graphics& g) const
{
    const auto plot = graphAxes.plotArea();

    struct GridLine { double hz; bool decade; };
    for (const auto line : { GridLine { 50.0, false }, GridLine { 100.0, true }, GridLine { 200.0, false }, GridLine { 500.0, false },
                             GridLine { 1000.0, true }, GridLine { 2000.0, false }, GridLine { 5000.0, false }, GridLine { 10000.0, true } })
    {
        g.setColour (line.decade ? majorGrid : minorGrid);
        g.fillRect (juce::Rectangle<float> (graphAxes.frequencyToX (line.hz), plot.getY(), 1.0f, plot.getHeight()));
    }

    g.setColour (minorGrid);
    for (double db : { 12.0, -12.0, -24.0 })
        g.fillRect (juce::Rectangle<float> (plot.getX(), graphAxes.decibelsToY (db), plot.getWidth(), 1.0f));
}

void ResponsePicture::drawAxisLabels (juce::Graphics& g) const
{
    g.setFont (fonts->mono (9.5f));
    g.setColour (Theme::dim);

    const std::pair<const char*, double> frequencies[] = { { "100", 100.0 }, { "1K", 1000.0 }, { "10K", 10000.0 } };
    for (const auto& [text, hz] : frequencies)
        g.drawText (text, juce::Rectangle<float> (graphAxes.frequencyToX (hz) + 4.0f, 4.0f, 40.0f, 12.0f), juce::Justification::centredLeft, true);

    g.drawText ("0 dB", juce::Rectangle<float> (graphAxes.plotArea().getRight() - 46.0f, graphAxes.decibelsToY (0.0) + 3.0f, 40.0f, 12.0f),
                juce::Justification::centredRight, true);
}

void ResponsePicture::drawCurveAndFill (juce::Graphics& g, const GraphView& view) const
{
    const auto plot = graphAxes.plotArea();
    const auto& path = curvePath (view);

    auto fill = path;
    fill.lineTo (plot.getRight(), plot.getBottom() + 2.0f);
    fill.lineTo (plot.getX(), plot.getBottom() + 2.0f);
    fill.closeSubPath();
    g.setGradientFill (juce::ColourGradient (Theme::fog.withAlpha ((juce::uint8) 0x99), 0.0f, graphAxes.decibelsToY (0.0),
                                             Theme::fog.withAlpha ((juce::uint8) 0x00), 0.0f, plot.getBottom(), false));
    g.fillPath (fill);

    // The marker lies between the fill and the curve.
    const auto node = nodePosition (view);
    g.setColour (Theme::fogLight.withAlpha ((juce::uint8) 0x59));
    const float markerDashes[] = { 2.0f, 3.0f };
    g.fillPath (dashedLine ({ node.x, plot.getY(), node.x, plot.getBottom() }, markerDashes, 2));

    const juce::PathStrokeType::JointStyle curved = juce::PathStrokeType::curved;
    g.setColour (Theme::fogLight.withAlpha ((juce::uint8) 0x26));
    g.strokePath (path, juce::PathStrokeType (5.0f, curved, juce::PathStrokeType::rounded));
    g.setColour (Theme::text);
    g.strokePath (path, juce::PathStrokeType (1.75f, curved, juce::PathStrokeType::rounded));
}

void ResponsePicture::drawNode (juce::Graphics& g, const GraphView& view) const
{
    const auto node = nodePosition (view);
    if (view.nodeActive)
    {
        g.setColour (Theme::fogLight.withAlpha ((juce::uint8) 0x33));
        g.fillEllipse (juce::Rectangle<float> (26.0f, 26.0f).withCentre (node));
    }

    // The keyboard's focus: a ring inside the halo's reach, so the node's area holds it.
    if (view.nodeFocused)
    {
        g.setColour (Theme::fogLight);
        g.drawEllipse (juce::Rectangle<float> (2.0f * focusRingRadius, 2.0f * focusRingRadius).withCentre (node), 1.5f);
    }

    g.setColour (Theme::background);
    g.fillEllipse (juce::Rectangle<float> (15.0f, 15.0f).withCentre (node));
    const float dot = view.nodeActive ? 10.0f : 9.0f;
    g.setColour (Theme::text);
    g.fillEllipse (juce::Rectangle<float> (dot, dot).withCentre (node));
}

void ResponsePicture::drawReadout (juce::Graphics& g, const GraphView& view) const
{
    const auto box = readoutBox (view);

    g.setColour (Theme::background.withAlpha ((juce::uint8) 0xeb));
    g.fillRoundedRectangle (box, 3.0f);
    g.setColour (Theme::line);
    g.drawRoundedRectangle (box.getX() + 0.5f, box.getY() + 0.5f, juce::jmax (box.getWidth() - 1.0f, 0.0f), 19.0f, 3.0f, 1.0f);

    g.setFont (fonts->mono (10.0f));
    g.setColour (Theme::textSoft);
    g.drawText (view.readout, box, juce::Justification::centred, true);
}

const juce::Path& ResponsePicture::curvePath (const GraphView& view) const
{
    return curveFor (view).path;
}

const ResponsePicture::Columns& ResponsePicture::columnsFor (double sampleRate) const
{
    if (sorvel::exactlyEquals (columns.rate, sampleRate) && columns.width == width)
        return columns;

    columns.rate = sampleRate;
    columns.width = width;
    columns.x.clear();
    columns.hz.clear();
    columns.delays.clear();
    const auto plot = graphAxes.plotArea();
    const int count = juce::roundToInt (plot.getWidth());
    for (int i = 0; count > 0 && i <= count; ++i)
    {
        const float x = plot.getX() + (float) i * plot.getWidth() / (float) count;
        const double hz = graphAxes.xToFrequency (x);
        columns.x.push_back (x);
        columns.hz.push_back (hz);
        columns.delays.push_back (sorvel::LowPassResponse::delaysAt (hz, sampleRate));
    }
    return columns;
}

const ResponsePicture::Curve& ResponsePicture::curveFor (const GraphView& view) const
{
    using sorvel::exactlyEquals;
    if (const auto* kept = curves.find ([&] (const Curve& c) {
            return exactlyEquals (c.cutoff, view.cutoff) && exactlyEquals (c.resonance, view.resonance)
                && exactlyEquals (c.rate, view.sampleRate) && c.width == width && c.height == height;
        }))
        return *kept;

    auto& curve = curves.replaceOlder();
    curve.cutoff = view.cutoff;
    curve.resonance = view.resonance;
    curve.rate = view.sampleRate;
    curve.width = width;
    curve.height = height;
    curve.points.clear();
    curve.path.clear();

    const auto& at = columnsFor (view.sampleRate);
    if (at.x.empty())
        return curve; // too narrow to have a single column

    // The response at every column, then only the points that bend the line.
    const sorvel::LowPassResponse response (view.cutoff, view.resonance, view.sampleRate);
    std::vector<juce::Point<float>> points;
    points.reserve (at.x.size());
    for (size_t i = 0; i < at.x.size(); ++i)
        points.push_back ({ at.x[i], graphAxes.decibelsToY (response.levelDb (at.hz[i], at.delays[i], floorDb)) });

    const auto keep = pointsToKeep (points, straightnessTolerance);
    for (size_t i = 0; i < points.size(); ++i)
        if (keep[i])
            curve.points.push_back (points[i]);

    curve.path.startNewSubPath (curve.points.front());
    for (size_t i = 1; i < curve.points.size(); ++i)
        curve.path.lineTo (curve.points[i]);
    return curve;
}
