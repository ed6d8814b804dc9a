// The LV2 plug-ins: the processor behind control ports, and behind 1.1's patch properties for projects
// saved with 1.1. Both save and restore the same state.

#include "lv2/Lv2Instance.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace sorvel::lv2
{
namespace
{
template <typename T>
const T* as (const void* bytes) noexcept { return static_cast<const T*> (bytes); }

/** The longest block the host announces through its options, or a size that serves when it says
    nothing (the processor takes longer blocks too, without allocating). */
int announcedMaxBlockSize (const LV2_Feature* const* features, LV2_URID_Map& map) noexcept
{
    const auto* options = as<LV2_Options_Option> (findFeature (features, LV2_OPTIONS__options));
    const auto maxLength = map.map (map.handle, LV2_BUF_SIZE__maxBlockLength);
    const auto nominalLength = map.map (map.handle, LV2_BUF_SIZE__nominalBlockLength);
    const auto atomInt = map.map (map.handle, LV2_ATOM__Int);
    int best = 0;
    for (auto* o = options; o != nullptr && o->key != 0; ++o)
        if ((o->key == maxLength || (o->key == nominalLength && best == 0)) && o->type == atomInt
            && o->size == sizeof (std::int32_t) && o->value != nullptr)
            best = std::max (best, *as<std::int32_t> (o->value));
    return best > 0 ? best : 4096;
}

/** A number carried by an atom of one of the numeric types, or NaN. */
float numberIn (const LV2_Atom& atom, const Instance::Urids& u) noexcept
{
    const void* body = &atom + 1;
    if (atom.type == u.atomFloat && atom.size >= sizeof (float))
        return *as<float> (body);
    if (atom.type == u.atomDouble && atom.size >= sizeof (double))
        return (float) *as<double> (body);
    if (atom.type == u.atomInt && atom.size >= sizeof (std::int32_t))
        return (float) *as<std::int32_t> (body);
    if (atom.type == u.atomLong && atom.size >= sizeof (std::int64_t))
        return (float) *as<std::int64_t> (body);
    return std::numeric_limits<float>::quiet_NaN();
}
} // namespace

Instance::Urids::Urids (LV2_URID_Map& m)
{
    auto id = [&m] (const char* uri) { return m.map (m.handle, uri); };
    atomString = id (LV2_ATOM__String);
    atomFloat = id (LV2_ATOM__Float);
    atomDouble = id (LV2_ATOM__Double);
    atomInt = id (LV2_ATOM__Int);
    atomLong = id (LV2_ATOM__Long);
    atomUrid = id (LV2_ATOM__URID);
    atomObject = id (LV2_ATOM__Object);
    atomBlank = id (LV2_ATOM__Blank);
    atomSequence = id (LV2_ATOM__Sequence);
    atomEventTransfer = id (LV2_ATOM__eventTransfer);
    patchSet = id (LV2_PATCH__Set);
    patchGet = id (LV2_PATCH__Get);
    patchProperty = id (LV2_PATCH__property);
    patchValue = id (LV2_PATCH__value);
    stateKey = id (lv2::stateKey().c_str());
    for (size_t i = 0; i < parameters::all.size(); ++i)
        properties[i] = id (legacy::propertyUri (parameters::all[i]).c_str());
}

PatchSet PatchSet::make (const Instance& instance, size_t parameter, float plainValue) noexcept
{
    const auto& u = instance.getUrids();
    PatchSet message {};
    message.atom = { sizeof (PatchSet) - sizeof (LV2_Atom), u.atomObject };
    message.object = { 0, u.patchSet };
    message.propertyKey = { u.patchProperty, 0, { sizeof (LV2_URID), u.atomUrid } };
    message.property = u.properties[parameter];
    message.valueKey = { u.patchValue, 0, { sizeof (float), u.atomFloat } };
    message.value = plainValue;
    return message;
}

Instance* Instance::create (bool legacy, double sampleRate, const LV2_Feature* const* features)
{
    auto* map = static_cast<LV2_URID_Map*> (const_cast<void*> (findFeature (features, LV2_URID__map)));
    if (map == nullptr)
        return nullptr;
    return new Instance (legacy, sampleRate, announcedMaxBlockSize (features, *map), *map);
}

Instance::Instance (bool isLegacy, double rate, int maxBlock, LV2_URID_Map& m)
    : legacy (isLegacy), sampleRate (rate), maxBlockSize (maxBlock), urids (m)
{
    // JUCE's objects belong to the message thread: built, and later destroyed, there.
    MessageThread::call ([this] {
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_LV2;
        processor = std::make_unique<LowPassAudioProcessor>();
    });
    for (size_t i = 0; i < parameters::all.size(); ++i)
    {
        parametersInOrder[i] = processor->parameterState.getParameter (parameters::all[i].id);
        lastControlValues[i] = parameters::all[i].defaultValue;
    }
    // Prepared now as well as on activation, so that a host that runs before activating gets sound.
    activate();
}

Instance::~Instance()
{
    MessageThread::call ([this] { processor.reset(); });
}

void Instance::connect (std::uint32_t port, void* data) noexcept
{
    if (port < numAudioPorts)
    {
        if (port <= audioIn2)
            inputs[port] = static_cast<const float*> (data);
        else
            outputs[port - audioOut1] = static_cast<float*> (data);
        return;
    }
    if (! legacy)
    {
        if (port < lv2::enabled)
            controls[port - firstControlPort] = static_cast<const float*> (data);
        else if (port == lv2::enabled)
            enabled = static_cast<const float*> (data);
        return;
    }
    switch (port)
    {
        case legacy::patchIn:  patchIn = static_cast<const LV2_Atom_Sequence*> (data); break;
        case legacy::patchOut: patchOut = static_cast<LV2_Atom_Sequence*> (data); break;
        case legacy::latency:  latency = static_cast<float*> (data); break;
        case legacy::enabled:  enabled = static_cast<const float*> (data); break;
        default: break; // free-wheeling: the processor works the same either way
    }
}

void Instance::activate()
{
    processor->setRateAndBufferSizeDetails (sampleRate, maxBlockSize);
    processor->prepareToPlay (sampleRate, maxBlockSize);
}

void Instance::deactivate() { processor->releaseResources(); }

void Instance::run (std::uint32_t numSamples) noexcept
{
    if (legacy)
    {
        applyPatchMessages();
        writeLegacyOutputs();
    }
    else
    {
        applyControlPorts();
    }

    if (outputs[0] == nullptr || outputs[1] == nullptr)
        return;

    // The processor works in place on the output buffers. A host may hand one buffer to an input and
    // an output port, either channel's: each input is read before its buffer is written.
    if (inputs[0] == outputs[1] && inputs[1] == outputs[0] && inputs[0] != inputs[1])
    {
        std::swap_ranges (outputs[0], outputs[0] + numSamples, outputs[1]);
    }
    else
    {
        const bool secondFirst = inputs[1] == outputs[0];
        for (size_t c : { secondFirst ? 1u : 0u, secondFirst ? 0u : 1u })
        {
            if (inputs[c] == nullptr)
                std::fill (outputs[c], outputs[c] + numSamples, 0.0f);
            else if (inputs[c] != outputs[c])
                std::copy (inputs[c], inputs[c] + numSamples, outputs[c]);
        }
    }

    // Bypassed by the host: the input passes through, as JUCE's wrappers bypass.
    if (enabled != nullptr && *enabled < 0.5f)
        return;

    // Parts of at most 2^16 samples, so that a block's length always fits JUCE's int. The parameters
    // are the same for every part, so the output is the same as for one block.
    constexpr std::uint32_t longestPart = 1u << 16;
    for (std::uint32_t done = 0; done < numSamples;)
    {
        const auto n = std::min (longestPart, numSamples - done);
        float* part[2] = { outputs[0] + done, outputs[1] + done };
        juce::AudioBuffer<float> buffer (part, 2, (int) n);
        juce::MidiBuffer noMidi;
        processor->processBlock (buffer, noMidi);
        done += n;
    }
}

void Instance::applyValue (size_t index, float plainValue) noexcept
{
    if (std::isnan (plainValue) || heldByEditor[index])
        return;
    const auto& spec = parameters::all[index];
    auto& parameter = *parametersInOrder[index];
    const auto normalised = parameter.convertTo0to1 (std::clamp (plainValue, spec.start, spec.end));
    // As JUCE's own wrappers pass on a host's change: the value, then the parameter's listeners (the
    // processor reads the value through them; the editor follows through them).
    parameter.setValue (normalised);
    parameter.sendValueChangedMessageToListeners (normalised);
}

void Instance::applyControlPorts() noexcept
{
    for (size_t i = 0; i < controls.size(); ++i)
    {
        if (controls[i] == nullptr)
            continue;
        const float value = *controls[i];
        if (std::memcmp (&value, &lastControlValues[i], sizeof value) == 0)
            continue;
        lastControlValues[i] = value;
        applyValue (i, value);
    }
}

void Instance::applyPatchMessages() noexcept
{
    if (patchIn == nullptr || patchIn->atom.size < sizeof (LV2_Atom_Sequence_Body))
        return;

    // The sequence's events, then each patch:Set's properties, walked by their padded sizes.
    const auto* bytes = as<std::uint8_t> (&patchIn->body);
    const std::uint32_t size = patchIn->atom.size;
    for (std::uint32_t at = sizeof (LV2_Atom_Sequence_Body); at + sizeof (LV2_Atom_Event) <= size;)
    {
        const auto& event = *as<LV2_Atom_Event> (bytes + at);
        const std::uint32_t eventEnd = at + (std::uint32_t) sizeof (LV2_Atom_Event) + event.body.size;
        if (eventEnd > size || eventEnd < at)
            return;
        at = (eventEnd + 7u) & ~7u;

        if ((event.body.type != urids.atomObject && event.body.type != urids.atomBlank)
            || event.body.size < sizeof (LV2_Atom_Object_Body))
            continue;
        const auto* object = as<std::uint8_t> (&event.body + 1);
        const auto type = as<LV2_Atom_Object_Body> (object)->otype;
        if (type == urids.patchGet)
            announceValues = true;
        if (type != urids.patchSet)
            continue;

        LV2_URID property = 0;
        const LV2_Atom* value = nullptr;
        for (std::uint32_t p = sizeof (LV2_Atom_Object_Body); p + sizeof (LV2_Atom_Property_Body) <= event.body.size;)
        {
            const auto& body = *as<LV2_Atom_Property_Body> (object + p);
            const std::uint32_t end = p + (std::uint32_t) sizeof (LV2_Atom_Property_Body) + body.value.size;
            if (end > event.body.size || end < p)
                break;
            if (body.key == urids.patchProperty && body.value.type == urids.atomUrid && body.value.size >= sizeof (LV2_URID))
                property = *as<LV2_URID> (&body.value + 1);
            else if (body.key == urids.patchValue)
                value = &body.value;
            p = (end + 7u) & ~7u;
        }

        const auto known = std::find (urids.properties.begin(), urids.properties.end(), property);
        if (value != nullptr && property != 0 && known != urids.properties.end())
            applyValue ((size_t) (known - urids.properties.begin()), numberIn (*value, urids));
    }
}

void Instance::writeLegacyOutputs() noexcept
{
    if (latency != nullptr)
        *latency = 0.0f;
    // The host gives the port's capacity in its size, and reads size and type back after every run.
    if (patchOut == nullptr)
        return;
    const std::uint32_t capacity = patchOut->atom.size;
    if (capacity < sizeof (LV2_Atom_Sequence_Body))
        return;
    patchOut->atom.type = urids.atomSequence;
    patchOut->atom.size = sizeof (LV2_Atom_Sequence_Body);
    patchOut->body.unit = 0;
    patchOut->body.pad = 0;

    // One patch:Set per parameter, at the block's first frame, when all of them fit.
    struct Announcement // an LV2_Atom_Event: the time, then the atom
    {
        std::int64_t frames;
        PatchSet message;
    };
    constexpr auto needed = (std::uint32_t) (sizeof (LV2_Atom_Sequence_Body) + parameters::all.size() * sizeof (Announcement));
    if (capacity < needed || ! announceValues.exchange (false))
        return;
    auto* events = static_cast<Announcement*> (static_cast<void*> (&patchOut->body + 1));
    for (size_t i = 0; i < parameters::all.size(); ++i)
    {
        events[i].frames = 0;
        events[i].message = PatchSet::make (*this, i, parametersInOrder[i]->convertFrom0to1 (parametersInOrder[i]->getValue()));
    }
    patchOut->atom.size = needed;
}

LV2_State_Status Instance::save (LV2_State_Store_Function store, LV2_State_Handle handle) const
{
    juce::MemoryBlock blob;
    processor->getStateInformation (blob);
    const auto text = blob.toBase64Encoding();
    return store (handle, urids.stateKey, text.toRawUTF8(), text.getNumBytesAsUTF8() + 1, urids.atomString,
                  LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
}

LV2_State_Status Instance::restore (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle)
{
    // A missing or unreadable state leaves the settings as they are, as everywhere else.
    size_t size = 0;
    std::uint32_t type = 0, flags = 0;
    const auto* data = static_cast<const char*> (retrieve (handle, urids.stateKey, &size, &type, &flags));
    if (data == nullptr || type != urids.atomString || size == 0)
        return LV2_STATE_SUCCESS;

    juce::MemoryBlock blob;
    if (blob.fromBase64Encoding (juce::String::fromUTF8 (data, (int) strnlen (data, size))))
        processor->setStateInformation (blob.getData(), (int) blob.getSize());
    announceValues = true;
    return LV2_STATE_SUCCESS;
}

//==============================================================================
namespace
{
Instance& instance (LV2_Handle h) { return *static_cast<Instance*> (h); }

template <bool legacy>
LV2_Handle instantiate (const LV2_Descriptor*, double rate, const char*, const LV2_Feature* const* features)
{
    try
    {
        return Instance::create (legacy, rate, features);
    }
    catch (...)
    {
        return nullptr;
    }
}

void connectPort (LV2_Handle h, std::uint32_t port, void* data) { instance (h).connect (port, data); }
void activate (LV2_Handle h) { instance (h).activate(); }
void run (LV2_Handle h, std::uint32_t n) { instance (h).run (n); }
void deactivate (LV2_Handle h) { instance (h).deactivate(); }
void cleanup (LV2_Handle h) { delete &instance (h); }

LV2_State_Status save (LV2_Handle h, LV2_State_Store_Function store, LV2_State_Handle handle, std::uint32_t,
                       const LV2_Feature* const*)
{
    return instance (h).save (store, handle);
}

LV2_State_Status restore (LV2_Handle h, LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle, std::uint32_t,
                          const LV2_Feature* const*)
{
    return instance (h).restore (retrieve, handle);
}

const void* extensionData (const char* uri)
{
    static const LV2_State_Interface state { save, restore };
    return std::strcmp (uri, LV2_STATE__interface) == 0 ? &state : nullptr;
}

const LV2_Descriptor descriptors[] = {
    { pluginUri, instantiate<false>, connectPort, activate, run, deactivate, cleanup, extensionData },
    { legacyUri, instantiate<true>, connectPort, activate, run, deactivate, cleanup, extensionData },
};
} // namespace
} // namespace sorvel::lv2

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (std::uint32_t index)
{
    const auto& all = sorvel::lv2::descriptors;
    return index < std::size (all) ? &all[index] : nullptr;
}
