// The built Sorvel.clap's audio and state, as a host meets them: parameter events inside a block
// apply at their samples, so the output equals the independent model of the signal path however the
// host cuts its blocks; the state is the bytes every format saves, through streams that move one byte
// at a time, and a stream that fails or holds no state keeps the settings.

#include "LoadedClap.h"
#include "PluginProcessor.h"
#include "ReferenceSignalPath.h"
#include "wrappers/ControlPorts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace sorvel::test;

namespace
{
constexpr clap_id cutoff = 1, resonance = 2, mix = 3, output = 4;

struct Change
{
    std::uint32_t sample;
    clap_id id;
    float parameterValue; // in the parameter's own units
};

/** Changes at odd samples, two of them at one sample, one at the very start. */
const Change changes[] = {
    { 0, cutoff, 2500.0f },   { 37, resonance, 0.2f },  { 1001, mix, 0.7f },      { 1777, cutoff, 400.0f },
    { 1777, output, 0.25f },  { 3001, resonance, 0.7f }, { 4095, cutoff, 8000.0f }, { 4097, mix, 0.3f },
    { 6007, output, 1.0f },   { 8191, cutoff, 90.0f },   { 8192, resonance, 0.1f }, { 11999, mix, 1.0f },
};
constexpr std::uint32_t totalSamples = 12000;
constexpr double rate = 48000.0;

double clapValueOf (const Change& c)
{
    return (double) sorvel::wrappers::controlPorts[(std::size_t) c.id - 1].toPort (c.parameterValue);
}

std::vector<std::vector<float>> testSignal (std::uint32_t channels)
{
    std::vector<std::vector<float>> signal (channels, std::vector<float> (totalSamples));
    std::uint32_t seed = 7;
    for (auto& channel : signal)
        for (auto& s : channel)
        {
            seed = seed * 1664525u + 1013904223u;
            s = (float) (seed >> 8) / (float) (1u << 24) - 0.5f;
        }
    return signal;
}

/** The value a parameter holds for a setting: its nearest step, as its range rounds it (30 % is
    0.29999998, not 0.3f). The model is given what the plug-in holds. */
float heldValue (const Change& c)
{
    static LowPassAudioProcessor processor;
    auto* parameter = processor.parameterState.getParameter (sorvel::wrappers::controlPorts[(std::size_t) c.id - 1].parameter.id);
    return parameter->convertFrom0to1 (parameter->convertTo0to1 (c.parameterValue));
}

/** The model, its parameters changed at the same samples. */
std::vector<std::vector<float>> modelOutput (std::uint32_t channels)
{
    auto signal = testSignal (channels);
    ReferenceSignalPath model;
    RawParameters p;
    model.prepare (rate, p);
    std::uint32_t done = 0;
    for (std::size_t next = 0; done < totalSamples;)
    {
        for (; next < std::size (changes) && changes[next].sample <= done; ++next)
        {
            const auto& c = changes[next];
            (c.id == cutoff ? p.cutoff : c.id == resonance ? p.resonance : c.id == mix ? p.mix : p.output) = heldValue (c);
        }
        const auto until = next < std::size (changes) ? changes[next].sample : totalSamples;
        std::vector<std::vector<float>> part;
        for (auto& channel : signal)
            part.emplace_back (channel.begin() + done, channel.begin() + until);
        model.process (part, (int) (until - done), p);
        for (std::size_t c = 0; c < signal.size(); ++c)
            std::copy (part[c].begin(), part[c].end(), signal[c].begin() + done);
        done = until;
    }
    return signal;
}

/** The plug-in's output for the same signal and changes, in blocks of `blockSize`, in place or not. */
std::vector<std::vector<float>> pluginOutput (LoadedClap& clap, std::uint32_t blockSize, std::uint32_t channels, bool inPlace)
{
    TestHost host;
    Plugin plugin (clap, host);
    if (! plugin)
        return {};
    const auto* p = plugin.plugin;
    if (channels == 1)
    {
        clap_audio_ports_config mono {};
        plugin.configs->get (p, 1, &mono);
        EXPECT_TRUE (plugin.configs->select (p, mono.id));
    }
    EXPECT_TRUE (p->activate (p, rate, 1, 4096));
    EXPECT_TRUE (p->start_processing (p));
    const auto signal = testSignal (channels);
    std::vector<std::vector<float>> result (channels, std::vector<float> (totalSamples));
    ProcessBuffers audio (channels, blockSize);
    if (inPlace)
        for (std::uint32_t c = 0; c < channels; ++c)
            audio.outPointers[c] = audio.inPointers[c];
    std::size_t next = 0;
    for (std::uint32_t start = 0; start < totalSamples; start += blockSize)
    {
        const auto n = std::min (blockSize, totalSamples - start);
        InputEvents in;
        for (; next < std::size (changes) && changes[next].sample < start + n; ++next)
            in.add (paramValue (changes[next].id, clapValueOf (changes[next]), changes[next].sample - start));
        for (std::uint32_t c = 0; c < channels; ++c)
            std::copy (signal[c].begin() + start, signal[c].begin() + start + n, audio.in[c].begin());
        OutputEvents out;
        auto call = audio.process (n, in.get(), out.get());
        EXPECT_EQ (p->process (p, &call), CLAP_PROCESS_CONTINUE);
        for (std::uint32_t c = 0; c < channels; ++c)
            std::copy (audio.outPointers[c], audio.outPointers[c] + n, result[c].begin() + start);
    }
    p->stop_processing (p);
    p->deactivate (p);
    return result;
}

std::size_t firstDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    for (std::size_t i = 0; i < std::min (a.size(), b.size()); ++i)
        if (std::memcmp (&a[i], &b[i], sizeof (float)) != 0)
            return i;
    return a.size() == b.size() ? SIZE_MAX : std::min (a.size(), b.size());
}
} // namespace

// Every block size from 1 to 4096 gives the model's bits, sample for sample, so the same events in
// one block or in many give the same output; in mono as in stereo, in place as in separate buffers.
TEST (ClapAudio, EventsApplyAtTheirSamplesWhateverTheBlockSize)
{
    LoadedClap clap;
    for (std::uint32_t channels : { 2u, 1u })
    {
        const auto expected = modelOutput (channels);
        for (std::uint32_t blockSize : { 1u, 2u, 3u, 7u, 64u, 127u, 480u, 1000u, 1024u, 1025u, 2048u, 4096u })
            for (bool inPlace : { false, true })
            {
                if (inPlace && blockSize % 2 == 0 && blockSize != 4096)
                    continue; // in place is checked at odd sizes and the largest
                const auto got = pluginOutput (clap, blockSize, channels, inPlace);
                ASSERT_EQ (got.size(), channels);
                for (std::uint32_t c = 0; c < channels; ++c) { auto d = firstDifference (got[c], expected[c]); if (d != SIZE_MAX) for (auto k = d - 2; k < d + 3; ++k) printf ("%zu %.9g %.9g\n", (size_t) k, (double) got[c][k], (double) expected[c][k]); }
                for (std::uint32_t c = 0; c < channels; ++c)
                    EXPECT_EQ (firstDifference (got[c], expected[c]), SIZE_MAX)
                        << channels << " channel(s), blocks of " << blockSize << (inPlace ? ", in place" : "") << ", channel " << c;
            }
    }
}

namespace
{
/** A processor of this build with the same settings, saved as every format saves it. */
std::vector<std::uint8_t> processorState (std::initializer_list<std::pair<const char*, float>> plainValues)
{
    LowPassAudioProcessor processor;
    for (const auto& [id, value] : plainValues)
    {
        auto* parameter = processor.parameterState.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    const auto* bytes = static_cast<const std::uint8_t*> (blob.getData());
    return { bytes, bytes + blob.getSize() };
}

struct ClapState : testing::Test
{
    LoadedClap clap;
    TestHost host;

    void setNonDefaults (Plugin& plugin) { plugin.set ({ { cutoff, 2500.0 }, { resonance, 2.5 }, { mix, 70.0 }, { output, -12.0 } }); }
};
} // namespace

TEST_F (ClapState, SavesTheProcessorsBytesAndRestoresThemThroughOneByteStreams)
{
    Plugin a (clap, host);
    ASSERT_TRUE (a);
    EXPECT_EQ (a.save(), processorState ({})) << "a fresh instance";
    setNonDefaults (a);
    const auto saved = a.save();
    const float gain = std::pow (10.0f, -12.0f / 20.0f);
    EXPECT_EQ (saved, processorState ({ { "cutoff", 2500.0f }, { "resonance", 0.2f }, { "wetDry", 0.7f }, { "output", gain } }));

    // A stream that takes one byte a call gets the same bytes.
    Stream oneByte;
    oneByte.step = 1;
    ASSERT_TRUE (a.state->save (a.plugin, oneByte.out()));
    EXPECT_EQ (oneByte.bytes, saved);
    EXPECT_GE (oneByte.calls, (int) saved.size());

    // Restored into another instance through a stream that gives one byte a call.
    Plugin b (clap, host);
    ASSERT_TRUE (b);
    Stream in (saved);
    in.step = 1;
    ASSERT_TRUE (b.state->load (b.plugin, in.in()));
    EXPECT_EQ (host.rescans, 1) << "the host is told to read the values back";
    for (clap_id id : { cutoff, resonance, mix, output })
        EXPECT_EQ (b.value (id), a.value (id)) << "parameter " << id;
    EXPECT_EQ (b.save(), saved);

    // Restored while active and processing, the values hold.
    ASSERT_TRUE (b.plugin->activate (b.plugin, 48000.0, 1, 64));
    b.set ({ { cutoff, 100.0 } });
    Stream again (saved);
    ASSERT_TRUE (b.state->load (b.plugin, again.in()));
    EXPECT_EQ (b.value (cutoff), 2500.0);
    b.plugin->deactivate (b.plugin);
}

// A stream that fails, or that holds no state the plug-in can use, leaves every setting as it was and
// the call reports the failure.
TEST_F (ClapState, FailingStreamsAndUnusableStatesKeepTheSettings)
{
    Plugin plugin (clap, host);
    ASSERT_TRUE (plugin);
    setNonDefaults (plugin);
    const auto saved = plugin.save();

    for (std::size_t failAfter : { (std::size_t) 0, (std::size_t) 8, saved.size() - 1 })
    {
        Stream failing;
        failing.failAfter = failAfter;
        EXPECT_FALSE (plugin.state->save (plugin.plugin, failing.out())) << "write fails after " << failAfter;
    }

    Plugin fresh (clap, host);
    ASSERT_TRUE (fresh);
    const auto freshBytes = fresh.save();
    auto truncatedMagic = saved;
    truncatedMagic[0] = 'X';
    std::vector<std::uint8_t> lengthBeyond = saved;
    lengthBeyond[4] = 0xff, lengthBeyond[5] = 0xff, lengthBeyond[6] = 0xff, lengthBeyond[7] = 0x7f;
    struct Case { const char* name; std::vector<std::uint8_t> bytes; std::size_t failAfter; bool usable; };
    const Case cases[] = {
        { "empty", {}, SIZE_MAX, false },
        { "fails midway", saved, 40, false },
        { "fails at once", saved, 0, false },
        { "wrong magic", truncatedMagic, SIZE_MAX, false },
        { "text only", std::vector<std::uint8_t> (saved.begin() + 8, saved.end()), SIZE_MAX, false },
        { "a length beyond the data (what is there is read)", lengthBeyond, SIZE_MAX, true },
        { "the fresh state", freshBytes, SIZE_MAX, true },
    };
    for (const auto& c : cases)
    {
        Plugin target (clap, host);
        ASSERT_TRUE (target);
        setNonDefaults (target);
        Stream in (c.bytes);
        in.failAfter = c.failAfter;
        EXPECT_EQ (target.state->load (target.plugin, in.in()), c.usable) << c.name;
        EXPECT_EQ (target.save(), c.usable && c.name == std::string ("the fresh state") ? freshBytes : saved) << c.name;
    }
    EXPECT_FALSE (plugin.state->load (plugin.plugin, nullptr));
    EXPECT_FALSE (plugin.state->save (plugin.plugin, nullptr));
}
