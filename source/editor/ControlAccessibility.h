#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** How the editor's controls meet screen readers (Narrator, NVDA and JAWS through UI Automation,
    VoiceOver), through JUCE's accessibility layer. Titles and help texts are the components' own
    (the panel sets them: the parameter's name, and the control's keys). */
namespace sorvel::accessibility
{
/** A control that holds one parameter (a knob, a fader, or one of the graph node's two values): a
    slider whose value is the parameter's text (as its readout shows it), with the parameter's range
    and interval. A value set through it moves the parameter inside one gesture; text set through it
    is read as a typed entry is (text without a digit, or "inf", is ignored). */
std::unique_ptr<juce::AccessibilityHandler> forSlider (juce::Component& element, juce::Slider&);

/** A value readout: editable text whose value is the readout's text. Pressing it opens its text
    field; text set through it is taken as a typed entry (enterTyped). */
std::unique_ptr<juce::AccessibilityHandler> forReadout (juce::Label&, std::function<void (const juce::String&)> enterTyped);

/** The response graph: a group whose value (read only) is what its node stands for, the cutoff's
    and the resonance's texts; the node's two values are its children (NodeValue). */
std::unique_ptr<juce::AccessibilityHandler> forGraph (juce::Component& graph, juce::Slider& cutoff, juce::Slider& resonance);

/** Tells screen readers that an element's value changed (its text, or what it stands for). */
void valueChanged (juce::Component&);

/** One of the graph node's values, as an element of its own inside the graph: it covers the graph,
    draws nothing and takes no mouse and no keyboard focus (the graph takes the node's keys); it says
    when its value changes, as a slider does, and so does the graph. */
class NodeValue : public juce::Component, private juce::Slider::Listener
{
public:
    NodeValue (juce::Slider&, const juce::String& title);
    ~NodeValue() override;

    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    void sliderValueChanged (juce::Slider*) override;

    juce::Slider& slider;

    JUCE_DECLARE_NON_COPYABLE (NodeValue)
};
} // namespace sorvel::accessibility
