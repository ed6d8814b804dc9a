#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

/** What a key asks of a control, in the direction of the figure the control shows: "raise" makes the
    figure go up (on the resonance knob the Q, whose parameter, a damping, goes down). */
enum class KeyStep { raise, lower, raiseFine, lowerFine, raisePage, lowerPage, lowest, highest, toDefault };

/** The keys of a control that holds one value: Up or Right raise, Down or Left lower, both finer with
    Shift; Page Up and Page Down a large step; Home and End the lowest and highest figure; Delete and
    Backspace the default. Anything else, and these with Ctrl, Alt or Cmd (which hosts use for their
    own commands), is not the control's. */
std::optional<KeyStep> stepForKey (const juce::KeyPress&);

/** How the keys step one parameter: in the units its figure is shown in (semitones of the cutoff, the
    Q, percent, decibels), by steps of a fixed size there. Every step moves the value by at least one
    interval of the parameter in the key's direction, so a step finer than the parameter's grid still
    moves it (from -inf dB one step up is -40 dB), and stops at the range's ends. A step of 0 is one
    interval: the finest the parameter holds. */
struct KeySteps
{
    double (*toFigure) (double value);
    double (*fromFigure) (double figure);
    double arrow, fine, page;
    const char* arrowName; // for the help texts: "a semitone", "0.1"
    const char* fineName;
    const char* pageName;

    /** Sets the slider for a step from where it is, with synchronous notification (the caller holds
        the gesture around it). */
    void apply (juce::Slider&, KeyStep) const;

    /** What the keys do to this slider, in words, for screen readers: each key with its step and the
        texts of the ends and the default. */
    juce::String help (juce::Slider&) const;

    /** The slider's value at its lowest and at its highest figure. */
    double lowestValue (const juce::Slider&) const;
    double highestValue (const juce::Slider&) const;

    static const KeySteps cutoff, resonance, mix, output;
};
