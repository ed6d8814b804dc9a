#pragma once

// 1.1's parameter messages: patch:Set and patch:Get objects in atom sequences. 1.1's plug-in reads
// them from its patch port, answers on its output port, and its UI sends patch:Set to the host.

#include "lv2/Urids.h"

#include <lv2/atom/atom.h>

#include <array>
#include <cstdint>
#include <optional>

namespace sorvel::lv2
{
/** A patch:Set of one property to a float, laid out as an LV2 host passes it to the plug-in's patch
    port, or finds it in the plug-in's output. */
struct PatchSet
{
    LV2_Atom atom;
    LV2_Atom_Object_Body object;
    LV2_Atom_Property_Body propertyKey;
    LV2_URID property;
    std::uint32_t propertyPadding;
    LV2_Atom_Property_Body valueKey;
    float value;
    std::uint32_t valuePadding;

    static PatchSet make (const Urids&, std::size_t parameter, float plainValue) noexcept;
};

/** What one block's messages ask of the plug-in: the last number set for each parameter (in the
    control ports' order, plain units), and whether the host asked for the values. */
struct PatchRequests
{
    std::array<std::optional<float>, wrappers::controlPorts.size()> values;
    bool valuesAsked = false;
};

/** Reads a sequence whose header says how many bytes follow it (the host's buffer holds that many).
    Every event, object and property is checked against what is left of its container before it is
    read, so a malformed one (a size beyond its container, a type that is not an object, a value that
    is not a number) is skipped and nothing outside the sequence is touched. */
PatchRequests readPatchMessages (const LV2_Atom_Sequence& sequence, const Urids&) noexcept;

/** Starts a block's output on a sequence port whose header holds its capacity: an empty sequence. */
void clearSequence (LV2_Atom_Sequence& port, const Urids&) noexcept;

/** Appends one patch:Set per parameter at the block's first frame, when all of them fit in the
    port's capacity (as the host gave it, before clearSequence); false when they do not. */
bool writeValues (LV2_Atom_Sequence& port, std::uint32_t capacity, const Urids&,
                  const std::array<float, wrappers::controlPorts.size()>& plainValues) noexcept;
} // namespace sorvel::lv2
