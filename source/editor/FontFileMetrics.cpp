/*
 * Finds two tables in a font file held in memory and takes the em size and ascender from them.
 * Offsets and lengths come from the file itself, so findTable checks them against the buffer
 * before handing out an offset, and the reads that follow rely on that check.
 */
#include "FontFileMetrics.h"

#include <cstdint>

namespace sorvel
{
namespace
{
// Font files are big-endian throughout.
class BigEndianReader
{
public:
    BigEndianReader (const void* d, std::size_t n) : data (static_cast<const std::uint8_t*> (d)), size (n) {}

    // Compares by subtraction because offset + length could wrap around and pass for a small
    // number.
    bool has (std::size_t offset, std::size_t length) const { return data != nullptr && offset <= size && length <= size - offset; }
    // Does no bounds check: callers must have covered both bytes with has() first.
    std::uint16_t u16 (std::size_t offset) const { return (std::uint16_t) (data[offset] << 8 | data[offset + 1]); }
    std::int16_t s16 (std::size_t offset) const { return (std::int16_t) u16 (offset); }
    std::uint32_t u32 (std::size_t offset) const { return (std::uint32_t) u16 (offset) << 16 | u16 (offset + 2); }

private:
    const std::uint8_t* data;
    std::size_t size;
};

// The offset of a table from the file's table directory, if the table is there in full.
std::optional<std::size_t> findTable (const BigEndianReader& file, const char (&tag)[5], std::size_t minimumLength)
{
    if (! file.has (0, 12))
        return {};
    const std::size_t numTables = file.u16 (4);
    // Packs the four letters in the order u32 reads them, so a tag is compared as one number.
    const auto wanted = (std::uint32_t) ((std::uint8_t) tag[0] << 24 | (std::uint8_t) tag[1] << 16 | (std::uint8_t) tag[2] << 8 | (std::uint8_t) tag[3]);

    for (std::size_t i = 0; i < numTables; ++i)
    {
        const std::size_t record = 12 + 16 * i;
        if (! file.has (record, 16))
            return {};
        if (file.u32 (record) != wanted)
            continue;
        const std::size_t offset = file.u32 (record + 8), length = file.u32 (record + 12);
        if (length < minimumLength || ! file.has (offset, length))
            return {};
        return offset;
    }
    return {};
}
} // namespace

std::optional<FontFileMetrics> readFontFileMetrics (const void* data, std::size_t size)
{
    const BigEndianReader file (data, size);
    // The minimum lengths cover the fields read below, at offsets 18 and 4 within their tables.
    const auto head = findTable (file, "head", 54);
    const auto hhea = findTable (file, "hhea", 36);
    if (! head || ! hhea)
        return {};

    FontFileMetrics metrics;
    metrics.unitsPerEm = file.u16 (*head + 18);
    metrics.ascender = file.s16 (*hhea + 4);
    // A zero em would make ascenderPerEm divide by zero.
    if (metrics.unitsPerEm <= 0 || metrics.ascender <= 0)
        return {};
    return metrics;
}
} // namespace sorvel
