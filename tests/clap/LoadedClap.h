#pragma once

// The built Sorvel.clap, loaded as a host loads it: the binary opened by its path (inside the bundle
// on macOS), clap_entry looked up and initialised with that path, and one plug-in made through the
// factory and initialised. Plain C++: dlopen, or LoadLibrary on Windows.

#include "ClapTestHost.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#if defined(_WIN32)
 #include <windows.h>
#else
 #include <dlfcn.h>
#endif

namespace sorvel::test
{
/** The bundle under test: SORVEL_CLAP_BUNDLE names another one than the build's own (an installed
    one), SORVEL_HOSTED_BUILD another build folder of this source (where SORVEL_BUILD_DIR says which
    folder is this build's). */
inline std::string clapBundlePath()
{
    if (const char* named = std::getenv ("SORVEL_CLAP_BUNDLE"); named != nullptr && *named != 0)
        return named;
    std::string built = SORVEL_CLAP_BUNDLE;
#if defined(SORVEL_BUILD_DIR)
    const std::string here = SORVEL_BUILD_DIR;
    if (const char* other = std::getenv ("SORVEL_HOSTED_BUILD"); other != nullptr && *other != 0 && built.rfind (here, 0) == 0)
        built = other + built.substr (here.size());
#endif
    return built;
}

class LoadedClap
{
public:
    LoadedClap() : path (clapBundlePath())
    {
#if defined(_WIN32)
        library = LoadLibraryA (path.c_str());
        if (library != nullptr)
            entry = reinterpret_cast<const clap_plugin_entry*> (reinterpret_cast<void*> (GetProcAddress ((HMODULE) library, "clap_entry")));
#else
 #if defined(__APPLE__)
        const auto binary = path + "/Contents/MacOS/Sorvel";
 #else
        const auto& binary = path;
 #endif
        library = dlopen (binary.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (library != nullptr)
            entry = static_cast<const clap_plugin_entry*> (dlsym (library, "clap_entry"));
#endif
        if (entry == nullptr || ! entry->init (path.c_str()))
        {
            ADD_FAILURE() << "no usable clap_entry in " << path;
            entry = nullptr;
            return;
        }
        factory = static_cast<const clap_plugin_factory*> (entry->get_factory (CLAP_PLUGIN_FACTORY_ID));
    }

    ~LoadedClap()
    {
        if (entry != nullptr)
            entry->deinit();
        // The binary stays loaded, as in hosts that keep what they scanned: JUCE's statics inside
        // must not be unmapped while its message thread may still be winding down.
    }

    LoadedClap (const LoadedClap&) = delete;
    LoadedClap& operator= (const LoadedClap&) = delete;

    const std::string path;
    void* library = nullptr;
    const clap_plugin_entry* entry = nullptr;
    const clap_plugin_factory* factory = nullptr;
};

/** One plug-in instance, made and initialised through the factory, destroyed at the end. */
class Plugin
{
public:
    explicit Plugin (LoadedClap& clap, TestHost& testHost)
    {
        if (clap.factory == nullptr)
            return;
        plugin = clap.factory->create_plugin (clap.factory, testHost.get(), "audio.quillane.sorvel");
        if (plugin == nullptr || ! plugin->init (plugin))
        {
            ADD_FAILURE() << "the plug-in was not made";
            return;
        }
        params = static_cast<const clap_plugin_params*> (plugin->get_extension (plugin, CLAP_EXT_PARAMS));
        state = static_cast<const clap_plugin_state*> (plugin->get_extension (plugin, CLAP_EXT_STATE));
        ports = static_cast<const clap_plugin_audio_ports*> (plugin->get_extension (plugin, CLAP_EXT_AUDIO_PORTS));
        configs = static_cast<const clap_plugin_audio_ports_config*> (plugin->get_extension (plugin, CLAP_EXT_AUDIO_PORTS_CONFIG));
    }

    ~Plugin()
    {
        if (plugin != nullptr)
            plugin->destroy (plugin);
    }

    Plugin (const Plugin&) = delete;
    Plugin& operator= (const Plugin&) = delete;

    explicit operator bool() const { return params != nullptr && state != nullptr && ports != nullptr && configs != nullptr; }

    double value (clap_id id) const
    {
        double v = -12345.0;
        EXPECT_TRUE (params->get_value (plugin, id, &v)) << "parameter " << id;
        return v;
    }

    /** Sets parameters through flush, as a host does while the plug-in is not processing. */
    void set (std::initializer_list<std::pair<clap_id, double>> values)
    {
        InputEvents in;
        for (const auto& [id, v] : values)
            in.add (paramValue (id, v));
        OutputEvents out;
        params->flush (plugin, in.get(), out.get());
    }

    std::vector<std::uint8_t> save()
    {
        Stream stream;
        EXPECT_TRUE (state->save (plugin, stream.out()));
        return stream.bytes;
    }

    const clap_plugin* plugin = nullptr;
    const clap_plugin_params* params = nullptr;
    const clap_plugin_state* state = nullptr;
    const clap_plugin_audio_ports* ports = nullptr;
    const clap_plugin_audio_ports_config* configs = nullptr;
};
} // namespace sorvel::test
