// The game machine for the geometry library's routines (with the graphics
// library's lower half over the machine's GPU): matrices and vectors in
// guest memory, the coprocessor's registers read straight from the
// machine's GTE, the print stub recorded, and C++ models of the 1.3.12
// products written from the library's rules.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "generated/game/gpu/gpu_machine.h"
#include "psx_gte_ops.h"

namespace Tamarind::test::gte {

using Mat = std::array<int16_t, 9>;  // row-major 1.3.12
using Vec3 = std::array<int32_t, 3>;

inline int32_t limit16(int64_t v) { return v < -32768 ? -32768 : v > 32767 ? 32767 : static_cast<int32_t>(v); }

// P = limit16((A x B) >> 12), element by element.
inline Mat product(const Mat& a, const Mat& b) {
    Mat p{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            int64_t s = 0;
            for (int k = 0; k < 3; ++k) s += int64_t{a[3 * i + k]} * b[3 * k + j];
            p[3 * i + j] = static_cast<int16_t>(limit16(s >> 12));
        }
    return p;
}
// (M x v) >> 12 wrapped to 32 bits.
inline Vec3 mat_vec(const Mat& m, const Vec3& v) {
    Vec3 out{};
    for (int i = 0; i < 3; ++i) {
        int64_t s = 0;
        for (int k = 0; k < 3; ++k) s += int64_t{m[3 * i + k]} * v[k];
        out[i] = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(s >> 12)));
    }
    return out;
}

inline const Mat kIdentity{4096, 0, 0, 0, 4096, 0, 0, 0, 4096};

}  // namespace Tamarind::test::gte

namespace Tamarind::test {

class GteMachine : public GameGpu {
protected:
    using Mat = gte::Mat;
    using Vec3 = gte::Vec3;

    void SetUp() override {
        GameGpu::SetUp();
        ctx.write_word = psx_write_word;
        stub(0x80058E6Cu, [this](CPUState& c) { printed.push_back(text(c.gpr[PSX_REG_A0])); });
    }

    void set_matrix(uint32_t at, const Mat& m) {
        for (int i = 0; i < 9; ++i) set_half(at + 2 * i, static_cast<uint16_t>(m[i]));
    }
    void set_matrix(uint32_t at, const Mat& m, const Vec3& t) {
        set_matrix(at, m);
        for (int i = 0; i < 3; ++i) set_word(at + 20 + 4 * i, static_cast<uint32_t>(t[i]));
    }
    Mat matrix(uint32_t at) const {
        Mat m{};
        for (int i = 0; i < 9; ++i) m[i] = static_cast<int16_t>(half(at + 2 * i));
        return m;
    }
    Vec3 words3(uint32_t at) const {
        return {static_cast<int32_t>(word(at)), static_cast<int32_t>(word(at + 4)), static_cast<int32_t>(word(at + 8))};
    }
    void set_words3(uint32_t at, const Vec3& v) {
        for (int i = 0; i < 3; ++i) set_word(at + 4 * i, static_cast<uint32_t>(v[i]));
    }
    void set_short_vector(uint32_t at, int x, int y, int z, int pad = 0) { set_halves(at, {x, y, z, pad}); }

    // The matrix held in control registers base..base+4.
    Mat gte_matrix(unsigned base) {
        Mat m{};
        for (unsigned k = 0; k < 4; ++k) {
            const uint32_t w = gte_read_ctrl(&ctx, base + k);
            m[2 * k] = static_cast<int16_t>(w);
            m[2 * k + 1] = static_cast<int16_t>(w >> 16);
        }
        m[8] = static_cast<int16_t>(gte_read_ctrl(&ctx, base + 4));
        return m;
    }
    void load_rotation(const Mat& m, const Vec3& t = {0, 0, 0}) {
        for (unsigned k = 0; k < 4; ++k)
            gte_write_ctrl(&ctx, k, (static_cast<uint16_t>(m[2 * k])) | (static_cast<uint32_t>(m[2 * k + 1]) << 16));
        gte_write_ctrl(&ctx, 4, static_cast<uint16_t>(m[8]));
        for (unsigned k = 0; k < 3; ++k) gte_write_ctrl(&ctx, 5 + k, static_cast<uint32_t>(t[k]));
    }

    std::string text(uint32_t a) const {
        std::string s;
        for (char c; (c = static_cast<char>(byte(a))) != 0 && s.size() < 200; ++a) s += c;
        return s;
    }
    void set_text(uint32_t a, const std::string& s) {
        for (char c : s) set_byte(a++, static_cast<uint8_t>(c));
        set_byte(a, 0);
    }

    std::vector<std::string> printed;
};

}  // namespace Tamarind::test
