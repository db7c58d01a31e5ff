/*
 * Counts heap allocations per thread by replacing the C allocator and the C++ allocation operators
 * with versions that report to the innermost live AllocationCounter. Constructing a counter pushes
 * it on a thread-local chain and destroying it pops it, while noteAllocation raises the count of
 * the one on top. Memory itself still comes from the C library through its __libc_ functions. In
 * sanitizer builds the replacements are left out, isActive returns false and counts stay at zero
 * unless noteAllocation is called directly.
 */
#include "tests/support/AllocationCounter.h"

#include <cstdlib>
#include <new>

// AddressSanitizer and ThreadSanitizer bring allocators of their own, which must see every
// allocation and free: the counting replacements below are left out of those builds.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define R573_SANITIZER_ALLOCATOR 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// Both branches may apply, since redefining a macro with the same value is legal. Where neither
// does, the name stays undefined and the #if tests below read it as 0.
#define R573_SANITIZER_ALLOCATOR 1
#endif

namespace testsupport
{
namespace
{
// Initialised with a constant, so it is already valid for allocations made before other static
// objects are constructed.
thread_local AllocationCounter* activeCounter = nullptr;
}

AllocationCounter::AllocationCounter() noexcept
    : previous (activeCounter)
{
    activeCounter = this;
}
// Restores the enclosing counter, which requires destruction in reverse order of construction and
// on the same thread. The inner count is not added to the outer one.
AllocationCounter::~AllocationCounter() noexcept
{
    activeCounter = previous;
}
std::size_t AllocationCounter::count() const noexcept
{
    return allocations;
}

// Runs inside malloc, so it must not allocate: that would call it again without end.
void noteAllocation() noexcept
{
    if (activeCounter != nullptr)
        ++activeCounter->allocations;
}

bool AllocationCounter::isActive() noexcept
{
#if R573_SANITIZER_ALLOCATOR
    return false;
#else
    return true;
#endif
}
} // namespace testsupport

#if !R573_SANITIZER_ALLOCATOR
// Replacement allocation functions: every path to the heap through new, new[]
// and the C allocator is counted.
extern "C" void* __libc_malloc (std::size_t);
// Entry points of glibc. Calling plain malloc or calloc from the replacements would recurse into
// them.
extern "C" void* __libc_calloc (std::size_t, std::size_t);
extern "C" void* __libc_realloc (void*, std::size_t);
extern "C" void* __libc_memalign (std::size_t, std::size_t);
extern "C" void __libc_free (void*);

extern "C" void* malloc (std::size_t size)
{
    testsupport::noteAllocation();
    return __libc_malloc (size);
}

extern "C" void* calloc (std::size_t n, std::size_t size)
{
    testsupport::noteAllocation();
    return __libc_calloc (n, size);
}

// Counts one allocation per call, whether the block grows, shrinks or stays in place.
extern "C" void* realloc (void* p, std::size_t size)
{
    testsupport::noteAllocation();
    return __libc_realloc (p, size);
}

extern "C" void free (void* p)
{
    __libc_free (p);
}

namespace
{
// Calls __libc_malloc rather than malloc, or one new would count twice. A size of 0 becomes 1
// because new must return a non-null pointer even then. The attempt is counted before its outcome
// is known, so a failure counts too.
void* allocateOrThrow (std::size_t size)
{
    testsupport::noteAllocation();
    if (void* p = __libc_malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    testsupport::noteAllocation();
    if (void* p = __libc_memalign (static_cast<std::size_t> (alignment), size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
} // namespace

// Without sized deallocation (Clang's default) <new> leaves the sized forms undeclared;
// declared here so that they still replace the library's own functions.
#ifndef __cpp_sized_deallocation
void operator delete (void* p, std::size_t) noexcept;
void operator delete[] (void* p, std::size_t) noexcept;
void operator delete (void* p, std::size_t, std::align_val_t) noexcept;
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept;
#endif

void* operator new (std::size_t size)
{
    return allocateOrThrow (size);
}
void* operator new[] (std::size_t size)
{
    return allocateOrThrow (size);
}
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    return __libc_malloc (size == 0 ? 1 : size);
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    return __libc_malloc (size == 0 ? 1 : size);
}
void* operator new (std::size_t size, std::align_val_t a)
{
    return allocateAligned (size, a);
}
void* operator new[] (std::size_t size, std::align_val_t a)
{
    return allocateAligned (size, a);
}
// This and the other delete forms go to __libc_free, which takes blocks from both __libc_malloc
// and __libc_memalign, so size and alignment can be ignored. Frees leave the count alone.
void operator delete (void* p) noexcept
{
    __libc_free (p);
}
void operator delete[] (void* p) noexcept
{
    __libc_free (p);
}
void operator delete (void* p, std::size_t) noexcept
{
    __libc_free (p);
}
void operator delete[] (void* p, std::size_t) noexcept
{
    __libc_free (p);
}
void operator delete (void* p, std::align_val_t) noexcept
{
    __libc_free (p);
}
void operator delete[] (void* p, std::align_val_t) noexcept
{
    __libc_free (p);
}
void operator delete (void* p, std::size_t, std::align_val_t) noexcept
{
    __libc_free (p);
}
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept
{
    __libc_free (p);
}
#endif
