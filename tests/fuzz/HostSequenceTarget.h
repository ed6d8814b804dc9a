#pragma once

#include <cstddef>
#include <cstdint>

namespace sorvel::test
{
/** Reads the bytes as a program of host calls on one fresh processor (prepare, process, automate,
    save, restore, change the layout, release) and checks after every call what must hold whatever a
    host does: finite output for finite input, bounded output for input within +-1, parameters inside
    their ranges, a save that survives a restore into a fresh instance, and recovery from non-finite
    input. Traps on a violation. */
void runHostSequence (const std::uint8_t* data, std::size_t size);
} // namespace sorvel::test
