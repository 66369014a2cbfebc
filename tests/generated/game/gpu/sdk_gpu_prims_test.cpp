// The graphics library's words, packets and records: the environment
// command words and port primitives, texture-page and palette words, the
// links into ordering tables, the command-byte bits and the packet merge,
// the 23 primitive initialisers, the drawing-state dumps, the environment
// record initialisers, the texture and palette uploads, and one frame of
// every primitive kind drawn through the library by the software
// rasteriser, compared with the same primitives sent straight to the GPU
// and with a golden picture.
#include <cstdlib>

#include "gpu_machine.h"
#include "support/golden_image.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kTypeQuery = 0x80059BD8u;
constexpr uint32_t kAreaBottomRight = 0x8005ADA4u, kOffsetWord = 0x8005AE70u, kWindowWord = 0x8005AEB8u;
constexpr uint32_t kMirrorX = 0x8005AF3Cu, kStatusWord = 0x8005AFF8u, kControl = 0x8005B808u;
constexpr uint32_t kControlShadow = 0x8005B834u, kCpuWords = 0x8005B84Cu, kGpuInfo = 0x8005B8E8u;
constexpr uint32_t kTpage = 0x8005C484u, kClut = 0x8005C54Cu, kLink = 0x8005C6ACu, kLinkRun = 0x8005C6E8u;
constexpr uint32_t kSetLink = 0x8005C724u, kEndList = 0x8005C748u, kNext = 0x8005C674u, kIsEnd = 0x8005C690u;
constexpr uint32_t kSemi = 0x8005C760u, kRaw = 0x8005C788u, kMerge = 0x8005C9B4u;
constexpr uint32_t kTpageDump = 0x8005C564u, kClutDump = 0x8005C634u, kDrawEnvDump = 0x8005C9ECu;
constexpr uint32_t kDispEnvDump = 0x8005CB6Cu, kTextureUpload = 0x8005CC18u, kPaletteUpload = 0x8005CD04u;
constexpr uint32_t kDrawEnvInit = 0x8005CD6Cu, kDispEnvInit = 0x8005CE2Cu;
constexpr uint32_t kUploadRect = 0x80059F18u, kFillRect = 0x80059E84u, kDrawWait = 0x80059CF0u;
constexpr uint32_t kOtReverse = 0x8005A15Cu, kSubmit = 0x8005A254u, kDrawEnvSet = 0x8005A2C8u;
constexpr uint32_t kTypeByte = 0x80096568u, kMirrorFlag = 0x8009656Bu;
constexpr uint32_t kP = 0x80140000u, kQ = 0x80140100u, kR = 0x80140200u;

class GameGpuWords : public GameGpu {
protected:
    // The GPU type answered by the library's type query, counting the asks.
    void answer_type(uint32_t type) {
        set_byte(kTypeByte, static_cast<uint8_t>(type));
        stub(kTypeQuery, [this, type](CPUState& c) {
            ++type_queries;
            c.gpr[PSX_REG_V0] = type;
        });
        type_queries = 0;
    }
    // The caller's stack word at sp + offset (arguments past a3).
    void set_stack_arg(uint32_t offset, uint32_t v) { set_word(ctx.gpr[PSX_REG_SP] + offset, v); }
    int type_queries = 0;
};

TEST_F(GameGpuWords, EnvironmentWordsByGpuType) {
    struct Case {
        uint8_t type, mirror;
        uint32_t routine, a0, a1, want;
    } cases[] = {
        {0, 0, kAreaBottomRight, static_cast<uint32_t>(-5), 600, 0xE4000000u | 511u << 10},
        {2, 0, kAreaBottomRight, 2000, 3, 0xE4000000u | 3u << 12 | 1023u},
        {3, 0, kAreaBottomRight, 0x12345, 7, 0xE4000000u | 7u << 10 | 1023u},  // the low half, signed
        {0, 0, kOffsetWord, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xE5000000u | 0x3FF800u | 0x7FFu},
        {1, 0, kOffsetWord, 0xFFFFFFFFu, 2, 0xE5000000u | 2u << 12 | 0xFFFu},
        {3, 0, kOffsetWord, 3000, 1500, 0xE5000000u | (1500u << 11 & 0x3FF800u) | (3000u & 0x7FFu)},
        {2, 1, kMirrorX, 100, 64, 892},
        {1, 1, kMirrorX, 100, 64, 860},
        {2, 0, kMirrorX, 101, 64, 50},
        {2, 0, kMirrorX, static_cast<uint32_t>(-101), 64, static_cast<uint32_t>(-50)},
        {3, 1, kMirrorX, 100, 64, 100},
    };
    for (const Case& c : cases) {
        set_byte(kTypeByte, c.type);
        set_byte(kMirrorFlag, c.mirror);
        uint32_t a0 = c.a0;
        if (c.routine == kMirrorX) {
            set_text(kR, {static_cast<int>(c.a0), 0, static_cast<int>(c.a1), 8});
            a0 = kR;
        }
        EXPECT_EQ(call_routine(c.routine, a0, c.a1), c.want) << std::hex << c.routine << " " << c.a0;
    }

    // Texture window: offsets from the low bytes of x and y, masks from the
    // negated sizes.
    struct Window {
        std::vector<int> rect;
        uint32_t want;
    } windows[] = {
        {{0, 0, 8, 0}, 0xE2000000u | 31u},
        {{0, 0, 0, 0}, 0xE2000000u},
        {{0, 0, 256, 0}, 0xE2000000u},
        {{0x1F8, 0, 0, 0}, 0xE2000000u | 31u << 10},
        {{0, 0x38, 0, 16}, 0xE2000000u | 7u << 15 | 30u << 5},
    };
    for (const Window& w : windows) {
        set_text(kR, w.rect);
        EXPECT_EQ(call_routine(kWindowWord, kR), w.want) << w.rect[0] << " " << w.rect[2];
    }
    EXPECT_EQ(call_routine(kWindowWord, 0), 0u);
}

TEST_F(GameGpuWords, PortPrimitives) {
    // The control shadow keeps the low byte per command number.
    EXPECT_EQ(call_routine(kControl, 0x08123456u), 8u);
    EXPECT_EQ(g_gp1, (std::vector<uint32_t>{0x08123456u}));
    EXPECT_EQ(call_routine(kControlShadow, 8), 0x56u);
    call_routine(kControl, 0x08000001u);
    EXPECT_EQ(call_routine(kControlShadow, 8), 0x01u);
    EXPECT_EQ(call_routine(kControlShadow, 7), 0u);

    // Words by the CPU: DMA off first, then the count (none for 0 or less).
    for (uint32_t i = 0; i < 3; ++i) set_word(kP + 4 * i, 0x00000100u + i);  // GP0 no-operations
    for (uint32_t count : {0u, 3u, 0xFFFFFFFFu}) {
        clear_logs();
        EXPECT_EQ(call_routine(kCpuWords, kP, count), 0u);
        EXPECT_EQ(g_gp1, (std::vector<uint32_t>{0x04000000u}));
        std::vector<uint32_t> want;
        for (uint32_t i = 0; i < (count == 3 ? 3u : 0u); ++i) want.push_back(0x100u + i);
        EXPECT_EQ(stores_to(kGp0Port), want) << count;
    }

    // Status and information words through stand-in ports: the answer's
    // top byte cleared.
    set_word(0x80096638u, kGp0Stand);
    set_word(0x8009663Cu, kGp1Sink);
    set_word(kGp0Stand, 0xAB123456u);
    set_word(kGp1Sink, 0x1C2B3A49u);
    clear_logs();
    EXPECT_EQ(call_routine(kGpuInfo, 5), 0x123456u);
    EXPECT_EQ(g_gp1, (std::vector<uint32_t>{0x10000005u}));
    EXPECT_EQ(call_routine(kStatusWord), 0x1C2B3A49u);
}

TEST_F(GameGpuWords, TexturePageAndPaletteWords) {
    struct Case {
        uint32_t type, colour, semi, x, y, want;
        int queries;
    } cases[] = {
        {3, 2, 1, 640, 256, 0x013A, 2},
        {0, 2, 1, 640, 256, 0x013A, 2},
        {1, 2, 1, 640, 256, 0x04AA, 1},
        {2, 2, 1, 640, 256, 0x04AA, 2},
        {3, 0, 0, 0, 512, 0x0800, 2},  // bit 11, not bit 4
        {1, 0, 0, 0, 512, 0x0040, 1},
        {3, 1, 3, 1023, 0, 0x00EF, 2},
        {3, 0, 0, 63, 255, 0, 2},  // below a page boundary: truncated
        {3, 0, 0, static_cast<uint32_t>(-64), 0, 0x000F, 2},
        {3, 7, 7, 0, 0, 0x01E0, 2},  // modes past their fields are masked
    };
    for (const Case& c : cases) {
        answer_type(c.type);
        EXPECT_EQ(call_routine(kTpage, c.colour, c.semi, c.x, c.y), c.want) << c.type << " " << c.x << " " << c.y;
        EXPECT_EQ(type_queries, c.queries);
    }

    struct Clut {
        uint32_t x, y, want, a0;
    } cluts[] = {
        {0x3F0, 481, 0x787F, 0x3F},
        {15, 0, 0, 0},
        {0x10, 0x400, 0x0001, 1},  // y bits above bit 9 are lost
        {static_cast<uint32_t>(-16), 0, 0x003F, 0x3F},
    };
    for (const Clut& c : cluts) {
        EXPECT_EQ(call_routine(kClut, c.x, c.y), c.want) << c.x;
        EXPECT_EQ(ctx.gpr[PSX_REG_A0], c.a0) << "x's field stays in a0";
    }
}

TEST_F(GameGpuWords, LinksKeepEveryTopByte) {
    constexpr uint32_t kEntry = 0x80141000u;
    const uint32_t packets[3] = {0x80142000u, 0x80142100u, 0x80142200u};
    const uint32_t lengths[3] = {4, 7, 9};
    set_word(kEntry, 0x5AFFFFFFu);  // an entry whose top byte is not 0
    for (uint32_t i = 0; i < 3; ++i) {
        set_word(packets[i], lengths[i] << 24 | 0x123456u);
        EXPECT_EQ(call_routine(kLink, kEntry, packets[i]), 0x5A000000u | (packets[i] & 0xFFFFFFu));
        EXPECT_EQ(ctx.gpr[PSX_REG_V1], word(packets[i]));
        EXPECT_EQ(ctx.gpr[PSX_REG_A1], packets[i] & 0xFFFFFFu);
        EXPECT_EQ(ctx.gpr[PSX_REG_A2], 0x00FFFFFFu) << "the masks are left in a2 and a3";
        EXPECT_EQ(ctx.gpr[PSX_REG_A3], 0xFF000000u);
    }
    // entry -> P3 -> P2 -> P1 -> end, each length kept.
    EXPECT_EQ(word(kEntry), 0x5A000000u | (packets[2] & 0xFFFFFFu));
    EXPECT_EQ(word(packets[2]), 9u << 24 | (packets[1] & 0xFFFFFFu));
    EXPECT_EQ(word(packets[1]), 7u << 24 | (packets[0] & 0xFFFFFFu));
    EXPECT_EQ(word(packets[0]), 4u << 24 | 0xFFFFFFu);

    // A chained run at the head: its last packet takes the old list.
    constexpr uint32_t kFirst = 0x80143000u, kLast = 0x80143100u;
    set_word(kFirst, 3u << 24 | (kLast & 0xFFFFFFu));
    set_word(kLast, 2u << 24 | 0xABCDEFu);
    EXPECT_EQ(call_routine(kLinkRun, kEntry, kFirst, kLast), 0x5A000000u | (kFirst & 0xFFFFFFu));
    EXPECT_EQ(word(kLast), 2u << 24 | (packets[2] & 0xFFFFFFu));
    EXPECT_EQ(word(kFirst), 3u << 24 | (kLast & 0xFFFFFFu));

    // Link set, list end, next packet, end test.
    set_word(kP, 0x03FFFFFFu);
    EXPECT_EQ(call_routine(kSetLink, kP, 0x80123456u), 0x03123456u);
    EXPECT_EQ(word(kP), 0x03123456u);
    EXPECT_EQ(call_routine(kNext, kP), 0x80123456u);
    EXPECT_EQ(ctx.gpr[PSX_REG_V1], 0x80000000u);
    EXPECT_EQ(call_routine(kIsEnd, kP), 0u);
    EXPECT_EQ(call_routine(kEndList, kP), 0x03FFFFFFu);
    EXPECT_EQ(call_routine(kIsEnd, kP), 1u);
    EXPECT_EQ(ctx.gpr[PSX_REG_V1], 0x00FFFFFFu);
}

TEST_F(GameGpuWords, CommandBitsAndMerge) {
    set_word(kP + 4, 0x2C112233u);
    EXPECT_EQ(call_routine(kSemi, kP, 7), 0x2Eu) << "any nonzero flag";
    EXPECT_EQ(call_routine(kSemi, kP, 1), 0x2Eu);
    EXPECT_EQ(call_routine(kRaw, kP, 1), 0x2Fu);
    EXPECT_EQ(call_routine(kSemi, kP, 0), 0x2Du);
    EXPECT_EQ(call_routine(kRaw, kP, 0), 0x2Cu);
    EXPECT_EQ(word(kP + 4), 0x2C112233u) << "the colour bytes untouched";

    struct Case {
        uint8_t a, b;
        uint32_t result;
    } cases[] = {{20, 11, 0}, {20, 12, 0xFFFFFFFFu}, {0, 0, 0}};
    for (const Case& c : cases) {
        set_word(kP, static_cast<uint32_t>(c.a) << 24 | 0x00ABCDu);
        set_word(kQ, static_cast<uint32_t>(c.b) << 24 | 0x00FFFFu);
        EXPECT_EQ(call_routine(kMerge, kP, kQ), c.result);
        if (c.result == 0) {
            EXPECT_EQ(word(kP), static_cast<uint32_t>(c.a + c.b + 1) << 24 | 0x00ABCDu) << "a's link stays";
            EXPECT_EQ(word(kQ), 0u) << "b's tag a GPU no-operation";
        } else {
            EXPECT_EQ(word(kP), static_cast<uint32_t>(c.a) << 24 | 0x00ABCDu);
            EXPECT_EQ(word(kQ), static_cast<uint32_t>(c.b) << 24 | 0x00FFFFu);
        }
    }
}

// The initialisers, with the published GP0 command of each kind.
struct Kind {
    uint32_t routine, length, code, extra_offset, extra;
};
constexpr Kind kKinds[23] = {
    {0x8005C7B0u, 4, 0x20, 0, 0},  {0x8005C7C4u, 7, 0x24, 0, 0},  {0x8005C7D8u, 6, 0x30, 0, 0},
    {0x8005C7ECu, 9, 0x34, 0, 0},  {0x8005C800u, 5, 0x28, 0, 0},  {0x8005C814u, 9, 0x2C, 0, 0},
    {0x8005C828u, 8, 0x38, 0, 0},  {0x8005C83Cu, 12, 0x3C, 0, 0}, {0x8005C850u, 3, 0x74, 0, 0},
    {0x8005C864u, 3, 0x7C, 0, 0},  {0x8005C878u, 4, 0x64, 0, 0},  {0x8005C88Cu, 2, 0x68, 0, 0},
    {0x8005C8A0u, 2, 0x70, 0, 0},  {0x8005C8B4u, 2, 0x78, 0, 0},  {0x8005C8C8u, 3, 0x60, 0, 0},
    {0x8005C8DCu, 3, 0x40, 0, 0},  {0x8005C8F0u, 4, 0x50, 0, 0},  {0x8005C904u, 5, 0x48, 20, 0x55555555u},
    {0x8005C924u, 7, 0x58, 28, 0x55555555u}, {0x8005C944u, 6, 0x4C, 24, 0x55555555u},
    {0x8005C964u, 9, 0x5C, 36, 0x55555555u}, {0x8005C984u, 3, 0x02, 0, 0},
    {0x8005C998u, 5, 0x01, 8, 0x80000000u},
};

TEST_F(GameGpuWords, TwentyThreeInitialisersSetLengthCommandAndTerminator) {
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(::testing::Message() << std::hex << k.routine);
        for (uint32_t i = 0; i < 64; ++i) set_byte(kP + i, static_cast<uint8_t>(0xA0 + i));
        ctx.gpr[PSX_REG_V1] = 0x1234u;
        call_routine(k.routine, kP);
        for (uint32_t i = 0; i < 64; ++i) {
            uint32_t want = static_cast<uint8_t>(0xA0 + i);
            if (i == 3) want = k.length;
            if (i == 7) want = k.code;
            if (k.extra_offset && i >= k.extra_offset && i < k.extra_offset + 4)
                want = (k.extra >> (8 * (i - k.extra_offset))) & 0xFFu;
            ASSERT_EQ(byte(kP + i), want) << "byte " << i;
        }
        EXPECT_EQ(ctx.gpr[PSX_REG_V0], k.extra_offset == 8 ? 0x80000000u : k.code) << "the last constant stored";
        EXPECT_EQ(ctx.gpr[PSX_REG_V1], k.extra == 0x55555555u ? 0x55555555u : 0x1234u);
    }
}

TEST_F(GameGpuWords, DumpsPrintTheDecodedFields) {
    struct Tpage {
        uint32_t type, word;
        std::vector<uint32_t> values;
    } tpages[] = {
        {3, 0x013A, {2, 1, 640, 256}},
        {1, 0x013A, {0, 2, 1664, 256}},
        {2, 0x013A, {0, 2, 1664, 256}},
        {3, 0xF800 | 0x0810, {0, 0, 0, 768}},  // only the low 16 bits; y 256 + 512
    };
    for (const Tpage& t : tpages) {
        answer_type(t.type);
        prints.clear();
        call_routine(kTpageDump, 0xABCD0000u | t.word);
        ASSERT_EQ(prints.size(), 1u);
        EXPECT_EQ(prints[0].format, 0x80011014u);
        EXPECT_EQ(prints[0].args, t.values) << t.type << " " << t.word;
    }
    prints.clear();
    call_routine(kClutDump, 0x787F);
    ASSERT_EQ(prints.size(), 1u);
    EXPECT_EQ(prints[0].format, 0x8001102Cu);
    EXPECT_EQ(prints[0].args[0], 1008u);
    EXPECT_EQ(prints[0].args[1], 481u);

    // The drawing environment: six lines, signed halves.
    answer_type(3);
    set_text(kR, {-8, 16, 320, 240, -5, -7, 8, 16, 32, 64, 0x013A});
    set_byte(kR + 22, 1);
    set_byte(kR + 23, 0x80);
    prints.clear();
    call_routine(kDrawEnvDump, kR);
    const auto neg = [](int v) { return static_cast<uint32_t>(v); };
    const std::vector<std::pair<uint32_t, std::vector<uint32_t>>> want = {
        {0x8001103Cu, {neg(-8), 16, 320, 240}},
        {0x80011054u, {neg(-5), neg(-7)}},
        {0x80011064u, {8, 16, 32, 64}},
        {0x8001107Cu, {1}},
        {0x80011088u, {0x80}},
        {0x80011014u, {2, 1, 640, 256}},
    };
    ASSERT_EQ(prints.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(prints[i].format, want[i].first) << i;
        EXPECT_EQ(std::vector<uint32_t>(prints[i].args.begin(), prints[i].args.begin() + want[i].second.size()),
                  want[i].second)
            << i;
    }

    // The display environment: four lines.
    set_text(kR, {0, 256, 320, 240, -1, 2, 3, 4});
    set_byte(kR + 16, 1);
    set_byte(kR + 17, 0);
    prints.clear();
    call_routine(kDispEnvDump, kR);
    ASSERT_EQ(prints.size(), 4u);
    EXPECT_EQ(prints[0].format, 0x80011094u);
    EXPECT_EQ(prints[0].args, (std::vector<uint32_t>{0, 256, 320, 240}));
    EXPECT_EQ(prints[1].format, 0x800110B0u);
    EXPECT_EQ(prints[1].args, (std::vector<uint32_t>{neg(-1), 2, 3, 4}));
    EXPECT_EQ(prints[2].format, 0x800110CCu);
    EXPECT_EQ(prints[2].args[0], 1u);
    EXPECT_EQ(prints[3].format, 0x800110D8u);
    EXPECT_EQ(prints[3].args[0], 0u);
}

TEST_F(GameGpuWords, EnvironmentRecordDefaults) {
    // The same record whatever the video mode and GPU type.
    for (auto [video, type] : {std::pair{0u, 3u}, {1u, 1u}, {2u, 2u}}) {
        SCOPED_TRACE(video);
        set_word(0x8009D200u, video);
        answer_type(type);
        for (uint32_t i = 0; i < 92; ++i) set_byte(kR + i, 0xAB);
        set_stack_arg(16, 240);
        call_routine(kDrawEnvInit, kR, 0, 240, 320);
        const std::vector<int> halves = {0, 240, 320, 240, 0, 240, 0, 0, 0, 0, 10};
        for (uint32_t i = 0; i < halves.size(); ++i) EXPECT_EQ(half(kR + 2 * i), halves[i]) << i;
        const uint8_t bytes[6] = {1, 0, 0, 0, 0, 0};  // dither, draw on display, clear, colour
        for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(byte(kR + 22 + i), bytes[i]) << i;
        for (uint32_t i = 28; i < 92; ++i) ASSERT_EQ(byte(kR + i), 0xABu) << "the packet area " << i;
        EXPECT_EQ(type_queries, type == 1 ? 1 : 2);
    }

    for (uint32_t i = 0; i < 20; ++i) set_byte(kR + i, 0xCD);
    set_stack_arg(16, 0x10100);
    EXPECT_EQ(call_routine(kDispEnvInit, kR, 8, 16, 0x20140), kR);
    const std::vector<int> halves = {8, 16, 0x140, 0x100, 0, 0, 0, 0};
    for (uint32_t i = 0; i < halves.size(); ++i) EXPECT_EQ(half(kR + 2 * i), halves[i]) << i;
    for (uint32_t i = 16; i < 20; ++i) EXPECT_EQ(byte(kR + i), 0u) << i;
}

TEST_F(GameGpuWords, UploadWidthsFollowTheColourMode) {
    std::vector<std::pair<std::vector<int>, uint32_t>> uploads;
    stub(kUploadRect, [this, &uploads](CPUState& c) {
        const uint32_t a = c.gpr[PSX_REG_A0];
        uploads.push_back({{static_cast<int16_t>(half(a)), static_cast<int16_t>(half(a + 2)),
                            static_cast<int16_t>(half(a + 4)), static_cast<int16_t>(half(a + 6))},
                           c.gpr[PSX_REG_A1]});
    });
    answer_type(3);
    struct Case {
        uint32_t mode;
        int width, units;
    } cases[] = {{0, 64, 16}, {1, 64, 32}, {2, 64, 64}, {0, -5, -1}, {1, -5, -2}, {3, 64, 0x7777}};
    for (const Case& c : cases) {
        uploads.clear();
        // The frame's rectangle lies at the callee's sp + 16: its width
        // halfword keeps what the stack held for another mode.
        set_half(ctx.gpr[PSX_REG_SP] - 48 + 20, 0x7777);
        set_stack_arg(16, 256);
        set_stack_arg(20, static_cast<uint32_t>(c.width));
        set_stack_arg(24, 32);
        EXPECT_EQ(call_routine(kTextureUpload, kP, c.mode, 1, 640), (c.mode & 3u) << 7 | 0x3Au) << c.mode;
        ASSERT_EQ(uploads.size(), 1u);
        EXPECT_EQ(uploads[0].first, (std::vector<int>{640, 256, c.units, 32})) << c.mode << " " << c.width;
        EXPECT_EQ(uploads[0].second, kP);
    }
    uploads.clear();
    EXPECT_EQ(call_routine(kPaletteUpload, kQ, 0, 480), 480u << 6);
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].first, (std::vector<int>{0, 480, 256, 1}));
    EXPECT_EQ(uploads[0].second, kQ);
}

// ---- One frame of every kind ---------------------------------------------------

uint32_t xy(int x, int y) { return static_cast<uint32_t>(y) << 16 | (static_cast<uint32_t>(x) & 0xFFFFu); }
uint32_t rgb(uint32_t r, uint32_t g, uint32_t b) { return b << 16 | g << 8 | r; }
uint32_t uv(uint32_t u, uint32_t v, uint32_t high) { return high << 16 | v << 8 | u; }

// A primitive of the frame: its kind (index into kKinds), its colour, the
// command words after the first, the command-bit routine to call (0: none),
// and the ordering-table entry it is linked into.
struct FramePrim {
    int kind;
    uint32_t colour;
    std::vector<uint32_t> words;
    uint32_t bit_routine;
    uint32_t entry;
};

TEST_F(GameGpuWords, FrameOfEveryPrimitiveKindThroughTheLibrary) {
    constexpr uint32_t kEnv = 0x80150000u, kRect = 0x80150100u, kOt = 0x80150200u, kPackets = 0x80151000u;
    constexpr uint32_t kTexels = 0x80152000u, kPalette = 0x80153000u;
    constexpr uint32_t kBackground = 0x20 | 0x30 << 8 | 0x40 << 16;

    // A 64 x 64 texture of 4-bit indices and its 16 colours.
    std::vector<uint16_t> texels(64 * 16);
    for (uint32_t v = 0; v < 64; ++v)
        for (uint32_t u = 0; u < 64; ++u) {
            const uint32_t index = ((u >> 3) ^ (v >> 3)) & 1 ? 1 + (u >> 2) % 15 : 1 + (v >> 2) % 15;
            texels[v * 16 + u / 4] |= static_cast<uint16_t>(index << (4 * (u % 4)));
        }
    std::vector<uint16_t> palette(256, 0x7FFF);
    palette[0] = 0;
    for (uint32_t i = 1; i < 16; ++i) palette[i] = static_cast<uint16_t>((i * 2) | (31 - i * 2) << 5 | (i * 5 % 32) << 10);
    for (size_t i = 0; i < texels.size(); ++i) set_half(kTexels + 2 * static_cast<uint32_t>(i), texels[i]);
    for (size_t i = 0; i < palette.size(); ++i) set_half(kPalette + 2 * static_cast<uint32_t>(i), palette[i]);

    // The drawing environment, the background fill, the uploads and a fill
    // off the 64-pixel grid, all through the queue.
    set_word(ctx.gpr[PSX_REG_SP] + 16, 240);
    call_routine(kDrawEnvInit, kEnv, 0, 0, 320);
    call_routine(kDrawEnvSet, kEnv);
    set_text(kRect, {0, 0, 320, 240});
    call_routine(kFillRect, kRect, 0x20, 0x30, 0x40);
    set_word(ctx.gpr[PSX_REG_SP] + 16, 0);
    set_word(ctx.gpr[PSX_REG_SP] + 20, 64);
    set_word(ctx.gpr[PSX_REG_SP] + 24, 64);
    const uint32_t tpage = call_routine(kTextureUpload, kTexels, 0, 0, 640);
    const uint32_t clut = call_routine(kPaletteUpload, kPalette, 0, 480);
    EXPECT_EQ(tpage, 0x000Au);
    EXPECT_EQ(clut, 0x7800u);
    set_text(kRect, {208, 184, 96, 40});
    call_routine(kFillRect, kRect, 0xF0, 0x80, 0x10);

    const uint32_t white = rgb(255, 255, 255), grey = rgb(128, 128, 128);
    const std::vector<FramePrim> prims = {
        {0, rgb(200, 40, 40), {xy(8, 8), xy(48, 8), xy(8, 48)}, 0, 7},
        {1, grey, {xy(56, 8), uv(0, 0, clut), xy(104, 8), uv(63, 0, tpage), xy(56, 56), uv(0, 63, 0)}, 0, 7},
        {2, rgb(255, 0, 0), {xy(112, 8), rgb(0, 255, 0), xy(160, 20), rgb(0, 0, 255), xy(120, 56)}, 0, 6},
        {3, rgb(255, 128, 128),
         {xy(168, 8), uv(0, 0, clut), rgb(128, 255, 128), xy(216, 8), uv(63, 0, tpage), rgb(128, 128, 255),
          xy(168, 56), uv(0, 63, 0)},
         0, 6},
        {4, rgb(250, 250, 0), {xy(224, 8), xy(264, 8), xy(224, 48), xy(264, 48)}, kSemi, 5},
        {5, grey,
         {xy(272, 8), uv(0, 0, clut), xy(312, 8), uv(63, 0, tpage), xy(272, 48), uv(0, 63, 0), xy(312, 48),
          uv(63, 63, 0)},
         0, 5},
        {6, rgb(255, 255, 0), {xy(8, 64), rgb(0, 255, 255), xy(48, 64), rgb(255, 0, 255), xy(8, 104), white, xy(48, 104)},
         0, 4},
        {7, rgb(64, 64, 64),
         {xy(56, 64), uv(0, 0, clut), rgb(200, 200, 200), xy(96, 64), uv(63, 0, tpage), rgb(100, 200, 100),
          xy(56, 104), uv(0, 63, 0), rgb(200, 100, 100), xy(96, 104), uv(63, 63, 0)},
         0, 4},
        {8, grey, {xy(112, 64), uv(8, 8, clut)}, kRaw, 3},
        {9, rgb(200, 100, 50), {xy(128, 64), uv(16, 16, clut)}, 0, 3},
        {10, grey, {xy(152, 64), uv(0, 0, clut), xy(40, 32)}, 0, 3},
        {11, white, {xy(200, 70)}, 0, 2},
        {12, rgb(0, 200, 0), {xy(210, 64)}, 0, 2},
        {13, rgb(0, 0, 200), {xy(224, 64)}, 0, 2},
        {14, rgb(180, 0, 180), {xy(248, 64), xy(60, 40)}, 0, 2},
        {15, white, {xy(8, 120), xy(60, 170)}, 0, 1},
        {16, rgb(255, 0, 0), {xy(64, 120), rgb(0, 0, 255), xy(116, 170)}, 0, 1},
        {17, rgb(0, 255, 0), {xy(120, 120), xy(150, 170), xy(180, 120)}, 0, 1},
        {18, rgb(255, 255, 0), {xy(184, 120), rgb(0, 255, 255), xy(214, 170), rgb(255, 0, 255), xy(244, 125)}, 0, 1},
        {19, rgb(255, 128, 0), {xy(248, 120), xy(312, 120), xy(312, 170), xy(248, 170)}, 0, 1},
        {20, rgb(255, 0, 0),
         {xy(8, 180), rgb(0, 255, 0), xy(60, 230), rgb(0, 0, 255), xy(8, 230), white, xy(60, 180)},
         0, 1},
        {21, rgb(0, 100, 200), {xy(64, 176), xy(48, 48)}, 0, 1},
        // Drawn last: a copy of the flat textured quad's cell.
        {22, 0, {0, xy(272, 8), xy(128, 184), xy(40, 40)}, 0, 0},
    };

    // The ordering table, each packet initialised, filled in and linked.
    call_routine(kOtReverse, kOt, 8);
    uint32_t at = kPackets;
    for (const FramePrim& p : prims) {
        const Kind& k = kKinds[p.kind];
        set_word(at, 0x00FFFFFFu);
        set_word(at + 4, 0xEE000000u | p.colour);  // colour first: it survives the initialiser
        call_routine(k.routine, at);
        for (size_t i = 0; i < p.words.size(); ++i)
            if (!(p.kind == 22 && i == 0)) set_word(at + 8 + 4 * static_cast<uint32_t>(i), p.words[i]);
        if (p.bit_routine) call_routine(p.bit_routine, at, 1);
        call_routine(kLink, kOt + 4 * p.entry, at);
        at += 4 * (k.length + 1);
    }
    call_routine(kSubmit, kOt + 4 * 7);
    EXPECT_EQ(call_routine(kDrawWait, 0), 0u);
    std::vector<uint32_t> drawn(320 * 240);
    sw_render_display(drawn.data(), 320 * 4, 0, 0, 320, 240);

    // The same frame sent straight to the GPU: the environment, the fills
    // and uploads, then each primitive's words as the published command set
    // has them, in drawing order (from the last entry down, the last linked
    // first).
    gpu_reset_state(1);
    auto gp0 = [](uint32_t w) { psx_write_word(kGp0Port, w); };
    for (uint32_t w : {0xE100020Au, 0xE2000000u, 0xE3000000u, 0xE4000000u | 239u << 10 | 319u, 0xE5000000u,
                       0xE6000000u})
        gp0(w);
    gp0(0x02000000u | kBackground);
    gp0(xy(0, 0));
    gp0(xy(320, 240));
    auto upload = [&](int x, int y, int w, int h, const std::vector<uint16_t>& px) {
        gp0(0x01000000u);
        gp0(0xA0000000u);
        gp0(xy(x, y));
        gp0(xy(w, h));
        for (size_t i = 0; i < px.size(); i += 2) gp0(px[i] | static_cast<uint32_t>(px[i + 1]) << 16);
    };
    upload(640, 0, 16, 64, texels);
    upload(0, 480, 256, 1, palette);
    gp0(0x02000000u | rgb(0xF0, 0x80, 0x10));  // on the 16-pixel grid: the same pixels as the drawn rectangle
    gp0(xy(208, 184));
    gp0(xy(96, 40));
    std::vector<size_t> order(prims.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = order.size() - 1 - i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return prims[a].entry > prims[b].entry; });
    for (size_t i : order) {
        const FramePrim& p = prims[i];
        uint32_t code = kKinds[p.kind].code;
        if (p.bit_routine == kSemi) code |= 2;
        if (p.bit_routine == kRaw) code |= 1;
        gp0(code << 24 | p.colour);
        if (p.kind == 22) {
            gp0(0x80000000u);
            for (size_t w = 1; w < p.words.size(); ++w) gp0(p.words[w]);
            continue;
        }
        for (uint32_t w : p.words) gp0(w);
        if (kKinds[p.kind].extra == 0x55555555u) gp0(0x55555555u);
    }
    std::vector<uint32_t> direct(320 * 240);
    sw_render_display(direct.data(), 320 * 4, 0, 0, 320, 240);

    size_t differing = 0;
    for (size_t i = 0; i < drawn.size(); ++i) differing += drawn[i] != direct[i];
    EXPECT_EQ(differing, 0u) << "the library's frame and the same words sent straight";
    expect_matches_golden(drawn.data(), 320, 240, 320 * 4, "tests/data/game/gpu_library_primitives.png", 0, 0.0);
}

}  // namespace
}  // namespace Tamarind::test
