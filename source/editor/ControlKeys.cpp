#include "ControlKeys.h"

SliderKeys::SliderKeys (juce::Slider& s, const KeySteps& keySteps, std::function<void()> keyboardUsed)
    : slider (s), steps (keySteps), used (std::move (keyboardUsed))
{
    slider.addKeyListener (this);
}

SliderKeys::~SliderKeys()
{
    slider.removeKeyListener (this);
}

void SliderKeys::endIfFocusLeft()
{
    if (! slider.hasKeyboardFocus (false))
        run.end();
}

bool SliderKeys::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    const auto step = stepForKey (key);
    if (! step.has_value())
        return false;

    used();
    if (slider.isMouseButtonDown())
        return true; // the drag holds the gesture; the key must not open another

    run.press (key, { &slider });
    steps.apply (slider, *step);
    return true;
}

bool SliderKeys::keyStateChanged (bool isKeyDown, juce::Component*)
{
    if (! isKeyDown)
        run.keyReleased();
    return false;
}

//==============================================================================
NodeKeys::NodeKeys (juce::Component& g, juce::Slider& cutoff, juce::Slider& resonance, std::function<void()> keyboardUsed)
    : graph (g), cutoffSlider (cutoff), resonanceSlider (resonance), used (std::move (keyboardUsed))
{
    graph.addKeyListener (this);
}

NodeKeys::~NodeKeys()
{
    graph.removeKeyListener (this);
}

void NodeKeys::endIfFocusLeft()
{
    if (! graph.hasKeyboardFocus (false))
        run.end();
}

bool NodeKeys::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    const auto step = stepForKey (key);
    if (! step.has_value())
        return false;

    used();
    if (graph.isMouseButtonDown())
        return true; // the node's drag holds both gestures

    if (*step == KeyStep::toDefault)
    {
        run.press (key, { &cutoffSlider, &resonanceSlider });
        KeySteps::cutoff.apply (cutoffSlider, *step);
        KeySteps::resonance.apply (resonanceSlider, *step);
        return true;
    }

    // Across the graph is the cutoff, up it the Q.
    const int code = key.getKeyCode();
    const bool across = code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey
                     || code == juce::KeyPress::homeKey || code == juce::KeyPress::endKey;
    auto& slider = across ? cutoffSlider : resonanceSlider;
    run.press (key, { &slider });
    (across ? KeySteps::cutoff : KeySteps::resonance).apply (slider, *step);
    return true;
}

bool NodeKeys::keyStateChanged (bool isKeyDown, juce::Component*)
{
    if (! isKeyDown)
        run.keyReleased();
    return false;
}

juce::String NodeKeys::help() const
{
    auto cutoff = [this] (double v) { return cutoffSlider.getTextFromValue (v); };
    auto q = [this] (double v) { return resonanceSlider.getTextFromValue (v); };
    const auto& c = KeySteps::cutoff;
    const auto& r = KeySteps::resonance;
    juce::String help;
    help << "Left and Right move the cutoff by " << c.arrowName << ", Up and Down the Q by " << r.arrowName
         << "; with Shift, by " << c.fineName << " and by " << r.fineName << ". "
         << "Page Up and Page Down: the Q by " << r.pageName << ". "
         << "Home and End: the cutoff to " << cutoff (c.lowestValue (cutoffSlider)) << " and " << cutoff (c.highestValue (cutoffSlider)) << ".";
    if (cutoffSlider.isDoubleClickReturnEnabled() && resonanceSlider.isDoubleClickReturnEnabled())
        help << " Delete: both back to " << cutoff (cutoffSlider.getDoubleClickReturnValue()) << " and Q "
             << q (resonanceSlider.getDoubleClickReturnValue()) << ".";
    return help;
}

//==============================================================================
ReadoutKeys::ReadoutKeys (juce::Label& label, std::function<void()> keyboardUsed) : readout (label), used (std::move (keyboardUsed))
{
    readout.addKeyListener (this);
    readout.addListener (this);
}

ReadoutKeys::~ReadoutKeys()
{
    readout.removeListener (this);
    readout.removeKeyListener (this);
}

bool ReadoutKeys::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    if (key != juce::KeyPress (juce::KeyPress::returnKey) || readout.isBeingEdited())
        return false;

    used();
    readout.showEditor();
    return true;
}

void ReadoutKeys::editorShown (juce::Label*, juce::TextEditor& field)
{
    field.setTitle (readout.getTitle());
    field.setHelpText ("Type a value: Enter takes it, Escape leaves the value as it was.");
}

void ReadoutKeys::editorHidden (juce::Label*, juce::TextEditor& field)
{
    // Closed by Enter or Escape (or by a new value from the host) while typing: the focus would go with
    // the field, and Tab would then have nowhere to go on from. Closed because the focus went elsewhere
    // (a click), it stays there.
    if (field.hasKeyboardFocus (true))
        readout.grabKeyboardFocus();
}
