// What the host frame records about itself for the debug server and the run
// report: the ring of load-state changes (drive reading, game loading, load
// turbo), one entry whenever one of the three flags changes, and the
// emulation thread's stack profile.
#pragma once

#include <cstdint>

struct LoadTransition {
    uint32_t frame;         // host frame number
    uint32_t ticks_ms;      // SDL ticks
    uint16_t window_reads;  // the turbo gate's vblanks with reads among its last 60
    uint8_t read;           // the drive reads data
    uint8_t load;           // the game is loading
    uint8_t turbo;          // load turbo runs
};

inline constexpr uint64_t kLoadTransitionRing = 512;

// Appends an entry when a flag differs from the last vblank's (the first
// call always appends).
void load_transition_note(bool read, bool load, bool turbo, int window_reads);
uint64_t load_transition_total();
// Copies entry seq when it was written and is still in the ring.
bool load_transition_get(uint64_t seq, LoadTransition* out);

// The emulation thread's stack use, sampled once per host frame: the depth
// now, the deepest seen, and every 128th frame into a ring of 512 samples.
struct StackSample {
    uint32_t frame;
    uint32_t kb;
};
inline constexpr uint32_t kStackProfileRing = 512;
inline constexpr uint32_t kStackProfileStride = 128;
extern uint32_t g_stack_frame_now;
extern uint32_t g_stack_used_now_kb;
extern uint32_t g_stack_used_max_kb;
extern StackSample g_stack_prof[kStackProfileRing];
extern uint64_t g_stack_prof_seq;
void stack_profile_sample();
// {"now":{"f":..,"kb":..},"max_kb":..,"stride":128,"count":..,"samples":[..]}
// with the samples oldest first, as many as fit; answers the characters written.
int stack_profile_json(char* buf, int size);

// Every present of the host frame: 4096 entries, entry n in slot n mod 4096.
struct PresentRingEntry {
    uint32_t frame;         // host frame number
    uint16_t width;         // display width
    uint16_t height;        // display height
    uint16_t source_width;  // presented source width
    uint16_t wide_offset;   // native-wide offset of the widescreen layer
    uint8_t kind;           // 0 blank, 1 native 4:3, 2 wide, 3 canonical
    uint8_t fallback;       // a wide present fell back to canonical
    uint8_t ws_game_mode;   // widescreen game mode (gpu_state's game_mode)
    uint8_t ws_native43;    // widescreen native-4:3 flag
    int32_t tag_age;        // frames since the widescreen layer's last tag stamp
    uint16_t ws_verts;      // widescreen vertices of the previous frame
    uint16_t ws_overhead;   // widescreen overhead of the previous frame
    uint8_t ws_stable;      // widescreen stable view
};
inline constexpr uint64_t kPresentRing = 4096;
// Appends an entry and answers it (the caller may re-mark kind and fallback).
PresentRingEntry* present_ring_commit(int kind, int width, int height, int source_width);
uint64_t present_ring_total();
// Copies entry seq when it was written and is still in the ring.
bool present_ring_get(uint64_t seq, PresentRingEntry* out);
// "blank", "native43", "wide", "canonical".
const char* present_ring_kind_name(int kind);

// Everything back to program start.
void host_frame_reports_reset();
