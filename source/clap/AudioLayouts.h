#pragma once

// The two layouts the plug-in accepts, as in every format: stereo in to stereo out (the default), and
// mono in to mono out. A host chooses one through the audio-ports-config extension while the plug-in
// is inactive.

#include <clap/ext/audio-ports-config.h>
#include <clap/ext/audio-ports.h>

#include <array>
#include <cstdint>

namespace sorvel::clap
{
struct AudioLayout
{
    clap_id id;
    const char* name;
    std::uint32_t channels;
    const char* portType;
};

inline constexpr std::array<AudioLayout, 2> audioLayouts { {
    { 0, "Stereo", 2, CLAP_PORT_STEREO },
    { 1, "Mono", 1, CLAP_PORT_MONO },
} };

inline const AudioLayout* audioLayoutWithId (clap_id id) noexcept
{
    for (const auto& layout : audioLayouts)
        if (layout.id == id)
            return &layout;
    return nullptr;
}
} // namespace sorvel::clap
