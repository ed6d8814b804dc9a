// A host prepares the processor (LV2's activate, a VST3 host's setupProcessing) on a thread of its own
// while the editor is open on the message thread, whose graph reads the filter's rate at every frame.
// Run under ThreadSanitizer by the tsan preset.

#include "ProcessorHarness.h"

#include "PluginEditor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace sorvel::test;

TEST (EditorConcurrency, TheGraphReadsTheRateWhileAHostPreparesAtAnother)
{
    auto p = makeProcessor (2);
    prepareLikeAHost (*p, 48000.0, 256);
    LowPassFilterGUI editor (*p);
    auto& graph = editor.getContent().responseDisplay;
    setParameter (*p, sorvel::parameters::cutoff, 15000.0f);

    std::atomic<bool> stop { false };
    std::atomic<int> prepares { 0 };
    std::thread host ([&] {
        // 0 is no rate: the processor keeps the last usable one.
        const double rates[] = { 44100.0, 96000.0, 0.0, 32000.0 };
        for (int i = 0; ! stop; ++i, ++prepares)
            prepareLikeAHost (*p, rates[i % 4], 256);
    });
    for (int frame = 0; frame < 3000 || prepares < 100; ++frame)
        graph.onVerticalBlank (frame / 60.0);
    stop = true;
    host.join();

    // Then it shows the rate the filter runs at: at 32 kHz a 15 kHz corner, and nothing from 16 kHz up;
    // not a rate a host published without preparing at it (yet).
    prepareLikeAHost (*p, 32000.0, 256);
    prepareLikeAHost (*p, 0.0, 256);
    p->setRateAndBufferSizeDetails (96000.0, 256);
    graph.onVerticalBlank (100.0);
    EXPECT_NEAR (graph.plottedLevelAt (15000.0), 0.0, 1e-6);
    EXPECT_EQ (graph.plottedLevelAt (16000.0), ResponseDisplay::floorDb);
}
