// The built Sorvel.clap as a CLAP host meets it: through clap_entry and the factory, the plug-in's
// identity, ports and layouts, every parameter's info and its texts both ways, calls in the orders
// hosts make them and in orders they should not; and its editor (clap.gui), embedded in a window of
// the host's own (X11, or win32 under wine), its size and visibility as the window system sees them,
// at the host's scales, opened and closed again and again.

#include "BareXServer.h"
#include "HostWindow.h"
#include "LoadedClap.h"
#include "wrappers/ControlPorts.h"
#include "window/X11Desktop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>

using namespace sorvel::test;

namespace
{
constexpr clap_id cutoff = 1, resonance = 2, mix = 3, output = 4;

struct ClapHarness : testing::Test
{
    LoadedClap clap;
    TestHost host;
};

#if defined(_WIN32)
const char* const ownApi = CLAP_WINDOW_API_WIN32;
const char* const otherDesktopsApi = CLAP_WINDOW_API_X11;
#else
const char* const ownApi = CLAP_WINDOW_API_X11;
const char* const otherDesktopsApi = CLAP_WINDOW_API_WIN32;
#endif

struct ClapGuiHarness : testing::Test
{
    const DesktopAtoms atoms;
    HostWindow window; // before the plug-in: outlives its editor
    LoadedClap clap;
    TestHost host;
};

using Size = TestHost::Size;

Size sizeOf (const clap_plugin_gui& gui, const clap_plugin* plugin)
{
    Size size { 0, 0 };
    EXPECT_TRUE (gui.get_size (plugin, &size.width, &size.height));
    return size;
}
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
    const auto& ports = sorvel::wrappers::controlPorts;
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
        { output, "-6", 20.0 * std::log10 (0.5) }, { output, "-inf", (double) sorvel::wrappers::controlPorts[3].minimum }, { output, "+6", 0.0 },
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

// The platform's own window system, embedded: nothing floating, nothing foreign; every call before
// the editor exists, and a second editor on the instance, refused.
TEST_F (ClapGuiHarness, OffersThePlatformsWindowSystemEmbeddedAndOneEditor)
{
    Plugin plugin (clap, host);
    ASSERT_TRUE (plugin);
    const auto* gui = static_cast<const clap_plugin_gui*> (plugin.plugin->get_extension (plugin.plugin, CLAP_EXT_GUI));
    ASSERT_NE (gui, nullptr);
    const auto* p = plugin.plugin;

    struct Api { const char* name; bool floating, supported; };
    const Api apis[] = {
        { ownApi, false, true },  { ownApi, true, false },       { CLAP_WINDOW_API_WAYLAND, false, false },
        { CLAP_WINDOW_API_COCOA, false, false }, { otherDesktopsApi, false, false },
        { "", false, false },     { nullptr, true, false },
    };
    for (const auto& a : apis)
        EXPECT_EQ (gui->is_api_supported (p, a.name, a.floating), a.supported) << (a.name != nullptr ? a.name : "null") << " floating " << a.floating;
    const char* preferred = nullptr;
    bool floating = true;
    ASSERT_TRUE (gui->get_preferred_api (p, &preferred, &floating));
    EXPECT_STREQ (preferred, ownApi);
    EXPECT_FALSE (floating);

    // Before there is an editor.
    std::uint32_t width = 7, height = 7;
    EXPECT_FALSE (gui->get_size (p, &width, &height));
    EXPECT_FALSE (gui->adjust_size (p, &width, &height));
    EXPECT_FALSE (gui->set_size (p, 500, 600));
    const auto parent = clapWindowOf (window);
    EXPECT_FALSE (gui->set_parent (p, &parent));
    EXPECT_FALSE (gui->show (p));
    EXPECT_FALSE (gui->hide (p));
    gui->destroy (p);

    EXPECT_FALSE (gui->create (p, ownApi, true)) << "floating";
    EXPECT_FALSE (gui->create (p, CLAP_WINDOW_API_WAYLAND, false));
    ASSERT_TRUE (gui->create (p, ownApi, false));
    EXPECT_FALSE (gui->create (p, ownApi, false)) << "a second editor on one instance";
    EXPECT_TRUE (gui->can_resize (p));
    clap_gui_resize_hints hints {};
    ASSERT_TRUE (gui->get_resize_hints (p, &hints));
    EXPECT_TRUE (hints.can_resize_horizontally && hints.can_resize_vertically && hints.preserve_aspect_ratio);
    EXPECT_EQ (hints.aspect_ratio_width * 560, hints.aspect_ratio_height * 440) << "440:560";
    EXPECT_FALSE (gui->set_transient (p, &parent));
    gui->suggest_title (p, "Sorvel on track 1");
    clap_window foreign = parent;
    foreign.api = CLAP_WINDOW_API_COCOA;
    EXPECT_FALSE (gui->set_parent (p, &foreign));
    clap_window none {};
    none.api = ownApi;
    EXPECT_FALSE (gui->set_parent (p, &none));
    EXPECT_FALSE (gui->set_parent (p, nullptr));
    for (double notAScale : { 0.0, -1.0, std::nan (""), std::numeric_limits<double>::infinity(), 1.0e9 })
        EXPECT_FALSE (gui->set_scale (p, notAScale)) << notAScale;
    const double desktop = sorvel::x11::desktopScale();
    EXPECT_EQ (sizeOf (*gui, p), (Size { (std::uint32_t) std::lround (440 * desktop), (std::uint32_t) std::lround (560 * desktop) }))
        << "the host's scale was none of those: the desktop's";
    EXPECT_EQ (host.timersRegistered, 1);
    gui->destroy (p);
    EXPECT_EQ (host.timersUnregistered, 1);
    gui->destroy (p); // once more: nothing left to close
    ASSERT_TRUE (gui->create (p, ownApi, false)) << "the editor again, once the first has gone";
    gui->destroy (p);
    EXPECT_TRUE (host.logged.empty());
    EXPECT_EQ (host.callsOffTheMainThread, 0);
}

// Opened at the host's scale, shown in the host's window, given sizes wider, taller, smaller and larger
// than the editor takes, hidden, shown and closed, again and again: the window system has the
// plug-in's window at each size the host gave, and adjust_size answers the largest size within the
// limits, of the panel's proportions, that fits the size offered.
TEST_F (ClapGuiHarness, TheEditorTakesEverySizeAtEveryScaleAgainAndAgain)
{
    ASSERT_TRUE (window);
    Plugin plugin (clap, host);
    ASSERT_TRUE (plugin);
    const auto* gui = static_cast<const clap_plugin_gui*> (plugin.plugin->get_extension (plugin.plugin, CLAP_EXT_GUI));
    ASSERT_NE (gui, nullptr);
    const auto* p = plugin.plugin;
    const auto parent = clapWindowOf (window);
    long keptWidth = 440; // the panel's, in the editor's pixels: it opens at the width it last had
    for (int round = 0; round < 2; ++round)
        for (double scale : { 1.0, 1.5, 2.0 })
        {
            SCOPED_TRACE ("round " + std::to_string (round) + ", scale " + std::to_string (scale));
            const auto px = [scale] (double editorPixels) { return (std::uint32_t) std::lround (editorPixels * scale); };
            ASSERT_TRUE (gui->create (p, ownApi, false));
            ASSERT_TRUE (gui->set_scale (p, scale));
            const auto opening = sizeOf (*gui, p);
            EXPECT_EQ (opening, (Size { px ((double) keptWidth), px ((double) std::lround ((double) keptWidth * 560.0 / 440.0)) }));
            ASSERT_TRUE (gui->set_parent (p, &parent));
            ASSERT_TRUE (gui->show (p));
            auto child = window.childOnce ([] (const HostWindow::Child& c) { return c.shows; });
            EXPECT_TRUE (child.exists && child.shows) << "the editor shows in the host's window";
            EXPECT_EQ (Size ({ (std::uint32_t) child.width, (std::uint32_t) child.height }), opening);

            const Size offers[] = { { 1500, 700 }, { 300, 900 }, { 100, 100 }, { 4000, 3000 }, { px (660), px (840) }, { px (500), px (1400) } };
            for (const auto& offer : offers)
            {
                SCOPED_TRACE (std::to_string (offer.width) + " x " + std::to_string (offer.height));
                Size fitted = offer;
                ASSERT_TRUE (gui->adjust_size (p, &fitted.width, &fitted.height));
                EXPECT_GE (fitted.width, px (330) - 1);
                EXPECT_LE (fitted.width, px (880) + 1);
                EXPECT_GE (fitted.height, px (420) - 1);
                EXPECT_LE (fitted.height, px (1120) + 1);
                EXPECT_NEAR ((double) fitted.width / fitted.height, 440.0 / 560.0, 0.004) << "the panel's proportions";
                if (offer.width >= px (330) && offer.height >= px (420))
                {
                    EXPECT_TRUE (fitted.width <= offer.width && fitted.height <= offer.height) << "fits the offer";
                    const auto slack = (std::uint32_t) std::ceil (2 * scale);
                    EXPECT_TRUE (fitted.width + slack >= offer.width || fitted.height + slack >= offer.height || fitted.width + 1 >= px (880))
                        << "as large as fits: " << fitted.width << " x " << fitted.height;
                }
                Size again = fitted;
                ASSERT_TRUE (gui->adjust_size (p, &again.width, &again.height));
                EXPECT_EQ (again, fitted) << "a fitted size fits as it is";

                ASSERT_TRUE (gui->set_size (p, offer.width, offer.height));
                EXPECT_EQ (sizeOf (*gui, p), offer) << "the window takes any size the host gives";
                keptWidth = std::lround (fitted.width / scale);
                child = window.childOnce ([&] (const HostWindow::Child& c) { return c.width == (int) offer.width && c.height == (int) offer.height; });
                EXPECT_EQ (Size ({ (std::uint32_t) child.width, (std::uint32_t) child.height }), offer) << "as the window system has it";
            }
            // No size, and more than any display has: a pixel at least, the largest side a display has at most.
            struct Absurd { Size offer, taken; };
            for (const auto& [offer, taken] : { Absurd { { 0, 0 }, { 1, 1 } }, Absurd { { 0xffffffffu, 300 }, { 8192, 300 } } })
            {
                ASSERT_TRUE (gui->set_size (p, offer.width, offer.height));
                EXPECT_EQ (sizeOf (*gui, p), taken) << offer;
                Size fitted = offer;
                ASSERT_TRUE (gui->adjust_size (p, &fitted.width, &fitted.height));
                EXPECT_TRUE (fitted.width >= px (330) - 1 && fitted.height >= px (420) - 1) << offer << " fits to " << fitted;
                keptWidth = std::lround (fitted.width / scale); // the panel at its smallest, either way
            }
            ASSERT_TRUE (gui->hide (p));
            EXPECT_FALSE (window.childOnce ([] (const HostWindow::Child& c) { return ! c.shows; }).shows) << "hidden";
            ASSERT_TRUE (gui->show (p));
            EXPECT_TRUE (window.childOnce ([] (const HostWindow::Child& c) { return c.shows; }).shows) << "shown again";
#if defined(_WIN32)
            EXPECT_EQ (window.childModule(), clap.library) << "JUCE's window class is the plug-in DLL's";
#endif
            gui->destroy (p);
            EXPECT_FALSE (window.childOnce ([] (const HostWindow::Child& c) { return ! c.exists; }).exists) << "closed";
        }
    EXPECT_EQ (host.timersRegistered, host.timersUnregistered);
    EXPECT_TRUE (host.logged.empty());
}
