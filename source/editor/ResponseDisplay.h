#pragma once

#include "BrandFonts.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

/** The filter's magnitude response on a log-frequency axis, with one node standing for cutoff (x) and
    resonance (its height: the response at the cutoff equals Q). Dragging the node moves both
    parameters through their sliders, each in one host gesture. Knob turns and automation animate the
    curve with a 40 ms glide in log-frequency; at rest nothing repaints. */
class ResponseDisplay : public juce::Component
{
public:
    /** sampleRate gives the rate the filter runs at (0 before a host has prepared it). */
    ResponseDisplay (std::function<double()> sampleRate, juce::Slider& cutoffSlider, juce::Slider& resonanceSlider);
    ~ResponseDisplay() override;

    void resetToDefaults();
    void moveNodeTo (juce::Point<float> position);

    /** One frame of the vertical-blank clock (seconds): glides the displayed values towards the
        sliders and repaints only when the picture would change. Public so frame times can be fed in. */
    void onVerticalBlank (double timestampSeconds);

    /** The values the graph shows now (they trail the sliders while gliding). */
    double getDisplayedCutoff() const { return displayedCutoff; }
    double getDisplayedResonance() const { return displayedResonance; }
    /** Whether the next frame has anything new to show compared with the last paint. */
    bool isOutOfDate() const;

    /** Where the picture changes with the values shown (the curve and the fill below it, the node with
        its marker and readout); the rest is the kept ground. A change repaints this area as last
        painted and as it is now. */
    juce::RectangleList<int> movingArea() const;

    juce::Point<float> nodePosition() const;
    juce::Rectangle<float> readoutBox() const;
    float frequencyToX (double hz) const;
    float decibelsToY (double db) const;
    double xToFrequency (float x) const;
    double yToDecibels (float y) const;
    /** The level the curve is drawn at for a frequency, in dB (floored at -36). */
    double plottedLevelAt (double hz) const;

    /** Whether the ground, grid and labels are drawn once and then copied (the default). Off, every
        paint draws them: a picture to compare the copies against. */
    void setKeepsStaticLayer (bool shouldKeep) { keepsStaticLayer = shouldKeep; staticLayer = {}; }

    static double magnitudeAt (double hz, double cutoff, double q, double sampleRate);

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    static constexpr float nodeGrabRadius = 12.0f;
    static constexpr double topDb = 18.0, bottomDb = -30.0, floorDb = -36.0;
    static constexpr double lowestHz = 20.0;
    static constexpr double glideSeconds = 0.04;

private:
    juce::Rectangle<float> plotArea() const;
    double currentSampleRate() const;
    bool isOverNode (juce::Point<float> position) const;
    void setNodeHovered (bool shouldBeHovered);
    juce::String readoutText() const;
    juce::Rectangle<float> readoutBoxFor (const juce::String& text) const;

    void drawStaticLayer (juce::Graphics&, const juce::Path& frame) const;
    bool drawStaticLayerFromCache (juce::Graphics&, const juce::Path& frame);
    void drawGrid (juce::Graphics&) const;
    void drawAxisLabels (juce::Graphics&) const;
    const juce::Path& curvePath() const;
    void repaintMovingArea();
    void drawReadout (juce::Graphics&) const;

    std::function<double()> filterSampleRate;

    // What does not move (the ground, grid and labels), kept at the scale it was last drawn at.
    juce::Image staticLayer;
    float staticLayerScale = 0.0f;
    bool keepsStaticLayer = true;

    juce::Slider& cutoffSlider;
    juce::Slider& resonanceSlider;
    juce::SharedResourcePointer<BrandFonts> fonts;

    double displayedCutoff, displayedResonance;
    double paintedCutoff = 0.0, paintedResonance = 0.0, paintedSampleRate = 0.0;
    double lastFrameTime = 0.0;
    juce::RectangleList<int> paintedMovingArea;

    // The curve for the values shown, built once for each change rather than for each paint.
    struct Curve { double cutoff = -1.0, resonance = -1.0, rate = -1.0; int width = -1, height = -1; juce::Path path; };
    mutable Curve curveCache;
    bool dragging = false;
    bool nodeHovered = false;
    juce::Point<float> dragOffset;

    std::optional<juce::Slider::ScopedDragNotification> cutoffGesture;
    std::optional<juce::Slider::ScopedDragNotification> resonanceGesture;
    juce::VBlankAttachment vblank;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ResponseDisplay)
};
