// The whole editor: window sizing and scaling, the panel layout, and the response graph's geometry,
// node gestures and glide.

#include "EditorHarness.h"
#include "RepaintRecorder.h"

#include "PluginEditor.h"
#include "dsp/LowPassResponse.h"
#include "util/ExactCompare.h"
#include "compat/JuceCompatGui.h"
#include "editor/BrandFonts.h"
#include "editor/Theme.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <vector>

using namespace sorvel::test;

namespace
{
struct Editor : ::testing::Test
{
    std::unique_ptr<LowPassAudioProcessor> processor = makeProcessor (2);
    HostView host { *processor };
    std::unique_ptr<LowPassFilterGUI> editor = std::make_unique<LowPassFilterGUI> (*processor);
    LowPassFilterGUI::Content& panel = editor->getContent();
    ResponseDisplay& graph = panel.responseDisplay;

    float value (const sorvel::ParameterSpec& spec) { return processor->parameterState.getRawParameterValue (spec.id)->load(); }

    Editor() { host.clear(); }
};

void savePng (const juce::Image& image, const juce::String& name)
{
    auto file = artefactFolder().getChildFile (name);
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
}
} // namespace

//==============================================================================
TEST (EditorWindow, InitialSizeComesFromTheStoredWidth)
{
    struct Case { int stored, width, height; };
    const Case cases[] = {
        { 0, 440, 560 }, { -5, 440, 560 }, { 100, 330, 420 }, { 331, 331, 421 },
        { 500, 500, 636 }, { 1000, 880, 1120 }, { 660, 660, 840 },
    };

    for (const auto& c : cases)
    {
        auto p = makeProcessor (2);
        p->editorWidth = c.stored;
        LowPassFilterGUI editor (*p);
        EXPECT_EQ (editor.getWidth(), c.width) << c.stored;
        EXPECT_EQ (editor.getHeight(), c.height) << c.stored;
        EXPECT_EQ (p->editorWidth.load(), c.width) << "the initial width, not the minimum, is stored";
        EXPECT_FLOAT_EQ (editor.getContent().getTransform().mat00, (float) c.width / 440.0f) << c.stored;
    }
}

TEST_F (Editor, ResizingScalesThePanelAndIsRemembered)
{
    editor->setSize (660, 840);
    EXPECT_EQ (editor->getWidth(), 660);
    EXPECT_EQ (panel.getWidth(), 440) << "the panel keeps its design size";
    EXPECT_FLOAT_EQ (panel.getTransform().mat00, 1.5f);
    EXPECT_FLOAT_EQ (panel.getTransform().mat11, 1.5f);
    EXPECT_EQ (processor->editorWidth.load(), 660);

    // Limits and aspect ratio, as the constrainer applies them to a user's resize.
    auto* constrainer = editor->getConstrainer();
    EXPECT_EQ (constrainer->getMinimumWidth(), 330);
    EXPECT_EQ (constrainer->getMaximumHeight(), 1120);
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 440.0 / 560.0);

    // A reopened editor and a reloaded project come back at that size.
    editor.reset();
    LowPassFilterGUI reopened (*processor);
    EXPECT_EQ (reopened.getHeight(), 840);

    juce::MemoryBlock state;
    processor->getStateInformation (state);
    LowPassAudioProcessor reloaded;
    reloaded.setStateInformation (state.getData(), (int) state.getSize());
    LowPassFilterGUI fromProject (reloaded);
    EXPECT_EQ (fromProject.getWidth(), 660);
    EXPECT_EQ (fromProject.getHeight(), 840);
}

TEST_F (Editor, LayoutInDesignPixels)
{
    struct Case { juce::Component* c; juce::Rectangle<int> bounds; };
    const Case cases[] = {
        { &panel.responseDisplay, { 28, 94, 384, 166 } },
        { &panel.cutoffKnob, { 70, 280, 108, 108 } },
        { &panel.resonanceKnob, { 262, 280, 108, 108 } },
        { &panel.cutoffReadout, { 49, 396, 150, 20 } },
        { &panel.resonanceReadout, { 241, 396, 150, 20 } },
        { &panel.mixFader, { 92, 462, 232, 28 } },
        { &panel.mixReadout, { 336, 462, 76, 28 } },
        { &panel.outputFader, { 92, 498, 232, 28 } },
        { &panel.outputReadout, { 336, 498, 76, 28 } },
    };
    for (int width : { 440, 330, 880 })
    {
        editor->setSize (width, width * 560 / 440);
        for (const auto& c : cases)
            EXPECT_EQ (c.c->getBounds(), c.bounds) << c.c->getTitle() << " at width " << width;
    }
    EXPECT_EQ (panel.frequencyCaptionArea, juce::Rectangle<float> (49, 420, 150, 14));
    EXPECT_EQ (panel.resonanceCaptionArea, juce::Rectangle<float> (241, 420, 150, 14));
    EXPECT_EQ (panel.mixCaptionArea, juce::Rectangle<float> (28, 462, 64, 28));
    EXPECT_EQ (panel.outputCaptionArea, juce::Rectangle<float> (28, 498, 64, 28));
    juce::SharedResourcePointer<BrandFonts> fonts;
    EXPECT_EQ (panel.cutoffReadout.getFont(), fonts->mono (14.0f));
    EXPECT_EQ (panel.mixReadout.getFont(), fonts->mono (12.0f));
    EXPECT_EQ (panel.mixReadout.getJustificationType(), juce::Justification (juce::Justification::centredRight));
}

TEST_F (Editor, ClicksReachControlsThroughTheScale)
{
    editor->setVisible (true); // hit-testing only finds visible components
    for (int width : { 330, 440, 660, 880 })
    {
        editor->setSize (width, juce::roundToInt (width * 560 / 440.0));
        const float s = (float) width / 440.0f;
        struct Case { juce::Component* target; juce::Point<float> inPanel; };
        for (const auto& c : { Case { &panel.cutoffKnob, { 124.0f, 334.0f } }, Case { &panel.resonanceKnob, { 316.0f, 334.0f } },
                               Case { &panel.mixFader, { 200.0f, 476.0f } }, Case { &graph, { 220.0f, 180.0f } } })
        {
            const auto inWindow = (c.inPanel * s).roundToInt();
            EXPECT_EQ (editor->getComponentAt (inWindow), c.target) << width;
            const auto local = c.target->getLocalPoint (editor.get(), inWindow.toFloat());
            EXPECT_LT (local.getDistanceFrom (c.inPanel - c.target->getPosition().toFloat()), 1.0f) << width;
        }
    }
}

TEST_F (Editor, ControlsAndReadoutsAreNamedForScreenReaders)
{
    struct Case { juce::Slider* control; juce::Label* readout; const char* title; const char* text; };
    const Case cases[] = {
        { &panel.cutoffKnob, &panel.cutoffReadout, "Cutoff", "1.00 kHz" },
        { &panel.resonanceKnob, &panel.resonanceReadout, "Resonance", "1.00" },
        { &panel.mixFader, &panel.mixReadout, "Mix", "100%" },
        { &panel.outputFader, &panel.outputReadout, "Output", "-6.0 dB" },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (c.control->getTitle(), c.title);
        EXPECT_EQ (c.control->getTextFromValue (c.control->getValue()), c.text);
        EXPECT_EQ (c.readout->getTitle(), c.title);
        EXPECT_EQ (c.readout->getText(), c.text);
    }
}

TEST_F (Editor, HostAutomationMovesControlsAndReadouts)
{
    setParameter (*processor, sorvel::parameters::cutoff, 440.0f);
    setParameter (*processor, sorvel::parameters::output, 1.0f);
    EXPECT_EQ (panel.cutoffKnob.getValue(), 440.0);
    EXPECT_EQ (panel.cutoffReadout.getText(), "440 Hz");
    EXPECT_EQ (panel.outputReadout.getText(), "0.0 dB");
}

TEST_F (Editor, ClosingMidDragEndsEveryHostGesture)
{
    // One interrupted drag per control, as a host closing the window would cause.
    using Start = std::function<void (LowPassFilterGUI::Content&)>;
    const std::pair<const char*, Start> drags[] = {
        { "knob", [] (auto& p) {
              p.cutoffKnob.mouseDown (Mouse::at (p.cutoffKnob, { 54.0f, 54.0f }, Mouse::left()));
              p.cutoffKnob.mouseDrag (Mouse::at (p.cutoffKnob, { 54.0f, 30.0f }, Mouse::left()));
          } },
        { "fader", [] (auto& p) { p.mixFader.mouseDown (Mouse::at (p.mixFader, { 30.0f, 14.0f }, Mouse::left())); } },
        { "graph", [] (auto& p) {
              p.responseDisplay.mouseDown (Mouse::at (p.responseDisplay, { 100.0f, 100.0f }, Mouse::left()));
          } },
    };

    for (const auto& [name, start] : drags)
    {
        auto window = std::make_unique<LowPassFilterGUI> (*processor);
        host.clear();
        start (window->getContent());
        EXPECT_FALSE (host.balanced()) << name;
        window.reset();
        EXPECT_TRUE (host.balanced()) << name;
    }

    // The graph ends resonance before cutoff as it goes.
    const auto& e = host.events;
    EXPECT_LT (std::find (e.begin(), e.end(), "end resonance"), std::find (e.begin(), e.end(), "end cutoff"));
}

TEST_F (Editor, RendersToPngAtBothEndsOfTheSizeRange)
{
    for (int width : { 440, 880 })
    {
        editor->setSize (width, width * 560 / 440);
        const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        ASSERT_EQ (image.getWidth(), width);
        savePng (image, "editor-" + juce::String (width) + ".png");

        const float s = (float) width / 440.0f;
        EXPECT_EQ (image.getPixelAt (juce::roundToInt (5 * s), juce::roundToInt (5 * s)), Theme::background);
        // The title rule under "SORVEL" is solid text colour.
        EXPECT_EQ (image.getPixelAt (juce::roundToInt (40 * s), juce::roundToInt (72 * s)), Theme::text);
        // The divider spans the margins.
        EXPECT_EQ (image.getPixelAt (juce::roundToInt (400 * s), juce::roundToInt (446.5f * s)), juce::Colour (0xff1a1a1a));
    }
    EXPECT_TRUE (artefactFolder().getChildFile ("editor-880.png").existsAsFile());
}

//==============================================================================
// The graph's ground, grid and labels are drawn once and copied after: the copies must be the pixels
// drawing gives, at the sizes where they are copied (whole-pixel scales) and where they are not.
TEST_F (Editor, KeptGraphGroundCopiesExactlyWhatDrawingGives)
{
    for (int width : { 440, 880, 660, 503, 771 })
    {
        editor->setSize (width, width * 560 / 440);
        auto snapshot = [&] { return editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f); };

        graph.setKeepsStaticLayer (false);
        const auto drawn = snapshot();
        graph.setKeepsStaticLayer (true);
        snapshot(); // keeps the layer
        setParameter (*processor, sorvel::parameters::cutoff, 3000.0f); // the curve moves over the kept ground
        graph.onVerticalBlank (1.0);
        const auto copied = snapshot();
        graph.setKeepsStaticLayer (false);
        const auto redrawn = snapshot();
        setParameter (*processor, sorvel::parameters::cutoff, 1000.0f);
        graph.onVerticalBlank (2.0);

        EXPECT_EQ (differenceBetween (copied, redrawn).pixels, 0) << width;
        EXPECT_GT (differenceBetween (drawn, redrawn).pixels, 1000) << width << ": the curve moved between the pictures";
    }
}


// A change repaints only the pixels that differ between the graph as shown before and as shown now:
// painted over the picture before within the area asked for, the graph must give the picture a
// whole paint gives, at the design size and doubled: every pixel that changed lies in the area, and
// a clip of many rectangles draws what a whole paint draws, but for JUCE's anti-aliasing where the
// clip's edge crosses a shape's (a level or two, on under a pixel in a thousand). The area hugs the curves: a
// move of the cutoff leaves the top of the graph and the fill far below both curves alone.
TEST_F (Editor, ARepaintGivesWhatAWholePaintGives)
{
    struct State { float cutoff, damping; bool hovered; };
    struct Case { const char* name; State from, to; double mostOfTheGraph; };
    const Case cases[] = {
        { "cutoff up", { 1000.0f, 0.5f, false }, { 3000.0f, 0.5f, false }, 0.3 },
        { "cutoff up a little", { 1000.0f, 0.5f, false }, { 1050.0f, 0.5f, false }, 0.15 },
        { "resonance up to a peak near the top", { 1000.0f, 0.5f, false }, { 1000.0f, 0.1f, false }, 0.3 },
        { "to the lowest cutoff", { 1000.0f, 0.5f, false }, { 20.0f, 0.3f, false }, 1.0 },
        { "readout near the right edge, then away", { 15000.0f, 0.2f, true }, { 200.0f, 0.9f, true }, 1.0 },
        { "hover shows the readout", { 500.0f, 0.4f, false }, { 500.0f, 0.4f, true }, 0.15 },
        { "hover hides it", { 500.0f, 0.4f, true }, { 500.0f, 0.4f, false }, 0.15 },
    };

    editor->setSize (440, 560);
    auto* recorder = new RepaintRecorder (graph);
    graph.setCachedComponentImage (recorder);
    double frame = 1.0;
    auto show = [&] (State state) {
        setParameter (*processor, sorvel::parameters::cutoff, state.cutoff);
        setParameter (*processor, sorvel::parameters::resonance, state.damping);
        graph.onVerticalBlank (frame); // the same timestamp again: no glide, the values are shown at once
        graph.mouseMove (Mouse::at (graph, state.hovered ? graph.nodePosition() : juce::Point<float> (2.0f, 2.0f)));
    };
    auto paint = [&] (juce::Image& image, float scale, const juce::RectangleList<int>* within) {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        if (within != nullptr)
            g.reduceClipRegion (*within);
        graph.paintEntireComponent (g, false);
    };
    for (float scale : { 1.0f, 2.0f })
        for (const auto& c : cases)
        {
            const int w = juce::roundToInt ((float) graph.getWidth() * scale), h = juce::roundToInt ((float) graph.getHeight() * scale);
            juce::Image repainted (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
            juce::Image whole (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
            show (c.from);
            paint (repainted, scale, nullptr);
            const auto before = repainted.createCopy();
            recorder->asked.clear();
            show (c.to);
            paint (repainted, scale, &recorder->asked);
            paint (whole, scale, nullptr);

            EXPECT_GT (differenceBetween (before, whole).pixels, 100) << c.name;
            const auto left = differenceBetween (repainted, whole);
            EXPECT_LE (left.furthest, 2) << c.name << " at scale " << scale << ": the repaint left pixels other than a whole paint";
            EXPECT_LE (left.pixels, w * h / 1000) << c.name << " at scale " << scale << ": pixels the repaint left other than a whole paint";
            const double share = areaOf (recorder->asked) / ((double) graph.getWidth() * graph.getHeight());
            EXPECT_LE (share, c.mostOfTheGraph) << c.name << ": repaints " << share << " of the graph";
        }

    show ({ 1000.0f, 0.5f, false });
    recorder->asked.clear();
    show ({ 2000.0f, 0.5f, false });
    EXPECT_FALSE (recorder->asked.containsPoint (juce::Point<int> (graph.getWidth() / 4, 10))) << "above the curve";
    EXPECT_FALSE (recorder->asked.containsPoint (juce::Point<int> (graph.getWidth() / 4, graph.getHeight() - 10))) << "below the curves";
    graph.setCachedComponentImage (nullptr);
}

// What a frame changes reaches the window at the frame and not before, all of it: the editor
// painted over its picture before within the area the window is asked for gives the picture a
// whole paint gives (within the anti-aliasing bounds above), at the design size and doubled.
TEST_F (Editor, AFrameHandsTheWindowEverythingItChanged)
{
    struct Case { const char* name; std::function<void()> change; };
    const Case cases[] = {
        { "cutoff from the host", [&] { setParameter (*processor, sorvel::parameters::cutoff, 3000.0f); } },
        { "resonance from the host", [&] { setParameter (*processor, sorvel::parameters::resonance, 0.1f); } },
        { "both, with the node hovered", [&] {
              setParameter (*processor, sorvel::parameters::cutoff, 200.0f);
              setParameter (*processor, sorvel::parameters::resonance, 0.9f);
              graph.mouseMove (Mouse::at (graph, graph.nodePosition()));
          } },
        { "mix and output", [&] {
              setParameter (*processor, sorvel::parameters::mix, 0.4f);
              setParameter (*processor, sorvel::parameters::output, 0.8f);
          } },
    };

    auto* recorder = new RepaintRecorder (*editor);
    editor->setCachedComponentImage (recorder);
    editor->setVisible (true); // repaints pass up through visible components only
    auto paint = [&] (juce::Image& image, const juce::RectangleList<int>* within) {
        juce::Graphics g (image);
        if (within != nullptr)
            g.reduceClipRegion (*within);
        editor->paintEntireComponent (g, false);
    };
    for (int width : { 440, 880 })
        for (const auto& c : cases)
        {
            editor->setSize (width, width * 560 / 440);
            setParameter (*processor, sorvel::parameters::cutoff, 1000.0f);
            setParameter (*processor, sorvel::parameters::resonance, 0.5f);
            setParameter (*processor, sorvel::parameters::mix, 1.0f);
            setParameter (*processor, sorvel::parameters::output, 0.5f);
            graph.mouseMove (Mouse::at (graph, { 2.0f, 2.0f }));
            panel.onVerticalBlank (1.0); // the same timestamp each frame: no glide, the values are shown at once
            juce::Image repainted (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true, juce::SoftwareImageType());
            juce::Image whole = repainted.createCopy();
            paint (repainted, nullptr);
            const auto before = repainted.createCopy();

            recorder->asked.clear();
            c.change();
            EXPECT_TRUE (recorder->asked.isEmpty()) << c.name << ": asked the window before the frame";
            panel.onVerticalBlank (1.0);
            paint (repainted, &recorder->asked);
            paint (whole, nullptr);

            EXPECT_GT (differenceBetween (before, whole).pixels, 100) << c.name;
            const auto left = differenceBetween (repainted, whole);
            EXPECT_LE (left.furthest, 2) << c.name << " at " << width << " px: the frame left pixels other than a whole paint";
            EXPECT_LE (left.pixels, editor->getWidth() * editor->getHeight() / 1000) << c.name << " at " << width << " px";
        }
    editor->setCachedComponentImage (nullptr);
}

// The areas a frame asks for, joined while joining adds few pixels: every pixel asked for stays
// asked for, overlapping and touching pieces become one, distant ones stay apart.
TEST (FrameRepaints, JoinsTheAreasAFrameAsksForWhileThatCostsLessThanARectangle)
{
    using R = juce::Rectangle<int>;
    struct Case { const char* name; std::vector<R> asked; size_t rectangles; };
    const Case cases[] = {
        { "nothing", {}, 0 },
        { "one", { { 10, 10, 5, 5 } }, 1 },
        { "one inside another", { { 0, 0, 100, 100 }, { 10, 10, 5, 5 } }, 1 },
        { "a marker cut in three by what it crosses", { { 93, 94, 5, 67 }, { 93, 161, 5, 31 }, { 93, 192, 5, 19 }, { 93, 211, 5, 49 } }, 1 },
        { "overlapping boxes", { { 0, 0, 40, 40 }, { 30, 30, 40, 40 } }, 1 },
        { "near neighbours", { { 0, 0, 30, 30 }, { 35, 0, 30, 30 } }, 1 },
        { "far apart", { { 0, 0, 30, 30 }, { 300, 300, 30, 30 } }, 2 },
        { "long strips side by side, a gap between", { { 0, 0, 400, 10 }, { 0, 20, 400, 10 } }, 2 },
        { "a knob's pieces and a distant readout", { { 86, 330, 23, 9 }, { 70, 330, 6, 9 }, { 80, 320, 20, 12 }, { 49, 396, 150, 20 } }, 2 },
    };
    const double allowance = 2048.0;
    for (const auto& c : cases)
    {
        const auto joined = FrameRepaints::fewestRectangles (c.asked, allowance);
        EXPECT_EQ (joined.size(), c.rectangles) << c.name;
        juce::RectangleList<int> asked, given;
        for (const auto& r : c.asked)
            asked.add (r);
        for (const auto& r : joined)
            given.add (r);
        for (const auto& r : asked)
            EXPECT_TRUE (given.containsRectangle (r)) << c.name << ": left out " << r.toString();
        EXPECT_LE (areaOf (given) - areaOf (asked), allowance * (double) (c.asked.size() - joined.size())) << c.name;
    }
}

// Without frames (an editor built but never shown while the host automates it) what is asked stays
// bounded and is all repainted at the next frame.
TEST (FrameRepaints, AskedWithoutFramesStaysBoundedAndIsAllHandedOver)
{
    juce::Component parent, panel;
    parent.setSize (1000, 1000);
    parent.setVisible (true);
    panel.setBounds (parent.getLocalBounds());
    parent.addAndMakeVisible (panel);
    auto* repaints = new FrameRepaints (panel);
    panel.setCachedComponentImage (repaints);
    auto* window = new RepaintRecorder (parent);
    parent.setCachedComponentImage (window);
    repaints->handOver();
    window->asked.clear();

    juce::RectangleList<int> asked;
    for (int i = 0; i < 10000; ++i)
    {
        const juce::Rectangle<int> r ((i * 37) % 990, (i * 91) % 990, 10, 10);
        panel.repaint (r);
        asked.add (r);
    }
    EXPECT_TRUE (window->asked.isEmpty()) << "nothing before the frame";
    repaints->handOver();
    EXPECT_LE (window->asked.getNumRectangles(), (int) FrameRepaints::mostKept);
    for (const auto& r : asked)
        ASSERT_TRUE (window->asked.containsRectangle (r)) << r.toString();
    panel.setCachedComponentImage (nullptr);
    parent.setCachedComponentImage (nullptr);
}

TEST_F (Editor, NodeSitsOnThe1kLineAndThe0dBLineAtTheDefaults)
{
    const auto node = graph.nodePosition();
    EXPECT_FLOAT_EQ (node.x, graph.frequencyToX (1000.0));
    EXPECT_FLOAT_EQ (node.y, graph.decibelsToY (0.0));
    EXPECT_NEAR (graph.plottedLevelAt (1000.0), 0.0, 1e-9) << "the curve passes through the node";
}

TEST_F (Editor, CurveLevelAtTheCutoffIsQInDecibels)
{
    struct Case { float cutoff, damping; };
    for (const auto& c : { Case { 200.0f, 0.1f }, Case { 2500.0f, 0.25f }, Case { 12000.0f, 0.99f }, Case { 60.0f, 0.7f } })
    {
        setParameter (*processor, sorvel::parameters::cutoff, c.cutoff);
        setParameter (*processor, sorvel::parameters::resonance, c.damping);
        graph.onVerticalBlank (1.0); // first frame snaps to the sliders
        const double q = 0.5 / (double) value (sorvel::parameters::resonance);
        EXPECT_NEAR (graph.plottedLevelAt (value (sorvel::parameters::cutoff)), 20.0 * std::log10 (q), 1e-5) << c.cutoff;
        EXPECT_NEAR (graph.yToDecibels (graph.nodePosition().y), 20.0 * std::log10 (q), 0.01) << c.cutoff;
    }
    EXPECT_NEAR (sorvel::LowPassResponse (1000.0, 0.25, 48000.0).magnitude (1000.0), 2.0, 1e-12);
}

// The curve keeps only the points that bend it, yet every column's plotted level lies within a
// fiftieth of a pixel of the line drawn, at the design size and doubled.
TEST_F (Editor, CurveIsDrawnWithFewPointsAndStaysOnTheResponse)
{
    struct Case { double cutoff, damping, rate; };
    const Case cases[] = { { 1000.0, 0.5, 48000.0 }, { 200.0, 0.1, 48000.0 }, { 5000.0, 0.3, 44100.0 },
                           { 60.0, 0.7, 96000.0 }, { 15000.0, 0.2, 32000.0 } };
    for (const int scale : { 1, 2 })
        for (const auto& c : cases)
        {
            ResponsePicture picture;
            picture.setSize (440 * scale, 230 * scale);
            const GraphView view { c.cutoff, c.damping, c.rate, false, {} };

            std::vector<juce::Line<float>> segments;
            juce::Point<float> last;
            for (juce::Path::Iterator i (picture.curvePath (view)); i.next();)
            {
                const juce::Point<float> to (i.x1, i.y1);
                if (i.elementType == juce::Path::Iterator::lineTo)
                    segments.push_back ({ last, to });
                last = to;
            }

            const auto plot = picture.axes().plotArea();
            const int columns = juce::roundToInt (plot.getWidth());
            EXPECT_LT ((int) segments.size(), columns / 3) << c.cutoff << " Hz at scale " << scale;

            float furthest = 0.0f;
            for (int column = 0; column <= columns; ++column)
            {
                const float x = plot.getX() + (float) column * plot.getWidth() / (float) columns;
                const juce::Point<float> onResponse (x, picture.axes().decibelsToY (picture.plottedLevelAt (picture.axes().xToFrequency (x), view)));
                float nearest = std::numeric_limits<float>::max();
                juce::Point<float> closest;
                for (const auto& segment : segments)
                    nearest = std::min (nearest, segment.getDistanceFromPoint (onResponse, closest));
                furthest = std::max (furthest, nearest);
            }
            EXPECT_LE (furthest, 0.021f) << c.cutoff << " Hz at scale " << scale;
        }
}

TEST_F (Editor, CurveFallsBelowThePlotFromHalfTheSampleRate)
{
    prepareLikeAHost (*processor, 32000.0, 256);
    setParameter (*processor, sorvel::parameters::cutoff, 15000.0f);
    graph.onVerticalBlank (1.0);
    EXPECT_NEAR (graph.plottedLevelAt (15000.0), 0.0, 1e-6);
    EXPECT_EQ (graph.plottedLevelAt (16000.0), ResponseDisplay::floorDb);

    // Above 0.49 x 32 kHz the corner no longer moves.
    setParameter (*processor, sorvel::parameters::cutoff, 15680.0f);
    graph.onVerticalBlank (1.0);
    const double atLimit = graph.plottedLevelAt (12000.0);
    setParameter (*processor, sorvel::parameters::cutoff, 20000.0f);
    graph.onVerticalBlank (1.0);
    EXPECT_EQ (graph.plottedLevelAt (12000.0), atLimit);
}

TEST_F (Editor, NodeDragSetsBothParametersFromTheAxesInOneGestureEach)
{
    // Press away from the node: it jumps to the click; the drag then follows the mouse.
    const juce::Point<float> press { graph.frequencyToX (200.0), graph.decibelsToY (6.0) };
    graph.mouseDown (Mouse::at (graph, press, Mouse::left()));
    EXPECT_EQ (value (sorvel::parameters::cutoff), 200.0f);
    EXPECT_FLOAT_EQ (value (sorvel::parameters::resonance), 0.25f); // +6 dB is Q 2, damping 0.25

    const juce::Point<float> to { graph.frequencyToX (5000.0), graph.decibelsToY (30.0) }; // above the top
    graph.mouseDrag (Mouse::at (graph, to, Mouse::left()));
    EXPECT_EQ (value (sorvel::parameters::cutoff), 5000.0f);
    EXPECT_FLOAT_EQ (value (sorvel::parameters::resonance), 0.1f) << "clamped at Q 5";
    EXPECT_NEAR (graph.nodePosition().y, graph.decibelsToY (20.0 * std::log10 (5.0)), 0.01f) << "the node stops where the parameter is";

    graph.mouseDrag (Mouse::at (graph, { -50.0f, to.y }, Mouse::left()));
    EXPECT_EQ (value (sorvel::parameters::cutoff), 20.0f) << "clamped at the left edge";
    graph.mouseUp (Mouse::at (graph, { -50.0f, to.y }, {}));

    EXPECT_EQ (host.events.front(), "begin cutoff");
    EXPECT_EQ (host.events[1], "begin resonance");
    EXPECT_EQ (host.events[host.events.size() - 2], "end cutoff");
    EXPECT_EQ (host.events.back(), "end resonance");
    EXPECT_EQ (host.count ("begin cutoff"), 1);
    EXPECT_TRUE (host.balanced());
}

TEST_F (Editor, GrabbingTheNodeKeepsTheOffset)
{
    const auto node = graph.nodePosition();
    graph.mouseDown (Mouse::at (graph, node + juce::Point<float> (8.0f, 5.0f), Mouse::left())); // within 12 px
    EXPECT_EQ (value (sorvel::parameters::cutoff), 1000.0f) << "no jump";
    graph.mouseDrag (Mouse::at (graph, node + juce::Point<float> (8.0f + 40.0f, 5.0f), Mouse::left()));
    graph.mouseUp (Mouse::at (graph, node + juce::Point<float> (48.0f, 5.0f), {}));
    EXPECT_NEAR (graph.nodePosition().x, node.x + 40.0f, 0.2f);
}

TEST_F (Editor, ResetsAndIgnoredClicks)
{
    setParameter (*processor, sorvel::parameters::cutoff, 5000.0f);
    setParameter (*processor, sorvel::parameters::resonance, 0.2f);
    host.clear();

    graph.mouseDown (Mouse::at (graph, { 10.0f, 10.0f }, Mouse::right()));
    EXPECT_TRUE (host.events.empty()) << "a right-click does nothing";

    graph.mouseDown (Mouse::at (graph, { 10.0f, 10.0f }, Mouse::alt()));
    graph.mouseDrag (Mouse::at (graph, { 200.0f, 10.0f }, Mouse::alt()));
    EXPECT_EQ (value (sorvel::parameters::cutoff), 1000.0f);
    EXPECT_EQ (value (sorvel::parameters::resonance), 0.5f);
    EXPECT_EQ (host.events, (std::vector<std::string> { "begin cutoff", "set cutoff", "end cutoff",
                                                          "begin resonance", "set resonance", "end resonance" }));

    setParameter (*processor, sorvel::parameters::cutoff, 5000.0f);
    host.clear();
    graph.mouseDoubleClick (Mouse::at (graph, { 10.0f, 10.0f }, Mouse::left(), juce::Time::getCurrentTime(), 2));
    EXPECT_EQ (value (sorvel::parameters::cutoff), 1000.0f);
    EXPECT_TRUE (host.balanced());
}

TEST_F (Editor, ReadoutBoxFlipsAwayFromTheEdges)
{
    struct Case { float cutoff, damping; bool left, below; };
    const Case cases[] = {
        { 200.0f, 0.5f, false, false },   // plenty of room: right of and above the node
        { 15000.0f, 0.5f, true, false },  // near the right edge
        { 200.0f, 0.1f, false, true },    // near the top (Q 5)
        { 15000.0f, 0.1f, true, true },   // both
    };
    for (const auto& c : cases)
    {
        setParameter (*processor, sorvel::parameters::cutoff, c.cutoff);
        setParameter (*processor, sorvel::parameters::resonance, c.damping);
        graph.onVerticalBlank (1.0);
        const auto node = graph.nodePosition();
        const auto box = graph.readoutBox();
        EXPECT_EQ (box.getRight() < node.x, c.left) << c.cutoff << ", " << c.damping;
        EXPECT_EQ (box.getY() > node.y, c.below) << c.cutoff << ", " << c.damping;
        EXPECT_EQ (box.getHeight(), 20.0f);
    }
}

// The box is measured a character at a time; it must be as wide as the whole text shaped at once,
// for every character the parameters' texts use.
TEST_F (Editor, ReadoutBoxIsAsWideAsItsTextShapedWhole)
{
    ResponsePicture picture;
    picture.setSize (440, 230);
    const juce::SharedResourcePointer<BrandFonts> fonts;
    for (const char* text : { "1.00 kHz  \xc2\xb7  Q 0.71", "20 Hz  \xc2\xb7  Q 50.0", "20.0 kHz  \xc2\xb7  Q 0.50", "-", "" })
    {
        const auto readout = juce::String::fromUTF8 (text);
        const GraphView view { 1000.0, 0.5, 48000.0, true, readout };
        const float whole = sorvel::compat::getStringBounds (fonts->mono (10.0f), readout).getWidth();
        EXPECT_NEAR (picture.readoutBox (view).getWidth(), whole + 16.0f, 0.01f) << text;
    }
}

TEST_F (Editor, GlideReachesADecadeJumpSmoothlyThenLandsExactly)
{
    double t = 10.0;
    graph.onVerticalBlank (t); // first frame: snaps
    setParameter (*processor, sorvel::parameters::cutoff, 10000.0f); // one decade up

    const double frame = 1.0 / 60.0;
    double reachedWithin3Percent = -1.0, landed = -1.0;
    for (int i = 1; i <= 60; ++i)
    {
        graph.onVerticalBlank (t + i * frame);
        const double shown = graph.getDisplayedCutoff();
        if (reachedWithin3Percent < 0.0 && std::abs (shown / 10000.0 - 1.0) < 0.03)
            reachedWithin3Percent = i * frame;
        if (landed < 0.0 && sorvel::exactlyEquals (shown, 10000.0)) // the smoothing snaps onto the target
            landed = i * frame;
    }
    EXPECT_NEAR (reachedWithin3Percent, 0.17, 0.02);
    EXPECT_NEAR (landed, 0.31, 0.02);
}

TEST_F (Editor, GlideClampsStallsAndSnapsOnOddTimestamps)
{
    graph.onVerticalBlank (5.0);
    setParameter (*processor, sorvel::parameters::cutoff, 10000.0f);
    graph.onVerticalBlank (6.0); // a one-second stall counts as 0.1 s
    const double afterStall = graph.getDisplayedCutoff();
    const double expected = 1000.0 * std::pow (10.0, 1.0 - std::exp (-0.1 / 0.04));
    EXPECT_NEAR (afterStall, expected, 1e-6);

    setParameter (*processor, sorvel::parameters::cutoff, 300.0f);
    graph.onVerticalBlank (6.0); // not later than the previous frame: snap
    EXPECT_EQ (graph.getDisplayedCutoff(), 300.0);
}

TEST_F (Editor, NothingRepaintsAtRest)
{
    editor->setSize (440, 560);
    render (graph); // painting changes nothing about what the next frame repaints
    const int asked = graph.repaintsAsked();
    for (int i = 0; i < 5; ++i)
    {
        graph.onVerticalBlank (20.0 + i / 60.0);
        EXPECT_EQ (graph.repaintsAsked(), asked) << "frame " << i << ": " << graph.getDisplayedCutoff() << " " << graph.getDisplayedResonance();
    }

    prepareLikeAHost (*processor, 96000.0, 256); // a new sample rate redraws with unchanged parameters
    graph.onVerticalBlank (21.0);
    EXPECT_EQ (graph.repaintsAsked(), asked + 1);
}
