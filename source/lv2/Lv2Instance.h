#pragma once

#include "wrappers/MessageThread.h"
#include "PluginProcessor.h"
#include "wrappers/ControlPorts.h"
#include "wrappers/HostParameters.h"
#include "lv2/Urids.h"

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>

#include <array>
#include <atomic>
#include <limits>
#include <memory>

namespace sorvel::lv2
{
/** One LV2 plug-in instance: the processor behind the host's ports, either those of the plug-in
    (control ports) or 1.1's (patch messages). Its UI reaches it through the host's instance-access
    feature. */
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

    LV2_State_Status save (LV2_State_Store_Function store, LV2_State_Handle handle);
    LV2_State_Status restore (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle);

    LowPassAudioProcessor& getProcessor() noexcept { return *processor; }
    wrappers::HostParameters& getParameters() noexcept { return *parameters; }
    bool isLegacy() const noexcept { return legacy; }
    const Urids& getUrids() const noexcept { return urids; }

private:
    Instance (bool legacy, double sampleRate, int maxBlockSize, LV2_URID_Map& map);

    LV2_State_Status restoreProcessorState (LV2_State_Retrieve_Function, LV2_State_Handle);
    void applyControlPorts() noexcept;
    void applyPatchMessages() noexcept;
    void writeLegacyOutputs() noexcept;
    void copyInputsToOutputs (std::uint32_t numSamples) noexcept;
    void process (std::uint32_t numSamples, bool bypassed) noexcept;

    const wrappers::JuceRuntime runtime;
    const bool legacy;
    const double sampleRate;
    const int maxBlockSize;
    const Urids urids;
    std::unique_ptr<LowPassAudioProcessor> processor;
    std::unique_ptr<wrappers::HostParameters> parameters;

    std::array<const float*, 2> inputs {};
    std::array<float*, 2> outputs {};
    std::array<const float*, wrappers::controlPorts.size()> controls {};
    const float* enabled = nullptr;
    const LV2_Atom_Sequence* patchIn = nullptr;
    LV2_Atom_Sequence* patchOut = nullptr;
    float* latency = nullptr;

    /** Each control port's value, and its parameter's, when the two last agreed: while neither has
        moved since, there is nothing to compare. */
    struct Agreement
    {
        float port = std::numeric_limits<float>::quiet_NaN(); // NaN: nothing known yet
        float normalised = 0.0f;
    };
    std::array<Agreement, wrappers::controlPorts.size()> agreed {};

    /** 1.1's parameters as last told to the host (0 to 1, NaN before the first announcement): a value
        that differs (an edit in the editor) is announced. */
    std::array<float, wrappers::controlPorts.size()> announced {};

    /** 1.1's plug-in tells the host its values (patch:Set on its output) at the start, when asked
        (patch:Get) and after a state is restored, as 1.1 did. */
    std::atomic<bool> announceValues { true };
};
} // namespace sorvel::lv2
