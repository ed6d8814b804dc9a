// The editor in whatever window it is given: the panel in an area of any size, and the editor in a
// window a host embeds (the LV2 UI's, CLAP's), at the host's scale and in the host's pixels.

#include "EditorHarness.h"

#include "PluginEditor.h"
#include "window/EmbeddedEditor.h"
#include "window/X11Desktop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace sorvel::test;

TEST (EditorWindow, ThePanelKeepsItsProportionsInAnyAreaCentredWithinItsLimits)
{
    struct Case { int width, height; juce::Rectangle<float> panel; };
    const Case cases[] = {
        { 440, 560, { 0.0f, 0.0f, 440.0f, 560.0f } },      // the editor's own sizes: the width decides
        { 660, 840, { 0.0f, 0.0f, 660.0f, 840.0f } },
        { 500, 636, { 0.0f, 0.0f, 500.0f, 636.3636f } },   // its height rounded down
        { 1500, 700, { 475.0f, 0.0f, 550.0f, 700.0f } },   // wider: the height decides
        { 600, 1000, { 0.0f, 118.0f, 600.0f, 763.6364f } }, // taller
        { 4000, 3000, { 1560.0f, 940.0f, 880.0f, 1120.0f } }, // larger than the largest
        { 300, 900, { 0.0f, 240.0f, 330.0f, 420.0f } },    // narrower than the smallest: its left shows
        { 100, 100, { 0.0f, 0.0f, 330.0f, 420.0f } },      // smaller every way: its top left
    };
    for (const auto& c : cases)
    {
        const auto panel = LowPassFilterGUI::panelBoundsWithin ({ c.width, c.height });
        const auto where = std::to_string (c.width) + "x" + std::to_string (c.height);
        EXPECT_NEAR (panel.getX(), c.panel.getX(), 1e-3f) << where;
        EXPECT_NEAR (panel.getY(), c.panel.getY(), 1e-3f) << where;
        EXPECT_NEAR (panel.getWidth(), c.panel.getWidth(), 1e-3f) << where;
        EXPECT_NEAR (panel.getHeight(), c.panel.getHeight(), 1e-3f) << where;

        // The editor given that size draws its panel there, and remembers the panel's width.
        auto processor = makeProcessor (2);
        LowPassFilterGUI editor (*processor);
        editor.setSize (c.width, c.height);
        auto& content = editor.getContent();
        const auto drawn = editor.getLocalArea (&content, content.getLocalBounds().toFloat());
        EXPECT_NEAR (drawn.getX(), c.panel.getX(), 1e-3f) << where;
        EXPECT_NEAR (drawn.getWidth(), c.panel.getWidth(), 1e-3f) << where;
        EXPECT_EQ (processor->editorWidth.load(), juce::roundToInt (c.panel.getWidth())) << where;
    }
}

TEST (EditorWindow, AnEmbeddedEditorSpeaksTheHostsPixelsAtItsScale)
{
    for (double scale : { 1.0, 1.5, 2.0 })
    {
        SCOPED_TRACE ("scale " + std::to_string (scale));
        const auto px = [scale] (int editorPixels) { return juce::roundToInt (editorPixels * scale); };
        auto processor = makeProcessor (2);
        auto window = sorvel::EmbeddedEditor::create (*processor, scale);
        ASSERT_NE (window, nullptr);
        EXPECT_EQ (sorvel::EmbeddedEditor::create (*processor, scale), nullptr) << "an editor has one owner";
        EXPECT_EQ (window->getSize(), juce::Point<int> (px (440), px (560)));
        EXPECT_EQ (window->getMinimumSize(), juce::Point<int> (px (330), px (420)));
        EXPECT_EQ (window->getMaximumSize(), juce::Point<int> (px (880), px (1120)));

        // What the editor would take for a size a host offers: its proportions, within its limits.
        struct Offer { juce::Point<int> offered; int editorWidth; };
        const Offer offers[] = { { { px (660), px (840) }, 660 }, { { px (1500), px (700) }, 550 }, { { px (600), px (2000) }, 600 },
                                 { { 10, 10 }, 330 }, { { 100000, 100000 }, 880 }, { { 0, 0 }, 330 } };
        for (const auto& o : offers)
            EXPECT_EQ (window->fitSize (o.offered), juce::Point<int> (px (o.editorWidth), px (juce::roundToInt (o.editorWidth * 560 / 440.0))))
                << o.offered.toString();

        // Whatever size the host gives, the editor takes it (in its own pixels), its panel inside.
        window->setSize ({ px (1500), px (700) });
        EXPECT_EQ (window->getSize(), juce::Point<int> (px (1500), px (700)));
        EXPECT_EQ (window->getEditor().getWidth(), 1500);
        EXPECT_EQ (processor->editorWidth.load(), 550) << "the panel's width, in the editor's pixels";

        // The editor resizing itself (its corner) takes the window along, and the host hears it.
        juce::Point<int> heard;
        window->onResize = [&heard] (juce::Point<int> size) { heard = size; };
        window->getEditor().setBoundsConstrained ({ 0, 0, 660, 840 });
        EXPECT_EQ (heard, juce::Point<int> (px (660), px (840)));
        EXPECT_EQ (window->getSize(), heard);
    }

    // A scale that is no scale leaves the one there is.
    auto processor = makeProcessor (2);
    auto window = sorvel::EmbeddedEditor::create (*processor, 1.5);
    for (double unusable : { 0.0, -1.0, 1.0e6, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
    {
        window->setScale (unusable);
        EXPECT_EQ (window->getScale(), 1.5) << unusable;
    }
    EXPECT_EQ (window->getSize(), juce::Point<int> (660, 840));
}

TEST (EditorWindow, TheDesktopsScaleIsItsXftDpiOver96)
{
    struct Case { const char* resource; double scale; };
    const Case cases[] = { { "192", 2.0 }, { "96", 1.0 }, { "144", 1.5 }, { "120.5", 120.5 / 96.0 }, { "384", 4.0 },
                           { "72", 1.0 }, { "385", 1.0 }, { "inf", 1.0 }, { "nan", 1.0 }, { "-192", 1.0 }, { "dpi", 1.0 },
                           { "", 1.0 }, { nullptr, 1.0 } };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (sorvel::x11::scaleForDpiResource (c.resource), c.scale) << (c.resource == nullptr ? "none" : c.resource);
}
