#include "ControlKeys.h"

SteppingKeys::SteppingKeys (juce::Component& focusHolder, std::function<void()> keyboardUsed)
    : holder (focusHolder), used (std::move (keyboardUsed))
{
    holder.addKeyListener (this);
}

SteppingKeys::~SteppingKeys()
{
    holder.removeKeyListener (this);
}

void SteppingKeys::endIfFocusLeft()
{
    if (! holder.hasKeyboardFocus (false))
        run.end();
}

bool SteppingKeys::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    const auto keyStep = stepForKey (key);
    if (! keyStep.has_value())
        return false;

    used();
    if (! holder.isMouseButtonDown()) // else the drag holds the gesture; the key must not open another
        step (key, *keyStep);
    return true;
}

bool SteppingKeys::keyStateChanged (bool isKeyDown, juce::Component*)
{
    if (! isKeyDown)
        run.keyReleased();
    return false;
}

//==============================================================================
SliderKeys::SliderKeys (juce::Slider& s, const KeySteps& keySteps, std::function<void()> keyboardUsed)
    : SteppingKeys (s, std::move (keyboardUsed)), slider (s), steps (keySteps)
{
}

void SliderKeys::step (const juce::KeyPress& key, KeyStep keyStep)
{
    run.press (key, { &slider });
    steps.apply (slider, keyStep);
}

//==============================================================================
NodeKeys::NodeKeys (juce::Component& graph, juce::Slider& cutoff, juce::Slider& resonance, std::function<void()> keyboardUsed)
    : SteppingKeys (graph, std::move (keyboardUsed)), cutoffSlider (cutoff), resonanceSlider (resonance)
{
}

void NodeKeys::step (const juce::KeyPress& key, KeyStep keyStep)
{
    if (keyStep == KeyStep::toDefault)
    {
        run.press (key, { &cutoffSlider, &resonanceSlider });
        KeySteps::cutoff.apply (cutoffSlider, keyStep);
        KeySteps::resonance.apply (resonanceSlider, keyStep);
        return;
    }

    // Across the graph is the cutoff, up it the Q.
    const int code = key.getKeyCode();
    const bool across = code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey
                     || code == juce::KeyPress::homeKey || code == juce::KeyPress::endKey;
    auto& slider = across ? cutoffSlider : resonanceSlider;
    run.press (key, { &slider });
    (across ? KeySteps::cutoff : KeySteps::resonance).apply (slider, keyStep);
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
