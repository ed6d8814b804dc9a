#pragma once

#include <clap/clap.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

namespace juce
{
class AudioProcessor;
}

namespace sorvel
{
class EmbeddedEditor;
namespace wrappers
{
class HostKeys;
}
}

namespace sorvel::clap
{
/** The plug-in's editor as a CLAP host shows it (clap.gui): embedded in a window of the host's, in
    the platform's one window system (X11, win32, cocoa), never floating.

    The host calls every function here on its main thread. The editor's window lives where JUCE's
    objects do (JuceRuntime): on Linux the binary's own message thread, so every call is carried
    there and back. What the editor asks of the host (a new size, when its corner is dragged) arises
    on that thread and is passed on from the host's main thread: at the host's on_main_thread
    callback, which the plug-in requests, or at its timer, where the host offers timer-support
    (some hosts, Qtractor 0.9 among them, never answer request_callback).

    Sizes to and from the host are in its pixels, drawn at its scale (set_scale; on macOS, where
    sizes are in points, the system scales); without one, on Linux, the desktop's. JUCE stays behind
    this header. */
class Gui
{
public:
    Gui (const clap_host*, juce::AudioProcessor&);
    ~Gui();

    /** The one window system of the platform, embedded. */
    static const char* api() noexcept;
    static bool isApiSupported (const char* api, bool floating) noexcept;
    static bool getResizeHints (clap_gui_resize_hints*) noexcept;

    /** False for what is not supported, and while an editor is open (an editor has one owner). */
    bool create (const char* api, bool floating);
    void destroy();
    bool isCreated() const noexcept { return window != nullptr; }

    bool setScale (double);
    bool getSize (std::uint32_t* width, std::uint32_t* height) const;
    bool adjustSize (std::uint32_t* width, std::uint32_t* height) const;
    bool setSize (std::uint32_t width, std::uint32_t height);
    bool setParent (const clap_window*);
    bool setVisible (bool);

    /** On the host's main thread: tells the host what the editor asked for since the last call. */
    void onMainThread();
    void onTimer (clap_id);

    /** How often, where the host has timers, the editor's requests are looked for. */
    static constexpr std::uint32_t timerPeriodMs = 50;

private:
    void editorResized (int width, int height) noexcept;
    double openingScale() const;

    const clap_host* const host;
    const clap_host_gui* hostGui = nullptr;
    const clap_host_timer_support* hostTimers = nullptr;
    juce::AudioProcessor& processor;

    std::unique_ptr<EmbeddedEditor> window; // made, used and destroyed where JUCE's objects live
    std::unique_ptr<wrappers::HostKeys> hostKeys; // X11: the keys the editor does not use go on to the host
    std::optional<double> hostScale;
    std::optional<clap_id> timer;
    std::uint32_t hostWidth = 0, hostHeight = 0; // the size the host has, in its pixels
    std::uint32_t sizesFromHost = 0;              // set_size calls, counted

    /** A size the editor took itself, for the host to hear of (width in the upper half), or 0. */
    std::atomic<std::uint64_t> requestedSize { 0 };
};
} // namespace sorvel::clap
