// The built Sorvel.clap as a CLAP host meets it: through clap_entry and the factory, the plug-in's
// identity, ports and layouts, every parameter's info and its texts both ways, and calls in the
// orders hosts make them and in orders they should not.

#include "LoadedClap.h"
#include "lv2/ControlPorts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

using namespace sorvel::test;

namespace
{
constexpr clap_id cutoff = 1, resonance = 2, mix = 3, output = 4;

struct ClapHarness : testing::Test
{
    LoadedClap clap;
    TestHost host;
};
} // namespace

TEST_F (ClapHarness, EntryAndFactoryPublishOnePluginWithItsIdentity)
{
    ASSERT_NE (clap.entry, nullptr);
    EXPECT_TRUE (clap_version_is_compatible (clap.entry->clap_version));
    EXPECT_EQ (clap.entry->get_factory ("clap.no-such-factory"), nullptr);
    ASSERT_NE (clap.factory, nullptr);
    ASSERT_EQ (clap.factory->get_plugin_count (clap.factory), 1u);
    EXPECT_EQ (clap.factory->get_plugin_descriptor (clap.factory, 1), nullptr);

    const auto* d = clap.factory->get_plugin_descriptor (clap.factory, 0);
    ASSERT_NE (d, nullptr);
    EXPECT_TRUE (clap_version_is_compatible (d->clap_version));
    EXPECT_STREQ (d->id, "audio.quillane.sorvel");
    EXPECT_STREQ (d->name, "Sorvel");
    EXPECT_STREQ (d->vendor, "quillane");
    EXPECT_STREQ (d->version, SORVEL_VERSION);
    std::set<std::string> features;
    for (auto* const* f = d->features; *f != nullptr; ++f)
        features.insert (*f);
    EXPECT_EQ (features, (std::set<std::string> { "audio-effect", "filter", "stereo", "mono" }));

    // Only its own id makes a plug-in, and only for a host of a compatible CLAP (1.0 on).
    EXPECT_EQ (clap.factory->create_plugin (clap.factory, host.get(), "audio.quillane.other"), nullptr);
    EXPECT_EQ (clap.factory->create_plugin (clap.factory, host.get(), nullptr), nullptr);
    EXPECT_EQ (clap.factory->create_plugin (clap.factory, nullptr, d->id), nullptr);
    clap_host draft = *host.get();
    draft.clap_version = { 0, 26, 0 };
    EXPECT_EQ (clap.factory->create_plugin (clap.factory, &draft, d->id), nullptr);

    Plugin plugin (clap, host);
    ASSERT_TRUE (plugin);
    EXPECT_EQ (plugin.plugin->desc, d);
    for (const char* id : { CLAP_EXT_LATENCY, CLAP_EXT_TAIL })
        EXPECT_NE (plugin.plugin->get_extension (plugin.plugin, id), nullptr) << id;
    EXPECT_EQ (plugin.plugin->get_extension (plugin.plugin, "clap.no-such-extension"), nullptr);
    EXPECT_EQ (plugin.plugin->get_extension (plugin.plugin, nullptr), nullptr);
    const auto* latency = static_cast<const clap_plugin_latency*> (plugin.plugin->get_extension (plugin.plugin, CLAP_EXT_LATENCY));
    const auto* tail = static_cast<const clap_plugin_tail*> (plugin.plugin->get_extension (plugin.plugin, CLAP_EXT_TAIL));
    ASSERT_TRUE (plugin.plugin->activate (plugin.plugin, 48000.0, 1, 512));
    EXPECT_EQ (latency->get (plugin.plugin), 0u);
    EXPECT_EQ (tail->get (plugin.plugin), 0u);
    plugin.plugin->deactivate (plugin.plugin);
}

// Exactly the two layouts every format accepts: stereo to stereo (the default) and mono to mono,
// chosen while inactive.
TEST_F (ClapHarness, PortsOfferStereoAndMonoLayouts)
{
    Plugin plugin (clap, host);
    ASSERT_TRUE (plugin);
    auto expectPorts = [&] (std::uint32_t channels, const char* type) {
        for (bool isInput : { true, false })
        {
            ASSERT_EQ (plugin.ports->count (plugin.plugin, isInput), 1u);
            clap_audio_port_info info {};
            ASSERT_TRUE (plugin.ports->get (plugin.plugin, 0, isInput, &info));
            EXPECT_EQ (info.channel_count, channels);
            EXPECT_STREQ (info.port_type, type);
            EXPECT_EQ (info.flags & CLAP_AUDIO_PORT_IS_MAIN, (std::uint32_t) CLAP_AUDIO_PORT_IS_MAIN);
            EXPECT_EQ (info.flags & CLAP_AUDIO_PORT_SUPPORTS_64BITS, 0u) << "single precision only";
            EXPECT_FALSE (plugin.ports->get (plugin.plugin, 1, isInput, &info));
        }
    };
    expectPorts (2, CLAP_PORT_STEREO);

    ASSERT_EQ (plugin.configs->count (plugin.plugin), 2u);
    std::vector<clap_id> ids;
    for (std::uint32_t i = 0; i < 2; ++i)
    {
        clap_audio_ports_config config {};
        ASSERT_TRUE (plugin.configs->get (plugin.plugin, i, &config));
        EXPECT_EQ (config.main_input_channel_count, config.main_output_channel_count);
        EXPECT_EQ (config.main_input_channel_count, i == 0 ? 2u : 1u);
        EXPECT_TRUE (config.has_main_input && config.has_main_output);
        ids.push_back (config.id);
    }
    clap_audio_ports_config none {};
    EXPECT_FALSE (plugin.configs->get (plugin.plugin, 2, &none));
    EXPECT_FALSE (plugin.configs->select (plugin.plugin, 77));

    ASSERT_TRUE (plugin.configs->select (plugin.plugin, ids[1]));
    expectPorts (1, CLAP_PORT_MONO);
    ASSERT_TRUE (plugin.plugin->activate (plugin.plugin, 44100.0, 1, 256));
    EXPECT_FALSE (plugin.configs->select (plugin.plugin, ids[0])) << "no layout change while active";
    expectPorts (1, CLAP_PORT_MONO);
    plugin.plugin->deactivate (plugin.plugin);
    ASSERT_TRUE (plugin.configs->select (plugin.plugin, ids[0]));
    expectPorts (2, CLAP_PORT_STEREO);
}

// Each parameter with its stable id, automatable, in the units the editor shows, its range and
// default those of the parameter table.
TEST_F (ClapHarness, ParametersHaveStableIdsAndTheEditorsUnits)
{
    Plugin plugin (clap, host);
    ASSERT_TRUE (plugin);
    struct Expected { clap_id id; const char* name; double minimum, maximum, defaultValue; bool stepped; };
    const auto& ports = sorvel::lv2::controlPorts;
    const Expected expected[] = {
        { cutoff, "Cutoff", 20.0, 20000.0, 1000.0, true },
        { resonance, "Resonance", 0.5 / 0.99, 5.0, 1.0, false },
        { mix, "Mix", 0.0, 100.0, 100.0, true },
        // The output's floor means silence; the table says where it is.
        { output, "Output", (double) ports[3].minimum, 0.0, 20.0 * std::log10 (0.5), false },
    };
    ASSERT_EQ (plugin.params->count (plugin.plugin), 4u);
    for (std::uint32_t i = 0; i < 4; ++i)
    {
        clap_param_info info {};
        ASSERT_TRUE (plugin.params->get_info (plugin.plugin, i, &info));
        const auto& e = expected[i];
        EXPECT_EQ (info.id, e.id);
        EXPECT_STREQ (info.name, e.name);
        EXPECT_NEAR (info.min_value, e.minimum, 1.0e-5) << e.name;
        EXPECT_NEAR (info.max_value, e.maximum, 1.0e-5) << e.name;
        EXPECT_NEAR (info.default_value, e.defaultValue, 1.0e-4) << e.name;
        EXPECT_LT (info.min_value, info.max_value) << e.name << ": the lane runs upwards";
        EXPECT_NE (info.flags & CLAP_PARAM_IS_AUTOMATABLE, 0u) << e.name;
        EXPECT_EQ ((info.flags & CLAP_PARAM_IS_STEPPED) != 0, e.stepped) << e.name;
        EXPECT_EQ (info.flags & (CLAP_PARAM_IS_MODULATABLE | CLAP_PARAM_IS_READONLY | CLAP_PARAM_IS_BYPASS), 0u) << e.name;
        EXPECT_NEAR (plugin.value (e.id), e.defaultValue, 1.0e-4) << e.name << " starts at its default";
    }
    clap_param_info info {};
    EXPECT_FALSE (plugin.params->get_info (plugin.plugin, 4, &info));
    double v = 0.0;
    EXPECT_FALSE (plugin.params->get_value (plugin.plugin, 0, &v));
    EXPECT_FALSE (plugin.params->get_value (plugin.plugin, 5, &v));

    // Values the host sends land on the parameters' steps, clamped to the range; NaN is ignored.
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case { clap_id id; double sent, held; };
    const Case cases[] = {
        { cutoff, 2500.4, 2500.0 }, { cutoff, 1.0e300, 20000.0 }, { cutoff, -inf, 20.0 },
        { resonance, 2.5, 2.5 },    { resonance, 0.0, 0.5 / 0.99 }, { resonance, inf, 5.0 },
        { mix, 70.2, 70.0 },        { mix, -1.0e300, 0.0 },
        { output, -6.0, 20.0 * std::log10 (0.5) }, { output, 12.0, 0.0 }, { output, -1000.0, (double) ports[3].minimum },
        { output, std::nan (""), (double) ports[3].minimum },
    };
    for (const auto& c : cases)
    {
        plugin.set ({ { c.id, c.sent } });
        EXPECT_NEAR (plugin.value (c.id), c.held, 1.0e-4) << "parameter " << c.id << " sent " << c.sent;
    }
}

// The texts are the editor's: what a value shows, and what typed text reads as.
TEST_F (ClapHarness, TextsAreTheEditorsBothWays)
{
    Plugin plugin (clap, host);
    ASSERT_TRUE (plugin);
    struct Shown { clap_id id; double value; const char* text; };
    const Shown shown[] = {
        { cutoff, 1000.0, "1.00 kHz" }, { cutoff, 440.0, "440 Hz" },  { cutoff, 999.6, "1.00 kHz" }, { cutoff, 20000.0, "20.0 kHz" },
        { resonance, 1.0, "1.00" },     { resonance, 2.5, "2.50" },   { resonance, 0.5 / 0.99, "0.51" },
        { mix, 70.0, "70%" },           { mix, 0.0, "0%" },
        { output, 20.0 * std::log10 (0.5), "-6.0 dB" }, { output, 0.0, "0.0 dB" }, { output, -200.0, "-inf dB" },
    };
    for (const auto& s : shown)
    {
        char text[CLAP_NAME_SIZE] = "unchanged";
        EXPECT_TRUE (plugin.params->value_to_text (plugin.plugin, s.id, s.value, text, sizeof text)) << s.text;
        EXPECT_STREQ (text, s.text);
    }
    struct Typed { clap_id id; const char* text; double value; };
    const Typed typed[] = {
        { cutoff, "2.5k", 2500.0 }, { cutoff, "2500", 2500.0 }, { cutoff, "50 kHz", 20000.0 }, { cutoff, "no digits", 20.0 },
        { resonance, "2.5", 2.5 },  { resonance, "10", 5.0 },     { resonance, "0", 0.5 / 0.99 },
        { mix, "150", 100.0 },      { mix, "25%", 25.0 },
        { output, "-6", 20.0 * std::log10 (0.5) }, { output, "-inf", (double) sorvel::lv2::controlPorts[3].minimum }, { output, "+6", 0.0 },
    };
    for (const auto& t : typed)
    {
        double value = -12345.0;
        EXPECT_TRUE (plugin.params->text_to_value (plugin.plugin, t.id, t.text, &value)) << t.text;
        EXPECT_NEAR (value, t.value, 1.0e-4) << "parameter " << t.id << " typed " << t.text;
    }

    // What cannot be answered is refused, and a short buffer gets a terminated beginning.
    char text[4] = "abc";
    double value = 0.0;
    EXPECT_FALSE (plugin.params->value_to_text (plugin.plugin, 9, 1.0, text, sizeof text));
    EXPECT_FALSE (plugin.params->value_to_text (plugin.plugin, cutoff, std::nan (""), text, sizeof text));
    EXPECT_FALSE (plugin.params->value_to_text (plugin.plugin, cutoff, 1.0, nullptr, 10));
    EXPECT_FALSE (plugin.params->value_to_text (plugin.plugin, cutoff, 1.0, text, 0));
    EXPECT_FALSE (plugin.params->text_to_value (plugin.plugin, cutoff, nullptr, &value));
    EXPECT_FALSE (plugin.params->text_to_value (plugin.plugin, cutoff, "\xff\xfe 100", &value)) << "not UTF-8";
    EXPECT_FALSE (plugin.params->text_to_value (plugin.plugin, 0, "100", &value));
    EXPECT_TRUE (plugin.params->value_to_text (plugin.plugin, cutoff, 440.0, text, sizeof text));
    EXPECT_STREQ (text, "440");
}

// A host calls in its own order, and sometimes in none: every call answers, none crashes, and the
// plug-in works once the host gets it right.
TEST_F (ClapHarness, CallsInAnyOrderAreAnswered)
{
    const auto* factory = clap.factory;
    ASSERT_NE (factory, nullptr);
    {
        // Destroyed without init, and made twice at once.
        const auto* a = factory->create_plugin (factory, host.get(), "audio.quillane.sorvel");
        const auto* b = factory->create_plugin (factory, host.get(), "audio.quillane.sorvel");
        ASSERT_NE (a, nullptr);
        ASSERT_NE (b, nullptr);
        EXPECT_NE (a, b);
        // Before init: nothing to report, nothing done.
        EXPECT_FALSE (a->activate (a, 48000.0, 1, 512));
        EXPECT_FALSE (a->start_processing (a));
        EXPECT_EQ (a->process (a, nullptr), CLAP_PROCESS_ERROR);
        a->deactivate (a);
        a->destroy (a);
        b->destroy (b);
    }
    Plugin plugin (clap, host);
    ASSERT_TRUE (plugin);
    const auto* p = plugin.plugin;
    EXPECT_TRUE (p->init (p)) << "a second init changes nothing";
    ProcessBuffers audio (2, 64);
    OutputEvents out;
    InputEvents in;
    auto process = [&] (std::uint32_t frames = 64) { auto call = audio.process (frames, in.get(), out.get()); return p->process (p, &call); };

    EXPECT_EQ (process(), CLAP_PROCESS_ERROR) << "not active";
    EXPECT_FALSE (p->start_processing (p));
    p->stop_processing (p);
    p->deactivate (p);
    p->reset (p);
    for (double rate : { 0.0, -44100.0, std::nan (""), 1.0e12, 48000.0 })
    {
        ASSERT_TRUE (p->activate (p, rate, 1, 64)) << rate;
        EXPECT_TRUE (p->start_processing (p));
        for (auto& channel : audio.in)
            std::fill (channel.begin(), channel.end(), 0.25f);
        EXPECT_EQ (process(), CLAP_PROCESS_CONTINUE) << rate;
        for (float s : audio.out[0])
            ASSERT_TRUE (std::isfinite (s)) << "rate " << rate;
        p->stop_processing (p);
        p->deactivate (p);
    }
    ASSERT_TRUE (p->activate (p, 48000.0, 1, 64));
    EXPECT_TRUE (p->activate (p, 96000.0, 1, 64)) << "activated again: prepared again";
    EXPECT_TRUE (p->start_processing (p));
    EXPECT_TRUE (p->start_processing (p));
    EXPECT_EQ (process (0), CLAP_PROCESS_CONTINUE) << "an empty block";
    p->reset (p);
    EXPECT_EQ (process(), CLAP_PROCESS_CONTINUE);
    p->on_main_thread (p);

    // Audio the plug-in cannot write: an error, and the events in it still count.
    in.add (paramValue (cutoff, 3000.0, 3));
    auto broken = audio.process (64, in.get(), out.get());
    broken.audio_outputs_count = 0;
    EXPECT_EQ (p->process (p, &broken), CLAP_PROCESS_ERROR);
    EXPECT_EQ (plugin.value (cutoff), 3000.0);
    broken = audio.process (64, nullptr, nullptr);
    broken.audio_inputs_count = 0; // no input: silence in
    EXPECT_EQ (p->process (p, &broken), CLAP_PROCESS_CONTINUE);
    // Destroyed while processing: the instance winds itself down.
}

// Thread-check and log, where the host offers them: a main-thread call made elsewhere is reported to
// the host as its misbehaviour, and still answered.
TEST_F (ClapHarness, MainThreadCallsOffTheMainThreadAreLogged)
{
    Plugin plugin (clap, host);
    ASSERT_TRUE (plugin);
    EXPECT_TRUE (host.logged.empty());
    host.onMainThread = false;
    char text[32];
    EXPECT_TRUE (plugin.params->value_to_text (plugin.plugin, cutoff, 1000.0, text, sizeof text));
    ASSERT_EQ (host.logged.size(), 1u);
    EXPECT_NE (host.logged[0].find ("value_to_text"), std::string::npos) << host.logged[0];

    TestHost bare;
    bare.offersExtensions = false;
    Plugin withoutExtensions (clap, bare);
    ASSERT_TRUE (withoutExtensions);
    withoutExtensions.set ({ { cutoff, 700.0 } });
    EXPECT_EQ (withoutExtensions.value (cutoff), 700.0);
}
