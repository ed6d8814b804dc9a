#include "ResponseDisplay.h"

namespace
{
constexpr double fallbackSampleRate = 48000.0;
}

ResponseDisplay::ResponseDisplay (std::function<double()> rate, juce::Slider& cutoff, juce::Slider& resonance)
    : filterSampleRate (std::move (rate)),
      cutoffSlider (cutoff),
      resonanceSlider (resonance),
      glide (cutoff.getValue(), resonance.getValue()),
      drag (cutoff, resonance),
      cutoffValue (cutoff, "Cutoff"),
      resonanceValue (resonance, "Resonance")
{
    // A focus container, so that screen readers find the node's values inside the graph.
    setFocusContainerType (juce::Component::FocusContainerType::focusContainer);
    addAndMakeVisible (cutoffValue);
    addAndMakeVisible (resonanceValue);
    setOpaque (true);
    setMouseCursor (juce::MouseCursor::CrosshairCursor);
    shown = view(); // a component's first paint is whole
}

// Members go in reverse order: the drag first, whose gestures end (resonance, cutoff), so closing the
// editor mid-drag still ends both host gestures.
ResponseDisplay::~ResponseDisplay() = default;

GraphView ResponseDisplay::view() const
{
    GraphView v { glide.cutoff(), glide.resonance(), currentSampleRate(), drag.isDragging() || nodeHovered, {} };
    v.nodeFocused = focusShown;
    if (v.nodeActive)
    {
        // The sliders' texts (the parameters' own words), not the gliding displayed values.
        v.readout = cutoffSlider.getTextFromValue (cutoffSlider.getValue()) + juce::String::fromUTF8 ("  \xc2\xb7  Q ")
                  + resonanceSlider.getTextFromValue (resonanceSlider.getValue());
    }
    return v;
}

double ResponseDisplay::currentSampleRate() const
{
    const double rate = filterSampleRate();
    return rate > 0.0 ? rate : fallbackSampleRate;
}

bool ResponseDisplay::isOverNode (juce::Point<float> position) const
{
    return position.getDistanceFrom (nodePosition()) <= nodeGrabRadius;
}

void ResponseDisplay::setNodeHovered (bool shouldBeHovered)
{
    if (nodeHovered == shouldBeHovered)
        return;

    nodeHovered = shouldBeHovered;
    setMouseCursor (nodeHovered ? juce::MouseCursor::DraggingHandCursor : juce::MouseCursor::CrosshairCursor);
    showChanges();
}

void ResponseDisplay::showChanges()
{
    auto now = view();
    if (now == shown)
        return;

    for (const auto& r : picture.changedArea (shown, now))
        repaint (r);
    shown = std::move (now);
    ++changesShown;
}

void ResponseDisplay::setShowsFocus (bool shouldShow)
{
    focusShown = shouldShow;
    showChanges();
}

void ResponseDisplay::setKeysHelp (const juce::String& help)
{
    for (juce::Component* c : std::initializer_list<juce::Component*> { this, &cutoffValue, &resonanceValue })
        c->setHelpText (help);
}

std::unique_ptr<juce::AccessibilityHandler> ResponseDisplay::createAccessibilityHandler()
{
    return sorvel::accessibility::forGraph (*this, cutoffSlider, resonanceSlider);
}

//==============================================================================
void ResponseDisplay::onVerticalBlank (double t)
{
    glide.frame (t, cutoffSlider.getValue(), resonanceSlider.getValue(), drag.isDragging());
    showChanges();
}

void ResponseDisplay::mouseMove (const juce::MouseEvent& e)
{
    setNodeHovered (isOverNode (e.position));
}

void ResponseDisplay::mouseExit (const juce::MouseEvent&)
{
    setNodeHovered (false);
}

void ResponseDisplay::mouseDown (const juce::MouseEvent& e)
{
    if (const auto jump = drag.press (e, nodePosition(), isOverNode (e.position)))
        moveNodeTo (*jump);
    showChanges();
}

void ResponseDisplay::mouseDrag (const juce::MouseEvent& e)
{
    if (drag.isDragging())
        moveNodeTo (drag.nodeFor (e.position));
}

void ResponseDisplay::mouseUp (const juce::MouseEvent& e)
{
    drag.release();
    setNodeHovered (isOverNode (e.position));
    showChanges();
}

void ResponseDisplay::mouseDoubleClick (const juce::MouseEvent&)
{
    resetToDefaults();
}

void ResponseDisplay::moveNodeTo (juce::Point<float> p)
{
    drag.setSlidersFor (p, picture.axes());
    // Read back: the sliders have clamped and snapped, so the node lands where the parameters are.
    glide.jumpTo (cutoffSlider.getValue(), resonanceSlider.getValue());
    showChanges();
}

//==============================================================================
void ResponseDisplay::paint (juce::Graphics& g)
{
    // What the last change showed: the areas each frame repaints are measured from it.
    picture.paint (g, *this, shown);
}

void ResponseDisplay::resized()
{
    // A new size repaints the whole graph.
    picture.setSize (getWidth(), getHeight());
    shown = view();
    cutoffValue.setBounds (getLocalBounds());
    resonanceValue.setBounds (getLocalBounds());
}
