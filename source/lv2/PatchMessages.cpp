#include "lv2/PatchMessages.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace sorvel::lv2
{
namespace
{
/** Sizes and offsets are added in 64 bits: two 32-bit sizes never wrap there. */
constexpr std::uint64_t padded (std::uint64_t size) noexcept { return (size + 7u) & ~std::uint64_t { 7 }; }

template <typename T>
T read (const std::uint8_t* at) noexcept
{
    T value;
    std::memcpy (&value, at, sizeof value);
    return value;
}

/** A number carried by an atom of one of the numeric types, or nothing. */
std::optional<float> numberIn (const LV2_Atom& atom, const std::uint8_t* body, const Urids& u) noexcept
{
    if (atom.type == u.atomFloat && atom.size >= sizeof (float))
        return read<float> (body);
    if (atom.type == u.atomDouble && atom.size >= sizeof (double))
        return (float) read<double> (body);
    if (atom.type == u.atomInt && atom.size >= sizeof (std::int32_t))
        return (float) read<std::int32_t> (body);
    if (atom.type == u.atomLong && atom.size >= sizeof (std::int64_t))
        return (float) read<std::int64_t> (body);
    return std::nullopt;
}

/** One patch:Set object's body (after its id and type): the property and the number it sets. */
void readSet (const std::uint8_t* body, std::uint64_t size, const Urids& u, PatchRequests& requests) noexcept
{
    LV2_URID property = 0;
    std::optional<float> value;
    for (std::uint64_t at = 0; size - at >= sizeof (LV2_Atom_Property_Body);)
    {
        const auto header = read<LV2_Atom_Property_Body> (body + at);
        const auto* valueBody = body + at + sizeof (LV2_Atom_Property_Body);
        if (header.value.size > size - at - sizeof (LV2_Atom_Property_Body))
            return; // the property claims more than its object holds: the rest cannot be trusted
        if (header.key == u.patchProperty && header.value.type == u.atomUrid && header.value.size >= sizeof (LV2_URID))
            property = read<LV2_URID> (valueBody);
        else if (header.key == u.patchValue)
            value = numberIn (header.value, valueBody, u);
        at = std::min (size, at + padded (sizeof (LV2_Atom_Property_Body) + (std::uint64_t) header.value.size));
    }
    if (! value || std::isnan (*value) || property == 0)
        return;
    for (std::size_t i = 0; i < u.properties.size(); ++i)
        if (u.properties[i] == property)
            requests.values[i] = value;
}
} // namespace

PatchSet PatchSet::make (const Urids& u, std::size_t parameter, float plainValue) noexcept
{
    PatchSet message {};
    message.atom = { sizeof (PatchSet) - sizeof (LV2_Atom), u.atomObject };
    message.object = { 0, u.patchSet };
    message.propertyKey = { u.patchProperty, 0, { sizeof (LV2_URID), u.atomUrid } };
    message.property = u.properties[parameter];
    message.valueKey = { u.patchValue, 0, { sizeof (float), u.atomFloat } };
    message.value = plainValue;
    return message;
}

PatchRequests readPatchMessages (const LV2_Atom_Sequence& sequence, const Urids& u) noexcept
{
    PatchRequests requests;
    const std::uint64_t size = sequence.atom.size;
    if (size < sizeof (LV2_Atom_Sequence_Body))
        return requests;
    const auto* bytes = reinterpret_cast<const std::uint8_t*> (&sequence.body);

    // Each event: its time, its atom's header, then as many bytes as the header says, padded to 8.
    constexpr std::uint64_t eventHeader = sizeof (LV2_Atom_Event);
    for (std::uint64_t at = sizeof (LV2_Atom_Sequence_Body); size - at >= eventHeader;)
    {
        const auto atom = read<LV2_Atom> (bytes + at + sizeof (std::int64_t));
        if (atom.size > size - at - eventHeader)
            break; // an event larger than what is left: nothing after it can be found
        const auto* body = bytes + at + eventHeader;
        at = std::min (size, at + padded (eventHeader + atom.size));

        if ((atom.type != u.atomObject && atom.type != u.atomBlank) || atom.size < sizeof (LV2_Atom_Object_Body))
            continue;
        const auto object = read<LV2_Atom_Object_Body> (body);
        if (object.otype == u.patchGet)
            requests.valuesAsked = true;
        else if (object.otype == u.patchSet)
            readSet (body + sizeof (LV2_Atom_Object_Body), atom.size - sizeof (LV2_Atom_Object_Body), u, requests);
    }
    return requests;
}

void clearSequence (LV2_Atom_Sequence& port, const Urids& u) noexcept
{
    port.atom.type = u.atomSequence;
    port.atom.size = sizeof (LV2_Atom_Sequence_Body);
    port.body.unit = 0;
    port.body.pad = 0;
}

bool writeValues (LV2_Atom_Sequence& port, std::uint32_t capacity, const Urids& u,
                  const std::array<float, wrappers::controlPorts.size()>& plainValues) noexcept
{
    struct Event // an LV2_Atom_Event: the time, then the atom
    {
        std::int64_t frames;
        PatchSet message;
    };
    constexpr auto needed = sizeof (LV2_Atom_Sequence_Body) + wrappers::controlPorts.size() * sizeof (Event);
    if (capacity < needed || port.atom.size != sizeof (LV2_Atom_Sequence_Body))
        return false;
    auto* at = reinterpret_cast<std::uint8_t*> (&port.body + 1);
    for (std::size_t i = 0; i < plainValues.size(); ++i)
    {
        const Event event { 0, PatchSet::make (u, i, plainValues[i]) };
        std::memcpy (at + i * sizeof (Event), &event, sizeof event);
    }
    port.atom.size = (std::uint32_t) needed;
    return true;
}
} // namespace sorvel::lv2
