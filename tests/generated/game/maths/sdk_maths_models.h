// C++ models of the geometry library's fixed-point maths, written from the
// rules of the routines (not from their code): sine and cosine over a
// quarter-wave table, rotation matrices in their rounding order, in-place
// axis rotations, and the CD position conversion.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>

namespace Tamarind::test::maths {

using Quarter = std::array<int16_t, 1025>;
using Matrix = std::array<int16_t, 9>;  // row-major

// 32-bit wrapping arithmetic and the arithmetic shift by 12.
inline uint32_t sra12(uint32_t v) { return static_cast<uint32_t>(static_cast<int32_t>(v) >> 12); }
inline uint32_t mul(uint32_t a, uint32_t b) { return a * b; }
inline uint32_t fx(uint32_t a, uint32_t b) { return sra12(a * b); }

// The quarter-wave look-up of 0..4095.
inline uint32_t lookup(const Quarter& t, uint32_t a) {
    auto e = [&](uint32_t i) { return static_cast<uint32_t>(static_cast<int32_t>(t[i])); };
    if (a >= 3073) return 0u - e(4096 - a);
    if (a >= 2049) return 0u - e(a - 2048);
    if (a <= 1024) return e(a);
    return e(2048 - a);
}
inline uint32_t sine(const Quarter& t, uint32_t a) {
    if (static_cast<int32_t>(a) >= 0) return lookup(t, a & 0xFFF);
    return 0u - lookup(t, (0u - a) & 0xFFF);
}
inline uint32_t cosine(const Quarter& t, uint32_t a) {
    const uint32_t m = (static_cast<int32_t>(a) < 0 ? 0u - a : a) & 0xFFF;
    auto e = [&](uint32_t i) { return static_cast<uint32_t>(static_cast<int32_t>(t[i])); };
    if (m <= 1024) return e(1024 - m);
    if (m <= 2048) return 0u - e(m - 1024);
    if (m <= 3072) return 0u - e(3072 - m);
    return e(m - 3072);
}

// A smooth quarter wave: 4096 sin(i/1024 · 90°).
inline Quarter smooth_quarter() {
    Quarter q{};
    for (int i = 0; i <= 1024; ++i) q[i] = static_cast<int16_t>(std::lround(4096.0 * std::sin(i * M_PI / 2048.0)));
    return q;
}

struct Trig {
    uint32_t sx, cx, sy, cy, sz, cz;
};

// The element values of the three-angle routines, in their rounding order.
inline Matrix xyz(const Trig& v) {  // Rx·Ry·Rz
    const uint32_t ny = 0u - v.sy, nycz = fx(ny, v.cz), nysz = fx(ny, v.sz);
    Matrix m{};
    m[2] = static_cast<int16_t>(v.sy);
    m[5] = static_cast<int16_t>(sra12(0u - mul(v.sx, v.cy)));
    m[8] = static_cast<int16_t>(fx(v.cx, v.cy));
    m[0] = static_cast<int16_t>(fx(v.cy, v.cz));
    m[1] = static_cast<int16_t>(sra12(0u - mul(v.cy, v.sz)));
    m[3] = static_cast<int16_t>(fx(v.cx, v.sz) - fx(v.sx, nycz));
    m[6] = static_cast<int16_t>(fx(v.sx, v.sz) + fx(v.cx, nycz));
    m[4] = static_cast<int16_t>(fx(v.cx, v.cz) + fx(v.sx, nysz));
    m[7] = static_cast<int16_t>(fx(v.sx, v.cz) - fx(v.cx, nysz));
    return m;
}
inline Matrix zyx(const Trig& v) {  // Rz·Ry·Rx
    const uint32_t sxsy = fx(v.sx, v.sy), sycx = fx(v.sy, v.cx);
    Matrix m{};
    m[6] = static_cast<int16_t>(0u - v.sy);
    m[0] = static_cast<int16_t>(fx(v.cy, v.cz));
    m[1] = static_cast<int16_t>(fx(v.cz, sxsy) - fx(v.sz, v.cx));
    m[2] = static_cast<int16_t>(fx(v.cz, sycx) + fx(v.sx, v.sz));
    m[3] = static_cast<int16_t>(fx(v.sz, v.cy));
    m[4] = static_cast<int16_t>(fx(sxsy, v.sz) + fx(v.cx, v.cz));
    m[5] = static_cast<int16_t>(fx(sycx, v.sz) - fx(v.sx, v.cz));
    m[7] = static_cast<int16_t>(fx(v.sx, v.cy));
    m[8] = static_cast<int16_t>(fx(v.cx, v.cy));
    return m;
}
inline Matrix yxz(const Trig& v) {  // Ry·Rx·Rz
    const uint32_t sxsy = fx(v.sx, v.sy), sxcy = fx(v.sx, v.cy);
    Matrix m{};
    m[5] = static_cast<int16_t>(0u - v.sx);
    m[0] = static_cast<int16_t>(fx(v.cz, v.cy) + fx(v.sz, sxsy));
    m[3] = static_cast<int16_t>(fx(v.cx, v.sz));
    m[6] = static_cast<int16_t>(fx(v.sz, sxcy) - fx(v.cz, v.sy));
    m[1] = static_cast<int16_t>(fx(v.cz, sxsy) - fx(v.sz, v.cy));
    m[4] = static_cast<int16_t>(fx(v.cx, v.cz));
    m[7] = static_cast<int16_t>(fx(v.sz, v.sy) + fx(v.cz, sxcy));
    m[2] = static_cast<int16_t>(fx(v.cx, v.sy));
    m[8] = static_cast<int16_t>(fx(v.cx, v.cy));
    return m;
}

// M <- R(a)·M about one axis: rows p and q, sine k (negated for Y).
inline Matrix rotate(Matrix m, int axis, uint32_t c, uint32_t s) {
    const int p = axis == 0 ? 1 : 0, q = axis == 2 ? 1 : 2;
    const uint32_t k = axis == 1 ? 0u - s : s;
    Matrix out = m;
    for (int j = 0; j < 3; ++j) {
        const uint32_t mp = static_cast<uint32_t>(m[3 * p + j]), mq = static_cast<uint32_t>(m[3 * q + j]);
        out[3 * p + j] = static_cast<int16_t>(sra12(c * mp - k * mq));
        out[3 * q + j] = static_cast<int16_t>(sra12(c * mq + k * mp));
    }
    return out;
}

// The drive position of an absolute sector: BCD minutes, seconds, frames.
inline uint8_t bcd_byte(int32_t v) { return static_cast<uint8_t>((v / 10) * 16 + v % 10); }
inline std::array<uint8_t, 3> position(int32_t sector) {
    const int32_t m = sector + 150, s75 = m / 75, frames = m - 75 * s75, minutes = s75 / 60,
                  seconds = s75 - 60 * minutes;
    return {bcd_byte(minutes), bcd_byte(seconds), bcd_byte(frames)};
}

}  // namespace Tamarind::test::maths
