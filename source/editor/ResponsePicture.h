#pragma once

#include "BrandFonts.h"
#include "KeptPicture.h"
#include "ResponseAxes.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** What the response graph shows: the filter's setting and the rate it runs at, and whether the node
    is active (hovered or dragged), when it wears a halo and the readout beside it. */
struct GraphView
{
    double cutoff = 0.0, resonance = 0.0, sampleRate = 0.0;
    bool nodeActive = false;
    juce::String readout; // the parameters' own texts, shown beside an active node

    bool operator== (const GraphView& other) const;
};

/** Draws the response graph: a ground with its grid, 0 dB line and labels (kept, see KeptPicture),
    then the curve with its glow and the fill below it, the dashed marker through the node, the node
    and its readout, and the frame over all. It also says which pixels a view's moving parts cover. */
class ResponsePicture
{
public:
    static constexpr double floorDb = -36.0; // the lowest level drawn, below the plot

    void setSize (int width, int height);
    const ResponseAxes& axes() const { return graphAxes; }

    juce::Point<float> nodePosition (const GraphView&) const;
    juce::Rectangle<float> readoutBox (const GraphView&) const;
    /** The level the curve is drawn at for a frequency, in dB (floored). */
    double plottedLevelAt (double hz, const GraphView&) const;
    /** The curve as drawn: the plotted level at every column, less the points that do not bend it. */
    const juce::Path& curvePath (const GraphView&) const;

    /** What changes with the view (the curve and the fill below it, the node with its marker and
        readout); the rest is the ground. */
    juce::RectangleList<int> movingArea (const GraphView&) const;

    /** `owner` is the component the graph fills, for where its pixels land on the device. */
    void paint (juce::Graphics&, const juce::Component& owner, const GraphView&) const;

    /** Whether the ground is kept and copied (the default); off, every paint draws it: a picture to
        compare the copies against. */
    void setKeepsGround (bool shouldKeep);

private:
    void drawGround (juce::Graphics&) const;
    void drawGrid (juce::Graphics&) const;
    void drawAxisLabels (juce::Graphics&) const;
    void drawCurveAndFill (juce::Graphics&, const GraphView&) const;
    void drawNode (juce::Graphics&, const GraphView&) const;
    void drawReadout (juce::Graphics&, const GraphView&) const;
    juce::Path frame() const;

    int width = 0, height = 0;
    ResponseAxes graphAxes = ResponseAxes::forGraph (0, 0);
    juce::SharedResourcePointer<BrandFonts> fonts;

    bool keepsGround = true;
    mutable sorvel::editor::KeptPicture<juce::Rectangle<int>> ground { juce::Image::RGB };

    // The curve for a view, built once for each change of setting or size rather than for each paint.
    struct Curve { double cutoff = -1.0, resonance = -1.0, rate = -1.0; int width = -1, height = -1; juce::Path path; };
    mutable Curve curve;
};
