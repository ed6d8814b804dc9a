#include "wrappers/HostParameters.h"

#include "util/ExactCompare.h"

#include <algorithm>
#include <cmath>

namespace sorvel::wrappers
{
HostParameters::HostParameters (juce::AudioProcessorValueTreeState& state)
{
    for (std::size_t i = 0; i < controlPorts.size(); ++i)
    {
        parameters[i] = state.getParameter (controlPorts[i].parameter.id);
        jassert (parameters[i] != nullptr);
    }
    // Often enough for the editor to follow host automation smoothly; each tick reads four flags.
    startTimerHz (30);
}

HostParameters::~HostParameters() { stopTimer(); }

float HostParameters::legalNormalisedValue (std::size_t index, float plainValue) const noexcept
{
    const auto& spec = controlPorts[index].parameter;
    return parameters[index]->convertTo0to1 (std::clamp (plainValue, spec.start, spec.end));
}

bool HostParameters::isAwaitingEcho (std::size_t index, float normalised) noexcept
{
    auto deadline = echoDeadlines[index].load();
    if (deadline == 0)
        return false;
    // The host has the editor's value, or has had long enough to send it: either way, its values
    // count again from here on.
    const bool answered = exactlyEquals (normalised, echoValues[index].load());
    if (answered || (std::int32_t) (deadline - juce::Time::getMillisecondCounter()) <= 0)
    {
        // Unless the UI has sent a newer value meanwhile.
        echoDeadlines[index].compare_exchange_strong (deadline, 0u);
        return false;
    }
    return true;
}

bool HostParameters::setFromHost (std::size_t index, float plainValue) noexcept
{
    if (std::isnan (plainValue))
        return true; // nothing the parameter could hold: there is nothing to disagree about
    if (isHeldByEditor (index))
        return false;
    const float normalised = legalNormalisedValue (index, plainValue);
    if (isAwaitingEcho (index, normalised))
        return false;
    auto& parameter = *parameters[index];
    if (exactlyDiffers (parameter.getValue(), normalised))
    {
        parameter.setValue (normalised);
        undelivered[index] = true;
    }
    return true;
}

float HostParameters::plainValue (std::size_t index) const noexcept
{
    return parameters[index]->convertFrom0to1 (parameters[index]->getValue());
}

float HostParameters::normalisedValue (std::size_t index) const noexcept { return parameters[index]->getValue(); }

void HostParameters::holdForEditor (std::size_t index) noexcept { ++editorHolds[index]; }

void HostParameters::releaseForEditor (std::size_t index) noexcept
{
    // Never below zero: a release without its hold (a UI closed and opened again) changes nothing.
    auto holds = editorHolds[index].load();
    while (holds > 0 && ! editorHolds[index].compare_exchange_weak (holds, holds - 1))
    {
    }
}

void HostParameters::releaseAllForEditor() noexcept
{
    for (auto& holds : editorHolds)
        holds = 0;
}

void HostParameters::expectHostEcho (std::size_t index, float plainValue) noexcept
{
    echoValues[index] = legalNormalisedValue (index, plainValue);
    const auto deadline = juce::Time::getMillisecondCounter() + echoWaitMs;
    echoDeadlines[index] = deadline == 0 ? 1u : deadline;
}

void HostParameters::deliver()
{
    const ScopedHostChange passing (*this);
    for (std::size_t i = 0; i < parameters.size(); ++i)
        if (undelivered[i].exchange (false))
            parameters[i]->sendValueChangedMessageToListeners (parameters[i]->getValue());
}

std::optional<std::size_t> HostParameters::indexOf (const juce::AudioProcessorParameter* parameter) const noexcept
{
    const auto found = std::find (parameters.begin(), parameters.end(), parameter);
    if (found == parameters.end())
        return std::nullopt;
    return (std::size_t) (found - parameters.begin());
}
} // namespace sorvel::wrappers
