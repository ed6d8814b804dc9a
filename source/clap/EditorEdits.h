#pragma once

#include "PluginProcessor.h"
#include "wrappers/HostParameters.h"

#include <clap/events.h>

#include <array>
#include <atomic>

namespace sorvel::clap
{
/** What the editor does to the parameters, on its way to the host as parameter events.

    The editor changes the processor's parameters on the JUCE message thread (its slider attachments:
    a gesture begins, values, the gesture ends). Each change is queued here, in a fixed ring that takes
    no lock, and handed to the host as CLAP events (a gesture begin, values in the parameter's CLAP
    units, a gesture end) from the thread the host lends for it: the audio thread in process(), or the
    main thread in flush(). While a gesture lasts, the host's own values for that parameter (its
    automation, a little behind the drag) are held off (HostParameters).

    When the ring is full, what did not fit is not lost: the editor's latest value and whether a
    gesture is open are always kept per parameter, and the host is brought to that once the ring has
    been emptied. Made and destroyed on the message thread. */
class EditorEdits : private juce::AudioProcessorListener
{
public:
    /** wake: asks the host for a flush, called on the message thread after each edit while the host
        is not processing. */
    EditorEdits (LowPassAudioProcessor&, wrappers::HostParameters&, void (*wake) (void*), void* wakeContext);
    ~EditorEdits() override;

    /** The audio thread or the host's main thread, never both at once: passes what is queued to the
        host, in order. An event the host's queue refuses stays for the next call. */
    void emit (const clap_output_events* out) noexcept;

    /** Any thread: whether the host still has edits to hear of. */
    bool hasPending() const noexcept;

    /** Any thread: while true, edits wake the host (see the constructor). */
    void setHostProcessing (bool processing) noexcept { hostProcessing = processing; }

    static constexpr int capacity = 1024;

private:
    struct Edit
    {
        enum Kind : std::uint8_t { gestureBegin, value, gestureEnd } kind;
        std::uint8_t index;
        float plainValue;
    };

    void push (Edit) noexcept;
    bool send (const clap_output_events* out, const Edit&) noexcept;
    bool catchUp (const clap_output_events* out) noexcept;
    void hold (std::size_t index) noexcept;
    void release (std::size_t index) noexcept;
    std::optional<std::size_t> editedIndex (juce::AudioProcessor*, int index) const;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float normalised) override;
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    LowPassAudioProcessor& processor;
    wrappers::HostParameters& parameters;
    void (*const wake) (void*);
    void* const wakeContext;
    std::atomic<bool> hostProcessing { false };

    juce::AbstractFifo fifo { capacity };
    std::array<Edit, (std::size_t) capacity> ring {};

    // The editor's side, always current (message thread writes, the emitting thread reads).
    static constexpr std::size_t count = wrappers::controlPorts.size();
    std::array<std::atomic<float>, count> editorValue {};
    std::array<std::atomic<bool>, count> editorGestureOpen {};
    std::atomic<bool> overflowed { false };

    // The host's side: what it has heard (the emitting thread only).
    std::array<bool, count> hostGestureOpen {};
    std::array<float, count> hostValue {};
    std::atomic<bool> catchingUp { false };
};
} // namespace sorvel::clap
