// The process's peak resident memory so far. A reader given a file that lies
// about its sizes must not take memory in proportion to the lie; tests bound
// this figure around such reads (a lie of gigabytes shows far above it).
#pragma once

#include <cstdint>

namespace Tamarind::test {

uint64_t peak_resident_bytes();

}  // namespace Tamarind::test
