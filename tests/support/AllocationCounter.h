#pragma once

#include <cstddef>

namespace sorvel::test
{
/** Counts heap allocations made on the calling thread while alive: every operator new, and on glibc
    the malloc family as well (the only C library that lets a program replace it). */
class ScopedAllocationCounter
{
public:
#if defined(__GLIBC__)
    static constexpr bool seesMalloc = true;
#else
    static constexpr bool seesMalloc = false;
#endif

    ScopedAllocationCounter();
    ~ScopedAllocationCounter();
    std::size_t count() const;

    ScopedAllocationCounter (const ScopedAllocationCounter&) = delete;
    ScopedAllocationCounter& operator= (const ScopedAllocationCounter&) = delete;
};
} // namespace sorvel::test
