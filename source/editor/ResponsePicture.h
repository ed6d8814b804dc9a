#pragma once

#include "BrandFonts.h"
#include "KeptPicture.h"
#include "ResponseAxes.h"
#include "dsp/LowPassResponse.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <utility>
#include <vector>

/** What the response graph shows: the filter's setting and the rate it runs at, whether the node is
    active (hovered or dragged), when it wears a halo and the readout beside it, and whether the
    keyboard's focus is shown on it. */
struct GraphView
{
    double cutoff = 0.0, resonance = 0.0, sampleRate = 0.0;
    bool nodeActive = false;
    juce::String readout; // the parameters' own texts, shown beside an active node
    bool nodeFocused = false; // the keyboard is on the node: a ring round it

    bool operator== (const GraphView& other) const;
};

/** Draws the response graph: a ground with its grid, 0 dB line and labels (kept, see KeptPicture),
    then the curve with its glow and the fill below it, the dashed marker through the node, the node
    and its readout, and the frame over all. It also says which pixels differ between two views. */
class ResponsePicture
{
public:
    static constexpr double floorDb = -36.0; // the lowest level drawn, below the plot
    static constexpr float focusRingRadius = 11.0f; // round the node while the keyboard is on it

    void setSize (int width, int height);
    const ResponseAxes& axes() const { return graphAxes; }

    juce::Point<float> nodePosition (const GraphView&) const;
    juce::Rectangle<float> readoutBox (const GraphView&) const;
    /** The level the curve is drawn at for a frequency, in dB (floored). */
    double plottedLevelAt (double hz, const GraphView&) const;
    /** The curve as drawn: the plotted level at every column, less the points that do not bend it. */
    const juce::Path& curvePath (const GraphView&) const;

    /** Every pixel that differs between the pictures of two views: the band between their curves
        (with the glow, and the fill between them; below both curves the fill is the same), and the
        node with its marker and readout of each. A few rectangles, each hugging the curves. */
    juce::RectangleList<int> changedArea (const GraphView& before, const GraphView& after) const;

    /** `owner` is the component the graph fills, for where its pixels land on the device. */
    void paint (juce::Graphics&, const juce::Component& owner, const GraphView&) const;

    /** Whether the ground is kept and copied (the default); off, every paint draws it: a picture to
        compare the copies against. */
    void setKeepsGround (bool shouldKeep);

private:
    struct Curve
    {
        double cutoff = -1.0, resonance = -1.0, rate = -1.0;
        int width = -1, height = -1;
        std::vector<juce::Point<float>> points; // the kept points, left to right
        juce::Path path;
    };

    /** The frequency of each column of the plot and its unit delays, for one width and rate: the
        curve of every setting is drawn at these. */
    struct Columns
    {
        double rate = -1.0;
        int width = -1;
        std::vector<float> x;
        std::vector<double> hz;
        std::vector<sorvel::LowPassResponse::Delays> delays;
    };

    const Curve& curveFor (const GraphView&) const;
    const Columns& columnsFor (double sampleRate) const;
    float readoutTextWidth (const juce::String&) const;
    void addNodeArea (juce::RectangleList<int>&, const GraphView&) const;
    void addCurveBand (juce::RectangleList<int>&, const Curve&, const Curve&) const;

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

    /** The last two of something made for a view: a change is measured from the view before to the
        view after, and the newer is then drawn. */
    template <typename Item>
    struct LastTwo
    {
        template <typename Matches>
        Item* find (Matches&& matches)
        {
            for (const size_t i : { newest, 1 - newest })
                if (matches (items[i]))
                {
                    newest = i;
                    return &items[i];
                }
            return nullptr;
        }

        Item& replaceOlder()
        {
            newest = 1 - newest;
            return items[newest];
        }

        std::array<Item, 2> items {};
        size_t newest = 0;
    };

    // Each view's curve is built once, not for every paint; each character of the readout is measured
    // once.
    mutable LastTwo<Curve> curves;
    mutable Columns columns;
    mutable std::vector<std::pair<juce::juce_wchar, float>> readoutAdvances;
};
