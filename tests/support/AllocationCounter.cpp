// Counts the heap allocations made on a thread while a counter is active.
//
// Every platform: the program replaces the global operator new family, which C++ containers, strings,
// std::function and JUCE's objects allocate through. The C allocator (malloc, which JUCE's HeapBlock
// uses) can be replaced only where the C library allows it: glibc exports its own implementation under
// __libc_* for exactly this. The Microsoft and Apple C libraries offer no such seam, so there a malloc
// call made directly is not seen (ScopedAllocationCounter::seesMalloc says which).

#include "AllocationCounter.h"

#include <cerrno>
#include <cstdlib>
#include <new>

#if defined(__GLIBC__)
extern "C"
{
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);
void* __libc_memalign (size_t, size_t);
void __libc_free (void*);
}
#elif defined(_WIN32)
    #include <malloc.h> // _aligned_malloc, _aligned_free
#endif

namespace
{
thread_local bool counting = false;
thread_local std::size_t allocations = 0;

// Kept out of line so that a debugger breakpoint on it shows who allocated.
#if defined(_MSC_VER)
__declspec (noinline)
#else
[[gnu::noinline]]
#endif
void countedAllocation() noexcept
{
    ++allocations;
}

inline void noteAllocation() noexcept
{
    if (counting)
        countedAllocation();
}

// The memory behind operator new. On glibc it bypasses the replaced malloc below, so that one
// `new` counts once.
void* allocate (std::size_t size) noexcept
{
    if (size == 0)
        size = 1;
#if defined(__GLIBC__)
    return __libc_malloc (size);
#else
    return std::malloc (size);
#endif
}

void release (void* pointer) noexcept
{
#if defined(__GLIBC__)
    __libc_free (pointer);
#else
    std::free (pointer);
#endif
}

void* newOrThrow (std::size_t size)
{
    noteAllocation();
    if (auto* memory = allocate (size))
        return memory;
    throw std::bad_alloc();
}

#if defined(__cpp_aligned_new) // Apple Clang leaves it out for macOS before 10.14
void* allocateAligned (std::size_t size, std::size_t alignment) noexcept
{
    if (size == 0)
        size = 1;
#if defined(__GLIBC__)
    return __libc_memalign (alignment, size);
#elif defined(_WIN32)
    return _aligned_malloc (size, alignment); // freed with _aligned_free only
#else
    void* result = nullptr;
    return posix_memalign (&result, alignment < sizeof (void*) ? sizeof (void*) : alignment, size) == 0 ? result : nullptr;
#endif
}

void releaseAligned (void* pointer) noexcept
{
#if defined(_WIN32) && ! defined(__GLIBC__)
    _aligned_free (pointer);
#else
    release (pointer);
#endif
}

void* newAlignedOrThrow (std::size_t size, std::align_val_t alignment)
{
    noteAllocation();
    if (auto* memory = allocateAligned (size, static_cast<std::size_t> (alignment)))
        return memory;
    throw std::bad_alloc();
}
#endif
} // namespace

// The replaceable global allocation functions ([new.delete]): every form, so that none falls back to
// the library's own and escapes the count, and every delete matches its new.
void* operator new (std::size_t size) { return newOrThrow (size); }
void* operator new[] (std::size_t size) { return newOrThrow (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return allocate (size);
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return allocate (size);
}
#if defined(__cpp_aligned_new)
void* operator new (std::size_t size, std::align_val_t alignment) { return newAlignedOrThrow (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment) { return newAlignedOrThrow (size, alignment); }
void* operator new (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return allocateAligned (size, static_cast<std::size_t> (alignment));
}
void* operator new[] (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return allocateAligned (size, static_cast<std::size_t> (alignment));
}

#endif

void operator delete (void* pointer) noexcept { release (pointer); }
void operator delete[] (void* pointer) noexcept { release (pointer); }
void operator delete (void* pointer, std::size_t) noexcept { release (pointer); }
void operator delete[] (void* pointer, std::size_t) noexcept { release (pointer); }
void operator delete (void* pointer, const std::nothrow_t&) noexcept { release (pointer); }
void operator delete[] (void* pointer, const std::nothrow_t&) noexcept { release (pointer); }
#if defined(__cpp_aligned_new)
void operator delete (void* pointer, std::align_val_t) noexcept { releaseAligned (pointer); }
void operator delete[] (void* pointer, std::align_val_t) noexcept { releaseAligned (pointer); }
void operator delete (void* pointer, std::size_t, std::align_val_t) noexcept { releaseAligned (pointer); }
void operator delete[] (void* pointer, std::size_t, std::align_val_t) noexcept { releaseAligned (pointer); }
void operator delete (void* pointer, std::align_val_t, const std::nothrow_t&) noexcept { releaseAligned (pointer); }
void operator delete[] (void* pointer, std::align_val_t, const std::nothrow_t&) noexcept { releaseAligned (pointer); }
#endif

#if defined(__GLIBC__)
// The C allocator itself, which operator new does not reach here (see allocate above).
extern "C"
{
void* malloc (size_t size)
{
    noteAllocation();
    return __libc_malloc (size);
}

void* calloc (size_t count, size_t size)
{
    noteAllocation();
    return __libc_calloc (count, size);
}

void* realloc (void* pointer, size_t size)
{
    noteAllocation();
    return __libc_realloc (pointer, size);
}

void* aligned_alloc (size_t alignment, size_t size)
{
    noteAllocation();
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** result, size_t alignment, size_t size)
{
    noteAllocation();
    *result = __libc_memalign (alignment, size);
    return *result != nullptr ? 0 : ENOMEM;
}

void free (void* pointer)
{
    __libc_free (pointer);
}
}
#endif

namespace sorvel::test
{
ScopedAllocationCounter::ScopedAllocationCounter()
{
    allocations = 0;
    counting = true;
}

ScopedAllocationCounter::~ScopedAllocationCounter() { counting = false; }

std::size_t ScopedAllocationCounter::count() const { return allocations; }
} // namespace sorvel::test
