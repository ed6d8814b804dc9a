// processBlock cost, reported as nanoseconds per sample per channel ("ns/sample/ch").

#include "EditorLoadBenchmarks.h"
#include "PluginProcessor.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <juce_events/juce_events.h>

namespace
{
enum class Automation { constant, ramping };

void processBlock (benchmark::State& state, int numChannels, Automation automation)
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
    for (auto _ : state)
    {
        if (automation == Automation::ramping)
        {
            // New targets every block keep all four smoothers ramping all the time.
            flip = ! flip;
            parameters[0]->setValueNotifyingHost (flip ? 0.3f : 0.6f);
            parameters[1]->setValueNotifyingHost (flip ? 0.2f : 0.7f);
            parameters[2]->setValueNotifyingHost (flip ? 0.8f : 0.9f);
            parameters[3]->setValueNotifyingHost (flip ? 0.4f : 0.6f);
        }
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
/** --count mono|stereo constant|ramping: 2000 blocks of 512 samples at 48 kHz, for an instruction count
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
    for (int b = 0; b < blocks; ++b)
    {
        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (c, i, random.nextFloat() - 0.5f);
        if (automation == Automation::ramping)
            for (int index = 0; index < 4; ++index)
                parameters[index]->setValueNotifyingHost (b % 2 == 0 ? 0.3f + 0.1f * (float) index : 0.6f);
        sorvel_counted_block (processor, buffer, midi);
    }
    std::printf ("counted %d blocks of %d samples x %d channels\n", blocks, blockSize, numChannels);
    return 0;
}
} // namespace

BENCHMARK_CAPTURE (processBlock, mono_constant, 1, Automation::constant)->Apply (sizes);
BENCHMARK_CAPTURE (processBlock, stereo_constant, 2, Automation::constant)->Apply (sizes);
BENCHMARK_CAPTURE (processBlock, mono_ramping, 1, Automation::ramping)->Apply (sizes);
BENCHMARK_CAPTURE (processBlock, stereo_ramping, 2, Automation::ramping)->Apply (sizes);

int main (int argc, char** argv)
{
    if (argc >= 2 && juce::String (argv[1]) == "--editor-load")
        return runEditorLoadBenchmark (argc >= 3 ? juce::String (argv[2]).getDoubleValue() : 5.0, argc >= 4 ? argv[3] : nullptr);

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    if (argc == 4 && juce::String (argv[1]) == "--count")
        return countedRun (juce::String (argv[2]) == "mono" ? 1 : 2,
                           juce::String (argv[3]) == "ramping" ? Automation::ramping : Automation::constant);

    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
