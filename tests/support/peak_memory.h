// The process's peak resident memory since the last mark. A reader given a
// file that lies about its sizes must not take memory in proportion to the
// lie; tests bound this figure around such reads (a lie of gigabytes shows
// far above it). The mark keeps what earlier tests of the same process took
// (a whole suite runs in one process too) out of the figure.
#pragma once

#include <cstdint>

namespace Tamarind::test {

// Starts a new peak at the present resident size.
void mark_peak_resident();
uint64_t peak_resident_bytes();

}  // namespace Tamarind::test
