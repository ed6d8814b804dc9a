// The editor's keys: the steps of each parameter (KeySteps), the host gesture of a key's run (KeyRun)
// and the listeners on the controls (ControlKeys). One file, compiled once: each file that includes
// JUCE's GUI headers costs seconds of compile time in every build.

#include "ControlKeys.h"

#include "util/ExactCompare.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

std::optional<KeyStep> stepForKey (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    if (mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown())
        return std::nullopt;

    const int code = key.getKeyCode();
    const bool fine = mods.isShiftDown();
    if (code == juce::KeyPress::upKey || code == juce::KeyPress::rightKey)
        return fine ? KeyStep::raiseFine : KeyStep::raise;
    if (code == juce::KeyPress::downKey || code == juce::KeyPress::leftKey)
        return fine ? KeyStep::lowerFine : KeyStep::lower;

    if (fine)
        return std::nullopt;
    if (code == juce::KeyPress::pageUpKey)
        return KeyStep::raisePage;
    if (code == juce::KeyPress::pageDownKey)
        return KeyStep::lowerPage;
    if (code == juce::KeyPress::homeKey)
        return KeyStep::lowest;
    if (code == juce::KeyPress::endKey)
        return KeyStep::highest;
    if (code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey)
        return KeyStep::toDefault;
    return std::nullopt;
}

namespace
{
/** Whether the figure rises with the value (everywhere but the resonance, whose Q falls as its damping
    rises). */
bool figureRisesWithValue (const juce::Slider& slider, const KeySteps& steps)
{
    return steps.toFigure (slider.getMaximum()) >= steps.toFigure (slider.getMinimum());
}

double semitones (double hz) { return 12.0 * std::log2 (hz); }
double hertz (double semitoneFigure) { return std::exp2 (semitoneFigure / 12.0); }
double qOfDamping (double damping) { return 0.5 / damping; }
// A Q lowered past zero asks for the most damping there is: the slider clamps it to its end.
double dampingOfQ (double q) { return 0.5 / std::max (q, 1.0e-6); }
double percent (double share) { return 100.0 * share; }
double share (double percentFigure) { return percentFigure / 100.0; }
double decibels (double gain) { return gain > 0.0 ? 20.0 * std::log10 (gain) : -std::numeric_limits<double>::infinity(); }
double gain (double db) { return std::pow (10.0, db / 20.0); } // -inf dB gives 0
} // namespace

const KeySteps KeySteps::cutoff { semitones, hertz, 1.0, 0.1, 12.0, "a semitone", "a tenth of a semitone", "an octave" };
const KeySteps KeySteps::resonance { qOfDamping, dampingOfQ, 0.1, 0.0, 1.0, "0.1", "the finest step", "1.0" };
const KeySteps KeySteps::mix { percent, share, 1.0, 1.0, 10.0, "1 %", "1 %", "10 %" };
const KeySteps KeySteps::output { decibels, gain, 0.5, 0.1, 6.0, "0.5 dB", "0.1 dB", "6 dB" };

double KeySteps::lowestValue (const juce::Slider& slider) const
{
    return figureRisesWithValue (slider, *this) ? slider.getMinimum() : slider.getMaximum();
}

double KeySteps::highestValue (const juce::Slider& slider) const
{
    return figureRisesWithValue (slider, *this) ? slider.getMaximum() : slider.getMinimum();
}

void KeySteps::apply (juce::Slider& slider, KeyStep step) const
{
    switch (step)
    {
        case KeyStep::lowest:
            slider.setValue (lowestValue (slider), juce::sendNotificationSync);
            return;
        case KeyStep::highest:
            slider.setValue (highestValue (slider), juce::sendNotificationSync);
            return;
        case KeyStep::toDefault:
            if (slider.isDoubleClickReturnEnabled()) // the attachment's: the parameter's default
                slider.setValue (slider.getDoubleClickReturnValue(), juce::sendNotificationSync);
            return;
        case KeyStep::raise: case KeyStep::lower: case KeyStep::raiseFine: case KeyStep::lowerFine:
        case KeyStep::raisePage: case KeyStep::lowerPage:
            break;
    }

    const bool up = step == KeyStep::raise || step == KeyStep::raiseFine || step == KeyStep::raisePage;
    const double size = step == KeyStep::raisePage || step == KeyStep::lowerPage ? page
                      : step == KeyStep::raiseFine || step == KeyStep::lowerFine ? fine
                                                                                 : arrow;
    const double before = slider.getValue();
    slider.setValue (fromFigure (toFigure (before) + (up ? size : -size)), juce::sendNotificationSync);

    // The slider snapped the step back onto the value it left: one interval on, towards the key.
    if (sorvel::exactlyEquals (slider.getValue(), before))
    {
        const bool valueUp = up == figureRisesWithValue (slider, *this);
        slider.setValue (before + (valueUp ? slider.getInterval() : -slider.getInterval()), juce::sendNotificationSync);
    }
}

juce::String KeySteps::help (juce::Slider& slider) const
{
    auto text = [&slider] (double value) { return slider.getTextFromValue (value); };
    juce::String help;
    help << "Up or Right raises it by " << arrowName << ", Down or Left lowers it; with Shift, by " << fineName << ". "
         << "Page Up and Page Down: by " << pageName << ". "
         << "Home: " << text (lowestValue (slider)) << ". End: " << text (highestValue (slider)) << ".";
    if (slider.isDoubleClickReturnEnabled())
        help << " Delete: back to " << text (slider.getDoubleClickReturnValue()) << ".";
    return help;
}

//==============================================================================
namespace
{
/** The runs with a gesture open now: few (one per editor while a key is held), on the message thread. */
std::vector<KeyRun*>& openRuns()
{
    static std::vector<KeyRun*> runs;
    return runs;
}
} // namespace

KeyRun::~KeyRun()
{
    end();
}

void KeyRun::press (const juce::KeyPress& key, std::initializer_list<juce::Slider*> pressed)
{
    jassert (pressed.size() >= 1 && pressed.size() <= mostSliders);
    std::array<juce::Slider*, mostSliders> wanted {};
    std::copy_n (pressed.begin(), std::min (pressed.size(), mostSliders), wanted.begin());

    if (isOpen() && key.getKeyCode() == keyCode && wanted == sliders)
        return; // the key repeats: the same gesture goes on

    end();
    // Anything else holding a gesture on these sliders ends first (another editor's keys cannot, but
    // a run must never nest in another).
    for (auto* s : wanted)
        if (s != nullptr)
            endAnyOn (*s);

    sliders = wanted;
    keyCode = key.getKeyCode();
    for (size_t i = 0; i < mostSliders; ++i)
        if (sliders[i] != nullptr)
            gestures[i].emplace (*sliders[i]);
    openRuns().push_back (this);
}

void KeyRun::keyReleased()
{
    if (isOpen() && ! juce::KeyPress::isKeyCurrentlyDown (keyCode))
        end();
}

void KeyRun::end()
{
    if (! isOpen())
        return;

    auto& runs = openRuns();
    runs.erase (std::remove (runs.begin(), runs.end(), this), runs.end());
    for (auto& g : gestures) // in order: the first slider's gesture ends first, as it began
        g.reset();
    sliders = {};
    keyCode = 0;
}

void KeyRun::endAnyOn (const juce::Slider& slider)
{
    // Copied: ending a run takes it out of the list.
    const auto runs = openRuns();
    for (auto* run : runs)
        if (std::find (run->sliders.begin(), run->sliders.end(), &slider) != run->sliders.end())
            run->end();
}

//==============================================================================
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
