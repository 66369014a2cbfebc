// C++ models of the boot program's fixed-point maths: the cosine table's
// recurrence and look-up, rotation matrices, products, rows of a matrix
// times a vector and the Q24 division.
#pragma once

#include <array>
#include <cstdint>

#include "boot_machine.h"

namespace Tamarind::test {

constexpr int32_t kOne = 0x01000000;

using Table = std::array<int32_t, 512>;
using Matrix = std::array<int32_t, 9>;

// The recurrence cos((n+1)t) = 2 cos(t) cos(nt) - cos((n-1)t): bits 23..54
// of x(n) * c, minus x(n-1).
inline Table cos_model() {
    Table t{};
    const int64_t c = kOne - 79;
    t[0] = kOne;
    t[1] = static_cast<int32_t>(c);
    for (int n = 1; n <= 509; ++n)
        t[n + 1] = static_cast<int32_t>(static_cast<uint32_t>((t[n] * c) >> 23) - static_cast<uint32_t>(t[n - 1]));
    t[511] = 0;
    return t;
}

inline int32_t cos_lookup(const Table& t, uint32_t a) {
    const uint32_t i = a & 0x7FF;
    if ((a & 0x600) == 0) return t[i];
    if ((a & 0x400) == 0) return -t[1023 - i];
    if (i < 1536) return -t[i - 1024];
    return t[2047 - i];
}

inline Matrix rotation_model(const Table& t, uint32_t angle, int axis) {
    const uint32_t a = angle & 0x7FF;
    const int32_t s = cos_lookup(t, (angle & 0x600) == 0 ? a + 1536 : a - 512), c = cos_lookup(t, angle);
    if (axis == 1) return {c, 0, -s, 0, kOne, 0, s, 0, c};
    if (axis == 2) return {c, s, 0, -s, c, 0, 0, 0, kOne};
    return {kOne, 0, 0, 0, c, s, 0, -s, c};
}

inline Matrix product_model(const Matrix& a, const Matrix& b) {  // B x A
    Matrix c{};
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k)
            c[3 * r + k] = static_cast<int32_t>(static_cast<uint32_t>(q24_product(b[3 * r], a[k])) +
                                                static_cast<uint32_t>(q24_product(b[3 * r + 1], a[3 + k])) +
                                                static_cast<uint32_t>(q24_product(b[3 * r + 2], a[6 + k])));
    return c;
}

inline int32_t row_model(const Matrix& m, int row, const int32_t* v) {
    return static_cast<int32_t>(static_cast<uint32_t>(q24_product(m[3 * row + 1], v[1])) +
                                static_cast<uint32_t>(q24_product(m[3 * row], v[0])) +
                                static_cast<uint32_t>(q24_product(m[3 * row + 2], v[2])));
}

// trunc(|x| 2^24 / |y|) modulo 2^32 with the sign applied.
inline int32_t divide_model(int32_t x, int32_t y) {
    const uint64_t ax = static_cast<uint32_t>(x < 0 ? -x : x), ay = static_cast<uint32_t>(y < 0 ? -y : y);
    const uint32_t q = static_cast<uint32_t>((ax << 24) / ay);
    return static_cast<int32_t>((x < 0) != (y < 0) ? 0u - q : q);
}

// The scale routine: every element times the factor, in Q24.
inline Matrix scale_model(Matrix m, int32_t factor) {
    for (int32_t& v : m) v = q24_product(v, factor);
    return m;
}

}  // namespace Tamarind::test
