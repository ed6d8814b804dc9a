#pragma once

// The control ports of the LV2 plug-in, one per parameter, in the units the editor shows: cutoff in
// Hz, resonance as Q, mix in percent, output in decibels. The parameters keep their own values (the
// damping, the share and the linear gain of the saved state); this table is the one place that says
// how a port value and a parameter value map onto each other. The plug-in, its UI and the Turtle
// writer all read it.

#include "Parameters.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>

namespace sorvel::wrappers
{
/** A port's unit: one of LV2's (units:frame), or one of the plug-in's own, which hosts print with its
    pattern ("1000 Hz", "Q %.2f", "-6.0 dB"): LV2's own print six decimals ("100.000000%"), or, where a
    host knows them and finds no pattern, as many as the range suggests (Ardour: "-6.021 dB"); and a
    host knows them only where LV2's units bundle happens to be installed (Ardour then shows the cutoff
    without its unit). */
struct PortUnit
{
    const char* standard; // a units: name, or nullptr for the unit described below
    const char* label;
    const char* symbol;
    const char* render;
};

struct ControlPort
{
    const ParameterSpec& parameter;
    float minimum, maximum;     // in the port's units
    PortUnit unit;
    const char* minimumLabel;   // what the minimum means where it is not its number (a scale point), or nullptr
    bool integer, logarithmic;  // integer: every whole number in the range is a value the plug-in holds
    const char* comment;
    float (*toPort) (float parameterValue);
    float (*fromPort) (float portValue); // for a port value within minimum..maximum

    float defaultValue() const noexcept { return toPort (parameter.defaultValue); }

    /** The parameter value a port value asks for, or nothing for NaN. Values outside the port's
        range (infinities included) are taken at the nearer end; the parameter then clamps and snaps
        what that gives (HostParameters::setFromHost). */
    std::optional<float> parameterValueFor (float portValue) const noexcept
    {
        if (std::isnan (portValue))
            return std::nullopt;
        return fromPort (portValue < minimum ? minimum : (portValue > maximum ? maximum : portValue));
    }
};

namespace ports
{
    inline float same (float value) { return value; }

    // The parameter holds the damping d; people read Q = 0.5 / d, as the editor shows it.
    inline float dampingToQ (float damping) { return 0.5f / damping; }
    inline float qToDamping (float q) { return 0.5f / q; }

    inline float shareToPercent (float share) { return share * 100.0f; }
    inline float percentToShare (float percent) { return percent / 100.0f; }

    /** The output port in decibels. The parameter is a linear gain in steps of 0.01: it holds nothing
        between silence and 0.01 (-40 dB), so a port reaching further down would show levels it cannot
        play (Ardour showed -50 dB over silence). The port's floor means silence (labelled "-inf dB", as
        the editor shows it) and lies a tenth of a decibel below -40 dB: the least that the port's one
        decimal ("%.1f dB") tells apart from -40.0 dB, so every value a host shows above the floor plays
        -40 dB or more and, below -40 dB, at most a tenth of a decibel away from what is shown; above
        -40 dB the parameter's own steps decide. Sessions saved with the earlier floor of -60 dB hold
        values below this one, which are silence. */
    inline constexpr float quietestDecibels = -40.0f; // the gain's smallest step, 20 log10 (0.01)
    inline constexpr float silenceDecibels = quietestDecibels - 0.1f;
    inline float gainToDecibels (float gain)
    {
        return gain < parameters::output.interval * 0.5f ? silenceDecibels : 20.0f * std::log10 (gain);
    }
    inline float decibelsToGain (float decibels)
    {
        if (decibels <= silenceDecibels)
            return 0.0f;
        return std::max (std::pow (10.0f, decibels / 20.0f), parameters::output.interval);
    }
} // namespace ports

/** Q's steps follow the damping's (0.01), unevenly; the port's range ends are the range's own. */
inline const std::array<ControlPort, parameters::all.size()> controlPorts {
    ControlPort { parameters::cutoff, parameters::cutoff.start, parameters::cutoff.end, { nullptr, "hertz", "Hz", "%.0f Hz" }, nullptr, true, true,
                  "The low-pass corner frequency.", ports::same, ports::same },
    ControlPort { parameters::resonance, ports::dampingToQ (parameters::resonance.end), ports::dampingToQ (parameters::resonance.start),
                  { nullptr, "quality factor", "Q", "Q %.2f" }, nullptr, false, false,
                  "The filter's Q: the level at the cutoff frequency, 1.00 for a flat corner, higher for a resonant peak.",
                  ports::dampingToQ, ports::qToDamping },
    ControlPort { parameters::mix, 0.0f, 100.0f, { nullptr, "percent", "%", "%.0f %%" }, nullptr, true, false,
                  "The share of filtered signal in the output: 0 % all dry, 100 % all filtered.", ports::shareToPercent,
                  ports::percentToShare },
    ControlPort { parameters::output, ports::silenceDecibels, 0.0f, { nullptr, "decibel", "dB", "%.1f dB" }, "-inf dB", false, false,
                  "The output gain; the lowest setting is silence.", ports::gainToDecibels, ports::decibelsToGain },
};

/** The index of the control port (and of the parameter) with this parameter ID, or nothing. */
inline std::optional<std::size_t> controlPortIndex (const char* parameterId) noexcept
{
    for (std::size_t i = 0; i < controlPorts.size(); ++i)
        if (std::strcmp (controlPorts[i].parameter.id, parameterId) == 0)
            return i;
    return std::nullopt;
}
} // namespace sorvel::wrappers
