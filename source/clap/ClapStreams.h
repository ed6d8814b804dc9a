#pragma once

// The host's state streams, read and written as the CLAP asks: a stream may take or give fewer bytes
// than asked, and a call may fail (-1), so every call is repeated for what is left.

#include <clap/stream.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sorvel::clap
{
/** Writes every byte; false when the stream fails or stops taking any. */
inline bool writeAll (const clap_ostream* stream, const void* data, std::size_t size) noexcept
{
    if (stream == nullptr || stream->write == nullptr)
        return false;
    const auto* bytes = static_cast<const std::uint8_t*> (data);
    for (std::size_t done = 0; done < size;)
    {
        const auto written = stream->write (stream, bytes + done, (std::uint64_t) (size - done));
        if (written <= 0 || (std::uint64_t) written > size - done)
            return false;
        done += (std::size_t) written;
    }
    return true;
}

/** A saved state is a few hundred bytes; a stream that goes on far beyond that is not one. */
inline constexpr std::size_t longestState = 1u << 24;

/** Reads to the end of the stream; false when the stream fails, lies about what it gave, or is
    longer than any state. */
inline bool readAll (const clap_istream* stream, std::vector<std::uint8_t>& out)
{
    out.clear();
    if (stream == nullptr || stream->read == nullptr)
        return false;
    constexpr std::size_t chunk = 4096;
    for (;;)
    {
        const auto at = out.size();
        if (at >= longestState)
            return false;
        out.resize (at + chunk);
        const auto got = stream->read (stream, out.data() + at, chunk);
        if (got < 0 || (std::uint64_t) got > chunk)
            return false;
        out.resize (at + (std::size_t) got);
        if (got == 0)
            return true;
    }
}
} // namespace sorvel::clap
