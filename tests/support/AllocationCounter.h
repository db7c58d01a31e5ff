#pragma once

#include <cstddef>

namespace testsupport
{
// Counts heap allocations made on the calling thread while an instance lives.
// Instances nest; only the innermost one counts.
class AllocationCounter
{
public:
    AllocationCounter() noexcept;
    ~AllocationCounter() noexcept;

    std::size_t count() const noexcept;

    AllocationCounter (const AllocationCounter&) = delete;
    AllocationCounter& operator= (const AllocationCounter&) = delete;

    // False in sanitizer builds, whose allocator cannot be replaced.
    static bool isActive() noexcept;

private:
    AllocationCounter* previous;
    std::size_t allocations = 0;

    friend void noteAllocation() noexcept;
};

void noteAllocation() noexcept;
} // namespace testsupport
