// The perspective division of the coprocessor (H / SZ3 in 1.16 by its
// unsigned Newton-Raphson step), shared by the general and the fast paths.
#pragma once

#include <cstdint>

namespace Tamarind::GTE {

// The published reciprocal table, built once (at compile time).
struct UnrTable {
    uint32_t v[257];
    constexpr UnrTable() : v() {
        for (int i = 0; i < 257; ++i) {
            const int e = (0x40000 / (i + 0x100) + 1) / 2 - 0x101;
            v[i] = e > 0 ? (uint32_t)e : 0;
        }
    }
};
inline constexpr UnrTable kUnr;

// True when the quotient overflows: the result is then 0x1FFFF and FLAG bit
// 17 rises. Also guards unr_quotient against SZ3 = 0.
[[gnu::always_inline]] inline bool divide_overflows(uint32_t h, uint32_t sz3) { return h >= 2 * sz3; }

// Quotient for h < 2 * sz3, limited to 0x1FFFF (without a flag).
[[gnu::always_inline]] inline uint32_t unr_quotient(uint32_t h, uint32_t sz3) {
    const int shift = __builtin_clz(sz3) - 16;
    const uint64_t n = (uint64_t)h << shift;
    uint64_t d = (uint64_t)sz3 << shift;
    const uint64_t u = kUnr.v[(d - 0x7FC0) >> 7] + 0x101;
    d = (0x2000080 - d * u) >> 8;
    d = (0x80 + d * u) >> 8;
    const uint64_t q = (n * d + 0x8000) >> 16;
    return q > 0x1FFFF ? 0x1FFFF : (uint32_t)q;
}

}  // namespace Tamarind::GTE
