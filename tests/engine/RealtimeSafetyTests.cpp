// The audio path must not touch the heap while the host keeps to the announced block size.

#include "AllocationCounter.h"
#include "ProcessorHarness.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <vector>

using namespace sorvel::test;

namespace
{
// Where each allocation's address goes, so that the compiler cannot drop a new paired with its delete.
void* volatile kept = nullptr;
} // namespace

TEST (RealtimeSafety, CounterSeesEveryFormOfNewAndMallocWhereReplaceable)
{
    struct Case { const char* what; std::function<void()> allocate; bool seen; };
    const Case cases[] = {
        { "new", [] { auto* p = new int (1); kept = p; delete p; }, true },
        { "new[]", [] { auto* p = new int[8]; kept = p; delete[] p; }, true },
        { "nothrow new", [] { auto* p = new (std::nothrow) int (1); kept = p; delete p; }, true },
#if defined(__cpp_aligned_new) // Apple Clang leaves it out for macOS before 10.14
        { "aligned new", [] { struct alignas (64) Wide { float lanes[16]; }; auto* p = new Wide(); kept = p; delete p; }, true },
#endif
        { "a container", [] { std::vector<int> v (100); kept = v.data(); }, true },
        { "malloc", [] { kept = std::malloc (64); std::free (kept); }, ScopedAllocationCounter::seesMalloc },
    };
    for (const auto& c : cases)
    {
        std::size_t counted = 0;
        {
            ScopedAllocationCounter counter;
            c.allocate();
            counted = counter.count();
        }
        if (c.seen)
            EXPECT_GE (counted, 1u) << c.what;
        else
            EXPECT_EQ (counted, 0u) << c.what << ": not replaceable here, so not counted";
    }
}

// Bypassed, fading or not: JUCE's VST3 and AU wrappers call processBlockBypassed on the audio thread,
// and blocks longer than the bypass's scratch are taken in parts.
TEST (RealtimeSafety, ProcessBlockNeverAllocatesWithinTheAnnouncedBlockSize)
{
    for (int numChannels : { 1, 2 })
        for (int announced : { 512, 4096 })
        {
            auto p = makeProcessor (numChannels);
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
                    if ((block / 30) % 2 == 1)
                        p->processBlockBypassed (buffer, midi);
                    else
                        p->processBlock (buffer, midi);
                }
                allocations = counter.count();
            }
            EXPECT_EQ (allocations, 0u) << numChannels << " channel(s), blocks up to " << announced;
        }
}
