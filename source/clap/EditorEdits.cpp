#include "clap/EditorEdits.h"

#include "clap/ClapParameters.h"
#include "util/ExactCompare.h"

namespace sorvel::clap
{
EditorEdits::EditorEdits (LowPassAudioProcessor& p, lv2::HostParameters& hp, void (*wakeHost) (void*), void* context)
    : processor (p), parameters (hp), wake (wakeHost), wakeContext (context)
{
    for (std::size_t i = 0; i < count; ++i)
    {
        editorValue[i] = parameters.plainValue (i);
        hostValue[i] = editorValue[i];
    }
    processor.addListener (this);
}

EditorEdits::~EditorEdits() { processor.removeListener (this); }

// The editor works on the message thread, where the host's values and restored states also reach the
// processor's listeners, marked as the host's (HostParameters). The rest is the editor's own.
std::optional<std::size_t> EditorEdits::editedIndex (juce::AudioProcessor* p, int index) const
{
    if (! juce::MessageManager::existsAndIsCurrentThread() || parameters.isPassingOnHostValues())
        return std::nullopt;
    if (index < 0 || index >= p->getParameters().size())
        return std::nullopt;
    return parameters.indexOf (p->getParameters()[index]);
}

void EditorEdits::audioProcessorParameterChanged (juce::AudioProcessor* p, int index, float normalised)
{
    if (const auto i = editedIndex (p, index))
        if (auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (p->getParameters()[index]))
        {
            const float plain = parameter->convertFrom0to1 (normalised);
            editorValue[*i] = plain;
            push ({ Edit::value, (std::uint8_t) *i, plain });
        }
}

void EditorEdits::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor* p, int index)
{
    if (const auto i = editedIndex (p, index))
    {
        hold (*i);
        editorGestureOpen[*i] = true;
        push ({ Edit::gestureBegin, (std::uint8_t) *i, 0.0f });
    }
}

void EditorEdits::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor* p, int index)
{
    if (const auto i = editedIndex (p, index))
    {
        editorGestureOpen[*i] = false;
        push ({ Edit::gestureEnd, (std::uint8_t) *i, 0.0f });
    }
}

void EditorEdits::push (Edit edit) noexcept
{
    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    fifo.prepareToWrite (1, start1, size1, start2, size2);
    if (size1 == 1)
    {
        ring[(std::size_t) start1] = edit;
        fifo.finishedWrite (1);
    }
    else
    {
        overflowed = true;
    }
    if (! hostProcessing && wake != nullptr)
        wake (wakeContext);
}

/** The one place the editor's hold on a parameter is taken and released: from each gesture's begin to
    the host's having its end, so that overlapping gestures (a control grabbed again before the host
    had the first end) hold it until the last end. */
void EditorEdits::hold (std::size_t index) noexcept { parameters.holdForEditor (index); }

void EditorEdits::release (std::size_t index) noexcept { parameters.releaseForEditor (index); }

bool EditorEdits::send (const clap_output_events* out, const Edit& edit) noexcept
{
    if (out == nullptr || out->try_push == nullptr)
        return false;
    const auto index = (std::size_t) edit.index;
    const auto id = clapIdOf (index);
    const clap_event_header header { 0, 0, CLAP_CORE_EVENT_SPACE_ID, 0, 0 };
    if (edit.kind == Edit::value)
    {
        clap_event_param_value event {};
        event.header = header;
        event.header.size = sizeof event;
        event.header.type = CLAP_EVENT_PARAM_VALUE;
        event.param_id = id;
        event.note_id = event.port_index = event.channel = event.key = -1;
        event.value = (double) lv2::controlPorts[index].toPort (edit.plainValue);
        if (! out->try_push (out, &event.header))
            return false;
        hostValue[index] = edit.plainValue;
        return true;
    }
    const bool begins = edit.kind == Edit::gestureBegin;
    // A gesture the host has open is not opened again, nor one it does not have closed; each end the
    // editor made still ends the hold its begin took.
    if (begins == hostGestureOpen[index])
    {
        if (! begins)
            release (index);
        return true;
    }
    clap_event_param_gesture event {};
    event.header = header;
    event.header.size = sizeof event;
    event.header.type = begins ? CLAP_EVENT_PARAM_GESTURE_BEGIN : CLAP_EVENT_PARAM_GESTURE_END;
    event.param_id = id;
    if (! out->try_push (out, &event.header))
        return false;
    hostGestureOpen[index] = begins;
    if (! begins)
        release (index);
    return true;
}

/** After edits were lost to a full ring: brings the host to the editor's latest values and gestures. */
bool EditorEdits::catchUp (const clap_output_events* out) noexcept
{
    for (std::size_t i = 0; i < count; ++i)
    {
        const float latest = editorValue[i];
        if (! exactlyEquals (latest, hostValue[i]))
        {
            if (! hostGestureOpen[i] && ! send (out, { Edit::gestureBegin, (std::uint8_t) i, 0.0f }))
                return false;
            if (! send (out, { Edit::value, (std::uint8_t) i, latest }))
                return false;
        }
        const bool open = editorGestureOpen[i];
        if (open != hostGestureOpen[i] && ! send (out, { open ? Edit::gestureBegin : Edit::gestureEnd, (std::uint8_t) i, 0.0f }))
            return false;
        // Ends lost with the edits never released their holds, and the gestures made here took none.
        parameters.resetEditorHold (i, open);
    }
    return true;
}

void EditorEdits::emit (const clap_output_events* out) noexcept
{
    while (fifo.getNumReady() > 0)
    {
        int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
        fifo.prepareToRead (1, start1, size1, start2, size2);
        if (size1 < 1 || ! send (out, ring[(std::size_t) start1]))
            return;
        fifo.finishedRead (1);
    }
    if (overflowed.exchange (false))
        catchingUp = true;
    if (catchingUp && catchUp (out))
        catchingUp = false;
}

bool EditorEdits::hasPending() const noexcept { return fifo.getNumReady() > 0 || overflowed || catchingUp; }
} // namespace sorvel::clap
