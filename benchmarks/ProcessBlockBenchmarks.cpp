// processBlock cost, reported as nanoseconds per sample per channel ("ns/sample/ch").

#include "EditorLoadBenchmarks.h"
#include "PluginProcessor.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <juce_events/juce_events.h>

namespace
{
// Measures processBlock in two ways: as wall-clock benchmarks over several block sizes, and as one
// fixed run whose instructions callgrind can count. Both set the bus layout, prepare a new
// processor, fill a buffer from a fixed seed and drive the parameters in one of three modes:
// constant leaves them alone, ramping switches their targets from block to block, and sweep moves
// only the first. main picks the path from the first argument and can also hand over to the editor
// benchmark.
enum class Automation { constant, ramping, sweep };

/** The host's cutoff for one block of a sweep: 100 Hz to 8 kHz evenly in log-frequency over 2 seconds
    of 512-sample blocks at 48 kHz, then again; set once per block, as a host automates. */
void setSweepCutoff (LowPassAudioProcessor& processor, int block)
{
    // Integer division: 96000 / 512 = 187.5 becomes 187, so a sweep repeats after 187 blocks,
    // about 1.995 s.
    constexpr int blocksPerSweep = 2 * 48000 / 512;
    const double t = (double) (block % blocksPerSweep) / blocksPerSweep;
    auto* cutoff = static_cast<juce::RangedAudioParameter*> (processor.getParameters()[0]);
    // Block 0 gives 100 Hz and block 186, the last, about 7815 Hz; t stays below 1, so the next
    // block drops back to 100 Hz without reaching 8 kHz. The parameter takes a normalised value,
    // hence the conversion from Hz.
    cutoff->setValueNotifyingHost (cutoff->convertTo0to1 ((float) (100.0 * std::pow (80.0, t))));
}

/** bypassed: processBlockBypassed, as JUCE's VST3 and AU wrappers call it while their bypass is on (the
    filter runs on under the held crossfade). */
void processBlock (benchmark::State& state, int numChannels, Automation automation, bool bypassed = false)
{
    const int blockSize = (int) state.range (0);
    LowPassAudioProcessor processor;
    const auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    processor.setBusesLayout ({ { set }, { set } });
    processor.prepareToPlay (48000.0, blockSize);

    juce::AudioBuffer<float> buffer (numChannels, blockSize);
    juce::Random random (1);
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < blockSize; ++i)
            buffer.setSample (c, i, random.nextFloat() - 0.5f);
    juce::MidiBuffer midi;

    auto& parameters = processor.getParameters();
    bool flip = false;
    int block = 0;
    for (auto _ : state)
    {
        if (automation == Automation::sweep)
            setSweepCutoff (processor, block++);
        if (automation == Automation::ramping)
        {
            // New targets every block keep all four smoothers ramping all the time.
            flip = ! flip;
            parameters[0]->setValueNotifyingHost (flip ? 0.3f : 0.6f);
            parameters[1]->setValueNotifyingHost (flip ? 0.2f : 0.7f);
            parameters[2]->setValueNotifyingHost (flip ? 0.8f : 0.9f);
            parameters[3]->setValueNotifyingHost (flip ? 0.4f : 0.6f);
        }
        if (bypassed)
            processor.processBlockBypassed (buffer, midi);
        else
            processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    const auto samples = (double) state.iterations() * blockSize * numChannels;
    state.counters["ns/sample/ch"] = benchmark::Counter (samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void sizes (benchmark::internal::Benchmark* b) { b->Arg (32)->Arg (512)->Arg (4096); }
} // namespace

/** One processBlock call, kept out of line so that callgrind can count exactly this
    (--toggle-collect=sorvel_counted_block). */
extern "C" __attribute__ ((noinline, noclone)) void sorvel_counted_block (LowPassAudioProcessor& p, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    p.processBlock (buffer, midi);
}

namespace
{
/** --count mono|stereo constant|ramping|sweep: 2000 blocks of 512 samples at 48 kHz, for an instruction count
    per sample and channel under callgrind. */
int countedRun (int numChannels, Automation automation)
{
    constexpr int blockSize = 512, blocks = 2000;
    LowPassAudioProcessor processor;
    const auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    processor.setBusesLayout ({ { set }, { set } });
    processor.prepareToPlay (48000.0, blockSize);
    juce::AudioBuffer<float> buffer (numChannels, blockSize);
    juce::MidiBuffer midi;
    juce::Random random (1);
    auto& parameters = processor.getParameters();
    std::uint64_t hash = 14695981039346656037ull; // FNV-1a over the output's bits: equal output, equal hash
    for (int b = 0; b < blocks; ++b)
    {
        // New noise for each block; this work, like the parameter changes below, lies outside
        // sorvel_counted_block and so outside its count.
        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (c, i, random.nextFloat() - 0.5f);
        if (automation == Automation::sweep)
            setSweepCutoff (processor, b);
        if (automation == Automation::ramping)
            for (int index = 0; index < 4; ++index)
                parameters[index]->setValueNotifyingHost (b % 2 == 0 ? 0.3f + 0.1f * (float) index : 0.6f);
        sorvel_counted_block (processor, buffer, midi);
        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < blockSize; ++i)
            {
                std::uint32_t bits;
                const float sample = buffer.getSample (c, i);
                // Copies the float's bit pattern, so even a difference in the last bit, or between
                // 0.0 and -0.0, reaches the hash. Each step takes a whole 32-bit word, and the
                // unsigned product wraps modulo 2^64.
                std::memcpy (&bits, &sample, sizeof bits);
                hash = (hash ^ bits) * 1099511628211ull;
            }
    }
    std::printf ("counted %d blocks of %d samples x %d channels, output hash %016llx\n", blocks, blockSize, numChannels,
                 (unsigned long long) hash);
    return 0;
}
} // namespace

BENCHMARK_CAPTURE (processBlock, mono_constant, 1, Automation::constant)->Apply (sizes);
BENCHMARK_CAPTURE (processBlock, stereo_constant, 2, Automation::constant)->Apply (sizes);
BENCHMARK_CAPTURE (processBlock, mono_ramping, 1, Automation::ramping)->Apply (sizes);
BENCHMARK_CAPTURE (processBlock, stereo_ramping, 2, Automation::ramping)->Apply (sizes);
BENCHMARK_CAPTURE (processBlock, mono_sweep, 1, Automation::sweep)->Arg (512);
BENCHMARK_CAPTURE (processBlock, stereo_sweep, 2, Automation::sweep)->Arg (512);
BENCHMARK_CAPTURE (processBlock, stereo_constant_bypassed, 2, Automation::constant, true)->Apply (sizes);
BENCHMARK_CAPTURE (processBlock, stereo_ramping_bypassed, 2, Automation::ramping, true)->Apply (sizes);

int main (int argc, char** argv)
{
    // Handled before the initialiser below, since the editor benchmark creates its own after other
    // setup that has to come first. Without further arguments it runs every case for 5 seconds.
    if (argc >= 2 && juce::String (argv[1]) == "--editor-load")
        return runEditorLoadBenchmark (argc >= 3 ? juce::String (argv[2]).getDoubleValue() : 5.0, argc >= 4 ? argv[3] : nullptr);

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    // Needs exactly three arguments after the program name. Anything but "mono" means stereo, and
    // an unrecognised mode means constant.
    if (argc == 4 && juce::String (argv[1]) == "--count")
        return countedRun (juce::String (argv[2]) == "mono" ? 1 : 2,
                           juce::String (argv[3]) == "ramping" ? Automation::ramping
                           : juce::String (argv[3]) == "sweep" ? Automation::sweep
                                                               : Automation::constant);

    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
