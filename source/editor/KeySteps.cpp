#include "KeySteps.h"

#include "util/ExactCompare.h"

#include <cmath>
#include <limits>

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
