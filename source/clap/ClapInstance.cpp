#include "clap/ClapInstance.h"

#include "PluginProcessor.h"
#include "clap/ClapGui.h"
#include "clap/ClapParameters.h"
#include "clap/ClapStreams.h"
#include "clap/EditorEdits.h"
#include "clap/JuceThread.h"
#include "wrappers/HostParameters.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace sorvel::clap
{
struct Instance::Juce
{
    JuceRuntime runtime;
    std::unique_ptr<LowPassAudioProcessor> processor;
    std::unique_ptr<wrappers::HostParameters> parameters;
    std::unique_ptr<EditorEdits> edits;
    std::unique_ptr<Gui> gui;
};

Instance::Instance (const clap_host* h, const clap_plugin& functions) : clapPlugin (functions), host (h)
{
    clapPlugin.plugin_data = this;
}

Instance::~Instance()
{
    if (active)
        deactivate();
    // A host may leave its gui to us: closed first, on the host's thread (the host's timer is
    // released there), its last edits still heard.
    if (juce != nullptr)
        juce->gui.reset();
    if (juce != nullptr)
        JuceRuntime::call ([this] {
            juce->edits.reset();
            juce->parameters.reset();
            juce->processor.reset();
        });
}

LowPassAudioProcessor* Instance::getProcessor() noexcept { return juce != nullptr ? juce->processor.get() : nullptr; }
wrappers::HostParameters* Instance::getParameters() noexcept { return juce != nullptr ? juce->parameters.get() : nullptr; }
EditorEdits* Instance::getEdits() noexcept { return juce != nullptr ? juce->edits.get() : nullptr; }

bool Instance::init()
{
    if (juce != nullptr)
        return true;
    // A host's extensions may be asked for from init() on, not before.
    if (host != nullptr && host->get_extension != nullptr)
    {
        hostParams = static_cast<const clap_host_params*> (host->get_extension (host, CLAP_EXT_PARAMS));
        hostLog = static_cast<const clap_host_log*> (host->get_extension (host, CLAP_EXT_LOG));
        hostThreadCheck = static_cast<const clap_host_thread_check*> (host->get_extension (host, CLAP_EXT_THREAD_CHECK));
    }
    expectMainThread ("init");
    auto made = std::make_unique<Juce>();
    // JUCE's objects belong to its message thread: built, and later destroyed, there.
    JuceRuntime::call ([&made, this] {
        made->processor = std::make_unique<LowPassAudioProcessor>();
        made->parameters = std::make_unique<wrappers::HostParameters> (made->processor->parameterState);
        made->edits = std::make_unique<EditorEdits> (*made->processor, *made->parameters, requestFlush, this);
    });
    made->gui = std::make_unique<Gui> (host, *made->processor);
    juce = std::move (made);
    return true;
}

Gui* Instance::gui (const char* call) const noexcept
{
    expectMainThread (call);
    return juce != nullptr ? juce->gui.get() : nullptr;
}

void Instance::onMainThread()
{
    if (juce != nullptr)
        juce->gui->onMainThread();
}

void Instance::onTimer (clap_id id)
{
    if (juce != nullptr)
        juce->gui->onTimer (id);
}

void Instance::requestFlush (void* context)
{
    const auto& self = *static_cast<Instance*> (context);
    if (self.hostParams != nullptr && self.hostParams->request_flush != nullptr)
        self.hostParams->request_flush (self.host);
}

void Instance::expectMainThread (const char* call) const noexcept
{
    if (hostThreadCheck == nullptr || hostThreadCheck->is_main_thread == nullptr || hostThreadCheck->is_main_thread (host))
        return;
    if (hostLog != nullptr && hostLog->log != nullptr)
    {
        char message[96];
        std::snprintf (message, sizeof message, "Sorvel: %s called off the main thread", call);
        hostLog->log (host, CLAP_LOG_HOST_MISBEHAVING, message);
    }
}

bool Instance::activate (double rate, std::uint32_t, std::uint32_t maxFrames)
{
    expectMainThread ("activate");
    if (juce == nullptr)
        return false;
    // Any rate is taken: the processor keeps its last usable one for a rate it cannot use (0,
    // negative, NaN), as in every format. It never sees a block longer than a piece.
    sampleRate = rate;
    const int longest = (int) std::clamp<std::uint32_t> (maxFrames, 1, piece);
    juce->processor->setRateAndBufferSizeDetails (rate, longest);
    juce->processor->prepareToPlay (rate, longest);
    active = true;
    return true;
}

void Instance::deactivate()
{
    expectMainThread ("deactivate");
    if (! active)
        return;
    juce->processor->releaseResources();
    active = false;
    processing = false;
    juce->edits->setHostProcessing (false);
}

bool Instance::startProcessing() noexcept
{
    if (! active)
        return false;
    processing = true;
    juce->edits->setHostProcessing (true);
    return true;
}

void Instance::stopProcessing() noexcept
{
    processing = false;
    if (juce != nullptr)
        juce->edits->setHostProcessing (false);
}

void Instance::reset() noexcept
{
    // The filters' memory and the ramps start again from the current values.
    if (active)
        juce->processor->prepareToPlay (juce->processor->getSampleRate(), juce->processor->getBlockSize());
}

void Instance::applyEvent (const clap_event_header* header) noexcept
{
    // Only the core space's parameter values are the plug-in's; modulation is not offered, and the
    // rest (notes, transport, MIDI) means nothing to a filter.
    if (header == nullptr || header->space_id != CLAP_CORE_EVENT_SPACE_ID || header->type != CLAP_EVENT_PARAM_VALUE
        || header->size < sizeof (clap_event_param_value))
        return;
    const auto* event = reinterpret_cast<const clap_event_param_value*> (header);
    if (const auto index = parameterIndexOf (event->param_id))
        if (const auto plain = parameterValueFor (*index, event->value))
            juce->parameters->setFromHost (*index, *plain);
}

void Instance::applyAll (const clap_input_events* in) noexcept
{
    if (in == nullptr || in->size == nullptr || in->get == nullptr)
        return;
    const auto count = in->size (in);
    for (std::uint32_t i = 0; i < count; ++i)
        applyEvent (in->get (in, i));
}

void Instance::flush (const clap_input_events* in, const clap_output_events* out) noexcept
{
    if (juce == nullptr)
        return;
    applyAll (in);
    juce->edits->emit (out);
}

bool Instance::findBuffers (const clap_process& p, std::array<const float*, 2>& in, std::array<float*, 2>& out) const noexcept
{
    const auto channels = layout->channels;
    if (p.audio_outputs == nullptr || p.audio_outputs_count < 1 || p.audio_outputs[0].data32 == nullptr
        || p.audio_outputs[0].channel_count < channels)
        return false;
    for (std::uint32_t c = 0; c < channels; ++c)
        if ((out[c] = p.audio_outputs[0].data32[c]) == nullptr)
            return false;
    // A missing input is silence.
    const bool hasInput = p.audio_inputs != nullptr && p.audio_inputs_count >= 1 && p.audio_inputs[0].data32 != nullptr;
    for (std::uint32_t c = 0; c < channels; ++c)
        in[c] = hasInput && c < p.audio_inputs[0].channel_count ? p.audio_inputs[0].data32[c] : nullptr;
    return true;
}

void Instance::processRange (const std::array<const float*, 2>& in, const std::array<float*, 2>& out, std::uint32_t from,
                             std::uint32_t length) noexcept
{
    const auto channels = (int) layout->channels;
    for (std::uint32_t done = 0; done < length;)
    {
        const auto n = std::min (piece, length - done);
        const auto at = from + done;
        // A host may give an input and an output one buffer, of either channel: every input is read
        // before any output is written.
        for (int c = 0; c < channels; ++c)
        {
            auto& copy = inputCopy[(std::size_t) c];
            if (in[(std::size_t) c] == nullptr)
                std::fill (copy.begin(), copy.begin() + n, 0.0f);
            else
                std::copy (in[(std::size_t) c] + at, in[(std::size_t) c] + at + n, copy.begin());
        }
        float* part[2] = { nullptr, nullptr };
        for (int c = 0; c < channels; ++c)
        {
            part[c] = out[(std::size_t) c] + at;
            std::copy (inputCopy[(std::size_t) c].begin(), inputCopy[(std::size_t) c].begin() + n, part[c]);
        }
        juce::AudioBuffer<float> buffer (part, channels, (int) n);
        juce::MidiBuffer noMidi;
        juce->processor->processBlock (buffer, noMidi);
        done += n;
    }
}

clap_process_status Instance::process (const clap_process* p) noexcept
{
    if (p == nullptr || ! active)
        return CLAP_PROCESS_ERROR;
    const auto n = p->frames_count;
    const auto* in = p->in_events;
    const bool readable = in != nullptr && in->size != nullptr && in->get != nullptr;
    const std::uint32_t numEvents = readable ? in->size (in) : 0;
    std::array<const float*, 2> inputs {};
    std::array<float*, 2> outputs {};
    const bool audio = findBuffers (*p, inputs, outputs);

    // The block is cut where a parameter changes, so that each value applies from its event's sample
    // on and the output does not depend on how the host cuts its blocks. Events are taken in the
    // order given; one earlier than the samples already processed applies at once, one past the end
    // at the end.
    std::uint32_t done = 0, next = 0;
    for (;;)
    {
        std::uint32_t until = n;
        for (; next < numEvents; ++next)
        {
            const auto* header = in->get (in, next);
            if (header != nullptr && header->time > done && done < n)
            {
                until = std::min (header->time, n);
                break;
            }
            applyEvent (header);
        }
        if (done >= n)
            break;
        if (audio)
            processRange (inputs, outputs, done, until - done);
        done = until;
    }
    juce->edits->emit (p->out_events);

    if (! audio)
        return CLAP_PROCESS_ERROR;
    // Output channels beyond the layout's get silence, not what the buffer held.
    for (std::uint32_t c = layout->channels; c < p->audio_outputs[0].channel_count; ++c)
        if (auto* extra = p->audio_outputs[0].data32[c])
            std::fill (extra, extra + n, 0.0f);
    return CLAP_PROCESS_CONTINUE;
}

bool Instance::parameterInfo (std::uint32_t index, clap_param_info* info) const noexcept
{
    if (info == nullptr || index >= wrappers::controlPorts.size())
        return false;
    const auto& port = wrappers::controlPorts[index];
    *info = {};
    info->id = clapIdOf (index);
    info->flags = (clap_param_info_flags) CLAP_PARAM_IS_AUTOMATABLE | (port.integer ? (clap_param_info_flags) CLAP_PARAM_IS_STEPPED : 0u);
    std::snprintf (info->name, sizeof info->name, "%s", port.parameter.name);
    info->min_value = (double) port.minimum;
    info->max_value = (double) port.maximum;
    info->default_value = (double) port.defaultValue();
    return true;
}

bool Instance::parameterValue (clap_id id, double* value) const noexcept
{
    const auto index = parameterIndexOf (id);
    if (juce == nullptr || value == nullptr || ! index)
        return false;
    *value = (double) wrappers::controlPorts[*index].toPort (juce->parameters->plainValue (*index));
    return true;
}

bool Instance::valueToText (clap_id id, double value, char* text, std::uint32_t capacity) const
{
    expectMainThread ("value_to_text");
    const auto index = parameterIndexOf (id);
    if (juce == nullptr || text == nullptr || capacity == 0 || ! index)
        return false;
    const auto plain = parameterValueFor (*index, value);
    if (! plain)
        return false;
    // The editor's own text: the parameter's, for the value it would hold.
    auto& parameter = *juce->processor->parameterState.getParameter (wrappers::controlPorts[*index].parameter.id);
    const auto shown = parameter.getText (parameter.convertTo0to1 (*plain), (int) std::min<std::uint32_t> (capacity, 1024));
    shown.copyToUTF8 (text, capacity);
    return true;
}

bool Instance::textToValue (clap_id id, const char* text, double* value) const
{
    expectMainThread ("text_to_value");
    const auto index = parameterIndexOf (id);
    if (juce == nullptr || text == nullptr || value == nullptr || ! index)
        return false;
    // Typed text, as the editor reads it; it must be UTF-8 to be read at all.
    constexpr std::size_t longest = 1024;
    const auto length = strnlen (text, longest);
    if (length == longest || ! juce::CharPointer_UTF8::isValidString (text, (int) length))
        return false;
    auto& parameter = *juce->processor->parameterState.getParameter (wrappers::controlPorts[*index].parameter.id);
    const auto proportion = parameter.getValueForText (juce::String::fromUTF8 (text, (int) length));
    *value = (double) wrappers::controlPorts[*index].toPort (parameter.convertFrom0to1 (proportion));
    return true;
}

bool Instance::save (const clap_ostream* stream)
{
    expectMainThread ("state save");
    if (juce == nullptr)
        return false;
    juce::MemoryBlock blob;
    JuceRuntime::call ([&] {
        juce->parameters->deliver(); // the host's latest values, into the state the processor saves
        juce->processor->getStateInformation (blob);
    });
    return writeAll (stream, blob.getData(), blob.getSize());
}

bool Instance::load (const clap_istream* stream)
{
    expectMainThread ("state load");
    std::vector<std::uint8_t> bytes;
    if (juce == nullptr || ! readAll (stream, bytes) || bytes.size() > (std::size_t) INT_MAX)
        return false;
    bool restored = false;
    JuceRuntime::call ([&] {
        // The parameter state first hears of the host's latest values: it sets only what differs from
        // what it last heard, and would take a restored value equal to that for no change.
        juce->parameters->deliver();
        const wrappers::HostParameters::ScopedHostChange fromHost (*juce->parameters);
        restored = juce->processor->restoreState (bytes.data(), (int) bytes.size());
    });
    // The host reads the restored values back (what it shows, what it automates from).
    if (restored && hostParams != nullptr && hostParams->rescan != nullptr)
        hostParams->rescan (host, CLAP_PARAM_RESCAN_VALUES);
    return restored;
}

bool Instance::portInfo (std::uint32_t index, bool isInput, clap_audio_port_info* info) const noexcept
{
    if (info == nullptr || index != 0)
        return false;
    *info = {};
    info->id = 0;
    std::snprintf (info->name, sizeof info->name, "%s", isInput ? "Input" : "Output");
    info->flags = CLAP_AUDIO_PORT_IS_MAIN;
    info->channel_count = layout->channels;
    info->port_type = layout->portType;
    info->in_place_pair = 0; // the input and the output may share buffers
    return true;
}

bool Instance::layoutInfo (std::uint32_t index, clap_audio_ports_config* config) const noexcept
{
    if (config == nullptr || index >= audioLayouts.size())
        return false;
    const auto& l = audioLayouts[index];
    *config = {};
    config->id = l.id;
    std::snprintf (config->name, sizeof config->name, "%s", l.name);
    config->input_port_count = config->output_port_count = 1;
    config->has_main_input = config->has_main_output = true;
    config->main_input_channel_count = config->main_output_channel_count = l.channels;
    config->main_input_port_type = config->main_output_port_type = l.portType;
    return true;
}

bool Instance::selectLayout (clap_id id) noexcept
{
    expectMainThread ("audio ports config select");
    const auto* chosen = audioLayoutWithId (id);
    if (active || chosen == nullptr)
        return false;
    layout = chosen;
    return true;
}

std::uint32_t Instance::tailSamples() const noexcept
{
    if (juce == nullptr)
        return 0;
    const double samples = std::ceil (juce->processor->getTailLengthSeconds() * sampleRate);
    return samples > 0.0 && samples < (double) INT32_MAX ? (std::uint32_t) samples : 0u;
}
} // namespace sorvel::clap
