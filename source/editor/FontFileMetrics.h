#pragma once

#include <cstddef>
#include <optional>

namespace sorvel
{
/** The vertical design metrics of a TrueType/OpenType font file, in font units: the size of the em
    square ('head') and the ascender that line spacing uses ('hhea'). */
struct FontFileMetrics
{
    int unitsPerEm = 0;
    int ascender = 0;

    /** The ascender as a proportion of the em square. */
    float ascenderPerEm() const noexcept { return (float) ascender / (float) unitsPerEm; }
};

/** Reads the metrics from the file's bytes; nothing for data that is not a font with those tables. */
std::optional<FontFileMetrics> readFontFileMetrics (const void* data, std::size_t size);
} // namespace sorvel
