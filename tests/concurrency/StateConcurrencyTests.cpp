// Hosts may save and restore state on a thread of their own while the audio thread processes and
// automation arrives from a third. Run under ThreadSanitizer by the tsan preset.

#include "ProcessorHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace sorvel::test;

TEST (StateConcurrency, SaveAndRestoreWhileProcessingAndAutomating)
{
    auto p = makeProcessor (2);
    p->prepareToPlay (48000.0, 256);

    std::atomic<bool> stop { false };
    std::atomic<int> nonFiniteBlocks { 0 };

    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        const auto input = noise (256, 1);
        while (! stop)
        {
            for (int c = 0; c < 2; ++c)
                buffer.copyFrom (c, 0, input.data(), 256);
            p->processBlock (buffer, midi);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 256; ++i)
                    if (! std::isfinite (buffer.getSample (c, i)))
                        ++nonFiniteBlocks;
        }
    });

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
    EXPECT_EQ (nonFiniteBlocks.load(), 0);

    // Everything still works once the threads are gone.
    juce::MemoryBlock last;
    p->getStateInformation (last);
    LowPassAudioProcessor restored;
    restored.setStateInformation (last.getData(), (int) last.getSize());
    EXPECT_EQ (restored.editorWidth.load(), p->editorWidth.load());
}
