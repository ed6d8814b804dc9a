// Sorvel's built bundles and other filter plug-ins, run side by side through one host (JUCE's LV2 and
// VST3 hosting): each is set to a low-pass near 1 kHz with moderate resonance through its own
// parameters, fed the same stereo noise in 512-sample blocks at 48 kHz, and timed in interleaved runs.
//
//   sorvel_peer_benchmark                 wall times, tab-separated (median of interleaved runs)
//   sorvel_peer_benchmark --only NAME     one plug-in's timed region once, for callgrind
//                                         (--toggle-collect=sorvel_peer_timed_region)
//   sorvel_peer_benchmark --list          the plug-ins and whether they load
//   --sweep (with either of the first two) automates each plug-in's cutoff once per block: 100 Hz to
//                                         8 kHz evenly in log-frequency over 2 seconds, then again

#include "compat/JuceCompatHosting.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int numChannels = 2;

struct Setting
{
    const char* parameter; // an LV2 port symbol, or a parameter name
    const char* value;     // as its host field takes text: the port's own units, or an enumeration's label
};

/** The cutoff a sweep moves, as text its field takes: in Hz from 100 to 8000, log-spaced; where a
    plug-in's control has no unit, a stretch of its own range of about the same width, evenly. */
struct Sweep
{
    const char* parameter;
    double from = 100.0, to = 8000.0;
    bool logarithmic = true;
};

struct Peer
{
    const char* name;
    const char* format;
    const char* identifier; // LV2 URI or VST3 path
    std::vector<Setting> settings;
    Sweep sweep;
};

std::vector<Peer> peers()
{
    return {
        { "Sorvel (LV2)", "LV2", SORVEL_LV2_URI, { { "cutoff", "1000" }, { "resonance", "0.35" } }, { "cutoff" } },
        { "Sorvel (VST3)", "VST3", SORVEL_VST3_BUNDLE, { { "Cutoff", "1000" }, { "Resonance", "1.43" } }, { "Cutoff" } },
        { "LSP Parametric EQ x16, one low-pass band", "LV2", "http://lsp-plug.in/plugins/lv2/para_equalizer_x16_stereo",
          { { "ft_0", "Lo-pass" }, { "f_0", "1000" }, { "q_0", "1.4" }, { "fft", "Off" } }, { "f_0" } },
        { "MDA RezFilter", "LV2", "http://drobilla.net/plugins/mda/RezFilter",
          { { "freq", "0.45" }, { "res", "0.5" }, { "env_vcf", "0.5" }, { "lfo_vcf", "0.5" } }, { "freq", 0.2, 0.8, false } },
        { "EQ10Q EQ1Q, 2nd-order low-pass", "LV2", "http://eq10q.sourceforge.net/eq/eq1qs",
          { { "filter1_type", "2" }, { "filter1_freq", "1000" }, { "filter1_q", "1.4" }, { "filter1_enable", "1" } }, { "filter1_freq" } },
        { "Calf Filter, 12 dB/oct low-pass", "LV2", "http://calf.sourceforge.net/plugins/Filter",
          { { "mode", "0" }, { "freq", "1000" }, { "res", "1.4" } }, { "freq" } },
        { "x42 fil4, low-pass only", "LV2", "http://gareus.org/oss/lv2/fil4#stereo",
          { { "LowPass", "1" }, { "LPfreq", "1000" }, { "LPQ", "1.4" }, { "HighPass", "0" }, { "LSsec", "0" },
            { "sec1", "0" }, { "sec2", "0" }, { "sec3", "0" }, { "sec4", "0" }, { "HSsec", "0" } }, { "LPfreq" } },
    };
}

juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& instance, const char* name)
{
    juce::AudioProcessorParameter* match = nullptr;
    for (auto* parameter : instance.getParameters())
    {
        const auto id = dynamic_cast<juce::HostedAudioProcessorParameter&> (*parameter).getParameterID();
        if (id == juce::String ("sym:") + name || id.endsWith (juce::String (":") + name) || parameter->getName (64) == name)
            match = parameter;
    }
    return match;
}

std::unique_ptr<juce::AudioPluginInstance> load (juce::AudioPluginFormatManager& manager, const Peer& peer, juce::String& error, bool verbose)
{
    for (auto* format : manager.getFormats())
    {
        if (format->getName() != peer.format)
            continue;
        juce::OwnedArray<juce::PluginDescription> types;
        format->findAllTypesForFile (types, peer.identifier);
        if (types.isEmpty())
        {
            error = "not installed";
            return {};
        }
        auto instance = manager.createPluginInstance (*types[0], sampleRate, blockSize, error);
        if (instance == nullptr)
            return {};

        const auto stereo = juce::AudioChannelSet::stereo();
        instance->setBusesLayout ({ { stereo }, { stereo } });
        // Settings after preparing: JUCE 7.0.5's LV2 hosting starts the plug-in afresh there, with the
        // ports at their defaults.
        instance->prepareToPlay (sampleRate, blockSize);
        for (const auto& setting : peer.settings)
        {
            auto* match = findParameter (*instance, setting.parameter);
            if (match == nullptr)
            {
                error = juce::String ("no parameter ") + setting.parameter;
                return {};
            }
            match->setValueNotifyingHost (match->getValueForText (setting.value));
            if (verbose)
                std::printf ("  %-12s %-8s -> %s\n", setting.parameter, setting.value, match->getCurrentValueAsText().toRawUTF8());
        }
        return instance;
    }
    error = "format not available";
    return {};
}

/** Stereo noise, the same for every plug-in: one second, reused block by block. */
struct Signal
{
    juce::AudioBuffer<float> noise { numChannels, (int) sampleRate };

    Signal()
    {
        juce::Random random (2024);
        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < noise.getNumSamples(); ++i)
                noise.setSample (c, i, 0.5f * (random.nextFloat() * 2.0f - 1.0f));
    }
};

/** Level of a tone after the plug-in, relative to its input, in dB. Shows that the settings made it a
    low-pass: what passes at 100 Hz, what is left at 10 kHz. */
float toneGainDb (juce::AudioPluginInstance& p, float frequency)
{
    juce::AudioBuffer<float> buffer (numChannels, blockSize);
    juce::MidiBuffer midi;
    double phase = 0.0, sumIn = 0.0, sumOut = 0.0;
    const int blocks = (int) sampleRate / blockSize;
    for (int b = 0; b < blocks; ++b)
    {
        for (int i = 0; i < blockSize; ++i, phase += frequency / sampleRate)
            for (int c = 0; c < numChannels; ++c)
                buffer.setSample (c, i, 0.25f * (float) std::sin (juce::MathConstants<double>::twoPi * phase));
        const bool measure = b >= blocks / 2;
        if (measure)
            sumIn += buffer.getRMSLevel (0, 0, blockSize);
        p.processBlock (buffer, midi);
        if (measure)
            sumOut += buffer.getRMSLevel (0, 0, blockSize);
    }
    return juce::Decibels::gainToDecibels ((float) (sumOut / juce::jmax (sumIn, 1.0e-12)), -200.0f);
}
/** A sweep's values for one plug-in, one per block of 2 seconds, worked out ahead (text is parsed
    here, not while timing): the host then only sets a value before each block. */
struct SweepPlan
{
    juce::AudioProcessorParameter* parameter = nullptr;
    std::vector<float> values;

    SweepPlan (juce::AudioPluginInstance& instance, const Sweep& sweep) : parameter (findParameter (instance, sweep.parameter))
    {
        constexpr int blocksPerSweep = (int) (2.0 * sampleRate) / blockSize;
        for (int b = 0; parameter != nullptr && b < blocksPerSweep; ++b)
        {
            const double t = (double) b / blocksPerSweep;
            const double value = sweep.logarithmic ? sweep.from * std::pow (sweep.to / sweep.from, t) : sweep.from + (sweep.to - sweep.from) * t;
            values.push_back (parameter->getValueForText (juce::String (value)));
        }
    }
};
} // namespace

/** The region callgrind counts: nothing but the plug-in's processing, the copy of its input and, in a
    sweep, the host setting the cutoff before each block. */
extern "C" __attribute__ ((noinline, noclone)) void sorvel_peer_timed_region (juce::AudioPluginInstance& p, const Signal& signal,
                                                                     juce::AudioBuffer<float>& buffer, int numBlocks,
                                                                     const SweepPlan* sweep)
{
    juce::MidiBuffer midi;
    const int blocksPerSecond = signal.noise.getNumSamples() / blockSize;
    for (int b = 0; b < numBlocks; ++b)
    {
        for (int c = 0; c < numChannels; ++c)
            buffer.copyFrom (c, 0, signal.noise, c, (b % blocksPerSecond) * blockSize, blockSize);
        if (sweep != nullptr)
            sweep->parameter->setValueNotifyingHost (sweep->values[(size_t) b % sweep->values.size()]);
        p.processBlock (buffer, midi);
    }
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const juce::StringArray args (argv + 1, argc - 1);
    const auto only = args.contains ("--only") ? args[args.indexOf ("--only") + 1] : juce::String();
    const bool listing = args.contains ("--list");
    const bool sweeping = args.contains ("--sweep");

    juce::AudioPluginFormatManager manager;
    sorvel::compat::addDefaultFormats (manager);
    // LV2 plug-ins are known by URI once their folders are scanned: the system's are by default, Sorvel's
    // comes from the build tree (the benchmark runs with a HOME of its own, so no installed copy).
    for (auto* format : manager.getFormats())
        if (format->getName() == "LV2")
            format->searchPathsForPlugins (juce::FileSearchPath (juce::File (SORVEL_LV2_BUNDLE).getParentDirectory().getFullPathName()),
                                           false, false);

    Signal signal;
    struct Loaded
    {
        Peer peer;
        std::unique_ptr<juce::AudioPluginInstance> instance;
        float passDb, stopDb;
        std::vector<double> nsPerSample;
        std::unique_ptr<SweepPlan> sweep;
        const SweepPlan* sweepIfAny() const { return sweep != nullptr ? sweep.get() : nullptr; }
    };
    std::vector<Loaded> loaded;
    for (const auto& peer : peers())
    {
        if (only.isNotEmpty() && only != peer.name)
            continue;
        juce::String error;
        if (listing)
            std::printf ("%s\n", peer.name);
        auto instance = load (manager, peer, error, listing);
        if (instance == nullptr)
        {
            std::fprintf (stderr, "%s skipped: %s\n", peer.name, error.toRawUTF8());
            continue;
        }
        toneGainDb (*instance, 1000.0f); // a second for the plug-in to settle on its new settings
        const float pass = toneGainDb (*instance, 100.0f), stop = toneGainDb (*instance, 10000.0f);
        std::unique_ptr<SweepPlan> sweep;
        if (sweeping)
        {
            sweep = std::make_unique<SweepPlan> (*instance, peer.sweep);
            if (sweep->parameter == nullptr)
            {
                std::fprintf (stderr, "%s skipped: no parameter %s to sweep\n", peer.name, peer.sweep.parameter);
                continue;
            }
        }
        loaded.push_back ({ peer, std::move (instance), pass, stop, {}, std::move (sweep) });
    }

    juce::AudioBuffer<float> buffer (numChannels, blockSize);
    if (only.isNotEmpty())
    {
        if (loaded.empty())
            return 1;
        constexpr int countedBlocks = 2000;
        sorvel_peer_timed_region (*loaded[0].instance, signal, buffer, countedBlocks, loaded[0].sweepIfAny());
        std::printf ("counted %d blocks of %d frames x %d channels\n", countedBlocks, blockSize, numChannels);
        return 0;
    }
    if (listing)
    {
        for (auto& l : loaded)
            std::printf ("%-42s 100 Hz %+6.1f dB, 10 kHz %+6.1f dB\n", l.peer.name, l.passDb, l.stopDb);
        return 0;
    }

    // Interleaved runs: every plug-in once per round, so drifts in the machine's speed touch all alike.
    constexpr int rounds = 15, blocksPerRun = 400;
    for (auto& l : loaded)
        sorvel_peer_timed_region (*l.instance, signal, buffer, 100, l.sweepIfAny()); // warm-up
    for (int round = 0; round < rounds; ++round)
        for (auto& l : loaded)
        {
            const auto start = std::chrono::steady_clock::now();
            sorvel_peer_timed_region (*l.instance, signal, buffer, blocksPerRun, l.sweepIfAny());
            const std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
            l.nsPerSample.push_back (elapsed.count() / (blocksPerRun * blockSize * numChannels));
        }

    // Tab-separated for scripts/peer-benchmark.sh: name, median ns per sample per channel, tone gains.
    for (auto& l : loaded)
    {
        std::sort (l.nsPerSample.begin(), l.nsPerSample.end());
        std::printf ("%s\t%.3f\t%.1f\t%.1f\n", l.peer.name, l.nsPerSample[l.nsPerSample.size() / 2], l.passDb, l.stopDb);
    }
    return 0;
}
