#pragma once

// The host's side of the CLAP, played by the tests: the host's own functions and extensions (params
// with request_flush and rescan, log, thread-check, gui, timer-support), event lists in and out, and
// the state streams, including streams that move one byte at a time or fail. Plain C++ on the CLAP
// headers.

#include "HostWindow.h"

#include <clap/clap.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace sorvel::test
{
class TestHost
{
public:
    TestHost()
    {
        host.host_data = this;
        host.get_extension = extension;
        host.request_restart = [] (const clap_host*) {};
        host.request_process = [] (const clap_host*) {};
        host.request_callback = [] (const clap_host* h) { ++self (h).callbackRequests; };
    }

    const clap_host* get() const { return &host; }

    bool offersExtensions = true;
    bool offersTimers = true;
    bool onMainThread = true; // what thread-check answers
    int flushRequests = 0, rescans = 0;
    std::vector<std::string> logged;

    // The gui: request_callback may come from any thread, the rest on the host's main thread (the one
    // that made this host), which is checked.
    std::atomic<int> callbackRequests { 0 };
    struct Size
    {
        std::uint32_t width, height;
        bool operator== (const Size& o) const { return width == o.width && height == o.height; }
        friend std::ostream& operator<< (std::ostream& out, const Size& s) { return out << s.width << " x " << s.height; }
    };
    std::vector<Size> resizesRequested;
    bool acceptsResizes = true;
    std::function<void (Size)> onResizeRequest; // what the host does on accepting one, if anything
    std::vector<std::uint32_t> timerPeriods; // of the timers registered and not unregistered, by id
    int timersRegistered = 0, timersUnregistered = 0;
    int callsOffTheMainThread = 0;

private:
    static TestHost& self (const clap_host* h) { return *static_cast<TestHost*> (h->host_data); }

    /** For the host's functions that only its main thread may call. */
    static TestHost& onMain (const clap_host* h)
    {
        auto& me = self (h);
        if (std::this_thread::get_id() != me.mainThread)
            ++me.callsOffTheMainThread;
        return me;
    }

    static const void* extension (const clap_host* h, const char* id)
    {
        static const clap_host_params params {
            [] (const clap_host* hh, clap_param_rescan_flags) { ++self (hh).rescans; },
            [] (const clap_host*, clap_id, clap_param_clear_flags) {},
            [] (const clap_host* hh) { ++self (hh).flushRequests; },
        };
        static const clap_host_log log { [] (const clap_host* hh, clap_log_severity, const char* message) {
            self (hh).logged.emplace_back (message);
        } };
        static const clap_host_thread_check threadCheck {
            [] (const clap_host* hh) { return self (hh).onMainThread; },
            [] (const clap_host* hh) { return ! self (hh).onMainThread; },
        };
        static const clap_host_gui gui {
            [] (const clap_host*) {},
            [] (const clap_host* hh, std::uint32_t width, std::uint32_t height) {
                auto& me = onMain (hh);
                me.resizesRequested.push_back ({ width, height });
                if (me.acceptsResizes && me.onResizeRequest)
                    me.onResizeRequest ({ width, height });
                return me.acceptsResizes;
            },
            [] (const clap_host*) { return false; },
            [] (const clap_host*) { return false; },
            [] (const clap_host*, bool) {},
        };
        static const clap_host_timer_support timers {
            [] (const clap_host* hh, std::uint32_t period, clap_id* timer) {
                auto& me = onMain (hh);
                *timer = (clap_id) me.timerPeriods.size();
                me.timerPeriods.push_back (period);
                ++me.timersRegistered;
                return true;
            },
            [] (const clap_host* hh, clap_id timer) {
                auto& me = onMain (hh);
                if (timer >= me.timerPeriods.size() || me.timerPeriods[timer] == 0)
                    return false;
                me.timerPeriods[timer] = 0;
                ++me.timersUnregistered;
                return true;
            },
        };
        if (! self (h).offersExtensions || id == nullptr)
            return nullptr;
        if (std::strcmp (id, CLAP_EXT_GUI) == 0)
            return &gui;
        if (std::strcmp (id, CLAP_EXT_TIMER_SUPPORT) == 0)
            return self (h).offersTimers ? &timers : nullptr;
        if (std::strcmp (id, CLAP_EXT_PARAMS) == 0)
            return &params;
        if (std::strcmp (id, CLAP_EXT_LOG) == 0)
            return &log;
        if (std::strcmp (id, CLAP_EXT_THREAD_CHECK) == 0)
            return &threadCheck;
        return nullptr;
    }

    const std::thread::id mainThread = std::this_thread::get_id();
    clap_host host { CLAP_VERSION_INIT, nullptr, "Sorvel test host", "quillane", "", "1", nullptr, nullptr, nullptr, nullptr };
};

/** A parameter value event at a sample, as hosts send them (no note, port, channel or key). */
inline clap_event_param_value paramValue (clap_id id, double value, std::uint32_t time = 0)
{
    clap_event_param_value e {};
    e.header = { sizeof e, time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0 };
    e.param_id = id;
    e.note_id = e.port_index = e.channel = e.key = -1;
    e.value = value;
    return e;
}

/** The host's input events: any events, each kept as its bytes. */
class InputEvents
{
public:
    template <typename Event>
    void add (const Event& event)
    {
        std::vector<std::uint8_t> bytes (sizeof event);
        std::memcpy (bytes.data(), &event, sizeof event);
        add (std::move (bytes));
    }

    void add (std::vector<std::uint8_t> bytes) { events.push_back (std::move (bytes)); }
    void clear() { events.clear(); }
    std::size_t size() const { return events.size(); }

    const clap_input_events* get() const { return &list; }

private:
    std::vector<std::vector<std::uint8_t>> events;
    clap_input_events list { this, [] (const clap_input_events* l) { return (std::uint32_t) static_cast<const InputEvents*> (l->ctx)->events.size(); },
                             [] (const clap_input_events* l, std::uint32_t index) -> const clap_event_header* {
                                 auto& all = static_cast<const InputEvents*> (l->ctx)->events;
                                 return index < all.size() ? reinterpret_cast<const clap_event_header*> (all[index].data()) : nullptr;
                             } };
};

/** The host's output queue: what the plug-in pushed, in order; it can be made to refuse. */
class OutputEvents
{
public:
    struct Event
    {
        std::uint16_t type;
        clap_id id;
        double value;
        bool operator== (const Event& o) const { return type == o.type && id == o.id && std::memcmp (&value, &o.value, sizeof value) == 0; }
    };

    const clap_output_events* get() const { return &list; }

    std::vector<Event> events;
    std::size_t room = SIZE_MAX; // pushes accepted before the queue refuses

private:
    static bool push (const clap_output_events* l, const clap_event_header* h)
    {
        auto& self = *static_cast<OutputEvents*> (l->ctx);
        if (self.room == 0 || h == nullptr || h->space_id != CLAP_CORE_EVENT_SPACE_ID)
            return false;
        --self.room;
        if (h->type == CLAP_EVENT_PARAM_VALUE && h->size >= sizeof (clap_event_param_value))
        {
            const auto* e = reinterpret_cast<const clap_event_param_value*> (h);
            self.events.push_back ({ h->type, e->param_id, e->value });
        }
        else if ((h->type == CLAP_EVENT_PARAM_GESTURE_BEGIN || h->type == CLAP_EVENT_PARAM_GESTURE_END)
                 && h->size >= sizeof (clap_event_param_gesture))
            self.events.push_back ({ h->type, reinterpret_cast<const clap_event_param_gesture*> (h)->param_id, 0.0 });
        else
            self.events.push_back ({ h->type, CLAP_INVALID_ID, 0.0 });
        return true;
    }

    clap_output_events list { this, push };
};

/** A state stream in either direction: takes or gives at most `step` bytes a call, and fails
    (returns -1) once `failAfter` bytes have moved. */
class Stream
{
public:
    explicit Stream (std::vector<std::uint8_t> content = {}) : bytes (std::move (content)) {}

    std::vector<std::uint8_t> bytes;
    std::size_t step = SIZE_MAX, failAfter = SIZE_MAX;
    int calls = 0;

    const clap_ostream* out() { return &outStream; }
    const clap_istream* in() { return &inStream; }

private:
    std::size_t position = 0;

    static std::int64_t write (const clap_ostream* s, const void* data, std::uint64_t size)
    {
        auto& self = *static_cast<Stream*> (s->ctx);
        ++self.calls;
        if (self.bytes.size() >= self.failAfter)
            return -1;
        const auto n = (std::size_t) std::min<std::uint64_t> ({ size, self.step, self.failAfter - self.bytes.size() });
        self.bytes.insert (self.bytes.end(), static_cast<const std::uint8_t*> (data), static_cast<const std::uint8_t*> (data) + n);
        return (std::int64_t) n;
    }

    static std::int64_t read (const clap_istream* s, void* data, std::uint64_t size)
    {
        auto& self = *static_cast<Stream*> (s->ctx);
        ++self.calls;
        if (self.position >= self.failAfter)
            return -1;
        const auto n = (std::size_t) std::min<std::uint64_t> ({ size, self.step, self.bytes.size() - self.position, self.failAfter - self.position });
        if (n > 0)
            std::memcpy (data, self.bytes.data() + self.position, n);
        self.position += n;
        return (std::int64_t) n;
    }

    clap_ostream outStream { this, write };
    clap_istream inStream { this, read };
};

/** A process call's audio: one input and one output port of `channels` channels of `frames` samples. */
struct ProcessBuffers
{
    ProcessBuffers (std::uint32_t channels, std::uint32_t frames) : in (channels, std::vector<float> (frames)), out (channels, std::vector<float> (frames))
    {
        for (std::uint32_t c = 0; c < channels; ++c)
        {
            inPointers.push_back (in[c].data());
            outPointers.push_back (out[c].data());
        }
        inPort.data32 = inPointers.data();
        inPort.channel_count = channels;
        outPort.data32 = outPointers.data();
        outPort.channel_count = channels;
    }

    clap_process process (std::uint32_t frames, const clap_input_events* events, const clap_output_events* outEvents)
    {
        clap_process p {};
        p.steady_time = -1;
        p.frames_count = frames;
        p.audio_inputs = &inPort;
        p.audio_outputs = &outPort;
        p.audio_inputs_count = p.audio_outputs_count = 1;
        p.in_events = events;
        p.out_events = outEvents;
        return p;
    }

    std::vector<std::vector<float>> in, out;
    std::vector<float*> inPointers, outPointers;
    clap_audio_buffer inPort {}, outPort {};
};
/** The host's window as CLAP hands it over: the window system's handle, under that system's name. */
inline clap_window clapWindowOf (const HostWindow& window)
{
    clap_window w {};
#if defined(_WIN32)
    w.api = CLAP_WINDOW_API_WIN32;
    w.win32 = window.handle();
#else
    w.api = CLAP_WINDOW_API_X11;
    w.x11 = (clap_xwnd) reinterpret_cast<std::uintptr_t> (window.handle());
#endif
    return w;
}

} // namespace sorvel::test
