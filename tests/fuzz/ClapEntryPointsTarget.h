#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sorvel::test
{
/** Reads the bytes as a host's calls into the CLAP binary's entry points (clap_entry, the factory,
    the plug-in and its extensions), on one instance: init or none, activation at any rate and block
    size, layouts, start and stop, process with events of every type (bad sizes, unknown ids, times
    out of order and beyond the block, other spaces, NaN and infinite values), buffers missing, short
    or shared; flush, texts both ways from raw bytes, state saved to streams that take less or fail
    and restored from streams that give raw bytes, lie about their sizes or fail. Traps when finite
    input gives a non-finite sample or a sample is written past the block; a crash, a hang or a
    sanitizer finding is a finding too. */
void runClapProgram (const std::uint8_t* data, std::size_t size);

/** One event of every kind the CLAP defines, and some it does not, at times within `frames`: each
    as its bytes. */
std::vector<std::vector<std::uint8_t>> everyKindOfEvent (std::uint32_t frames);
} // namespace sorvel::test
