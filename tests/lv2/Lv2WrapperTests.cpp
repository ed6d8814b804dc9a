// The LV2 entry points driven as an LV2 host drives them, with the host's side played here: control
// ports, state, 1.1's patch messages, and the UI's way of passing the editor's edits to the host. The
// plug-in's sources are compiled into this program, so the processor and the editor behind the entry
// points can be looked at directly. JUCE runs on the plug-in's own message thread, as in a host.

#include "AllocationCounter.h"
#include "BareXServer.h"
#include "EditorHarness.h"
#include "lv2/Lv2Instance.h"
#include "util/ExactCompare.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/patch/patch.h>
#include <lv2/ui/ui.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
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
                controls[i] = parameters::all[i].defaultValue;
                descriptor->connect_port (handle, lv2::firstControlPort + i, &controls[i]);
            }
        }
        descriptor->activate (handle);
    }

    ~Host()
    {
        descriptor->deactivate (handle);
        descriptor->cleanup (handle);
    }

    Instance& instance() { return *static_cast<Instance*> (handle); }

    float value (const char* id) { return instance().getProcessor().parameterState.getRawParameterValue (id)->load(); }

    /** One block, after the host has filled its input ports (1.1's: with the messages queued). */
    void run()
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
        descriptor->run (handle, 64);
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

/** Runs the plug-in's message thread until everything queued on it so far has been handled. */
void deliverMessages() { lv2::MessageThread::call ([] {}); }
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

    // A state restored meanwhile stands while the host leaves the ports as they were.
    host.controls = { 3000.0f, 0.2f, 0.3f, 0.25f };
    host.run();
    Host other (false);
    other.controls = { 400.0f, 0.8f, 0.9f, 1.0f };
    other.run();
    StateStore saved;
    ASSERT_EQ (stateOf (other).save (other.handle, StateStore::store, &saved, 0, nullptr), LV2_STATE_SUCCESS);
    ASSERT_EQ (stateOf (host).restore (host.handle, StateStore::retrieve, &saved, 0, nullptr), LV2_STATE_SUCCESS);
    host.run();
    EXPECT_EQ (host.value ("cutoff"), 400.0f);
    EXPECT_EQ (host.value ("output"), 1.0f);
    host.controls[3] = 0.5f; // then one port moves: that one parameter follows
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

#if SORVEL_COUNTS_ALLOCATIONS
// A block allocates nothing, whatever the host moves: the ports every block, or 1.1's patch messages
// in and its announcements out.
TEST (Lv2Plugin, RunAllocatesNothingWhileTheHostMovesEverything)
{
    for (bool legacy : { false, true })
    {
        Host host (legacy);
        host.run();
        std::size_t allocations = 0;
        for (int block = 0; block < 200; ++block)
        {
            const float proportion = (float) (block % 17) / 16.0f;
            if (legacy)
            {
                host.queue (lv2::PatchSet::make (host.instance(), (size_t) block % 4, proportion));
                if (block % 10 == 0)
                {
                    struct Get { LV2_Atom atom; LV2_Atom_Object_Body object; };
                    host.queue (Get { { sizeof (LV2_Atom_Object_Body), host.id (LV2_ATOM__Object) }, { 0, host.id (LV2_PATCH__Get) } });
                }
            }
            for (size_t i = 0; i < host.controls.size(); ++i)
                host.controls[i] = parameters::all[i].start + proportion * (parameters::all[i].end - parameters::all[i].start);
            const test::ScopedAllocationCounter counter;
            host.run();
            allocations += counter.count();
        }
        EXPECT_EQ (allocations, 0u) << (legacy ? "1.1's plug-in" : "the plug-in");
    }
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
        host.controls = { 700.0f, 0.15f, 0.8f, 0.9f };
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

TEST (Lv2Plugin, RestoringNothingOrGarbageKeepsTheSettings)
{
    Host host (false);
    host.controls[0] = 2500.0f;
    host.run();
    StateStore empty, garbage;
    garbage.properties[host.id (lv2::stateKey().c_str())] = { std::string ("12.not base 64\0", 15), host.id (LV2_ATOM__String) };
    StateStore wrongType;
    wrongType.properties[host.id (lv2::stateKey().c_str())] = { std::string ("\1\2\3\4", 4), host.id (LV2_ATOM__Int) };
    for (auto* store : { &empty, &garbage, &wrongType })
    {
        EXPECT_EQ (stateOf (host).restore (host.handle, StateStore::retrieve, store, 0, nullptr), LV2_STATE_SUCCESS);
        host.run();
        EXPECT_EQ (host.value ("cutoff"), 2500.0f);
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
    auto set = lv2::PatchSet::make (host.instance(), 1, 0.2f);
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

    explicit UiHost (Host& h) : host (h)
    {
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
        EXPECT_NE (ui, nullptr);
        EXPECT_NE (widget, nullptr);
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
    std::unique_ptr<juce::Component> window;
    void* parent = nullptr;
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
    ui.edit ("output", 0.25f);
    ui.edit ("wetDry", 0.5f);
    ui.idle();
    EXPECT_EQ (ui.sent, (std::vector<Sent> { { Sent::touchOn, 7, 0.0f }, { Sent::portValue, 7, 0.25f }, { Sent::touchOff, 7, 0.0f },
                                             { Sent::touchOn, 6, 0.0f }, { Sent::portValue, 6, 0.5f }, { Sent::touchOff, 6, 0.0f } }));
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
        deliverMessages();
        EXPECT_EQ (sliderValue (host, 20000.0), (double) cutoff);
    }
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

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    const DesktopAtoms atoms;
    return RUN_ALL_TESTS();
}
