// The editor as screen readers meet it, through JUCE's accessibility handlers: each control's role,
// title, value text, range and keys; values set through them inside one gesture; the graph node's two
// values inside the graph; the order a reader goes through them; the readouts' text fields.

#include "FocusedEditor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace sorvel::test;

namespace
{
using Role = juce::AccessibilityRole;

struct Accessibility : FocusedEditor
{
    juce::AccessibilityHandler& handlerOf (juce::Component& c)
    {
        auto* handler = c.getAccessibilityHandler();
        EXPECT_NE (handler, nullptr) << c.getTitle();
        return *handler;
    }
};

juce::String valueText (const juce::AccessibilityHandler& h) { return h.getValueInterface()->getCurrentValueAsString(); }
} // namespace

TEST_F (Accessibility, EachControlIsASliderNamedForItsParameterWithItsReadoutsTextAndKeys)
{
    struct Case { juce::Slider& control; juce::Label& readout; const char* title; const char* text; double min, max, step; };
    const Case cases[] = {
        { panel.cutoffKnob, panel.cutoffReadout, "Cutoff", "1.00 kHz", 20.0, 20000.0, 1.0 },
        { panel.resonanceKnob, panel.resonanceReadout, "Resonance", "1.00", 0.1, 0.99, 0.01 },
        { panel.mixFader, panel.mixReadout, "Mix", "100%", 0.0, 1.0, 0.01 },
        { panel.outputFader, panel.outputReadout, "Output", "-6.0 dB", 0.0, 1.0, 0.01 },
    };
    for (const auto& c : cases)
    {
        const auto& h = handlerOf (c.control);
        EXPECT_EQ (h.getRole(), Role::slider) << c.title;
        EXPECT_EQ (h.getTitle(), c.title);
        ASSERT_NE (h.getValueInterface(), nullptr) << c.title;
        EXPECT_FALSE (h.getValueInterface()->isReadOnly()) << c.title;
        EXPECT_EQ (valueText (h), c.text) << c.title;
        EXPECT_EQ (valueText (h), c.readout.getText()) << c.title << ": the readout's words";
        const auto range = h.getValueInterface()->getRange();
        EXPECT_NEAR (range.getMinimumValue(), c.min, 1e-6) << c.title;
        EXPECT_NEAR (range.getMaximumValue(), c.max, 1e-6) << c.title;
        EXPECT_NEAR (range.getInterval(), c.step, 1e-6) << c.title;
        for (const char* key : { "Up", "Down", "Shift", "Page Up", "Home", "End", "Delete" })
            EXPECT_TRUE (h.getHelp().contains (key)) << c.title << " names " << key << ": " << h.getHelp();
        // The ends and the default in the parameter's own words.
        EXPECT_TRUE (h.getHelp().contains (c.control.getTextFromValue (c.control.getDoubleClickReturnValue()))) << h.getHelp();

        const auto& r = handlerOf (c.readout);
        EXPECT_EQ (r.getRole(), Role::editableText) << c.title;
        EXPECT_EQ (r.getTitle(), c.title) << "the readout is named for its parameter, not its text";
        EXPECT_EQ (valueText (r), c.text);
        EXPECT_TRUE (r.getHelp().contains ("Enter")) << r.getHelp();
    }
    // The resonance's ends read as the Q the knob shows: Home its lowest, End its highest.
    const auto help = handlerOf (panel.resonanceKnob).getHelp();
    EXPECT_TRUE (help.contains ("Home: 0.51. End: 5.00.")) << help;
}

// A value set by a screen reader is one host gesture, as a typed one is; text without a digit is
// ignored as the readout ignores it.
TEST_F (Accessibility, AValueSetThroughAHandlerIsOneGesture)
{
    struct Case { juce::Component& element; const sorvel::ParameterSpec& spec; std::function<void (juce::AccessibilityValueInterface&)> set; float expected; };
    const Case cases[] = {
        { panel.cutoffKnob, sorvel::parameters::cutoff, [] (auto& v) { v.setValue (2500.0); }, 2500.0f },
        { panel.resonanceKnob, sorvel::parameters::resonance, [] (auto& v) { v.setValueAsString ("Q 2"); }, 0.25f },
        { panel.mixFader, sorvel::parameters::mix, [] (auto& v) { v.setValue (0.333); }, 0.33f },
        { panel.outputFader, sorvel::parameters::output, [] (auto& v) { v.setValueAsString ("-inf"); }, 0.0f },
        { panel.cutoffReadout, sorvel::parameters::cutoff, [] (auto& v) { v.setValueAsString (" 2k "); }, 2000.0f },
        { panel.outputReadout, sorvel::parameters::output, [] (auto& v) { v.setValueAsString ("0 dB"); }, 1.0f },
    };
    for (const auto& c : cases)
    {
        host.clear();
        c.set (*handlerOf (c.element).getValueInterface());
        EXPECT_FLOAT_EQ (value (c.spec), c.expected) << c.element.getTitle();
        const std::string id = c.spec.id;
        EXPECT_EQ (host.events, (std::vector<std::string> { "begin " + id, "set " + id, "end " + id })) << c.element.getTitle();
    }

    host.clear();
    handlerOf (panel.cutoffKnob).getValueInterface()->setValueAsString ("loud");
    handlerOf (panel.mixReadout).getValueInterface()->setValueAsString ("half");
    EXPECT_TRUE (host.events.empty());
    EXPECT_EQ (panel.mixReadout.getText(), "33%");
}

TEST_F (Accessibility, TheGraphHoldsTheNodesTwoValues)
{
    auto& graph = panel.responseDisplay;
    const auto& g = handlerOf (graph);
    EXPECT_EQ (g.getRole(), Role::group);
    EXPECT_EQ (g.getTitle(), "Response");
    EXPECT_EQ (valueText (g), "1.00 kHz, Q 1.00");
    EXPECT_TRUE (g.getValueInterface()->isReadOnly());
    for (const char* key : { "Left", "Up", "Page Up", "Home", "Delete" })
        EXPECT_TRUE (g.getHelp().contains (key)) << g.getHelp();

    const auto children = g.getChildren();
    ASSERT_EQ (children.size(), 2u);
    struct Case { const char* title; const char* text; const sorvel::ParameterSpec& spec; double set; float expected; };
    const Case cases[] = { { "Cutoff", "1.00 kHz", sorvel::parameters::cutoff, 300.0, 300.0f },
                           { "Resonance", "1.00", sorvel::parameters::resonance, 0.2, 0.2f } };
    for (size_t i = 0; i < 2; ++i)
    {
        const auto& c = cases[i];
        auto& v = *children[i];
        EXPECT_EQ (v.getRole(), Role::slider);
        EXPECT_EQ (v.getTitle(), c.title);
        EXPECT_EQ (valueText (v), c.text);
        EXPECT_EQ (v.getParent(), &g) << "inside the graph";
        EXPECT_EQ (v.getHelp(), g.getHelp()) << "moved by the node's keys";
        host.clear();
        v.getValueInterface()->setValue (c.set);
        EXPECT_FLOAT_EQ (value (c.spec), c.expected) << c.title;
        const std::string id = c.spec.id;
        EXPECT_EQ (host.events, (std::vector<std::string> { "begin " + id, "set " + id, "end " + id })) << c.title;
    }
    EXPECT_EQ (valueText (g), "300 Hz, Q 2.50");

    // Neither takes the mouse or the keyboard from the graph.
    const auto node = graph.nodePosition().roundToInt() + graph.getPosition();
    EXPECT_EQ (panel.getComponentAt (node), &graph);
    EXPECT_FALSE (children[0]->getComponent().getWantsKeyboardFocus());
}

// Readers go through the controls as Tab does: the graph (with the node's values inside), then each
// control with its readout. The panel itself is no element of its own.
TEST_F (Accessibility, ReadersMeetTheControlsInTheFocusOrder)
{
    std::vector<juce::String> met;
    for (auto* child : handlerOf (*editor).getChildren())
        if (dynamic_cast<juce::ResizableCornerComponent*> (&child->getComponent()) == nullptr) // JUCE's, the window's
            met.push_back (child->getTitle() + " " + juce::String ((int) child->getRole()));

    auto entry = [] (const char* title, Role role) { return juce::String (title) + " " + juce::String ((int) role); };
    const std::vector<juce::String> expected {
        entry ("Response", Role::group),
        entry ("Cutoff", Role::slider), entry ("Cutoff", Role::editableText),
        entry ("Resonance", Role::slider), entry ("Resonance", Role::editableText),
        entry ("Mix", Role::slider), entry ("Mix", Role::editableText),
        entry ("Output", Role::slider), entry ("Output", Role::editableText),
    };
    EXPECT_EQ (met, expected);
}

// Enter opens a readout's text field, which readers announce as editable text named for the
// parameter. When the field closes with the focus in it (its Enter, which takes what was typed as one
// gesture, or its Escape, which leaves the value: JUCE's text field answers both from the message
// loop, as hideEditor), the focus comes back to the readout, from where Tab goes on.
TEST_F (Accessibility, ReadoutTextFieldsAreEditableAndGiveTheFocusBack)
{
    auto& readout = panel.cutoffReadout;
    focus (readout);
    EXPECT_TRUE (tap (key (juce::KeyPress::returnKey)));
    ASSERT_TRUE (readout.isBeingEdited());
    auto* field = readout.getCurrentTextEditor();
    ASSERT_EQ (focused(), field);
    const auto& f = handlerOf (*field);
    EXPECT_EQ (f.getRole(), Role::editableText);
    EXPECT_EQ (f.getTitle(), "Cutoff");
    ASSERT_NE (f.getTextInterface(), nullptr);
    EXPECT_FALSE (f.getTextInterface()->isReadOnly());

    host.clear();
    field->setText ("2k");
    readout.hideEditor (false); // Enter
    EXPECT_EQ (value (sorvel::parameters::cutoff), 2000.0f);
    EXPECT_EQ (host.events, (std::vector<std::string> { "begin cutoff", "set cutoff", "end cutoff" }));
    EXPECT_EQ (focused(), &readout);

    tap (key (juce::KeyPress::returnKey));
    readout.getCurrentTextEditor()->setText ("50");
    host.clear();
    readout.hideEditor (true); // Escape
    EXPECT_EQ (value (sorvel::parameters::cutoff), 2000.0f);
    EXPECT_TRUE (host.events.empty());
    EXPECT_EQ (readout.getText(), "2.00 kHz");
    EXPECT_EQ (focused(), &readout);
    tap (juce::KeyPress (juce::KeyPress::tabKey));
    EXPECT_EQ (focused(), &panel.resonanceKnob);

    // Tab from inside the field takes the value, as losing the focus does, and goes on.
    focus (panel.mixReadout);
    tap (key (juce::KeyPress::returnKey));
    panel.mixReadout.getCurrentTextEditor()->setText ("40");
    tap (juce::KeyPress (juce::KeyPress::tabKey));
    EXPECT_EQ (focused(), &panel.outputFader);
    EXPECT_FALSE (panel.mixReadout.isBeingEdited());
    EXPECT_FLOAT_EQ (value (sorvel::parameters::mix), 0.4f);

    // Closed because the focus went elsewhere (a click), the field leaves it there.
    focus (panel.mixReadout);
    tap (key (juce::KeyPress::returnKey));
    click ({ 124.0f, 334.0f }); // the cutoff knob
    EXPECT_FALSE (panel.mixReadout.isBeingEdited());
    EXPECT_EQ (focused(), &panel.cutoffKnob);

    // Pressing a readout (a reader's action) opens its field too.
    handlerOf (panel.outputReadout).getActions().invoke (juce::AccessibilityActionType::press);
    EXPECT_TRUE (panel.outputReadout.isBeingEdited());
}
