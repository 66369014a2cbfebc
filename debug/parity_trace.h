// The parity trace's configuration (the start-up switches set it; tests set
// it directly). Recording is debug/dispatch_diag.h's parity_trace_record and
// parity_trace_note_write.
#pragma once

#include <cstdint>

void parity_trace_config(uint32_t tcb, uint32_t trigger, int32_t epc_off, int32_t state_off, const uint32_t* watch,
                         int count);
void parity_trace_arm(int on);
void parity_trace_reset();
void parity_trace_arm_from_switches();
// Tests: the ring's allocator (null puts calloc back); disarms and drops the ring.
void parity_trace_set_calloc_for_test(void* (*fn)(size_t, size_t));
