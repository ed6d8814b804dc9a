#pragma once

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <thread>

namespace sorvel::wrappers
{
/** The JUCE message loop of the plug-in's binary, on a thread of its own.

    An LV2 host calls the plug-in and its UI from threads it owns and never runs our message loop, yet
    the processor's timers, the editor's windows and its repaints need one. Every plug-in and UI
    instance in the process holds this through a juce::SharedResourcePointer, so the thread starts with
    the first of them and ends with the last. Work that must run on it goes through call().

    The thread runs MessageManager::runDispatchLoop(), which on Linux also serves the X11 connection
    of the editor's windows. */
class MessageThread
{
public:
    MessageThread()
    {
        juce::WaitableEvent started;
        thread = std::thread ([&started] {
            juce::Thread::setCurrentThreadName ("Sorvel message thread");
            auto* manager = juce::MessageManager::getInstance();
            manager->setCurrentThreadAsMessageThread();
            started.signal();
            manager->runDispatchLoop();
        });
        started.wait();
    }

    ~MessageThread()
    {
        juce::MessageManager::getInstance()->stopDispatchLoop();
        thread.join();
    }

    /** Runs f on the message thread and returns when it has run (at once when already there). */
    template <typename Function>
    static void call (Function&& f)
    {
        auto* manager = juce::MessageManager::getInstance();
        if (manager->isThisTheMessageThread())
        {
            f();
            return;
        }
        manager->callFunctionOnMessageThread ([] (void* context) -> void* {
            (*static_cast<Function*> (context)) ();
            return nullptr;
        }, &f);
    }

private:
    std::thread thread;

    JUCE_DECLARE_NON_COPYABLE (MessageThread)
};

/** What every plug-in or UI instance holds: JUCE's process-wide set-up, then the message thread. */
struct JuceRuntime
{
    juce::ScopedJuceInitialiser_GUI initialiser;
    juce::SharedResourcePointer<MessageThread> messageThread;
};
} // namespace sorvel::wrappers
