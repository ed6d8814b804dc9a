// Hosts may save and restore state on a thread of their own while the audio thread processes and
// automation arrives from a third. Run under ThreadSanitizer by the tsan preset.

#include "ProcessorHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace sorvel::test;

namespace
{
/** A host's audio thread: processes the same noise block until told to stop, counting the output
    samples that are not finite. */
std::thread processUntilStopped (LowPassAudioProcessor& p, int blockSize, std::atomic<bool>& stop, std::atomic<int>& nonFinite)
{
    return std::thread ([&p, blockSize, &stop, &nonFinite] {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        const auto input = noise (blockSize, blockSize);
        while (! stop)
        {
            for (int c = 0; c < 2; ++c)
                buffer.copyFrom (c, 0, input.data(), blockSize);
            p.processBlock (buffer, midi);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < blockSize; ++i)
                    nonFinite += std::isfinite (buffer.getSample (c, i)) ? 0 : 1;
        }
    });
}
} // namespace

TEST (StateConcurrency, SaveAndRestoreWhileProcessingAndAutomating)
{
    auto p = makeProcessor (2);
    p->prepareToPlay (48000.0, 256);

    std::atomic<bool> stop { false };
    std::atomic<int> nonFiniteSamples { 0 };
    auto audio = processUntilStopped (*p, 256, stop, nonFiniteSamples);

    std::thread automation ([&] {
        juce::Random random (2);
        while (! stop)
            for (auto* param : p->getParameters())
                param->setValueNotifyingHost (random.nextFloat());
    });

    // The host's own thread: save, restore, also into a second instance, and move the editor width.
    LowPassAudioProcessor other;
    for (int i = 0; i < 1500; ++i)
    {
        juce::MemoryBlock state;
        p->getStateInformation (state);
        ASSERT_GT (state.getSize(), 9u);
        p->setStateInformation (state.getData(), (int) state.getSize());
        other.setStateInformation (state.getData(), (int) state.getSize());
        p->editorWidth = 330 + i % 550;
    }

    stop = true;
    audio.join();
    automation.join();
    EXPECT_EQ (nonFiniteSamples.load(), 0);

    // Everything still works once the threads are gone.
    juce::MemoryBlock last;
    p->getStateInformation (last);
    LowPassAudioProcessor restored;
    restored.setStateInformation (last.getData(), (int) last.getSize());
    EXPECT_EQ (restored.editorWidth.load(), p->editorWidth.load());
}

// The parameter state flushes changed values into its tree from a timer on the message thread. Here
// that thread really dispatches its messages while a host thread restores states (the values vary,
// so the restores change the tree), a third automates and a fourth processes. A restore that wrote
// the shared tree outside the parameter state's lock would race with the timer's writes.
TEST (StateConcurrency, RestoreOffTheMessageThreadWhileItsTimerFlushesTheTree)
{
    auto p = makeProcessor (2);
    p->prepareToPlay (48000.0, 128);

    std::vector<juce::MemoryBlock> states;
    for (const auto& values : { RawParameters { 200.0f, 0.2f, 0.3f, 0.4f }, RawParameters { 5000.0f, 0.9f, 1.0f, 0.1f },
                                RawParameters { 20000.0f, 0.1f, 0.0f, 1.0f } })
    {
        LowPassAudioProcessor source;
        setParameters (source, values);
        states.emplace_back();
        source.getStateInformation (states.back());
    }

    std::atomic<bool> stop { false };
    std::atomic<int> nonFiniteSamples { 0 };
    auto audio = processUntilStopped (*p, 128, stop, nonFiniteSamples);

    std::thread automation ([&] {
        juce::Random random (4);
        while (! stop)
        {
            for (auto* param : p->getParameters())
                param->setValueNotifyingHost (random.nextFloat());
            std::this_thread::yield();
        }
    });

    // The host's thread restores for two seconds, then ends the message thread's loop.
    std::atomic<int> restores { 0 };
    std::thread host ([&] {
        const auto end = juce::Time::getMillisecondCounter() + 2000;
        for (size_t i = 0; juce::Time::getMillisecondCounter() < end; ++i)
        {
            const auto& state = states[i % states.size()];
            p->setStateInformation (state.getData(), (int) state.getSize());
            ++restores;
        }
        stop = true;
        juce::MessageManager::getInstance()->stopDispatchLoop();
    });

    // The message thread dispatches, and so runs the parameter state's timer, until then.
    juce::MessageManager::getInstance()->runDispatchLoop();

    for (auto* thread : { &audio, &automation, &host })
        thread->join();

    EXPECT_GT (restores.load(), 10);
    EXPECT_EQ (nonFiniteSamples.load(), 0);

    // Quiet again: a restore followed by a save gives back exactly the restored bytes.
    p->setStateInformation (states[1].getData(), (int) states[1].getSize());
    juce::MemoryBlock saved;
    p->getStateInformation (saved);
    EXPECT_EQ (saved, states[1]);
}
