#pragma once

#include <array>

namespace sorvel
{
/** One automatable parameter: identity, range and default. The value texts live with the processor. */
struct ParameterSpec
{
    const char* id;
    const char* name;
    float start, end, interval, skew;
    float defaultValue;
};

/** The plug-in's four parameters, in the index order hosts see. The IDs are also the keys of the saved
    state and of the editor's attachments, so they never change. */
namespace parameters
{
    inline constexpr ParameterSpec cutoff    { "cutoff",    "Cutoff",    20.0f, 20000.0f, 1.0f,  0.3f, 1000.0f };
    inline constexpr ParameterSpec resonance { "resonance", "Resonance", 0.1f,  0.99f,    0.01f, 1.0f, 0.5f };
    inline constexpr ParameterSpec mix       { "wetDry",    "Mix",       0.0f,  1.0f,     0.01f, 1.0f, 1.0f };
    inline constexpr ParameterSpec output    { "output",    "Output",    0.0f,  1.0f,     0.01f, 1.0f, 0.5f };

    inline constexpr std::array<ParameterSpec, 4> all { cutoff, resonance, mix, output };

    /** Every parameter ID carries this version hint (VST3 and AU hosts key automation on it). */
    inline constexpr int versionHint = 1;
} // namespace parameters
} // namespace sorvel
