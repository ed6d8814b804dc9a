#pragma once

// A fuzzer's input read as a program of a host's calls: one byte at a time, each choosing what
// comes next; past its end every byte reads as 0, so that any input is a whole program.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace sorvel::test
{
class FuzzProgram
{
public:
    FuzzProgram (const std::uint8_t* d, std::size_t n) : data (d), size (n) {}

    bool done() const { return position >= size; }
    std::uint8_t byte() { return position < size ? data[position++] : 0; }
    std::uint32_t word() { return (std::uint32_t) byte() | (std::uint32_t) byte() << 8 | (std::uint32_t) byte() << 16 | (std::uint32_t) byte() << 24; }

    template <typename Table>
    auto pick (const Table& table) { return table[(std::size_t) byte() % table.size()]; }

    /** Up to `most` of the remaining bytes, as many as the next byte says (times `unit`). */
    std::vector<std::uint8_t> bytes (std::size_t most, std::size_t unit = 8)
    {
        const std::size_t wanted = std::min<std::size_t> (most, (std::size_t) byte() * unit);
        const std::size_t n = std::min (wanted, size - std::min (size, position));
        std::vector<std::uint8_t> out (data + position, data + position + n);
        position += n;
        return out;
    }

private:
    const std::uint8_t* data;
    std::size_t size, position = 0;
};
} // namespace sorvel::test
