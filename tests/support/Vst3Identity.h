#pragma once

#include <cstdint>
#include <vector>

/** What Sorvel's VST3 module publishes about itself through its factory, for the VST3 hosts of our
    own on the SDK's interface headers (Linux and Windows). The SDK string is not here: it is the
    one of the SDK that the build's JUCE bundles (SORVEL_VST3_SDK_VERSION, from the build). */
namespace sorvel::test::vst3
{
/** A four-character code read as a big-endian 32-bit word. */
constexpr std::uint32_t fourCC (const char* c)
{
    return ((std::uint32_t) (unsigned char) c[0] << 24) | ((std::uint32_t) (unsigned char) c[1] << 16)
         | ((std::uint32_t) (unsigned char) c[2] << 8) | (std::uint32_t) (unsigned char) c[3];
}

constexpr const char* name = "Sorvel";
constexpr const char* vendor = "quillane";
constexpr std::int32_t unicodeFactoryFlags = 16;
constexpr std::int32_t manyInstances = 0x7FFFFFFF;

struct Class
{
    const char* category;
    std::uint32_t id[4];
    const char* subCategories;
};

constexpr Class processorClass { "Audio Module Class", { 0xABCDEF01, 0x9182FAEB, fourCC ("Qlan"), fourCC ("Srvl") }, "Fx|Filter" };
constexpr Class controllerClass { "Component Controller Class", { 0xABCDEF01, 0x1234ABCD, fourCC ("Qlan"), fourCC ("Srvl") }, "Fx|Filter" };

/** JUCE's VST3 wrapper from 7.0.6 up to 8.0.8 publishes a third class after these two, through which
    a host learns which older plug-ins this one may replace in a project (JUCE 8.0.9 stopped). */
constexpr Class compatibilityClass { "Plugin Compatibility Class", { 0xABCDEF01, 0xC0DEF00D, fourCC ("Qlan"), fourCC ("Srvl") }, "" };
constexpr bool publishesCompatibilityClass (int juceVersion) { return juceVersion >= 0x070006 && juceVersion < 0x080009; }

/** The classes a JUCE version's factory publishes, in order. */
inline std::vector<const Class*> classesPublishedBy (int juceVersion)
{
    std::vector<const Class*> classes { &processorClass, &controllerClass };
    if (publishesCompatibilityClass (juceVersion))
        classes.push_back (&compatibilityClass);
    return classes;
}

/** JUCE from 7.0.6 on writes the factory's description into the bundle as
    Contents/Resources/moduleinfo.json, which hosts read instead of loading the module. */
constexpr bool writesModuleInfo (int juceVersion) { return juceVersion >= 0x070006; }
} // namespace sorvel::test::vst3
