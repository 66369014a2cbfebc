// The camera-path scenes' helpers and the two-table driver: the type image
// quad's packet and pictures through the SDK's setters and the software
// rasteriser, the lights and ambient level from the fade byte with the
// second light turned with the camera, and the driver's table by the play
// kind byte.
#include "generated/game/builders/builders_machine.h"
#include "generated/game/screens/screen_machine.h"
#include "support/golden_image.h"
#include "generated/game/trig_models.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kQuad = 0x8004D40Cu, kLights = 0x8004D7BCu, kTwoTables = 0x8004E168u;

// ---- Type image quad ---------------------------------------------------------------

class TypeImageQuad : public BuilderMachine {
protected:
    // The packets of entry 0 of ordering table B.
    std::vector<uint32_t> packet_at(uint32_t p) const {
        std::vector<uint32_t> w;
        for (uint32_t k = 0; k < 10; ++k) w.push_back(word(p + 4 * k));
        return w;
    }
    // Tables B and A drawn into a 512 x 240 drawing area (the line-up's
    // screen width), and that area read.
    std::vector<uint32_t> draw_wide() {
        psx_write_word(kGp0Port, 0xE3000000u);
        psx_write_word(kGp0Port, 0xE4000000u | 239u << 10 | 511u);
        call_routine(0x8005A254u, word(kHeaderB + 16));
        call_routine(0x80059CF0u, 0);
        call_routine(0x8005A254u, word(kHeaderA + 16));
        call_routine(0x80059CF0u, 0);
        std::vector<uint32_t> drawn(512 * 240);
        sw_render_display(drawn.data(), 512 * 4, 0, 0, 512, 240);
        return drawn;
    }
};

// The packet: colour scaled by the grey, the slot's column, the type's
// page, palette row and quarter; linked into entry 0 of table B.
TEST_F(TypeImageQuad, PacketBySlotTypeAndGrey) {
    struct Case {
        uint32_t slot;
        int8_t type;
        uint32_t grey;
        uint32_t colour;  // r, g, b bytes
        uint32_t left, tu, tv;
        uint16_t page_x;
    };
    const Case cases[] = {
        {0, 0, 0x80, 0x707050, 40, 0, 0, 640},    {3, 7, 0x70, 0x626246, 376, 64, 128, 704},
        {1, 2, 0, 0, 152, 0, 128, 640},           {2, 5, 0xFF, 0xDFDF9F, 264, 64, 0, 704},
        {2, 1, 0x180, 0x707050, 264, 64, 0, 640},  // only the grey's low byte counts
    };
    for (const Case& k : cases) {
        start_frame(0);
        set_byte(0x800DCB79u + 24 * k.slot, static_cast<uint8_t>(k.type));
        const uint32_t p = word(kFreePacketWord);
        call_routine(kQuad, k.slot, k.grey);
        EXPECT_EQ(word(kFreePacketWord), p + 0x28);
        const std::vector<uint32_t> w = packet_at(p);
        EXPECT_EQ(w[0] >> 24, 9u);
        EXPECT_EQ(w[1], 0x2C000000u | k.colour) << k.slot;
        EXPECT_EQ(w[2], 0x00300000u | k.left);
        EXPECT_EQ(w[4], 0x00300000u | (k.left + 104));
        EXPECT_EQ(w[6], 0x00AF0000u | k.left);
        EXPECT_EQ(w[8], 0x00AF0000u | (k.left + 104));
        const uint32_t c = static_cast<uint32_t>(k.type);
        EXPECT_EQ(w[3], ((0x1F0u + c) << 6) << 16 | k.tv << 8 | k.tu);
        EXPECT_EQ(w[5] & 0xFFFFu, (k.tv << 8 | (k.tu + 0x3F)));
        EXPECT_EQ(w[5] >> 16, (k.page_x >> 6) | 0x80u);  // 8-bit colour, mode 0, y 0
        EXPECT_EQ(w[7] & 0xFFFFu, ((k.tv + 0x7F) << 8 | k.tu));
        EXPECT_EQ(w[9] & 0xFFFFu, ((k.tv + 0x7F) << 8 | (k.tu + 0x3F)));
        EXPECT_EQ(word(entry_b(0)) & 0xFFFFFFu, p & 0xFFFFFFu);
    }
}

// Four slots' pictures at grey 0x70 and at grey 0.
TEST_F(TypeImageQuad, Pictures) {
    prepare_vram();
    const int8_t types[4] = {0, 5, 2, 7};
    for (uint32_t grey : {0x70u, 0u}) {
        start_frame(0);
        stack_arg(0x10, 0x20);
        stack_arg(0x14, 0x30);
        call_routine(0x80045508u, 0x10, 0x10, 0x20, 0x10);
        for (uint32_t s = 0; s < 4; ++s) {
            set_byte(0x800DCB79u + 24 * s, static_cast<uint8_t>(types[s]));
            call_routine(kQuad, s, grey);
        }
        const std::vector<uint32_t> drawn = draw_wide();
        expect_matches_golden(drawn.data(), 512, 240, 512 * 4,
                              "tests/data/game/type_quads_" + std::to_string(grey) + ".png", 0, 0.0);
    }
}

// ---- Lights ---------------------------------------------------------------------------

class SceneLights : public ScreenMachine {
protected:
    struct Light {
        uint32_t n;
        int32_t x, y, z;
        uint32_t r, g, b;
        bool operator==(const Light&) const = default;
    };
    void SetUp() override {
        ScreenMachine::SetUp();
        for (uint32_t t : {0x80015988u, 0x8005D4B4u, 0x8005E19Cu}) fake(t);
        fake(0x8005F028u, [this](CPUState& c) {
            const uint32_t a = c.gpr[PSX_REG_A1];
            lights.push_back({c.gpr[PSX_REG_A0], static_cast<int32_t>(word(a)), static_cast<int32_t>(word(a + 4)),
                              static_cast<int32_t>(word(a + 8)), byte(a + 12), byte(a + 13), byte(a + 14)});
        });
    }
    void camera(int32_t eye_x, int32_t eye_z, int32_t ref_x, int32_t ref_z) {
        set_word(0x800CE4A8u, static_cast<uint32_t>(eye_x));
        set_word(0x800CE4B0u, static_cast<uint32_t>(eye_z));
        set_word(0x800CE4B4u, static_cast<uint32_t>(ref_x));
        set_word(0x800CE4BCu, static_cast<uint32_t>(ref_z));
    }
    std::vector<Light> lights;
};

// Fade 0x80 and 0: the three lights' colours, light 0 from above, light 2's
// direction kept, the ambient; the backdrop sorted first with shift 6.
TEST_F(SceneLights, ColoursFollowTheFade) {
    camera(100, 200, 100, 200);  // the same place: heading 0
    const int32_t s = trig::sine(0x200), c = trig::cosine(0x200);
    set_word(0x800CE508u, 7);
    set_word(0x800CE50Cu, 8);
    set_word(0x800CE510u, 9);
    set_word(kBufferIndex, 1);
    struct Case {
        uint8_t fade;
        uint32_t l0, l1, ambient;
    };
    for (const Case& k : {Case{0x80, 0xC0, 0x40, 1228}, Case{0, 0, 0, 0}, Case{0x40, 0x60, 0x20, 614}}) {
        calls.clear();
        lights.clear();
        set_byte(0x800CE2B2u, k.fade);
        call_routine(kLights);
        ASSERT_EQ(lights.size(), 3u);
        EXPECT_EQ(lights[0], (Light{0, 0, 0x32, 0, k.l0, k.l0, k.l0}));
        EXPECT_EQ(lights[1], (Light{1, s, 0, c, k.l1, k.l1, k.l1}));
        EXPECT_EQ(lights[2], (Light{2, 7, 8, 9, 0, 0, 0}));
        const auto ambient = of(0x8005E19Cu);
        ASSERT_EQ(ambient.size(), 1u);
        EXPECT_EQ((std::vector<uint32_t>{ambient[0].a0, ambient[0].a1, ambient[0].a2}),
                  std::vector<uint32_t>(3, k.ambient));
        EXPECT_EQ(calls[0], (Call{0x80015988u, 0x800CE3A0u, calls[0].a1, calls[0].a2, calls[0].a3, calls[0].s16,
                                  calls[0].s20}));
        EXPECT_EQ(calls[1].target, 0x8005D4B4u);
        EXPECT_EQ((std::vector<uint32_t>{calls[1].a0, calls[1].a1, calls[1].a2, calls[1].a3}),
                  (std::vector<uint32_t>{0x800CE520u, 0x8010EA04u, 6, 0}));
    }
}

// Light 1 stays 45 degrees off the camera's heading.
TEST_F(SceneLights, SecondLightTurnsWithTheCamera) {
    set_byte(0x800CE2B2u, 0x80);
    const int32_t cases[][4] = {{0, 0, 1000, 0}, {0, 0, 0, -1000}, {500, 500, -300, 900}};
    for (const auto& k : cases) {
        lights.clear();
        camera(k[0], k[1], k[2], k[3]);
        call_routine(kLights);
        const int32_t a = static_cast<int16_t>(trig::atan2(k[2] - k[0], k[3] - k[1]) + 0x200);
        ASSERT_EQ(lights.size(), 3u);
        EXPECT_EQ(lights[1].x, trig::sine(a));
        EXPECT_EQ(lights[1].z, trig::cosine(a));
    }
    const SwitchedCall sw = switching_call(kLights);
    EXPECT_TRUE(sw.returned) << sw.fatal;
}

// ---- Two-table driver ----------------------------------------------------------------

class TwoTableDriver : public ScreenMachine {};

// The effect, the two sprites into entry 0 of table B, then the handler of
// the table the play kind byte chooses, with the game and work records; a
// byte changed by the handler acts the next frame.
TEST_F(TwoTableDriver, PlayKindChoosesTheTable) {
    fake(0x80055EB8u);
    const uint32_t first[3] = {0x8004C514u, 0x8004C52Cu, 0x8004BFB8u};
    const uint32_t second[3] = {0x8004C4F0u, 0x8004C498u, 0x8004C36Cu};
    for (uint32_t k = 0; k < 3; ++k) {
        set_word(0x80078F20u + 4 * k, first[k]);
        set_word(0x80078F2Cu + 4 * k, second[k]);
        fake(first[k]);
        fake(second[k]);
    }
    fake(second[1], [this](CPUState&) { set_byte(kRule, 0); });
    set_word(kResultNode, 0x80160000u);
    set_word(kBufferIndex, 1);
    set_word(0x8010E9F4u + 20, 0x800CEB88u);
    struct Case {
        uint8_t kind;
        uint32_t state, handler;
    };
    for (const Case& k : {Case{0, 2, first[2]}, Case{1, 0, second[0]}, Case{0x80, 2, second[2]},
                          Case{0xFF, 1, second[1]}, Case{0xFF, 1, first[1]}}) {
        calls.clear();
        if (k.handler != first[1]) set_byte(kRule, k.kind);
        set_word(kStateWord, k.state);
        call_routine(kTwoTables);
        ASSERT_EQ(calls.size(), 3u);
        EXPECT_EQ(calls[0].target, 0x80055EB8u);
        EXPECT_EQ((std::vector<uint32_t>{calls[1].target, calls[1].a0, calls[1].a1, calls[1].a2}),
                  (std::vector<uint32_t>{0x80045618u, 0x80079A98u, 2, 0x800CEB88u}));
        EXPECT_EQ((std::vector<uint32_t>{calls[2].target, calls[2].a0, calls[2].a1}),
                  (std::vector<uint32_t>{k.handler, kPlay, 0x80160000u}));
    }
    const SwitchedCall sw = switching_call(kTwoTables);
    EXPECT_TRUE(sw.returned) << sw.fatal;
}

}  // namespace
}  // namespace Tamarind::test
