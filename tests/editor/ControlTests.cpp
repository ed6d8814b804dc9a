// The knob, the fader and the value readout under synthetic mouse input, bound to a real processor
// through slider attachments the way the editor binds them, with the host's view of every gesture.

#include "EditorHarness.h"

#include "editor/Fader.h"
#include "editor/Knob.h"
#include "editor/SorvelLookAndFeel.h"
#include "editor/Theme.h"
#include "editor/ValueReadout.h"

#include <gtest/gtest.h>

using namespace sorvel::test;
using Attachment = juce::AudioProcessorValueTreeState::SliderAttachment;

namespace
{
// Drives two knobs and two faders with hand-made mouse events, then checks both the stored
// parameters and the gestures the host was told about. An event goes straight into a control's
// mouse handler, on through its slider attachment to the processor, and the host view logs it as
// "begin", "set" and "end" strings in order. Setting a slider with notification takes the same
// path, so tests that compare the log clear it after their setup. Readouts are built inside the
// tests that need them, on top of these same controls, and controls without attachments are used
// where destruction itself is measured.
struct Controls : ::testing::Test
{
    // The attachments are already connected when this body runs, because they are members. Sizes
    // come next since the knob and fader tests give their positions in pixels of exactly these
    // bounds.
    Controls()
    {
        for (juce::Component* c : std::initializer_list<juce::Component*> { &cutoff, &resonance, &mix, &output })
            c->setLookAndFeel (&lookAndFeel);
        cutoff.setBounds (0, 0, 108, 108);
        resonance.setBounds (0, 0, 108, 108);
        mix.setBounds (0, 0, 232, 28);
        output.setBounds (0, 0, 232, 28);
        // The resonance parameter stores damping, where a lower number means a higher Q, so this
        // knob runs backwards to make "up" mean more resonance.
        resonance.setInverted (true);
        // Drops whatever was logged while the controls were being connected, so each test starts
        // from an empty list.
        host.clear();
    }

    // Detaches the look and feel from the controls while every member is still alive, before the
    // members are destroyed in reverse order of declaration.
    ~Controls() override
    {
        for (juce::Component* c : std::initializer_list<juce::Component*> { &cutoff, &resonance, &mix, &output })
            c->setLookAndFeel (nullptr);
    }

    // Reads the parameter in its own units (hertz, damping, 0 to 1) from the processor and not
    // from the slider, so a passing check shows that the change went through the attachment.
    float value (const sorvel::ParameterSpec& spec) { return processor->parameterState.getRawParameterValue (spec.id)->load(); }

    void press (juce::Component& c, juce::Point<float> at, juce::ModifierKeys mods = Mouse::left()) { c.mouseDown (Mouse::at (c, at, mods)); }
    void drag (juce::Component& c, juce::Point<float> at, juce::ModifierKeys mods = Mouse::left()) { c.mouseDrag (Mouse::at (c, at, mods)); }
    // Carries no button or key, as a real release does, so a control has to remember from the
    // press what kind of gesture it is ending.
    void release (juce::Component& c, juce::Point<float> at) { c.mouseUp (Mouse::at (c, at, {})); }

    // Declaration order matters from here down: the host view needs the processor, and the
    // attachments need both the processor and the sliders. Destruction runs the other way, so each
    // attachment lets go before its slider and the processor go.
    std::unique_ptr<LowPassAudioProcessor> processor = makeProcessor (2);
    HostView host { *processor };
    SorvelLookAndFeel lookAndFeel;
    Knob cutoff, resonance;
    Fader mix, output;
    Attachment cutoffAttachment { processor->parameterState, "cutoff", cutoff };
    Attachment resonanceAttachment { processor->parameterState, "resonance", resonance };
    Attachment mixAttachment { processor->parameterState, "wetDry", mix };
    Attachment outputAttachment { processor->parameterState, "output", output };
};

// The middle of the 108 by 108 bounds given to both knobs.
const juce::Point<float> knobCentre { 54.0f, 54.0f };
} // namespace

//==============================================================================
TEST_F (Controls, KnobPressWithoutMovementIsOneGestureAndNoChange)
{
    // A press opens the gesture even though nothing moves. The missing "set" entry is the point: a
    // plain click must not write a value into the host's automation.
    press (cutoff, knobCentre);
    release (cutoff, knobCentre);
    EXPECT_EQ (host.events, (std::vector<std::string> { "begin cutoff", "end cutoff" }));
    EXPECT_EQ (value (sorvel::parameters::cutoff), 1000.0f);
}

TEST_F (Controls, KnobDragSweepsTheRangeIn240PixelsAndFiveTimesFinerWithShift)
{
    // Both cases make the same 240 pixel movement. Plain dragging covers the whole range, and with
    // Shift the same path covers a fifth of it, 0.2.
    struct Case { juce::ModifierKeys mods; double expectedProportion; };
    for (const auto& c : { Case { Mouse::left(), 1.0 }, Case { Mouse::shift(), 0.2 } })
    {
        // Starting at the bottom leaves the full sweep free above, and it also undoes the previous
        // case, which ended somewhere else.
        cutoff.setValue (20.0, juce::sendNotificationSync); // proportion 0
        host.clear();
        press (cutoff, knobCentre, c.mods);
        // Screen y grows downwards, so -120 is upward travel. 120 right plus 120 up adds to 240
        // pixels, one complete sweep; if one axis were ignored the result would be half of that.
        drag (cutoff, knobCentre + juce::Point<float> (120.0f, -120.0f), c.mods); // right and up both count
        release (cutoff, knobCentre);
        EXPECT_NEAR (cutoff.valueToProportionOfLength (cutoff.getValue()), c.expectedProportion, 0.001);
        EXPECT_TRUE (host.balanced());
        EXPECT_EQ (host.count ("begin cutoff"), 1);
    }
}

TEST_F (Controls, KnobStoresNoTravelBeyondTheEnds)
{
    // Begins at the upper end, so all of the first drag is surplus travel.
    cutoff.setValue (20000.0, juce::sendNotificationSync);
    press (cutoff, knobCentre);
    drag (cutoff, knobCentre + juce::Point<float> (0.0f, -100.0f)); // further up: stays at the end
    EXPECT_EQ (cutoff.getValue(), 20000.0);
    // If the surplus were remembered, three pixels back out of 100 would leave 97 still to undo
    // and the value would stay at 20000. It has to fall at once instead.
    drag (cutoff, knobCentre + juce::Point<float> (0.0f, -97.0f)); // three pixels back down
    EXPECT_LT (cutoff.getValue(), 20000.0);
    release (cutoff, knobCentre);
}

TEST_F (Controls, KnobAltClickResetsInsideOneGestureAndArmsNoDrag)
{
    // Moves off the default of 1000 first, since a reset that changes nothing could not show the
    // "set" entry expected below.
    cutoff.setValue (5000.0, juce::sendNotificationSync);
    host.clear();
    press (cutoff, knobCentre, Mouse::alt());
    // The press has already reset the value and closed its gesture. This 50 pixel drag would raise
    // the cutoff and log more entries if the press had also started a drag.
    drag (cutoff, knobCentre + juce::Point<float> (0.0f, -50.0f), Mouse::alt());
    release (cutoff, knobCentre);
    EXPECT_EQ (value (sorvel::parameters::cutoff), 1000.0f);
    EXPECT_EQ (host.events, (std::vector<std::string> { "begin cutoff", "set cutoff", "end cutoff" }));
}

TEST_F (Controls, KnobIgnoresPopupClicksAndDisabledState)
{
    // A click that asks for a popup menu must not start a gesture, nor may the drag that follows
    // it.
    press (cutoff, knobCentre, Mouse::right());
    drag (cutoff, knobCentre + juce::Point<float> (0.0f, -50.0f), Mouse::right());
    release (cutoff, knobCentre);

    // The same moves again with the plain left button, so here the disabled state alone has to
    // stop them. The log is not cleared in between, and the checks at the end cover both halves.
    cutoff.setEnabled (false);
    press (cutoff, knobCentre);
    drag (cutoff, knobCentre + juce::Point<float> (0.0f, -50.0f));
    release (cutoff, knobCentre);

    EXPECT_TRUE (host.events.empty());
    EXPECT_EQ (value (sorvel::parameters::cutoff), 1000.0f);
}

TEST_F (Controls, KnobControlClickIsAnOrdinaryDragOffMac)
{
    press (cutoff, knobCentre, Mouse::ctrl());
    // 24 pixels is a tenth of the 240 pixel sweep, enough to see a clear change.
    drag (cutoff, knobCentre + juce::Point<float> (0.0f, -24.0f), Mouse::ctrl());
    release (cutoff, knobCentre);
   #if JUCE_MAC
    // On macOS a Control-click counts as a popup click, so it falls under the same rule as the
    // right button.
    EXPECT_TRUE (host.events.empty());
   #else
    EXPECT_GT (value (sorvel::parameters::cutoff), 1000.0f);
    EXPECT_TRUE (host.balanced());
   #endif
}

TEST_F (Controls, InvertedResonanceKnobTurnsUpTheQ)
{
    // Compared with the starting value and not a fixed number, because only the direction matters
    // here: Q is 0.5 divided by the damping, so less damping is more resonance.
    const float before = value (sorvel::parameters::resonance);
    press (resonance, knobCentre);
    drag (resonance, knobCentre + juce::Point<float> (0.0f, -24.0f));
    release (resonance, knobCentre);
    EXPECT_LT (value (sorvel::parameters::resonance), before) << "dragging up lowers the damping, raising Q";
}

TEST_F (Controls, KnobWheel)
{
    // Event times are given by hand because the knob tells a repeated event from a new one by its
    // time. Each later movement that should count as new adds a little to this moment.
    const auto t0 = juce::Time (1'000'000);
    juce::MouseWheelDetails tiny { 0.0f, 0.0001f, false, false, false };

    // Too small for one step still moves exactly one interval, inside its own gesture.
    cutoff.mouseWheelMove (Mouse::at (cutoff, knobCentre, {}, t0), tiny);
    // The default is 1000 and one interval is 1, so the smallest possible move ends at 1001.
    EXPECT_EQ (value (sorvel::parameters::cutoff), 1001.0f);
    EXPECT_EQ (host.events, (std::vector<std::string> { "begin cutoff", "set cutoff", "end cutoff" }));

    // The same event delivered twice moves once.
    cutoff.mouseWheelMove (Mouse::at (cutoff, knobCentre, {}, t0), tiny);
    EXPECT_EQ (value (sorvel::parameters::cutoff), 1001.0f);

    // A normal notch moves 0.15 of the sweep.
    const double before = cutoff.valueToProportionOfLength (cutoff.getValue());
    // A later time makes this a new event. The full notch is measured as a proportion of the
    // knob's length, since the same notch is worth a different number of hertz at different places
    // in the range.
    cutoff.mouseWheelMove (Mouse::at (cutoff, knobCentre, {}, t0 + juce::RelativeTime (0.1)), { 0.0f, 1.0f, false, false, false });
    EXPECT_NEAR (cutoff.valueToProportionOfLength (cutoff.getValue()), before + 0.15, 0.002);

    // At the end of the range, a step towards that end changes nothing.
    cutoff.setValue (20000.0, juce::sendNotificationSync);
    host.clear();
    // The tiny step points upward and the value is already at the top. Not even an empty begin and
    // end pair may reach the host.
    cutoff.mouseWheelMove (Mouse::at (cutoff, knobCentre, {}, t0 + juce::RelativeTime (0.2)), tiny);
    EXPECT_TRUE (host.events.empty());

    // Ignored while a button is held (a drag may be in progress).
    host.clear();
    // Scrolls downward, away from the end where the cutoff now stands. The move would be possible,
    // so the silence can only come from the held button.
    cutoff.mouseWheelMove (Mouse::at (cutoff, knobCentre, Mouse::left(), t0 + juce::RelativeTime (0.25)), { 0.0f, -1.0f, false, false, false });
    EXPECT_TRUE (host.events.empty());

    // Inverted: scrolling up lowers the stored damping.
    const float damping = value (sorvel::parameters::resonance);
    resonance.mouseWheelMove (Mouse::at (resonance, knobCentre, {}, t0 + juce::RelativeTime (0.3)), { 0.0f, 0.5f, false, false, false });
    EXPECT_LT (value (sorvel::parameters::resonance), damping);
    EXPECT_TRUE (host.balanced());
}

TEST_F (Controls, DoubleClickResetsThroughTheSlidersOwnGesture)
{
    // Both controls start away from their defaults so that the reset is a real change.
    cutoff.setValue (300.0, juce::sendNotificationSync);
    mix.setValue (0.3, juce::sendNotificationSync);
    host.clear();
    // The double-click handler is called without a press before it, so the single "begin" counted
    // below for each control comes from the reset itself.
    cutoff.mouseDoubleClick (Mouse::at (cutoff, knobCentre, Mouse::left(), juce::Time::getCurrentTime(), 2));
    mix.mouseDoubleClick (Mouse::at (mix, { 50.0f, 14.0f }, Mouse::left(), juce::Time::getCurrentTime(), 2));
    EXPECT_EQ (value (sorvel::parameters::cutoff), 1000.0f);
    EXPECT_EQ (value (sorvel::parameters::mix), 1.0f);
    EXPECT_TRUE (host.balanced());
    EXPECT_EQ (host.count ("begin cutoff"), 1);
    EXPECT_EQ (host.count ("begin wetDry"), 1);
}

TEST_F (Controls, DestroyingAControlMidDragEndsItsDragNotification)
{
    // The host-level version of this (the panel closing mid-drag) is in the editor tests; here the
    // control itself must close what it opened.
    struct DragCounter : juce::Slider::Listener
    {
        // Has to exist because the listener interface leaves it abstract; value changes play no
        // part in this test.
        void sliderValueChanged (juce::Slider*) override {}
        void sliderDragStarted (juce::Slider*) override { ++started; }
        void sliderDragEnded (juce::Slider*) override { ++ended; }
        // The counters are declared outside the block below, so they outlive the controls that
        // report to them and can be read after the destruction.
        int started = 0, ended = 0;
    } knobDrags, faderDrags;

    {
        // These controls have no attachment. An end notification can then only come from the
        // control, not from an attachment being taken down.
        Knob knob;
        Fader fader;
        knob.setBounds (0, 0, 108, 108);
        fader.setBounds (0, 0, 232, 28);
        knob.addListener (&knobDrags);
        fader.addListener (&faderDrags);
        press (knob, knobCentre);
        drag (knob, knobCentre + juce::Point<float> (0.0f, -30.0f));
        // The fader is pressed but never dragged: a press alone already opens its drag.
        press (fader, { 20.0f, 14.0f });
        // Shows that both drags are still open, so the ends counted after the block were sent by
        // the destructors.
        EXPECT_EQ (knobDrags.ended + faderDrags.ended, 0);
    }
    EXPECT_EQ (knobDrags.started, 1);
    EXPECT_EQ (knobDrags.ended, 1);
    EXPECT_EQ (faderDrags.started, 1);
    EXPECT_EQ (faderDrags.ended, 1);
}

//==============================================================================
// Fader: track from x = 8 to x = 224 (L = 216) at width 232.

TEST_F (Controls, FaderPressOnTheThumbKeepsTheGrabOffset)
{
    // The thumb centre is at 8 + 0.5 x 216 = 116.
    output.setValue (0.5, juce::sendNotificationSync); // thumb at 116
    host.clear();
    press (output, { 126.0f, 14.0f }); // 10 px right of centre: still a grab
    EXPECT_EQ (value (sorvel::parameters::output), 0.5f);
    // 21.6 of 216 pixels is 0.1, added to the value at the press, giving 0.6. Without the kept
    // offset the thumb centre would move to 147.6 and give about 0.646.
    drag (output, { 126.0f + 21.6f, 20.0f }); // 0.1 of the track, and some vertical movement
    EXPECT_FLOAT_EQ (value (sorvel::parameters::output), 0.6f);
    release (output, { 147.6f, 20.0f });
    EXPECT_EQ (host.count ("begin output"), 1);
    EXPECT_TRUE (host.balanced());
}

TEST_F (Controls, FaderPressElsewhereJumpsThere)
{
    struct Case { float x; float expected; };
    // The first x is 8 + 54 = 62, a quarter of the way along. The other two lie outside the track,
    // at 2 and 230, and must settle at its ends.
    for (const auto& c : { Case { 8.0f + 0.25f * 216.0f, 0.25f }, Case { 2.0f, 0.0f }, Case { 230.0f, 1.0f } })
    {
        // Back to the middle each time, so every jump is a change and logs exactly one "set".
        output.setValue (0.5, juce::sendNotificationSync);
        host.clear();
        press (output, { c.x, 14.0f });
        EXPECT_FLOAT_EQ (value (sorvel::parameters::output), c.expected) << c.x;
        release (output, { c.x, 14.0f });
        EXPECT_EQ (host.events, (std::vector<std::string> { "begin output", "set output", "end output" })) << c.x;
    }
}

TEST_F (Controls, FaderShiftPressDoesNotJumpAndDragsFinely)
{
    output.setValue (0.5, juce::sendNotificationSync);
    // Pixel 40 is far from the thumb at 116, and a plain press would jump to (40 - 8) / 216, about
    // 0.15.
    press (output, { 40.0f, 14.0f }, Mouse::shift());
    EXPECT_EQ (value (sorvel::parameters::output), 0.5f);
    drag (output, { 40.0f + 108.0f, 14.0f }, Mouse::shift()); // half the track, one fifth as fast
    EXPECT_FLOAT_EQ (value (sorvel::parameters::output), 0.6f);
    release (output, { 148.0f, 14.0f });
}

TEST_F (Controls, FaderReleasingShiftReanchorsInsteadOfJumping)
{
    mix.setValue (0.5, juce::sendNotificationSync);
    // Exactly on the thumb centre for 0.5, so there is no grab offset to allow for in the sums
    // below.
    press (mix, { 116.0f, 14.0f });
    drag (mix, { 116.0f + 108.0f, 14.0f }, Mouse::shift()); // fine: 0.5 -> 0.6
    EXPECT_FLOAT_EQ (value (sorvel::parameters::mix), 0.6f);
    // The mouse is at the far end of the track while the value is 0.6. Following the mouse
    // directly would leap to 1.0, so the drag takes this point as its new origin.
    drag (mix, { 224.0f, 14.0f }); // Shift released: the thumb stays where it was
    EXPECT_FLOAT_EQ (value (sorvel::parameters::mix), 0.6f);
    drag (mix, { 224.0f - 21.6f, 14.0f }); // then follows the mouse at the new offset
    EXPECT_FLOAT_EQ (value (sorvel::parameters::mix), 0.5f);
    release (mix, { 202.0f, 14.0f });
}

TEST_F (Controls, FaderAltClickResetsAndArmsNoDrag)
{
    // Neither the default of 0.5 nor the value under the mouse, so a reset, a jump and no action
    // at all give three different results.
    output.setValue (0.2, juce::sendNotificationSync);
    host.clear();
    press (output, { 30.0f, 14.0f }, Mouse::alt());
    drag (output, { 200.0f, 14.0f }, Mouse::alt());
    release (output, { 200.0f, 14.0f });
    EXPECT_EQ (value (sorvel::parameters::output), 0.5f);
    EXPECT_EQ (host.events, (std::vector<std::string> { "begin output", "set output", "end output" }));
}

TEST_F (Controls, FaderIgnoresPopupClicksAndDisabledState)
{
    // Pixel 30 is well away from the thumb, so a press that was accepted would jump and show up in
    // the log.
    press (output, { 30.0f, 14.0f }, Mouse::right());
    output.setEnabled (false);
    press (output, { 30.0f, 14.0f });
    drag (output, { 200.0f, 14.0f });
    EXPECT_TRUE (host.events.empty());
}

TEST_F (Controls, FaderWheelIsTheSlidersOwnGesture)
{
    output.mouseWheelMove (Mouse::at (output, { 50.0f, 14.0f }), { 0.0f, 1.0f, false, false, false });
    EXPECT_GT (value (sorvel::parameters::output), 0.5f);
    EXPECT_TRUE (host.balanced());
    // One wheel step must not be wrapped twice, once by the fader and once by the slider it is
    // built on.
    EXPECT_EQ (host.count ("begin output"), 1);
}

//==============================================================================
namespace
{
// One typed entry and its outcome. The gesture flag says whether the host sees a begin, the
// changes flag whether it sees a value; text that matches the current value has the first without
// the second.
struct ReadoutCase
{
    const char* id;
    const char* typed;
    float expectedValue;
    const char* expectedText;
    bool gesture, changes;
};
} // namespace

TEST_F (Controls, ReadoutTypedEntries)
{
    ValueReadout cutoffText (cutoff), outputText (output), mixText (mix), resonanceText (resonance);
    std::map<std::string, ValueReadout*> readouts { { "cutoff", &cutoffText }, { "output", &outputText },
                                                    { "wetDry", &mixText }, { "resonance", &resonanceText } };
    // The rows run in order on the same controls, so some depend on the row before. The rejected
    // "fast" keeps the 20000 left by "50000", and "2.000" is no change because "2" has just stored
    // 0.5 / 2 = 0.25.
    const ReadoutCase cases[] = {
        { "cutoff", "  2k  ", 2000.0f, "2.00 kHz", true, true },
        { "cutoff", "50000", 20000.0f, "20.0 kHz", true, true },    // out of range: the nearest end
        { "cutoff", "fast", 20000.0f, "20.0 kHz", false, false },   // letters only: rejected
        { "output", "-inf", 0.0f, "-inf dB", true, true },          // no digit, but "inf"
        { "output", "-6", 0.5f, "-6.0 dB", true, true },
        { "wetDry", "50", 0.5f, "50%", true, true },
        { "resonance", "2", 0.25f, "2.00", true, true },
        { "resonance", "2.000", 0.25f, "2.00", true, false },       // the current value: text rewritten only
    };

    for (const auto& c : cases)
    {
        // Every id in the table must also be in the map: looking up an unknown one would insert a
        // null pointer, which is dereferenced here.
        auto& readout = *readouts[c.id];
        host.clear();
        readout.showEditor();
        // Stops the test here on failure, because the next line uses the editor.
        ASSERT_NE (readout.getCurrentTextEditor(), nullptr);
        readout.getCurrentTextEditor()->setText (c.typed, false);
        readout.hideEditor (false); // commit, as Return does

        EXPECT_FLOAT_EQ (processor->parameterState.getRawParameterValue (c.id)->load(), c.expectedValue) << c.typed;
        EXPECT_EQ (readout.getText(), juce::String (c.expectedText)) << c.typed;
        EXPECT_EQ (host.count (std::string ("begin ") + c.id), c.gesture ? 1 : 0) << c.typed;
        EXPECT_EQ (host.count (std::string ("set ") + c.id), c.changes ? 1 : 0) << c.typed;
        EXPECT_TRUE (host.balanced()) << c.typed;
    }
}

TEST_F (Controls, ReadoutOpensOnDoubleClickOnly)
{
    // A single press and release must leave the label closed; the double-click that follows opens
    // it.
    ValueReadout readout (cutoff);
    readout.setBounds (0, 0, 150, 20);
    auto& component = static_cast<juce::Component&> (readout); // the label's handlers are protected
    component.mouseDown (Mouse::at (readout, { 10.0f, 10.0f }, Mouse::left()));
    component.mouseUp (Mouse::at (readout, { 10.0f, 10.0f }));
    EXPECT_EQ (readout.getCurrentTextEditor(), nullptr);
    component.mouseDoubleClick (Mouse::at (readout, { 10.0f, 10.0f }, Mouse::left(), juce::Time::getCurrentTime(), 2));
    EXPECT_NE (readout.getCurrentTextEditor(), nullptr);
}

TEST_F (Controls, ReadoutFollowsTheHostEvenWhileEditing)
{
    ValueReadout readout (cutoff);
    EXPECT_EQ (readout.getText(), "1.00 kHz");
    readout.showEditor();
    // "123" is a valid cutoff, so committing it by mistake would show up in the final check as 123
    // Hz.
    readout.getCurrentTextEditor()->setText ("123", false);

    setParameter (*processor, sorvel::parameters::cutoff, 440.0f); // host automation
    EXPECT_EQ (readout.getCurrentTextEditor(), nullptr) << "the typed text is dropped";
    EXPECT_EQ (readout.getText(), "440 Hz");
    // The host's value must survive the closing of the text editor, with nothing written back over
    // it.
    EXPECT_EQ (value (sorvel::parameters::cutoff), 440.0f);
}

TEST_F (Controls, ReadoutBrightensWhileHovered)
{
    ValueReadout readout (cutoff);
    // This readout has no parent to inherit from, so it is given the look and feel that the
    // colours are looked up in.
    readout.setLookAndFeel (&lookAndFeel);
    EXPECT_EQ (readout.findColour (juce::Label::textColourId), Theme::textSoft);
    readout.mouseEnter (Mouse::at (readout, {}));
    EXPECT_EQ (readout.findColour (juce::Label::textColourId), Theme::text);
    readout.mouseExit (Mouse::at (readout, {}));
    EXPECT_EQ (readout.findColour (juce::Label::textColourId), Theme::textSoft);
    readout.setLookAndFeel (nullptr);
}
