// What the controls look like, checked pixel by pixel at known values, and the look-and-feel's fonts,
// colours and resize grip.

#include "EditorHarness.h"
#include "RepaintRecorder.h"
#include "FontFileAdvances.h"

#include "editor/BrandFonts.h"
#include "editor/CachedDropShadow.h"
#include "editor/Fader.h"
#include "compat/JuceCompatGui.h"
#include "editor/Knob.h"
#include "editor/SorvelLookAndFeel.h"
#include "editor/Theme.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

#include <functional>

using namespace sorvel::test;

namespace
{
constexpr int tolerance = 24; // anti-aliasing at the edges of thin strokes

juce::Colour at (const juce::Image& image, float x, float y) { return image.getPixelAt ((int) x, (int) y); }

/** A point on the knob at the given angle (clockwise from twelve o'clock) and radius. */
juce::Point<float> onKnob (float angle, float radius)
{
    return { 54.0f + radius * std::sin (angle), 54.0f - radius * std::cos (angle) };
}

bool anyPixelNear (const juce::Image& image, juce::Colour colour)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() == 255 && distance (image.getPixelAt (x, y), colour) < 8)
                return true;
    return false;
}

constexpr float pi = juce::MathConstants<float>::pi;
constexpr float startAngle = pi * 1.25f, endAngle = pi * 2.75f;
constexpr float arcRadius = 52.0f;           // R - 2 at 108 px
constexpr float pointerRadius = 0.625f * 42; // halfway along the pointer (45 % to 80 % of r = R - 12)
} // namespace

TEST (ControlDrawing, KnobArcAndPointer)
{
    Knob knob;
    knob.setBounds (0, 0, 108, 108);
    knob.setRange (0.0, 1.0, 0.0);

    struct Case { double value; bool arcAtTop; float pointerAngle; };
    const Case cases[] = {
        { 0.0, false, startAngle },
        { 0.5, true, 2.0f * pi },
        { 1.0, true, endAngle },
    };

    for (const auto& c : cases)
    {
        knob.setValue (c.value, juce::dontSendNotification);
        const auto image = render (knob);
        const auto top = at (image, 54.0f, 2.5f);
        EXPECT_LT (distance (top, c.arcAtTop ? Theme::fogLight : Theme::line), tolerance) << c.value;

        const auto tip = onKnob (c.pointerAngle, pointerRadius);
        EXPECT_LT (distance (at (image, tip.x, tip.y), Theme::text), tolerance) << c.value;
        const auto opposite = onKnob (c.pointerAngle + pi, pointerRadius);
        EXPECT_GT (distance (at (image, opposite.x, opposite.y), Theme::text), 100) << c.value;
    }

    knob.setValue (0.0, juce::dontSendNotification);
    EXPECT_FALSE (anyPixelNear (render (knob), Theme::fogLight)) << "no value arc at proportion 0";
    knob.setValue (0.001, juce::dontSendNotification);
    EXPECT_TRUE (anyPixelNear (render (knob), Theme::fogLight)) << "the arc appears as soon as the value leaves 0";
}

TEST (ControlDrawing, InvertedKnobAtItsMinimumShowsAFullArc)
{
    Knob knob;
    knob.setBounds (0, 0, 108, 108);
    knob.setRange (0.1, 0.99, 0.01);
    knob.setValue (0.1, juce::dontSendNotification);
    knob.setInverted (true);

    const auto image = render (knob);
    const auto nearEnd = onKnob (endAngle - 0.05f, arcRadius);
    EXPECT_LT (distance (at (image, nearEnd.x, nearEnd.y), Theme::fogLight), tolerance);
    const auto tip = onKnob (endAngle, pointerRadius);
    EXPECT_LT (distance (at (image, tip.x, tip.y), Theme::text), tolerance);
}

// The kept shadow must be JUCE's shadow of the whole shape, pixel for pixel: at the window's scales
// (whole, halves, and others, as a resized window gives), and when a paint covers only part of it
// (where a copy can be made, that part of the whole: JUCE itself would blur only that part).
TEST (ControlDrawing, CachedShadowDrawsJucesShadowPixelForPixel)
{
    struct Case { const char* name; float scale; juce::Point<int> offset; juce::Rectangle<int> firstClip, secondClip; };
    const juce::Rectangle<int> whole (0, 0, 108, 108);
    const Case cases[] = {
        { "design size", 1.0f, {}, whole, whole },
        { "doubled", 2.0f, {}, whole, whole },
        { "doubled, offset", 2.0f, { 3, 1 }, whole, whole },
        { "tripled, offset", 3.0f, { 3, 1 }, whole, whole },
        { "one and a half, on whole pixels", 1.5f, { 2, 4 }, whole, whole },
        { "one and a half, between pixels", 1.5f, { 3, 1 }, whole, whole },
        { "another scale", 1.37f, {}, whole, whole },
        { "part repainted, then the whole", 1.5f, {}, { 30, 60, 40, 30 }, whole },
        { "whole, then a part", 2.0f, {}, whole, { 0, 0, 50, 108 } },
        { "in two parts", 1.0f, { 3, 1 }, { 0, 0, 108, 60 }, { 0, 50, 108, 58 } },
    };

    juce::Path body;
    body.addEllipse (12.0f, 12.0f, 84.0f, 84.0f);
    const juce::DropShadow shadow (juce::Colours::black.withAlpha ((juce::uint8) 0xCC), 10, { 0, 4 });

    for (const auto& c : cases)
    {
        // The shadow's owner sits at the offset in its window, as a control does in an editor.
        juce::Component window, owner;
        window.addChildComponent (owner);
        owner.setBounds (c.offset.x, c.offset.y, 108, 108);
        const int size = juce::roundToInt (120.0f * c.scale);
        auto paint = [&] (juce::Image& image, juce::Rectangle<int> clip, const std::function<void (juce::Graphics&)>& draw) {
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::translation (c.offset.toFloat()).scaled (c.scale));
            g.reduceClipRegion (clip);
            g.fillAll (juce::Colour (0xff5a7a9a)); // a ground the shadow darkens
            draw (g);
        };
        juce::Image expected (juce::Image::ARGB, size, size, true, juce::SoftwareImageType());
        juce::Image actual (juce::Image::ARGB, size, size, true, juce::SoftwareImageType());

        CachedDropShadow cached (shadow);
        paint (expected, whole, [&] (juce::Graphics& g) { shadow.drawForPath (g, body); });
        for (auto clip : { c.firstClip, c.secondClip })
            paint (actual, clip, [&] (juce::Graphics& g) { cached.drawForPath (g, body, owner); });

        int differing = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                differing += expected.getPixelAt (x, y) == actual.getPixelAt (x, y) ? 0 : 1;
        EXPECT_EQ (differing, 0) << c.name;
        EXPECT_NE (expected.getPixelAt (juce::roundToInt ((54.0f + (float) c.offset.x) * c.scale),
                                        juce::roundToInt ((104.0f + (float) c.offset.y) * c.scale)), juce::Colour (0xff5a7a9a))
            << c.name << ": the shadow is drawn below the body";
    }
}

// A turn repaints only the value arc between the two angles and the pointer where it was and where
// it is: painted over the knob as it was within the area asked for, the knob gives the picture a
// whole paint gives (but for a level of anti-aliasing where the area's edge crosses a stroke, on
// under half a percent of the pixels), at the design size and doubled; anything else than a turn
// repaints the whole knob.
TEST (ControlDrawing, KnobTurnRepaintsWhatMovesAndGivesAWholePaint)
{
    struct Case { const char* name; double from, to; bool inverted; double mostOfTheKnob; };
    const Case cases[] = {
        { "a small turn", 0.40, 0.43, false, 0.15 },
        { "a small turn back", 0.43, 0.40, false, 0.15 },
        { "from the start, where no arc is drawn", 0.0, 0.05, false, 0.15 },
        { "back to the start", 0.05, 0.0, false, 0.15 },
        { "across the whole sweep", 0.02, 0.98, false, 0.8 },
        { "inverted", 0.30, 0.35, true, 0.15 },
    };

    for (const float scale : { 1.0f, 2.0f })
        for (const auto& c : cases)
        {
            juce::Component window;
            Knob knob;
            window.setBounds (0, 0, 108, 108);
            window.addAndMakeVisible (knob);
            window.setVisible (true); // repaints pass up through visible components only
            knob.setBounds (0, 0, 108, 108);
            knob.setRange (0.0, 1.0, 0.0);
            knob.setInverted (c.inverted);
            auto* recorder = new RepaintRecorder (window);
            window.setCachedComponentImage (recorder);

            const int size = juce::roundToInt (108.0f * scale);
            auto paint = [&] (juce::Image& image, const juce::RectangleList<int>* within) {
                juce::Graphics g (image);
                g.addTransform (juce::AffineTransform::scale (scale));
                if (within != nullptr)
                    g.reduceClipRegion (*within);
                g.fillAll (Theme::background); // the panel's, below the knob
                knob.paintEntireComponent (g, false);
            };
            juce::Image repainted (juce::Image::ARGB, size, size, true, juce::SoftwareImageType());
            juce::Image whole (juce::Image::ARGB, size, size, true, juce::SoftwareImageType());

            knob.setValue (c.inverted ? 1.0 - c.from : c.from, juce::dontSendNotification);
            paint (repainted, nullptr);
            const auto before = repainted.createCopy();
            recorder->asked.clear();
            knob.setValue (c.inverted ? 1.0 - c.to : c.to, juce::dontSendNotification);
            paint (repainted, &recorder->asked);
            paint (whole, nullptr);

            EXPECT_GT (differenceBetween (before, whole).pixels, 20) << c.name;
            const auto left = differenceBetween (repainted, whole);
            EXPECT_LE (left.furthest, 1) << c.name << " at scale " << scale;
            EXPECT_LE (left.pixels, size * size / 200) << c.name << " at scale " << scale;
            EXPECT_LE (areaOf (recorder->asked), c.mostOfTheKnob * 108.0 * 108.0) << c.name;

            recorder->asked.clear();
            knob.setInverted (! c.inverted);
            EXPECT_TRUE (recorder->asked.containsRectangle (knob.getBounds())) << c.name << ": a change of look repaints all of it";
            window.setCachedComponentImage (nullptr);
        }
}

TEST (ControlDrawing, FaderTrackFillAndThumb)
{
    Fader fader;
    fader.setBounds (0, 0, 232, 28);
    fader.setRange (0.0, 1.0, 0.01);
    fader.setValue (0.25, juce::dontSendNotification); // thumb centre 8 + 0.25 * 216 = 62

    const auto image = render (fader);
    EXPECT_EQ (at (image, 30.0f, 13.0f), Theme::fogLight) << "fill left of the thumb";
    EXPECT_EQ (at (image, 150.0f, 13.0f), Theme::line) << "unlit track right of the thumb";
    EXPECT_EQ (at (image, 62.0f, 14.0f), Theme::text) << "thumb centre";
    EXPECT_EQ (at (image, 62.0f, 9.0f), Theme::text) << "within the 12 px thumb";
    EXPECT_EQ (at (image, 62.0f, 6.0f).getAlpha(), 0) << "outside the 12 px thumb";
    EXPECT_EQ (at (image, 4.0f, 14.0f).getAlpha(), 0) << "no track before x = 8";
    EXPECT_EQ (at (image, 226.0f, 14.0f).getAlpha(), 0) << "no track after x = w - 8";
}

TEST (ControlDrawing, ResizeCornerStrokes)
{
    SorvelLookAndFeel lookAndFeel;

    struct Case { int w, h; bool active; juce::Colour colour; };
    for (const auto& c : { Case { 18, 18, false, Theme::lineStrong }, Case { 18, 18, true, Theme::muted },
                           Case { 30, 18, false, Theme::lineStrong } })
    {
        juce::Image image (juce::Image::ARGB, c.w, c.h, true, juce::SoftwareImageType());
        {
            juce::Graphics g (image);
            lookAndFeel.drawCornerResizer (g, c.w, c.h, c.active, false);
        }
        const float x = (float) c.w - 3.0f, y = 15.0f, s = 18.0f;
        // Midpoints of the long stroke (0.6 s) and the short stroke (0.3 s), and a point between them.
        for (float reach : { 0.6f, 0.3f })
        {
            const auto pixel = at (image, x - reach * s * 0.5f, y - reach * s * 0.5f);
            EXPECT_GT (pixel.getAlpha(), 60) << c.w << " reach " << reach;
            EXPECT_LT (distance (pixel.withAlpha ((juce::uint8) 255), c.colour), 3) << c.w << " reach " << reach;
        }
        EXPECT_EQ (at (image, x - 0.225f * s, y - 0.225f * s).getAlpha(), 0) << "nothing between the strokes";
        EXPECT_EQ (at (image, 1.0f, 1.0f).getAlpha(), 0);
    }
}

TEST (LookAndFeel, LabelAndEditorColoursComeFromThePalette)
{
    SorvelLookAndFeel lf;
    EXPECT_EQ (lf.findColour (juce::ResizableWindow::backgroundColourId), Theme::background);
    EXPECT_EQ (lf.findColour (juce::Label::textColourId), Theme::textSoft);
    EXPECT_EQ (lf.findColour (juce::Label::textWhenEditingColourId), Theme::text);
    EXPECT_EQ (lf.findColour (juce::Label::backgroundWhenEditingColourId), Theme::surface);
    EXPECT_EQ (lf.findColour (juce::Label::outlineWhenEditingColourId), Theme::lineStrong);
    EXPECT_EQ (lf.findColour (juce::TextEditor::highlightColourId), Theme::fog);
    EXPECT_EQ (lf.findColour (juce::TextEditor::focusedOutlineColourId), Theme::fogLight);
    EXPECT_EQ (lf.findColour (juce::CaretComponent::caretColourId), Theme::text);

    juce::SharedResourcePointer<BrandFonts> fonts;
    EXPECT_EQ (lf.getTypefaceForFont (sorvel::compat::makeFont (nullptr, 12.0f, 0.0f))->getName(), fonts->cousineRegular->getName());
}

TEST (Fonts, EmbeddedResourcesByName)
{
    const char* expected[] = { "AntonRegular_ttf", "CousineRegular_ttf", "CousineBold_ttf", "MontserratExtraBold_ttf" };
    const char* files[] = { "Anton-Regular.ttf", "Cousine-Regular.ttf", "Cousine-Bold.ttf", "Montserrat-ExtraBold.ttf" };
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_STREQ (BinaryData::namedResourceList[i], expected[i]);
        EXPECT_STREQ (BinaryData::originalFilenames[i], files[i]);
        int size = 0;
        EXPECT_NE (BinaryData::getNamedResource (expected[i], size), nullptr);
        EXPECT_GT (size, 1000);
    }

    int size = -1;
    EXPECT_EQ (BinaryData::getNamedResource ("", size), nullptr);
    EXPECT_EQ (size, 0);
    EXPECT_EQ (BinaryData::getNamedResource ("Helvetica_ttf", size), nullptr);
    EXPECT_EQ (BinaryData::getNamedResourceOriginalFilename ("nothing"), nullptr);
}

namespace
{
/** The name JUCE gives a face loaded from the font file of a family's regular style. JUCE 7's Windows
    typeface names a face loaded from memory by the file's full name (family and style, as GDI lists
    it); FreeType's and JUCE 8's give the family. */
juce::String regularFaceName (const juce::String& family)
{
#if JUCE_WINDOWS && JUCE_MAJOR_VERSION < 8
    return family + " Regular";
#else
    return family;
#endif
}
} // namespace

TEST (Fonts, FacesAreSharedAndRecreatedAfterTheLastHolderGoes)
{
    {
        juce::SharedResourcePointer<BrandFonts> a, b;
        EXPECT_EQ (&*a, &*b);
        for (auto* face : { &a->anton, &a->cousineRegular, &a->cousineBold, &a->montserratExtraBold })
            ASSERT_NE (*face, nullptr);
        EXPECT_EQ (a->display (38.0f).getTypefacePtr()->getName(), regularFaceName ("Anton"));
        EXPECT_EQ (a->mono (10.0f).getTypefacePtr()->getName(), regularFaceName ("Cousine"));
        EXPECT_TRUE (a->brand (17.0f).getTypefacePtr()->getName().startsWith ("Montserrat"));
    }
    // After the last holder went, the next one builds the faces anew (how JUCE counts its holders is
    // its own business; what matters is that the new instance works).
    juce::SharedResourcePointer<BrandFonts> again;
    for (auto* face : { &again->anton, &again->cousineRegular, &again->cousineBold, &again->montserratExtraBold })
        ASSERT_NE (*face, nullptr);
    EXPECT_EQ (again->mono (10.0f).getTypefacePtr()->getName(), regularFaceName ("Cousine"));
    EXPECT_GT (sorvel::compat::getStringWidth (again->mono (10.0f), "Hz"), 0.0f);
}

namespace
{
/** One face as the editor asks for it, and its font file. */
struct Face
{
    const char* name;
    std::function<juce::Font (float pointHeight, float tracking)> font;
    FontFileAdvances file;
};

/** Every text the editor draws at its default settings, in the face, size and tracking it is drawn
    with (the panel, the readouts, the response graph's axes and value box). */
struct EditorText
{
    const char* text;
    const Face& face;
    float pointHeight, tracking;
};

struct EditorFaces
{
    juce::SharedResourcePointer<BrandFonts> fonts;
    const Face anton { "Anton", [this] (float h, float) { return fonts->display (h); },
                       { BinaryData::AntonRegular_ttf, (size_t) BinaryData::AntonRegular_ttfSize } };
    const Face montserrat { "Montserrat", [this] (float h, float) { return fonts->brand (h); },
                            { BinaryData::MontserratExtraBold_ttf, (size_t) BinaryData::MontserratExtraBold_ttfSize } };
    const Face cousine { "Cousine", [this] (float h, float t) { return fonts->mono (h, t); },
                         { BinaryData::CousineRegular_ttf, (size_t) BinaryData::CousineRegular_ttfSize } };

    const std::vector<EditorText> texts {
        { "SORVEL", anton, 38.0f, 0.0f },           { "quillane.", montserrat, 17.0f, 0.0f },
        { "LOW PASS FILTER", cousine, 10.0f, 0.12f }, { "FREQUENCY", cousine, 10.0f, 0.12f },
        { "RESONANCE", cousine, 10.0f, 0.12f },     { "MIX", cousine, 10.0f, 0.12f },
        { "OUTPUT", cousine, 10.0f, 0.12f },        { "V" JucePlugin_VersionString, cousine, 9.5f, 0.12f },
        { "QUILLANE.AUDIO", cousine, 9.5f, 0.12f }, { "1.00 kHz", cousine, 14.0f, 0.0f },
        { "1.00", cousine, 14.0f, 0.0f },           { "100%", cousine, 12.0f, 0.0f },
        { "-6.0 dB", cousine, 12.0f, 0.0f },        { "100", cousine, 9.5f, 0.0f },
        { "1K", cousine, 9.5f, 0.0f },              { "10K", cousine, 9.5f, 0.0f },
        { "0 dB", cousine, 9.5f, 0.0f },            { "1.00 kHz  \xc2\xb7  Q 1.00", cousine, 10.0f, 0.0f },
    };
};
} // namespace

TEST (Fonts, SizesArePointHeightsAndTrackingWidensText)
{
    // A point height is the height of the em square: the width a face gives a text is then its
    // glyphs' advances in the font file, in em units, times the point height. JUCE 8 shapes text
    // with HarfBuzz, which applies the pair kerning of the face's OpenType 'kern' feature; JUCE 7
    // reads kerning from the old 'kern' table only, which none of the faces has.
    const EditorFaces faces;
    constexpr bool kerned = JUCE_MAJOR_VERSION >= 8;
    for (const auto& t : faces.texts)
    {
        ASSERT_FALSE (t.face.file.hasTable ("kern")) << t.face.name << ": JUCE 7 would kern with an old kerning table";
        if (t.tracking > 0.0f)
            continue; // tracking is the toolkit's own spacing, checked below
        const int units = t.face.file.advanceOf (t.text) + (kerned ? t.face.file.kerningOf (t.text) : 0);
        const float expected = (float) units * t.pointHeight / (float) t.face.file.getUnitsPerEm();
        const float width = sorvel::compat::getStringWidth (t.face.font (t.pointHeight, 0.0f), juce::String::fromUTF8 (t.text));
        EXPECT_NEAR (width, expected, 0.01f) << t.text << " in " << t.face.name << " at " << t.pointHeight;
    }

    // Every text's width as this JUCE lays it out, tracking included, for the side-by-side check.
    juce::String widths;
    for (const auto& t : faces.texts)
        widths << t.face.name << "\t" << t.pointHeight << "\t" << t.tracking << "\t" << juce::String::fromUTF8 (t.text) << "\t"
               << sorvel::compat::getStringWidth (t.face.font (t.pointHeight, t.tracking), juce::String::fromUTF8 (t.text)) << "\n";
    ASSERT_TRUE (artefactFolder().getChildFile ("text-widths.tsv").replaceWithText (widths));

    // The maker's name holds the editor's one kerned pair ("ne", 7 units in 1000, 0.12 px at 17 points),
    // which JUCE 8 applies and JUCE 7 does not: the widths above tell the two apart.
    EXPECT_EQ (faces.montserrat.file.kerningOf ("quillane."), 7);

    using sorvel::compat::getStringBounds;
    auto& fonts = faces.fonts;
    const juce::String caption ("FREQUENCY");
    const float plain = getStringBounds (fonts->mono (10.0f), caption).getWidth();
    EXPECT_EQ (getStringBounds (fonts->mono (10.0f, 0.0f), caption).getWidth(), plain);
    EXPECT_GT (getStringBounds (fonts->mono (10.0f, 0.12f), caption).getWidth(), plain * 1.1f);

    // The readout's middle dot survives the subsetting of the embedded face.
    EXPECT_GT (getStringBounds (fonts->mono (10.0f), juce::String::fromUTF8 ("\xc2\xb7")).getWidth(), 0.0f);
}
