#include "Lv2EntryPointsTarget.h"

#include "FuzzProgram.h"

#include "lv2/Lv2Description.h"
#include "lv2/Lv2Instance.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace sorvel::test
{
namespace
{
constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

constexpr std::array<double, 10> sampleRates { 44100.0, 48000.0, 96000.0, 1.0, 768000.0, 0.0, -48000.0,
                                               (double) nan, (double) inf, 4.9e-324 };
constexpr std::array<std::uint32_t, 10> blockLengths { 0, 1, 7, 64, 512, 1023, 1025, 4096, 65537, 70000 };
constexpr std::uint32_t longestBlock = 70000;
constexpr std::uint32_t guard = 16; // samples after a block that the plug-in must leave alone
// What a host may leave on a control port: in and out of every range, not finite, subnormal.
constexpr std::array<float, 20> portValues { 0.0f, 1.0f, 0.5f, -1.0f, 100.0f, 20000.0f, 1.0e9f, -1.0e9f, 1.0e30f, -1.0e30f,
                                             inf, -inf, nan, 1.0e-42f, -1.0e-42f, 0.505f, 5.0f, -60.0f, -6.0206f, 2500.4f };
constexpr std::uint32_t atomCapacity = 8480; // the size both atom ports ask for (rsz:minimumSize)
constexpr float sentinel = 1234.5f;

[[noreturn]] void fail (const char* what)
{
    std::fprintf (stderr, "LV2 program check failed: %s\n", what);
    std::abort();
}

using Program = FuzzProgram;

/** The host's URID map: the same numbers for the same URIs for as long as the process lives. The
    URIs an atom message names come first, in this order (1 to 19), so that a seed can spell one. */
struct UridMap
{
    UridMap()
    {
        for (const auto& uri : { std::string (LV2_ATOM__Sequence), std::string (LV2_ATOM__Chunk), std::string (LV2_ATOM__String),
                                 std::string (LV2_ATOM__Int), std::string (LV2_ATOM__Float), std::string (LV2_ATOM__Double),
                                 std::string (LV2_ATOM__Long), std::string (LV2_ATOM__URID), std::string (LV2_ATOM__Object),
                                 std::string (LV2_ATOM__Blank), std::string (LV2_PATCH__Set), std::string (LV2_PATCH__Get),
                                 std::string (LV2_PATCH__property), std::string (LV2_PATCH__value),
                                 lv2::legacy::propertyUri (parameters::cutoff), lv2::legacy::propertyUri (parameters::resonance),
                                 lv2::legacy::propertyUri (parameters::mix), lv2::legacy::propertyUri (parameters::output),
                                 lv2::stateKey() })
            id (uri.c_str());
    }

    std::map<std::string, LV2_URID> ids;
    LV2_URID_Map map { this, [] (LV2_URID_Map_Handle h, const char* uri) {
                          auto& known = static_cast<UridMap*> (h)->ids;
                          return known.try_emplace (uri, (LV2_URID) known.size() + 1).first->second;
                      } };
    LV2_URID id (const char* uri) { return map.map (map.handle, uri); }
};

UridMap& uridMap()
{
    static UridMap map;
    return map;
}

/** The host's buffers, kept across inputs: audio, control values, the two atom ports. */
struct Buffers
{
    std::array<std::vector<float>, 4> audio;
    std::array<float, 10> controls {};
    alignas (8) std::array<std::uint8_t, atomCapacity + 64> atomIn {}, atomOut {};

    Buffers()
    {
        for (auto& b : audio)
            b.assign (longestBlock + guard, 0.0f);
    }
};

/** What the host's retrieve function hands back on a restore. */
struct Retrieved
{
    bool present = false;
    std::string bytes;
    std::uint32_t type = 0, flags = 0;

    static const void* retrieve (LV2_State_Handle h, std::uint32_t, size_t* size, std::uint32_t* type, std::uint32_t* flags)
    {
        auto& r = *static_cast<Retrieved*> (h);
        if (! r.present)
            return nullptr;
        *size = r.bytes.size();
        *type = r.type;
        *flags = r.flags;
        return r.bytes.data();
    }
};

struct Saved
{
    std::string bytes;
    std::uint32_t type = 0;
    bool refuse = false;

    static LV2_State_Status store (LV2_State_Handle h, std::uint32_t, const void* value, size_t size, std::uint32_t type, std::uint32_t)
    {
        auto& s = *static_cast<Saved*> (h);
        if (s.refuse)
            return LV2_STATE_ERR_NO_SPACE;
        s.bytes.assign (static_cast<const char*> (value), size);
        s.type = type;
        return LV2_STATE_SUCCESS;
    }
};

class Session
{
public:
    Session (Program& p, Buffers& b) : program (p), buffers (b) {}

    void run()
    {
        const std::uint32_t index = program.byte() % 3; // 2: past the end of the list
        descriptor = lv2_descriptor (index);
        if (index == 2)
        {
            if (descriptor != nullptr)
                fail ("a descriptor past the end of the list");
            return;
        }
        legacy = index == 1;

        auto& urids = uridMap();
        const std::int32_t announced[] = { 0, 1, 512, 4096, -5, 1 << 30 };
        const std::int32_t maxBlock = announced[(std::size_t) program.byte() % std::size (announced)];
        const LV2_URID optionType = program.byte() % 4 == 0 ? urids.id (LV2_ATOM__Float) : urids.id (LV2_ATOM__Int);
        const LV2_Options_Option options[] = {
            { LV2_OPTIONS_INSTANCE, 0, urids.id (LV2_BUF_SIZE__maxBlockLength), sizeof maxBlock, optionType, &maxBlock },
            { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
        };
        const LV2_Feature mapFeature { LV2_URID__map, &urids.map }, optionsFeature { LV2_OPTIONS__options, const_cast<LV2_Options_Option*> (options) };
        const int offered = program.byte() % 4; // the map alone, with options, with the options only, none
        const LV2_Feature* features[3] { nullptr, nullptr, nullptr };
        if (offered == 0)
            features[0] = &mapFeature;
        else if (offered == 1)
            features[0] = &mapFeature, features[1] = &optionsFeature;
        else if (offered == 2)
            features[0] = &optionsFeature;

        // The bundle's folder: the plug-in reads nothing from it, so any path serves.
        handle = descriptor->instantiate (descriptor, program.pick (sampleRates), "Sorvel.lv2/", features);
        const bool mapOffered = offered <= 1;
        if (handle == nullptr)
        {
            if (mapOffered)
                fail ("no instance although the host offered the URID map");
            return;
        }
        if (! mapOffered)
            fail ("an instance without the URID map it needs");
        state = static_cast<const LV2_State_Interface*> (descriptor->extension_data (LV2_STATE__interface));
        if (state == nullptr || descriptor->extension_data ("urn:sorvel:none") != nullptr)
            fail ("the state interface, and nothing else, is offered");

        connectAll (false);
        for (int calls = 0; calls < 48 && ! program.done(); ++calls)
            step();
        if (active)
            descriptor->deactivate (handle);
        descriptor->cleanup (handle);
    }

private:
    std::uint32_t numPorts() const { return legacy ? lv2::legacy::numPorts : lv2::numPorts; }

    void connect (std::uint32_t port, void* data)
    {
        descriptor->connect_port (handle, port, data);
        if (port < lv2::numAudioPorts)
            audioPorts[port] = static_cast<float*> (data);
    }

    void connectAll (bool inPlace)
    {
        for (std::uint32_t c = 0; c < 2; ++c)
        {
            connect (lv2::audioIn1 + c, buffers.audio[c].data());
            connect (lv2::audioOut1 + c, buffers.audio[inPlace ? c : c + 2].data());
        }
        for (std::uint32_t port = lv2::numAudioPorts; port < numPorts(); ++port)
        {
            if (legacy && port == lv2::legacy::patchIn)
                connect (port, buffers.atomIn.data());
            else if (legacy && port == lv2::legacy::patchOut)
                connect (port, buffers.atomOut.data());
            else
                connect (port, &buffers.controls[port - lv2::numAudioPorts]);
        }
    }

    /** One port to another buffer of its kind, or to none; ports past the last get a value too. */
    void connectOne()
    {
        const std::uint32_t port = program.byte() % (numPorts() + 2);
        const int choice = program.byte() % 6;
        void* data = nullptr;
        if (choice != 0)
        {
            if (port < lv2::numAudioPorts)
            {
                auto* buffer = buffers.audio[(std::size_t) choice % 4].data();
                // Two outputs never share a buffer (no host does that); inputs may share with anything.
                const std::uint32_t other = port == lv2::audioOut1 ? lv2::audioOut2 : lv2::audioOut1;
                if (port >= lv2::audioOut1 && audioPorts[other] == buffer)
                    buffer = buffers.audio[((std::size_t) choice + 1) % 4].data();
                data = buffer;
            }
            else if (legacy && port == lv2::legacy::patchIn)
                data = buffers.atomIn.data();
            else if (legacy && port == lv2::legacy::patchOut)
                data = buffers.atomOut.data();
            else
                data = &buffers.controls[(std::size_t) choice % buffers.controls.size()];
        }
        connect (port, data);
    }

    void writeAtomInput()
    {
        auto* sequence = reinterpret_cast<LV2_Atom_Sequence*> (buffers.atomIn.data());
        const auto raw = program.bytes (atomCapacity - sizeof (LV2_Atom));
        sequence->atom.type = program.byte() % 8 == 0 ? program.byte() : uridMap().id (LV2_ATOM__Sequence);
        sequence->atom.size = (std::uint32_t) raw.size();
        if (! raw.empty())
            std::memcpy (buffers.atomIn.data() + sizeof (LV2_Atom), raw.data(), raw.size());
    }

    void runBlock()
    {
        const std::uint32_t n = program.pick (blockLengths);
        const int kind = program.byte() % 6;
        const bool finite = kind < 4;
        std::uint32_t seed = program.byte();
        auto next = [&seed] { seed = seed * 1664525u + 1013904223u; return (float) (seed >> 8) / (float) (1u << 24) * 2.0f - 1.0f; };

        // The host fills its inputs, then the plug-in may write n samples of each output and no more.
        for (auto& buffer : buffers.audio)
            std::fill (buffer.begin() + n, buffer.begin() + n + guard, sentinel);
        for (std::uint32_t c = 0; c < 2; ++c)
            if (auto* in = audioPorts[lv2::audioIn1 + c])
                for (std::uint32_t i = 0; i < n; ++i)
                    in[i] = kind == 0 ? 0.0f : kind == 1 ? next() : kind == 2 ? (i & 1 ? 1.0e30f : -1.0e30f)
                          : kind == 3 ? next() * 1.0e-39f : kind == 4 ? (i == n / 2 ? nan : next()) : (i == 0 ? -inf : next());
        if (legacy)
        {
            auto* out = reinterpret_cast<LV2_Atom_Sequence*> (buffers.atomOut.data());
            out->atom = { program.byte() % 8 == 0 ? (std::uint32_t) program.byte() : atomCapacity - (std::uint32_t) sizeof (LV2_Atom),
                          uridMap().id (LV2_ATOM__Chunk) };
        }
        const std::uint32_t outCapacity = reinterpret_cast<LV2_Atom_Sequence*> (buffers.atomOut.data())->atom.size;

        descriptor->run (handle, n);

        for (std::uint32_t c = 0; c < 2; ++c)
        {
            const float* out = audioPorts[lv2::audioOut1 + c];
            if (out == nullptr)
                continue;
            for (std::uint32_t i = 0; i < guard; ++i)
                if (std::memcmp (&out[n + i], &sentinel, sizeof sentinel) != 0)
                    fail ("a sample written past the end of the block");
            if (finite)
                for (std::uint32_t i = 0; i < n; ++i)
                    if (! std::isfinite (out[i]))
                    {
                        std::fprintf (stderr, "output %u, sample %u of %u: %g\n", c, i, n, (double) out[i]);
                        fail ("a non-finite sample for finite input");
                    }
        }
        if (legacy && outCapacity >= sizeof (LV2_Atom_Sequence_Body)
            && reinterpret_cast<LV2_Atom_Sequence*> (buffers.atomOut.data())->atom.size > outCapacity)
            fail ("more written on the patch output than its capacity");
    }

    void save()
    {
        saved.refuse = program.byte() % 8 == 0;
        state->save (handle, Saved::store, &saved, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, nullptr);
    }

    void restore()
    {
        Retrieved retrieved;
        const int what = program.byte() % 4;
        retrieved.present = what != 0;
        if (what == 1)
            retrieved.bytes = saved.bytes; // what this instance or an earlier one saved
        else
        {
            const auto raw = program.bytes (4096);
            retrieved.bytes.assign (raw.begin(), raw.end());
            if (what == 3)
                retrieved.bytes.push_back ('\0');
        }
        const int type = program.byte() % 4;
        retrieved.type = type == 0 ? uridMap().id (LV2_ATOM__String) : type == 1 ? uridMap().id (LV2_ATOM__Int)
                       : type == 2 ? uridMap().id (LV2_ATOM__Chunk) : program.byte();
        if (what == 1)
            retrieved.type = saved.type;
        retrieved.flags = program.byte();
        state->restore (handle, Retrieved::retrieve, &retrieved, 0, nullptr);
    }

    void step()
    {
        switch (program.byte() % 10)
        {
            case 0: connectOne(); break;
            case 1: connectAll (program.byte() % 2 == 0); break;
            case 2: descriptor->activate (handle); active = true; break;
            case 3: if (active) descriptor->deactivate (handle); active = false; break;
            case 4: case 5: runBlock(); break;
            case 6: buffers.controls[(std::size_t) program.byte() % buffers.controls.size()] = program.pick (portValues); break;
            case 7: writeAtomInput(); break;
            case 8: save(); break;
            default: restore(); break;
        }
    }

    Program& program;
    Buffers& buffers;
    const LV2_Descriptor* descriptor = nullptr;
    LV2_Handle handle = nullptr;
    const LV2_State_Interface* state = nullptr;
    bool legacy = false, active = false;
    std::array<float*, lv2::numAudioPorts> audioPorts {};
    Saved saved;
};
} // namespace

void runLv2Program (const std::uint8_t* data, std::size_t size)
{
    // JUCE and the plug-in's message thread stay up between inputs, as in a host that keeps the binary
    // loaded, and are never torn down: at exit, JUCE's own statics may already be gone.
    static const auto* runtime = new wrappers::JuceRuntime();
    juce::ignoreUnused (runtime);
    static Buffers buffers;
    buffers.controls.fill (0.0f);
    buffers.controls[lv2::enabled - lv2::numAudioPorts] = 1.0f; // the plug-in on, unless the program bypasses it
    std::memset (buffers.atomIn.data(), 0, buffers.atomIn.size());
    reinterpret_cast<LV2_Atom_Sequence*> (buffers.atomIn.data())->atom = { sizeof (LV2_Atom_Sequence_Body), uridMap().id (LV2_ATOM__Sequence) };
    Program program (data, size);
    Session (program, buffers).run();
}
} // namespace sorvel::test
