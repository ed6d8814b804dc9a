#include "lv2/HostParameters.h"

#include <algorithm>
#include <cmath>

namespace sorvel::lv2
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

void HostParameters::setFromHost (std::size_t index, float plainValue) noexcept
{
    if (std::isnan (plainValue) || heldByEditor[index])
        return;
    const auto& spec = controlPorts[index].parameter;
    auto& parameter = *parameters[index];
    parameter.setValue (parameter.convertTo0to1 (std::clamp (plainValue, spec.start, spec.end)));
    undelivered[index] = true;
}

float HostParameters::plainValue (std::size_t index) const noexcept
{
    return parameters[index]->convertFrom0to1 (parameters[index]->getValue());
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
} // namespace sorvel::lv2
