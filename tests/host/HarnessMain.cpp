// The host harness's program: a home of its own, the desktop's atoms, JUCE's message thread, and the
// sanitizer's runtime where the hosted build needs one.

#include "BareXServer.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#if JUCE_LINUX
 #include <unistd.h>
#endif

#if JUCE_LINUX
// The bundles of a sanitizer build leave the sanitizer's runtime to their host, and it must be loaded
// before anything else: where the hosted build names one, the harness starts again with it preloaded.
static void startAgainWithTheHostedBuildsSanitizerRuntime (char** argv)
{
    const char* hosted = std::getenv ("SORVEL_HOSTED_BUILD");
    if (hosted == nullptr || *hosted == 0)
        return;
    std::ifstream note (std::string (hosted) + "/sanitizer-runtime.txt");
    std::string runtime;
    if (! std::getline (note, runtime) || runtime.empty())
        return;
    if (const char* preloaded = std::getenv ("LD_PRELOAD"); preloaded != nullptr && std::string (preloaded).find (runtime) != std::string::npos)
        return;
    setenv ("LD_PRELOAD", runtime.c_str(), 1);
    execv ("/proc/self/exe", argv);
    std::perror ("sorvel_host_tests: starting again with the hosted build's sanitizer runtime");
    std::exit (1);
}
#endif

int main (int argc, char** argv)
{
#if JUCE_LINUX
    startAgainWithTheHostedBuildsSanitizerRuntime (argv);

    // A home of its own, so that copies installed in ~/.vst3 or ~/.lv2 cannot stand in for the build.
    // (Windows hosts find plug-ins by the path they are given, as here, or in Common Files.)
    const auto home = juce::File::createTempFile ("sorvel-host-home");
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    const DesktopAtoms atoms;
#endif

    testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const auto result = RUN_ALL_TESTS();
#if JUCE_LINUX
    home.deleteRecursively();
#endif
    return result;
}
