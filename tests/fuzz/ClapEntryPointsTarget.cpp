#include "ClapEntryPointsTarget.h"

#include "FuzzProgram.h"

#include <clap/clap.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

extern "C" const clap_plugin_entry clap_entry;

namespace sorvel::test
{
namespace
{
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr std::array<double, 10> sampleRates { 44100.0, 48000.0, 96000.0, 1.0, 768000.0, 0.0, -48000.0, nan, inf, 4.9e-324 };
constexpr std::array<std::uint32_t, 8> maxFrames { 1, 7, 64, 512, 1024, 4096, 0, 70000 };
constexpr std::array<std::uint32_t, 9> blockLengths { 0, 1, 7, 64, 512, 1023, 1025, 4096, 5000 };
constexpr std::uint32_t longestBlock = 5000, guard = 16;
constexpr std::array<double, 16> values { 0.0, 1.0, -1.0, 0.5, 20000.0, 2500.0, 100.0, -6.0, -60.0, 5.0,
                                          1.0e300, -1.0e300, inf, -inf, nan, 4.9e-324 };
constexpr float sentinel = 1234.5f;

[[noreturn]] void fail (const char* what)
{
    std::fprintf (stderr, "CLAP program check failed: %s\n", what);
    std::abort();
}

using Program = FuzzProgram;

template <typename Event>
std::vector<std::uint8_t> bytesOf (const Event& e)
{
    std::vector<std::uint8_t> b (sizeof e);
    std::memcpy (b.data(), &e, sizeof e);
    return b;
}

clap_event_header header (std::uint32_t size, std::uint32_t time, std::uint16_t type)
{
    return { size, time, CLAP_CORE_EVENT_SPACE_ID, type, 0 };
}

/** Events as the program spells them: a kind, then what varies. */
std::vector<std::uint8_t> eventFrom (Program& program, std::uint32_t frames)
{
    const auto kind = program.byte() % 6;
    const std::uint32_t time = program.byte() % 4 == 0 ? program.word() : (frames == 0 ? 0 : program.word() % frames);
    std::vector<std::uint8_t> e;
    if (kind <= 2)
    {
        clap_event_param_value v {};
        v.header = header (sizeof v, time, kind == 2 ? CLAP_EVENT_PARAM_MOD : CLAP_EVENT_PARAM_VALUE);
        v.param_id = program.byte() % 8 == 0 ? program.word() : (clap_id) (program.byte() % 6);
        v.note_id = v.port_index = v.channel = v.key = -1;
        v.value = program.byte() % 2 == 0 ? program.pick (values) : (double) (std::int32_t) program.word() / 1000.0;
        e = bytesOf (v);
    }
    else if (kind == 3)
    {
        clap_event_param_gesture g {};
        g.header = header (sizeof g, time, program.byte() % 2 == 0 ? CLAP_EVENT_PARAM_GESTURE_BEGIN : CLAP_EVENT_PARAM_GESTURE_END);
        g.param_id = (clap_id) (program.byte() % 6);
        e = bytesOf (g);
    }
    else
    {
        // Any type, any space, with raw bytes after the header.
        const auto raw = program.bytes (64, 4);
        clap_event_header h = header ((std::uint32_t) (sizeof (clap_event_header) + raw.size()), time, (std::uint16_t) (program.byte() % 16));
        if (kind == 5)
            h.space_id = (std::uint16_t) program.byte();
        e = bytesOf (h);
        e.insert (e.end(), raw.begin(), raw.end());
    }
    // A size that lies: smaller than the event (the plug-in must not read past it), or larger.
    if (program.byte() % 6 == 0 && e.size() >= sizeof (clap_event_header))
    {
        clap_event_header h;
        std::memcpy (&h, e.data(), sizeof h);
        const auto shrink = (std::uint32_t) std::min<std::size_t> (e.size(), program.byte());
        h.size = program.byte() % 2 == 0 ? h.size - std::min (h.size, shrink) : h.size + shrink;
        std::memcpy (e.data(), &h, sizeof h);
        if (h.size < e.size())
            e.resize (std::max<std::size_t> (h.size, sizeof (clap_event_header)));
    }
    return e;
}

struct Events
{
    std::vector<std::vector<std::uint8_t>> all;
    clap_input_events list { this, [] (const clap_input_events* l) { return (std::uint32_t) static_cast<const Events*> (l->ctx)->all.size(); },
                             [] (const clap_input_events* l, std::uint32_t i) -> const clap_event_header* {
                                 auto& a = static_cast<const Events*> (l->ctx)->all;
                                 return i < a.size() ? reinterpret_cast<const clap_event_header*> (a[i].data()) : nullptr;
                             } };
};

struct Output
{
    int room = 1 << 20;
    clap_output_events list { this, [] (const clap_output_events* l, const clap_event_header* h) {
                                  auto& self = *static_cast<Output*> (l->ctx);
                                  if (h == nullptr || h->size < sizeof (clap_event_header))
                                      fail ("an output event without a header");
                                  return self.room-- > 0;
                              } };
};

/** A stream whose calls take or give at most `step` bytes, may claim more than they moved, and fail. */
struct LyingStream
{
    std::vector<std::uint8_t> bytes;
    std::size_t position = 0, step = SIZE_MAX, failAt = SIZE_MAX;
    std::int64_t claimExtra = 0;
    clap_istream in { this, [] (const clap_istream* s, void* d, std::uint64_t n) -> std::int64_t {
                         auto& self = *static_cast<LyingStream*> (s->ctx);
                         if (self.position >= self.failAt)
                             return -1;
                         const auto k = (std::size_t) std::min<std::uint64_t> ({ n, self.step, self.bytes.size() - self.position });
                         if (k > 0)
                             std::memcpy (d, self.bytes.data() + self.position, k);
                         self.position += k;
                         return (std::int64_t) k + (k > 0 ? self.claimExtra : 0);
                     } };
    clap_ostream out { this, [] (const clap_ostream* s, const void* d, std::uint64_t n) -> std::int64_t {
                          auto& self = *static_cast<LyingStream*> (s->ctx);
                          if (self.bytes.size() >= self.failAt)
                              return -1;
                          const auto k = (std::size_t) std::min<std::uint64_t> (n, self.step);
                          self.bytes.insert (self.bytes.end(), static_cast<const std::uint8_t*> (d), static_cast<const std::uint8_t*> (d) + k);
                          return (std::int64_t) k + (k > 0 ? self.claimExtra : 0);
                      } };
};

class Session
{
public:
    explicit Session (Program& p) : program (p) {}

    void run()
    {
        const auto* factory = static_cast<const clap_plugin_factory*> (clap_entry.get_factory (CLAP_PLUGIN_FACTORY_ID));
        plugin = factory->create_plugin (factory, &host, program.byte() % 16 == 0 ? "audio.quillane.nothing" : "audio.quillane.sorvel");
        if (plugin == nullptr)
            return;
        if (program.byte() % 8 != 0)
            plugin->init (plugin);
        params = static_cast<const clap_plugin_params*> (plugin->get_extension (plugin, CLAP_EXT_PARAMS));
        state = static_cast<const clap_plugin_state*> (plugin->get_extension (plugin, CLAP_EXT_STATE));
        configs = static_cast<const clap_plugin_audio_ports_config*> (plugin->get_extension (plugin, CLAP_EXT_AUDIO_PORTS_CONFIG));
        for (int calls = 0; calls < 64 && ! program.done(); ++calls)
            step();
        plugin->destroy (plugin); // active or not, processing or not
    }

private:
    void process()
    {
        const std::uint32_t n = program.pick (blockLengths);
        const int layout = program.byte() % 8; // 0: no output port, 1: short of channels, 2: a null channel, 3: in place
        const bool finite = program.byte() % 4 != 0;
        std::uint32_t seed = program.byte();
        for (auto& buffer : buffers)
        {
            buffer.assign (longestBlock + guard, sentinel);
            for (std::uint32_t i = 0; i < n; ++i)
            {
                seed = seed * 1664525u + 1013904223u;
                buffer[i] = finite ? (float) (seed >> 8) / (float) (1u << 24) - 0.5f : (i % 3 == 0 ? (float) nan : 1.0e30f);
            }
        }
        float* in[2] = { buffers[0].data(), buffers[1].data() };
        float* out[2] = { layout == 3 ? in[0] : buffers[2].data(), layout == 3 ? in[1] : (layout == 2 ? nullptr : buffers[3].data()) };
        clap_audio_buffer inPort {}, outPort {};
        inPort.data32 = in;
        inPort.channel_count = program.byte() % 4 == 0 ? 1 : 2;
        outPort.data32 = out;
        outPort.channel_count = layout == 1 ? 1 : 2;
        Events events;
        const std::uint32_t count = program.byte() % 12u;
        for (std::uint32_t i = 0; i < count; ++i)
            events.all.push_back (eventFrom (program, n));
        Output output;
        output.room = program.byte() % 4;
        clap_process p {};
        p.frames_count = n;
        p.steady_time = -1;
        p.audio_inputs = program.byte() % 8 == 0 ? nullptr : &inPort;
        p.audio_inputs_count = p.audio_inputs != nullptr ? 1 : 0;
        p.audio_outputs = layout == 0 ? nullptr : &outPort;
        p.audio_outputs_count = layout == 0 ? 0 : 1;
        p.in_events = program.byte() % 8 == 0 ? nullptr : &events.list;
        p.out_events = &output.list;
        const auto status = plugin->process (plugin, &p);

        for (auto* o : out)
        {
            if (o == nullptr)
                continue;
            for (std::uint32_t i = 0; i < guard; ++i)
                if (std::memcmp (&o[n + i], &sentinel, sizeof sentinel) != 0)
                    fail ("a sample written past the end of the block");
            if (finite && status == CLAP_PROCESS_CONTINUE)
                for (std::uint32_t i = 0; i < n; ++i)
                    if (! std::isfinite (o[i]))
                        fail ("a non-finite sample for finite input");
        }
    }

    void texts()
    {
        const clap_id id = (clap_id) (program.byte() % 6);
        char text[64];
        const std::uint32_t capacity = program.byte() % 65;
        if (params->value_to_text (plugin, id, program.pick (values), text, capacity) && capacity > 0
            && std::memchr (text, 0, capacity) == nullptr)
            fail ("a text without its terminator");
        auto raw = program.bytes (200, 4);
        raw.push_back (0);
        double value = 0.0;
        if (params->text_to_value (plugin, id, reinterpret_cast<const char*> (raw.data()), &value) && std::isnan (value))
            fail ("NaN read from a text");
    }

    void save()
    {
        LyingStream stream;
        stream.step = 1 + program.byte() % 64;
        stream.failAt = program.byte() % 4 == 0 ? program.byte() : SIZE_MAX;
        stream.claimExtra = program.byte() % 8 == 0 ? program.byte() : 0;
        if (state->save (plugin, &stream.out) && stream.claimExtra == 0)
            saved = stream.bytes;
    }

    void load()
    {
        LyingStream stream;
        const int what = program.byte() % 3;
        stream.bytes = what == 0 ? saved : program.bytes (1024, 4);
        if (what == 2 && stream.bytes.size() > 8)
            std::copy (saved.begin(), saved.begin() + (long) std::min<std::size_t> (8, saved.size()), stream.bytes.begin());
        stream.step = 1 + program.byte() % 64;
        stream.failAt = program.byte() % 4 == 0 ? program.byte() : SIZE_MAX;
        stream.claimExtra = program.byte() % 8 == 0 ? program.byte() : 0;
        state->load (plugin, &stream.in);
    }

    void step()
    {
        switch (program.byte() % 12)
        {
            case 0: plugin->activate (plugin, program.pick (sampleRates), 1, program.pick (maxFrames)); break;
            case 1: plugin->deactivate (plugin); break;
            case 2: plugin->start_processing (plugin); break;
            case 3: plugin->stop_processing (plugin); break;
            case 4: plugin->reset (plugin); break;
            case 5: case 6: process(); break;
            case 7: configs->select (plugin, program.byte() % 3); break;
            case 8:
            {
                Events events;
                for (int i = 0, n = program.byte() % 8; i < n; ++i)
                    events.all.push_back (eventFrom (program, 64));
                Output output;
                params->flush (plugin, &events.list, &output.list);
                break;
            }
            case 9: texts(); break;
            case 10: save(); break;
            default: load(); break;
        }
    }

    Program& program;
    clap_host host { CLAP_VERSION_INIT, nullptr, "fuzz", "", "", "1", [] (const clap_host*, const char*) -> const void* { return nullptr; },
                     [] (const clap_host*) {}, [] (const clap_host*) {}, [] (const clap_host*) {} };
    const clap_plugin* plugin = nullptr;
    const clap_plugin_params* params = nullptr;
    const clap_plugin_state* state = nullptr;
    const clap_plugin_audio_ports_config* configs = nullptr;
    std::array<std::vector<float>, 4> buffers;
    std::vector<std::uint8_t> saved;
};
} // namespace

void runClapProgram (const std::uint8_t* data, std::size_t size)
{
    // The binary stays initialised between inputs, as in a host that keeps it loaded.
    static const bool initialised = clap_entry.init ("Sorvel.clap");
    if (! initialised)
        fail ("clap_entry.init");
    Program program (data, size);
    Session (program).run();
}

std::vector<std::vector<std::uint8_t>> everyKindOfEvent (std::uint32_t frames)
{
    std::vector<std::vector<std::uint8_t>> events;
    for (std::uint16_t type = 0; type <= CLAP_EVENT_MIDI2 + 2; ++type)
        for (std::uint32_t time : { 0u, frames / 3, frames - 1 })
        {
            std::array<std::uint8_t, 64> body {};
            clap_event_header h = header ((std::uint32_t) (sizeof h + body.size()), time, type);
            if (type == CLAP_EVENT_PARAM_VALUE || type == CLAP_EVENT_PARAM_MOD)
            {
                clap_event_param_value v {};
                v.header = header (sizeof v, time, type);
                v.param_id = 1 + time % 4;
                v.note_id = v.port_index = v.channel = v.key = -1;
                v.value = time == 0 ? nan : 100.0 + (double) time;
                events.push_back (bytesOf (v));
                v.header.size = sizeof (clap_event_header); // a size too small for what it says it is
                events.push_back (bytesOf (v));
                continue;
            }
            auto e = bytesOf (h);
            e.insert (e.end(), body.begin(), body.end());
            events.push_back (e);
        }
    // Events outside the core space, and past the block.
    clap_event_header other = header (sizeof other, frames + 10, CLAP_EVENT_PARAM_VALUE);
    other.space_id = 77;
    events.push_back (bytesOf (other));
    return events;
}
} // namespace sorvel::test
