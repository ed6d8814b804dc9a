// The editor from the keyboard: each control's keys and steps, one host gesture per press or held
// key, the focus order, the focus ring, and the readouts' text fields.

#include "FocusedEditor.h"
#include "RepaintRecorder.h"

#include "editor/Theme.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace sorvel::test;
using juce::KeyPress;
using juce::ModifierKeys;
using Content = LowPassFilterGUI::Content;

namespace
{
struct Keys : FocusedEditor
{
    /** Each control with the parameter it moves. */
    struct Control
    {
        const char* name;
        juce::Component& (*of) (Content&);
        const sorvel::ParameterSpec& spec;
    };

    static juce::Component& cutoffKnob (Content& p) { return p.cutoffKnob; }
    static juce::Component& resonanceKnob (Content& p) { return p.resonanceKnob; }
    static juce::Component& mixFader (Content& p) { return p.mixFader; }
    static juce::Component& outputFader (Content& p) { return p.outputFader; }
    static juce::Component& graph (Content& p) { return p.responseDisplay; }

    std::vector<std::string> gesture (const std::string& id) { return { "begin " + id, "set " + id, "end " + id }; }
};

const Keys::Control cutoff { "cutoff knob", Keys::cutoffKnob, sorvel::parameters::cutoff };
const Keys::Control resonance { "resonance knob", Keys::resonanceKnob, sorvel::parameters::resonance };
const Keys::Control mix { "mix fader", Keys::mixFader, sorvel::parameters::mix };
const Keys::Control output { "output fader", Keys::outputFader, sorvel::parameters::output };

const auto shift = ModifierKeys::shiftModifier;
} // namespace

//==============================================================================
// Every key on every control, from a value where its step shows: in the units the figure is shown in
// (semitones, Q, percent, dB), at least one interval of the parameter towards the key, never past an
// end. Resonance holds a damping, Q = 0.5 / damping: raising the Q lowers it.
TEST_F (Keys, EachKeyStepsItsControlAsOneGesture)
{
    struct Case { const Control& control; float from; int key; ModifierKeys::Flags mods; float to; };
    const Case cases[] = {
        { cutoff, 1000.0f, KeyPress::upKey, {}, 1059.0f },           // a semitone: 1059.46
        { cutoff, 1000.0f, KeyPress::rightKey, {}, 1059.0f },
        { cutoff, 1000.0f, KeyPress::downKey, {}, 944.0f },          // 943.87
        { cutoff, 1000.0f, KeyPress::leftKey, {}, 944.0f },
        { cutoff, 1000.0f, KeyPress::upKey, shift, 1006.0f },        // a tenth of a semitone: 1005.79
        { cutoff, 20.0f, KeyPress::upKey, shift, 21.0f },            // 20.12 snaps back to 20: one hertz on
        { cutoff, 1000.0f, KeyPress::pageUpKey, {}, 2000.0f },
        { cutoff, 1000.0f, KeyPress::pageDownKey, {}, 500.0f },
        { cutoff, 1000.0f, KeyPress::homeKey, {}, 20.0f },
        { cutoff, 1000.0f, KeyPress::endKey, {}, 20000.0f },
        { cutoff, 5000.0f, KeyPress::deleteKey, {}, 1000.0f },
        { cutoff, 5000.0f, KeyPress::backspaceKey, {}, 1000.0f },
        { resonance, 0.5f, KeyPress::upKey, {}, 0.45f },             // Q 1.0 + 0.1 asks 0.4545
        { resonance, 0.5f, KeyPress::downKey, {}, 0.56f },           // Q 0.9 asks 0.5556
        { resonance, 0.5f, KeyPress::upKey, shift, 0.49f },          // the finest step, towards more Q
        { resonance, 0.5f, KeyPress::downKey, shift, 0.51f },
        { resonance, 0.5f, KeyPress::pageUpKey, {}, 0.25f },         // Q 2
        { resonance, 0.5f, KeyPress::pageDownKey, {}, 0.99f },       // Q 0 is past the end: Q 0.51
        { resonance, 0.5f, KeyPress::homeKey, {}, 0.99f },           // Q 0.51
        { resonance, 0.5f, KeyPress::endKey, {}, 0.1f },             // Q 5.00
        { resonance, 0.2f, KeyPress::deleteKey, {}, 0.5f },
        { mix, 1.0f, KeyPress::downKey, {}, 0.99f },
        { mix, 0.5f, KeyPress::rightKey, shift, 0.51f },
        { mix, 0.5f, KeyPress::pageUpKey, {}, 0.6f },
        { mix, 0.5f, KeyPress::homeKey, {}, 0.0f },
        { mix, 0.5f, KeyPress::endKey, {}, 1.0f },
        { mix, 0.3f, KeyPress::deleteKey, {}, 1.0f },
        { output, 0.5f, KeyPress::upKey, {}, 0.53f },                // -5.5 dB asks 0.5296
        { output, 0.5f, KeyPress::downKey, {}, 0.47f },
        { output, 0.5f, KeyPress::upKey, shift, 0.51f },             // -5.9 dB asks 0.5058
        { output, 0.5f, KeyPress::leftKey, shift, 0.49f },
        { output, 0.5f, KeyPress::pageUpKey, {}, 1.0f },             // 0 dB asks 0.998
        { output, 0.5f, KeyPress::pageDownKey, {}, 0.25f },
        { output, 0.0f, KeyPress::upKey, {}, 0.01f },                // from -inf dB: -40 dB
        { output, 0.01f, KeyPress::downKey, {}, 0.0f },              // -40.5 dB snaps back: -inf
        { output, 0.5f, KeyPress::homeKey, {}, 0.0f },
        { output, 0.5f, KeyPress::endKey, {}, 1.0f },
        { output, 0.1f, KeyPress::deleteKey, {}, 0.5f },
    };

    for (const auto& c : cases)
    {
        setParameter (*processor, c.control.spec, c.from);
        focus (c.control.of (panel));
        host.clear();
        const auto what = std::string (c.control.name) + " from " + std::to_string (c.from) + ": "
                        + KeyPress (c.key, ModifierKeys (c.mods), 0).getTextDescription().toStdString();

        EXPECT_TRUE (tap (key (c.key, c.mods))) << what << " is the control's";
        EXPECT_FLOAT_EQ (value (c.control.spec), c.to) << what;
        EXPECT_EQ (host.events, gesture (c.control.spec.id)) << what;
    }
}

TEST_F (Keys, AtAnEndAStepTowardsItChangesNothing)
{
    struct Case { const Control& control; float at; int key; };
    for (const auto& c : { Case { cutoff, 20000.0f, KeyPress::upKey }, Case { cutoff, 20.0f, KeyPress::pageDownKey },
                           Case { resonance, 0.1f, KeyPress::upKey }, Case { mix, 0.0f, KeyPress::leftKey },
                           Case { output, 1.0f, KeyPress::pageUpKey } })
    {
        setParameter (*processor, c.control.spec, c.at);
        focus (c.control.of (panel));
        host.clear();
        EXPECT_TRUE (tap (key (c.key)));
        EXPECT_FLOAT_EQ (value (c.control.spec), c.at) << c.control.name;
        EXPECT_EQ (host.events, (std::vector<std::string> { "begin " + std::string (c.control.spec.id), "end " + std::string (c.control.spec.id) }))
            << c.control.name;
    }
}

// A held key's auto-repeat is one gesture until the key goes up; every other press begins another;
// another key, the focus leaving and the editor closing each end it.
TEST_F (Keys, AHeldKeyIsOneGestureUntilReleasedAnotherKeyOrTheFocusGoes)
{
    focus (panel.cutoffKnob);
    for (int i = 0; i < 5; ++i)
        press (key (KeyPress::upKey)); // held: the system repeats the press, with no release between
    EXPECT_EQ (host.count ("begin cutoff"), 1);
    EXPECT_EQ (host.count ("set cutoff"), 5);
    EXPECT_EQ (host.count ("end cutoff"), 0) << "still held";
    release();
    EXPECT_EQ (host.count ("end cutoff"), 1);

    host.clear();
    tap (key (KeyPress::upKey));
    tap (key (KeyPress::upKey));
    EXPECT_EQ (host.count ("begin cutoff"), 2) << "two presses, two gestures";
    EXPECT_TRUE (host.balanced());

    host.clear();
    press (key (KeyPress::upKey));
    press (key (KeyPress::downKey)); // a new key ends the run before its own begins
    EXPECT_EQ (host.events, (std::vector<std::string> { "begin cutoff", "set cutoff", "end cutoff", "begin cutoff", "set cutoff" }));
    press (key (KeyPress::downKey, shift)); // the same key, Shift pressed meanwhile: the run goes on
    EXPECT_EQ (host.count ("begin cutoff"), 2);
    release();

    host.clear();
    press (key (KeyPress::upKey));
    focus (panel.mixFader); // as a click elsewhere would
    EXPECT_EQ (host.count ("end cutoff"), 0);
    panel.onVerticalBlank (1.0);
    EXPECT_TRUE (host.balanced()) << "the focus left: the next frame ends the gesture";

    host.clear();
    press (key (KeyPress::upKey)); // on the mix fader, held as the window closes
    editor.reset();
    EXPECT_TRUE (host.balanced());
    EXPECT_EQ (host.count ("end wetDry"), 1);
}

TEST_F (Keys, NodeKeysMoveTheCutoffAcrossAndTheQUpTheGraph)
{
    struct Case { int key; ModifierKeys::Flags mods; float cutoff, damping; std::vector<std::string> events; };
    const std::vector<std::string> onCutoff { "begin cutoff", "set cutoff", "end cutoff" };
    const std::vector<std::string> onResonance { "begin resonance", "set resonance", "end resonance" };
    const Case cases[] = {
        { KeyPress::rightKey, {}, 1059.0f, 0.5f, onCutoff },
        { KeyPress::leftKey, shift, 994.0f, 0.5f, onCutoff },
        { KeyPress::homeKey, {}, 20.0f, 0.5f, onCutoff },
        { KeyPress::endKey, {}, 20000.0f, 0.5f, onCutoff },
        { KeyPress::upKey, {}, 1000.0f, 0.45f, onResonance },
        { KeyPress::downKey, shift, 1000.0f, 0.51f, onResonance },
        { KeyPress::pageUpKey, {}, 1000.0f, 0.25f, onResonance },
    };
    for (const auto& c : cases)
    {
        setParameter (*processor, sorvel::parameters::cutoff, 1000.0f);
        setParameter (*processor, sorvel::parameters::resonance, 0.5f);
        focus (panel.responseDisplay);
        host.clear();
        EXPECT_TRUE (tap (key (c.key, c.mods)));
        EXPECT_FLOAT_EQ (value (sorvel::parameters::cutoff), c.cutoff) << c.key;
        EXPECT_FLOAT_EQ (value (sorvel::parameters::resonance), c.damping) << c.key;
        EXPECT_EQ (host.events, c.events) << c.key;
    }

    // Delete returns both, each in a gesture of its own; held, it is still one each.
    setParameter (*processor, sorvel::parameters::cutoff, 5000.0f);
    setParameter (*processor, sorvel::parameters::resonance, 0.2f);
    host.clear();
    press (key (KeyPress::deleteKey));
    press (key (KeyPress::deleteKey));
    release();
    EXPECT_EQ (value (sorvel::parameters::cutoff), 1000.0f);
    EXPECT_EQ (value (sorvel::parameters::resonance), 0.5f);
    EXPECT_EQ (host.count ("begin cutoff"), 1);
    EXPECT_EQ (host.count ("begin resonance"), 1);
    EXPECT_TRUE (host.balanced());
}

// Keys the editor does not use go on to the host (its transport's space bar, its commands); so do the
// controls' keys with Ctrl, Alt or Cmd.
TEST_F (Keys, KeysNotUsedGoOnToTheHost)
{
    for (auto* control : std::initializer_list<juce::Component*> { &panel.responseDisplay, &panel.cutoffKnob, &panel.cutoffReadout,
                                                                    &panel.mixFader, editor.get() })
    {
        focus (*control);
        host.clear();
        for (const auto& k : { KeyPress (KeyPress::spaceKey), KeyPress ('a'), key (KeyPress::upKey, ModifierKeys::ctrlModifier),
                               key (KeyPress::leftKey, ModifierKeys::altModifier),
                               key (KeyPress::homeKey, shift), KeyPress (KeyPress::F5Key), KeyPress (KeyPress::escapeKey) })
            EXPECT_FALSE (tap (k)) << control->getTitle() << ": " << k.getTextDescription();
        EXPECT_TRUE (host.events.empty()) << control->getTitle();
    }
}

// The mouse and the keys never hold two gestures at once on one parameter: keys during a drag are
// taken but do nothing, and a press of the mouse ends a held key's gesture before its own begins.
TEST_F (Keys, KeysAndTheMouseNeverNestGestures)
{
    const juce::Point<float> knobCentre (124.0f, 334.0f); // in the window, at the design size
    focus (panel.cutoffKnob);

    mouseDown (knobCentre);
    EXPECT_TRUE (tap (key (KeyPress::upKey)));
    EXPECT_EQ (host.count ("begin cutoff"), 1) << "the drag's only";
    mouseUp (knobCentre);
    EXPECT_TRUE (host.balanced());
    EXPECT_EQ (value (sorvel::parameters::cutoff), 1000.0f);

    host.clear();
    press (key (KeyPress::upKey)); // held
    mouseDown (knobCentre);
    EXPECT_EQ (host.events, (std::vector<std::string> { "begin cutoff", "set cutoff", "end cutoff", "begin cutoff" }));
    mouseUp (knobCentre);
    release();
    EXPECT_TRUE (host.balanced());

    // The same for the node, whose drag holds both parameters.
    auto& graph = panel.responseDisplay;
    const auto node = graph.nodePosition() + graph.getPosition().toFloat();
    focus (graph);
    host.clear();
    press (key (KeyPress::upKey));
    mouseDown (node);
    tap (key (KeyPress::rightKey));
    mouseUp (node);
    release();
    EXPECT_TRUE (host.balanced());
    EXPECT_EQ (host.count ("begin resonance"), 2) << "the key's, ended, then the drag's";
    EXPECT_EQ (host.count ("begin cutoff"), 1) << "the drag's only";
}

//==============================================================================
TEST_F (Keys, TabVisitsEachControlThenItsReadoutAndComesRound)
{
    const std::vector<juce::Component*> order { &panel.responseDisplay, &panel.cutoffKnob, &panel.cutoffReadout,
                                                &panel.resonanceKnob, &panel.resonanceReadout, &panel.mixFader,
                                                &panel.mixReadout, &panel.outputFader, &panel.outputReadout };
    ASSERT_EQ (focused(), editor.get()) << "a window's focus starts on the editor";
    for (size_t round = 0; round < 2; ++round)
        for (auto* stop : order)
        {
            EXPECT_TRUE (tap (KeyPress (KeyPress::tabKey)));
            EXPECT_EQ (focused(), stop) << stop->getTitle() << " in round " << round;
        }

    focus (*editor);
    for (auto it = order.rbegin(); it != order.rend(); ++it)
    {
        tap (key (KeyPress::tabKey, shift));
        EXPECT_EQ (focused(), *it) << "Shift-Tab to " << (*it)->getTitle();
    }
    tap (key (KeyPress::tabKey, shift));
    EXPECT_EQ (focused(), order.back()) << "round from the first to the last";

    // Into the editor by Tab from a host's control: the first control, or the last with Shift.
    for (const bool backwards : { false, true })
    {
        const juce::ScopedValueSetter<ModifierKeys> held (ModifierKeys::currentModifiers,
                                                          backwards ? ModifierKeys (shift) : ModifierKeys());
        focus (*editor);
        editor->focusGained (juce::Component::focusChangedByTabKey);
        EXPECT_EQ (focused(), backwards ? order.back() : order.front()) << (backwards ? "Shift-Tab" : "Tab");
    }
    // Given by a click or by the host, the editor keeps the focus.
    focus (panel.mixFader);
    focus (*editor);
    editor->focusGained (juce::Component::focusChangedByMouseClick);
    EXPECT_EQ (focused(), editor.get());
}

// A window embedded in a host's takes the system's focus only as the keyboard first moves in it (the
// host passed the key on), and then gives JUCE's focus to the editor itself, over the control Tab
// went to: at the next frame that control takes it back, while the keyboard is used; after a click on
// the panel's ground the editor keeps it.
TEST_F (Keys, TheControlTabWentToTakesTheFocusBackFromItsWindow)
{
    tap (KeyPress (KeyPress::tabKey));
    ASSERT_EQ (focused(), &panel.responseDisplay);
    editor->grabKeyboardFocus(); // what the window does on taking the focus
    panel.onVerticalBlank (1.0);
    EXPECT_EQ (focused(), &panel.responseDisplay);

    click ({ 200.0f, 540.0f });
    EXPECT_EQ (focused(), editor.get());
    panel.onVerticalBlank (2.0);
    EXPECT_EQ (focused(), editor.get());
}

TEST_F (Keys, RingShowsWhileTheKeyboardIsUsedAndNotAfterAClick)
{
    auto& ring = panel.keyboard;
    auto& knob = panel.cutoffKnob;
    focus (knob); // a click's focus
    panel.onVerticalBlank (1.0);
    EXPECT_FALSE (ring.isShown());
    EXPECT_TRUE (ring.ringBounds().isEmpty());

    tap (key (KeyPress::upKey)); // the keyboard is used: the ring shows at once
    EXPECT_TRUE (ring.isShown());
    EXPECT_TRUE (ring.ringBounds().contains (knob.getBounds())) << ring.ringBounds().toString();

    tap (KeyPress (KeyPress::tabKey));
    EXPECT_TRUE (ring.ringBounds().contains (panel.cutoffReadout.getBounds().getCentre()));
    EXPECT_FALSE (ring.ringBounds().contains (knob.getBounds().getCentre())) << "it follows the focus";

    click ({ 316.0f, 476.0f }); // the mix fader's thumb, at 100 %
    EXPECT_EQ (focused(), &panel.mixFader);
    EXPECT_FALSE (ring.isShown()) << "a click hides it";
    EXPECT_EQ (value (sorvel::parameters::mix), 1.0f);

    tap (KeyPress (KeyPress::tabKey));
    EXPECT_TRUE (ring.isShown());
    click ({ 200.0f, 540.0f }); // the panel's ground, by the footer
    EXPECT_FALSE (ring.isShown());
    EXPECT_EQ (focused(), editor.get()) << "the ground gives the focus back to the editor";

    // The node draws its own ring, inside its halo's reach.
    focus (panel.responseDisplay);
    EXPECT_FALSE (panel.responseDisplay.showsFocus());
    tap (key (KeyPress::upKey));
    EXPECT_TRUE (panel.responseDisplay.showsFocus());
    EXPECT_TRUE (ring.ringBounds().isEmpty()) << "no ring over the graph";
    tap (KeyPress (KeyPress::tabKey));
    EXPECT_FALSE (panel.responseDisplay.showsFocus());
}

// The ring, in the theme's light fog colour, round the knob and round the node (which draws its own,
// in its halo's reach); everything else is drawn as without it, and once it goes, no trace is left.
TEST_F (Keys, TheRingIsDrawnRoundTheControlAndLeavesNoTrace)
{
    auto snapshot = [this] {
        panel.onVerticalBlank (1.0); // what changed goes to the window, as at a frame
        return editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    };
    // A one-and-a-half-pixel line: among the pixels round a point on it, one is nearly its colour.
    auto ringAt = [] (const juce::Image& image, juce::Point<int> p) {
        int nearest = 255;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                nearest = juce::jmin (nearest, distance (image.getPixelAt (p.x + dx, p.y + dy), Theme::fogLight));
        return nearest < 24;
    };
    const auto plain = snapshot();

    tap (KeyPress (KeyPress::tabKey)); // the node
    const auto node = panel.responseDisplay.nodePosition() + panel.responseDisplay.getPosition().toFloat();
    const auto onNodeRing = (node + juce::Point<float> (-1.0f, -1.0f) * (ResponsePicture::focusRingRadius * 0.7071f)).roundToInt();
    auto withRing = snapshot();
    EXPECT_TRUE (ringAt (withRing, onNodeRing));
    EXPECT_FALSE (ringAt (plain, onNodeRing));
    EXPECT_LT (differenceBetween (plain, withRing).pixels, 200) << "only the ring";

    tap (KeyPress (KeyPress::tabKey)); // the cutoff knob, centre (124, 334), 108 across
    withRing = snapshot();
    for (const auto& onKnobRing : { juce::Point<int> (124 + 57, 334), juce::Point<int> (124, 334 - 57), juce::Point<int> (124 - 57, 334) })
    {
        EXPECT_TRUE (ringAt (withRing, onKnobRing)) << onKnobRing.toString();
        EXPECT_EQ (plain.getPixelAt (onKnobRing.x, onKnobRing.y), Theme::background) << onKnobRing.toString();
    }
    EXPECT_EQ (withRing.getPixelAt (onNodeRing.x, onNodeRing.y), plain.getPixelAt (onNodeRing.x, onNodeRing.y)) << "the node's ring went";
    for (int y = 0; y < plain.getHeight(); ++y)
        for (int x = 0; x < plain.getWidth(); ++x)
        {
            if (! panel.keyboard.ringBounds().contains (x, y))
            {
                ASSERT_EQ (withRing.getPixelAt (x, y), plain.getPixelAt (x, y)) << "outside the ring at " << x << ", " << y;
            }
        }

    click ({ 200.0f, 540.0f }); // the panel's ground
    EXPECT_EQ (differenceBetween (plain, snapshot()).pixels, 0) << "no trace";
}

// A window that keeps the focus itself (the Standalone's does: a top-level window wants it) would
// leave the editor no key at all, Tab included: at the next frame the editor takes the focus.
TEST (KeysInAWindow, AWindowHoldingTheFocusGivesItToTheEditor)
{
    auto processor = makeProcessor (2);
    juce::DocumentWindow window ("Host", Theme::background, 0);
    auto* editor = new LowPassFilterGUI (*processor);
    window.setContentOwned (editor, true);
    window.setTopLeftPosition (0, 0);
    window.addToDesktop();
    window.setVisible (true);
    window.grabKeyboardFocus();
    ASSERT_EQ (juce::Component::getCurrentlyFocusedComponent(), &window);

    editor->getContent().onVerticalBlank (1.0);
    EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), editor);
    window.getPeer()->handleKeyPress (KeyPress (KeyPress::tabKey));
    EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), &editor->getContent().responseDisplay);
}
