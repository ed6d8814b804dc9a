#pragma once

#include <juce_graphics/juce_graphics.h>

/** The embedded typefaces, parsed once per process and shared by every open editor. Never created
    directly: hold a juce::SharedResourcePointer<BrandFonts>. */
class BrandFonts
{
public:
    BrandFonts();

    // Sizes are point heights: the height of the em square, whatever the face's own proportions.

    /** Cousine Regular, monospaced; tracking adds space between characters (a proportion of the height). */
    juce::Font mono (float pointSize, float tracking = 0.0f) const;
    /** Anton: the panel title. */
    juce::Font display (float pointSize) const;
    /** Montserrat ExtraBold: the maker's name. */
    juce::Font brand (float pointSize) const;

    juce::Typeface::Ptr anton, cousineRegular, cousineBold, montserratExtraBold;

private:
    // Each face's ascender over its em square, from its font file: JUCE 7 needs it to size a font
    // by its em square (see compat::makeFont).
    float antonAscender, cousineAscender, montserratAscender;

    static juce::Font fontFor (const juce::Typeface::Ptr& typeface, float ascenderPerEm, float pointSize);

    JUCE_DECLARE_NON_COPYABLE (BrandFonts)
};
