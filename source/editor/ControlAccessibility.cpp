#include "ControlAccessibility.h"

#include "KeyRun.h"
#include "ValueReadout.h"

namespace sorvel::accessibility
{
namespace
{
class SliderValue final : public juce::AccessibilityValueInterface
{
public:
    explicit SliderValue (juce::Slider& s) : slider (s) {}

    bool isReadOnly() const override { return ! slider.isEnabled(); }
    double getCurrentValue() const override { return slider.getValue(); }
    juce::String getCurrentValueAsString() const override { return slider.getTextFromValue (slider.getValue()); }

    void setValue (double newValue) override
    {
        if (isReadOnly())
            return;
        KeyRun::endAnyOn (slider);
        const juce::Slider::ScopedDragNotification gesture (slider);
        slider.setValue (newValue, juce::sendNotificationSync);
    }

    void setValueAsString (const juce::String& text) override
    {
        if (ValueReadout::isValueText (text))
            setValue (slider.getValueFromText (text.trim()));
    }

    AccessibleValueRange getRange() const override
    {
        return { { slider.getMinimum(), slider.getMaximum() }, slider.getInterval() };
    }

private:
    juce::Slider& slider;
};

class ReadoutValue final : public juce::AccessibilityTextValueInterface
{
public:
    ReadoutValue (juce::Label& l, std::function<void (const juce::String&)> enter) : label (l), enterTyped (std::move (enter)) {}

    bool isReadOnly() const override { return ! label.isEnabled(); }
    juce::String getCurrentValueAsString() const override { return label.getText(); }
    void setValueAsString (const juce::String& text) override
    {
        if (! isReadOnly())
            enterTyped (text);
    }

private:
    juce::Label& label;
    std::function<void (const juce::String&)> enterTyped;
};

class ReadoutHandler final : public juce::AccessibilityHandler
{
public:
    ReadoutHandler (juce::Label& l, std::function<void (const juce::String&)> enter)
        : AccessibilityHandler (l, juce::AccessibilityRole::editableText,
                                juce::AccessibilityActions().addAction (juce::AccessibilityActionType::press, [&l] { l.showEditor(); }),
                                { std::make_unique<ReadoutValue> (l, std::move (enter)) }),
          label (l)
    {
    }

    // While the text field is open, the focus passes through to it (it is the readout's child).
    juce::AccessibleState getCurrentState() const override
    {
        return label.isBeingEdited() ? juce::AccessibleState() : AccessibilityHandler::getCurrentState();
    }

private:
    juce::Label& label;
};

/** What the node stands for, as the graph's own value: both texts, the parameters' own words. */
class GraphValue final : public juce::AccessibilityTextValueInterface
{
public:
    GraphValue (juce::Slider& c, juce::Slider& r) : cutoff (c), resonance (r) {}

    bool isReadOnly() const override { return true; }
    juce::String getCurrentValueAsString() const override
    {
        return cutoff.getTextFromValue (cutoff.getValue()) + ", Q " + resonance.getTextFromValue (resonance.getValue());
    }
    void setValueAsString (const juce::String&) override {}

private:
    juce::Slider& cutoff;
    juce::Slider& resonance;
};
} // namespace

std::unique_ptr<juce::AccessibilityHandler> forSlider (juce::Component& element, juce::Slider& slider)
{
    return std::make_unique<juce::AccessibilityHandler> (element, juce::AccessibilityRole::slider, juce::AccessibilityActions(),
                                                         juce::AccessibilityHandler::Interfaces { std::make_unique<SliderValue> (slider) });
}

std::unique_ptr<juce::AccessibilityHandler> forReadout (juce::Label& readout, std::function<void (const juce::String&)> enterTyped)
{
    return std::make_unique<ReadoutHandler> (readout, std::move (enterTyped));
}

std::unique_ptr<juce::AccessibilityHandler> forGraph (juce::Component& graph, juce::Slider& cutoff, juce::Slider& resonance)
{
    return std::make_unique<juce::AccessibilityHandler> (graph, juce::AccessibilityRole::group, juce::AccessibilityActions(),
                                                         juce::AccessibilityHandler::Interfaces { std::make_unique<GraphValue> (cutoff, resonance) });
}

void valueChanged (juce::Component& element)
{
    if (auto* handler = element.getAccessibilityHandler())
        handler->notifyAccessibilityEvent (juce::AccessibilityEvent::valueChanged);
}

//==============================================================================
NodeValue::NodeValue (juce::Slider& s, const juce::String& title) : slider (s)
{
    setTitle (title);
    setInterceptsMouseClicks (false, false);
    setWantsKeyboardFocus (false);
    setPaintingIsUnclipped (true); // it draws nothing: the graph's paints need no clip for it
    slider.addListener (this);
}

NodeValue::~NodeValue()
{
    slider.removeListener (this);
}

std::unique_ptr<juce::AccessibilityHandler> NodeValue::createAccessibilityHandler()
{
    return forSlider (*this, slider);
}

void NodeValue::sliderValueChanged (juce::Slider*)
{
    valueChanged (*this);
    if (auto* graph = getParentComponent())
        valueChanged (*graph);
}
} // namespace sorvel::accessibility
