// The editor through the CLAP's gui, with the entry points compiled in and the editor behind them in
// reach: the panel in the host's window at every size and scale, the editor's drags reaching the host
// inside gestures, the editor resizing itself (the host hears of it on its main thread), one editor
// per instance, and the gui opened and closed while the audio thread runs (ThreadSanitizer in tsan).

#include "BareXServer.h"
#include "EditorHarness.h"
#include "InProcessClap.h"
#include "PluginEditor.h"
#include "wrappers/HostParameters.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <string>
#include <thread>

using namespace sorvel::test;

struct ClapGui : testing::Test
{
    const DesktopAtoms atoms;
    HostWindow window; // before the sessions: outlives their editors
};

namespace
{

/** The instance's editor; message thread only. */
LowPassFilterGUI& editorOf (Session& s) { return *dynamic_cast<LowPassFilterGUI*> (s.instance().getProcessor()->getActiveEditor()); }

/** The panel in the editor's window, in the window's pixels (the host's: the platform draws at 1 in
    these tests), and the window's size. */
std::pair<juce::Rectangle<float>, TestHost::Size> panelInWindow (Session& s)
{
    std::pair<juce::Rectangle<float>, TestHost::Size> found;
    JuceRuntime::call ([&] {
        auto& editor = editorOf (s);
        auto* window = editor.getTopLevelComponent();
        auto& panel = editor.getContent();
        found = { window->getLocalArea (&panel, panel.getLocalBounds().toFloat()),
                  { (std::uint32_t) window->getWidth(), (std::uint32_t) window->getHeight() } };
    });
    return found;
}

/** A drag of the cutoff knob, as the user's pointer makes it; the press alone, or the whole drag. */
void dragCutoffOf (LowPassFilterGUI& editor, float upwards, bool release = true)
{
    auto& knob = editor.getContent().cutoffKnob;
    knob.mouseDown (Mouse::at (knob, { 54.0f, 54.0f }, Mouse::left()));
    knob.mouseDrag (Mouse::at (knob, { 54.0f, 54.0f - upwards }, Mouse::left()));
    if (release)
        knob.mouseUp (Mouse::at (knob, { 54.0f, 54.0f - upwards }));
}

/** A drag of the editor's resize corner by (dx, dy) of the editor's pixels. */
void dragCornerOf (LowPassFilterGUI& editor, float dx, float dy)
{
    for (auto* child : editor.getChildren())
        if (dynamic_cast<juce::ResizableCornerComponent*> (child) != nullptr)
        {
            juce::Component& corner = *child; // its mouse handlers, as the pointer calls them
            const juce::Point<float> from { 4.0f, 4.0f }, to { 4.0f + dx, 4.0f + dy };
            const auto now = juce::Time::getCurrentTime();
            const auto source = juce::Desktop::getInstance().getMainMouseSource();
            corner.mouseDown (Mouse::at (corner, from, Mouse::left()));
            corner.mouseDrag ({ source, to, Mouse::left(), 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &corner, &corner, now, from, now, 1, true });
            corner.mouseUp ({ source, to, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &corner, &corner, now, from, now, 1, true });
            return;
        }
    ADD_FAILURE() << "the editor has no resize corner";
}

void dragCutoff (Session& s, float upwards, bool release = true)
{
    JuceRuntime::call ([&] { dragCutoffOf (editorOf (s), upwards, release); });
}

void dragCorner (Session& s, float dx, float dy)
{
    JuceRuntime::call ([&] { dragCornerOf (editorOf (s), dx, dy); });
}
} // namespace

// The host gives the editor's window any size, in its pixels, at its scale: the whole panel shows at its
// proportions, within its limits and centred; at the size adjust_size answers, the panel fills it.
TEST_F (ClapGui, TheWholePanelShowsCentredInAnySizeAtEveryScale)
{
    for (double scale : { 1.0, 1.5, 2.0 })
    {
        SCOPED_TRACE ("scale " + std::to_string (scale));
        Session s;
        OpenGui gui (s, window, scale);
        ASSERT_TRUE (gui.opened);
        const auto px = [scale] (double editorPixels) { return (std::uint32_t) std::lround (editorPixels * scale); };
        const auto tolerance = (float) scale + 0.5f; // the panel sits on whole pixels of the editor's
        const TestHost::Size offers[] = { { 1500, 700 }, { 300, 900 }, { 100, 100 }, { 4000, 3000 }, { px (660), px (840) }, { px (500), px (1400) } };
        for (const auto& offer : offers)
        {
            SCOPED_TRACE (std::to_string (offer.width) + " x " + std::to_string (offer.height));
            ASSERT_TRUE (gui.gui->set_size (s.plugin, offer.width, offer.height));
            const auto [panel, shown] = panelInWindow (s);
            EXPECT_EQ (shown, offer) << "the window takes the host's size";
            EXPECT_NEAR (panel.getWidth() / panel.getHeight(), 440.0f / 560.0f, 0.002f);
            EXPECT_GE (panel.getWidth(), 330.0f * (float) scale - 0.5f);
            EXPECT_LE (panel.getWidth(), 880.0f * (float) scale + 0.5f);
            EXPECT_EQ (s.instance().getProcessor()->editorWidth.load(), juce::roundToInt (panel.getWidth() / scale)) << "the width kept";
            if (offer.width >= px (330) && offer.height >= px (420))
            {
                EXPECT_TRUE (juce::Rectangle<float> (0.0f, 0.0f, (float) offer.width, (float) offer.height).expanded (0.5f).contains (panel))
                    << "the whole panel shows";
                EXPECT_NEAR (panel.getX(), (float) offer.width - panel.getRight(), tolerance) << "centred";
                EXPECT_NEAR (panel.getY(), (float) offer.height - panel.getBottom(), tolerance) << "centred";
            }

            auto fitted = offer;
            ASSERT_TRUE (gui.gui->adjust_size (s.plugin, &fitted.width, &fitted.height));
            ASSERT_TRUE (gui.gui->set_size (s.plugin, fitted.width, fitted.height));
            const auto [filling, area] = panelInWindow (s);
            EXPECT_NEAR (filling.getWidth(), (float) area.width, tolerance) << "the fitted size is the panel's";
            EXPECT_NEAR (filling.getHeight(), (float) area.height, tolerance) << "the fitted size is the panel's";
        }
        EXPECT_TRUE (s.host.resizesRequested.empty()) << "the host's sizes are not asked back";
    }
}

// A drag in the open editor reaches the host as the parameter's values inside a gesture: through a
// flush the plug-in asks for while the host is not processing, with the next block while it is.
TEST_F (ClapGui, ADragInTheEditorReachesTheHostInsideAGesture)
{
    Session s;
    OpenGui gui (s, window);
    ASSERT_TRUE (gui.opened);
    const auto expectOneGesture = [&] (const std::vector<Out>& events) {
        ASSERT_GE (events.size(), 3u);
        EXPECT_EQ (events.front(), (Out { beginEvent, cutoff, 0.0 }));
        EXPECT_EQ (events.back(), (Out { endEvent, cutoff, 0.0 }));
        for (auto e = events.begin() + 1; e != events.end() - 1; ++e)
            EXPECT_TRUE (e->type == valueEvent && e->id == cutoff) << "values of the dragged parameter, inside the gesture";
        EXPECT_EQ (events[events.size() - 2].value, s.valueOf (cutoff)) << "the host ends where the plug-in is";
    };

    dragCutoff (s, 24.0f);
    EXPECT_GE (s.host.flushRequests, 1);
    EXPECT_GT (s.valueOf (cutoff), 1000.0) << "the drag moved the cutoff up";
    expectOneGesture (s.flush());

    ASSERT_TRUE (s.plugin->activate (s.plugin, 48000.0, 1, 64));
    ASSERT_TRUE (s.plugin->start_processing (s.plugin));
    const int requests = s.host.flushRequests;
    dragCutoff (s, 24.0f);
    ProcessBuffers audio (2, 64);
    OutputEvents out;
    auto call = audio.process (64, nullptr, out.get());
    EXPECT_EQ (s.plugin->process (s.plugin, &call), CLAP_PROCESS_CONTINUE);
    expectOneGesture (out.events);
    EXPECT_EQ (s.host.flushRequests, requests) << "no flush asked for while the host processes";
    s.plugin->stop_processing (s.plugin);
    s.plugin->deactivate (s.plugin);
}

// Once a control of the editor has the keyboard's focus the host's window hears no key: the keys the
// editor does not use (a host's transport on the space bar) go up to the host's window, the ones a
// control takes do not, as in the LV2's editor.
TEST_F (ClapGui, KeysTheEditorDoesNotUseGoOnToTheHostsWindow)
{
#if defined(__linux__)
    Session s;
    OpenGui gui (s, window);
    ASSERT_TRUE (gui.opened);
    auto press = [&] (const juce::KeyPress& key) {
        JuceRuntime::call ([&] {
            auto& editor = editorOf (s);
            editor.getContent().cutoffKnob.grabKeyboardFocus();
            editor.getPeer()->handleKeyPress (key);
            editor.getPeer()->handleKeyUpOrDown (false);
        });
    };
    press (juce::KeyPress (juce::KeyPress::spaceKey));
    EXPECT_EQ (window.keysReceived (2000), (std::vector<std::string> { "press space", "release space" }));
    press (juce::KeyPress (juce::KeyPress::upKey));
    EXPECT_TRUE (window.keysReceived (300).empty());
    EXPECT_EQ (s.valueOf (cutoff), 1059.0) << "the knob took Up: a semitone";
#else
    GTEST_SKIP() << "the host's window hears the keys itself where there is no X11";
#endif
}

// The user drags the editor's corner: the host hears the new size (its pixels) from its main thread,
// through the callback the plug-in asks for or at its timer; a host that refuses keeps its size, and so
// does the window. A host may set the size again from inside its answer, as Qtractor does.
TEST_F (ClapGui, TheEditorResizingItselfAsksTheHostOnItsMainThread)
{
    Session s;
    OpenGui gui (s, window, 1.5);
    ASSERT_TRUE (gui.opened);
    using Size = TestHost::Size;
    const int callbacks = s.host.callbackRequests;
    dragCorner (s, 110.0f, 140.0f); // 440 x 560 to 550 x 700
    EXPECT_GT (s.host.callbackRequests.load(), callbacks) << "the plug-in asks for the main thread";
    EXPECT_TRUE (s.host.resizesRequested.empty()) << "nothing asked of the host off its main thread";
    s.plugin->on_main_thread (s.plugin);
    EXPECT_EQ (s.host.resizesRequested, (std::vector<Size> { { 825, 1050 } }));
    EXPECT_EQ (gui.size(), (Size { 825, 1050 }));
    s.plugin->on_main_thread (s.plugin);
    EXPECT_EQ (s.host.resizesRequested.size(), 1u) << "asked once";

    s.host.acceptsResizes = false;
    dragCorner (s, -110.0f, -140.0f);
    s.plugin->on_main_thread (s.plugin);
    EXPECT_EQ (s.host.resizesRequested.back(), (Size { 660, 840 }));
    EXPECT_EQ (gui.size(), (Size { 825, 1050 })) << "refused: the host's size stays";
    EXPECT_NEAR (panelInWindow (s).first.getWidth(), 825.0f, 2.0f) << "and the panel fills it";

    // A host that never answers request_callback (Qtractor 0.9), at its timer; its answer sets the
    // size as adjusted.
    s.host.acceptsResizes = true;
    s.host.onResizeRequest = [&] (Size asked) {
        gui.gui->adjust_size (s.plugin, &asked.width, &asked.height);
        gui.gui->set_size (s.plugin, asked.width, asked.height);
    };
    const auto* timers = static_cast<const clap_plugin_timer_support*> (s.plugin->get_extension (s.plugin, CLAP_EXT_TIMER_SUPPORT));
    ASSERT_NE (timers, nullptr);
    ASSERT_EQ (s.host.timersRegistered - s.host.timersUnregistered, 1) << "one timer while the editor is open";
    const auto timer = (clap_id) (std::find_if (s.host.timerPeriods.begin(), s.host.timerPeriods.end(), [] (auto p) { return p > 0; })
                                  - s.host.timerPeriods.begin());
    dragCorner (s, 110.0f, 140.0f); // 550 x 700 (825 x 1050) to 660 x 840 (990 x 1260)
    timers->on_timer (s.plugin, timer + 1); // not the plug-in's
    EXPECT_EQ (s.host.resizesRequested.size(), 2u);
    timers->on_timer (s.plugin, timer);
    EXPECT_EQ (s.host.resizesRequested.back(), (Size { 990, 1260 }));
    EXPECT_EQ (gui.size(), (Size { 990, 1260 }));

    // A host that answers with a size of its own has that one: what it refuses later brings the window
    // back to it.
    s.host.onResizeRequest = [&] (Size asked) { gui.gui->set_size (s.plugin, asked.width + 30, asked.height + 30); };
    dragCorner (s, -110.0f, -140.0f);
    s.plugin->on_main_thread (s.plugin);
    const auto own = gui.size();
    EXPECT_EQ (own, (Size { s.host.resizesRequested.back().width + 30, s.host.resizesRequested.back().height + 30 }));
    s.host.acceptsResizes = false;
    dragCorner (s, -50.0f, -64.0f);
    s.plugin->on_main_thread (s.plugin);
    EXPECT_EQ (gui.size(), own) << "refused: back to the size the host set itself";
    EXPECT_EQ (s.host.callsOffTheMainThread, 0);

    gui.close();
    EXPECT_EQ (s.host.timersRegistered, s.host.timersUnregistered) << "the timer goes with the editor";
    s.plugin->on_main_thread (s.plugin); // nothing open: nothing to do
}

// An editor has one owner: a second gui on the instance is refused while the first is open, another
// instance has its own. Closed mid-drag, the host still hears the gesture's end, and the parameter is
// the host's again; the plug-in destroyed with its editor open closes it.
TEST_F (ClapGui, OneEditorPerInstanceAndNothingLeftOpen)
{
    Session s, other;
    OpenGui gui (s, window);
    ASSERT_TRUE (gui.opened);
    EXPECT_FALSE (gui.gui->create (s.plugin, clapWindowOf (window).api, false)) << "a second editor on one instance";
    OpenGui another (other, window);
    EXPECT_TRUE (another.opened) << "another instance's editor";
    another.close();

    dragCutoff (s, 24.0f, false);
    EXPECT_EQ (s.flush().front(), (Out { beginEvent, cutoff, 0.0 }));
    gui.close();
    EXPECT_EQ (s.flush(), (std::vector<Out> { { endEvent, cutoff, 0.0 } })) << "the host hears the end of the drag";
    InputEvents in;
    in.add (paramValue (cutoff, 800.0));
    OutputEvents out;
    s.params->flush (s.plugin, in.get(), out.get());
    EXPECT_EQ (s.valueOf (cutoff), 800.0) << "no hold left";

    auto left = std::make_unique<Session>();
    OpenGui leftOpen (*left, window);
    ASSERT_TRUE (leftOpen.opened);
    EXPECT_TRUE (window.childOnce ([] (const HostWindow::Child& c) { return c.exists; }).exists);
    leftOpen.opened = false; // the host never destroys the gui
    left->plugin->destroy (left->plugin);
    left->plugin = nullptr;
    EXPECT_FALSE (window.childOnce ([] (const HostWindow::Child& c) { return ! c.exists; }).exists) << "the editor's window is gone";
    EXPECT_EQ (left->host.timersRegistered, left->host.timersUnregistered);
    EXPECT_EQ (left->host.callsOffTheMainThread, 0);
}

// The host's threads at once: its audio thread processes blocks that move every parameter while its
// main thread opens the editor, sizes it, drags in it, lets it resize itself and closes it, again and
// again. ThreadSanitizer (the tsan stage) sees every access; afterwards the editor shows the last
// block's values.
struct ClapGuiConcurrency : ClapGui
{
};

TEST_F (ClapGuiConcurrency, OpensResizesAndClosesWhileTheAudioThreadMovesEveryParameter)
{
    Session s;
    ASSERT_TRUE (s.plugin->activate (s.plugin, 48000.0, 1, 256));
    AudioThread audio (s, 0, std::chrono::microseconds (300));
    const auto* timers = static_cast<const clap_plugin_timer_support*> (s.plugin->get_extension (s.plugin, CLAP_EXT_TIMER_SUPPORT));
    for (int round = 0; round < 12; ++round)
    {
        OpenGui gui (s, window, 1.0 + 0.5 * (round % 3));
        ASSERT_TRUE (gui.opened);
        const auto timer = (clap_id) (s.host.timerPeriods.size() - 1);
        for (int step = 0; step < 6; ++step)
        {
            // The user drags, on the message thread, while the host's main thread answers its callbacks.
            const float grow = step % 2 == 0 ? 1.0f : -1.0f;
            std::atomic<bool> dragged { false };
            const auto user = [&s, &dragged, grow] {
                if (auto* editor = dynamic_cast<LowPassFilterGUI*> (s.instance().getProcessor()->getActiveEditor()))
                {
                    dragCornerOf (*editor, 22.0f * grow, 28.0f * grow);
                    dragCutoffOf (*editor, 10.0f * grow);
                }
                dragged = true;
            };
            if (JuceRuntime::hasOwnThread)
                juce::MessageManager::callAsync (user);
            else
                user();
            do
            {
                s.plugin->on_main_thread (s.plugin);
                timers->on_timer (s.plugin, timer);
                std::this_thread::yield();
            } while (! dragged);
            std::uint32_t w = 300u + 400u * (std::uint32_t) step, h = w;
            gui.gui->adjust_size (s.plugin, &w, &h);
            gui.gui->set_size (s.plugin, w, h + 40u * (std::uint32_t) (step % 2));
            gui.size();
        }
        gui.gui->hide (s.plugin);
        gui.gui->show (s.plugin);
        s.params->flush (s.plugin, nullptr, OutputEvents().get());
    }
    audio.stop();
    EXPECT_GT (audio.blocks.load(), 0);

    // The host's last values, everywhere: once the editor's last holds have gone, a flush that moves
    // nothing applies them and the editor shows them.
    InputEvents in;
    for (clap_id id = 1; id <= 4; ++id)
        in.add (paramValue (id, audio.last[id - 1]));
    OutputEvents out;
    s.params->flush (s.plugin, in.get(), out.get());
    OpenGui gui (s, window);
    ASSERT_TRUE (gui.opened);
    std::array<double, 4> shown {}, held {};
    for (int wait = 0; wait < 200; ++wait)
    {
        JuceRuntime::call ([&] {
            auto& p = editorOf (s).getContent();
            shown = { p.cutoffKnob.getValue(), p.resonanceKnob.getValue(), p.mixFader.getValue(), p.outputFader.getValue() };
        });
        for (std::size_t i = 0; i < 4; ++i)
            held[i] = (double) s.instance().getParameters()->plainValue (i);
        if (shown == held)
            break;
        juce::Thread::sleep (5);
    }
    EXPECT_EQ (shown, held) << "the editor shows what the parameters hold";
    EXPECT_NEAR (s.valueOf (cutoff), audio.last[0], 0.5) << "the host's last value";
    s.plugin->deactivate (s.plugin);
}
