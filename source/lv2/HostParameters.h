#pragma once

#include "lv2/ControlPorts.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <optional>

namespace sorvel::lv2
{
/** The processor's parameters between the host's audio thread and JUCE's message thread.

    The audio thread only stores a parameter's value (the processor reads it at the next block): it
    walks no listener list, takes no lock and allocates nothing, so a UI opening or closing on the
    message thread never races it. What JUCE's listeners must hear of those values (the parameter
    state that a save writes, the editor's controls) is passed on from the message thread, by a timer
    and before every save. Made, used and destroyed on the message thread but where a method says
    otherwise. */
class HostParameters : private juce::Timer
{
public:
    explicit HostParameters (juce::AudioProcessorValueTreeState&);
    ~HostParameters() override;

    /** Audio thread: the value the host sent, in the parameter's plain units. NaN is ignored, other
        values are clamped to the range and snapped to the step. Ignored while the editor holds it. */
    void setFromHost (std::size_t index, float plainValue) noexcept;

    /** Any thread: the parameter's value, in its plain units. */
    float plainValue (std::size_t index) const noexcept;

    /** Tells JUCE's listeners of every value the host set since the last call. */
    void deliver();

    /** While the editor drags a parameter it owns it: values the host plays back or echoes meanwhile
        (always a little behind the drag) are not applied. The UI sets this when a gesture begins and
        clears it once the host has the gesture's last value. Any thread. */
    void setHeldByEditor (std::size_t index, bool held) noexcept { heldByEditor[index] = held; }

    /** True while the host's values (delivered, or restored with a state) reach JUCE's listeners, so
        that the UI can tell them from the editor's own edits. */
    bool isPassingOnHostValues() const noexcept { return passingOn; }

    /** Marks the host's values passing on for a scope (a state restore). */
    struct ScopedHostChange
    {
        explicit ScopedHostChange (HostParameters& p) : setter (p.passingOn, true) {}
        const juce::ScopedValueSetter<bool> setter;
    };

    /** The control port index (from the first control port) of one of the processor's parameters. */
    std::optional<std::size_t> indexOf (const juce::AudioProcessorParameter*) const noexcept;

private:
    void timerCallback() override { deliver(); }

    std::array<juce::RangedAudioParameter*, controlPorts.size()> parameters {};
    std::array<std::atomic<bool>, controlPorts.size()> undelivered {}, heldByEditor {};
    bool passingOn = false;
};
} // namespace sorvel::lv2
