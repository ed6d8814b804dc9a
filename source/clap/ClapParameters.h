#pragma once

// The CLAP parameters: one per parameter, with a stable id, in the units the editor shows (the LV2's
// control port table: cutoff in Hz, resonance as Q, mix in percent, output in dB), so that a host's
// lane reads as the editor does and never runs backwards.

#include "wrappers/ControlPorts.h"

#include <clap/id.h>

#include <array>
#include <cmath>
#include <cstring>
#include <optional>

namespace sorvel::clap
{
struct ClapParameter
{
    const char* parameterId;
    clap_id id; // saved in hosts' projects and automation: never changes
};

inline constexpr std::array<ClapParameter, wrappers::controlPorts.size()> clapParameters { {
    { "cutoff", 1 },
    { "resonance", 2 },
    { "wetDry", 3 },
    { "output", 4 },
} };

/** The index (of the parameter, and of its control port) with this CLAP id, or nothing. */
inline std::optional<std::size_t> parameterIndexOf (clap_id id) noexcept
{
    for (std::size_t i = 0; i < clapParameters.size(); ++i)
        if (clapParameters[i].id == id)
            return wrappers::controlPortIndex (clapParameters[i].parameterId);
    return std::nullopt;
}

/** The CLAP id of the parameter with this index. */
inline clap_id clapIdOf (std::size_t index) noexcept
{
    for (const auto& p : clapParameters)
        if (std::strcmp (p.parameterId, wrappers::controlPorts[index].parameter.id) == 0)
            return p.id;
    return CLAP_INVALID_ID;
}

/** The parameter value (its plain units) a host's value asks for, or nothing for NaN: the value is
    taken within the range in double precision first, so that no double beyond a float's range is
    converted. */
inline std::optional<float> parameterValueFor (std::size_t index, double hostValue) noexcept
{
    const auto& port = wrappers::controlPorts[index];
    if (std::isnan (hostValue))
        return std::nullopt;
    const double within = hostValue < (double) port.minimum ? (double) port.minimum
                        : (hostValue > (double) port.maximum ? (double) port.maximum : hostValue);
    return port.parameterValueFor ((float) within);
}
} // namespace sorvel::clap
