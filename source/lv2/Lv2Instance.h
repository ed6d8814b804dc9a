#pragma once

#include "MessageThread.h"
#include "PluginProcessor.h"
#include "lv2/Lv2Description.h"

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <array>
#include <atomic>
#include <cstring>
#include <memory>

namespace sorvel::lv2
{
class Instance;

/** The data of the host feature with this URI, or nullptr when the host offers none. */
inline const void* findFeature (const LV2_Feature* const* features, const char* uri) noexcept
{
    for (auto* const* f = features; f != nullptr && *f != nullptr; ++f)
        if (std::strcmp ((*f)->URI, uri) == 0)
            return (*f)->data;
    return nullptr;
}

/** 1.1's parameter message (patch:Set of one property to a float), laid out as an LV2 host passes it
    to the plug-in's patch port, or finds it in the plug-in's output. */
struct PatchSet
{
    LV2_Atom atom;
    LV2_Atom_Object_Body object;
    LV2_Atom_Property_Body propertyKey;
    LV2_URID property;
    std::uint32_t propertyPadding;
    LV2_Atom_Property_Body valueKey;
    float value;
    std::uint32_t valuePadding;

    static PatchSet make (const Instance&, size_t parameter, float plainValue) noexcept;
};

/** One LV2 plug-in instance: the processor behind the host's ports. Its UI reaches it through the
    host's instance-access feature. */
class Instance
{
public:
    /** nullptr when the host lacks a feature the plug-in needs (the URID map). */
    static Instance* create (bool legacy, double sampleRate, const LV2_Feature* const* features);
    ~Instance();

    void connect (std::uint32_t port, void* data) noexcept;
    void activate();
    void deactivate();
    void run (std::uint32_t numSamples) noexcept;

    LV2_State_Status save (LV2_State_Store_Function store, LV2_State_Handle handle) const;
    LV2_State_Status restore (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle);

    LowPassAudioProcessor& getProcessor() noexcept { return *processor; }
    bool isLegacy() const noexcept { return legacy; }

    /** While the editor drags a parameter it owns it: values the host plays back or echoes meanwhile
        (always a little behind the drag) are not applied. The UI sets this when a gesture begins and
        clears it once the host has the gesture's last value. */
    void setHeldByEditor (int parameter, bool held) noexcept { heldByEditor[(size_t) parameter] = held; }

    /** The URIDs both sides of the plug-in use. */
    struct Urids
    {
        explicit Urids (LV2_URID_Map&);
        LV2_URID atomString, atomFloat, atomDouble, atomInt, atomLong, atomUrid, atomObject, atomBlank,
            atomSequence, atomEventTransfer, patchSet, patchGet, patchProperty, patchValue, stateKey;
        std::array<LV2_URID, parameters::all.size()> properties;
    };
    const Urids& getUrids() const noexcept { return urids; }

private:
    Instance (bool legacy, double sampleRate, int maxBlockSize, LV2_URID_Map& map);

    void applyControlPorts() noexcept;
    void applyPatchMessages() noexcept;
    void applyValue (size_t parameter, float plainValue) noexcept;
    void writeLegacyOutputs() noexcept;

    const JuceRuntime runtime;
    const bool legacy;
    const double sampleRate;
    const int maxBlockSize;
    const Urids urids;
    std::unique_ptr<LowPassAudioProcessor> processor;
    std::array<juce::RangedAudioParameter*, parameters::all.size()> parametersInOrder {};

    std::array<const float*, 2> inputs {};
    std::array<float*, 2> outputs {};
    std::array<const float*, parameters::all.size()> controls {};
    const float* enabled = nullptr;
    const LV2_Atom_Sequence* patchIn = nullptr;
    LV2_Atom_Sequence* patchOut = nullptr;
    float* latency = nullptr;

    /** The last value seen on each control port, in plain units: a port value is applied when it
        changes, so that a state restored meanwhile is not overwritten by ports the host left as they
        were. It starts at the defaults, where a new instance's parameters are. */
    std::array<float, parameters::all.size()> lastControlValues {};

    /** 1.1's plug-in tells the host its values (patch:Set on its output) at the start, when asked
        (patch:Get) and after a state is restored, as 1.1 did. */
    std::atomic<bool> announceValues { true };
    std::array<std::atomic<bool>, parameters::all.size()> heldByEditor {};
};
} // namespace sorvel::lv2
