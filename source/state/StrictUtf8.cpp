/*
 * Validates the text in one forward pass: the lead byte decides which continuation bytes must
 * follow, and two lambdas consume them through the shared index i.
 */
#include "StrictUtf8.h"

#include <cstdint>

namespace sorvel::state
{
bool isStrictUtf8 (const char* text, std::size_t numBytes)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*> (text);
    std::size_t i = 0;

    auto continuationIn = [&] (std::uint8_t low, std::uint8_t high) {
        // A sequence cut short by numBytes fails here, and so does one broken by a zero byte,
        // which lies below every low bound used.
        if (i >= numBytes || bytes[i] < low || bytes[i] > high)
            return false;
        ++i;
        return true;
    };
    auto continuations = [&] (int count) {
        for (int k = 0; k < count; ++k)
            if (! continuationIn (0x80, 0xbf))
                return false;
        return true;
    };

    // The well-formed byte sequences of the Unicode standard (its table 3-7), by lead byte.
    while (i < numBytes && bytes[i] != 0)
    {
        const auto lead = bytes[i++];
        // The first match wins, so 0xe0 and 0xed must come before the wider < 0xf0 test. The bytes
        // e0 80 80 fail, since 0x80 is below 0xa0.
        const bool ok = lead < 0x80 ? true
                        : lead < 0xc2 ? false
                        : lead < 0xe0 ? continuations (1)
                        : lead == 0xe0 ? continuationIn (0xa0, 0xbf) && continuations (1)
                        : lead == 0xed ? continuationIn (0x80, 0x9f) && continuations (1)
                        : lead < 0xf0 ? continuations (2)
                        : lead == 0xf0 ? continuationIn (0x90, 0xbf) && continuations (2)
                        : lead < 0xf4 ? continuations (3)
                        : lead == 0xf4 ? continuationIn (0x80, 0x8f) && continuations (2)
                        : false;
        if (! ok)
            return false;
    }
    return true;
}
} // namespace sorvel::state
