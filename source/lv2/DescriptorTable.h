#pragma once

#include <cstddef>
#include <cstdint>

namespace sorvel::lv2
{
/** A host lists a binary's plug-ins (and UIs) by asking for index 0, 1, ... until it gets nullptr. */
template <typename Descriptor, std::size_t size>
const Descriptor* entryOf (const Descriptor (&table)[size], std::uint32_t index) noexcept
{
    return index < size ? &table[index] : nullptr;
}
} // namespace sorvel::lv2
