#include "BrandFonts.h"

#include "JuceCompat.h"

#include <BinaryData.h>

namespace
{
juce::Typeface::Ptr loadTypeface (const char* data, int size)
{
    return juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
}
} // namespace

BrandFonts::BrandFonts()
    : anton (loadTypeface (BinaryData::AntonRegular_ttf, BinaryData::AntonRegular_ttfSize)),
      cousineRegular (loadTypeface (BinaryData::CousineRegular_ttf, BinaryData::CousineRegular_ttfSize)),
      cousineBold (loadTypeface (BinaryData::CousineBold_ttf, BinaryData::CousineBold_ttfSize)),
      montserratExtraBold (loadTypeface (BinaryData::MontserratExtraBold_ttf, BinaryData::MontserratExtraBold_ttfSize))
{
}

// A typeface that could not be created (null) falls back to JUCE's default sans-serif.
juce::Font BrandFonts::fontFor (const juce::Typeface::Ptr& typeface, float pointSize)
{
    using sorvel::compat::FontOptions;
    const auto options = typeface != nullptr ? FontOptions (typeface) : FontOptions();
    return sorvel::compat::makeFont (options.withPointHeight (pointSize));
}

juce::Font BrandFonts::mono (float pointSize, float tracking) const
{
    return fontFor (cousineRegular, pointSize).withExtraKerningFactor (tracking);
}

juce::Font BrandFonts::display (float pointSize) const { return fontFor (anton, pointSize); }

juce::Font BrandFonts::brand (float pointSize) const { return fontFor (montserratExtraBold, pointSize); }
