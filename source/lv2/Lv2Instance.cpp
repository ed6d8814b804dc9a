#include "lv2/Lv2Instance.h"

#include "lv2/Features.h"
#include "lv2/PatchMessages.h"
#include "util/ExactCompare.h"

#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace sorvel::lv2
{
namespace
{
/** The longest block the host announces through its options, or a size that serves when it says
    nothing (the processor takes longer blocks too, without allocating). */
int announcedMaxBlockSize (const LV2_Feature* const* features, LV2_URID_Map& map) noexcept
{
    const auto* options = static_cast<const LV2_Options_Option*> (findFeature (features, LV2_OPTIONS__options));
    const auto maxLength = map.map (map.handle, LV2_BUF_SIZE__maxBlockLength);
    const auto nominalLength = map.map (map.handle, LV2_BUF_SIZE__nominalBlockLength);
    const auto atomInt = map.map (map.handle, LV2_ATOM__Int);
    int best = 0;
    for (auto* o = options; o != nullptr && o->key != 0; ++o)
        if ((o->key == maxLength || (o->key == nominalLength && best == 0)) && o->type == atomInt
            && o->size == sizeof (std::int32_t) && o->value != nullptr)
        {
            std::int32_t length = 0;
            std::memcpy (&length, o->value, sizeof length);
            best = std::max (best, (int) length);
        }
    // Beyond a minute of audio at 768 kHz a host is not announcing a block size but a mistake.
    return best > 0 && best <= (1 << 26) ? best : 4096;
}
} // namespace

Instance* Instance::create (bool legacy, double sampleRate, const LV2_Feature* const* features)
{
    auto* map = static_cast<LV2_URID_Map*> (const_cast<void*> (findFeature (features, LV2_URID__map)));
    if (map == nullptr || map->map == nullptr)
        return nullptr;
    return new Instance (legacy, sampleRate, announcedMaxBlockSize (features, *map), *map);
}

Instance::Instance (bool isLegacy, double rate, int maxBlock, LV2_URID_Map& m)
    : legacy (isLegacy), sampleRate (rate), maxBlockSize (maxBlock), urids (m)
{
    // JUCE's objects belong to the message thread: built, and later destroyed, there.
    wrappers::MessageThread::call ([this] {
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_LV2;
        processor = std::make_unique<LowPassAudioProcessor>();
        parameters = std::make_unique<wrappers::HostParameters> (processor->parameterState);
    });
    announced.fill (std::numeric_limits<float>::quiet_NaN());
    // Prepared now as well as on activation, so that a host that runs before activating gets sound.
    activate();
}

Instance::~Instance()
{
    wrappers::MessageThread::call ([this] {
        parameters.reset();
        processor.reset();
    });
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

    // LV2 has the host connect every audio port before it runs; one that leaves an output out gets
    // silence on the other, rather than whatever its buffer held.
    if (outputs[0] == nullptr || outputs[1] == nullptr)
    {
        for (auto* out : outputs)
            if (out != nullptr)
                std::fill (out, out + numSamples, 0.0f);
        return;
    }
    copyInputsToOutputs (numSamples);

    // Bypassed means 0 on the host's port, as JUCE's wrappers read it; the processor fades the switch
    // as it does for JUCE's formats.
    process (numSamples, enabled != nullptr && *enabled < 0.5f);
}

void Instance::copyInputsToOutputs (std::uint32_t numSamples) noexcept
{
    // The processor works in place on the output buffers. A host may hand one buffer to an input and
    // an output port, either channel's: each input is read before its buffer is written.
    if (inputs[0] == outputs[1] && inputs[1] == outputs[0] && inputs[0] != inputs[1])
    {
        std::swap_ranges (outputs[0], outputs[0] + numSamples, outputs[1]);
        return;
    }
    const bool secondFirst = inputs[1] == outputs[0];
    for (std::size_t c : { secondFirst ? 1u : 0u, secondFirst ? 0u : 1u })
    {
        if (inputs[c] == nullptr)
            std::fill (outputs[c], outputs[c] + numSamples, 0.0f);
        else if (inputs[c] != outputs[c])
            std::copy (inputs[c], inputs[c] + numSamples, outputs[c]);
    }
}

void Instance::process (std::uint32_t numSamples, bool bypassed) noexcept
{
    // Parts of at most 2^16 samples, so that a block's length always fits JUCE's int. The parameters
    // are the same for every part, so the output is the same as for one block.
    constexpr std::uint32_t longestPart = 1u << 16;
    for (std::uint32_t done = 0; done < numSamples;)
    {
        const auto n = std::min (longestPart, numSamples - done);
        float* part[2] = { outputs[0] + done, outputs[1] + done };
        juce::AudioBuffer<float> buffer (part, 2, (int) n);
        juce::MidiBuffer noMidi;
        if (bypassed)
            processor->processBlockBypassed (buffer, noMidi);
        else
            processor->processBlock (buffer, noMidi);
        done += n;
    }
}

void Instance::applyControlPorts() noexcept
{
    // The ports are the plug-in's settings: whenever a port holds something other than what its
    // parameter holds, the parameter takes it, however the host came to write it (automation, an undo,
    // a value set while nothing ran). HostParameters leaves out only what the editor has just moved past.
    for (std::size_t i = 0; i < controls.size(); ++i)
    {
        if (controls[i] == nullptr)
            continue;
        const float value = *controls[i];
        auto& known = agreed[i];
        if (std::memcmp (&value, &known.port, sizeof value) == 0 && exactlyEquals (known.normalised, parameters->normalisedValue (i)))
            continue;
        const auto plain = wrappers::controlPorts[i].parameterValueFor (value);
        if (plain && ! parameters->setFromHost (i, *plain))
            continue; // still to be decided: looked at again next block
        known = { value, parameters->normalisedValue (i) };
    }
}

void Instance::applyPatchMessages() noexcept
{
    if (patchIn == nullptr)
        return;
    const auto requests = readPatchMessages (*patchIn, urids);
    for (std::size_t i = 0; i < requests.values.size(); ++i)
        if (requests.values[i])
        {
            parameters->setFromHost (i, *requests.values[i]);
            // The host knows what it sent; should the parameter not take it (the editor holds it), the
            // difference is announced.
            announced[i] = parameters->legalNormalisedValue (i, *requests.values[i]);
        }
    if (requests.valuesAsked)
        announceValues = true;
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
    clearSequence (*patchOut, urids);
    // Values the host did not set itself (the editor's edits, a restored state) reach its view too.
    bool changed = announceValues.load();
    for (std::size_t i = 0; i < announced.size(); ++i)
        changed = changed || exactlyDiffers (announced[i], parameters->normalisedValue (i));
    if (! changed)
        return;
    std::array<float, wrappers::controlPorts.size()> values {};
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = parameters->plainValue (i);
    if (writeValues (*patchOut, capacity, urids, values))
    {
        announceValues = false;
        for (std::size_t i = 0; i < announced.size(); ++i)
            announced[i] = parameters->legalNormalisedValue (i, values[i]);
    }
}

LV2_State_Status Instance::save (LV2_State_Store_Function store, LV2_State_Handle handle)
{
    if (! legacy)
    {
        // The host saves the ports with it, and presets it makes are port values alone.
        const std::int32_t width = processor->editorWidth.load();
        return store (handle, urids.editorWidthKey, &width, sizeof width, urids.atomInt, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
    }
    juce::MemoryBlock blob;
    wrappers::MessageThread::call ([&] {
        parameters->deliver(); // the host's latest values, into the state the processor saves
        processor->getStateInformation (blob);
    });
    const auto text = blob.toBase64Encoding();
    return store (handle, urids.stateKey, text.toRawUTF8(), text.getNumBytesAsUTF8() + 1, urids.atomString,
                  LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
}

LV2_State_Status Instance::restore (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle)
{
    // 1.1's state: what 1.1's plug-in saves, and what this one saved up to 1.2.0.
    const auto status = restoreProcessorState (retrieve, handle);
    if (status != LV2_STATE_SUCCESS || legacy)
        return status;

    size_t size = 0;
    std::uint32_t type = 0, flags = 0;
    const void* width = retrieve (handle, urids.editorWidthKey, &size, &type, &flags);
    if (width == nullptr)
        return LV2_STATE_SUCCESS;
    if (type != urids.atomInt || size != sizeof (std::int32_t))
        return LV2_STATE_ERR_BAD_TYPE;
    std::int32_t pixels = 0;
    std::memcpy (&pixels, width, sizeof pixels);
    processor->editorWidth = pixels; // the editor applies its limits when it opens
    return LV2_STATE_SUCCESS;
}

LV2_State_Status Instance::restoreProcessorState (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle)
{
    // A missing state leaves the settings as they are (a preset may hold port values only); one the
    // plug-in cannot read leaves them too, and the host hears why.
    size_t size = 0;
    std::uint32_t type = 0, flags = 0;
    const auto* data = static_cast<const char*> (retrieve (handle, urids.stateKey, &size, &type, &flags));
    if (data == nullptr)
        return LV2_STATE_SUCCESS;
    if (type != urids.atomString)
        return LV2_STATE_ERR_BAD_TYPE;

    // The text ends at its terminator or at the size the host gave, whichever comes first. JUCE's base-64
    // form is ASCII; anything else is not a state, and is not handed to juce::String, which reads past
    // the end of bytes that are not UTF-8.
    const auto* end = std::find (data, data + std::min (size, (size_t) INT_MAX), '\0');
    const auto length = (int) (end - data);
    const bool ascii = std::all_of (data, end, [] (char c) { return (unsigned char) c < 0x80; });
    juce::MemoryBlock blob;
    if (length == 0 || ! ascii || ! blob.fromBase64Encoding (juce::String (juce::CharPointer_ASCII (data), (size_t) length)))
        return LV2_STATE_ERR_UNKNOWN;

    bool restored = false;
    wrappers::MessageThread::call ([&] {
        // JUCE's parameter state sets a parameter from a restored tree only where the value differs
        // from the one it last heard of: the host's latest values go to it first, or a value the host
        // set just before (still undelivered) would stand against the state.
        parameters->deliver();
        const wrappers::HostParameters::ScopedHostChange fromHost (*parameters);
        restored = processor->restoreState (blob.getData(), (int) blob.getSize());
    });
    if (! restored)
        return LV2_STATE_ERR_UNKNOWN;
    announceValues = true;
    return LV2_STATE_SUCCESS;
}
} // namespace sorvel::lv2
