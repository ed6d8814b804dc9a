// The built plug-ins' editors as a host opens them (JUCE's VST3 and LV2 hosting): opened and closed
// while audio runs and parameters move, keys typed into them, a drag that reaches the host.

#include "BareXServer.h"
#include "HostAudioThread.h"
#include "HostedFormats.h"
#include "HostedPlugin.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace sorvel::test;

namespace
{
// Runs the message loop until a call posted now has run, and so every message queued before it.
void deliverQueuedMessages()
{
    auto delivered = std::make_shared<bool> (false);
    juce::MessageManager::callAsync ([delivered] { *delivered = true; });
    for (int i = 0; i < 500 && ! *delivered; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
}

/** The plug-in's editor in a window of the host's own, at the screen's top-left. */
std::unique_ptr<juce::AudioProcessorEditor> openEditor (juce::AudioPluginInstance& p)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditorIfNeeded());
    if (editor != nullptr)
    {
        editor->setTopLeftPosition (0, 0);
        editor->addToDesktop (0);
        editor->setVisible (true);
    }
    return editor;
}

/** Closed as a host closes its plug-in window: hidden first, with the messages that raises
    delivered, and then deleted from the message queue itself. JUCE 7.0.5's X11 embedding (LV2
    editors) answers a resize notice from the X server by queueing a call that holds a raw pointer to
    itself; on a busy machine such a notice can be read just before the editor goes. Deleted by a
    queued message, the editor goes only after every call queued before, and a notice read after it
    finds no embedding left to answer it. */
void closeEditor (juce::AudioPluginInstance& p, std::unique_ptr<juce::AudioProcessorEditor> editor)
{
    editor->setVisible (false);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (60);
    p.editorBeingDeleted (editor.get());
    juce::MessageManager::callAsync ([closing = editor.release()] { delete closing; });
    deliverQueuedMessages();
}

/** Runs a command (xdotool moving the real pointer or typing on the real keyboard) while the
    message loop goes on, as a host's would; its exit code. */
int runWhileTheLoopRuns (const juce::String& command)
{
    std::atomic<bool> done { false };
    int exitCode = -1;
    std::thread process ([&] { exitCode = std::system (command.toRawUTF8()); done = true; });
    while (! done)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    process.join();
    return exitCode;
}
} // namespace

TEST_P (Hosted, EditorOpensAndClosesWhileProcessingAndAutomating)
{
    auto p = load (48000.0, 256);
    ASSERT_NE (p, nullptr);
    ASSERT_TRUE (p->hasEditor());
    p->prepareToPlay (48000.0, 256);

    AudioThread audio (*p, 256, 21, std::chrono::milliseconds (1));
    std::atomic<bool> stop { false };
    std::thread automation ([&] {
        juce::Random random (22);
        while (! stop)
        {
            param (*p, random.nextInt (4)).setValueNotifyingHost (random.nextFloat());
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
    });

    for (int i = 0; i < 8; ++i)
    {
        auto editor = openEditor (*p);
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getWidth(), 440);
        EXPECT_EQ (editor->getHeight(), 560);
        // Let the editor repaint and follow the automation for a while, as a host's message loop would.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (60);
        closeEditor (*p, std::move (editor));
    }

    stop = true;
    automation.join();
    EXPECT_TRUE (audio.stop());
}

#if JUCE_LINUX
// Real keys (XTEST, through xdotool) into the editor in the host's window, as JUCE's hosting embeds
// it: Tab to the graph's node, Up and Shift-Up for its Q, Tab to the cutoff knob, Right, then Right
// held for its auto-repeat. The host sees one gesture per press and one for the held key's whole run,
// each around the values the keys set, and the plug-in holds them.
TEST_P (Hosted, KeysInTheEditorReachTheHostOneGesturePerPressOrRun)
{
    if (juce::String (GetParam().identifier) == SORVEL_LV2_LEGACY_URI)
        GTEST_SKIP() << "1.1's plug-in has the same editor; it tells its host of values in patch messages, which carry no gestures";
    auto p = load (48000.0, 256);
    ASSERT_NE (p, nullptr);
    struct Recorder : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float) override { events.push_back ("set"); }
        void parameterGestureChanged (int, bool starting) override { events.push_back (starting ? "begin" : "end"); }
        std::vector<std::string> events;
    } cutoff, resonance;
    param (*p, 0).addListener (&cutoff);
    param (*p, 1).addListener (&resonance);

    auto editor = openEditor (*p);
    ASSERT_NE (editor, nullptr);
    auto audio = std::make_unique<AudioThread> (*p, 256, 11, std::chrono::milliseconds (2)); // the host applies what the UI writes
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1000); // the plug-in's window comes a moment after the host's

    // The first key after the display's pointer and keyboard devices switch is lost (an XTEST
    // matter): Shift goes first, and harms nothing. JUCE's VST3 hosting passes its window's keyboard
    // focus on to the plug-in's; its LV2 hosting does not (it embeds the UI in a window of its own,
    // which never takes the focus it is passed): there the editor is first given the focus as a user
    // gives it, by a click on the panel's ground.
    const auto at = editor->getScreenPosition();
    const auto focusTheEditor = isVst3() ? juce::String()
                                         : juce::String::formatted ("mousemove %d %d sleep 0.2 click 1 sleep 0.3 ", at.x + 200, at.y + 540);
    const auto command = juce::String::formatted ("xdotool key shift sleep 0.2 windowfocus %lu sleep 0.5 ",
                                                  (unsigned long) (std::uintptr_t) editor->getWindowHandle())
                       + focusTheEditor
                       + "key Tab sleep 0.3 key Up sleep 0.2 key shift+Up sleep 0.2 key Tab sleep 0.3 key Right sleep 0.2 "
                         "keydown Right sleep 1.0 keyup Right sleep 0.3";
    ASSERT_EQ (runWhileTheLoopRuns (command), 0) << command;
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    EXPECT_TRUE (audio->stop());
    audio.reset();

    // Each gesture with its values inside it, and how many there were.
    auto gestures = [] (const std::vector<std::string>& events) {
        std::vector<int> valuesPerGesture;
        bool open = false;
        for (const auto& e : events)
        {
            if (e == "begin")
            {
                EXPECT_FALSE (open) << "a gesture began inside another";
                open = true;
                valuesPerGesture.push_back (0);
            }
            else if (e == "end")
            {
                EXPECT_TRUE (open) << "a gesture ended that had not begun";
                open = false;
            }
            else if (open)
                ++valuesPerGesture.back();
        }
        EXPECT_FALSE (open) << "a gesture was left open";
        return valuesPerGesture;
    };
    const auto onResonance = gestures (resonance.events);
    const auto onCutoff = gestures (cutoff.events);
    EXPECT_EQ (onResonance.size(), 2u) << "Up, Shift-Up on the node";
    ASSERT_EQ (onCutoff.size(), 2u) << "Right, then Right held";
    EXPECT_GE (onCutoff[1], 3) << "the held key's repeats in one gesture";

    // What the plug-in holds: the VST3's own state; the LV2's ports (its settings), the resonance's as Q.
    juce::MemoryBlock hostState;
    p->getStateInformation (hostState);
    const auto own = ownStateFromVst3 (hostState);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (own.getData(), (int) own.getSize());
    ASSERT_TRUE (xml != nullptr || ! isVst3());
    const auto held = [&] (const char* id) -> double {
        if (isVst3())
            return xml->getChildByAttribute ("id", id)->getDoubleAttribute ("value");
        const double port = portValueFromLv2 (hostState, id);
        return std::string (id) == "resonance" ? 0.5 / port : port;
    };
    EXPECT_NEAR (held ("resonance"), 0.44, 1e-5) << "Q 1.0, then up 0.1 (damping 0.45) and one step (0.44)";
    EXPECT_GT (held ("cutoff"), 1059.0 * std::pow (2.0, 3.0 / 12.0)) << "a semitone, then at least three more held";

    param (*p, 0).removeListener (&cutoff);
    param (*p, 1).removeListener (&resonance);
    closeEditor (*p, std::move (editor));
}
#endif

#if defined(SORVEL_LV2_BUNDLE)
// A real pointer drags the response graph's node in the LV2 editor, which JUCE's LV2 hosting embeds:
// the host must see one gesture on the cutoff and the drag's values, and the plug-in must hold what
// the host holds.
TEST (Lv2Editor, ADragInTheEditorReachesTheHostAsOneGesture)
{
    HostedPlugin hosted (formats[1]);
    auto p = hosted.load (48000.0, 256);
    ASSERT_NE (p, nullptr);
    auto& cutoff = HostedPlugin::param (*p, 0);

    struct Recorder : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float value) override { values.push_back (value); }
        void parameterGestureChanged (int, bool starting) override { gestures.push_back (starting); }
        std::vector<float> values;
        std::vector<bool> gestures;
    } recorder;
    cutoff.addListener (&recorder);

    auto editor = openEditor (*p);
    ASSERT_NE (editor, nullptr);

    // The host applies what the UI writes with its next block, as hosts do.
    auto audio = std::make_unique<AudioThread> (*p, 256, 9, std::chrono::milliseconds (2));

    // From the node (1 kHz, 0 dB, in the 440-pixel editor) down and to the left, in steps, as a hand
    // moves. The plug-in's window appears a moment after the host's; on a busy machine a drag may come
    // before it, so the drag is tried again (at most five times) until the editor has seen one.
    const auto at = editor->getScreenPosition();
    const auto command = juce::String::formatted ("xdotool mousemove %d %d sleep 0.1 mousedown 1 sleep 0.1 mousemove %d %d "
                                                  "sleep 0.1 mousemove %d %d sleep 0.1 mousemove %d %d sleep 0.2 mouseup 1",
                                                  at.x + 245, at.y + 156, at.x + 220, at.y + 150, at.x + 180, at.y + 143,
                                                  at.x + 150, at.y + 135);
    for (int attempt = 0; attempt < 5 && recorder.gestures.empty(); ++attempt)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1000);
        ASSERT_EQ (runWhileTheLoopRuns (command), 0) << command;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    }
    EXPECT_TRUE (audio->stop());
    audio.reset();

    EXPECT_EQ (recorder.gestures, (std::vector<bool> { true, false }));
    ASSERT_FALSE (recorder.values.empty());
    const auto held = cutoff.getValue();
    EXPECT_LT (held, cutoff.getDefaultValue()) << "dragged to a lower cutoff";

    // The plug-in plays what the host holds: beside a second instance given the host's values, once the
    // ramps have settled and the filters' memory of the drag has decayed, the two sound the same.
    auto reference = hosted.load (48000.0, 256);
    ASSERT_NE (reference, nullptr);
    for (int i = 0; i < 4; ++i) // the node moves the resonance too
        HostedPlugin::param (*reference, i).setValueNotifyingHost (HostedPlugin::param (*p, i).getValue());
    juce::Random noise (12);
    juce::AudioBuffer<float> dragged (2, 256), given (2, 256);
    juce::MidiBuffer midi;
    float largestDifference = 0.0f;
    for (int block = 0; block < 200; ++block)
    {
        fillWithNoise (dragged, noise);
        given.makeCopyOf (dragged);
        p->processBlock (dragged, midi);
        reference->processBlock (given, midi);
        for (int c = 0; block == 199 && c < 2; ++c)
            for (int i = 0; i < 256; ++i)
                largestDifference = std::max (largestDifference, std::abs (dragged.getSample (c, i) - given.getSample (c, i)));
    }
    EXPECT_LT (largestDifference, 1.0e-4f) << "the plug-in holds the host's value";

    cutoff.removeListener (&recorder);
    closeEditor (*p, std::move (editor));
}
#endif
