#pragma once

#include <juce_graphics/juce_graphics.h>

/** The embedded typefaces, parsed once per process and shared by every open editor. Never created
    directly: hold a juce::SharedResourcePointer<BrandFonts>. */
class BrandFonts
{
public:
    BrandFonts();

    /** Cousine Regular, monospaced; tracking adds space between characters (a proportion of the height). */
    juce::Font mono (float pointSize, float tracking = 0.0f) const;
    /** Anton: the panel title. */
    juce::Font display (float pointSize) const;
    /** Montserrat ExtraBold: the maker's name. */
    juce::Font brand (float pointSize) const;

    juce::Typeface::Ptr anton, cousineRegular, cousineBold, montserratExtraBold;

private:
    static juce::Font fontFor (const juce::Typeface::Ptr& typeface, float pointSize);

    JUCE_DECLARE_NON_COPYABLE (BrandFonts)
};
