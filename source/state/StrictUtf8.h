#pragma once

#include <cstddef>

namespace sorvel::state
{
/** Whether a text, up to its first zero byte or numBytes, is well-formed UTF-8 as the Unicode standard
    defines it: no overlong forms, no surrogates, nothing beyond U+10FFFF. */
bool isStrictUtf8 (const char* text, std::size_t numBytes);
} // namespace sorvel::state
