#pragma once

#include <cstddef>
#include <cstdint>

namespace sorvel::test
{
/** Feeds one blob to setStateInformation of a long-lived processor and checks what must hold after
    any input: parameters finite and in range, save/load/save stable, audio finite. Traps otherwise. */
void exerciseStateBlob (const std::uint8_t* data, std::size_t size);
} // namespace sorvel::test
