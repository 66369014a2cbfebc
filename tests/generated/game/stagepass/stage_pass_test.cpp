// The stage pass on synthetic guest memory: the floor's layouts and its
// projection through the machine's geometry coprocessor, the stage part,
// sky, ground and panorama band, the ground shadows and the frame-area
// clears, the packets decoded from the ordering tables, and stage frames
// drawn by the software rasteriser and compared with golden pictures.
#include <random>

#include "stage_pass_machine.h"
#include "support/golden_image.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kLayout = 0x80053430u, kFloor = 0x80053814u, kStagePart = 0x800552B0u;
constexpr uint32_t kStagePass = 0x80055368u, kBand = 0x80055778u, kStrips = 0x800558F4u;
constexpr uint32_t kShadows = 0x80055AC8u, kClearRight = 0x8005604Cu, kClearBoth = 0x80056120u;
constexpr uint32_t kProjectOne = 0x8006263Cu, kProjectFour = 0x800628ECu;
constexpr uint32_t kRingIndex = 0x8009DCF0u, kRing = 0x800EB348u;

class StagePass : public StagePassMachine {
protected:
    struct Vertex {
        int16_t x, y, z;
        bool operator==(const Vertex&) const = default;
    };
    Vertex vertex(uint32_t n) const {
        return {static_cast<int16_t>(half(kVertices + 8 * n)), static_cast<int16_t>(half(kVertices + 8 * n + 2)),
                static_cast<int16_t>(half(kVertices + 8 * n + 4))};
    }
    std::vector<uint16_t> corners(uint32_t k) const {
        std::vector<uint16_t> out;
        for (uint32_t c = 0; c < 4; ++c) out.push_back(half(kCells + 80 * k + 72 + 2 * c));
        return out;
    }
    // Floor colours: checkered cells shading from front to back.
    void colour_floor() {
        for (uint32_t k = 0; k < 100; ++k)
            for (uint32_t b = 0; b < 2; ++b)
                for (uint32_t v = 0; v < 4; ++v) {
                    const uint32_t p = kCells + 80 * k + 36 * b + 4 + 8 * v;
                    const uint8_t lit = static_cast<uint8_t>(((k + k / 10) & 1) ? 0xC0 : 0x70);
                    set_byte(p, static_cast<uint8_t>(lit - 4 * v));
                    set_byte(p + 1, static_cast<uint8_t>(lit / 2 + (k % 10) * 8));
                    set_byte(p + 2, static_cast<uint8_t>(0x40 + (k / 10) * 10));
                }
    }
    void set_sky() {
        const uint8_t c[16] = {0x10, 0x20, 0x60, 0, 0x70, 0x90, 0xE0, 0, 0x50, 0x80, 0x30, 0, 0x20, 0x30, 0x10, 0};
        for (uint32_t i = 0; i < 16; ++i) set_byte(kSkyColours + i, c[i]);
    }
    // Logs the strip drawer's calls instead of running it.
    struct Strips {
        uint32_t packet, entry, y, scroll, first, rows;
        bool operator==(const Strips&) const = default;
    };
    void log_strips() {
        stub(kStrips, [this](CPUState& c) {
            const uint32_t sp = c.gpr[PSX_REG_SP];
            strips.push_back({c.gpr[PSX_REG_A0], c.gpr[PSX_REG_A1], c.gpr[PSX_REG_A2], c.gpr[PSX_REG_A3],
                              word(sp + 16), half(sp + 20)});
            c.gpr[PSX_REG_V0] = c.gpr[PSX_REG_A0] + 40;
        });
    }
    std::vector<Strips> strips;

    // The layouts take each cell's quotient by 20 or 10 with the
    // multiply-high, whose product of the last cell the unit keeps.
    void expect_last_quotient_product() const {
        const uint64_t p = static_cast<uint64_t>(99 * static_cast<int64_t>(0x66666667));
        EXPECT_EQ(ctx.lo, static_cast<uint32_t>(p));
        EXPECT_EQ(ctx.hi, static_cast<uint32_t>(p >> 32));
    }
};

// ---- Floor layout ----------------------------------------------------------------

TEST_F(StagePass, RingLayout) {
    set_word(kFlagWord, 1);
    for (uint32_t a = kCells; a < kCells + 8000; a += 4) set_word(a, 0xA5A5A5A5u);
    set_half(kVertices + 8 * 120, 0x1234);
    call_routine(kLayout);
    for (uint32_t n = 0; n < 20; ++n) EXPECT_EQ(vertex(n), (Vertex{0, 0, 0})) << n;
    EXPECT_EQ(vertex(20), (Vertex{1200, 0, 0}));
    EXPECT_EQ(vertex(25), (Vertex{0, 0, 1200})) << "sine 0x1000, cosine 0 at 1024";
    EXPECT_EQ(vertex(119).x, static_cast<int16_t>(5 * trig::cosine(3891) * 1200 / 4096));
    EXPECT_EQ(vertex(119).z, static_cast<int16_t>(5 * trig::sine(3891) * 1200 / 4096)) << "rounded toward zero";
    EXPECT_EQ(vertex(100), (Vertex{6000, 0, 0}));
    EXPECT_EQ(half(kVertices + 8 * 120), 0x1234) << "vertex 120 is left alone";
    EXPECT_EQ(corners(0), (std::vector<uint16_t>{0, 1, 20, 21}));
    EXPECT_EQ(corners(19), (std::vector<uint16_t>{19, 0, 39, 20}));
    EXPECT_EQ(corners(99), (std::vector<uint16_t>{99, 80, 119, 100}));
    expect_last_quotient_product();
    for (uint32_t k = 0; k < 100; ++k)
        for (uint32_t b = 0; b < 2; ++b) {
            const uint32_t p = kCells + 80 * k + 36 * b;
            ASSERT_EQ(ram[off(p + 3)], 8) << k;
            ASSERT_EQ(ram[off(p + 7)], 0x38) << k << " opaque whatever it held";
            ASSERT_EQ(ram[off(p + 4)], 0xA5) << "colours are left";
        }
}

TEST_F(StagePass, GridLayout) {
    set_word(kFlagWord, 0xFFFFFFFEu);
    call_routine(kLayout);
    EXPECT_EQ(vertex(0), (Vertex{-5000, 0, -7500}));
    EXPECT_EQ(vertex(10), (Vertex{5000, 0, -7500}));
    EXPECT_EQ(vertex(11), (Vertex{-5000, 0, -6000}));
    EXPECT_EQ(vertex(120), (Vertex{5000, 0, 7500}));
    EXPECT_EQ(corners(0), (std::vector<uint16_t>{0, 1, 11, 12}));
    EXPECT_EQ(corners(19), (std::vector<uint16_t>{20, 21, 31, 32}));
    EXPECT_EQ(corners(99), (std::vector<uint16_t>{108, 109, 119, 120}));
    expect_last_quotient_product();
    for (uint32_t k = 0; k < 100; ++k) EXPECT_EQ(word(kCells + 80 * k + 36 + 4) >> 24, 0x38u);
}

// ---- Floor drawing ---------------------------------------------------------------

TEST_F(StagePass, FloorProjectsAndLinksEveryCell) {
    call_routine(kLayout);
    set_word(kCameraWord, 0);
    call_routine(kFloor);
    const std::vector<Packet> got = entry_packets(entry_b(1));
    ASSERT_EQ(got.size(), 100u);
    EXPECT_EQ(got.front().at, kCells + 80 * 99) << "the last cell linked heads the entry";
    EXPECT_EQ(got.back().at, kCells);
    for (size_t i = 0; i < got.size(); ++i) {
        const uint32_t k = 99 - static_cast<uint32_t>(i);
        const std::vector<uint16_t> c = corners(k);
        for (uint32_t v = 0; v < 4; ++v) EXPECT_EQ(got[i].word(1 + 2 * v), word(kProjected + 4 * c[v])) << k;
    }
    // The vertex at the far edge projects as the coprocessor's own RTPS.
    gte_write_data(&ctx, 0, word(kVertices + 8 * 115));
    gte_write_data(&ctx, 1, word(kVertices + 8 * 115 + 4));
    gte_execute(&ctx, 0x180001u);
    EXPECT_EQ(word(kProjected + 4 * 115), gte_read_data(&ctx, 14));
    EXPECT_EQ(word(ctx.gpr[PSX_REG_SP] - 0x38 + 16), gte_read_ctrl(&ctx, 31)) << "the last vertex's flags";
}

TEST_F(StagePass, FloorErrorsCameraAndBuffer) {
    call_routine(kLayout);
    // Vertex 0 (-5000, 0, -7500) comes nearer than half the projection
    // distance once the floor is pushed toward the eye: a projection
    // error, so its y is 240.
    set_word(kViewMatrix + 0x1C, 6530);
    gte_write_ctrl(&ctx, 7, 6530);
    call_routine(kFloor);
    gte_write_data(&ctx, 0, word(kVertices));
    gte_write_data(&ctx, 1, word(kVertices + 4));
    gte_execute(&ctx, 0x180001u);
    ASSERT_TRUE(gte_read_ctrl(&ctx, 31) & 0x80000000u);
    EXPECT_EQ(half(kProjected), gte_read_data(&ctx, 14) & 0xFFFF) << "x is kept";
    EXPECT_EQ(half(kProjected + 2), 240);
    gte_write_data(&ctx, 0, word(kVertices + 8 * 60));
    gte_write_data(&ctx, 1, word(kVertices + 8 * 60 + 4));
    gte_execute(&ctx, 0x180001u);
    ASSERT_FALSE(gte_read_ctrl(&ctx, 31) & 0x80000000u);
    EXPECT_EQ(word(kProjected + 4 * 60), gte_read_data(&ctx, 14));

    // A camera word above 0 projects and links nothing; 0 and below draw.
    for (int32_t camera : {1, 0x7FFFFFFF, 0, -5}) {
        start_frame(0);
        set_word(kCameraWord, static_cast<uint32_t>(camera));
        set_word(kProjected, 0xDEADBEEFu);
        call_routine(kFloor);
        EXPECT_EQ(entry_packets(entry_b(1)).size(), camera > 0 ? 0u : 100u) << camera;
        EXPECT_EQ(word(kProjected) == 0xDEADBEEFu, camera > 0) << camera;
    }
    // Buffer 1 fills and links only the packets at cell + 36.
    const std::vector<uint8_t> before(ram + off(kCells), ram + off(kCells) + 8000);
    start_frame(1);
    clear_table(kHeaderB);
    call_routine(kFloor);
    EXPECT_EQ(entry_packets(entry_b(1, 1)).size(), 100u);
    EXPECT_EQ(entry_packets(entry_b(1, 0)).size(), 0u);
    for (uint32_t k = 0; k < 100; ++k)
        for (uint32_t i = 0; i < 36; ++i) ASSERT_EQ(ram[off(kCells + 80 * k + i)], before[80 * k + i]) << k;
}

// ---- Stage part and stage pass -----------------------------------------------------

TEST_F(StagePass, StagePartPaths) {
    struct Case {
        uint32_t flags, selector;
        std::vector<uint32_t> routines;
    } cases[] = {
        {0x400, 4, {kNodeUpdate, kModelDraw, kStageGeometry}},
        {0x400, 3, {kNodeUpdate, kModelDraw}},
        {0x0, 4, {}},
        {0x200, 4, {}},
        {0x600, 4, {}},
    };
    for (const Case& c : cases) {
        for (uint32_t routine : {kStagePart, kStagePass}) {
            calls.clear();
            start_frame(1);
            set_word(kFlagWord, c.flags | 0x100);
            set_word(kSelector, c.selector);
            for (uint32_t i = 0; i < 5; ++i) gte_write_ctrl(&ctx, i, 0);
            call_routine(routine);
            std::vector<uint32_t> got;
            for (const Call& k : calls) got.push_back(k.routine);
            EXPECT_EQ(got, c.routines) << std::hex << routine << " flags " << c.flags;
            if (!calls.empty()) {
                EXPECT_EQ(calls[0].a0, 0x800CE3A0u);
            }
            if (calls.size() > 1) {
                EXPECT_EQ(calls[1], (Call{kModelDraw, 0x800CE520u, kHeaderB + 20, 6, 0}));
            }
            // Without the node path the view block's rotation is loaded.
            EXPECT_EQ(gte_read_ctrl(&ctx, 0) == word(kViewMatrix), c.routines.empty()) << c.flags;
        }
    }
}

TEST_F(StagePass, FullScreenBackdropOnly) {
    call_routine(kLayout);
    set_word(kFlagWord, 0x200);
    call_routine(kStagePass);
    EXPECT_EQ(packets_built(), 36u);
    EXPECT_EQ(entry_packets(entry_b(1)).size(), 100u) << "the floor is drawn first";
    const std::vector<Packet> back = entry_packets(entry_b(255));
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].words[0], 0x38000000u);
    EXPECT_EQ(back[0].words[4], 0x00C00000u) << "blue 192 at the bottom";
    EXPECT_TRUE(entry_packets(entry_b(254)).empty());
}

TEST_F(StagePass, HorizonVectorAndDistance) {
    struct Projection {
        int16_t x, y, z;
        uint32_t point, cue, flags;
    };
    std::vector<Projection> seen;
    int16_t answer_y = 0;
    stub(kProjectOne, [&](CPUState& c) {
        const uint32_t v = c.gpr[PSX_REG_A0];
        seen.push_back({static_cast<int16_t>(half(v)), static_cast<int16_t>(half(v + 2)),
                        static_cast<int16_t>(half(v + 4)), c.gpr[PSX_REG_A1], c.gpr[PSX_REG_A2], c.gpr[PSX_REG_A3]});
        set_word(c.gpr[PSX_REG_A1], static_cast<uint32_t>(static_cast<uint16_t>(answer_y)) << 16 | 77);
        set_word(c.gpr[PSX_REG_A2], 0x1111);
        set_word(c.gpr[PSX_REG_A3], 0x2222);
    });
    struct Case {
        uint32_t flags, selector;
        int32_t yaw;
        int16_t x, z;
    } cases[] = {
        {0x100, 0, 0, 0, 10000},     {0x101, 2, 0, 0, 10000},     {0x101, 1, 0, 0, 8000},
        {0x100, 1, 1024, -10000, 0}, {0x101, 3, 1024, -8000, 0},  {0x100, 0, 4096, 0, 10000},
        {0x100, 0, 512, -7070, 7070}, {0x100, 0, -512, 7069, 7070},  // rounded, then truncated
    };
    for (const Case& c : cases) {
        seen.clear();
        start_frame(0);
        set_word(kFlagWord, c.flags);
        set_word(kSelector, c.selector);
        set_word(kYaw, static_cast<uint32_t>(c.yaw));
        call_routine(kStagePass);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].x, c.x) << c.yaw << " " << c.flags;
        EXPECT_EQ(seen[0].y, 0);
        EXPECT_EQ(seen[0].z, c.z) << c.yaw << " " << c.flags;
        EXPECT_EQ(seen[0].cue, seen[0].flags) << "depth cue and flags share a word";
        EXPECT_EQ(seen[0].point + 4, seen[0].cue);
    }
    // The horizon's y bounds the sky and ground; 304 at most.
    struct Horizon {
        int16_t projected, horizon, top;
    } horizons[] = {{500, 304, 0}, {304, 304, 0}, {65, 65, 0}, {64, 64, 0}, {10, 10, -54}, {-300, -300, -364}};
    for (const Horizon& h : horizons) {
        start_frame(0);
        set_word(kFlagWord, 0x100);
        answer_y = h.projected;
        call_routine(kStagePass);
        EXPECT_EQ(packets_built(), 72u) << "bit 8: no band";
        const std::vector<Packet> back = entry_packets(entry_b(255));
        ASSERT_EQ(back.size(), 2u);
        const Packet& ground = back[0];
        const Packet& sky = back[1];
        EXPECT_EQ(sky.at, kPacketArea0);
        EXPECT_EQ(sky.y(0, 2), h.top) << h.projected;
        EXPECT_EQ(sky.y(1, 2), h.top);
        EXPECT_EQ(sky.y(2, 2), h.horizon);
        EXPECT_EQ(sky.x(1, 2), 512);
        EXPECT_EQ(ground.y(0, 2), h.horizon) << h.projected;
        EXPECT_EQ(ground.y(3, 2), 240);
        EXPECT_TRUE(entry_packets(entry_b(254)).empty());
    }
}

TEST_F(StagePass, SkyAndGroundColoursAndTheBand) {
    set_sky();
    log_strips();
    set_word(kFlagWord, 0);
    call_routine(kStagePass);
    const std::vector<Packet> back = entry_packets(entry_b(255));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[1].words[0], 0x38602010u);
    EXPECT_EQ(back[1].words[2] & 0xFFFFFFu, 0x602010u);
    EXPECT_EQ(back[1].words[4] & 0xFFFFFFu, 0xE09070u);
    EXPECT_EQ(back[1].words[6] & 0xFFFFFFu, 0xE09070u);
    EXPECT_EQ(back[0].words[0], 0x38308050u);
    EXPECT_EQ(back[0].words[6] & 0xFFFFFFu, 0x103020u);
    ASSERT_EQ(strips.size(), 1u);
    const int16_t horizon = back[0].y(0, 2);
    EXPECT_EQ(strips[0], (Strips{kPacketArea0 + 72, entry_b(254), static_cast<uint32_t>(horizon - 63), 0, 0, 63}));
    EXPECT_EQ(word(kFreePacketWord), kPacketArea0 + 72 + 40) << "the band's packets";
}

// ---- Panorama band ---------------------------------------------------------------------

TEST_F(StagePass, BandRowsAndRipple) {
    log_strips();
    set_word(kYaw, static_cast<uint32_t>(-300));
    call_routine(kBand, 100);
    ASSERT_EQ(strips.size(), 1u);
    EXPECT_EQ(strips[0], (Strips{kPacketArea0, entry_b(254), 37, 150, 0, 63}));
    EXPECT_EQ(packets_built(), 40u);

    strips.clear();
    start_frame(0);
    set_word(kFlagWord, 0x10000);
    set_word(kFrameWord, 5);
    set_word(kYaw, 4096);
    call_routine(kBand, 200);
    ASSERT_EQ(strips.size(), 16u);
    EXPECT_EQ(strips[0], (Strips{kPacketArea0, entry_b(254), 137, static_cast<uint32_t>(-2048), 0, 48}));
    for (uint32_t i = 0; i < 15; ++i) {
        const int32_t s = trig::sine(static_cast<int32_t>(64 * 5 + 400 * i));
        const int32_t d = (s * static_cast<int32_t>(i / 3)) >> 12;
        EXPECT_EQ(strips[1 + i], (Strips{kPacketArea0 + 40 * (1 + i), entry_b(254), 185 + i,
                                         static_cast<uint32_t>(-2048 + d), 48 + i, 1}))
            << i;
    }
    EXPECT_EQ(strips[1].scroll, static_cast<uint32_t>(-2048)) << "rows 48..50 never move";
    EXPECT_EQ(packets_built(), 16u * 40);
}

TEST_F(StagePass, StripsAcrossTheScreen) {
    struct Case {
        uint32_t scroll, first, rows;
        uint8_t mode;
        uint32_t frame;
        std::vector<int16_t> edges;  // left x of each strip, then the last right x
        uint8_t band_row;            // of the first strip
        uint8_t u0;
    } cases[] = {
        {0, 0, 63, 0, 0, {0, 255, 510, 765}, 0, 0},
        {127, 0, 63, 0, 0, {0, 1, 256, 511, 766}, 0, 127},
        {0x180 + 5, 10, 1, 0, 0, {0, 245, 500, 755}, 0xC0 + 10, 5},
        {0x100, 60, 48, 0, 0, {0, 255, 510, 765}, 0x80 + 60, 0},
        {0xFFC, 0, 63, 6, 9, {0, 3, 258, 513}, 0xC0, 126},  // (9 >> 2) + 0xFFC = 0xFFE
    };
    for (const Case& c : cases) {
        start_frame(0);
        set_byte(kPanoramaMode, c.mode);
        set_word(kFrameWord, c.frame);
        stack_arg(16, c.first);
        stack_arg(20, 0xABCD0000u | c.rows);
        const uint32_t end = call_routine(kStrips, kPacketArea0, entry_b(254), 100, c.scroll);
        const std::vector<Packet> got = entry_packets(entry_b(254));
        ASSERT_EQ(got.size(), c.edges.size() - 1) << c.scroll;
        EXPECT_EQ(end, kPacketArea0 + 40 * got.size());
        for (size_t i = 0; i < got.size(); ++i) {
            const Packet& p = got[got.size() - 1 - i];
            EXPECT_EQ(p.code(), c.mode == 6 ? 0x2E : 0x2C) << c.scroll;
            EXPECT_EQ(p.words[0] & 0xFFFFFFu, 0x808080u);
            EXPECT_EQ(p.x(0, 2), c.edges[i]) << c.scroll << " strip " << i;
            EXPECT_EQ(p.x(1, 2), c.edges[i + 1]);
            EXPECT_EQ(p.y(0, 2), 100);
            EXPECT_EQ(p.y(2, 2), static_cast<int16_t>(100 + c.rows));
            const uint8_t row = static_cast<uint8_t>(c.band_row + 64 * i);
            EXPECT_EQ(p.words[2] & 0xFFFFu, (i == 0 ? c.u0 : 0u) | row << 8) << c.scroll << " strip " << i;
            EXPECT_EQ(p.words[2] >> 16, row <= 127 ? 0x7FC0u : 0x7F80u) << "palette row 511 or 510";
            EXPECT_EQ(p.words[4] & 0xFFFFu, 0x80u | row << 8);
            EXPECT_EQ(p.words[4] >> 16, 0xBAu) << "8-bit page (640, 256), rate 1";
            EXPECT_EQ((p.words[6] >> 8) & 0xFFu, static_cast<uint8_t>(row + c.rows)) << "wraps in 8 bits";
        }
    }
}

// ---- Ground shadows -------------------------------------------------------------------

TEST_F(StagePass, ShadowsOfRecordsInUse) {
    call_routine(kShadows);
    EXPECT_EQ(word(kFreePacketWord), kPacketArea0) << "none qualifying";
    EXPECT_TRUE(entry_packets(entry_b(0)).empty());

    std::vector<std::vector<int16_t>> vectors;
    bool fail_next = false;
    stub(kProjectFour, [&](CPUState& c) {
        std::vector<int16_t> v;
        const uint32_t sp = c.gpr[PSX_REG_SP];
        for (uint32_t a : {c.gpr[PSX_REG_A0], c.gpr[PSX_REG_A1], c.gpr[PSX_REG_A2], c.gpr[PSX_REG_A3]})
            for (uint32_t k = 0; k < 3; ++k) v.push_back(static_cast<int16_t>(half(a + 2 * k)));
        vectors.push_back(v);
        for (uint32_t k = 0; k < 4; ++k) set_word(word(sp + 16 + 4 * k), 0x00100020u * (k + 1));
        set_word(word(sp + 36), fail_next ? 0x80000000u : 0x1000u);
        fail_next = false;
    });
    set_record(0, 100, 200, 0xFF);
    set_record(2, 0x12345, -0x10000 - 7, 1);
    set_record(5, 0, 0, 3);
    set_word(kRecords + 0x80 * 5 + 0x48, 1);  // left out of contact and shadows
    set_record(7, 0, 0, 0);                   // no display byte
    set_record(9, 0, 0, 2);
    set_word(kRecords + 0x80 * 9 + 0x54, 0);  // not in use
    set_record(51, -40, 40, 10);
    call_routine(kShadows);
    ASSERT_EQ(vectors.size(), 3u);
    EXPECT_EQ(vectors[0], (std::vector<int16_t>{-410, 0, -310, 610, 0, -310, -410, 0, 710, 610, 0, 710}))
        << "display byte 0xFF: half-width 510";
    EXPECT_EQ(vectors[1], (std::vector<int16_t>{0x2343, 0, -9, 0x2347, 0, -9, 0x2343, 0, -5, 0x2347, 0, -5}))
        << "low halfwords only";
    EXPECT_EQ(vectors[2][0], -60);
    const std::vector<Packet> got = entry_packets(entry_b(0));
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(packets_built(), 120u);
    const Packet& first = got.back();
    EXPECT_EQ(first.at, kPacketArea0);
    EXPECT_EQ(first.code(), 0x2F);
    EXPECT_EQ(first.words[1], 0x00100020u);
    EXPECT_EQ(first.words[7], 0x00400080u);
    EXPECT_EQ(first.words[2], 0x3C500000u) << "palette (256, 241), texel (0, 0)";
    EXPECT_EQ(first.words[4], 0x0058001Fu);
    EXPECT_EQ(first.words[6] & 0xFFFF, 0x1F00u);
    EXPECT_EQ(first.words[8] & 0xFFFF, 0x1F1Fu);

    // A square the coprocessor cannot project is not linked; the next
    // record is built over it.
    start_frame(0);
    vectors.clear();
    fail_next = true;
    call_routine(kShadows);
    ASSERT_EQ(vectors.size(), 3u);
    const std::vector<Packet> after = entry_packets(entry_b(0));
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after.back().at, kPacketArea0) << "record 2's shadow took record 0's place";
    EXPECT_EQ(packets_built(), 80u);
}

// ---- Frame-area clears ---------------------------------------------------------------

TEST_F(StagePass, ClearRequests) {
    struct Case {
        uint32_t routine, x;
        int16_t index;
        std::vector<Fill> fills;
        uint16_t index_after;
    } cases[] = {
        {kClearBoth, 0, 0, {{0, 0, 512, 240, kRing, 0, 0, 0}, {0, 256, 512, 240, kRing + 8, 0, 0, 0}}, 2},
        {kClearBoth, 0, 31, {{0, 0, 512, 240, kRing + 248, 0, 0, 0}, {0, 256, 512, 240, kRing, 0, 0, 0}}, 1},
        {kClearRight, 0, 5, {{0, 0, 512, 240, kRing + 40, 0, 0, 0}, {0, 256, 512, 240, kRing + 48, 0, 0, 0}}, 7},
        {kClearRight, 0x140, 3,
         {{0x140, 0, 0xC0, 0xF0, kRing + 24, 0, 0, 0}, {0x140, 0x100, 0xC0, 0xF0, kRing + 32, 0, 0, 0}}, 5},
        {kClearRight, 600, 30, {{600, 0, -88, 240, kRing + 240, 0, 0, 0}, {600, 256, -88, 240, kRing + 248, 0, 0, 0}}, 0},
    };
    for (const Case& c : cases) {
        fills.clear();
        set_half(kRingIndex, static_cast<uint16_t>(c.index));
        call_routine(c.routine, c.x, 0x11, 0x22, 0x33);
        EXPECT_EQ(fills, c.fills) << std::hex << c.routine << " " << c.x << " " << c.index;
        EXPECT_EQ(half(kRingIndex), c.index_after);
    }
    // Two whole clears take four slots.
    fills.clear();
    set_half(kRingIndex, 29);
    call_routine(kClearBoth);
    call_routine(kClearBoth);
    ASSERT_EQ(fills.size(), 4u);
    EXPECT_EQ(fills[3].slot, kRing + 8 * 0);
    EXPECT_EQ(half(kRingIndex), 1u);
}

// ---- Resuming at every check ----------------------------------------------------------

TEST_F(StagePass, EveryCheckResumesToTheSameResult) {
    call_routine(kLayout);
    set_sky();
    set_record(0, 100, 200, 0x30);
    set_record(3, -900, 1200, 0x50);
    set_word(kFlagWord, 0x10000);
    set_word(kFrameWord, 21);
    set_word(kYaw, 333);
    set_byte(kPanoramaMode, 6);
    set_word(kCameraWord, 0);
    struct Case {
        uint32_t routine, flags, a0, s10, s14;
    } cases[] = {
        {kLayout, 1, 0, 0, 0},          {kLayout, 0, 0, 0, 0},        {kFloor, 0, 0, 0, 0},
        {kStagePart, 0x400, 0, 0, 0},   {kStagePart, 0, 0, 0, 0},     {kStagePass, 0x10400, 0, 0, 0},
        {kStagePass, 0x200, 0, 0, 0},   {kBand, 0x10000, 90, 0, 0},   {kBand, 0, 90, 0, 0},
        {kShadows, 0, 0, 0, 0},         {kClearBoth, 0, 0, 0, 0},     {kClearRight, 0, 0x140, 0, 0},
        {kStrips, 0, kPacketArea0, 7, 30},
    };
    set_word(kSelector, 4);
    const std::vector<uint8_t> base(ram, ram + 0x200000);
    auto prepare = [&](const Case& c) {
        set_view(0);
        std::copy(base.begin(), base.end(), ram);
        set_word(kFlagWord, c.flags);
        calls.clear();
        fills.clear();
        stack_arg(0x10, c.s10);
        stack_arg(0x14, c.s14);
    };
    for (const Case& c : cases) {
        prepare(c);
        const uint32_t a1 = c.routine == kStrips ? entry_b(254) : 0;
        const uint32_t a3 = c.routine == kStrips ? 0x155u : 0;
        const uint32_t v0 = call_routine(c.routine, c.a0, a1, 80, a3);
        const std::vector<uint8_t> plain(ram, ram + 0x200000);
        const std::vector<Call> plain_calls = calls;
        const std::vector<Fill> plain_fills = fills;
        prepare(c);
        const SwitchedCall s = switching_call(c.routine, c.a0, a1, 80, a3);
        ASSERT_TRUE(s.returned) << std::hex << c.routine << " " << s.fatal;
        EXPECT_FALSE(s.switches.empty()) << std::hex << c.routine;
        EXPECT_EQ(ctx.gpr[PSX_REG_V0], v0) << std::hex << c.routine;
        EXPECT_EQ(calls, plain_calls) << std::hex << c.routine;
        EXPECT_EQ(fills, plain_fills) << std::hex << c.routine;
        size_t differing = 0;
        for (uint32_t a = 0x10000; a < 0x200000; ++a) differing += plain[a] != ram[a];
        EXPECT_EQ(differing, 0u) << std::hex << c.routine;
    }
}

// ---- Random data ---------------------------------------------------------------------

// Random bytes in the records, cells, vertex table and words the stage pass
// reads: whatever it builds stays guest memory, and the host never faults.
TEST_F(StagePass, RandomDataNeverFaultsTheHost) {
    std::mt19937 rng(0x6262);
    auto scramble = [&](uint32_t at, uint32_t n) {
        for (uint32_t i = 0; i < n; ++i) set_byte(at + i, static_cast<uint8_t>(rng()));
    };
    const uint32_t routines[] = {kLayout, kFloor, kStagePart, kStagePass, kBand, kShadows, kClearBoth, kClearRight};
    for (int round = 0; round < 8; ++round) {
        scramble(kRecords, 52 * 0x80);
        scramble(kCells, 8000);
        scramble(kVertices, 121 * 8);
        scramble(0x800DB0E0u, 0x20);
        scramble(kCameraWord, 0x24);
        scramble(kRingIndex, 2);
        scramble(kRing, 256);
        set_byte(kPanoramaMode, static_cast<uint8_t>(rng()));
        set_word(kFrameWord, rng());
        for (uint32_t r : routines) {
            start_frame(static_cast<uint32_t>(rng() & 1));
            for (uint32_t k = 0; k < 6; ++k) stack_arg(0x10 + 4 * k, rng());
            call_routine(r, rng(), rng(), rng(), rng());
            EXPECT_LE(packets_built(word(kBufferWord)), 52u * 40 + 72 + 20 * 40) << std::hex << r;
        }
    }
}

// ---- Pictures ---------------------------------------------------------------------------

// The stage frames: the floor (grid or rings) under the sky, ground and
// panorama band, with the shadows of a few records.
TEST_F(StagePass, StagePictures) {
    struct Case {
        uint32_t flags;
        int32_t yaw;
        const char* name;
    } cases[] = {{0x0, 0, "stage_grid_floor"}, {0x10001, 300, "stage_ring_floor"}};
    for (const Case& c : cases) {
        start_frame(0);
        prepare_screen();
        set_view(0);
        set_word(kFlagWord, c.flags);
        set_word(kYaw, static_cast<uint32_t>(c.yaw));
        set_word(kFrameWord, 12);
        set_word(kCameraWord, 0);
        call_routine(kLayout);
        colour_floor();
        set_sky();
        set_record(0, -2000, -1500, 0xFF);
        set_record(1, 2500, 0, 0xC0);
        set_record(4, 0, 3000, 0xE0);
        set_record(20, -1000, 5000, 0xA0);
        call_routine(kStagePass);
        call_routine(kShadows);
        const std::vector<uint32_t> drawn = draw_screen();
        expect_matches_golden(drawn.data(), 512, 240, 512 * 4, std::string("tests/data/game/") + c.name + ".png", 0,
                              0.0);
    }
}

}  // namespace
}  // namespace Tamarind::test
