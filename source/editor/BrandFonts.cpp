/*
 * Builds the editor's fonts from font files embedded in the binary. The constructor turns the
 * bytes into typefaces and reads ascender ratios from the same bytes, so later calls parse
 * nothing. The methods that return a font pair a face with its own ratio and go through fontFor to
 * compat::makeFont.
 */
#include "BrandFonts.h"

#include "FontFileMetrics.h"
#include "compat/JuceCompatGui.h"

#include <BinaryData.h>

namespace
{
juce::Typeface::Ptr loadTypeface (const char* data, int size)
{
    return juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
}

float ascenderPerEm (const char* data, int size)
{
    const auto metrics = sorvel::readFontFileMetrics (data, (size_t) size);
    // Unreadable metrics become 0, which makeFont on JUCE 7 answers with the default font; on JUCE
    // 8 the ratio is ignored.
    return metrics ? metrics->ascenderPerEm() : 0.0f;
}
} // namespace

BrandFonts::BrandFonts()
    : anton (loadTypeface (BinaryData::AntonRegular_ttf, BinaryData::AntonRegular_ttfSize)),
      cousineRegular (loadTypeface (BinaryData::CousineRegular_ttf, BinaryData::CousineRegular_ttfSize)),
      cousineBold (loadTypeface (BinaryData::CousineBold_ttf, BinaryData::CousineBold_ttfSize)),
      montserratExtraBold (loadTypeface (BinaryData::MontserratExtraBold_ttf, BinaryData::MontserratExtraBold_ttfSize)),
      antonAscender (ascenderPerEm (BinaryData::AntonRegular_ttf, BinaryData::AntonRegular_ttfSize)),
      cousineAscender (ascenderPerEm (BinaryData::CousineRegular_ttf, BinaryData::CousineRegular_ttfSize)),
      montserratAscender (ascenderPerEm (BinaryData::MontserratExtraBold_ttf, BinaryData::MontserratExtraBold_ttfSize))
{
}

// A typeface that could not be created (null) falls back to JUCE's default sans-serif.
juce::Font BrandFonts::fontFor (const juce::Typeface::Ptr& typeface, float ascenderPerEm, float pointSize)
{
    // The ratio must belong to the same face: on JUCE 7, a size of 10 with a ratio of 1.2 asks for
    // a point height of 12.
    return sorvel::compat::makeFont (typeface, pointSize, ascenderPerEm);
}

juce::Font BrandFonts::mono (float pointSize, float tracking) const
{
    return fontFor (cousineRegular, cousineAscender, pointSize).withExtraKerningFactor (tracking);
}

juce::Font BrandFonts::display (float pointSize) const { return fontFor (anton, antonAscender, pointSize); }

juce::Font BrandFonts::brand (float pointSize) const { return fontFor (montserratExtraBold, montserratAscender, pointSize); }
