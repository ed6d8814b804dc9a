#pragma once

#include <cstdint>
#include <cstring>
#include <string>

namespace sorvel::test
{
/** The advance widths of a TrueType file's glyphs, read straight from its tables ('head', 'hhea',
    'hmtx', and the Unicode BMP subtable of 'cmap'), so that tests know how wide a face draws text
    without asking the toolkit that draws it. */
class FontFileAdvances
{
public:
    FontFileAdvances (const void* d, std::size_t n) : data (static_cast<const std::uint8_t*> (d)), size (n)
    {
        const auto head = table ("head"), hhea = table ("hhea");
        hmtx = table ("hmtx");
        cmap = table ("cmap");
        unitsPerEm = u16 (head + 18);
        numberOfHMetrics = u16 (hhea + 34);
        segments = findUnicodeBmpSubtable();
    }

    int getUnitsPerEm() const { return unitsPerEm; }

    /** The sum of the advance widths of an ASCII text's glyphs, in font units (no kerning table in
        the faces checked). */
    int advanceOf (const std::string& text) const
    {
        int sum = 0;
        for (char c : text)
        {
            const auto glyph = std::min (glyphFor ((std::uint8_t) c), numberOfHMetrics - 1);
            sum += u16 (hmtx + 4 * (std::size_t) glyph);
        }
        return sum;
    }

    bool hasTable (const char* tag) const { return table (tag) != 0; }

private:
    const std::uint8_t* data;
    std::size_t size;
    std::size_t hmtx = 0, cmap = 0, segments = 0;
    int unitsPerEm = 0, numberOfHMetrics = 1;

    int u16 (std::size_t at) const { return at + 2 <= size ? data[at] << 8 | data[at + 1] : 0; }
    std::size_t u32 (std::size_t at) const { return (std::size_t) u16 (at) << 16 | (std::size_t) u16 (at + 2); }

    std::size_t table (const char* tag) const
    {
        for (int i = 0; i < u16 (4); ++i)
            if (std::memcmp (data + 12 + 16 * i, tag, 4) == 0)
                return u32 (12 + 16 * (std::size_t) i + 8);
        return 0;
    }

    std::size_t findUnicodeBmpSubtable() const
    {
        for (int i = 0; i < u16 (cmap + 2); ++i)
        {
            const auto record = cmap + 4 + 8 * (std::size_t) i;
            const int platform = u16 (record), encoding = u16 (record + 2);
            const auto subtable = cmap + u32 (record + 4);
            if (((platform == 3 && encoding == 1) || platform == 0) && u16 (subtable) == 4)
                return subtable;
        }
        return 0;
    }

    int glyphFor (int code) const // format 4 lookup
    {
        const int segCountX2 = u16 (segments + 6);
        const auto ends = segments + 14, starts = ends + (std::size_t) segCountX2 + 2;
        const auto deltas = starts + (std::size_t) segCountX2, rangeOffsets = deltas + (std::size_t) segCountX2;
        for (int s = 0; s < segCountX2; s += 2)
        {
            if (code > u16 (ends + (std::size_t) s))
                continue;
            if (code < u16 (starts + (std::size_t) s))
                return 0;
            const int rangeOffset = u16 (rangeOffsets + (std::size_t) s);
            if (rangeOffset == 0)
                return (code + u16 (deltas + (std::size_t) s)) & 0xffff;
            const auto at = rangeOffsets + (std::size_t) s + (std::size_t) rangeOffset + 2 * (std::size_t) (code - u16 (starts + (std::size_t) s));
            const int glyph = u16 (at);
            return glyph == 0 ? 0 : (glyph + u16 (deltas + (std::size_t) s)) & 0xffff;
        }
        return 0;
    }
};
} // namespace sorvel::test
