#pragma once

#include "BrandFonts.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The editor's look-and-feel: palette colours on the stock labels and text editors, the embedded
    monospaced face as the default typeface, and a two-stroke resize grip. */
class SorvelLookAndFeel : public juce::LookAndFeel_V4
{
public:
    SorvelLookAndFeel();
    ~SorvelLookAndFeel() override = default;

    void drawCornerResizer (juce::Graphics&, int w, int h, bool isMouseOver, bool isMouseDragging) override;

private:
    juce::SharedResourcePointer<BrandFonts> fonts;

    JUCE_DECLARE_NON_COPYABLE (SorvelLookAndFeel)
};
