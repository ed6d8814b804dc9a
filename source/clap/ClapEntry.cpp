// The CLAP plug-in's C entry points: clap_entry, the factory with its one plug-in, and the plug-in's
// functions and extensions, each handing over to its Instance. A C++ exception never reaches the host.

#include "clap/ClapGui.h"
#include "clap/ClapInstance.h"
#include "clap/ClapParameters.h"

#include <clap/clap.h>

#include <cstring>

namespace sorvel::clap
{
namespace
{
const char* const features[] = { CLAP_PLUGIN_FEATURE_AUDIO_EFFECT, CLAP_PLUGIN_FEATURE_FILTER, CLAP_PLUGIN_FEATURE_STEREO,
                                 CLAP_PLUGIN_FEATURE_MONO, nullptr };

const clap_plugin_descriptor descriptor {
    CLAP_VERSION_INIT, SORVEL_CLAP_ID, "Sorvel", SORVEL_COMPANY, SORVEL_WEBSITE, "", "", SORVEL_VERSION, SORVEL_SUMMARY, features,
};

Instance* instanceOf (const clap_plugin* p) noexcept
{
    return p != nullptr ? static_cast<Instance*> (p->plugin_data) : nullptr;
}

/** Calls f on the instance; a missing instance or a thrown exception gives `otherwise`. */
template <typename Result, typename Function>
Result with (const clap_plugin* p, Result otherwise, Function&& f) noexcept
{
    auto* instance = instanceOf (p);
    if (instance == nullptr)
        return otherwise;
    try
    {
        return f (*instance);
    }
    catch (...)
    {
        return otherwise;
    }
}

template <typename Function>
void with (const clap_plugin* p, Function&& f) noexcept
{
    with (p, 0, [&f] (Instance& i) { f (i); return 0; });
}

// params
std::uint32_t paramsCount (const clap_plugin*) noexcept { return (std::uint32_t) clapParameters.size(); }
bool paramsInfo (const clap_plugin* p, std::uint32_t index, clap_param_info* info) noexcept
{
    return with (p, false, [&] (Instance& i) { return i.parameterInfo (index, info); });
}
bool paramsValue (const clap_plugin* p, clap_id id, double* value) noexcept
{
    return with (p, false, [&] (Instance& i) { return i.parameterValue (id, value); });
}
bool paramsValueToText (const clap_plugin* p, clap_id id, double value, char* text, std::uint32_t capacity) noexcept
{
    return with (p, false, [&] (Instance& i) { return i.valueToText (id, value, text, capacity); });
}
bool paramsTextToValue (const clap_plugin* p, clap_id id, const char* text, double* value) noexcept
{
    return with (p, false, [&] (Instance& i) { return i.textToValue (id, text, value); });
}
void paramsFlush (const clap_plugin* p, const clap_input_events* in, const clap_output_events* out) noexcept
{
    with (p, [&] (Instance& i) { i.flush (in, out); });
}
const clap_plugin_params params { paramsCount, paramsInfo, paramsValue, paramsValueToText, paramsTextToValue, paramsFlush };

// state
bool stateSave (const clap_plugin* p, const clap_ostream* stream) noexcept
{
    return with (p, false, [&] (Instance& i) { return i.save (stream); });
}
bool stateLoad (const clap_plugin* p, const clap_istream* stream) noexcept
{
    return with (p, false, [&] (Instance& i) { return i.load (stream); });
}
const clap_plugin_state state { stateSave, stateLoad };

// audio-ports, audio-ports-config
std::uint32_t portsCount (const clap_plugin*, bool) noexcept { return 1; }
bool portsGet (const clap_plugin* p, std::uint32_t index, bool isInput, clap_audio_port_info* info) noexcept
{
    return with (p, false, [&] (Instance& i) { return i.portInfo (index, isInput, info); });
}
const clap_plugin_audio_ports audioPorts { portsCount, portsGet };

std::uint32_t configsCount (const clap_plugin*) noexcept { return (std::uint32_t) audioLayouts.size(); }
bool configsGet (const clap_plugin* p, std::uint32_t index, clap_audio_ports_config* config) noexcept
{
    return with (p, false, [&] (Instance& i) { return i.layoutInfo (index, config); });
}
bool configsSelect (const clap_plugin* p, clap_id id) noexcept
{
    return with (p, false, [&] (Instance& i) { return i.selectLayout (id); });
}
const clap_plugin_audio_ports_config audioPortsConfig { configsCount, configsGet, configsSelect };

// latency, tail
std::uint32_t latencyGet (const clap_plugin*) noexcept { return 0; }
const clap_plugin_latency latency { latencyGet };
std::uint32_t tailGet (const clap_plugin* p) noexcept
{
    return with (p, 0u, [] (Instance& i) { return i.tailSamples(); });
}
const clap_plugin_tail tail { tailGet };

// gui: every call for the instance's one editor, on the host's main thread
template <typename Result, typename Function>
Result withGui (const clap_plugin* p, const char* call, Result otherwise, Function&& f) noexcept
{
    return with (p, otherwise, [&] (Instance& i) {
        auto* gui = i.gui (call);
        return gui != nullptr ? f (*gui) : otherwise;
    });
}
bool guiIsApiSupported (const clap_plugin*, const char* api, bool floating) noexcept { return Gui::isApiSupported (api, floating); }
bool guiGetPreferredApi (const clap_plugin*, const char** api, bool* floating) noexcept
{
    if (api == nullptr || floating == nullptr)
        return false;
    *api = Gui::api();
    *floating = false;
    return true;
}
bool guiCreate (const clap_plugin* p, const char* api, bool floating) noexcept
{
    return withGui (p, "gui create", false, [&] (Gui& g) { return g.create (api, floating); });
}
void guiDestroy (const clap_plugin* p) noexcept
{
    withGui (p, "gui destroy", 0, [] (Gui& g) { g.destroy(); return 0; });
}
bool guiSetScale (const clap_plugin* p, double scale) noexcept
{
    return withGui (p, "gui set_scale", false, [&] (Gui& g) { return g.setScale (scale); });
}
bool guiGetSize (const clap_plugin* p, std::uint32_t* width, std::uint32_t* height) noexcept
{
    return withGui (p, "gui get_size", false, [&] (Gui& g) { return g.getSize (width, height); });
}
bool guiCanResize (const clap_plugin*) noexcept { return true; }
bool guiGetResizeHints (const clap_plugin*, clap_gui_resize_hints* hints) noexcept { return Gui::getResizeHints (hints); }
bool guiAdjustSize (const clap_plugin* p, std::uint32_t* width, std::uint32_t* height) noexcept
{
    return withGui (p, "gui adjust_size", false, [&] (Gui& g) { return g.adjustSize (width, height); });
}
bool guiSetSize (const clap_plugin* p, std::uint32_t width, std::uint32_t height) noexcept
{
    return withGui (p, "gui set_size", false, [&] (Gui& g) { return g.setSize (width, height); });
}
bool guiSetParent (const clap_plugin* p, const clap_window* window) noexcept
{
    return withGui (p, "gui set_parent", false, [&] (Gui& g) { return g.setParent (window); });
}
bool guiSetTransient (const clap_plugin*, const clap_window*) noexcept { return false; } // never floating
void guiSuggestTitle (const clap_plugin*, const char*) noexcept {}
bool guiShow (const clap_plugin* p) noexcept
{
    return withGui (p, "gui show", false, [] (Gui& g) { return g.setVisible (true); });
}
bool guiHide (const clap_plugin* p) noexcept
{
    return withGui (p, "gui hide", false, [] (Gui& g) { return g.setVisible (false); });
}
const clap_plugin_gui gui {
    guiIsApiSupported, guiGetPreferredApi, guiCreate,  guiDestroy,       guiSetScale,     guiGetSize, guiCanResize, guiGetResizeHints,
    guiAdjustSize,     guiSetSize,         guiSetParent, guiSetTransient, guiSuggestTitle, guiShow,    guiHide,
};

// timer-support: where the host has timers, the editor's requests are passed on at one of them
void timerTick (const clap_plugin* p, clap_id id) noexcept
{
    with (p, [&] (Instance& i) { i.onTimer (id); });
}
const clap_plugin_timer_support timerSupport { timerTick };

// the plug-in
bool pluginInit (const clap_plugin* p) noexcept
{
    return with (p, false, [] (Instance& i) { return i.init(); });
}
void pluginDestroy (const clap_plugin* p) noexcept
{
    with (p, [] (Instance& i) { delete &i; });
}
bool pluginActivate (const clap_plugin* p, double rate, std::uint32_t minFrames, std::uint32_t maxFrames) noexcept
{
    return with (p, false, [&] (Instance& i) { return i.activate (rate, minFrames, maxFrames); });
}
void pluginDeactivate (const clap_plugin* p) noexcept
{
    with (p, [] (Instance& i) { i.deactivate(); });
}
bool pluginStartProcessing (const clap_plugin* p) noexcept
{
    return with (p, false, [] (Instance& i) { return i.startProcessing(); });
}
void pluginStopProcessing (const clap_plugin* p) noexcept
{
    with (p, [] (Instance& i) { i.stopProcessing(); });
}
void pluginReset (const clap_plugin* p) noexcept
{
    with (p, [] (Instance& i) { i.reset(); });
}
clap_process_status pluginProcess (const clap_plugin* p, const clap_process* process) noexcept
{
    return with (p, (clap_process_status) CLAP_PROCESS_ERROR, [&] (Instance& i) { return i.process (process); });
}
const void* pluginExtension (const clap_plugin*, const char* id) noexcept
{
    if (id == nullptr)
        return nullptr;
    struct Extension { const char* id; const void* table; };
    static const Extension extensions[] = {
        { CLAP_EXT_PARAMS, &params },           { CLAP_EXT_STATE, &state },
        { CLAP_EXT_AUDIO_PORTS, &audioPorts },  { CLAP_EXT_AUDIO_PORTS_CONFIG, &audioPortsConfig },
        { CLAP_EXT_LATENCY, &latency },         { CLAP_EXT_TAIL, &tail },
        { CLAP_EXT_GUI, &gui },                 { CLAP_EXT_TIMER_SUPPORT, &timerSupport },
    };
    for (const auto& e : extensions)
        if (std::strcmp (e.id, id) == 0)
            return e.table;
    return nullptr;
}
void pluginOnMainThread (const clap_plugin* p) noexcept
{
    with (p, [] (Instance& i) { i.onMainThread(); });
}

const clap_plugin pluginFunctions {
    &descriptor,       nullptr,          pluginInit,  pluginDestroy, pluginActivate,  pluginDeactivate, pluginStartProcessing,
    pluginStopProcessing, pluginReset, pluginProcess, pluginExtension, pluginOnMainThread,
};

// the factory
std::uint32_t factoryCount (const clap_plugin_factory*) noexcept { return 1; }
const clap_plugin_descriptor* factoryDescriptor (const clap_plugin_factory*, std::uint32_t index) noexcept
{
    return index == 0 ? &descriptor : nullptr;
}
const clap_plugin* factoryCreate (const clap_plugin_factory*, const clap_host* host, const char* id) noexcept
{
    if (host == nullptr || id == nullptr || std::strcmp (id, descriptor.id) != 0 || ! clap_version_is_compatible (host->clap_version))
        return nullptr;
    try
    {
        return (new Instance (host, pluginFunctions))->plugin();
    }
    catch (...)
    {
        return nullptr;
    }
}
const clap_plugin_factory factory { factoryCount, factoryDescriptor, factoryCreate };

// the entry
bool entryInit (const char*) noexcept { return true; }
void entryDeinit() noexcept {}
const void* entryFactory (const char* id) noexcept
{
    return id != nullptr && std::strcmp (id, CLAP_PLUGIN_FACTORY_ID) == 0 ? &factory : nullptr;
}
} // namespace
} // namespace sorvel::clap

extern "C" CLAP_EXPORT const clap_plugin_entry clap_entry { CLAP_VERSION_INIT, sorvel::clap::entryInit, sorvel::clap::entryDeinit,
                                                            sorvel::clap::entryFactory };
