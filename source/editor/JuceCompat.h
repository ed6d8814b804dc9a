#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The few font and frame-clock calls that differ between JUCE 7 and JUCE 8. On JUCE 8 these are JUCE's own; on JUCE 7
    a minimal stand-in with the same meaning is used. */
namespace sorvel::compat
{
#if JUCE_MAJOR_VERSION >= 8

/** A font whose em square is pointHeight tall: JUCE 8's own meaning of a point height. */
inline juce::Font makeFont (const juce::Typeface::Ptr& face, float pointHeight, float ascenderPerEm)
{
    juce::ignoreUnused (ascenderPerEm);
    const auto options = face != nullptr ? juce::FontOptions (face) : juce::FontOptions();
    return juce::Font (options.withPointHeight (pointHeight));
}

/** The advance width of a line of text. */
inline float getStringWidth (const juce::Font& font, const juce::String& text)
{
    return juce::GlyphArrangement::getStringWidth (font, text);
}

inline juce::Rectangle<float> getStringBounds (const juce::Font& font, const juce::String& text)
{
    return juce::GlyphArrangement::getStringBounds (font, text);
}

inline juce::VBlankAttachment attachVBlank (juce::Component* component, std::function<void (double)> callback)
{
    return { component, std::move (callback) };
}

#else

/** A font whose em square is pointHeight tall, as JUCE 8 makes it. JUCE 7's point height is the
    height of the face's ascender instead, which makes every face a different size for the same number;
    asking it for an ascender of pointHeight times the face's own ascender-to-em ratio (from the font
    file) gives the em square JUCE 8 gives. Without a face, JUCE's default one is used as it comes. */
inline juce::Font makeFont (const juce::Typeface::Ptr& face, float pointHeight, float ascenderPerEm)
{
    if (face == nullptr || ! (ascenderPerEm > 0.0f))
        return juce::Font().withPointHeight (pointHeight);
    return juce::Font (face).withPointHeight (pointHeight * ascenderPerEm);
}

/** The advance width of a line of text. */
inline float getStringWidth (const juce::Font& font, const juce::String& text)
{
    return font.getStringWidthFloat (text);
}

inline juce::Rectangle<float> getStringBounds (const juce::Font& font, const juce::String& text)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    return glyphs.getBoundingBox (0, -1, true);
}

/** JUCE 7's vertical-blank callback has no timestamp; the high-resolution clock stands in for it. */
inline juce::VBlankAttachment attachVBlank (juce::Component* component, std::function<void (double)> callback)
{
    return { component, [callback = std::move (callback)] { callback (juce::Time::getMillisecondCounterHiRes() * 0.001); } };
}

#endif
} // namespace sorvel::compat
