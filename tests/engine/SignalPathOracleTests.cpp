// The processor's output must equal the plain reference model bit for bit: any block size, mono or
// stereo, several sample rates, with automation landing between blocks and ramps running across them.

#include "ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace sorvel::test;

namespace
{
// Feeds the same noise to the processor and to a plain model and demands equal output. The
// scenarios go through expectBitIdentical, which drives both block by block and compares bits; the
// later tests use the harness's process call and compare whole signals. Both sides carry filter
// history and ramps from one call to the next, so each prepare, parameter change and block must
// reach them in the same order. The model takes its parameters from the processor's raw values,
// read after a change and before the block is processed.
struct Scenario
{
    const char* name;
    int numChannels;
    double sampleRate;
    std::vector<int> blockSizes; // cycled; 0 is a legal block
    int automationEveryNBlocks;  // 0 = parameters stay at their defaults
    // When false, neither side is prepared and sampleRate goes unused, so both run in the state
    // their constructors leave.
    bool prepare = true;
    // Searched for substrings, so the words can come in any order. The mix is called "mix" here,
    // not by its parameter ID "wetDry".
    const char* automated = "cutoff resonance mix output"; // the parameters the automation moves
};

// Comparing bits tells -0 from +0 and lets a NaN equal an identical NaN, neither of which == does.
// The copy through memcpy is the well-defined way to read a float's bits.
std::uint32_t bitsOf (float f)
{
    std::uint32_t bits;
    std::memcpy (&bits, &f, sizeof bits);
    return bits;
}

// Covers each parameter's range: 20 + 0.5 * 19980 is a cutoff of 10010 Hz. A braced list is
// evaluated from left to right, so a fixed seed gives the same values to the same parameters on
// every compiler.
RawParameters randomParameters (juce::Random& random)
{
    return { 20.0f + random.nextFloat() * 19980.0f, 0.1f + random.nextFloat() * 0.89f,
             random.nextFloat(), random.nextFloat() };
}

/** Runs processor and model side by side and reports the first sample that differs. */
void expectBitIdentical (const Scenario& s, int totalSamples)
{
    SCOPED_TRACE (s.name);
    auto processor = makeProcessor (s.numChannels);
    ReferenceSignalPath model;
    juce::Random random (0x5eed);

    // prepareToPlay announces the largest block to come, so it has to be the maximum of the list,
    // not its first entry.
    const int maxBlock = *std::max_element (s.blockSizes.begin(), s.blockSizes.end());
    if (s.prepare)
    {
        processor->prepareToPlay (s.sampleRate, maxBlock);
        model.prepare (s.sampleRate, rawParameters (*processor));
    }

    juce::AudioBuffer<float> buffer (s.numChannels, maxBlock);
    juce::MidiBuffer midi;
    std::vector<std::vector<float>> modelChannels ((size_t) s.numChannels);
    std::vector<std::vector<float>> input;
    // Every channel gets its own seed, so swapped or mixed-up channels cannot pass unnoticed.
    for (int c = 0; c < s.numChannels; ++c)
        input.push_back (noise (totalSamples, 100 + c));

    int position = 0;
    // An empty block advances the block count but not the position, so the list needs at least one
    // size above 0 for the loop to end.
    for (size_t block = 0; position < totalSamples; ++block)
    {
        // Block 0 qualifies as well, so the first change lands after prepareToPlay and before any
        // audio, and the ramp starts with the first sample.
        if (s.automationEveryNBlocks > 0 && block % (size_t) s.automationEveryNBlocks == 0)
        {
            const juce::String automated (s.automated);
            auto values = rawParameters (*processor);
            // All four values are drawn even if some go unused. The cutoff therefore follows the
            // same sequence whichever other parameters a scenario moves.
            const auto next = randomParameters (random);
            if (automated.contains ("cutoff")) values.cutoff = next.cutoff;
            if (automated.contains ("resonance")) values.resonance = next.resonance;
            if (automated.contains ("mix")) values.mix = next.mix;
            if (automated.contains ("output")) values.output = next.output;
            setParameters (*processor, values);
        }

        // The last block is cut to what remains: with blocks of 512, 46 full ones make 23552
        // samples and the last has 448.
        const int n = juce::jmin (s.blockSizes[block % s.blockSizes.size()], totalSamples - position);
        // The final argument keeps the existing storage when the size shrinks. Old samples may
        // remain, but the copies below overwrite all n of them.
        buffer.setSize (s.numChannels, n, false, false, true);
        for (int c = 0; c < s.numChannels; ++c)
        {
            buffer.copyFrom (c, 0, input[(size_t) c].data() + position, n);
            modelChannels[(size_t) c].assign (input[(size_t) c].begin() + position, input[(size_t) c].begin() + position + n);
        }

        // Read back rather than taken from the values above, because setting a parameter can snap
        // it. The model must see what the processor will read.
        const auto raw = rawParameters (*processor);
        processor->processBlock (buffer, midi);
        model.process (modelChannels, n, raw);

        // FAIL leaves the function at the first difference. Later samples would tell little, since
        // a filter carries an error onwards.
        for (int c = 0; c < s.numChannels; ++c)
            for (int i = 0; i < n; ++i)
                if (bitsOf (buffer.getSample (c, i)) != bitsOf (modelChannels[(size_t) c][(size_t) i]))
                    FAIL() << "channel " << c << " sample " << position + i << ": processor "
                           << buffer.getSample (c, i) << ", model " << modelChannels[(size_t) c][(size_t) i];
        position += n;
    }
}
} // namespace

TEST (SignalPathOracle, MatchesTheReferenceModelBitForBit)
{
    // Single samples with a change every 1500 blocks still get 16 changes in 24000 samples, while
    // blocks of 4096 get one before each of their six.
    const Scenario scenarios[] = {
        { "stereo 48k, 512, constant", 2, 48000.0, { 512 }, 0 },
        { "stereo 48k, 512, automated", 2, 48000.0, { 512 }, 3 },
        { "mono 44.1k, 64, automated", 1, 44100.0, { 64 }, 5 },
        { "stereo 44.1k, single samples, automated", 2, 44100.0, { 1 }, 1500 },
        { "stereo 96k, varying blocks with empty ones", 2, 96000.0, { 7, 0, 333, 1, 512, 0, 64, 129 }, 2 },
        { "mono 32k, 4096, automated every block", 1, 32000.0, { 4096 }, 1 },
        { "stereo 192k, 480, automated", 2, 192000.0, { 480 }, 4 },
        { "stereo 8k, 100, automated", 2, 8000.0, { 100 }, 3 },
        { "stereo, never prepared", 2, 44100.0, { 256 }, 2, false },
        // While only some parameters move, the others are held rather than stepped.
        { "stereo 48k, 512, cutoff alone every block", 2, 48000.0, { 512 }, 1, true, "cutoff" },
        { "mono 48k, 512, cutoff alone every block", 1, 48000.0, { 512 }, 1, true, "cutoff" },
        { "stereo 44.1k, 300, resonance alone", 2, 44100.0, { 300 }, 2, true, "resonance" },
        { "mono 44.1k, 77, mix and output alone", 1, 44100.0, { 77 }, 3, true, "mix output" },
        { "stereo 96k, 1000, cutoff and output", 2, 96000.0, { 1000 }, 1, true, "cutoff output" },
    };

    for (const auto& s : scenarios)
        expectBitIdentical (s, 24000);
}

TEST (SignalPathOracle, RepreparingKeepsInputHistoryAndClearsOutputHistory)
{
    auto processor = makeProcessor (2);
    ReferenceSignalPath model;
    processor->prepareToPlay (44100.0, 256);
    model.prepare (44100.0, rawParameters (*processor));

    std::vector<std::vector<float>> signal { noise (256, 1), noise (256, 2) };
    auto expected = signal;
    model.process (expected, 256, rawParameters (*processor));
    auto actual = process (*processor, signal, 256);
    // Ends the test here if the first part differs, as the comparison after the second
    // prepareToPlay would then say nothing about preparing again.
    ASSERT_EQ (actual, expected);

    // A host changing the sample rate mid-session.
    setParameters (*processor, { 5000.0f, 0.2f, 0.7f, 0.9f });
    // Announces 128 samples although the block below has 1000, so this also covers a host that
    // exceeds the announced size. Processor and model are both reused, so whatever the first 256
    // samples left behind can show in the result.
    processor->prepareToPlay (48000.0, 128);
    model.prepare (48000.0, rawParameters (*processor));

    std::vector<std::vector<float>> next { noise (1000, 3), noise (1000, 4) };
    expected = next;
    model.process (expected, 1000, rawParameters (*processor));
    actual = process (*processor, next, 1000);
    EXPECT_EQ (actual, expected);
}

TEST (SignalPathOracle, ANewSampleRateWithUnchangedParametersGetsNewCoefficients)
{
    auto processor = makeProcessor (1);
    ReferenceSignalPath model;
    // Returning to 44100 at the end also catches coefficients kept from an earlier rate. The
    // parameters stay at their defaults throughout, so the rate is the sole reason to compute new
    // ones.
    for (double rate : { 44100.0, 96000.0, 44100.0 })
    {
        processor->prepareToPlay (rate, 512);
        model.prepare (rate, rawParameters (*processor));
        std::vector<std::vector<float>> signal { noise (2048, (juce::int64) rate) };
        auto expected = signal;
        // The model takes 2048 samples at once and the processor blocks of 512, which is
        // comparable because no parameter is ramping.
        model.process (expected, 2048, rawParameters (*processor));
        EXPECT_EQ (process (*processor, signal, 512), expected) << rate;
    }
}

TEST (SignalPathOracle, InPlaceOutputDoesNotDependOnTheCallersBufferSize)
{
    // The same audio in one block or in many gives identical bits once nothing ramps.
    auto a = makeProcessor (2);
    auto b = makeProcessor (2);
    a->prepareToPlay (48000.0, 4096);
    b->prepareToPlay (48000.0, 4096);

    std::vector<std::vector<float>> signal { noise (4096, 9), noise (4096, 10) };
    // 4096 is 1365 blocks of 3 and one sample left over, so the second processor also ends on a
    // shorter block.
    EXPECT_EQ (process (*a, signal, 4096), process (*b, signal, 3));
}
