#pragma once

#include <cstddef>
#include <cstdint>

namespace sorvel::test
{
/** Reads the bytes as a host's calls into the LV2 binary's entry points, on one instance of either
    plug-in: the features it offers, the order of connect, activate, run, deactivate, save and restore,
    block lengths (0 and long ones too), port values (NaN, infinities, huge, subnormal, out of range),
    shared and null buffers, raw bytes as the atom sequence on 1.1's patch port, and whatever the
    host's retrieve function hands back (any type, size and bytes, with or without a terminator).
    Traps when finite input gives a non-finite sample; a crash, a hang or a sanitizer finding is a
    finding too. */
void runLv2Program (const std::uint8_t* data, std::size_t size);
} // namespace sorvel::test
