// One full paint of the response graph and of the whole editor with JUCE's software renderer,
// at the smallest-but-one and the largest window sizes; reported in milliseconds.

#include "PluginEditor.h"
#include "PluginProcessor.h"

#include <benchmark/benchmark.h>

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
} // namespace

BENCHMARK (responseDisplay)->Arg (440)->Arg (880)->Unit (benchmark::kMillisecond);
BENCHMARK (wholeEditor)->Arg (440)->Arg (880)->Unit (benchmark::kMillisecond);
