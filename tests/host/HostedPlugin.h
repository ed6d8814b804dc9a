#pragma once

// Loading a built plug-in bundle as a host does, through JUCE's VST3 and LV2 hosting, and the
// small things a host checks of what comes back: clean samples, exact bits, the plug-in's own state
// inside what the host saves.

#include "ReferenceSignalPath.h"
#include "compat/JuceCompatHosting.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <ostream>

namespace sorvel::test
{
struct Format
{
    const char* label; // how the tests name it
    const char* name;  // JUCE's name for the format
    const char* bundle;
    const char* identifier; // what the format's scanner is given: a VST3 path, an LV2 plug-in URI

    /** The parameter ID JUCE's hosting reports for one of ours: VST3 the hash of the string ID, LV2
        the port's symbol, 1.1's LV2 plug-in the patch property's URI. */
    juce::String hostedParameterId (const char* id) const
    {
        if (juce::String (name) == "VST3")
            return juce::String (juce::String (id).hashCode() & 0x7fffffff);
        if (juce::String (identifier) == SORVEL_LV2_LEGACY_URI)
            return juce::String ("des:") + SORVEL_LV2_LEGACY_URI + ":" + id;
        return juce::String ("sym:") + id;
    }
};

/** How GoogleTest names a format in test lists and failures (not as a dump of the struct's bytes). */
inline void PrintTo (const Format& format, std::ostream* out) { *out << format.label; }

/** One built bundle, found and loaded through JUCE's hosting of its format. */
class HostedPlugin
{
public:
    explicit HostedPlugin (const Format& f) : format (f)
    {
        sorvel::compat::addDefaultFormats (formatManager);
        for (auto* candidate : formatManager.getFormats())
        {
            if (candidate->getName() != format.name)
                continue;
            // LV2 hosts know plug-ins by URI once the bundle's folder has been scanned.
            candidate->searchPathsForPlugins (juce::FileSearchPath (juce::File (format.bundle).getParentDirectory().getFullPathName()),
                                              false, false);
            candidate->findAllTypesForFile (types, format.identifier);
        }
    }

    bool isVst3() const { return juce::String (format.name) == "VST3"; }

    std::unique_ptr<juce::AudioPluginInstance> load (double sampleRate = 48000.0, int blockSize = 512)
    {
        if (types.size() != 1)
        {
            ADD_FAILURE() << "no single plug-in found in " << format.bundle;
            return {};
        }
        juce::String error;
        auto instance = formatManager.createPluginInstance (*types[0], sampleRate, blockSize, error);
        EXPECT_NE (instance, nullptr) << error;
        // Prepared as a host prepares before anything else: JUCE's LV2 hosting makes a new instance
        // at every prepare, from the ports as they were at the last block, so a parameter set after
        // this reaches the plug-in with the next block (see runOneBlock), not through a new prepare.
        if (instance != nullptr)
            instance->prepareToPlay (sampleRate, blockSize);
        return instance;
    }

    /** The plug-in's own parameters by index 0..3, found by name: the wrappers add a bypass parameter
        of their own (after the four in VST3, before them in LV2). */
    static juce::AudioProcessorParameter& param (juce::AudioPluginInstance& p, int index)
    {
        static const char* names[] = { "Cutoff", "Resonance", "Mix", "Output" };
        for (auto* parameter : p.getParameters())
            if (parameter->getName (64) == names[index])
                return *parameter;
        ADD_FAILURE() << "no parameter named " << names[index];
        return *p.getParameters()[index];
    }

    /** Settings every parameter holds exactly, given as a user would type them into a VST3 host, as
        the LV2's port values (Hz, Q, percent, dB, as the editor shows them) and as 1.1's patch
        properties (the parameters' own units). They reach an LV2 plug-in with its next block. */
    static constexpr RawParameters settings { 2500.0f, 0.2f, 0.7f, 0.5f };

    void applySettings (juce::AudioPluginInstance& p) const
    {
        const char* vst3Text[] = { "2500", "2.5", "70", "-6" };
        const char* portText[] = { "2500", "2.5", "70", "-6.0206" };
        const float propertyValues[] = { settings.cutoff, settings.resonance, settings.mix, settings.output };
        const bool legacy = juce::String (format.identifier) == SORVEL_LV2_LEGACY_URI;
        for (int index = 0; index < 4; ++index)
        {
            auto& parameter = param (p, index);
            const auto text = isVst3() ? juce::String (vst3Text[index])
                                       : (legacy ? juce::String (propertyValues[index]) : juce::String (portText[index]));
            parameter.setValueNotifyingHost (parameter.getValueForText (text));
        }
    }

    const Format format;
    juce::AudioPluginFormatManager formatManager;
    juce::OwnedArray<juce::PluginDescription> types;
};

/** Parameter changes reach an LV2 plug-in with its next run, so a block is processed as a host would
    (the instance is prepared by HostedPlugin::load). */
inline void runOneBlock (juce::AudioPluginInstance& p)
{
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
}

/** Finite and free of subnormals: what a host may expect of every output sample. */
inline bool clean (const juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const float s = buffer.getSample (c, i);
            if (! std::isfinite (s) || (s != 0.0f && std::abs (s) < std::numeric_limits<float>::min()))
                return false;
        }
    return true;
}

inline void fillWithNoise (juce::AudioBuffer<float>& buffer, juce::Random& random)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (c, i, random.nextFloat() - 0.5f);
}

inline std::uint32_t bitsOf (float f)
{
    std::uint32_t b;
    std::memcpy (&b, &f, sizeof b);
    return b;
}

/** The plug-in's own state, taken out of what a VST3 host saves: JUCE's hosting keeps the component's
    stream as text in an XML wrapper, and JUCE's plug-in wrapper appends a private trailer to it. */
inline juce::MemoryBlock ownStateFromVst3 (const juce::MemoryBlock& hostState)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    if (xml == nullptr || xml->getChildByName ("IComponent") == nullptr)
        return {};
    juce::MemoryBlock stream;
    stream.fromBase64Encoding (xml->getChildByName ("IComponent")->getAllSubText());

    // ... own state | int64 0 | private data | int64 size of private data | "JUCEPrivateData"
    const juce::String magic ("JUCEPrivateData");
    const auto magicSize = (size_t) magic.length();
    const auto* bytes = static_cast<const char*> (stream.getData());
    if (stream.getSize() < magicSize + 16 || juce::String (bytes + stream.getSize() - magicSize, magicSize) != magic)
        return {};
    std::int64_t privateSize = 0;
    std::memcpy (&privateSize, bytes + stream.getSize() - magicSize - 8, 8);
    const auto ownSize = (std::int64_t) stream.getSize() - (std::int64_t) magicSize - 16 - privateSize;
    return ownSize > 0 ? juce::MemoryBlock (bytes, (size_t) ownSize) : juce::MemoryBlock();
}

/** The plug-in's own state, taken out of the Turtle preset JUCE's LV2 hosting writes: JUCE's LV2
    wrapper stores it as one text property, in JUCE's base-64 form. */
inline juce::MemoryBlock ownStateFromLv2 (const juce::MemoryBlock& hostState)
{
    const auto turtle = hostState.toString();
    const auto property = turtle.fromFirstOccurrenceOf (":StateString>", false, false)
                              .fromFirstOccurrenceOf ("\"", false, false)
                              .upToFirstOccurrenceOf ("\"", false, false);
    juce::MemoryBlock own;
    if (property.isEmpty() || ! own.fromBase64Encoding (property))
        return {};
    return own;
}
/** The value the Turtle preset JUCE's LV2 hosting writes holds for one port (the host saves every
    control port's value), or NaN. */
inline float portValueFromLv2 (const juce::MemoryBlock& hostState, const char* symbol)
{
    const auto afterSymbol = hostState.toString().fromFirstOccurrenceOf (juce::String ("lv2:symbol \"") + symbol + "\"", false, false);
    const auto value = afterSymbol.fromFirstOccurrenceOf ("pset:value", false, false).trimStart();
    if (afterSymbol.isEmpty() || value.isEmpty())
        return std::numeric_limits<float>::quiet_NaN();
    return value.initialSectionContainingOnly ("0123456789.-+eE").getFloatValue();
}
} // namespace sorvel::test
