// The CLAP entry points compiled into this program, with the host's side played here, so that the
// processor behind them can be reached: the editor's edits on their way to the host (as the editor's
// slider attachments make them, on the message thread), the audio thread's freedom from allocation,
// and the threads a host uses all at once (run under ThreadSanitizer in the tsan stage).

#include "BareXServer.h"
#include "ClapEntryPointsTarget.h"
#include "InProcessClap.h"
#include "clap/EditorEdits.h"

#if SORVEL_COUNTS_ALLOCATIONS
 #include "AllocationCounter.h"
#endif

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace sorvel::test;

// The editor's edits reach the host as parameter events inside a gesture, in the CLAP's units; while
// the host is not processing it is asked for a flush, and the flush brings them.
TEST (ClapEditorEdits, ReachTheHostInsideGesturesThroughAFlush)
{
    Session s;
    s.edit ("cutoff", 2500.0f, Session::begins);
    EXPECT_GE (s.host.flushRequests, 1);
    EXPECT_EQ (s.valueOf (cutoff), 2500.0) << "the plug-in holds the editor's value at once";

    // While the drag lasts, the host's own values for it (its automation, behind the drag) do not
    // pull it back; the others still count.
    InputEvents in;
    in.add (paramValue (cutoff, 1500.0));
    in.add (paramValue (resonance, 2.5));
    OutputEvents out;
    s.params->flush (s.plugin, in.get(), out.get());
    EXPECT_EQ (s.valueOf (cutoff), 2500.0);
    EXPECT_EQ (s.valueOf (resonance), 2.5);
    EXPECT_EQ (out.events, (std::vector<Out> { { beginEvent, cutoff, 0.0 }, { valueEvent, cutoff, 2500.0 } }));

    s.edit ("cutoff", 3000.0f, Session::continues);
    s.edit ("cutoff", 0.0f, Session::ends);
    s.edit ("output", 0.25f);
    EXPECT_EQ (s.flush(), (std::vector<Out> { { valueEvent, cutoff, 3000.0 }, { endEvent, cutoff, 0.0 }, { beginEvent, output, 0.0 },
                                              { valueEvent, output, (double) (20.0f * std::log10 (0.25f)) }, { endEvent, output, 0.0 } }));
    EXPECT_TRUE (s.flush().empty());

    // Once the host has the gesture's end, its values count again; nothing it sets is sent back.
    in.clear();
    in.add (paramValue (cutoff, 800.0));
    s.params->flush (s.plugin, in.get(), out.get());
    EXPECT_EQ (s.valueOf (cutoff), 800.0);
    EXPECT_TRUE (s.flush().empty());
}

// A control let go and grabbed again before the host's next flush stays the editor's until the last
// of the overlapping gestures has reached the host, however the host's values arrive meanwhile.
TEST (ClapEditorEdits, AControlGrabbedAgainBeforeTheFlushStaysTheEditors)
{
    Session s;
    s.edit ("cutoff", 2000.0f, Session::begins);
    s.edit ("cutoff", 0.0f, Session::ends);
    s.edit ("cutoff", 2200.0f, Session::begins);
    InputEvents in;
    in.add (paramValue (cutoff, 1500.0)); // the host's automation, behind the drag
    OutputEvents out;
    s.params->flush (s.plugin, in.get(), out.get());
    EXPECT_EQ (out.events, (std::vector<Out> { { beginEvent, cutoff, 0.0 }, { valueEvent, cutoff, 2000.0 }, { endEvent, cutoff, 0.0 },
                                               { beginEvent, cutoff, 0.0 }, { valueEvent, cutoff, 2200.0 } }));
    s.params->flush (s.plugin, in.get(), out.get());
    EXPECT_EQ (s.valueOf (cutoff), 2200.0) << "the second drag still holds it";

    s.edit ("cutoff", 0.0f, Session::ends);
    EXPECT_EQ (s.flush(), (std::vector<Out> { { endEvent, cutoff, 0.0 } }));
    s.params->flush (s.plugin, in.get(), out.get());
    EXPECT_EQ (s.valueOf (cutoff), 1500.0) << "released with the last end";
}

// While processing, the edits go out with the next block, and the host is not asked for flushes; a
// host queue that refuses an event gets it, and what follows, at the next chance, in order.
TEST (ClapEditorEdits, GoOutWithTheNextBlockAndWaitWhenTheHostsQueueIsFull)
{
    Session s;
    ASSERT_TRUE (s.plugin->activate (s.plugin, 48000.0, 1, 64));
    ASSERT_TRUE (s.plugin->start_processing (s.plugin));
    const int requests = s.host.flushRequests;
    s.edit ("resonance", 0.2f);
    EXPECT_EQ (s.host.flushRequests, requests);

    ProcessBuffers audio (2, 64);
    OutputEvents out;
    out.room = 1;
    auto call = audio.process (64, nullptr, out.get());
    EXPECT_EQ (s.plugin->process (s.plugin, &call), CLAP_PROCESS_CONTINUE);
    EXPECT_EQ (out.events, (std::vector<Out> { { beginEvent, resonance, 0.0 } }));
    out.room = SIZE_MAX;
    EXPECT_EQ (s.plugin->process (s.plugin, &call), CLAP_PROCESS_CONTINUE);
    EXPECT_EQ (out.events, (std::vector<Out> { { beginEvent, resonance, 0.0 }, { valueEvent, resonance, 2.5 }, { endEvent, resonance, 0.0 } }));
    s.plugin->stop_processing (s.plugin);
    s.plugin->deactivate (s.plugin);
}

// More edits than the queue holds while the host drains none: the host is brought to the editor's
// latest value and to its gestures, each one it hears of opened once and closed once.
TEST (ClapEditorEdits, MoreEditsThanTheQueueHoldsLeaveTheHostWithTheLatest)
{
    for (bool endsOpen : { false, true })
    {
        Session s;
        s.edit ("cutoff", 100.0f, Session::begins);
        for (int i = 0; i < 3 * sorvel::clap::EditorEdits::capacity; ++i)
            s.edit ("cutoff", 100.0f + (float) i, Session::continues);
        const float last = 100.0f + (float) (3 * sorvel::clap::EditorEdits::capacity - 1);
        if (! endsOpen)
            s.edit ("cutoff", 0.0f, Session::ends);
        const auto events = s.flush();
        ASSERT_FALSE (events.empty());
        int begins = 0, ends = 0;
        for (const auto& e : events)
            (e.type == beginEvent ? begins : e.type == endEvent ? ends : begins) += e.type == valueEvent ? 0 : 1;
        EXPECT_EQ (begins, 1);
        EXPECT_EQ (ends, endsOpen ? 0 : 1);
        const auto lastValue = std::find_if (events.rbegin(), events.rend(), [] (const Out& e) { return e.type == valueEvent; });
        ASSERT_NE (lastValue, events.rend());
        EXPECT_EQ (lastValue->value, (double) last);
        EXPECT_TRUE (s.flush().empty());
    }
}

#if SORVEL_COUNTS_ALLOCATIONS
// A block allocates nothing while events of every type arrive in it (parameter values at every
// sample offset, modulation, gestures, notes, MIDI, transport, sizes that lie), the editor is open in
// the host's window, showing them, and its edits arrive from the message thread meanwhile.
TEST (ClapRealtime, ProcessAllocatesNothingWhileEventsOfEveryTypeArrive)
{
    const DesktopAtoms atoms;
    const HostWindow window;
    Session s;
    OpenGui gui (s, window);
    ASSERT_TRUE (gui.opened);
    ASSERT_TRUE (s.plugin->activate (s.plugin, 48000.0, 1, 512));
    ASSERT_TRUE (s.plugin->start_processing (s.plugin));
    ProcessBuffers audio (2, 512);
    const auto events = everyKindOfEvent (512);
    InputEvents in;
    for (const auto& e : events)
        in.add (e);
    OutputEvents out;
    out.events.reserve (100000);
    // The editor edits on JUCE's message thread: the plug-in's own (Linux), or the host's main thread,
    // which here is this one.
    std::atomic<bool> stop { false };
    std::thread editor ([&] {
        for (int i = 0; JuceRuntime::hasOwnThread && ! stop; ++i)
        {
            s.edit ("output", (float) (i % 100) / 100.0f, Session::whole);
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    });
    std::size_t allocations = 0;
    for (int block = 0; block < 200; ++block)
    {
        auto call = audio.process (512, in.get(), out.get());
        const ScopedAllocationCounter counter;
        s.plugin->process (s.plugin, &call);
        if (block % 50 == 0)
            s.plugin->reset (s.plugin);
        allocations += counter.count();
        if (! JuceRuntime::hasOwnThread)
            s.edit ("output", (float) (block % 100) / 100.0f, Session::whole);
        std::this_thread::sleep_for (std::chrono::microseconds (500)); // a host's pace, while the editor edits
    }
    stop = true;
    editor.join();
    EXPECT_EQ (allocations, 0u);
    EXPECT_FALSE (out.events.empty()) << "the editor's edits went out meanwhile";
    s.plugin->stop_processing (s.plugin);
    s.plugin->deactivate (s.plugin);
}
#endif

// A host's threads at once: its audio thread processes blocks that move every parameter and flushes,
// while its main thread saves and restores the state, reads values and texts, and the editor edits on
// the message thread. ThreadSanitizer (the tsan stage) sees every access.
TEST (ClapConcurrency, StateTextsAndEditsWhileTheAudioThreadMovesEveryParameter)
{
    Session s;
    ASSERT_TRUE (s.plugin->activate (s.plugin, 48000.0, 1, 256));
    AudioThread audio (s, 7);
    for (int round = 0; round < 200; ++round)
    {
        Stream saved;
        EXPECT_TRUE (s.state->save (s.plugin, saved.out()));
        Stream restore (saved.bytes);
        EXPECT_TRUE (s.state->load (s.plugin, restore.in()));
        char text[64];
        s.params->value_to_text (s.plugin, cutoff, s.valueOf (cutoff), text, sizeof text);
        s.edit ("resonance", 0.1f + 0.01f * (float) round, round % 3 == 0 ? Session::begins : Session::whole);
        if (round % 3 == 0)
            s.edit ("resonance", 0.0f, Session::ends);
    }
    audio.stop();
    EXPECT_GT (audio.blocks.load(), 0);
    s.plugin->deactivate (s.plugin);
}

// The entry point fuzzer's seeds and every input it found, through the same checks.
TEST (ClapFuzzCorpus, EverySeedAndRegressionPasses)
{
    juce::Array<juce::File> files;
    for (const auto* kind : { "corpus", "regressions" })
        files.addArray (juce::File (SORVEL_CLAP_FUZZ_DIR).getChildFile (kind).findChildFiles (juce::File::findFiles, false, "*"));
    ASSERT_GE (files.size(), 3);
    for (const auto& file : files)
    {
        SCOPED_TRACE (file.getFullPathName().toStdString());
        juce::MemoryBlock blob;
        ASSERT_TRUE (file.loadFileAsData (blob));
        runClapProgram (static_cast<const std::uint8_t*> (blob.getData()), blob.getSize());
    }
}
