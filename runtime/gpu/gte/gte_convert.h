// Register numbering and the conversions between the register words and the
// working record, shared by the register file and the command executor (the
// hot commands convert inline, so their record can stay in registers).
#pragma once

#include <cstdint>

#include "runtime/gpu/gte/gte.h"

namespace Tamarind::GTE {

// Data registers.
enum : unsigned {
    kVZ0 = 1, kVZ1 = 3, kVZ2 = 5, kOTZ = 7, kIR0 = 8, kIR1 = 9, kIR3 = 11,
    kSXY0 = 12, kSXY1 = 13, kSXY2 = 14, kSXYP = 15, kSZ0 = 16, kSZ3 = 19,
    kIRGB = 28, kORGB = 29, kLZCS = 30, kLZCR = 31
};
// Control registers.
enum : unsigned { kFLAG = 31 };

constexpr uint32_t kFlagErrorMask = 0x7F87E000u;

inline uint32_t sext16(uint32_t v) { return (uint32_t)(int32_t)(int16_t)(uint16_t)v; }

inline void unpack_pair(uint32_t w, int16_t* lo_hi) {
    lo_hi[0] = (int16_t)(w & 0xFFFF);
    lo_hi[1] = (int16_t)(w >> 16);
}

inline uint32_t pack_pair(int16_t lo, int16_t hi) { return (uint16_t)lo | ((uint32_t)(uint16_t)hi << 16); }

// A 3x3 matrix is five words: four pairs then the last element alone.
inline void load_matrix(const uint32_t* w, int16_t* m) {
    for (int i = 0; i < 4; ++i) unpack_pair(w[i], m + 2 * i);
    m[8] = (int16_t)w[4];
}

// Matrix rows started from translation words below 2^30 in magnitude keep
// every partial sum of three 16x16-bit products inside 44 bits: no
// accumulator flag can rise and nothing wraps.
inline bool small_starts(uint32_t t0, uint32_t t1, uint32_t t2) {
    return ((t0 + 0x40000000u) | (t1 + 0x40000000u) | (t2 + 0x40000000u)) < 0x80000000u;
}
inline bool small_starts(const int32_t* t) { return small_starts((uint32_t)t[0], (uint32_t)t[1], (uint32_t)t[2]); }

inline uint32_t packed_orgb(int16_t ir1, int16_t ir2, int16_t ir3) {
    auto c = [](int16_t v) -> uint32_t {
        if (v <= 0) return 0;
        const uint32_t q = (uint32_t)v >> 7;
        return q > 31 ? 31 : q;
    };
    return c(ir1) | (c(ir2) << 5) | (c(ir3) << 10);
}

// What a perspective transform reads.
inline void load_projection_inputs(GTEState& s, const uint32_t* d, const uint32_t* c) {
    for (int i = 0; i < 3; ++i) {
        unpack_pair(d[2 * i], s.v[i]);
        s.v[i][2] = (int16_t)d[2 * i + 1];
    }
    s.sxy[0] = d[kSXY0];
    s.sxy[1] = d[kSXY1];
    s.sxy[2] = s.sxy[3] = d[kSXY2];  // word 15 is not read
    for (int i = 0; i < 4; ++i) s.sz[i] = (uint16_t)d[kSZ0 + i];
    load_matrix(c + 0, s.rt);
    for (int i = 0; i < 3; ++i) s.tr[i] = (int32_t)c[5 + i];
    s.ofx = (int32_t)c[24];
    s.ofy = (int32_t)c[25];
    s.h = (uint16_t)c[26];
    s.dqa = (int16_t)c[27];
    s.dqb = (int32_t)c[28];
}

// IR0-IR3, MAC1-MAC3, the colour ports derived from IR and FLAG.
inline void store_results(uint32_t* d, uint32_t* c, const GTEState& s) {
    for (int i = 0; i < 4; ++i) d[kIR0 + i] = (uint32_t)(int32_t)s.ir[i];
    for (int i = 0; i < 3; ++i) d[25 + i] = (uint32_t)s.mac[i];
    d[kIRGB] = d[kORGB] = packed_orgb(s.ir[1], s.ir[2], s.ir[3]);
    c[kFLAG] = s.flag;
}

// What a perspective transform writes besides the results.
inline void store_projection_outputs(uint32_t* d, const GTEState& s) {
    d[kSXY0] = s.sxy[0];
    d[kSXY1] = s.sxy[1];
    d[kSXY2] = d[kSXYP] = s.sxy[2];
    for (int i = 0; i < 4; ++i) d[kSZ0 + i] = s.sz[i];
    d[24] = s.mac0;
}

}  // namespace Tamarind::GTE
