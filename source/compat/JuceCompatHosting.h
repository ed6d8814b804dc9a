#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** Plug-in hosting calls that differ between JUCE 7 and JUCE 8 (a sibling of JuceCompatGui.h),
    for the programs that load Sorvel as a host would. */
namespace sorvel::compat
{
inline void addDefaultFormats (juce::AudioPluginFormatManager& manager)
{
#if JUCE_VERSION >= 0x08000b
    juce::addDefaultFormatsToManager (manager); // 8.0.11 moved it out of the manager
#else
    manager.addDefaultFormats();
#endif
}
} // namespace sorvel::compat
