#pragma once

// The host's side of the LV2 entry points, played by the tests: its URID map, its ports' buffers, its
// state store, and the window it embeds the UI in with what the UI sent it. The plug-in's sources are
// compiled into the test programs, so the processor and the editor behind the entry points can be
// looked at directly. JUCE runs on the plug-in's own message thread, as in a host.

#include "EditorHarness.h"
#include "lv2/Lv2Instance.h"
#include "lv2/PatchMessages.h"
#include "util/ExactCompare.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/ui/ui.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace sorvel::test::lv2host
{
using lv2::Instance;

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
                controls[i] = wrappers::controlPorts[i].defaultValue();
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

inline const LV2_State_Interface& stateOf (const Host& host)
{
    return *static_cast<const LV2_State_Interface*> (host.descriptor->extension_data (LV2_STATE__interface));
}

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

    /** The host offers the UI its drawing scale (ui:scaleFactor), 1 unless told: the tests do not
        depend on the desktop they run on. A scale of 0 offers none. hostWindow: the window to embed
        the editor in (one of JUCE's is made without). */
    explicit UiHost (Host& h, Refusal refusal = mustOpen, float hostScale = 1.0f, void* hostWindow = nullptr)
        : host (h), parent (hostWindow), scale (hostScale)
    {
        options[0] = { LV2_OPTIONS_INSTANCE, 0, host.id (LV2_UI__scaleFactor), sizeof scale, host.id (LV2_ATOM__Float), &scale };
        int n = 0;
        for (auto* f : { &parentFeature, &instanceFeature, &touchEntry, &host.mapFeature, &resizeEntry })
            features[n++] = f;
        if (scale > 0.0f)
            features[n++] = &optionsEntry;
        if (parent == nullptr)
            wrappers::MessageThread::call ([this] {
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
        wrappers::MessageThread::call ([this] { window.reset(); });
    }

    void close()
    {
        if (ui != nullptr)
            descriptor->cleanup (std::exchange (ui, nullptr));
    }

    void idle() { EXPECT_EQ (idleInterface->idle (ui), 0); }

    /** The host gives the UI's window a size (its pixels), through the UI's resize interface. */
    int resize (int width, int height)
    {
        const auto* resizing = static_cast<const LV2UI_Resize*> (descriptor->extension_data (LV2_UI__resize));
        return resizing->ui_resize (ui, width, height);
    }

    /** The host tells the UI what one of its ports holds. */
    void portEvent (std::uint32_t port, float value) { descriptor->port_event (ui, port, sizeof value, 0, &value); }

    enum Gesture { whole, begins, continues };

    /** What the editor's attachment does when the user drags a control: a gesture around the changes. */
    void edit (const char* id, float plainValue, Gesture gesture = whole)
    {
        wrappers::MessageThread::call ([&] {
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
        wrappers::MessageThread::call ([&] { host.instance().getProcessor().parameterState.getParameter (id)->endChangeGesture(); });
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

    static int askedToResize (LV2UI_Feature_Handle h, int width, int height)
    {
        static_cast<UiHost*> (h)->sizesAsked.push_back ({ width, height });
        return 0;
    }

    Host& host;
    void* parent = nullptr;
    std::unique_ptr<juce::Component> window;
    float scale;
    LV2_Options_Option options[2] {};
    LV2UI_Touch touchFeature { this, touch };
    LV2UI_Resize resizeFeature { this, askedToResize };
    LV2_Feature parentFeature {}, instanceFeature {}, touchEntry { LV2_UI__touch, &touchFeature },
        resizeEntry { LV2_UI__resize, &resizeFeature }, optionsEntry { LV2_OPTIONS__options, options };
    const LV2_Feature* features[7] {};
    const LV2UI_Descriptor* descriptor = nullptr;
    LV2UI_Handle ui = nullptr;
    const LV2UI_Idle_Interface* idleInterface = nullptr;
    std::vector<Sent> sent;
    std::vector<juce::Point<int>> sizesAsked; // what the UI asked the host for, in the host's pixels
};

/** The editor's slider bound to one parameter, found by the end of its range. */
inline juce::Slider* findSlider (juce::Component& c, double end)
{
    if (auto* slider = dynamic_cast<juce::Slider*> (&c); slider != nullptr && exactlyEquals (slider->getMaximum(), end))
        return slider;
    for (auto* child : c.getChildren())
        if (auto* found = findSlider (*child, end))
            return found;
    return nullptr;
}

inline double sliderValue (Host& host, double end)
{
    double value = -1.0;
    wrappers::MessageThread::call ([&] {
        if (auto* editor = host.instance().getProcessor().getActiveEditor())
            if (auto* slider = findSlider (*editor, end))
                value = slider->getValue();
    });
    return value;
}
/** What 1.1's plug-in saves, and what the plug-in with control ports saved up to 1.2.0: the
    processor's state, as base-64 text under 1.1's key. */
inline StateStore processorStateOf (Host& host)
{
    juce::MemoryBlock blob;
    wrappers::MessageThread::call ([&] {
        host.instance().getParameters().deliver(); // as the plug-in saves: the host's latest values first
        host.instance().getProcessor().getStateInformation (blob);
    });
    StateStore saved;
    saved.properties[host.id (lv2::stateKey().c_str())] = { blob.toBase64Encoding().toStdString() + '\0', host.id (LV2_ATOM__String) };
    return saved;
}

/** The parameter's value in the state the processor would save now (what JUCE's parameter tree holds). */
inline float savedValue (Host& host, const char* id)
{
    juce::MemoryBlock blob;
    wrappers::MessageThread::call ([&] { host.instance().getProcessor().getStateInformation (blob); });
    const auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
    return xml == nullptr ? -1.0f : (float) xml->getChildByAttribute ("id", id)->getDoubleAttribute ("value");
}

inline void setInProcessor (Host& host, const char* id, float plainValue)
{
    wrappers::MessageThread::call ([&] {
        auto* p = host.instance().getProcessor().parameterState.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (plainValue));
    });
}
} // namespace sorvel::test::lv2host
