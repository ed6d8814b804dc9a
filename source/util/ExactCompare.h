#pragma once

#include <functional>

namespace sorvel
{
/** Exact equality of floating-point values, for the places where "nearly equal" would be wrong: a
    cache whose inputs must be bit for bit the same for its result to be reused, a value that must be
    exactly a legal step of a parameter, a change test that must see every change. NaN equals nothing,
    itself included, so a NaN never counts as unchanged. (Spelled through std::equal_to so that the
    compiler's float-equality warning stays on for every other comparison.) */
template <typename T>
constexpr bool exactlyEquals (T a, T b) noexcept
{
    return std::equal_to<T> {}(a, b);
}

template <typename T>
constexpr bool exactlyDiffers (T a, T b) noexcept
{
    return ! exactlyEquals (a, b);
}
} // namespace sorvel
