#pragma once

// What an LV2 host knows the plug-in by: its URIs and its ports. The binary and the Turtle files the
// build writes (tools/lv2-turtle) both read it from here. The URIs come from the build (CMakeLists.txt).

#include "Parameters.h"

#include <cstdint>
#include <string>

namespace sorvel::lv2
{
/** The plug-in: stereo audio and one control port per parameter, in plain units. */
inline constexpr const char* pluginUri = SORVEL_LV2_URI;

/** The plug-in as 1.1 published it: the same audio ports, the parameters as patch properties on an
    atom port. Its URI stays loadable so that projects saved with 1.1 open with their settings. The new
    plug-in declares that it replaces it (dcterms:replaces), which lilv passes on to hosts so that they
    can leave it out of their plug-in lists; its name says what it is for where they do not. */
inline constexpr const char* legacyUri = SORVEL_LV2_LEGACY_URI;

/** Both plug-ins begin with these ports. */
enum AudioPort : std::uint32_t { audioIn1, audioIn2, audioOut1, audioOut2, numAudioPorts };

inline constexpr const char* audioSymbols[numAudioPorts] { "audio_in_1", "audio_in_2", "audio_out_1", "audio_out_2" };
inline constexpr const char* audioNames[numAudioPorts] { "Audio Input 1", "Audio Input 2", "Audio Output 1", "Audio Output 2" };

/** The control ports follow the audio ports, one per parameter in the parameters' order; the symbol
    is the parameter ID. Then the host's bypass ("enabled"). */
inline constexpr std::uint32_t firstControlPort = numAudioPorts;
inline constexpr std::uint32_t enabled = firstControlPort + (std::uint32_t) parameters::all.size();
inline constexpr std::uint32_t numPorts = enabled + 1;

/** 1.1's ports after the audio, with 1.1's symbols: patch messages in and out, the latency report, the
    host's free-wheeling flag and its bypass. */
namespace legacy
{
    enum Port : std::uint32_t { patchIn = numAudioPorts, patchOut, latency, freeWheeling, enabled, numPorts };

    /** The patch property that carries one parameter. */
    inline std::string propertyUri (const ParameterSpec& spec) { return std::string (legacyUri) + ":" + spec.id; }

    inline std::string uiUri() { return std::string (legacyUri) + ":UI"; }
} // namespace legacy

/** 1.1's state, which 1.1's plug-in saves and both restore: the processor's state blob, in JUCE's
    base-64 text form (the plug-in with control ports saved it too, up to 1.2.0). */
inline std::string stateKey() { return std::string (legacyUri) + ":StateString"; }

/** The plug-in with control ports keeps its parameters in its ports, which the host saves; its state
    holds the one setting that is no port, the editor's width (an atom:Int, in pixels). */
inline std::string editorWidthKey() { return std::string (pluginUri) + "#editorWidth"; }

/** The editor, an X11 UI in the same binary. */
inline std::string pluginUiUri() { return std::string (pluginUri) + "#ui"; }
} // namespace sorvel::lv2
