// Integer models of the game's angle maths as its fixed-point routines
// compute them (4096 units per turn, 0x1000 = 1.0), over tables made here
// from the functions they sample: the quarter-wave sine table and the
// arctangent table of the game's data are not part of the repository. The
// tests stand them in for the translated routines' callees.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace Tamarind::test::trig {

// Quarter-wave sine: 0x401 values, T[a] = 4096 sin(a / 0x400 x 90 degrees).
inline int quarter(uint32_t a) {
    static const auto table = [] {
        struct T {
            int v[0x401];
        } t{};
        for (int i = 0; i <= 0x400; ++i) t.v[i] = static_cast<int>(std::lround(4096.0 * std::sin(i * M_PI / 2048.0)));
        return t;
    }();
    return table.v[a];
}

inline int32_t sine(int32_t angle) {
    if (angle < 0) return -sine(static_cast<int32_t>(static_cast<uint32_t>(-static_cast<int64_t>(angle)) & 0xFFFu));
    const uint32_t a = static_cast<uint32_t>(angle) & 0xFFFu;
    if (a <= 0x400) return quarter(a);
    if (a <= 0x800) return quarter(0x800 - a);
    if (a <= 0xC00) return -quarter(a - 0x800);
    return -quarter(0x1000 - a);
}

inline int32_t cosine(int32_t angle) {
    const uint32_t a = static_cast<uint32_t>(std::llabs(static_cast<int64_t>(angle))) & 0xFFFu;
    if (a <= 0x400) return quarter(0x400 - a);
    if (a <= 0x800) return -quarter(a - 0x400);
    if (a <= 0xC00) return -quarter(0xC00 - a);
    return quarter(a - 0xC00);
}

// Arctangent of (x, y), -0x800..0x800; the octant table t[i] holds the
// angle of the slope i / 1024.
inline int32_t atan2(int32_t y, int32_t x) {
    if (x == 0 && y == 0) return 0;
    static const auto table = [] {
        struct T {
            int v[0x401];
        } t{};
        for (int i = 0; i <= 0x400; ++i) t.v[i] = static_cast<int>(std::lround(std::atan(i / 1024.0) * 2048.0 / M_PI));
        return t;
    }();
    const int64_t ax = std::llabs(static_cast<int64_t>(x)), ay = std::llabs(static_cast<int64_t>(y));
    const int64_t s = ax < ay ? ax : ay, l = ax < ay ? ay : ax;
    int64_t i = (s & 0x7FE00000) ? s / (l >> 10) : (s << 10) / l;
    if (i > 0x400) i = 0x400;
    const int t = table.v[i];
    int32_t angle = ay < ax ? t : 0x400 - t;
    if (x < 0) angle = 0x800 - angle;
    return y < 0 ? -angle : angle;
}

// Stand-ins for the sine, cosine and two-argument arctangent routines at
// their guest addresses, put in with `put(address, answer)`: each answer
// takes a0 (and a1) of a CPU context and leaves v0.
template <class Put>
void stand_in_angle_routines(Put&& put) {
    constexpr int kV0 = 2, kA0 = 4, kA1 = 5;  // the guest registers
    put(0x80063E3Cu, [](auto& c) { c.gpr[kV0] = static_cast<uint32_t>(sine(static_cast<int32_t>(c.gpr[kA0]))); });
    put(0x80063F18u, [](auto& c) { c.gpr[kV0] = static_cast<uint32_t>(cosine(static_cast<int32_t>(c.gpr[kA0]))); });
    put(0x80060FB4u, [](auto& c) {
        c.gpr[kV0] =
            static_cast<uint32_t>(atan2(static_cast<int32_t>(c.gpr[kA0]), static_cast<int32_t>(c.gpr[kA1])));
    });
}

}  // namespace Tamarind::test::trig
