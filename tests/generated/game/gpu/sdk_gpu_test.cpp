// The graphics library on the machine's GPU: reset and settings, the word
// builders and environment setters, ordering tables and their submission,
// drawing and display environments (the GP1 words captured on the bus), and
// the VRAM operations drawn by the software rasteriser and compared with a
// picture the test's own model of the operations made.
#include <cstdlib>

#include "gpu_machine.h"
#include "runtime/core/trace_context.h"
#include "support/golden_image.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kState = 0x80096568u, kDrawCopy = 0x80096578u, kDispCopy = 0x800965D4u;
constexpr uint32_t kEndLink = 0x00096624u;

// Routines of the library.
constexpr uint32_t kReset = 0x80059850u, kSetReverse = 0x800599ACu, kSetTrace = 0x80059AC0u;
constexpr uint32_t kSetQueueFlag = 0x80059B2Cu, kSetCallback = 0x80059BF8u;
constexpr uint32_t kDisplayEnable = 0x80059C54u, kDrawWait = 0x80059CF0u;
constexpr uint32_t kFill = 0x80059E84u, kUpload = 0x80059F18u, kDownload = 0x80059F7Cu, kCopy = 0x80059FE0u;
constexpr uint32_t kOtForward = 0x8005A0A4u, kOtReverse = 0x8005A15Cu, kSendPacket = 0x8005A1F4u;
constexpr uint32_t kSubmit = 0x8005A254u, kDrawEnv = 0x8005A2C8u, kGetDrawEnv = 0x8005A38Cu;
constexpr uint32_t kDispEnv = 0x8005A3C4u, kGetDispEnv = 0x8005A7E8u, kStatus = 0x8005A820u;
constexpr uint32_t kDrawEnvPacket = 0x8005A9D8u, kDrawMode = 0x8005AC7Cu, kAreaTopLeft = 0x8005ACD8u;

TEST_F(GameGpu, FullResetFillsTheStateBlockAndPartialResetOnlyAsksTheDriver) {
    for (uint32_t i = 0; i < 0x80; ++i) set_byte(kState + i, 0x5A);
    banners.clear();
    irq_resets = 0;
    // 8 is a full reset and reaches the driver reset unchanged; its answer
    // is the type.
    std::vector<uint32_t> driver_modes;
    stub(0x8005BF44u, [&driver_modes](CPUState& c) {
        driver_modes.push_back(c.gpr[PSX_REG_A0]);
        c.gpr[PSX_REG_V0] = 0x102u;
    });
    EXPECT_EQ(call_routine(kReset, 8), 2u);
    EXPECT_EQ(driver_modes, (std::vector<uint32_t>{8u}));
    EXPECT_EQ(banners, (std::vector<std::vector<uint32_t>>{{0x80010E30u, 0x80096520u, kState}}));
    EXPECT_EQ(irq_resets, 1);
    EXPECT_EQ(byte(kState), 2u);
    EXPECT_EQ(byte(kState + 1), 1u);
    EXPECT_EQ(byte(kState + 2), 0u);
    EXPECT_EQ(byte(kState + 3), 0u);
    EXPECT_EQ(half(kState + 4), 1024u);
    EXPECT_EQ(half(kState + 6), 1024u);
    EXPECT_EQ(word(kState + 8), 0u);
    EXPECT_EQ(word(kState + 12), 0u);
    for (uint32_t i = 0; i < 0x5C + 0x14; ++i) ASSERT_EQ(byte(kDrawCopy + i), 0xFFu) << i;

    // Partial reset (mode 3): the trace line at level 2, driver slot +0x34
    // with a0 = 1, the block otherwise unchanged.
    call_routine(kSetTrace, 2);
    prints.clear();
    std::vector<uint8_t> before;
    for (uint32_t i = 0; i < 0x80; ++i) before.push_back(byte(kState + i));
    EXPECT_EQ(call_routine(kReset, 3), 0x102u);
    EXPECT_EQ(driver_modes, (std::vector<uint32_t>{8u, 1u}));
    ASSERT_EQ(prints.size(), 1u);
    EXPECT_EQ(prints[0].format, 0x80010E50u);
    EXPECT_EQ(prints[0].args[0], 3u);
    for (uint32_t i = 0; i < 0x80; ++i) EXPECT_EQ(byte(kState + i), before[i]) << i;
    EXPECT_EQ(banners.size(), 1u);
}

TEST_F(GameGpu, SettingsKeepTheirPreviousValues) {
    // Trace level: 0x100 stores 0 and prints nothing.
    EXPECT_EQ(call_routine(kSetTrace, 2), 0u);
    ASSERT_EQ(prints.size(), 1u);
    EXPECT_EQ(prints[0].format, 0x80010E7Cu);
    EXPECT_EQ(prints[0].args[0], 2u);
    EXPECT_EQ(prints[0].args[1], 3u) << "the GPU type";
    EXPECT_EQ(call_routine(kSetTrace, 0x100), 2u);
    EXPECT_EQ(call_routine(0x80059BE8u), 0u);
    EXPECT_EQ(prints.size(), 1u);
    EXPECT_EQ(call_routine(0x80059BD8u), 3u);

    // Queue flag: the same value changes nothing but still traces.
    call_routine(kSetTrace, 2);
    prints.clear();
    callback_sets.clear();
    EXPECT_EQ(call_routine(kSetQueueFlag, 1), 1u);
    EXPECT_TRUE(callback_sets.empty());
    ASSERT_EQ(prints.size(), 1u);
    EXPECT_EQ(prints[0].format, 0x80010EA8u);
    EXPECT_EQ(call_routine(kSetQueueFlag, 0), 1u);
    EXPECT_EQ(callback_sets, (std::vector<std::pair<uint32_t, uint32_t>>{{2, 0}}));
    EXPECT_EQ(byte(kState + 1), 0u);

    // Drawing-complete callback.
    EXPECT_EQ(call_routine(kSetCallback, 0x80011EFCu), 0u);
    EXPECT_EQ(call_routine(kSetCallback, 0), 0x80011EFCu);

    // Reverse flag on a type 2 GPU: the display-mode word from its read-back
    // byte (bit 7 as the flag says), then GP1 0x20 (which only that GPU
    // takes: the words go to a RAM port).
    set_word(0x8009663Cu, kGp1Sink);
    set_byte(kState, 2);
    call_routine(kSetTrace, 0);
    set_byte(0x8009DFA8u + 8, 0x01);  // the driver's kept byte of GP1 0x08
    g_gp1.clear();
    EXPECT_EQ(call_routine(kSetReverse, 1), 0u);
    EXPECT_EQ(g_gp1, (std::vector<uint32_t>{0x08000081u, 0x20000501u}));
    g_gp1.clear();
    EXPECT_EQ(call_routine(kSetReverse, 0), 1u);
    EXPECT_EQ(g_gp1, (std::vector<uint32_t>{0x08000081u, 0x20000504u})) << "a bit 7 read back stays";
}

TEST_F(GameGpu, WordBuildersAndPrimitiveSetters) {
    struct Case {
        uint8_t type;
        uint32_t routine, a0, a1, a2, want;
    } cases[] = {
        {3, kAreaTopLeft, static_cast<uint32_t>(-5), 700, 0, 0xE3000000u | (511u << 10)},
        {3, kAreaTopLeft, 0x12345, 7, 0, 0xE3000000u | 0x3FFu | (7u << 10)},  // 0x2345 clamped to 1023
        {2, kAreaTopLeft, 2000, 600, 0, 0xE3000000u | 1023u | (511u << 12)},
        {3, kDrawMode, 1, 1, 0xFFFF, 0xE1000FFFu},
        {2, kDrawMode, 1, 1, 0xFFFF, 0xE1003FFFu},
        {0, kDrawMode, 0, 0, 0x1234, 0xE1000000u | (0x1234u & 0x9FFu)},
        {1, kDrawMode, 0, 2, 0x1234, 0xE1000000u | 0x800u | (0x1234u & 0x27FFu)},
        {5, kDrawMode, 7, 0, 0, 0xE1000400u},
    };
    for (const Case& c : cases) {
        set_byte(kState, c.type);
        EXPECT_EQ(call_routine(c.routine, c.a0, c.a1, c.a2), c.want) << std::hex << c.routine << " " << c.a0;
    }
    set_byte(kState, 3);

    // The setters keep the link bits and set the length 2.
    constexpr uint32_t p = 0x80140000u, r = 0x80140100u;
    auto packet = [&] { return std::vector<uint32_t>{word(p), word(p + 4), word(p + 8)}; };
    set_word(p, 0x07123456u);
    call_routine(0x8005A854u, p, 0);
    EXPECT_EQ(packet(), (std::vector<uint32_t>{0x02123456u, 0, 0}));
    call_routine(0x8005A958u, p, 5, 0);
    EXPECT_EQ(packet(), (std::vector<uint32_t>{0x02123456u, 0xE6000002u, 0}));
    set_text(r, {10, 20, 0, 0});
    call_routine(0x8005A890u, p, r);
    EXPECT_EQ(packet(), (std::vector<uint32_t>{0x02123456u, 0xE3000000u | 10u | (20u << 10),
                                               0xE4000000u | 9u | (19u << 10)}));
    set_text(r, {-3, 700});
    call_routine(0x8005A914u, p, r);
    EXPECT_EQ(word(p + 4), 0xE5000000u | (static_cast<uint32_t>(-3) & 0x7FFu) | (700u << 11));
    set_text(r, {8, 16, 32, 64});
    set_word(0x801FFE00u + 16, r);  // the fifth argument
    const uint32_t sp = ctx.gpr[PSX_REG_SP];
    ctx.gpr[PSX_REG_SP] = 0x801FFE00u;
    call_routine(0x8005A980u, p, 0, 1, 0x1000Fu);
    ctx.gpr[PSX_REG_SP] = sp;
    EXPECT_EQ(packet(), (std::vector<uint32_t>{0x02123456u, 0xE100020Fu,
                                               0xE2000000u | 28u | (24u << 5) | (1u << 10) | (2u << 15)}));
}

TEST_F(GameGpu, OrderingTablesEndAtTheEndPacket) {
    constexpr uint32_t B = 0x80140000u;
    // Forward, one entry: only the end link.
    set_word(B, 0x12345678u);
    set_word(B + 4, 0x9ABCDEF0u);
    EXPECT_EQ(call_routine(kOtForward, B, 1), B);
    EXPECT_EQ(word(B), kEndLink);
    EXPECT_EQ(word(B + 4), 0x9ABCDEF0u);
    // Forward, three: each entry links to the next, lengths cleared.
    for (uint32_t i = 0; i < 4; ++i) set_word(B + 4 * i, 0x55AAAAAAu);
    EXPECT_EQ(call_routine(kOtForward, B, 3), B + 8);
    EXPECT_EQ(word(B), (B + 4) & 0xFFFFFFu);
    EXPECT_EQ(word(B + 4), (B + 8) & 0xFFFFFFu);
    EXPECT_EQ(word(B + 8), kEndLink);
    EXPECT_EQ(word(B + 12), 0x55AAAAAAu);

    // Reverse, by the driver's DMA fill: entry i links to entry i - 1 and
    // entry 0 is turned to the end packet.
    for (uint32_t i = 0; i < 6; ++i) set_word(B + 4 * i, 0x55AAAAAAu);
    EXPECT_EQ(call_routine(kOtReverse, B, 5), B);
    EXPECT_EQ(word(B), kEndLink);
    for (uint32_t i = 1; i < 5; ++i) EXPECT_EQ(word(B + 4 * i), (B + 4 * (i - 1)) & 0xFFFFFFu) << i;
    EXPECT_EQ(word(B + 20), 0x55AAAAAAu);

    // Trace lines of both at level 2.
    call_routine(kSetTrace, 2);
    prints.clear();
    call_routine(kOtForward, B, 2);
    call_routine(kOtReverse, B, 2);
    ASSERT_EQ(prints.size(), 2u);
    EXPECT_EQ(prints[0].format, 0x80010F54u);
    EXPECT_EQ(prints[1].format, 0x80010F6Cu);
    EXPECT_EQ(prints[1].args[1], 2u);

    // The driver's status: only the sign bit of its answer.
    driver_status = 0x7FFFFFFFu;
    EXPECT_EQ(call_routine(kStatus), 0u);
    driver_status = 0x80000000u;
    EXPECT_EQ(call_routine(kStatus), 1u);
}

TEST_F(GameGpu, OnePacketGoesAtOnceWithTheLengthReadBeforeTheWait) {
    // Driver slots +0x3C (the wait, which here changes the length byte) and
    // +0x14 (the words to the GPU) as test stand-ins.
    constexpr uint32_t kWait = 0x80FE0040u, kWords = 0x80FE0050u, P = 0x80140000u;
    set_word(kDriverTable + 0x3C, kWait);
    set_word(kDriverTable + 0x14, kWords);
    std::vector<uint32_t> calls;
    stub(kWait, [&](CPUState& c) {
        calls.push_back(c.gpr[PSX_REG_A0]);
        set_byte(P + 3, 9);
    });
    stub(kWords, [&](CPUState& c) {
        calls.push_back(c.gpr[PSX_REG_A0]);
        calls.push_back(c.gpr[PSX_REG_A1]);
        c.gpr[PSX_REG_V0] = 0x55;
    });
    set_word(P, 0x03FFFFFFu);
    EXPECT_EQ(call_routine(kSendPacket, P), 0x55u);
    EXPECT_EQ(calls, (std::vector<uint32_t>{0, P + 4, 3}));
}

struct DrawEnv {
    int x, y, w, h, ox, oy;
    int tw[4];
    int tpage, dither, dod, clear, r, g, b;
};

class GameGpuEnv : public GameGpu {
protected:
    void put(uint32_t at, const DrawEnv& e) {
        set_text(at, {e.x, e.y, e.w, e.h, e.ox, e.oy, e.tw[0], e.tw[1], e.tw[2], e.tw[3], e.tpage});
        set_byte(at + 0x16, static_cast<uint8_t>(e.dither));
        set_byte(at + 0x17, static_cast<uint8_t>(e.dod));
        set_byte(at + 0x18, static_cast<uint8_t>(e.clear));
        set_byte(at + 0x19, static_cast<uint8_t>(e.r));
        set_byte(at + 0x1A, static_cast<uint8_t>(e.g));
        set_byte(at + 0x1B, static_cast<uint8_t>(e.b));
    }
    std::vector<uint32_t> words(uint32_t a, uint32_t n) const {
        std::vector<uint32_t> out;
        for (uint32_t i = 0; i < n; ++i) out.push_back(word(a + 4 * i));
        return out;
    }
};

TEST_F(GameGpuEnv, DrawingEnvironmentPacketCarriesTheEnvironmentWords) {
    constexpr uint32_t R = 0x80140000u, P = R + 0x1C;
    const uint32_t common[5] = {0xE3000000u | 64u, 0xE4000000u | 383u | (239u << 10), 0xE5000000u | 64u,
                                0xE1000000u | 0x200u | 0x1Fu, 0xE2000000u};
    struct Case {
        DrawEnv e;
        uint32_t length, clear[3];
    } cases[] = {
        // No clear: six words, the colour not read.
        {{64, 0, 320, 240, 64, 0, {0, 0, 0, 0}, 0x1F, 1, 0, 0, 1, 2, 3}, 6, {0, 0, 0}},
        // x and w multiples of 64: a VRAM fill at the absolute position.
        {{64, 0, 320, 240, 64, 0, {0, 0, 0, 0}, 0x1F, 1, 0, 1, 10, 20, 30},
         9,
         {0x02000000u | 30u << 16 | 20u << 8 | 10u, 64u, 320u | 240u << 16}},
    };
    for (const Case& c : cases) {
        for (uint32_t i = 0; i < 16; ++i) set_word(P + 4 * i, 0);
        put(R, c.e);
        EXPECT_EQ(call_routine(kDrawEnvPacket, P, R), c.length);
        std::vector<uint32_t> want = {c.length << 24};
        want.insert(want.end(), common, common + 5);
        want.push_back(0xE6000000u);
        if (c.length == 9) want.insert(want.end(), c.clear, c.clear + 3);
        want.resize(10, 0);
        EXPECT_EQ(words(P, 10), want);
    }

    // Otherwise a flat rectangle through the drawing offset, its size
    // clamped in the packet alone.
    put(R, {8, 16, 5000, -3, 2, 4, {0, 0, 0, 0}, 0, 0, 1, 1, 1, 2, 3});
    EXPECT_EQ(call_routine(kDrawEnvPacket, P, R), 9u);
    EXPECT_EQ(words(P + 28, 3), (std::vector<uint32_t>{0x60030201u, 6u | (12u << 16), 1023u}));
    EXPECT_EQ(static_cast<int16_t>(half(R + 4)), 5000);
    EXPECT_EQ(static_cast<int16_t>(half(R + 6)), -3);
    EXPECT_EQ(word(P + 16), 0xE1000400u) << "draw on display";

    // Set: link closed, queued, drawn, kept as the current environment.
    put(R, {0, 0, 256, 128, 0, 0, {0, 0, 0, 0}, 0, 0, 0, 1, 0x80, 0x40, 0x20});
    set_word(P, 0x00123456u);
    EXPECT_EQ(call_routine(kDrawEnv, R), R);
    EXPECT_EQ(word(P), 0x09FFFFFFu);
    for (uint32_t i = 0; i < 0x5C; ++i) ASSERT_EQ(byte(kDrawCopy + i), byte(R + i)) << i;
    call_routine(kDrawWait, 0);
    int x1, y1, x2, y2;
    sw_get_draw_area(&x1, &y1, &x2, &y2);
    EXPECT_EQ((std::vector<int>{x1, y1, x2, y2}), (std::vector<int>{0, 0, 255, 127}));
    EXPECT_EQ(vram[100 * 1024 + 200], 0x1110u) << "the background cleared";
    EXPECT_EQ(call_routine(kGetDrawEnv, 0x80141000u), 0x80141000u);
    for (uint32_t i = 0; i < 0x5C; ++i) ASSERT_EQ(byte(0x80141000u + i), byte(R + i)) << i;
}

TEST_F(GameGpuEnv, DisplayEnvironmentSendsItsGp1WordsWhenTheyChange) {
    constexpr uint32_t D = 0x80140000u;
    auto put_disp = [&](std::vector<int> halves, uint8_t interlaced, uint8_t rgb24) {
        set_text(D, halves);
        set_byte(D + 0x10, interlaced);
        set_byte(D + 0x11, rgb24);
        set_byte(D + 0x12, 9);
        set_byte(D + 0x13, 0);
    };
    // The first set after the reset sends all four.
    put_disp({0, 256, 320, 240, 0, 0, 0, 0}, 0, 0);
    EXPECT_EQ(call_routine(kDispEnv, D), D);
    EXPECT_EQ(g_gp1, (std::vector<uint32_t>{0x05000000u | (256u << 10), 0x06000000u | 608u | (3168u << 12),
                                            0x07000000u | 16u | (256u << 10), 0x08000001u}));
    EXPECT_EQ(byte(D + 0x12), 0u) << "the video mode";
    for (uint32_t i = 0; i < 0x14; ++i) ASSERT_EQ(byte(kDispCopy + i), byte(D + i)) << i;
    EXPECT_EQ(call_routine(kGetDispEnv, 0x80141000u), 0x80141000u);
    EXPECT_EQ(word(0x80141008u), word(D + 8));

    // The same again: the display start alone.
    g_gp1.clear();
    call_routine(kDispEnv, D);
    EXPECT_EQ(g_gp1, (std::vector<uint32_t>{0x05000000u | (256u << 10)}));

    struct Case {
        uint32_t video;
        std::vector<int> halves;
        uint8_t interlaced;
        bool refill;  // the copy refilled first (display off): all four sent
        std::vector<uint32_t> want;
    } cases[] = {
        // PAL: the vertical range starts at 19, the mode word has bit 3.
        {1, {0, 0, 320, 240, 0, 0, 0, 0}, 0, true,
         {0x05000000u, 0x06000000u | 608u | (3168u << 12), 0x07000000u | 19u | (259u << 10), 0x08000009u}},
        // Ranges clamped: x1 408 -> 500, x2 418 -> 580; y1 316 -> 254, y2 556 -> 256.
        {0, {0, 0, 320, 240, -20, 300, 1, 0}, 0, true,
         {0x05000000u, 0x06000000u | 500u | (580u << 12), 0x07000000u | 254u | (256u << 10), 0x08000001u}},
        // 640 x 480 interlaced: the area changed, the screen not.
        {0, {0, 0, 640, 480, -20, 300, 1, 0}, 1, false, {0x05000000u, 0x08000027u}},
        // Video mode 2: the non-zero offsets and limits, no PAL bit.
        {2, {8, 0, 384, 300, 0, 0, 0, 0}, 0, true,
         {0x05000008u, 0x06000000u | 608u | (3168u << 12), 0x07000000u | 19u | (259u << 10), 0x08000064u}},
    };
    for (const Case& c : cases) {
        set_word(0x8009D200u, c.video);
        put_disp(c.halves, c.interlaced, 0);
        if (c.refill) call_routine(kDisplayEnable, 0);
        g_gp1.clear();
        call_routine(kDispEnv, D);
        EXPECT_EQ(g_gp1, c.want) << c.video << " " << c.halves[4];
    }

    // Display off refills the copy and sends 0x03000001; on (also -1) sends
    // 0x03000000 and leaves the copy.
    g_gp1.clear();
    call_routine(kDisplayEnable, 0);
    for (uint32_t i = 0; i < 0x14; ++i) ASSERT_EQ(byte(kDispCopy + i), 0xFFu);
    set_byte(kDispCopy, 0x12);
    call_routine(kDisplayEnable, 0xFFFFFFFFu);
    EXPECT_EQ(g_gp1, (std::vector<uint32_t>{0x03000001u, 0x03000000u}));
    EXPECT_EQ(byte(kDispCopy), 0x12u);
}

TEST_F(GameGpuEnv, RectangleCheckTracesAndNeverStopsTheOperation) {
    constexpr uint32_t R = 0x80140000u;
    set_text(R, {1000, 5, 100, 7});
    call_routine(kSetTrace, 1);
    prints.clear();
    call_routine(kFill, R, 0xF8, 0, 0);
    ASSERT_EQ(prints.size(), 2u);
    EXPECT_EQ(prints[0].format, 0x80010F00u);
    EXPECT_EQ(prints[0].args[0], 0x80010F24u);
    EXPECT_EQ(prints[1].format, 0x80010F0Cu);
    EXPECT_EQ(prints[1].args, (std::vector<uint32_t>{1000, 5, 100, 7}));
    call_routine(kDrawWait, 0);
    EXPECT_EQ(vram[5 * 1024 + 1000], 0x1Fu) << "filled all the same";

    struct Case {
        std::vector<int> rect;
        uint32_t level;
        size_t lines;
    } cases[] = {
        {{0, 0, 16, 600}, 1, 2},   // fourth bound test
        {{0, 600, 16, 1}, 1, 2},   // third: the limit against y
        {{0, 0, -16, 8}, 1, 2},    // w <= 0
        {{0, 0, 16, 8}, 1, 0},     // good
        {{0, 0, 16, 8}, 2, 2},     // trace prefix
        {{0, 0, -16, 8}, 3, 0},    // level 3: silent
        {{0, 0, -16, 8}, 0, 0},    // level 0: silent
    };
    for (const Case& c : cases) {
        set_text(R, c.rect);
        call_routine(kSetTrace, c.level);
        prints.clear();
        call_routine(kFill, R, 0, 0, 0);
        call_routine(kDrawWait, 0);
        size_t lines = 0;
        for (const Print& p : prints) lines += p.format == 0x80010F00u || p.format == 0x80010F20u || p.format == 0x80010F0Cu;
        EXPECT_EQ(lines, c.lines) << c.rect[1] << " " << c.rect[2] << " level " << c.level;
    }
    // Each operation names itself.
    set_text(R, {0, 0, 4, 4});
    call_routine(kSetTrace, 2);
    for (auto [routine, label] : {std::pair{kUpload, 0x80010F30u}, {kDownload, 0x80010F3Cu}, {kCopy, 0x80010F48u}}) {
        prints.clear();
        call_routine(routine, R, 0x80141000u);
        call_routine(kDrawWait, 0);
        ASSERT_FALSE(prints.empty());
        EXPECT_EQ(prints[0].format, 0x80010F20u);
        EXPECT_EQ(prints[0].args[0], label);
    }

    // The copy refuses an empty rectangle before touching the move packet.
    call_routine(kSetTrace, 0);
    for (uint32_t a = 0x80096618u; a < 0x80096624u; a += 4) set_word(a, 0xABABABABu);
    set_text(R, {0, 0, 0, 4});
    EXPECT_EQ(call_routine(kCopy, R, 10, 10), 0xFFFFFFFFu);
    set_text(R, {0, 0, 4, 0});
    EXPECT_EQ(call_routine(kCopy, R, 10, 10), 0xFFFFFFFFu);
    for (uint32_t a = 0x80096618u; a < 0x80096624u; a += 4) EXPECT_EQ(word(a), 0xABABABABu);

    // The upload's and the download's frame saves each record their own
    // store: the last before the rectangle check is the ra save.
    std::vector<uint32_t> store_pcs;
    stub(0x80059D5Cu, [&](CPUState&) { store_pcs.push_back(g_debug_last_store_pc); });
    set_text(R, {0, 0, 4, 4});
    call_routine(kUpload, R, 0x80141000u);
    call_routine(kDownload, R, 0x80141000u);
    EXPECT_EQ(store_pcs, (std::vector<uint32_t>{0x80059F24u, 0x80059F88u}));
}

// ---- VRAM operations to a picture ------------------------------------------

// The test's own model of the operations on a 1024 x 512 VRAM.
struct VramModel {
    std::vector<uint16_t> px = std::vector<uint16_t>(1024 * 512, 0);
    static uint16_t c15(uint32_t r, uint32_t g, uint32_t b) {
        return static_cast<uint16_t>((r >> 3) | (g >> 3) << 5 | (b >> 3) << 10);
    }
    void fill(int x, int y, int w, int h, uint16_t c) {
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i) px[j * 1024 + i] = c;
    }
    void upload(int x, int y, int w, int h, const std::vector<uint16_t>& data) {
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i) px[(y + j) * 1024 + x + i] = data[j * w + i];
    }
    void copy(int sx, int sy, int dx, int dy, int w, int h) {
        const std::vector<uint16_t> before = px;
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i) px[(dy + j) * 1024 + dx + i] = before[(sy + j) * 1024 + sx + i];
    }
    std::vector<uint32_t> picture(int w, int h) const {
        std::vector<uint32_t> out;
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i) {
                const uint32_t p = px[j * 1024 + i], r = p & 31, g = (p >> 5) & 31, b = (p >> 10) & 31;
                out.push_back(0xFF000000u | ((r << 3) | (r >> 2)) << 16 | ((g << 3) | (g >> 2)) << 8 |
                              ((b << 3) | (b >> 2)));
            }
        return out;
    }
};

TEST_F(GameGpuEnv, VramOperationsDrawTheExpectedPicture) {
    constexpr uint32_t Env = 0x80140000u, Rect = 0x80140100u, Pixels = 0x80142000u, Back = 0x80144000u;
    constexpr uint32_t Ot = 0x80146000u, Prim = 0x80146100u, Single = 0x80146200u;
    VramModel model;

    // The drawing environment clears its area (a VRAM fill).
    put(Env, {0, 0, 320, 240, 0, 0, {0, 0, 0, 0}, 0, 0, 0, 1, 0x20, 0x40, 0x80});
    call_routine(kDrawEnv, Env);
    model.fill(0, 0, 320, 240, VramModel::c15(0x20, 0x40, 0x80));

    // Fill.
    set_text(Rect, {16, 16, 64, 48});
    call_routine(kFill, Rect, 0xF8, 0x10, 0x08);
    model.fill(16, 16, 64, 48, VramModel::c15(0xF8, 0x10, 0x08));

    // Upload of a 32 x 32 pattern.
    std::vector<uint16_t> pattern;
    for (int j = 0; j < 32; ++j)
        for (int i = 0; i < 32; ++i) pattern.push_back(static_cast<uint16_t>(i | j << 5 | ((i ^ j) & 31) << 10));
    for (size_t k = 0; k < pattern.size(); ++k) set_half(Pixels + 2 * static_cast<uint32_t>(k), pattern[k]);
    set_text(Rect, {128, 32, 32, 32});
    call_routine(kUpload, Rect, Pixels);
    model.upload(128, 32, 32, 32, pattern);

    // Copy of the uploaded block (the move packet by DMA).
    EXPECT_NE(call_routine(kCopy, Rect, 200, 100), 0xFFFFFFFFu);
    model.copy(128, 32, 200, 100, 32, 32);

    // An ordering table with a flat rectangle spliced into entry 2, drawn
    // from its last entry down to the end packet.
    call_routine(kOtReverse, Ot, 4);
    set_word(Prim, 0x03000000u | (word(Ot + 8) & 0xFFFFFFu));
    set_word(Prim + 4, 0x60000000u | 0x00F800u);
    set_word(Prim + 8, 240u | 160u << 16);
    set_word(Prim + 12, 48u | 32u << 16);
    set_word(Ot + 8, Prim & 0xFFFFFFu);
    call_routine(kSubmit, Ot + 12);
    model.fill(240, 160, 48, 32, VramModel::c15(0, 0xF8, 0));

    // One packet sent at once.
    set_word(Single, 0x03FFFFFFu);
    set_word(Single + 4, 0x60000000u | 0x00F8F8u);
    set_word(Single + 8, 260u | 20u << 16);
    set_word(Single + 12, 40u | 40u << 16);
    call_routine(kSendPacket, Single);
    model.fill(260, 20, 40, 40, VramModel::c15(0xF8, 0xF8, 0));

    EXPECT_EQ(call_routine(kDrawWait, 0), 0u);

    // Download of the copied block gives the pattern back.
    set_text(Rect, {200, 100, 32, 32});
    call_routine(kDownload, Rect, Back);
    call_routine(kDrawWait, 0);
    for (size_t k = 0; k < pattern.size(); ++k)
        ASSERT_EQ(half(Back + 2 * static_cast<uint32_t>(k)), pattern[k]) << k;

    std::vector<uint32_t> drawn(320 * 240);
    sw_render_display(drawn.data(), 320 * 4, 0, 0, 320, 240);
    const std::vector<uint32_t> want = model.picture(320, 240);
    const char* golden = "tests/data/game/gpu_library_vram.png";
    expect_matches_golden(want.data(), 320, 240, 320 * 4, golden, 0, 0.0);
    if (!std::getenv("TAMARIND_UPDATE_EXPECTED")) expect_matches_golden(drawn.data(), 320, 240, 320 * 4, golden, 0, 0.0);
}

}  // namespace
}  // namespace Tamarind::test
