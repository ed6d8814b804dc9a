#pragma once

// Where the plug-in's JUCE objects live, per platform: the one place that says so.
//
// On Linux a CLAP host calls the plug-in from threads of its own and runs no JUCE message loop;
// JUCE's Linux event loop cannot be driven from the host's posix-fd and timer support without
// reaching into JUCE's internals. So the plug-in's JUCE objects live on the binary's own message
// thread (the one the LV2 uses, shared by every instance), and every call that touches them is
// marshalled there. On Windows and macOS the host's main thread is the GUI thread, where JUCE's
// message loop runs inside the host's: calls run directly, as in JUCE's own plug-in wrappers.

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_LINUX || JUCE_BSD
 #include "wrappers/MessageThread.h"
#endif

#include <utility>

namespace sorvel::clap
{
#if JUCE_LINUX || JUCE_BSD
/** JUCE's process-wide set-up, and the message thread every instance in the binary shares. */
struct JuceRuntime
{
    wrappers::JuceRuntime runtime;

    /** Runs f where JUCE's objects live and returns when it has run. */
    template <typename Function>
    static void call (Function&& f) { wrappers::MessageThread::call (std::forward<Function> (f)); }

    static constexpr bool hasOwnThread = true;
};
#else
struct JuceRuntime
{
    juce::ScopedJuceInitialiser_GUI initialiser;

    template <typename Function>
    static void call (Function&& f) { f(); }

    static constexpr bool hasOwnThread = false;
};
#endif
} // namespace sorvel::clap
