// The round fixture for the stage set-up handlers: the tile packet table
// filled with a marker, and the handlers' callees answered by logged
// models: the image upload, background, lights and effect node do nothing;
// the light fall-off computes as the engine does; the free record search,
// part node, binding and coordinate-block set-up act on the records; the
// engine's object makers are left to each test.
#pragma once

#include <algorithm>

#include "generated/game/play_machine.h"

namespace Tamarind::test {

inline constexpr uint32_t kStageWord = 0x800DB0E0u, kTiles = 0x800EB5B8u, kHeights = 0x800787C4u;
inline constexpr uint32_t kStageModel = 0x80032184u, kUpload = 0x80014280u, kBackground = 0x8005E19Cu;
inline constexpr uint32_t kMapModel = 0x8005E124u, kLinkObject = 0x8005EB8Cu, kLightsAim = 0x80016078u;
inline constexpr uint32_t kEffectNode = 0x800453D8u, kFallOff = 0x80053A8Cu, kFree = 0x80038FC8u;
inline constexpr uint32_t kFirstNode = 0x8002F948u, kPlaceModel = 0x80038D44u, kMatrix = 0x800632E0u;
inline constexpr uint32_t kBindBlock = 0x8002F4CCu, kMotionOf = 0x8002F660u, kCoordInit = 0x8005DCA4u;
inline constexpr uint32_t kLight0 = 0x800CE4D8u, kLight1 = 0x800CE4F0u, kLight2 = 0x800CE508u;
inline constexpr uint32_t kCoordTemplate = 0x8010D54Cu;

class StageMachine : public PlayMachine {
protected:
    void SetUp() override {
        PlayMachine::SetUp();
        for (uint32_t f : {kUpload, kBackground, kMapModel, kLinkObject, kLightsAim, kEffectNode, kPlaceModel, kMatrix,
                           kMotionOf})
            model(f, {});
        for (uint32_t a = kTiles; a < kTiles + 8000; a += 4) set_word(a, 0xEEEEEEEEu);
        // The light fall-off as the engine computes it, bounded by the
        // caller's stack words +0x10 (upper) and +0x14 (lower).
        model(kFallOff, [this](CPUState& c) {
            const int32_t x = static_cast<int32_t>(c.gpr[PSX_REG_A0]), z = static_cast<int32_t>(c.gpr[PSX_REG_A1]);
            const int32_t h = static_cast<int32_t>(c.gpr[PSX_REG_A2] & 0xFF);
            const int32_t peak = static_cast<int32_t>(c.gpr[PSX_REG_A3] & 0xFF);
            const uint32_t sp = c.gpr[PSX_REG_SP];
            uint32_t b = static_cast<uint32_t>((h * h * peak * 4096) / ((x * x + z * z + h * h) * 4096)) & 0xFF;
            if (b > byte(sp + 0x10)) b = byte(sp + 0x10);
            if (b < byte(sp + 0x14)) b = byte(sp + 0x14);
            c.gpr[PSX_REG_V0] = b;
        });
        model_free_record();
        // A part node while the pool lasts; its action state holds a marker.
        model(kFirstNode, [this](CPUState& c) {
            const uint32_t r = c.gpr[PSX_REG_A0];
            c.gpr[PSX_REG_V0] = 0;
            if (r == 0 || nodes_left == 0) return;
            --nodes_left;
            const uint32_t n = use((r - kRecords) / 0x80);
            set_half(n + 0x42, 0x7777);
            c.gpr[PSX_REG_V0] = n;
        });
        model(kBindBlock, [this](CPUState& c) { use((c.gpr[PSX_REG_A0] - kRecords) / 0x80); });
        // The coordinate block: flags 0, the template over +0x04..+0x23,
        // the parent word.
        model(kCoordInit, [this](CPUState& c) {
            const uint32_t b = c.gpr[PSX_REG_A1];
            set_word(b, 0);
            for (uint32_t o = 0; o < 32; o += 4) set_word(b + 4 + o, word(kCoordTemplate + o));
            set_word(b + 0x48, c.gpr[PSX_REG_A0]);
        });
        for (uint32_t o = 0; o < 32; o += 4) set_word(kCoordTemplate + o, 0x7E000000u + o);
    }

    // The twelve colour bytes of tile t's packet k: (r, g, b) of each vertex.
    std::vector<int> colours(uint32_t t, uint32_t k) const {
        std::vector<int> out;
        for (uint32_t v = 0; v < 4; ++v)
            for (uint32_t c = 0; c < 3; ++c) out.push_back(byte(kTiles + 80 * t + 36 * k + 4 + 8 * v + c));
        return out;
    }
    // Tile t with vertices 0 and 1 (r, g, b) = top, 2 and 3 = bottom, in
    // both packets.
    void expect_tile(uint32_t t, std::vector<int> top, const std::vector<int>& bottom) const {
        top.insert(top.end(), top.begin(), top.end());
        top.insert(top.end(), bottom.begin(), bottom.end());
        top.insert(top.end(), bottom.begin(), bottom.end());
        for (uint32_t k = 0; k < 2; ++k) EXPECT_EQ(colours(t, k), top) << "tile " << t << " packet " << k;
    }
    // The round block bytes +8..+0x1E against 15 values (-1: not checked).
    void expect_triples(const std::vector<int>& want) const {
        for (uint32_t i = 0; i < want.size(); ++i)
            if (want[i] >= 0) { EXPECT_EQ(byte(kStageWord + 8 + i), want[i]) << "+" << std::hex << 8 + i; }
    }
    std::vector<uint32_t> targets() const {
        std::vector<uint32_t> out;
        for (const Call& c : calls) out.push_back(c.target);
        return out;
    }
    // Every object record in use: the free record search finds none.
    void fill_records() {
        for (uint32_t k = 4; k < 52; ++k) set_word(rec(k) + 0x54, 0x80160000u);
    }
    // Guest RAM's first 64 KiB (the kernel's) are as they were after run.
    void expect_low_ram_kept(const std::function<void()>& run) {
        const std::vector<uint8_t> low(ram, ram + 0x10000);
        run();
        EXPECT_TRUE(std::equal(low.begin(), low.end(), ram));
    }

    int nodes_left = 1000;
};

}  // namespace Tamarind::test
