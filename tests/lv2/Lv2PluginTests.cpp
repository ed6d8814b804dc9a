// The LV2 plug-ins' entry points driven as an LV2 host drives them: control ports, state, 1.1's patch
// messages, the bypass, and what a block may do.

#include "AllocationCounter.h"
#include "Lv2TestHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <vector>

using namespace sorvel;
using namespace sorvel::test::lv2host;

// The ports are the plug-in's settings: a port's value reaches its parameter in the plug-in's units,
// clamped to its range (NaN ignored), whenever the port holds something other than what the parameter
// holds, however either came to differ.
TEST (Lv2Plugin, PortsAreTheSettingsHoweverTheHostWroteThem)
{
    Host host (false);
    EXPECT_EQ (host.value ("cutoff"), 1000.0f);
    struct Case { float port; float expected; };
    const Case cases[] = { { 2500.0f, 2500.0f }, { 1.0e9f, 20000.0f }, { -5.0f, 20.0f },
                           { std::nanf (""), 20.0f }, { 440.4f, 440.0f } };
    for (const auto& c : cases)
    {
        host.controls[0] = c.port;
        host.run();
        EXPECT_EQ (host.value ("cutoff"), c.expected) << "port " << c.port;
    }

    // Something else moved the parameters (no editor is open to own them): at the next block the ports,
    // unchanged, set them back; a port that agrees with its parameter is left alone.
    host.controls = { 3000.0f, 2.5f, 30.0f, 20.0f * std::log10 (0.25f) };
    host.run();
    setInProcessor (host, "cutoff", 500.0f);
    setInProcessor (host, "wetDry", 0.3f);
    host.run();
    EXPECT_EQ (host.value ("cutoff"), 3000.0f);
    EXPECT_FLOAT_EQ (host.value ("wetDry"), 0.3f);
    EXPECT_FLOAT_EQ (host.value ("resonance"), 0.2f);
    EXPECT_FLOAT_EQ (host.value ("output"), 0.25f);
}

// The plug-in with control ports saves what is no port, the editor's width (the host saves the ports);
// a restore takes the width, and a width of the wrong type is refused without changing anything.
TEST (Lv2Plugin, StateHoldsTheEditorWidthAndTheHostTheRest)
{
    Host host (false);
    host.controls = { 400.0f, 0.625f, 90.0f, 0.0f };
    host.run();
    wrappers::MessageThread::call ([&] { host.instance().getProcessor().editorWidth = 660; });
    StateStore saved;
    ASSERT_EQ (stateOf (host).save (host.handle, StateStore::store, &saved, 0, nullptr), LV2_STATE_SUCCESS);
    ASSERT_EQ (saved.properties.size(), 1u);
    const auto& [key, property] = *saved.properties.begin();
    EXPECT_EQ (key, host.id (lv2::editorWidthKey().c_str()));
    EXPECT_EQ (property.second, host.id (LV2_ATOM__Int));
    std::int32_t width = 0;
    ASSERT_EQ (property.first.size(), sizeof width);
    std::memcpy (&width, property.first.data(), sizeof width);
    EXPECT_EQ (width, 660);

    Host other (false);
    ASSERT_EQ (stateOf (other).restore (other.handle, StateStore::retrieve, &saved, 0, nullptr), LV2_STATE_SUCCESS);
    EXPECT_EQ (other.instance().getProcessor().editorWidth.load(), 660);
    EXPECT_EQ (other.value ("cutoff"), 1000.0f) << "the parameters come with the ports";

    StateStore asText, tooLong, nothing;
    asText.properties[host.id (lv2::editorWidthKey().c_str())] = { "880", host.id (LV2_ATOM__String) };
    tooLong.properties[host.id (lv2::editorWidthKey().c_str())] = { std::string (8, '\1'), host.id (LV2_ATOM__Int) };
    for (auto* refused : { &asText, &tooLong })
        EXPECT_EQ (stateOf (other).restore (other.handle, StateStore::retrieve, refused, 0, nullptr), LV2_STATE_ERR_BAD_TYPE);
    EXPECT_EQ (stateOf (other).restore (other.handle, StateStore::retrieve, &nothing, 0, nullptr), LV2_STATE_SUCCESS);
    EXPECT_EQ (other.instance().getProcessor().editorWidth.load(), 660);
}

// Projects saved with 1.1 (1.1's plug-in) and with 1.2.0 (which saved the processor's state beside the
// ports) open with their settings. A restore applies the whole state at once, also when the host moved
// a parameter just before (its value not yet passed on to JUCE's listeners, which would otherwise
// take a restored value equal to the older one they know as no change).
TEST (Lv2Plugin, ProjectsSavedWith11And120OpenWithTheirSettings)
{
    for (bool legacy : { false, true })
    {
        Host source (false);
        source.controls = { 1000.0f, 2.5f, 90.0f, 0.0f };
        source.run();
        wrappers::MessageThread::call ([&] { source.instance().getProcessor().editorWidth = 500; });
        StateStore saved = processorStateOf (source);

        Host host (legacy);
        host.run();
        if (legacy)
            host.queue (lv2::PatchSet::make (host.instance().getUrids(), 0, 5000.0f));
        else
            host.controls[0] = 5000.0f;
        host.run();
        ASSERT_EQ (host.value ("cutoff"), 5000.0f);

        ASSERT_EQ (stateOf (host).restore (host.handle, StateStore::retrieve, &saved, 0, nullptr), LV2_STATE_SUCCESS);
        const char* plugin = legacy ? "1.1's plug-in" : "the plug-in";
        EXPECT_EQ (host.value ("cutoff"), 1000.0f) << plugin;
        EXPECT_FLOAT_EQ (host.value ("resonance"), 0.2f) << plugin;
        EXPECT_EQ (savedValue (host, "cutoff"), 1000.0f) << plugin << ": nothing stale in JUCE's tree";
        EXPECT_EQ (host.instance().getProcessor().editorWidth.load(), 500) << plugin;

        if (! legacy)
            host.controls = source.controls; // the ports saved beside it, as the host restores them
        host.run();
        EXPECT_EQ (host.value ("cutoff"), 1000.0f) << plugin;
        EXPECT_FLOAT_EQ (host.value ("wetDry"), 0.9f) << plugin;
    }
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
        { "output", 1.0e-42f, 1.0f },      { "output", -40.05f, 0.01f },      { "output", -45.0f, 0.0f },
        { "output", -36.0f, 0.02f },
    };
    for (const auto& c : cases)
    {
        Host host (false);
        const auto index = *wrappers::controlPortIndex (c.id);
        host.controls[index] = c.port;
        host.run();
        EXPECT_FLOAT_EQ (host.value (c.id), c.parameter) << c.id << " port " << c.port;
    }

    // What the UI sends back for a parameter value reads back as that value.
    for (const auto& port : wrappers::controlPorts)
        for (float fraction : { 0.0f, 0.37f, 0.5f, 1.0f })
        {
            const auto& spec = port.parameter;
            const float legal = spec.start + std::round ((spec.end - spec.start) * fraction / spec.interval) * spec.interval;
            Host host (false);
            host.controls[*wrappers::controlPortIndex (spec.id)] = port.toPort (legal);
            host.run();
            EXPECT_NEAR (host.value (spec.id), legal, spec.interval * 0.01f) << spec.id;
        }
}

// The output port says what the parameter plays: its floor is silence, labelled so, and every value a
// host can show above it plays at least the quietest step (0.01, -40 dB), no further from the shown
// level than a tenth of a decibel until the steps themselves are reached. (Sessions saved with an
// older, lower floor hold values below this one: those are silence.)
TEST (Lv2Plugin, TheOutputPortShowsNoLevelItSilences)
{
    const auto index = *wrappers::controlPortIndex ("output");
    const auto& port = wrappers::controlPorts[index];
    ASSERT_NE (port.minimumLabel, nullptr);
    EXPECT_STREQ (port.minimumLabel, "-inf dB");
    EXPECT_EQ (port.toPort (0.0f), port.minimum);
    EXPECT_FLOAT_EQ (wrappers::ports::quietestDecibels, 20.0f * std::log10 (parameters::output.interval));

    Host host (false);
    float worstBelowQuietest = 0.0f;
    for (int step = 0; step <= 4010; ++step)
    {
        const float shown = std::min (port.minimum + 0.01f * (float) step, port.maximum);
        host.controls[index] = shown;
        host.run();
        const float played = host.value ("output");
        if (step == 0)
        {
            EXPECT_EQ (played, 0.0f) << "the floor, " << shown << " dB";
            continue;
        }
        ASSERT_GE (played, 0.01f) << "shown " << shown << " dB";
        if (shown < -40.0f)
            worstBelowQuietest = std::max (worstBelowQuietest, -40.0f - shown);
    }
    EXPECT_LE (worstBelowQuietest, 0.1f);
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
namespace
{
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
            host.controls[i] = wrappers::controlPorts[i].minimum + proportion * (wrappers::controlPorts[i].maximum - wrappers::controlPorts[i].minimum);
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
} // namespace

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
