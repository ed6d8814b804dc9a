#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace sorvel::test
{
/** The advance widths of a TrueType file's glyphs, read straight from its tables ('head', 'hhea',
    'hmtx', and the Unicode BMP subtable of 'cmap'), and the pair kerning of its OpenType 'kern'
    feature ('GPOS'), so that tests know how wide a face draws text without asking the toolkit that
    draws it. */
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
        gpos = table ("GPOS");
    }

    int getUnitsPerEm() const { return unitsPerEm; }

    /** The sum of the advance widths of a UTF-8 text's glyphs, in font units. */
    int advanceOf (const std::string& text) const
    {
        int sum = 0;
        for (int code : codePoints (text))
        {
            const auto glyph = std::min (glyphFor (code), numberOfHMetrics - 1);
            sum += u16 (hmtx + 4 * (std::size_t) glyph);
        }
        return sum;
    }

    /** What the 'kern' feature of the Latin script (else the default script) adds to a UTF-8 text's
        advances, in font units: every pair-positioning lookup of the feature, each applying its
        first subtable that covers the pair, as an OpenType shaper applies them to left-to-right
        text. The old 'kern' table is not read (see hasTable). */
    int kerningOf (const std::string& text) const
    {
        const auto codes = codePoints (text);
        const auto lookups = kernLookups();
        int sum = 0;
        for (std::size_t i = 0; i + 1 < codes.size(); ++i)
            for (auto lookup : lookups)
                sum += pairAdjustment (lookup, glyphFor (codes[i]), glyphFor (codes[i + 1]));
        return sum;
    }

    bool hasTable (const char* tag) const { return table (tag) != 0; }

private:
    const std::uint8_t* data;
    std::size_t size;
    std::size_t hmtx = 0, cmap = 0, segments = 0, gpos = 0;
    int unitsPerEm = 0, numberOfHMetrics = 1;

    int u16 (std::size_t at) const { return at + 2 <= size ? data[at] << 8 | data[at + 1] : 0; }
    int s16 (std::size_t at) const { return (std::int16_t) u16 (at); }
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

    /** The code points of well-formed UTF-8 text of the Basic Multilingual Plane (all the editor draws). */
    static std::vector<int> codePoints (const std::string& text)
    {
        std::vector<int> codes;
        for (std::size_t i = 0; i < text.size();)
        {
            const auto b = (std::uint8_t) text[i];
            const std::size_t length = b < 0x80 ? 1 : b < 0xe0 ? 2 : 3;
            int code = length == 1 ? b : b & (length == 2 ? 0x1f : 0x0f);
            for (std::size_t k = 1; k < length && i + k < text.size(); ++k)
                code = code << 6 | ((std::uint8_t) text[i + k] & 0x3f);
            codes.push_back (code);
            i += length;
        }
        return codes;
    }

    // GPOS: ScriptList -> Script -> default LangSys -> feature indices -> FeatureList 'kern' ->
    // lookup indices -> LookupList. Offsets are 16-bit from the start of the table that holds them.
    std::vector<std::size_t> kernLookups() const
    {
        std::vector<std::size_t> lookups;
        if (gpos == 0)
            return lookups;
        const auto scripts = gpos + (std::size_t) u16 (gpos + 4), features = gpos + (std::size_t) u16 (gpos + 6);
        const auto lookupList = gpos + (std::size_t) u16 (gpos + 8);
        std::size_t langSys = 0;
        for (const char* wanted : { "latn", "DFLT" })
            for (int i = 0; i < u16 (scripts) && langSys == 0; ++i)
                if (std::memcmp (data + scripts + 2 + 6 * i, wanted, 4) == 0)
                {
                    const auto script = scripts + (std::size_t) u16 (scripts + 2 + 6 * (std::size_t) i + 4);
                    if (u16 (script) != 0)
                        langSys = script + (std::size_t) u16 (script);
                }
        if (langSys == 0)
            return lookups;
        for (int i = 0; i < u16 (langSys + 4); ++i)
        {
            const auto record = features + 2 + 6 * (std::size_t) u16 (langSys + 6 + 2 * (std::size_t) i);
            if (std::memcmp (data + record, "kern", 4) != 0)
                continue;
            const auto feature = features + (std::size_t) u16 (record + 4);
            for (int j = 0; j < u16 (feature + 2); ++j)
                lookups.push_back (lookupList + (std::size_t) u16 (lookupList + 2 + 2 * (std::size_t) u16 (feature + 4 + 2 * (std::size_t) j)));
        }
        return lookups;
    }

    /** The first subtable of a pair-positioning lookup (type 2, or type 9 extending it) that covers
        the pair gives the first glyph's horizontal advance adjustment. */
    int pairAdjustment (std::size_t lookup, int first, int second) const
    {
        for (int i = 0; i < u16 (lookup + 4); ++i)
        {
            auto subtable = lookup + (std::size_t) u16 (lookup + 6 + 2 * (std::size_t) i);
            int type = u16 (lookup);
            if (type == 9)
            {
                type = u16 (subtable + 2);
                subtable += u32 (subtable + 4);
            }
            if (type != 2)
                continue;
            const int firstIndex = coverageIndex (subtable + (std::size_t) u16 (subtable + 2), first);
            if (firstIndex < 0)
                continue;
            const int format1 = u16 (subtable + 4), format2 = u16 (subtable + 6);
            const auto size1 = 2 * (std::size_t) bitCount (format1), size2 = 2 * (std::size_t) bitCount (format2);
            if (u16 (subtable) == 1)
            {
                const auto pairSet = subtable + (std::size_t) u16 (subtable + 10 + 2 * (std::size_t) firstIndex);
                for (int p = 0; p < u16 (pairSet); ++p)
                {
                    const auto record = pairSet + 2 + (size_t) p * (2 + size1 + size2);
                    if (u16 (record) == second)
                        return xAdvance (record + 2, format1);
                }
                continue; // a format 1 subtable applies only to the pairs it lists
            }
            if (u16 (subtable) == 2)
            {
                const int class1 = classOf (subtable + (std::size_t) u16 (subtable + 8), first);
                const int class2 = classOf (subtable + (std::size_t) u16 (subtable + 10), second);
                const int class2Count = u16 (subtable + 14);
                if (class1 >= u16 (subtable + 12) || class2 >= class2Count)
                    continue;
                return xAdvance (subtable + 16 + ((std::size_t) class1 * (std::size_t) class2Count + (std::size_t) class2) * (size1 + size2), format1);
            }
        }
        return 0;
    }

    static int bitCount (int v) { int n = 0; for (; v != 0; v &= v - 1) ++n; return n; }

    /** A value record's XAdvance, which follows XPlacement and YPlacement when they are present. */
    int xAdvance (std::size_t record, int format) const
    {
        return (format & 4) != 0 ? s16 (record + 2 * (std::size_t) bitCount (format & 3)) : 0;
    }

    int coverageIndex (std::size_t coverage, int glyph) const
    {
        if (u16 (coverage) == 1)
        {
            for (int i = 0; i < u16 (coverage + 2); ++i)
                if (u16 (coverage + 4 + 2 * (std::size_t) i) == glyph)
                    return i;
        }
        else if (u16 (coverage) == 2)
        {
            for (int i = 0; i < u16 (coverage + 2); ++i)
            {
                const auto range = coverage + 4 + 6 * (std::size_t) i;
                if (glyph >= u16 (range) && glyph <= u16 (range + 2))
                    return u16 (range + 4) + glyph - u16 (range);
            }
        }
        return -1;
    }

    int classOf (std::size_t classDef, int glyph) const
    {
        if (u16 (classDef) == 1)
        {
            const int start = u16 (classDef + 2);
            return glyph >= start && glyph < start + u16 (classDef + 4) ? u16 (classDef + 6 + 2 * (std::size_t) (glyph - start)) : 0;
        }
        if (u16 (classDef) == 2)
            for (int i = 0; i < u16 (classDef + 2); ++i)
            {
                const auto range = classDef + 4 + 6 * (std::size_t) i;
                if (glyph >= u16 (range) && glyph <= u16 (range + 2))
                    return u16 (range + 4);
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
