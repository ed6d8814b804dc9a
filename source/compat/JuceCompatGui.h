#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The font, text-measuring and frame-clock calls that differ between JUCE versions. Where a JUCE
    version has the call, it is JUCE's own; before that, a minimal stand-in with the same meaning.
    Each gate is the release that brought the call: FontOptions and point heights in the em square
    8.0.0, GlyphArrangement's static text measures 8.0.2 (Font's own were deprecated then), the
    vertical-blank callback with a timestamp 8.0.4. */
namespace sorvel::compat
{
/** A font whose em square is pointHeight tall: JUCE 8's own meaning of a point height, and JUCE 7's
    on Windows (GDI sizes its faces by the em square) and macOS (CoreText's point size is the em).
    JUCE 7 on Linux loads a face into a CustomTypeface, whose point height is the height of the face's
    ascender instead, which makes every face a different size for the same number; asking it for an
    ascender of pointHeight times the face's own ascender-to-em ratio (from the font file) gives the
    em square the others give. Without a face, JUCE's default one is used as it comes. */
inline juce::Font makeFont (const juce::Typeface::Ptr& face, float pointHeight, [[maybe_unused]] float ascenderPerEm)
{
#if JUCE_MAJOR_VERSION >= 8
    const auto options = face != nullptr ? juce::FontOptions (face) : juce::FontOptions();
    return juce::Font (options.withPointHeight (pointHeight));
#elif JUCE_LINUX || JUCE_BSD
    if (face == nullptr || ! (ascenderPerEm > 0.0f))
        return juce::Font().withPointHeight (pointHeight);
    return juce::Font (face).withPointHeight (pointHeight * ascenderPerEm);
#else
    return (face != nullptr ? juce::Font (face) : juce::Font()).withPointHeight (pointHeight);
#endif
}

/** The advance width of a line of text. */
inline float getStringWidth (const juce::Font& font, const juce::String& text)
{
#if JUCE_VERSION >= 0x080002
    return juce::GlyphArrangement::getStringWidth (font, text);
#else
    return font.getStringWidthFloat (text);
#endif
}

/** The bounds of a line of text's glyphs, drawn from (0, 0). */
inline juce::Rectangle<float> getStringBounds (const juce::Font& font, const juce::String& text)
{
#if JUCE_VERSION >= 0x080002
    return juce::GlyphArrangement::getStringBounds (font, text);
#else
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    return glyphs.getBoundingBox (0, -1, true);
#endif
}

/** A vertical-blank callback given the frame's time in seconds; before 8.0.4 the callback has no
    timestamp, and the high-resolution clock stands in for it. */
inline juce::VBlankAttachment attachVBlank (juce::Component* component, std::function<void (double)> callback)
{
#if JUCE_VERSION >= 0x080004
    return { component, std::move (callback) };
#else
    return { component, [callback = std::move (callback)] { callback (juce::Time::getMillisecondCounterHiRes() * 0.001); } };
#endif
}
} // namespace sorvel::compat
