// The audio path must not touch the heap while the host keeps to the announced block size.

#include "AllocationCounter.h"
#include "ProcessorHarness.h"

#include <gtest/gtest.h>

using namespace sorvel::test;

TEST (RealtimeSafety, CounterSeesAllocations)
{
    ScopedAllocationCounter counter;
    void* volatile memory = std::malloc (64);
    auto vector = std::make_unique<std::vector<int>> (100);
    std::free (memory);
    EXPECT_GE (counter.count(), 3u);
}

TEST (RealtimeSafety, ProcessBlockNeverAllocatesWithinTheAnnouncedBlockSize)
{
    for (int numChannels : { 1, 2 })
    {
        auto p = makeProcessor (numChannels);
        const int announced = 512;
        p->prepareToPlay (48000.0, announced);

        juce::AudioBuffer<float> storage (numChannels, announced);
        juce::MidiBuffer midi;
        juce::Random random (42);
        const auto input = noise (announced, 1);

        std::size_t allocations = 0;
        {
            ScopedAllocationCounter counter;
            for (int block = 0; block < 5000; ++block)
            {
                // Automation between blocks keeps the smoothers ramping; sizes run from 0 to the announced one.
                if (block % 7 == 0)
                    for (auto* param : p->getParameters())
                        param->setValueNotifyingHost (random.nextFloat()); // as host automation arrives

                const int n = block % 50 == 0 ? announced : random.nextInt (announced + 1);
                // Hosts hand over their own memory; the wrapper builds a buffer that refers to it.
                juce::AudioBuffer<float> buffer (storage.getArrayOfWritePointers(), numChannels, n);
                for (int c = 0; c < numChannels; ++c)
                    buffer.copyFrom (c, 0, input.data(), n);
                p->processBlock (buffer, midi);
            }
            allocations = counter.count();
        }
        EXPECT_EQ (allocations, 0u) << numChannels << " channel(s)";
    }
}
