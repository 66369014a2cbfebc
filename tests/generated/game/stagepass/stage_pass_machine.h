// A machine for the stage pass and the status area: the builders' frame
// machine (the real SDK packet routines, the ordering-table walker, the
// library's submission) with the angle maths as integer models, the scene
// routines outside logged, the fill request recorded with its rectangle, a
// geometry coprocessor looking down at the arena from behind its south edge,
// and pictures of the whole 512 x 240 screen over texture pages and palettes
// made for the stage and the status area.
#pragma once

#include <string>
#include <vector>

#include "generated/game/builders/builders_machine.h"
#include "psx_gte_ops.h"
#include "generated/game/trig_models.h"

namespace Tamarind::test {

inline constexpr uint32_t kFlagWord = 0x800DB0E4u, kSelector = 0x800DB0E0u, kCameraWord = 0x800CE4ACu;
inline constexpr uint32_t kYaw = 0x800CE4CCu, kSkyColours = 0x800DB0E8u, kPanoramaMode = 0x800DCCDDu;
inline constexpr uint32_t kVertices = 0x8010E600u, kProjected = 0x800EB104u, kCells = 0x800EB5B8u;
inline constexpr uint32_t kRecords = 0x800DB164u, kSides = 0x800DCB64u, kCountByte = 0x800DB0C9u;
inline constexpr uint32_t kViewMatrix = 0x8010EA18u, kRoundTimer = 0x800DB0D8u;
inline constexpr uint32_t kNodeUpdate = 0x80015988u, kModelDraw = 0x8005D4B4u, kStageGeometry = 0x800170F4u;
inline constexpr uint32_t kFillRequest = 0x80013B40u, kSine = 0x80063E3Cu, kCosine = 0x80063F18u;

class StagePassMachine : public BuilderMachine {
protected:
    struct Fill {
        int16_t x, y, w, h;
        uint32_t slot, r, g, b;
        bool operator==(const Fill&) const = default;
    };

    void SetUp() override {
        BuilderMachine::SetUp();
        stub(kSine, [](CPUState& c) {
            c.gpr[PSX_REG_V0] = static_cast<uint32_t>(trig::sine(static_cast<int32_t>(c.gpr[PSX_REG_A0])));
        });
        stub(kCosine, [](CPUState& c) {
            c.gpr[PSX_REG_V0] = static_cast<uint32_t>(trig::cosine(static_cast<int32_t>(c.gpr[PSX_REG_A0])));
        });
        for (uint32_t f : {kNodeUpdate, kModelDraw, kStageGeometry})
            stub(f, [this, f](CPUState& c) {
                calls.push_back({f, c.gpr[PSX_REG_A0], c.gpr[PSX_REG_A1], c.gpr[PSX_REG_A2], c.gpr[PSX_REG_A3]});
            });
        stub(kFillRequest, [this](CPUState& c) {
            const uint32_t s = c.gpr[PSX_REG_A0];
            fills.push_back({static_cast<int16_t>(half(s)), static_cast<int16_t>(half(s + 2)),
                             static_cast<int16_t>(half(s + 4)), static_cast<int16_t>(half(s + 6)), s,
                             c.gpr[PSX_REG_A1], c.gpr[PSX_REG_A2], c.gpr[PSX_REG_A3]});
        });
        set_view(0);
    }

    // The view block the stage part loads (and the coprocessor loaded with
    // it): tilted down by `pitch` (4096 a turn), the arena's centre 9000
    // units ahead and 3000 below the eye; the screen's centre at (256, 120),
    // projection distance 260.
    void set_view(int32_t pitch) {
        const int32_t c = pitch ? trig::cosine(pitch) : 3547, s = pitch ? trig::sine(pitch) : 2048;
        const int16_t m[9] = {4096, 0, 0, 0, static_cast<int16_t>(c), static_cast<int16_t>(-s),
                              0, static_cast<int16_t>(s), static_cast<int16_t>(c)};
        for (uint32_t i = 0; i < 9; ++i) set_half(kViewMatrix + 2 * i, static_cast<uint16_t>(m[i]));
        set_word(kViewMatrix + 0x14, 0);
        set_word(kViewMatrix + 0x18, 3000);
        set_word(kViewMatrix + 0x1C, 9000);
        for (uint32_t i = 0; i < 5; ++i) gte_write_ctrl(&ctx, i, word(kViewMatrix + 4 * i));
        gte_write_ctrl(&ctx, 5, 0);
        gte_write_ctrl(&ctx, 6, 3000);
        gte_write_ctrl(&ctx, 7, 9000);
        gte_write_ctrl(&ctx, 24, 256u << 16);
        gte_write_ctrl(&ctx, 25, 120u << 16);
        gte_write_ctrl(&ctx, 26, 260);
        gte_write_ctrl(&ctx, 29, 0x155);
        gte_write_ctrl(&ctx, 30, 0x100);
    }

    // A record of the record array in use at (x, z) with a shadow of
    // display byte d.
    void set_record(uint32_t n, int32_t x, int32_t z, uint8_t d) {
        const uint32_t r = kRecords + 0x80 * n;
        set_word(r + 0x54, 0x800F0000u + 0x100 * n);
        set_word(r + 0x48, 0);
        set_byte(r + 0x63, d);
        set_word(r + 0x18, static_cast<uint32_t>(x));
        set_word(r + 0x20, static_cast<uint32_t>(z));
    }
    // The fields of side entry i the panels read.
    struct Side {
        int16_t gauge_max, gauge_value, gauge_shown, bar_scale, bar_value;
        uint8_t state, timer, type, row = 0, column = 0;
    };
    void set_side(uint32_t i, const Side& s) {
        const uint32_t e = kSides + 24 * i;
        set_half(e + 2, static_cast<uint16_t>(s.gauge_max));
        set_half(e + 4, static_cast<uint16_t>(s.gauge_value));
        set_half(e + 6, static_cast<uint16_t>(s.gauge_shown));
        set_half(e + 0xC, static_cast<uint16_t>(s.bar_scale));
        set_half(e + 0xE, static_cast<uint16_t>(s.bar_value));
        set_byte(e + 0x12, s.state);
        set_byte(e + 0x13, s.timer);
        set_byte(e + 0x15, s.type);
        set_byte(e + 0x16, s.row);
        set_byte(e + 0x17, s.column);
    }

    // ---- Pictures -----------------------------------------------------------

    // A 512 x 240 drawing area over a dark fill, the 4-bit page at (512,
    // 256) (a checker of palette entries by 8-texel cells, with a round
    // shadow in texels 0..31), the 8-bit portrait page at (960, 256) and
    // panorama page at (640, 256), and their palettes.
    void prepare_screen() {
        constexpr uint32_t kEnv = 0x801E4000u, kRect = 0x801E4100u;
        set_word(ctx.gpr[PSX_REG_SP] + 16, 240);
        call_routine(0x8005CD6Cu, kEnv, 0, 0, 512);
        call_routine(0x8005A2C8u, kEnv);
        set_halves(kRect, {0, 0, 512, 240});
        call_routine(0x80059E84u, kRect, 0x18, 0x20, 0x28);
        call_routine(0x80059CF0u, 0);
        auto gp0 = [](uint32_t w) { psx_write_word(kGp0Port, w); };
        auto upload = [&](uint32_t x, uint32_t y, uint32_t w, uint32_t h, auto&& pixel) {
            gp0(0x01000000u);
            gp0(0xA0000000u);
            gp0(y << 16 | x);
            gp0(h << 16 | w);
            for (uint32_t row = 0; row < h; ++row)
                for (uint32_t col = 0; col < w; col += 2) gp0(pixel(col, row) | pixel(col + 1, row) << 16);
        };
        auto four_bit = [](uint32_t col, uint32_t row) {
            uint32_t h = 0;
            for (uint32_t k = 0; k < 4; ++k) {
                const int u = static_cast<int>(4 * col + k), v = static_cast<int>(row);
                uint32_t i = 1 + ((u >> 3) + 3 * (v >> 3)) % 15;
                if (u < 32 && v < 32) i = (u - 16) * (u - 16) + (v - 16) * (v - 16) < 225 ? 15 : 0;
                h |= i << (4 * k);
            }
            return h;
        };
        upload(512, 256, 64, 256, four_bit);
        // 8-bit pages: the panorama's ridges and the portraits' faces.
        upload(640, 256, 64, 256, [](uint32_t col, uint32_t row) {
            uint32_t h = 0;
            for (uint32_t k = 0; k < 2; ++k) {
                const uint32_t u = 2 * col + k, band = row >> 6, y = row & 63;
                const uint32_t ridge = 20 + (u * (band + 3) * 7 % 37);
                h |= (y < ridge ? 0u : 1 + ((u >> 4) + band * 16 + (y >> 3)) % 255) << (8 * k);
            }
            return h;
        });
        upload(960, 256, 64, 256, [](uint32_t col, uint32_t row) {
            uint32_t h = 0;
            for (uint32_t k = 0; k < 2; ++k) {
                const uint32_t u = 2 * col + k, cu = u % 40, cv = row % 24;
                const uint32_t face = (cu - 20) * (cu - 20) + (cv - 12) * (cv - 12) * 3;
                h |= (face < 200 ? 1 + (u / 40 + 3 * (row / 24)) * 17 % 255 : 200 + cv) << (8 * k);
            }
            return h;
        });
        auto colour = [](uint32_t i, uint32_t tint) {
            return static_cast<uint32_t>(((i * 2 + tint * 3) & 31) | ((31 - i * 2) & 31) << 5 |
                                         ((i * 5 + tint * 7) % 32) << 10 | 0x8000u);
        };
        for (uint32_t row = 241; row <= 250; ++row)
            upload(256, row, 16, 1, [&](uint32_t c, uint32_t) {
                if (c == 0) return 0u;
                if (row == 241) return 0x8000u | 12u << 10 | 12u << 5 | 12u;  // the shadow's grey
                return colour(c, row);
            });
        for (uint32_t row = 496; row < 506; ++row)
            upload(256, row, 256, 1, [&](uint32_t c, uint32_t) { return colour(c & 15, row) ^ (c >> 4) * 0x21u; });
        for (uint32_t row : {510u, 511u})
            upload(0, row, 256, 1, [&](uint32_t c, uint32_t) {
                return c == 0 ? 0u : ((c & 31) | ((c >> 3) & 31) << 5 | (row == 510 ? 24u : 12u) << 10) | 0x8000u;
            });
    }

    // Table B and then table A of buffer idx through the library's
    // submission, then the 512 x 240 picture.
    std::vector<uint32_t> draw_screen(uint32_t idx = 0) {
        call_routine(0x8005A254u, word(kHeaderB + 20 * idx + 16));
        call_routine(0x80059CF0u, 0);
        call_routine(0x8005A254u, word(kHeaderA + 20 * idx + 16));
        call_routine(0x80059CF0u, 0);
        std::vector<uint32_t> drawn(512 * 240);
        sw_render_display(drawn.data(), 512 * 4, 0, 0, 512, 240);
        return drawn;
    }

    struct Call {
        uint32_t routine, a0, a1, a2, a3;
        bool operator==(const Call&) const = default;
    };
    std::vector<Call> calls;
    std::vector<Fill> fills;
};

}  // namespace Tamarind::test
