// The LV2 UI as a host drives it: the editor embedded in the host's window, its edits passed to the
// host from the host's idle call, the host's values reaching it, and the UI beside a running plug-in.

#include "BareXServer.h"
#include "HostWindow.h"
#include "Lv2TestHost.h"
#include "PluginEditor.h"
#include "window/EmbeddedEditor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <set>
#include <thread>
#include <vector>

using namespace sorvel;
using namespace sorvel::test::lv2host;

namespace
{
/** The values the editor's four controls show, in the parameters' order (plain units), or nothing
    while no editor is open. */
std::optional<std::array<double, 4>> editorValues (Host& host)
{
    std::optional<std::array<double, 4>> values;
    wrappers::MessageThread::call ([&] {
        if (auto* editor = dynamic_cast<LowPassFilterGUI*> (host.instance().getProcessor().getActiveEditor()))
        {
            auto& panel = editor->getContent();
            values = { panel.cutoffKnob.getValue(), panel.resonanceKnob.getValue(), panel.mixFader.getValue(), panel.outputFader.getValue() };
        }
    });
    return values;
}

std::array<double, 4> processorValues (Host& host)
{
    std::array<double, 4> values {};
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = host.instance().getParameters().plainValue (i);
    return values;
}
} // namespace

// The audio thread and the UI share nothing but atomics: one thread runs blocks that move every port
// (or send 1.1's messages) and the bypass, while the host's UI thread opens the editor, edits, idles
// and closes it, again and again. The editor sees the host's values as they come (many of them), and
// once the blocks stop it shows the last block's values, none older. The tsan stage runs this under
// ThreadSanitizer.
TEST (Lv2Concurrency, UiOpensAndClosesWhileRunMovesEveryPort)
{
    for (bool legacy : { false, true })
    {
        SCOPED_TRACE (legacy ? "1.1's plug-in" : "the plug-in");
        Host host (legacy);
        std::atomic<bool> stop { false };
        std::atomic<int> blocks { 0 };
        std::thread audio ([&] {
            for (int block = 0; ! stop; ++block)
            {
                const float proportion = (float) (block % 17) / 16.0f;
                if (legacy)
                {
                    const auto& spec = wrappers::controlPorts[(size_t) block % 4].parameter;
                    host.queue (lv2::PatchSet::make (host.instance().getUrids(), (size_t) block % 4, spec.start + proportion * (spec.end - spec.start)));
                }
                for (size_t i = 0; i < host.controls.size(); ++i)
                    host.controls[i] = wrappers::controlPorts[i].minimum + proportion * (wrappers::controlPorts[i].maximum - wrappers::controlPorts[i].minimum);
                host.enabled = block % 50 < 25 ? 1.0f : 0.0f;
                host.run();
                ++blocks;
                std::this_thread::sleep_for (std::chrono::microseconds (200));
            }
        });
        std::set<double> mixValuesSeen;
        for (int round = 0; round < 6; ++round)
        {
            UiHost ui (host);
            ui.edit ("cutoff", 500.0f + 100.0f * (float) round);
            ui.edit ("resonance", 0.3f, UiHost::begins);
            ui.idle();
            juce::Thread::sleep (30);
            if (const auto shown = editorValues (host))
                mixValuesSeen.insert ((*shown)[2]);
            ui.edit ("resonance", 0.4f, UiHost::continues);
            if (round % 2 == 0)
                ui.endGesture ("resonance"); // otherwise closed mid-drag
            ui.idle();
            if (const auto shown = editorValues (host))
                mixValuesSeen.insert ((*shown)[2]);
        }
        UiHost last (host);
        // Past the time the plug-in waits for the host to take the editor's last edits (this host
        // never does: its blocks overwrite every port), so that the ports decide again.
        juce::Thread::sleep ((int) wrappers::HostParameters::echoWaitMs + 100);
        stop = true;
        audio.join();
        EXPECT_GT (blocks.load(), 0);
        EXPECT_GE (mixValuesSeen.size(), 3u) << "the host's values reach the editor while blocks run";

        const auto expected = processorValues (host);
        auto shown = editorValues (host);
        for (int wait = 0; wait < 200 && shown != expected; ++wait)
        {
            juce::Thread::sleep (5);
            shown = editorValues (host);
        }
        EXPECT_EQ (shown, expected) << "the editor ends on the last block's values";
        for (std::size_t i = 0; ! legacy && i < host.controls.size(); ++i)
        {
            auto& parameters = host.instance().getParameters();
            EXPECT_EQ (parameters.normalisedValue (i), parameters.legalNormalisedValue (i, *wrappers::controlPorts[i].parameterValueFor (host.controls[i])))
                << "port " << i << " and its parameter agree";
        }
    }
}

TEST (Lv2Ui, EditorEditsReachTheHostInsideTouchGesturesFromItsIdleCall)
{
    Host host (false);
    UiHost ui (host);
    using Sent = UiHost::Sent;

    ui.edit ("cutoff", 2500.0f, UiHost::begins);
    EXPECT_EQ (host.value ("cutoff"), 2500.0f); // the processor has it at once
    EXPECT_TRUE (ui.sent.empty()) << "nothing reaches the host outside its idle call";

    // While the drag lasts, the host's older port values do not pull the parameter back.
    host.controls[0] = 1500.0f;
    host.run();
    EXPECT_EQ (host.value ("cutoff"), 2500.0f);

    ui.edit ("cutoff", 3000.0f, UiHost::continues);
    ui.endGesture ("cutoff");
    ui.idle();
    const std::vector<Sent> expected { { Sent::touchOn, 4, 0.0f }, { Sent::portValue, 4, 2500.0f }, { Sent::portValue, 4, 3000.0f },
                                       { Sent::touchOff, 4, 0.0f } };
    EXPECT_EQ (ui.sent, expected);

    // Once the host has the gesture, its port values count again; the ones the audio thread applies
    // are not sent back.
    host.controls[0] = 3000.0f;
    host.run();
    host.controls[0] = 800.0f;
    host.run();
    EXPECT_EQ (host.value ("cutoff"), 800.0f);
    ui.sent.clear();
    ui.idle();
    EXPECT_TRUE (ui.sent.empty());

    // Each parameter on its own port.
    // Each parameter on its own port, in the port's units (output in dB, mix in percent, resonance as Q).
    ui.edit ("output", 0.25f);
    ui.edit ("wetDry", 0.5f);
    ui.edit ("resonance", 0.2f);
    ui.idle();
    EXPECT_EQ (ui.sent, (std::vector<Sent> { { Sent::touchOn, 7, 0.0f }, { Sent::portValue, 7, 20.0f * std::log10 (0.25f) }, { Sent::touchOff, 7, 0.0f },
                                             { Sent::touchOn, 6, 0.0f }, { Sent::portValue, 6, 50.0f }, { Sent::touchOff, 6, 0.0f },
                                             { Sent::touchOn, 5, 0.0f }, { Sent::portValue, 5, 2.5f }, { Sent::touchOff, 5, 0.0f } }));
}

TEST (Lv2Ui, ClosingTheEditorMidDragEndsTheGestureAtTheHost)
{
    Host host (false);
    UiHost ui (host);
    // The user has pressed the cutoff knob (its gesture opens on the press) when the host closes the UI.
    wrappers::MessageThread::call ([&] {
        auto* knob = findSlider (*host.instance().getProcessor().getActiveEditor(), 20000.0);
        ASSERT_NE (knob, nullptr);
        knob->mouseDown (test::Mouse::at (*knob, knob->getLocalBounds().getCentre().toFloat(), test::Mouse::left()));
    });
    ui.idle();
    EXPECT_EQ (ui.sent, (std::vector<UiHost::Sent> { { UiHost::Sent::touchOn, 4, 0.0f } }));
    ui.sent.clear();
    ui.close();
    EXPECT_EQ (ui.sent, (std::vector<UiHost::Sent> { { UiHost::Sent::touchOff, 4, 0.0f } }));
}

namespace
{
/** Waits (a second at most) for the message thread to pass the host's values on to the editor. */
double editorValueOnceSettled (Host& host, double sliderEnd, double expected)
{
    for (int wait = 0; wait < 200 && ! exactlyEquals (sliderValue (host, sliderEnd), expected); ++wait)
        juce::Thread::sleep (5);
    return sliderValue (host, sliderEnd);
}
} // namespace

// The host's values reach the editor whether they come with a block (the ports) or with the host's
// port events while nothing runs.
TEST (Lv2Ui, HostValuesReachTheEditorWithBlocksOrWithout)
{
    Host host (false);
    UiHost ui (host);
    for (float cutoff : { 5000.0f, 120.0f })
    {
        host.controls[0] = cutoff;
        host.run();
        EXPECT_EQ (editorValueOnceSettled (host, 20000.0, cutoff), (double) cutoff);
    }
    host.controls[0] = 7000.0f;
    ui.portEvent (4, 7000.0f);
    EXPECT_EQ (host.value ("cutoff"), 7000.0f) << "taken at once, before any block";
    EXPECT_EQ (editorValueOnceSettled (host, 20000.0, 7000.0), 7000.0);
    ui.portEvent (1, 0.5f); // an audio port: nothing to take
    ui.portEvent (99, 0.5f);
    EXPECT_EQ (host.value ("cutoff"), 7000.0f);
    EXPECT_TRUE (ui.sent.empty()) << "the host's own values are not sent back";
}

// A host at rest runs no blocks (Qtractor with its transport stopped): the user drags the cutoff in the
// editor, the host takes the value, then undoes it. The host's value is what plays, what the editor
// shows and what a save holds; so also where the host writes the old value back without telling the
// UI, once the host has had time to answer the edit.
TEST (Lv2Ui, TheHostsUndoWhileNothingRunsIsWhatPlays)
{
    for (bool tellsTheUi : { true, false })
    {
        Host host (false);
        UiHost ui (host);
        host.run(); // the transport ran before it stopped
        ui.edit ("cutoff", 3757.0f);
        ui.idle();
        ASSERT_EQ (ui.sent.size(), 3u);
        if (tellsTheUi)
        {
            host.controls[0] = 3757.0f;
            ui.portEvent (4, 3757.0f);
            host.controls[0] = 1000.0f; // Undo
            ui.portEvent (4, 1000.0f);
            EXPECT_EQ (host.value ("cutoff"), 1000.0f) << "before any block";
        }
        else
        {
            host.controls[0] = 3757.0f;
            host.controls[0] = 1000.0f; // Undo
            juce::Thread::sleep ((int) wrappers::HostParameters::echoWaitMs + 50);
        }
        for (int block = 0; block < 3; ++block)
            host.run();
        const char* host_ = tellsTheUi ? "a host that tells the UI" : "a host that does not";
        EXPECT_EQ (host.value ("cutoff"), 1000.0f) << host_;
        EXPECT_EQ (editorValueOnceSettled (host, 20000.0, 1000.0), 1000.0) << host_;
        EXPECT_EQ (savedValue (host, "cutoff"), 1000.0f) << host_;
    }
}

// The host writes the editor's value to its port a little after the UI sent it: the blocks run
// meanwhile see the older value, which must not pull the parameter back; once the host has it, its
// ports count again.
TEST (Lv2Ui, AHostsLateEchoDoesNotPullTheEditBack)
{
    Host host (false);
    UiHost ui (host);
    ui.edit ("cutoff", 2500.0f);
    ui.idle();
    host.run(); // the port still holds 1000
    EXPECT_EQ (host.value ("cutoff"), 2500.0f);
    host.controls[0] = 2500.0f;
    host.run();
    host.controls[0] = 800.0f;
    host.run();
    EXPECT_EQ (host.value ("cutoff"), 800.0f);
}

// The hold on a parameter lasts from the first begin to the last end of overlapping gestures: a knob
// released and grabbed again before the host's next idle call stays the editor's, even once the host
// has had the first gesture's end and its older values arrive.
TEST (Lv2Ui, AControlGrabbedAgainBeforeTheIdleStaysTheEditors)
{
    Host host (false);
    UiHost ui (host);
    ui.edit ("cutoff", 2000.0f, UiHost::begins);
    ui.endGesture ("cutoff");
    ui.edit ("cutoff", 2200.0f, UiHost::begins);
    ui.idle(); // the first gesture's end reaches the host; the second drag goes on
    juce::Thread::sleep ((int) wrappers::HostParameters::echoWaitMs + 50); // long past any echo
    host.controls[0] = 1500.0f; // the host plays its automation back
    host.run();
    EXPECT_EQ (host.value ("cutoff"), 2200.0f);
    ui.endGesture ("cutoff");
    ui.idle();
    host.controls[0] = 2200.0f;
    host.run();
    host.controls[0] = 1500.0f;
    host.run();
    EXPECT_EQ (host.value ("cutoff"), 1500.0f) << "released with the last end";
}

namespace
{
/** The editor's panel in the UI's window, in the window's pixels (the host's, under Xvfb), and the
    window's size. */
std::pair<juce::Rectangle<float>, juce::Point<int>> panelInWindow (Host& host)
{
    std::pair<juce::Rectangle<float>, juce::Point<int>> found;
    wrappers::MessageThread::call ([&] {
        auto* editor = dynamic_cast<LowPassFilterGUI*> (host.instance().getProcessor().getActiveEditor());
        auto* window = editor->getTopLevelComponent();
        auto& panel = editor->getContent();
        found = { window->getLocalArea (&panel, panel.getLocalBounds().toFloat()), { window->getWidth(), window->getHeight() } };
    });
    return found;
}
} // namespace

// The host gives the editor's window any size, in its own pixels, at its own scale: the whole panel
// shows at its proportions, as large as fits within its limits and centred, the host hears sizes in its
// pixels and, where it gave too little, the size the panel takes; the width stored is the panel's.
TEST (Lv2Ui, TheEditorFitsAnySizeTheHostGivesAtItsScale)
{
    for (float scale : { 1.0f, 1.5f, 2.0f })
    {
        SCOPED_TRACE ("scale " + std::to_string (scale));
        Host host (false);
        UiHost ui (host, UiHost::mustOpen, scale);
        const auto px = [scale] (double editorPixels) { return juce::roundToInt (editorPixels * scale); };
        ASSERT_FALSE (ui.sizesAsked.empty());
        EXPECT_EQ (ui.sizesAsked.front(), juce::Point<int> (px (440), px (560))) << "the host hears its own pixels";

        struct Case { int width, height; };
        const Case sizes[] = { { 1500, 700 }, { 300, 900 }, { 100, 100 }, { 4000, 3000 }, { px (660), px (840) }, { px (500), px (1400) } };
        for (const auto& size : sizes)
        {
            SCOPED_TRACE (std::to_string (size.width) + "x" + std::to_string (size.height));
            ui.sizesAsked.clear();
            EXPECT_EQ (ui.resize (size.width, size.height), 0);
            ui.idle();
            const auto [panel, window] = panelInWindow (host);
            EXPECT_EQ (window, juce::Point<int> (size.width, size.height)) << "the window takes the host's size";
            EXPECT_NEAR (panel.getWidth() / panel.getHeight(), 440.0f / 560.0f, 0.002f);
            EXPECT_GE (panel.getWidth(), 330.0f * scale - 0.5f);
            EXPECT_LE (panel.getWidth(), 880.0f * scale + 0.5f);
            EXPECT_EQ (host.instance().getProcessor().editorWidth.load(), juce::roundToInt (panel.getWidth() / scale));
            const bool roomy = size.width >= px (330) && size.height >= px (420);
            if (roomy)
            {
                EXPECT_TRUE (juce::Rectangle<float> (0.0f, 0.0f, (float) size.width, (float) size.height).expanded (0.5f).contains (panel))
                    << "the whole panel shows";
                // Centred on whole pixels of the editor's (a pixel and a half of the host's at 1.5).
                EXPECT_NEAR (panel.getX(), (float) size.width - panel.getRight(), scale + 0.5f) << "centred";
                EXPECT_NEAR (panel.getY(), (float) size.height - panel.getBottom(), scale + 0.5f) << "centred";
                EXPECT_TRUE (ui.sizesAsked.empty());
            }
            else
            {
                const juce::Point<int> least (std::max (size.width, px (330)), std::max (size.height, px (420)));
                EXPECT_EQ (ui.sizesAsked, std::vector<juce::Point<int>> { least }) << "the host hears what the panel takes";
            }
        }
        // A size larger than any display is taken only as far as one goes: drawing a window of a million
        // pixels a side would take memory by the gigabyte.
        EXPECT_EQ (ui.resize (1 << 20, 1 << 20), 0);
        EXPECT_EQ (panelInWindow (host).second, juce::Point<int> (EmbeddedEditor::largestSide, EmbeddedEditor::largestSide));
    }
}

// The editor's corner makes its window smaller; a host that keeps its own window as it was (as Qtractor
// does below its editor's first size) and says yes has the editor fill its window again once it has had
// time to follow; one that follows keeps the size asked for.
TEST (Lv2Ui, AHostThatKeepsItsWindowAsItWasHasTheEditorFillItAgain)
{
    for (bool hostFollows : { false, true })
    {
        SCOPED_TRACE (hostFollows ? "a host that follows" : "a host that keeps its window");
        Host host (false);
        UiHost ui (host);
        ui.sizesAsked.clear();
        wrappers::MessageThread::call ([&] {
            host.instance().getProcessor().getActiveEditor()->setBoundsConstrained ({ 0, 0, 344, 438 });
        });
        for (int i = 0; i < 15; ++i)
        {
            ui.idle();
            if (hostFollows && ! ui.sizesAsked.empty())
                wrappers::MessageThread::call ([&] { ui.window->setSize (ui.sizesAsked.back().x, ui.sizesAsked.back().y); });
        }
        EXPECT_EQ (ui.sizesAsked.front(), juce::Point<int> (344, 438)) << "the host hears the corner's size";
        const auto expected = hostFollows ? juce::Point<int> (344, 438) : juce::Point<int> (440, 560);
        EXPECT_EQ (panelInWindow (host).second, expected);
        EXPECT_NEAR (panelInWindow (host).first.getWidth(), (float) expected.x, 0.5f);
    }
}

// A host may change its scale while the editor is open (the options interface): the editor redraws at
// it and the host hears the new size.
TEST (Lv2Ui, ANewScaleFromTheHostRedrawsTheEditorAtIt)
{
    Host host (false);
    UiHost ui (host);
    const auto* options = static_cast<const LV2_Options_Interface*> (ui.descriptor->extension_data (LV2_OPTIONS__interface));
    ASSERT_NE (options, nullptr);
    ui.sizesAsked.clear();
    for (float scale : { 2.0f, 0.0f, std::numeric_limits<float>::quiet_NaN(), 1.5f })
    {
        const LV2_Options_Option set[] = { { LV2_OPTIONS_INSTANCE, 0, host.id (LV2_UI__scaleFactor), sizeof scale, host.id (LV2_ATOM__Float), &scale },
                                           { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr } };
        EXPECT_EQ (options->set (ui.ui, set), EmbeddedEditor::isUsableScale (scale) ? LV2_OPTIONS_SUCCESS : LV2_OPTIONS_ERR_BAD_VALUE) << scale;
        ui.idle();
    }
    EXPECT_EQ (ui.sizesAsked, (std::vector<juce::Point<int>> { { 880, 1120 }, { 660, 840 } }));
    EXPECT_NEAR (panelInWindow (host).first.getWidth(), 660.0f, 0.5f);
}

// A host may instantiate the UI twice on one instance; the editor has one owner, so the second is
// refused, and a UI opened after the first has closed gets the editor again.
TEST (Lv2Ui, ASecondUiOnOneInstanceIsRefused)
{
    Host host (false);
    auto first = std::make_unique<UiHost> (host);
    ASSERT_NE (first->ui, nullptr);
    {
        UiHost second (host, UiHost::mayBeRefused);
        EXPECT_EQ (second.ui, nullptr);
    }
    wrappers::MessageThread::call ([&] { EXPECT_NE (host.instance().getProcessor().getActiveEditor(), nullptr); });
    first.reset();
    UiHost again (host);
    EXPECT_NE (again.ui, nullptr);
}

// 1.1's plug-in has no control ports: the editor's edits reach the plug-in as patch:Set messages through
// the host, and the host's view of the parameters from the plug-in's announcements (patch:Set on its
// output), as for any other change the host did not make itself.
TEST (Lv2Ui, OldProjectsEditorsEditsReachTheHostBothWays)
{
    Host host (true);
    UiHost ui (host);
    host.run();
    ASSERT_EQ (host.announced().size(), 4u);
    ui.edit ("resonance", 0.3f);
    ui.idle();
    using Sent = UiHost::Sent;
    const auto resonance = host.id (lv2::legacy::propertyUri (parameters::resonance).c_str());
    EXPECT_EQ (ui.sent, (std::vector<Sent> { { Sent::message, resonance, 0.3f } })) << "patch messages carry no touch";
    host.run();
    EXPECT_EQ (host.announced()[resonance], 0.3f);
    host.run();
    EXPECT_TRUE (host.announced().empty()) << "announced once";

    // What the host sets itself is not announced back to it.
    host.queue (lv2::PatchSet::make (host.instance().getUrids(), 2, 0.4f));
    host.run();
    EXPECT_TRUE (host.announced().empty());
}

// The editor's window has the system's keyboard focus once a control of it has, and the host would
// hear no key: the keys the editor does not use (the host's transport's space bar, its shortcuts) go
// up to the window the host gave it, pressed and released; the keys a control takes, and Tab (the
// editor's, between its controls), do not.
TEST (Lv2Ui, KeysTheEditorDoesNotUseGoOnToTheHostsWindow)
{
    Host host (false);
    test::HostWindow window (440, 560);
    UiHost ui (host, UiHost::mustOpen, 1.0f, window.handle());
    auto press = [&] (const juce::KeyPress& key, bool onTheKnob) {
        bool focused = false;
        wrappers::MessageThread::call ([&] {
            auto* editor = host.instance().getProcessor().getActiveEditor();
            juce::Component* target = onTheKnob ? static_cast<juce::Component*> (findSlider (*editor, 20000.0)) : editor;
            target->grabKeyboardFocus();
            focused = target->hasKeyboardFocus (false);
            editor->getPeer()->handleKeyPress (key);
            editor->getPeer()->handleKeyUpOrDown (false);
        });
        EXPECT_TRUE (focused) << "the editor's window could not take the focus";
    };
    using juce::KeyPress;
    using juce::ModifierKeys;

    press (KeyPress (KeyPress::spaceKey), false);
    EXPECT_EQ (window.keysReceived (2000), (std::vector<std::string> { "press space", "release space" }));
    press (KeyPress ('s', ModifierKeys (ModifierKeys::ctrlModifier), 0), false);
    EXPECT_EQ (window.keysReceived (2000), (std::vector<std::string> { "press s ctrl", "release s ctrl" }));
    press (KeyPress (KeyPress::leftKey, ModifierKeys (ModifierKeys::altModifier), 0), true);
    EXPECT_EQ (window.keysReceived (2000), (std::vector<std::string> { "press Left alt", "release Left alt" }));

    press (KeyPress (KeyPress::upKey), true);
    press (KeyPress (KeyPress::tabKey), true);
    EXPECT_TRUE (window.keysReceived (300).empty());
    EXPECT_EQ (host.value ("cutoff"), 1059.0f) << "the knob took Up: a semitone";

    // A host that sends back down what it does not use (suil does): the key goes up once, not to and
    // fro for ever.
    void* editorWindow = nullptr;
    wrappers::MessageThread::call ([&] { editorWindow = host.instance().getProcessor().getActiveEditor()->getWindowHandle(); });
    press (KeyPress (KeyPress::spaceKey), true);
    EXPECT_EQ (window.keysReceived (500, editorWindow), (std::vector<std::string> { "press space", "release space" }));
}

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    const DesktopAtoms atoms;
    return RUN_ALL_TESTS();
}

