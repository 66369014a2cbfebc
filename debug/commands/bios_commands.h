// The kernel-call ring and call counts kept by the debug server, and the
// event-control-block snapshot ring that exists once the server started.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

struct BiosCallCount {
    uint32_t table, index;
    uint64_t count;  // 0: empty slot
};

extern "C" {
// Appends one kernel call to the ring and counts its (table, index) pair;
// answers the pair's count entry (the last one probed when the table is full).
BiosCallCount* psx_bioscall_record(uint32_t table, uint32_t index, uint32_t func, uint32_t a0, uint32_t a1,
                                   uint32_t a2, uint32_t a3, uint32_t ra);
}

// Allocates the snapshot ring once and zeroes its counters (server start).
void bios_commands_init();
// The freeze report's histogram of recently entered functions: at most 16
// (function, count) slots, largest count first.
std::vector<std::pair<uint32_t, uint32_t>> freeze_function_histogram(const std::vector<uint32_t>& functions);
// Tests: empty call ring and counts.
void bios_commands_reset_for_test();
