#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The value text under a control, in the parameter's own words. Double-click to type a value; text
    without a digit (or "inf") is rejected and the shown value comes back. */
class ValueReadout : public juce::Label, private juce::Slider::Listener
{
public:
    explicit ValueReadout (juce::Slider& sliderToShow);
    ~ValueReadout() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

    /** A typed entry, as the text field gives it (or a screen reader): taken when isValueText, inside
        one gesture; the parameter's own text for the value is shown afterwards either way. */
    void enter (const juce::String& typed);

    /** Whether text can be a value: it has a digit, or says "inf" (how silence is typed into the
        output gain, which has no digit). */
    static bool isValueText (const juce::String&);

    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

protected:
    void textWasEdited() override;

private:
    void sliderValueChanged (juce::Slider*) override;
    void refreshText();

    juce::Slider& slider;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ValueReadout)
};
