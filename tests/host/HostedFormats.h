#pragma once

// The bundles the harness hosts, each format's test cases (Hosted) run on every one of them.

#include "HostedPlugin.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace sorvel::test
{
// The bundles from the build tree, unless the environment names others: SORVEL_VST3_BUNDLE and
// SORVEL_LV2_BUNDLE installed ones (the package checks load what the package put in the system's
// folders), SORVEL_HOSTED_BUILD another build folder of this source, whose bundles get the same checks
// (the JUCE 7 build's, hosted by this build's harness).
inline std::string bundlePath (const char* variable, const char* built)
{
    if (const char* named = std::getenv (variable); named != nullptr && *named != 0)
        return named;
    if (const char* other = std::getenv ("SORVEL_HOSTED_BUILD"); other != nullptr && *other != 0)
        return juce::String (built).replace (SORVEL_BUILD_DIR, other).toStdString();
    return built;
}

inline const std::string vst3BundlePath = bundlePath ("SORVEL_VST3_BUNDLE", SORVEL_VST3_BUNDLE);
inline const char* const vst3Bundle = vst3BundlePath.c_str();

#if defined(SORVEL_LV2_BUNDLE) // LV2 is built on Linux only
inline const std::string lv2BundlePath = bundlePath ("SORVEL_LV2_BUNDLE", SORVEL_LV2_BUNDLE);
inline const char* const lv2Bundle = lv2BundlePath.c_str();
#endif

inline const Format formats[] = {
    { "VST3", "VST3", vst3Bundle, vst3Bundle },
#if defined(SORVEL_LV2_BUNDLE)
    { "LV2", "LV2", lv2Bundle, SORVEL_LV2_URI },
    // The plug-in as 1.1 published it, which projects saved with 1.1 load: the same checks, through
    // its patch properties.
    { "LV2_1_1", "LV2", lv2Bundle, SORVEL_LV2_LEGACY_URI },
#endif
};

/** A case run on each format's bundle (instantiated once, in HostHarnessTests.cpp). */
class Hosted : public ::testing::TestWithParam<Format>, protected HostedPlugin
{
protected:
    Hosted() : HostedPlugin (GetParam()) {}
    void SetUp() override { ASSERT_EQ (types.size(), 1) << "no single plug-in found in " << GetParam().bundle; }
};
} // namespace sorvel::test
