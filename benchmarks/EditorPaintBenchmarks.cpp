// The editor's paints with JUCE's software renderer, reported in milliseconds: one full paint of the
// response graph and of the whole editor, and one frame of a drag as a window repaints it (the
// areas the change asked to repaint cleared and painted, nothing else), at the smallest-but-one and
// the largest window sizes.

#include "PluginEditor.h"
#include "PluginProcessor.h"
#include "DragPath.h"
#include "RepaintRecorder.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
void paintInto (benchmark::State& state, bool wholeEditor)
{
    const int width = (int) state.range (0);
    LowPassAudioProcessor processor;
    LowPassFilterGUI editor (processor);
    editor.setSize (width, width * 560 / 440);

    juce::Component& target = wholeEditor ? static_cast<juce::Component&> (editor) : editor.getContent().responseDisplay;
    const float scale = wholeEditor ? 1.0f : (float) width / 440.0f; // the graph is drawn at the window's scale
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) target.getWidth() * scale),
                       juce::roundToInt ((float) target.getHeight() * scale), true, juce::SoftwareImageType());

    for (auto _ : state)
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        target.paintEntireComponent (g, false);
        benchmark::DoNotOptimize (image.getPixelAt (0, 0));
    }
}

void responseDisplay (benchmark::State& state) { paintInto (state, false); }
void wholeEditor (benchmark::State& state) { paintInto (state, true); }

enum class Drag { node, knob };

/** A drag in an open editor, 60 events a second: the node going round an ellipse over the graph (both
    parameters change), or the cutoff knob turned up and down (the graph glides after it). */
class DragSession
{
public:
    DragSession (int width, Drag d) : drag (d)
    {
        processor.prepareToPlay (48000.0, 512);
        editor.setSize (width, width * 560 / 440);
        editor.setCachedComponentImage (collector); // the editor owns it
        editor.setVisible (true); // repaints pass up through visible components only
        image = juce::Image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true, juce::SoftwareImageType());
        start = drag == Drag::node ? graph.nodePosition() : dragged.getLocalBounds().getCentre().toFloat();
        dragged.mouseDown (event (start));
        editor.getContent().onVerticalBlank (1.0);
        juce::Graphics g (image);
        editor.paintEntireComponent (g, false); // the window's first paint, which makes the kept pictures
    }

    ~DragSession() { dragged.mouseUp (event (start)); }

    /** One event and the window's repaint of what it changed (the areas asked for, cleared and
        painted). Out of line, so that callgrind can count exactly this (--toggle-collect=*DragSession*frame*). */
    __attribute__ ((noinline)) void frame()
    {
        collector->asked.clear();
        if (drag == Drag::node)
            dragged.mouseDrag (event (sorvel::benchmarks::nodeDragPosition (graph, step)));
        else
            dragged.mouseDrag (event (start - juce::Point<float> (0.0f, (float) (40.0 * std::sin (sorvel::benchmarks::dragAngle (step))))));
        ++step;
        editor.getContent().onVerticalBlank (1.0 + step / 60.0);

        rectangles += collector->asked.getNumRectangles();
        for (const auto& r : collector->asked)
        {
            image.clear (r);
            pixels += (double) r.getWidth() * r.getHeight();
        }
        juce::Graphics g (image);
        g.reduceClipRegion (collector->asked);
        editor.paintEntireComponent (g, false);
    }

    double pixels = 0.0; // repainted, over all frames so far
    double rectangles = 0.0; // in the areas repainted, over all frames so far

private:
    juce::MouseEvent event (juce::Point<float> position) { return sorvel::benchmarks::leftButtonEventAt (dragged, position); }

    Drag drag;
    LowPassAudioProcessor processor;
    LowPassFilterGUI editor { processor };
    sorvel::test::RepaintRecorder* collector = new sorvel::test::RepaintRecorder (editor);
    ResponseDisplay& graph = editor.getContent().responseDisplay;
    juce::Component& dragged = drag == Drag::node ? static_cast<juce::Component&> (graph) : editor.getContent().cutoffKnob;
    juce::Image image;
    juce::Point<float> start;
    int step = 0;
};

void dragFrame (benchmark::State& state, Drag drag)
{
    DragSession session ((int) state.range (0), drag);
    for (auto _ : state)
        session.frame();
    const auto frames = (double) juce::jmax ((benchmark::IterationCount) 1, state.iterations());
    state.counters["px/frame"] = benchmark::Counter (session.pixels / frames);
    state.counters["rects/frame"] = benchmark::Counter (session.rectangles / frames);
}

void nodeDragFrame (benchmark::State& state) { dragFrame (state, Drag::node); }
void knobDragFrame (benchmark::State& state) { dragFrame (state, Drag::knob); }
} // namespace

BENCHMARK (responseDisplay)->Arg (440)->Arg (880)->Unit (benchmark::kMillisecond);
BENCHMARK (wholeEditor)->Arg (440)->Arg (880)->Unit (benchmark::kMillisecond);
BENCHMARK (nodeDragFrame)->Arg (440)->Arg (880)->Unit (benchmark::kMillisecond);
BENCHMARK (knobDragFrame)->Arg (440)->Arg (880)->Unit (benchmark::kMillisecond);
