// The editor's side of the CLAP plug-in, in one translation unit (each that includes JUCE takes seconds to
// compile): its window in the host's (Gui, clap.gui) and its edits on their way to the host (EditorEdits).

#include "clap/ClapGui.h"
#include "clap/EditorEdits.h"

#include "PluginEditor.h"
#include "clap/ClapParameters.h"
#include "clap/JuceThread.h"
#include "util/ExactCompare.h"
#include "window/EmbeddedEditor.h"
#include "wrappers/HostKeys.h"
#include "window/X11Desktop.h"

#include <algorithm>
#include <cstring>

namespace sorvel::clap
{
// EditorEdits: the editor's edits, on their way to the host.

EditorEdits::EditorEdits (LowPassAudioProcessor& p, wrappers::HostParameters& hp, void (*wakeHost) (void*), void* context)
    : processor (p), parameters (hp), wake (wakeHost), wakeContext (context)
{
    for (std::size_t i = 0; i < count; ++i)
    {
        editorValue[i] = parameters.plainValue (i);
        hostValue[i] = editorValue[i];
    }
    processor.addListener (this);
}

EditorEdits::~EditorEdits() { processor.removeListener (this); }

// The editor works on the message thread, where the host's values and restored states also reach the
// processor's listeners, marked as the host's (HostParameters). The rest is the editor's own.
std::optional<std::size_t> EditorEdits::editedIndex (juce::AudioProcessor* p, int index) const
{
    if (! juce::MessageManager::existsAndIsCurrentThread() || parameters.isPassingOnHostValues())
        return std::nullopt;
    if (index < 0 || index >= p->getParameters().size())
        return std::nullopt;
    return parameters.indexOf (p->getParameters()[index]);
}

void EditorEdits::audioProcessorParameterChanged (juce::AudioProcessor* p, int index, float normalised)
{
    if (const auto i = editedIndex (p, index))
        if (auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (p->getParameters()[index]))
        {
            const float plain = parameter->convertFrom0to1 (normalised);
            editorValue[*i] = plain;
            push ({ Edit::value, (std::uint8_t) *i, plain });
        }
}

void EditorEdits::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor* p, int index)
{
    if (const auto i = editedIndex (p, index))
    {
        hold (*i);
        editorGestureOpen[*i] = true;
        push ({ Edit::gestureBegin, (std::uint8_t) *i, 0.0f });
    }
}

void EditorEdits::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor* p, int index)
{
    if (const auto i = editedIndex (p, index))
    {
        editorGestureOpen[*i] = false;
        push ({ Edit::gestureEnd, (std::uint8_t) *i, 0.0f });
    }
}

void EditorEdits::push (Edit edit) noexcept
{
    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    fifo.prepareToWrite (1, start1, size1, start2, size2);
    if (size1 == 1)
    {
        ring[(std::size_t) start1] = edit;
        fifo.finishedWrite (1);
    }
    else
    {
        overflowed = true;
    }
    if (! hostProcessing && wake != nullptr)
        wake (wakeContext);
}

/** The one place the editor's hold on a parameter is taken and released: from each gesture's begin to
    the host's having its end, so that overlapping gestures (a control grabbed again before the host
    had the first end) hold it until the last end. */
void EditorEdits::hold (std::size_t index) noexcept { parameters.holdForEditor (index); }

void EditorEdits::release (std::size_t index) noexcept { parameters.releaseForEditor (index); }

bool EditorEdits::send (const clap_output_events* out, const Edit& edit) noexcept
{
    if (out == nullptr || out->try_push == nullptr)
        return false;
    const auto index = (std::size_t) edit.index;
    const auto id = clapIdOf (index);
    const clap_event_header header { 0, 0, CLAP_CORE_EVENT_SPACE_ID, 0, 0 };
    if (edit.kind == Edit::value)
    {
        clap_event_param_value event {};
        event.header = header;
        event.header.size = sizeof event;
        event.header.type = CLAP_EVENT_PARAM_VALUE;
        event.param_id = id;
        event.note_id = event.port_index = event.channel = event.key = -1;
        event.value = (double) wrappers::controlPorts[index].toPort (edit.plainValue);
        if (! out->try_push (out, &event.header))
            return false;
        hostValue[index] = edit.plainValue;
        return true;
    }
    const bool begins = edit.kind == Edit::gestureBegin;
    // A gesture the host has open is not opened again, nor one it does not have closed; each end the
    // editor made still ends the hold its begin took.
    if (begins == hostGestureOpen[index])
    {
        if (! begins)
            release (index);
        return true;
    }
    clap_event_param_gesture event {};
    event.header = header;
    event.header.size = sizeof event;
    event.header.type = begins ? CLAP_EVENT_PARAM_GESTURE_BEGIN : CLAP_EVENT_PARAM_GESTURE_END;
    event.param_id = id;
    if (! out->try_push (out, &event.header))
        return false;
    hostGestureOpen[index] = begins;
    if (! begins)
        release (index);
    return true;
}

/** After edits were lost to a full ring: brings the host to the editor's latest values and gestures. */
bool EditorEdits::catchUp (const clap_output_events* out) noexcept
{
    for (std::size_t i = 0; i < count; ++i)
    {
        const float latest = editorValue[i];
        if (! exactlyEquals (latest, hostValue[i]))
        {
            if (! hostGestureOpen[i] && ! send (out, { Edit::gestureBegin, (std::uint8_t) i, 0.0f }))
                return false;
            if (! send (out, { Edit::value, (std::uint8_t) i, latest }))
                return false;
        }
        const bool open = editorGestureOpen[i];
        if (open != hostGestureOpen[i] && ! send (out, { open ? Edit::gestureBegin : Edit::gestureEnd, (std::uint8_t) i, 0.0f }))
            return false;
        // Ends lost with the edits never released their holds, and the gestures made here took none.
        parameters.resetEditorHold (i, open);
    }
    return true;
}

void EditorEdits::emit (const clap_output_events* out) noexcept
{
    while (fifo.getNumReady() > 0)
    {
        int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
        fifo.prepareToRead (1, start1, size1, start2, size2);
        if (size1 < 1 || ! send (out, ring[(std::size_t) start1]))
            return;
        fifo.finishedRead (1);
    }
    if (overflowed.exchange (false))
        catchingUp = true;
    if (catchingUp && catchUp (out))
        catchingUp = false;
}

bool EditorEdits::hasPending() const noexcept { return fifo.getNumReady() > 0 || overflowed || catchingUp; }

// Gui: the editor's window in the host's.

namespace
{
/** A host's size as the window takes it (EmbeddedEditor::largestSide): CLAP's unsigned sides, within int. */
int toPixels (std::uint32_t hostPixels) noexcept
{
    return (int) std::clamp<std::uint32_t> (hostPixels, 1, (std::uint32_t) EmbeddedEditor::largestSide);
}

std::uint64_t packSize (int width, int height) noexcept
{
    return ((std::uint64_t) (std::uint32_t) width << 32) | (std::uint32_t) height;
}
} // namespace

Gui::Gui (const clap_host* h, juce::AudioProcessor& p) : host (h), processor (p)
{
    if (host != nullptr && host->get_extension != nullptr)
    {
        hostGui = static_cast<const clap_host_gui*> (host->get_extension (host, CLAP_EXT_GUI));
        hostTimers = static_cast<const clap_host_timer_support*> (host->get_extension (host, CLAP_EXT_TIMER_SUPPORT));
    }
}

Gui::~Gui() { destroy(); }

const char* Gui::api() noexcept
{
#if JUCE_WINDOWS
    return CLAP_WINDOW_API_WIN32;
#elif JUCE_MAC
    return CLAP_WINDOW_API_COCOA;
#else
    return CLAP_WINDOW_API_X11;
#endif
}

bool Gui::isApiSupported (const char* name, bool floating) noexcept
{
    // The editor lives inside the host's window: a floating one of its own would be a second way
    // to place, size and close it, for no host that cannot embed.
    return ! floating && name != nullptr && std::strcmp (name, api()) == 0;
}

bool Gui::getResizeHints (clap_gui_resize_hints* hints) noexcept
{
    if (hints == nullptr)
        return false;
    // Any size is taken (the panel keeps its proportions in the middle); these are the sizes it fills.
    *hints = {};
    hints->can_resize_horizontally = hints->can_resize_vertically = true;
    hints->preserve_aspect_ratio = true;
    hints->aspect_ratio_width = (std::uint32_t) LowPassFilterGUI::designWidth;
    hints->aspect_ratio_height = (std::uint32_t) LowPassFilterGUI::designHeight;
    return true;
}

double Gui::openingScale() const
{
    if (hostScale)
        return *hostScale;
    // X11 hosts may say no scale; the desktop's is what its other programs draw at. Elsewhere this is
    // 1: a Windows host that says none gets the editor at its own size in pixels.
    return x11::desktopScale();
}

bool Gui::create (const char* name, bool floating)
{
    if (! isApiSupported (name, floating) || window != nullptr)
        return false;
    const double scale = openingScale(); // read here: it asks the X server
    JuceRuntime::call ([this, scale] {
        window = EmbeddedEditor::create (processor, scale);
        if (window == nullptr)
            return;
        window->onResize = [this] (juce::Point<int> size) { editorResized (size.x, size.y); };
        const auto size = window->getSize();
        hostWidth = (std::uint32_t) size.x;
        hostHeight = (std::uint32_t) size.y;
    });
    if (window == nullptr)
        return false;
    std::uint32_t id = CLAP_INVALID_ID;
    if (hostTimers != nullptr && hostTimers->register_timer != nullptr && hostTimers->register_timer (host, timerPeriodMs, &id))
        timer = id;
    return true;
}

void Gui::destroy()
{
    if (timer && hostTimers->unregister_timer != nullptr)
        hostTimers->unregister_timer (host, *timer);
    timer.reset();
    requestedSize = 0;
    if (window != nullptr)
        JuceRuntime::call ([this] {
            hostKeys.reset();
            window.reset(); // ends a drag still open: its gesture's end goes to the host
        });
}

bool Gui::setScale (double scale)
{
#if JUCE_MAC
    juce::ignoreUnused (scale);
    return false; // sizes are in points, and the system draws them at the display's density
#else
    if (! EmbeddedEditor::isUsableScale (scale))
        return false;
    hostScale = scale;
    if (window != nullptr)
        JuceRuntime::call ([this, scale] {
            window->setScale (scale);
            // The size in the host's pixels changes with it; a host embedding the window already hears.
            if (window->getWindowHandle() != nullptr)
                editorResized (window->getSize().x, window->getSize().y);
        });
    return true;
#endif
}

bool Gui::getSize (std::uint32_t* width, std::uint32_t* height) const
{
    if (window == nullptr || width == nullptr || height == nullptr)
        return false;
    JuceRuntime::call ([&] {
        const auto size = window->getSize();
        *width = (std::uint32_t) size.x;
        *height = (std::uint32_t) size.y;
    });
    return true;
}

bool Gui::adjustSize (std::uint32_t* width, std::uint32_t* height) const
{
    if (window == nullptr || width == nullptr || height == nullptr)
        return false;
    JuceRuntime::call ([&] {
        const auto fitted = window->fitSize ({ toPixels (*width), toPixels (*height) });
        *width = (std::uint32_t) fitted.x;
        *height = (std::uint32_t) fitted.y;
    });
    return true;
}

bool Gui::setSize (std::uint32_t width, std::uint32_t height)
{
    if (window == nullptr)
        return false;
    // Whatever the host gives, the editor takes: the panel shows in the middle, at its proportions.
    JuceRuntime::call ([&] { window->setSize ({ toPixels (width), toPixels (height) }); });
    hostWidth = width;
    hostHeight = height;
    ++sizesFromHost;
    return true;
}

bool Gui::setParent (const clap_window* parent)
{
    if (window == nullptr || parent == nullptr || parent->api == nullptr || std::strcmp (parent->api, api()) != 0)
        return false;
#if JUCE_WINDOWS
    void* const handle = parent->win32;
#elif JUCE_MAC
    void* const handle = parent->cocoa;
#else
    void* const handle = reinterpret_cast<void*> ((std::uintptr_t) parent->x11);
#endif
    if (handle == nullptr)
        return false;
    JuceRuntime::call ([this, handle] {
        window->attachTo (handle);
        hostKeys = std::make_unique<wrappers::HostKeys> (window->getEditor(), (unsigned long) reinterpret_cast<std::uintptr_t> (handle));
    });
    return true;
}

bool Gui::setVisible (bool visible)
{
    if (window == nullptr)
        return false;
    JuceRuntime::call ([this, visible] { window->setVisible (visible); });
    return true;
}

/** Where JUCE's objects live: the editor took a size of its own. */
void Gui::editorResized (int width, int height) noexcept
{
    requestedSize = packSize (width, height);
    if (host != nullptr && host->request_callback != nullptr)
        host->request_callback (host);
}

void Gui::onMainThread()
{
    const auto requested = requestedSize.exchange (0);
    if (requested == 0 || window == nullptr)
        return;
    const auto width = (std::uint32_t) (requested >> 32), height = (std::uint32_t) (requested & 0xffffffffu);
    if (width == hostWidth && height == hostHeight)
        return;
    const auto sizesBefore = sizesFromHost;
    if (hostGui != nullptr && hostGui->request_resize != nullptr && hostGui->request_resize (host, width, height))
    {
        // Accepted; a host that set a size of its own meanwhile (from inside its answer) has that one.
        if (sizesFromHost == sizesBefore)
        {
            hostWidth = width;
            hostHeight = height;
        }
        return;
    }
    // The host keeps its size: so does the window, the panel fitted to it again.
    JuceRuntime::call ([this] { window->setSize ({ (int) hostWidth, (int) hostHeight }); });
}

void Gui::onTimer (clap_id id)
{
    if (timer && id == *timer)
        onMainThread();
}
} // namespace sorvel::clap

#if JUCE_WINDOWS
// JUCE registers its window classes under the module it is told of: this DLL, as in JUCE's own plug-in
// wrappers, not the host's program (the DLL's types, without windows.h and its macros here).
extern "C" int __stdcall DllMain (void* instance, unsigned long reason, void*);
extern "C" int __stdcall DllMain (void* instance, unsigned long reason, void*)
{
    constexpr unsigned long processAttach = 1; // DLL_PROCESS_ATTACH
    if (reason == processAttach)
        juce::Process::setCurrentModuleInstanceHandle (instance);
    return 1;
}
#endif
