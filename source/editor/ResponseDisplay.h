#pragma once

#include "ControlAccessibility.h"
#include "NodeDrag.h"
#include "ResponseGlide.h"
#include "ResponsePicture.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The filter's magnitude response on a log-frequency axis, with one node standing for cutoff (x) and
    resonance (its height: the response at the cutoff equals Q), dragged to move both (NodeDrag). Knob
    turns and automation animate the curve with a glide (ResponseGlide); a change repaints the pixels
    that differ between what was shown and what is shown now, and at rest nothing repaints. The
    picture itself is ResponsePicture's. */
class ResponseDisplay : public juce::Component
{
public:
    /** sampleRate gives the rate the filter runs at (0 before a host has prepared it). */
    ResponseDisplay (std::function<double()> sampleRate, juce::Slider& cutoffSlider, juce::Slider& resonanceSlider);
    ~ResponseDisplay() override;

    void resetToDefaults() { drag.resetToDefaults(); } // the next frames glide to the defaults
    void moveNodeTo (juce::Point<float> position);

    /** One frame of the window's vertical-blank clock (seconds), from whoever owns the display:
        glides the displayed values towards the sliders and repaints only when the picture would
        change. */
    void onVerticalBlank (double timestampSeconds);

    /** The values the graph shows now (they trail the sliders while gliding). */
    double getDisplayedCutoff() const { return glide.cutoff(); }
    double getDisplayedResonance() const { return glide.resonance(); }
    /** How many changes the graph has asked to repaint so far (each as the area that differs). */
    int repaintsAsked() const { return changesShown; }

    juce::Point<float> nodePosition() const { return picture.nodePosition (view()); }
    juce::Rectangle<float> readoutBox() const { return picture.readoutBox (view()); }
    float frequencyToX (double hz) const { return picture.axes().frequencyToX (hz); }
    float decibelsToY (double db) const { return picture.axes().decibelsToY (db); }
    double xToFrequency (float x) const { return picture.axes().xToFrequency (x); }
    double yToDecibels (float y) const { return picture.axes().yToDecibels (y); }
    /** The level the curve is drawn at for a frequency, in dB (floored at floorDb). */
    double plottedLevelAt (double hz) const { return picture.plottedLevelAt (hz, view()); }

    /** Whether the node wears the keyboard's focus ring (while the keyboard is used and the graph has
        the focus: the panel says). */
    void setShowsFocus (bool shouldShow);
    bool showsFocus() const { return focusShown; }

    /** The node's keys in words, for screen readers: the graph's help and its two values'. */
    void setKeysHelp (const juce::String&);

    /** For screen readers: a group whose value is both of the node's texts, holding the node's two
        values as elements of their own (ControlAccessibility). */
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    /** Whether the ground, grid and labels are drawn once and then copied (the default). Off, every
        paint draws them: a picture to compare the copies against. */
    void setKeepsStaticLayer (bool shouldKeep) { picture.setKeepsGround (shouldKeep); }

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    static constexpr float nodeGrabRadius = 12.0f;
    static constexpr double floorDb = ResponsePicture::floorDb;

private:
    GraphView view() const;
    double currentSampleRate() const;
    bool isOverNode (juce::Point<float> position) const;
    void setNodeHovered (bool shouldBeHovered);
    /** Repaints what changed since the last request: the pixels that differ between the view then
        and now. */
    void showChanges();

    std::function<double()> filterSampleRate;
    juce::Slider& cutoffSlider;
    juce::Slider& resonanceSlider;

    ResponsePicture picture;
    ResponseGlide glide;
    GraphView shown; // what the repaints asked for so far show
    int changesShown = 0;
    bool nodeHovered = false;

    NodeDrag drag; // after the sliders' users: ends its gestures first
    bool focusShown = false;

    // The node's two values for screen readers, over the graph.
    sorvel::accessibility::NodeValue cutoffValue, resonanceValue;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ResponseDisplay)
};
