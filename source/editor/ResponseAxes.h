#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cmath>

/** Where frequencies and levels sit in the response graph: three decades from 20 Hz across the plot
    on a log scale, +18 dB at its top to -30 dB at its bottom. */
class ResponseAxes
{
public:
    static constexpr double lowestHz = 20.0;
    static constexpr double topDb = 18.0, bottomDb = -30.0;

    /** The plot inside a graph of this size: the graph less its one-pixel frame. */
    static ResponseAxes forGraph (int width, int height)
    {
        return ResponseAxes ({ 1.0f, 1.0f, juce::jmax ((float) width - 2.0f, 0.0f), juce::jmax ((float) height - 2.0f, 0.0f) });
    }

    explicit ResponseAxes (juce::Rectangle<float> plotArea) : plot (plotArea) {}

    juce::Rectangle<float> plotArea() const { return plot; }

    float frequencyToX (double hz) const
    {
        return plot.getX() + plot.getWidth() * (float) (std::log (hz / lowestHz) / ln1000);
    }

    /** Clamped to the plot: a point left or right of it stands for its edge's frequency. */
    double xToFrequency (float x) const
    {
        const auto t = juce::jlimit (0.0f, 1.0f, (x - plot.getX()) / plot.getWidth());
        return lowestHz * std::pow (1000.0, (double) t);
    }

    float decibelsToY (double db) const
    {
        return plot.getY() + plot.getHeight() * (float) ((topDb - db) / levelRange);
    }

    double yToDecibels (float y) const
    {
        return topDb - levelRange * (double) ((y - plot.getY()) / plot.getHeight());
    }

private:
    static constexpr double ln1000 = 6.907755278982137; // three decades, 20 Hz to 20 kHz
    static constexpr double levelRange = topDb - bottomDb;

    juce::Rectangle<float> plot;
};
