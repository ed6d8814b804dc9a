#pragma once

#include "wrappers/ControlPorts.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>

namespace sorvel::wrappers
{
/** The processor's parameters between the host and JUCE's message thread.

    The host's values are stored from whichever thread brings them (the audio thread's ports, the UI
    thread's port events): a store walks no listener list, takes no lock and allocates nothing, so a UI
    opening or closing on the message thread never races it. What JUCE's listeners must hear of those
    values (the parameter state that a save writes, the editor's controls) is passed on from the
    message thread, by a timer and before every save or restore. Made, used and destroyed on the
    message thread but where a method says otherwise. */
class HostParameters : private juce::Timer
{
public:
    explicit HostParameters (juce::AudioProcessorValueTreeState&);
    ~HostParameters() override;

    /** Any thread: the value the host holds, in the parameter's plain units. NaN is ignored, other values
        are clamped to the range and snapped to the step. Values the editor has moved past are not
        applied (see holdForEditor and expectHostEcho). True when the parameter now holds the host's
        value: it agrees with the host, and nothing is waiting to be decided. */
    bool setFromHost (std::size_t index, float plainValue) noexcept;

    /** Any thread: the parameter's value, in its plain units. */
    float plainValue (std::size_t index) const noexcept;

    /** Any thread: the parameter's value as JUCE stores it (0 to 1): changes whenever the value does. */
    float normalisedValue (std::size_t index) const noexcept;

    /** Any thread: what normalisedValue would be for a plain value (clamped to the range, snapped). */
    float legalNormalisedValue (std::size_t index, float plainValue) const noexcept;

    /** Tells JUCE's listeners of every value the host set since the last call. */
    void deliver();

    /** While the editor drags a parameter it owns it: values the host plays back or echoes meanwhile
        (always a little behind the drag) are not applied. A hold lasts from the first begin to the last
        end of overlapping gestures: the UI holds when a gesture begins and releases once the host has
        had that gesture's end, and a control grabbed again before then is still held. Any thread. */
    void holdForEditor (std::size_t index) noexcept;
    void releaseForEditor (std::size_t index) noexcept;
    void releaseAllForEditor() noexcept;
    /** After edits were lost (a full queue), the count is known no more: one hold while the editor has
        a gesture open, none otherwise. */
    void resetEditorHold (std::size_t index, bool editorGestureOpen) noexcept { editorHolds[index] = editorGestureOpen ? 1 : 0; }
    bool isHeldByEditor (std::size_t index) const noexcept { return editorHolds[index].load() > 0; }

    /** The UI has just sent the host this value (plain units): until the host's own value reads the
        same, what it holds is older than the editor's edit and is not applied, for at most
        `echoWaitMs` (a host that never answers, or one that moved on meanwhile, is then believed
        again). Any thread. */
    void expectHostEcho (std::size_t index, float plainValue) noexcept;
    static constexpr std::uint32_t echoWaitMs = 250;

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

    bool isAwaitingEcho (std::size_t index, float normalised) noexcept;

    std::array<juce::RangedAudioParameter*, controlPorts.size()> parameters {};
    std::array<std::atomic<bool>, controlPorts.size()> undelivered {};
    std::array<std::atomic<int>, controlPorts.size()> editorHolds {};
    std::array<std::atomic<float>, controlPorts.size()> echoValues {};     // 0 to 1
    std::array<std::atomic<std::uint32_t>, controlPorts.size()> echoDeadlines {}; // ms counter; 0 = none
    bool passingOn = false;
};
} // namespace sorvel::wrappers
