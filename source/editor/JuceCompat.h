#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The few font and frame-clock calls that differ between JUCE 7 and JUCE 8. On JUCE 8 these are JUCE's own; on JUCE 7
    a minimal stand-in with the same meaning is used. */
namespace sorvel::compat
{
#if JUCE_MAJOR_VERSION >= 8

using FontOptions = juce::FontOptions;

inline juce::Font makeFont (const FontOptions& options) { return juce::Font (options); }

inline juce::Rectangle<float> getStringBounds (const juce::Font& font, const juce::String& text)
{
    return juce::GlyphArrangement::getStringBounds (font, text);
}

inline juce::VBlankAttachment attachVBlank (juce::Component* component, std::function<void (double)> callback)
{
    return { component, std::move (callback) };
}

#else

/** The part of JUCE 8's juce::FontOptions this code uses: a typeface and a height in points. */
class FontOptions
{
public:
    FontOptions() = default;
    explicit FontOptions (juce::Typeface::Ptr face) : typeface (std::move (face)) {}

    [[nodiscard]] FontOptions withPointHeight (float height) const
    {
        auto copy = *this;
        copy.pointHeight = height;
        return copy;
    }

    juce::Typeface::Ptr typeface;
    float pointHeight = 12.0f;
};

inline juce::Font makeFont (const FontOptions& options)
{
    const juce::Font base = options.typeface != nullptr ? juce::Font (options.typeface) : juce::Font();
    return base.withPointHeight (options.pointHeight);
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
