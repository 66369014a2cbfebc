// Allocation refusals: while a refusal is set, the test binary's operator new fails for request sizes in [from, below) (below 0:
// no upper bound), so that a test can make one buffer unobtainable. The
// same functions count what is held, so that a test can see a buffer given
// back. A binary that uses them has one source file that includes
// support/allocation_refusal_operators.inc.
#pragma once

#include <cstddef>

namespace Tamarind::test {

// Bytes this binary's operator new hands out and has not had back.
size_t allocated_bytes();
// The most bytes held at once since the last reset (which starts it at what
// is held now), for a bound on what one call needs.
size_t allocated_peak();
void reset_allocated_peak();

// Sets the refused sizes for the life of the object, and clears them again
// however the scope is left.
class AllocationRefusal {
public:
    AllocationRefusal(size_t from, size_t below);
    ~AllocationRefusal();
    AllocationRefusal(const AllocationRefusal&) = delete;
    AllocationRefusal& operator=(const AllocationRefusal&) = delete;
};

}  // namespace Tamarind::test
