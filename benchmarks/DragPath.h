#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

/** How the editor benchmarks drag: a left-button mouse event on a component, delivered straight to its
    handlers, and the node's path, round an ellipse over the middle of the graph, one turn in 66 events
    (1.1 s at 60 a second), so that both parameters change at every event, as when a user sweeps the
    filter by hand. */
namespace sorvel::benchmarks
{
inline juce::MouseEvent leftButtonEventAt (juce::Component& target, juce::Point<float> position)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), position, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
             1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &target, &target, now, position, now, 1, true };
}

/** How far round its turn a drag is at a step of it, in radians. */
inline double dragAngle (int step) { return (double) step / 66.0 * juce::MathConstants<double>::twoPi; }

/** Where the node is dragged to at a step of the drag, in the graph's coordinates. */
inline juce::Point<float> nodeDragPosition (const juce::Component& graph, int step)
{
    const double angle = dragAngle (step);
    const auto centre = juce::Point<float> ((float) graph.getWidth() * 0.5f, (float) graph.getHeight() * 0.45f);
    return centre + juce::Point<float> ((float) (0.35 * graph.getWidth() * std::cos (angle)),
                                        (float) (0.25 * graph.getHeight() * std::sin (angle)));
}
} // namespace sorvel::benchmarks
