// The call-focus ring: snapshots of a guest function's entry (registers,
// stack words and the fields of the object it was handed). It exists once
// the debug server listens; its commands read, count and clear it. Nothing
// in the program records into it today: it stays empty unless a recorder
// calls call_focus_record.
#pragma once

#include <cstdint>

struct CallFocusEntry {
    uint64_t seq;
    uint32_t func, ra, pc, frame, sp, v0, v1, a0, a1, a2, a3, t0, t1, s0, s1, s2, s3;
    uint32_t stk10, stk14, stk18, stk20, stk40;
    uint32_t obj, obj10, obj14, obj18, obj30, obj30_0, obj30_1, obj34, obj35, obj36, obj37, obj38, obj3c, obj40;
    uint32_t obj44, obj45, obj46, obj49, obj4a, obj50, obje0, obje3, obje4, obje5, obje6, obje8, obje9, objea;
};

constexpr uint64_t kCallFocusCapacity = 1048576;

// Allocates the ring zeroed (once per process; later calls keep it) and
// sets its sequence to 0. False when the memory cannot be had: the ring
// then does not exist.
bool call_focus_alloc();
// Appends a record (its seq is assigned here); nothing when the ring does
// not exist.
void call_focus_record(const CallFocusEntry& entry);
uint64_t call_focus_total();
