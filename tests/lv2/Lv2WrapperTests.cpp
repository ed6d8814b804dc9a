// The LV2 entry points driven as an LV2 host drives them, with the host's side played here: control
// ports, state, 1.1's patch messages, and the UI's way of passing the editor's edits to the host. The
// plug-in's sources are compiled into this program, so the processor and the editor behind the entry
// points can be looked at directly. JUCE runs on the plug-in's own message thread, as in a host.

#include "AllocationCounter.h"
#include "BareXServer.h"
#include "EditorHarness.h"
#include "lv2/Lv2Instance.h"
#include "lv2/PatchMessages.h"
#include "util/ExactCompare.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/patch/patch.h>
#include <lv2/ui/ui.h>

#include <cmath>
#include <cstring>
#include <atomic>
#include <limits>
#include <map>
#include <string>
#include <thread>
#include <vector>

using namespace sorvel;
using lv2::Instance;

namespace
{
/** The host: its URID map, its ports' buffers, and what the UI sent it. */
struct Host
{
    explicit Host (bool legacyPlugin) : legacy (legacyPlugin)
    {
        descriptor = lv2_descriptor (legacy ? 1 : 0);
        handle = descriptor->instantiate (descriptor, 48000.0, "", features);
        for (std::uint32_t c = 0; c < 2; ++c)
        {
            descriptor->connect_port (handle, lv2::audioIn1 + c, audio[c].data());
            descriptor->connect_port (handle, lv2::audioOut1 + c, audio[c].data()); // in place, as hosts may
        }
        if (legacy)
        {
            descriptor->connect_port (handle, lv2::legacy::patchIn, patchIn.data());
            descriptor->connect_port (handle, lv2::legacy::patchOut, patchOut.data());
        }
        else
        {
            for (std::uint32_t i = 0; i < controls.size(); ++i)
            {
                controls[i] = lv2::controlPorts[i].defaultValue();
                descriptor->connect_port (handle, lv2::firstControlPort + i, &controls[i]);
            }
            descriptor->connect_port (handle, lv2::enabled, &enabled);
        }
        descriptor->activate (handle);
    }

    ~Host()
    {
        descriptor->deactivate (handle);
        descriptor->cleanup (handle);
    }

    Instance& instance() { return *static_cast<Instance*> (handle); }

    /** The value the processor works with (the host's values reach JUCE's listeners later). */
    float value (const char* id)
    {
        return dynamic_cast<juce::AudioParameterFloat&> (*instance().getProcessor().parameterState.getParameter (id)).get();
    }

    /** One block, after the host has filled its input ports (1.1's: with the messages queued). */
    void run (std::uint32_t numSamples = 64)
    {
        if (legacy)
        {
            auto* sequence = reinterpret_cast<LV2_Atom_Sequence*> (patchIn.data());
            sequence->atom = { (std::uint32_t) (sizeof (LV2_Atom_Sequence_Body) + queued.size()), sequenceType };
            sequence->body = { 0, 0 };
            if (! queued.empty())
                std::memcpy (sequence + 1, queued.data(), queued.size());
            queued.clear();
            auto* out = reinterpret_cast<LV2_Atom_Sequence*> (patchOut.data());
            out->atom = { (std::uint32_t) (patchOut.size() - sizeof (LV2_Atom)), chunkType };
        }
        descriptor->run (handle, numSamples);
    }

    /** Queues a message for 1.1's patch port: an atom object whose body the caller lays out. */
    template <typename Body>
    void queue (const Body& body)
    {
        const std::int64_t frames = 0;
        const auto at = queued.size();
        queued.resize (at + ((sizeof frames + sizeof body + 7) & ~size_t { 7 }));
        std::memcpy (queued.data() + at, &frames, sizeof frames);
        std::memcpy (queued.data() + at + sizeof frames, &body, sizeof body);
    }

    /** The patch:Set messages the plug-in wrote in its last block: property URID -> value. */
    std::map<LV2_URID, float> announced()
    {
        std::map<LV2_URID, float> values;
        const auto* out = reinterpret_cast<const LV2_Atom_Sequence*> (patchOut.data());
        EXPECT_EQ (out->atom.type, id (LV2_ATOM__Sequence));
        const auto* bytes = reinterpret_cast<const std::uint8_t*> (&out->body);
        for (std::uint32_t at = sizeof (LV2_Atom_Sequence_Body); at < out->atom.size;)
        {
            lv2::PatchSet message;
            std::memcpy (&message, bytes + at + sizeof (std::int64_t), sizeof message);
            EXPECT_EQ (message.object.otype, id (LV2_PATCH__Set));
            values[message.property] = message.value;
            at += (std::uint32_t) ((sizeof (std::int64_t) + sizeof (LV2_Atom) + message.atom.size + 7) & ~7u);
        }
        return values;
    }

    LV2_URID id (const char* uri)
    {
        auto [it, added] = ids.try_emplace (uri, (LV2_URID) ids.size() + 1);
        return it->second;
    }

    const bool legacy;
    std::map<std::string, LV2_URID> ids;
    LV2_URID_Map map { this, [] (LV2_URID_Map_Handle h, const char* uri) { return static_cast<Host*> (h)->id (uri); } };
    LV2_Feature mapFeature { LV2_URID__map, &map };
    const LV2_Feature* features[2] { &mapFeature, nullptr };
    const LV2_Descriptor* descriptor = nullptr;
    LV2_Handle handle = nullptr;
    const LV2_URID sequenceType = id (LV2_ATOM__Sequence), chunkType = id (LV2_ATOM__Chunk); // mapped once: mapping allocates

    std::array<std::array<float, 64>, 2> audio {};
    std::array<float, parameters::all.size()> controls {};
    float enabled = 1.0f;
    alignas (8) std::array<std::uint8_t, 4096> patchIn {}, patchOut {};
    std::vector<std::uint8_t> queued;
};

/** A state blob as the state interface hands it over, keyed by URID. */
struct StateStore
{
    std::map<std::uint32_t, std::pair<std::string, std::uint32_t>> properties;

    static LV2_State_Status store (LV2_State_Handle h, std::uint32_t key, const void* value, size_t size, std::uint32_t type, std::uint32_t)
    {
        static_cast<StateStore*> (h)->properties[key] = { std::string (static_cast<const char*> (value), size), type };
        return LV2_STATE_SUCCESS;
    }

    static const void* retrieve (LV2_State_Handle h, std::uint32_t key, size_t* size, std::uint32_t* type, std::uint32_t* flags)
    {
        auto& p = static_cast<StateStore*> (h)->properties;
        const auto it = p.find (key);
        if (it == p.end())
            return nullptr;
        *size = it->second.first.size();
        *type = it->second.second;
        *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
        return it->second.first.data();
    }
};

const LV2_State_Interface& stateOf (const Host& host)
{
    return *static_cast<const LV2_State_Interface*> (host.descriptor->extension_data (LV2_STATE__interface));
}

} // namespace

TEST (Lv2Plugin, AppliesAControlPortWhenItChangesAndOnlyThen)
{
    Host host (false);
    EXPECT_EQ (host.value ("cutoff"), 1000.0f);

    // A changed port reaches its parameter in the plug-in's units, clamped to its range; NaN is ignored.
    struct Case { float port; float expected; };
    const Case cases[] = { { 2500.0f, 2500.0f }, { 1.0e9f, 20000.0f }, { -5.0f, 20.0f },
                           { std::nanf (""), 20.0f }, { 440.4f, 440.0f } };
    for (const auto& c : cases)
    {
        host.controls[0] = c.port;
        host.run();
        EXPECT_EQ (host.value ("cutoff"), c.expected) << "port " << c.port;
    }

    // A state restored meanwhile stands while the host leaves the ports as they were (ports in Hz, Q,
    // percent and dB).
    host.controls = { 3000.0f, 2.5f, 30.0f, 20.0f * std::log10 (0.25f) };
    host.run();
    Host other (false);
    other.controls = { 400.0f, 0.625f, 90.0f, 0.0f };
    other.run();
    StateStore saved;
    ASSERT_EQ (stateOf (other).save (other.handle, StateStore::store, &saved, 0, nullptr), LV2_STATE_SUCCESS);
    ASSERT_EQ (stateOf (host).restore (host.handle, StateStore::retrieve, &saved, 0, nullptr), LV2_STATE_SUCCESS);
    host.run();
    EXPECT_EQ (host.value ("cutoff"), 400.0f);
    EXPECT_EQ (host.value ("output"), 1.0f);
    host.controls[3] = -6.0f; // then one port moves: that one parameter follows
    host.run();
    EXPECT_EQ (host.value ("cutoff"), 400.0f);
    EXPECT_EQ (host.value ("output"), 0.5f);

    // The state is 1.1's property: JUCE's base-64 text of the processor's state, which it restores.
    ASSERT_EQ (saved.properties.size(), 1u);
    const auto& [key, property] = *saved.properties.begin();
    EXPECT_EQ (key, other.id (lv2::stateKey().c_str()));
    EXPECT_EQ (property.second, other.id (LV2_ATOM__String));
    juce::MemoryBlock blob;
    ASSERT_TRUE (blob.fromBase64Encoding (juce::String (property.first.c_str())));
    const auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasAttribute ("editorWidth"));
    EXPECT_EQ (xml->getChildByAttribute ("id", "cutoff")->getStringAttribute ("value"), "400.0");
}

// The ports read as the editor reads: cutoff in Hz, resonance as Q (the parameter keeps its damping,
// 0.5 / Q), mix in percent, output in dB with its floor meaning silence. Values outside a port's range
// are taken at its nearer end; the parameter snaps to its step.
TEST (Lv2Plugin, PortsCarryTheUnitsTheEditorShows)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    struct Case { const char* id; float port; float parameter; };
    const Case cases[] = {
        { "cutoff", 2500.0f, 2500.0f },    { "cutoff", inf, 20000.0f },       { "cutoff", -inf, 20.0f },
        { "resonance", 1.0f, 0.5f },       { "resonance", 2.5f, 0.2f },       { "resonance", 5.0f, 0.1f },
        { "resonance", 0.505f, 0.99f },    { "resonance", 40.0f, 0.1f },      { "resonance", 0.0f, 0.99f },
        { "resonance", -2.0f, 0.99f },     { "resonance", 1.6f, 0.31f },      { "resonance", inf, 0.1f },
        { "wetDry", 70.0f, 0.7f },         { "wetDry", 0.0f, 0.0f },          { "wetDry", 250.0f, 1.0f },
        { "wetDry", -1.0e30f, 0.0f },      { "output", -6.0f, 0.5f },         { "output", 0.0f, 1.0f },
        { "output", 6.0f, 1.0f },          { "output", -40.0f, 0.01f },       { "output", -60.0f, 0.0f },
        { "output", -1000.0f, 0.0f },      { "output", -inf, 0.0f },          { "output", -20.0f, 0.1f },
        { "output", 1.0e-42f, 1.0f },
    };
    for (const auto& c : cases)
    {
        Host host (false);
        const auto index = *lv2::controlPortIndex (c.id);
        host.controls[index] = c.port;
        host.run();
        EXPECT_FLOAT_EQ (host.value (c.id), c.parameter) << c.id << " port " << c.port;
    }

    // What the UI sends back for a parameter value reads back as that value.
    for (const auto& port : lv2::controlPorts)
        for (float fraction : { 0.0f, 0.37f, 0.5f, 1.0f })
        {
            const auto& spec = port.parameter;
            const float legal = spec.start + std::round ((spec.end - spec.start) * fraction / spec.interval) * spec.interval;
            Host host (false);
            host.controls[*lv2::controlPortIndex (spec.id)] = port.toPort (legal);
            host.run();
            EXPECT_NEAR (host.value (spec.id), legal, spec.interval * 0.01f) << spec.id;
        }
}

// An atom sequence on 1.1's patch port comes from the host or, in a modular host, from another plug-in:
// sizes that reach beyond their container (near 2^32, where 32-bit sums wrap) are skipped, the
// messages before them applied, and the block processed.
TEST (Lv2Plugin, MalformedPatchMessagesAreSkippedAndTheBlockStillProcesses)
{
    struct Case { const char* name; std::uint32_t eventSize; std::uint32_t valueSize; bool laterMessageSeen; };
    const Case cases[] = {
        { "well formed", 0, 0, true },
        { "event size 2^32 - 8", 0xfffffff8u, 0, false },
        { "event size 2^32 - 16", 0xfffffff0u, 0, false },
        { "event size 2^32 - 1", 0xffffffffu, 0, false },
        { "event size just past the sequence", 200, 0, false },
        { "value size 2^32 - 8", 0, 0xfffffff8u, true },
        { "value size 2^32 - 24", 0, 0xffffffe8u, true },
        { "value size 2^31", 0, 0x80000000u, true },
    };
    for (const auto& c : cases)
    {
        Host host (true);
        host.run();
        host.queue (lv2::PatchSet::make (host.instance().getUrids(), 1, 0.2f)); // resonance, read first
        auto broken = lv2::PatchSet::make (host.instance().getUrids(), 0, 3000.0f);
        if (c.eventSize != 0)
            broken.atom.size = c.eventSize;
        if (c.valueSize != 0)
            broken.valueKey.value.size = c.valueSize;
        host.queue (broken);
        host.queue (lv2::PatchSet::make (host.instance().getUrids(), 2, 0.4f)); // mix, after it
        for (auto& channel : host.audio)
            channel.fill (0.5f);
        host.run();
        EXPECT_EQ (host.value ("resonance"), 0.2f) << c.name;
        EXPECT_EQ (host.value ("cutoff"), c.name == std::string ("well formed") ? 3000.0f : 1000.0f) << c.name;
        EXPECT_FLOAT_EQ (host.value ("wetDry"), c.laterMessageSeen ? 0.4f : 1.0f) << c.name;
        EXPECT_NE (host.audio[0][63], 0.5f) << c.name << ": the block was processed";
        EXPECT_TRUE (std::isfinite (host.audio[0][63])) << c.name;
    }
}

#if SORVEL_COUNTS_ALLOCATIONS
std::size_t allocationsInBlocksMovingEverything (bool legacy, bool withUi);

// A block allocates nothing, whatever the host moves: the ports every block, or 1.1's patch messages
// in and its announcements out; with the editor open as well, while the message thread passes the
// values on to it.
TEST (Lv2Plugin, RunAllocatesNothingWhileTheHostMovesEverything)
{
    for (bool withUi : { false, true })
        for (bool legacy : { false, true })
            EXPECT_EQ (allocationsInBlocksMovingEverything (legacy, withUi), 0u)
                << (legacy ? "1.1's plug-in" : "the plug-in") << (withUi ? ", editor open" : "");
}
#endif

// LV2 lets a host give an input and an output port one buffer, of either channel: the output must be
// what separate buffers give, bit for bit.
TEST (Lv2Plugin, ProcessesTheSameWhicheverBuffersTheHostShares)
{
    struct Layout { const char* name; int in[2]; int out[2]; }; // buffer numbers
    const Layout layouts[] = {
        { "separate", { 0, 1 }, { 2, 3 } },  { "in place", { 0, 1 }, { 0, 1 } },
        { "left in is right out", { 0, 1 }, { 2, 0 } }, { "right in is left out", { 0, 1 }, { 1, 3 } },
        { "crossed", { 0, 1 }, { 1, 0 } },
    };
    std::vector<std::array<std::vector<float>, 2>> results;
    for (const auto& layout : layouts)
    {
        Host host (false);
        host.controls = { 700.0f, 3.0f, 80.0f, -1.0f };
        std::array<std::vector<float>, 4> buffers;
        std::array<std::vector<float>, 2> output;
        juce::Random random (5);
        for (int block = 0; block < 8; ++block)
        {
            for (auto& b : buffers)
                b.assign (64, 0.0f);
            for (int c = 0; c < 2; ++c)
                for (auto& x : buffers[(size_t) layout.in[c]])
                    x = (random.nextFloat() - 0.5f) * (c == 0 ? 1.0f : 0.3f);
            for (std::uint32_t c = 0; c < 2; ++c)
            {
                host.descriptor->connect_port (host.handle, lv2::audioIn1 + c, buffers[(size_t) layout.in[c]].data());
                host.descriptor->connect_port (host.handle, lv2::audioOut1 + c, buffers[(size_t) layout.out[c]].data());
            }
            host.run();
            for (int c = 0; c < 2; ++c)
                output[(size_t) c].insert (output[(size_t) c].end(), buffers[(size_t) layout.out[c]].begin(),
                                           buffers[(size_t) layout.out[c]].end());
        }
        results.push_back (output);
    }
    for (size_t i = 1; i < results.size(); ++i)
        for (size_t c = 0; c < 2; ++c)
            EXPECT_EQ (std::memcmp (results[i][c].data(), results[0][c].data(), results[0][c].size() * sizeof (float)), 0)
                << layouts[i].name << ", channel " << c;
}

namespace
{
/** A 200 Hz tone at half scale (at its peak at every switch below) through the plug-in in blocks of `blockSize`, with the host's bypass
    port following `enabledAt` (sample -> port value at the block holding it); both channels alike. */
std::vector<float> playThrough (std::uint32_t blockSize, float (*enabledAt) (std::uint32_t sample))
{
    constexpr std::uint32_t total = 48000 / 2;
    Host host (false);
    std::vector<float> in (blockSize), left (blockSize), right (blockSize), out;
    for (std::uint32_t c = 0; c < 2; ++c)
        host.descriptor->connect_port (host.handle, lv2::audioIn1 + c, in.data());
    host.descriptor->connect_port (host.handle, lv2::audioOut1, left.data());
    host.descriptor->connect_port (host.handle, lv2::audioOut2, right.data());
    for (std::uint32_t start = 0; start < total; start += blockSize)
    {
        for (std::uint32_t i = 0; i < blockSize; ++i)
            in[i] = 0.5f * (float) std::cos (2.0 * juce::MathConstants<double>::pi * 200.0 * (start + i) / 48000.0);
        host.enabled = enabledAt (start);
        host.run (blockSize);
        out.insert (out.end(), left.begin(), left.end());
    }
    return out;
}

float largestStep (const std::vector<float>& signal, std::size_t from, std::size_t to)
{
    float largest = 0.0f;
    for (std::size_t i = from + 1; i < to; ++i)
        largest = std::max (largest, std::abs (signal[i] - signal[i - 1]));
    return largest;
}
} // namespace

// The host's bypass crossfades: across each switch the output moves no faster than the processed or
// the dry signal alone, the fade takes the same samples at every block size, and the filter runs on
// while bypassed, so that once back the output is what it would have been with no bypass at all.
TEST (Lv2Plugin, BypassFadesWithoutAStepAndTheFilterRunsOnWhileBypassed)
{
    auto switching = [] (std::uint32_t sample) { return sample >= 4800 && sample < 12000 ? 0.0f : 1.0f; };
    const auto processed = playThrough (480, [] (std::uint32_t) { return 1.0f; });
    const auto dry = playThrough (480, [] (std::uint32_t) { return 0.0f; });
    const float allowed = std::max (largestStep (processed, 0, processed.size()), largestStep (dry, 0, dry.size())) * 1.05f;

    for (std::uint32_t blockSize : { 480u, 48u, 1u })
    {
        const auto switched = playThrough (blockSize, switching);
        EXPECT_LE (largestStep (switched, 4700, 13000), allowed) << "blocks of " << blockSize;
        if (blockSize != 480)
        {
            EXPECT_EQ (switched, playThrough (480, switching)) << "blocks of " << blockSize << " fade as blocks of 480";
        }
        // Bypassed after the fade in (15 ms = 720 samples): the dry signal; back after the fade out:
        // the processed signal of a filter that never stopped.
        for (std::size_t i = 4800 + 720; i < 12000; ++i)
            ASSERT_EQ (switched[i], dry[i]) << "sample " << i;
        for (std::size_t i = 12000 + 720; i < switched.size(); ++i)
            ASSERT_EQ (switched[i], processed[i]) << "sample " << i;
    }
}

TEST (Lv2Plugin, RestoringNothingOrGarbageKeepsTheSettings)
{
    Host host (false);
    host.controls[0] = 2500.0f;
    host.run();
    StateStore empty, garbage;
    garbage.properties[host.id (lv2::stateKey().c_str())] = { std::string ("12.not base 64\0", 15), host.id (LV2_ATOM__String) };
    StateStore wrongType;
    wrongType.properties[host.id (lv2::stateKey().c_str())] = { std::string ("\1\2\3\4", 4), host.id (LV2_ATOM__Int) };
    StateStore unterminated, notAState, brokenUtf8;
    brokenUtf8.properties[host.id (lv2::stateKey().c_str())] = { std::string ("\xfb\xfa\xfe\xf8\xf9\x04\0", 7), host.id (LV2_ATOM__String) };
    unterminated.properties[host.id (lv2::stateKey().c_str())] = { std::string (64, 'A'), host.id (LV2_ATOM__String) };
    notAState.properties[host.id (lv2::stateKey().c_str())] = { juce::MemoryBlock ("not a saved state", 17).toBase64Encoding().toStdString() + '\0',
                                                                host.id (LV2_ATOM__String) };
    // Nothing to restore is no failure (a preset may hold port values only); what cannot be used is.
    struct Case { const char* name; StateStore* store; LV2_State_Status expected; };
    const Case cases[] = {
        { "nothing", &empty, LV2_STATE_SUCCESS },
        { "not base 64", &garbage, LV2_STATE_ERR_UNKNOWN },
        { "not a string", &wrongType, LV2_STATE_ERR_BAD_TYPE },
        { "no terminator, not a state", &unterminated, LV2_STATE_ERR_UNKNOWN },
        { "another document", &notAState, LV2_STATE_ERR_UNKNOWN },
        { "bytes that are not UTF-8", &brokenUtf8, LV2_STATE_ERR_UNKNOWN },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (stateOf (host).restore (host.handle, StateStore::retrieve, c.store, 0, nullptr), c.expected) << c.name;
        host.run();
        EXPECT_EQ (host.value ("cutoff"), 2500.0f) << c.name;
    }
}

TEST (Lv2Plugin, OldProjectsPluginTakesPatchSetAndAnnouncesItsValues)
{
    Host host (true);
    const auto property = [&] (const char* id) { return host.id (lv2::legacy::propertyUri (*std::find_if (
        parameters::all.begin(), parameters::all.end(), [id] (const ParameterSpec& s) { return std::strcmp (s.id, id) == 0; })).c_str()); };

    // At the start it tells the host every value, once.
    host.run();
    EXPECT_EQ (host.announced(), (std::map<LV2_URID, float> { { property ("cutoff"), 1000.0f }, { property ("resonance"), 0.5f },
                                                              { property ("wetDry"), 1.0f }, { property ("output"), 0.5f } }));
    host.run();
    EXPECT_TRUE (host.announced().empty());

    // patch:Set of a property, with the number as any numeric atom; unknown properties are ignored.
    struct IntSet
    {
        LV2_Atom atom; LV2_Atom_Object_Body object; LV2_Atom_Property_Body propertyKey; LV2_URID property; std::uint32_t pad1;
        LV2_Atom_Property_Body valueKey; std::int32_t value; std::uint32_t pad2;
    };
    auto set = lv2::PatchSet::make (host.instance().getUrids(), 1, 0.2f);
    host.queue (set);
    IntSet asInt { { sizeof (IntSet) - sizeof (LV2_Atom), host.id (LV2_ATOM__Object) }, { 0, host.id (LV2_PATCH__Set) },
                   { host.id (LV2_PATCH__property), 0, { 4, host.id (LV2_ATOM__URID) } }, property ("cutoff"), 0,
                   { host.id (LV2_PATCH__value), 0, { 4, host.id (LV2_ATOM__Int) } }, 3000, 0 };
    host.queue (asInt);
    auto unknown = set;
    unknown.property = host.id ("urn:sorvel:test:nothing");
    unknown.value = 0.9f;
    host.queue (unknown);
    host.run();
    EXPECT_EQ (host.value ("resonance"), 0.2f);
    EXPECT_EQ (host.value ("cutoff"), 3000.0f);
    EXPECT_EQ (host.value ("wetDry"), 1.0f);

    // Asked with patch:Get, and after a restore, it announces again.
    struct Get { LV2_Atom atom; LV2_Atom_Object_Body object; };
    host.queue (Get { { sizeof (LV2_Atom_Object_Body), host.id (LV2_ATOM__Object) }, { 0, host.id (LV2_PATCH__Get) } });
    host.run();
    EXPECT_EQ (host.announced()[property ("cutoff")], 3000.0f);
    StateStore saved;
    stateOf (host).save (host.handle, StateStore::store, &saved, 0, nullptr);
    host.run();
    EXPECT_TRUE (host.announced().empty());
    stateOf (host).restore (host.handle, StateStore::retrieve, &saved, 0, nullptr);
    host.run();
    EXPECT_EQ (host.announced().size(), 4u);
}

namespace
{
/** The host's side of the UI: the window it embeds the editor in, and what the UI sent it. */
struct UiHost
{
    struct Sent
    {
        enum { touchOn, portValue, touchOff, message } kind;
        std::uint32_t port;
        float value;
        bool operator== (const Sent& o) const { return kind == o.kind && port == o.port && exactlyEquals (value, o.value); }
    };

    enum Refusal { mustOpen, mayBeRefused };

    /** hostWindow: the window to embed the editor in (one of JUCE's is made without). */
    explicit UiHost (Host& h, Refusal refusal = mustOpen, void* hostWindow = nullptr) : host (h), parent (hostWindow)
    {
        if (parent == nullptr)
            lv2::MessageThread::call ([this] {
                window = std::make_unique<juce::Component>();
                window->setSize (440, 560);
                window->addToDesktop (0);
                parent = window->getWindowHandle();
            });
        parentFeature = { LV2_UI__parent, parent };
        instanceFeature = { LV2_INSTANCE_ACCESS_URI, host.handle };
        descriptor = lv2ui_descriptor (host.legacy ? 1 : 0);
        LV2UI_Widget widget = nullptr;
        ui = descriptor->instantiate (descriptor, "", "", write, this, &widget, features);
        if (refusal == mustOpen)
        {
            EXPECT_NE (ui, nullptr);
            EXPECT_NE (widget, nullptr);
        }
        idleInterface = static_cast<const LV2UI_Idle_Interface*> (descriptor->extension_data (LV2_UI__idleInterface));
    }

    ~UiHost()
    {
        close();
        lv2::MessageThread::call ([this] { window.reset(); });
    }

    void close()
    {
        if (ui != nullptr)
            descriptor->cleanup (std::exchange (ui, nullptr));
    }

    void idle() { EXPECT_EQ (idleInterface->idle (ui), 0); }

    enum Gesture { whole, begins, continues };

    /** What the editor's attachment does when the user drags a control: a gesture around the changes. */
    void edit (const char* id, float plainValue, Gesture gesture = whole)
    {
        lv2::MessageThread::call ([&] {
            auto* p = host.instance().getProcessor().parameterState.getParameter (id);
            if (gesture != continues)
                p->beginChangeGesture();
            p->setValueNotifyingHost (p->convertTo0to1 (plainValue));
            if (gesture == whole)
                p->endChangeGesture();
        });
    }

    void endGesture (const char* id)
    {
        lv2::MessageThread::call ([&] { host.instance().getProcessor().parameterState.getParameter (id)->endChangeGesture(); });
    }

    static void write (LV2UI_Controller c, std::uint32_t port, std::uint32_t size, std::uint32_t protocol, const void* buffer)
    {
        auto& self = *static_cast<UiHost*> (c);
        if (protocol == 0 && size == sizeof (float))
            self.sent.push_back ({ Sent::portValue, port, *static_cast<const float*> (buffer) });
        else if (protocol == self.host.id (LV2_ATOM__eventTransfer) && size == sizeof (lv2::PatchSet))
        {
            lv2::PatchSet message;
            std::memcpy (&message, buffer, sizeof message);
            self.sent.push_back ({ Sent::message, message.property, message.value });
        }
        else
            ADD_FAILURE() << "write of " << size << " bytes with protocol " << protocol;
    }

    static void touch (LV2UI_Feature_Handle h, std::uint32_t port, bool grabbed)
    {
        static_cast<UiHost*> (h)->sent.push_back ({ grabbed ? Sent::touchOn : Sent::touchOff, port, 0.0f });
    }

    Host& host;
    void* parent = nullptr;
    std::unique_ptr<juce::Component> window;
    LV2UI_Touch touchFeature { this, touch };
    LV2_Feature parentFeature {}, instanceFeature {}, touchEntry { LV2_UI__touch, &touchFeature };
    const LV2_Feature* features[4] { &parentFeature, &instanceFeature, &touchEntry, nullptr };
    const LV2UI_Descriptor* descriptor = nullptr;
    LV2UI_Handle ui = nullptr;
    const LV2UI_Idle_Interface* idleInterface = nullptr;
    std::vector<Sent> sent;
};

/** The editor's slider bound to one parameter, found by the end of its range. */
juce::Slider* findSlider (juce::Component& c, double end)
{
    if (auto* slider = dynamic_cast<juce::Slider*> (&c); slider != nullptr && exactlyEquals (slider->getMaximum(), end))
        return slider;
    for (auto* child : c.getChildren())
        if (auto* found = findSlider (*child, end))
            return found;
    return nullptr;
}

double sliderValue (Host& host, double end)
{
    double value = -1.0;
    lv2::MessageThread::call ([&] {
        if (auto* editor = host.instance().getProcessor().getActiveEditor())
            if (auto* slider = findSlider (*editor, end))
                value = slider->getValue();
    });
    return value;
}
} // namespace

#if SORVEL_COUNTS_ALLOCATIONS
std::size_t allocationsInBlocksMovingEverything (bool legacy, bool withUi)
{
    Host host (legacy);
    std::unique_ptr<UiHost> ui;
    if (withUi)
        ui = std::make_unique<UiHost> (host);
    host.run();
    std::size_t allocations = 0;
    for (int block = 0; block < 200; ++block)
    {
        const float proportion = (float) (block % 17) / 16.0f;
        if (legacy)
        {
            host.queue (lv2::PatchSet::make (host.instance().getUrids(), (size_t) block % 4, proportion));
            if (block % 10 == 0)
            {
                struct Get { LV2_Atom atom; LV2_Atom_Object_Body object; };
                host.queue (Get { { sizeof (LV2_Atom_Object_Body), host.id (LV2_ATOM__Object) }, { 0, host.id (LV2_PATCH__Get) } });
            }
        }
        for (size_t i = 0; i < host.controls.size(); ++i)
            host.controls[i] = lv2::controlPorts[i].minimum + proportion * (lv2::controlPorts[i].maximum - lv2::controlPorts[i].minimum);
        host.enabled = block % 40 < 20 ? 1.0f : 0.0f; // the bypass fades in and out too
        {
            const test::ScopedAllocationCounter counter;
            host.run();
            allocations += counter.count();
        }
        if (ui != nullptr && block % 20 == 0)
        {
            juce::Thread::sleep (40); // the message thread passes the values on to the editor meanwhile
            ui->idle();
        }
    }
    return allocations;
}
#endif

// The audio thread and the UI share nothing but atomics: one thread runs blocks that move every port
// (or send 1.1's messages) and the bypass, while the host's UI thread opens the editor, edits, idles
// and closes it, again and again. The tsan stage runs this under ThreadSanitizer.
TEST (Lv2Concurrency, UiOpensAndClosesWhileRunMovesEveryPort)
{
    for (bool legacy : { false, true })
    {
        Host host (legacy);
        std::atomic<bool> stop { false };
        std::atomic<int> blocks { 0 };
        std::thread audio ([&] {
            for (int block = 0; ! stop; ++block)
            {
                const float proportion = (float) (block % 17) / 16.0f;
                if (legacy)
                    host.queue (lv2::PatchSet::make (host.instance().getUrids(), (size_t) block % 4, 20.0f + proportion));
                for (size_t i = 0; i < host.controls.size(); ++i)
                    host.controls[i] = lv2::controlPorts[i].minimum + proportion * (lv2::controlPorts[i].maximum - lv2::controlPorts[i].minimum);
                host.enabled = block % 50 < 25 ? 1.0f : 0.0f;
                host.run();
                ++blocks;
            }
        });
        for (int round = 0; round < 6; ++round)
        {
            UiHost ui (host);
            ui.edit ("cutoff", 500.0f + 100.0f * (float) round);
            ui.edit ("resonance", 0.3f, UiHost::begins);
            ui.idle();
            juce::Thread::sleep (30);
            ui.edit ("resonance", 0.4f, UiHost::continues);
            if (round % 2 == 0)
                ui.endGesture ("resonance"); // otherwise closed mid-drag
            ui.idle();
        }
        stop = true;
        audio.join();
        EXPECT_GT (blocks.load(), 0);
    }
}

TEST (Lv2Ui, EditorEditsReachTheHostInsideTouchGesturesFromItsIdleCall)
{
    Host host (false);
    UiHost ui (host);
    using Sent = UiHost::Sent;

    ui.edit ("cutoff", 2500.0f, UiHost::begins);
    EXPECT_EQ (host.value ("cutoff"), 2500.0f); // the processor has it at once
    EXPECT_TRUE (ui.sent.empty()) << "nothing reaches the host outside its idle call";

    // While the drag lasts, the host's older port values do not pull the parameter back.
    host.controls[0] = 1500.0f;
    host.run();
    EXPECT_EQ (host.value ("cutoff"), 2500.0f);

    ui.edit ("cutoff", 3000.0f, UiHost::continues);
    ui.endGesture ("cutoff");
    ui.idle();
    const std::vector<Sent> expected { { Sent::touchOn, 4, 0.0f }, { Sent::portValue, 4, 2500.0f }, { Sent::portValue, 4, 3000.0f },
                                       { Sent::touchOff, 4, 0.0f } };
    EXPECT_EQ (ui.sent, expected);

    // Once the host has the gesture, its port values count again; the ones the audio thread applies
    // are not sent back.
    host.controls[0] = 3000.0f;
    host.run();
    host.controls[0] = 800.0f;
    host.run();
    EXPECT_EQ (host.value ("cutoff"), 800.0f);
    ui.sent.clear();
    ui.idle();
    EXPECT_TRUE (ui.sent.empty());

    // Each parameter on its own port.
    // Each parameter on its own port, in the port's units (output in dB, mix in percent, resonance as Q).
    ui.edit ("output", 0.25f);
    ui.edit ("wetDry", 0.5f);
    ui.edit ("resonance", 0.2f);
    ui.idle();
    EXPECT_EQ (ui.sent, (std::vector<Sent> { { Sent::touchOn, 7, 0.0f }, { Sent::portValue, 7, 20.0f * std::log10 (0.25f) }, { Sent::touchOff, 7, 0.0f },
                                             { Sent::touchOn, 6, 0.0f }, { Sent::portValue, 6, 50.0f }, { Sent::touchOff, 6, 0.0f },
                                             { Sent::touchOn, 5, 0.0f }, { Sent::portValue, 5, 2.5f }, { Sent::touchOff, 5, 0.0f } }));
}

TEST (Lv2Ui, ClosingTheEditorMidDragEndsTheGestureAtTheHost)
{
    Host host (false);
    UiHost ui (host);
    // The user has pressed the cutoff knob (its gesture opens on the press) when the host closes the UI.
    lv2::MessageThread::call ([&] {
        auto* knob = findSlider (*host.instance().getProcessor().getActiveEditor(), 20000.0);
        ASSERT_NE (knob, nullptr);
        knob->mouseDown (test::Mouse::at (*knob, knob->getLocalBounds().getCentre().toFloat(), test::Mouse::left()));
    });
    ui.idle();
    EXPECT_EQ (ui.sent, (std::vector<UiHost::Sent> { { UiHost::Sent::touchOn, 4, 0.0f } }));
    ui.sent.clear();
    ui.close();
    EXPECT_EQ (ui.sent, (std::vector<UiHost::Sent> { { UiHost::Sent::touchOff, 4, 0.0f } }));
}

TEST (Lv2Ui, HostPortValuesReachTheEditor)
{
    Host host (false);
    UiHost ui (host);
    for (float cutoff : { 5000.0f, 120.0f })
    {
        host.controls[0] = cutoff;
        host.run();
        // The message thread passes the host's values on (a few times a second); the editor follows.
        for (int wait = 0; wait < 200 && ! exactlyEquals (sliderValue (host, 20000.0), (double) cutoff); ++wait)
            juce::Thread::sleep (5);
        EXPECT_EQ (sliderValue (host, 20000.0), (double) cutoff);
    }
}

// A host may instantiate the UI twice on one instance; the editor has one owner, so the second is
// refused, and a UI opened after the first has closed gets the editor again.
TEST (Lv2Ui, ASecondUiOnOneInstanceIsRefused)
{
    Host host (false);
    auto first = std::make_unique<UiHost> (host);
    ASSERT_NE (first->ui, nullptr);
    {
        UiHost second (host, UiHost::mayBeRefused);
        EXPECT_EQ (second.ui, nullptr);
    }
    lv2::MessageThread::call ([&] { EXPECT_NE (host.instance().getProcessor().getActiveEditor(), nullptr); });
    first.reset();
    UiHost again (host);
    EXPECT_NE (again.ui, nullptr);
}

TEST (Lv2Ui, OldProjectsEditorSendsPatchSetMessages)
{
    Host host (true);
    UiHost ui (host);
    ui.edit ("resonance", 0.3f);
    ui.idle();
    using Sent = UiHost::Sent;
    const auto resonance = host.id (lv2::legacy::propertyUri (parameters::resonance).c_str());
    EXPECT_EQ (ui.sent, (std::vector<Sent> { { Sent::message, resonance, 0.3f } })) << "patch messages carry no touch";
}

// The editor's window has the system's keyboard focus once a control of it has, and the host would
// hear no key: the keys the editor does not use (the host's transport's space bar, its shortcuts) go
// up to the window the host gave it, pressed and released; the keys a control takes, and Tab (the
// editor's, between its controls), do not.
TEST (Lv2Ui, KeysTheEditorDoesNotUseGoOnToTheHostsWindow)
{
    Host host (false);
    HostWindow window (440, 560);
    UiHost ui (host, UiHost::mustOpen, window.handle());
    auto press = [&] (const juce::KeyPress& key, bool onTheKnob) {
        bool focused = false;
        lv2::MessageThread::call ([&] {
            auto* editor = host.instance().getProcessor().getActiveEditor();
            juce::Component* target = onTheKnob ? static_cast<juce::Component*> (findSlider (*editor, 20000.0)) : editor;
            target->grabKeyboardFocus();
            focused = target->hasKeyboardFocus (false);
            editor->getPeer()->handleKeyPress (key);
            editor->getPeer()->handleKeyUpOrDown (false);
        });
        EXPECT_TRUE (focused) << "the editor's window could not take the focus";
    };
    using juce::KeyPress;
    using juce::ModifierKeys;

    press (KeyPress (KeyPress::spaceKey), false);
    EXPECT_EQ (window.keysReceived (2000), (std::vector<std::string> { "press space", "release space" }));
    press (KeyPress ('s', ModifierKeys (ModifierKeys::ctrlModifier), 0), false);
    EXPECT_EQ (window.keysReceived (2000), (std::vector<std::string> { "press s ctrl", "release s ctrl" }));
    press (KeyPress (KeyPress::leftKey, ModifierKeys (ModifierKeys::altModifier), 0), true);
    EXPECT_EQ (window.keysReceived (2000), (std::vector<std::string> { "press Left alt", "release Left alt" }));

    press (KeyPress (KeyPress::upKey), true);
    press (KeyPress (KeyPress::tabKey), true);
    EXPECT_TRUE (window.keysReceived (300).empty());
    EXPECT_EQ (host.value ("cutoff"), 1059.0f) << "the knob took Up: a semitone";

    // A host that sends back down what it does not use (suil does): the key goes up once, not to and
    // fro for ever.
    void* editorWindow = nullptr;
    lv2::MessageThread::call ([&] { editorWindow = host.instance().getProcessor().getActiveEditor()->getWindowHandle(); });
    press (KeyPress (KeyPress::spaceKey), true);
    EXPECT_EQ (window.keysReceived (500, editorWindow), (std::vector<std::string> { "press space", "release space" }));
}

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    const DesktopAtoms atoms;
    return RUN_ALL_TESTS();
}
