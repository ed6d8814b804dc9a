/*
 * Pushes a blob through one shared processor in three stages: load it and check the parameters,
 * save and reload to compare the two saves, then render a block and check the samples. Each stage
 * works on what the previous one left, and the processor is not prepared again between calls, so a
 * result can depend on earlier blobs.
 */
#include "StateFuzzTarget.h"

#include "PluginProcessor.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace sorvel::test
{
namespace
{
[[noreturn]] void fail (const char* what)
{
    std::fprintf (stderr, "state fuzz check failed: %s\n", what);
    std::abort();
}

// One instance for the whole run, deliberately never destroyed: the fuzzer ends the process without
// unwinding, and in the test program it must not outlive JUCE's shutdown at exit.
LowPassAudioProcessor& processor()
{
    static auto* instance = [] {
        // Runs on the first call only, and leaves JUCE alone if the program has already started
        // it.
        if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
            juce::initialiseJuce_GUI();
        auto* p = new LowPassAudioProcessor();
        p->prepareToPlay (48000.0, 64);
        return p;
    }();
    return *instance;
}
} // namespace

void exerciseStateBlob (const std::uint8_t* data, std::size_t size)
{
    auto& p = processor();
    p.setStateInformation (data, (int) size);

    for (auto* parameter : p.getParameters())
    {
        auto* ranged = static_cast<juce::RangedAudioParameter*> (parameter);
        const float value = p.parameterState.getRawParameterValue (ranged->getParameterID())->load();
        const auto& range = ranged->getNormalisableRange();
        // NaN compares false with both bounds, so the range test alone would let it through.
        if (! std::isfinite (value) || value < range.start || value > range.end)
            fail ("a parameter left its range");
    }

    // The comparison starts from the first save, not from the blob, because arbitrary bytes need
    // not match what the processor writes.
    juce::MemoryBlock saved, savedAgain;
    p.getStateInformation (saved);
    p.setStateInformation (saved.getData(), (int) saved.getSize());
    p.getStateInformation (savedAgain);
    if (saved != savedAgain)
    {
        // Skips the 8-byte header that JUCE puts before the XML text.
        std::fprintf (stderr, "first:  %s\nsecond: %s\n", static_cast<const char*> (saved.getData()) + 8,
                      static_cast<const char*> (savedAgain.getData()) + 8);
        fail ("restoring a saved state changed it");
    }

    // 64 samples match the block size given to prepareToPlay.
    juce::AudioBuffer<float> buffer (2, 64);
    for (int i = 0; i < 64; ++i)
        buffer.setSample (0, i, i % 2 == 0 ? 0.5f : -0.5f);
    buffer.copyFrom (1, 0, buffer, 0, 0, 64);
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 64; ++i)
            if (! std::isfinite (buffer.getSample (c, i)))
                fail ("non-finite audio after a state load");
}
} // namespace sorvel::test
