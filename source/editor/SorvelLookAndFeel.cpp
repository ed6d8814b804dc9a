#include "SorvelLookAndFeel.h"

#include "Theme.h"

SorvelLookAndFeel::SorvelLookAndFeel()
{
    if (fonts->cousineRegular != nullptr)
        setDefaultSansSerifTypeface (fonts->cousineRegular);

    setColour (juce::ResizableWindow::backgroundColourId, Theme::background);
    setColour (juce::Label::textColourId, Theme::textSoft);
    setColour (juce::Label::textWhenEditingColourId, Theme::text);
    setColour (juce::Label::backgroundWhenEditingColourId, Theme::surface);
    setColour (juce::Label::outlineWhenEditingColourId, Theme::lineStrong);
    setColour (juce::TextEditor::backgroundColourId, Theme::surface);
    setColour (juce::TextEditor::textColourId, Theme::text);
    setColour (juce::TextEditor::highlightColourId, Theme::fog);
    setColour (juce::TextEditor::highlightedTextColourId, Theme::text);
    setColour (juce::TextEditor::outlineColourId, Theme::lineStrong);
    setColour (juce::TextEditor::focusedOutlineColourId, Theme::fogLight);
    setColour (juce::CaretComponent::caretColourId, Theme::text);
}

void SorvelLookAndFeel::drawCornerResizer (juce::Graphics& g, int w, int h, bool isMouseOver, bool isMouseDragging)
{
    // Two diagonal strokes in the bottom-right corner, like a grip; both scale with the smaller side.
    const auto x = (float) w - 3.0f;
    const auto y = (float) h - 3.0f;
    const auto side = (float) juce::jmin (w, h);

    g.setColour (isMouseOver || isMouseDragging ? Theme::muted : Theme::lineStrong);
    g.drawLine (x - 0.6f * side, y, x, y - 0.6f * side, 1.0f);
    g.drawLine (x - 0.3f * side, y, x, y - 0.3f * side, 1.0f);
}
