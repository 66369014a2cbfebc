// The boot program's screen routines: GPU set-up, frame start and vertex
// words as GP0/GP1 streams, the vertical-blank wait against the machine's
// GPU and interrupt controller, the turn test, ordering and convex hull,
// and the tween presets.
#include <algorithm>
#include <random>
#include <set>

#include "boot_machine.h"
#include "generated/fixture_contract.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kGpuSetup = boot_ram(0xBB94), kFrameStart = boot_ram(0xB94C), kVertex = boot_ram(0xC0DC),
                   kVblank = boot_ram(0xBAA8), kTurn = boot_ram(0xBC24), kOrder = boot_ram(0xBC88),
                   kHull = boot_ram(0xBEAC), kPreset = boot_ram(0xC110);
constexpr uint32_t kIdle = 0x80070000u, kPoint = 0x80100000u, kPoints = 0x80100100u;
constexpr uint32_t kPx = 0x20000u;  // one pixel in Q24 screen units

class BootScreen : public BootMachine {};

TEST_F(BootScreen, GpuSetUpForBothStandards) {
    for (uint32_t pal : {0u, 1u}) {
        gpu_writes.clear();
        call_routine(kGpuSetup, pal);
        const std::vector<PortWrite> expected = {
            {0x1F801814u, 0}, {0x1F801814u, pal ? 0x0800002Fu : 0x08000027u}, {0x1F801814u, 0x06C60260u},
            {0x1F801814u, 0x0703FC10u}, {0x1F801814u, 0x05000800u}, {0x1F801810u, 0xE3000000u},
            {0x1F801810u, 0xE4077E7Fu}, {0x1F801810u, 0xE5000000u}};
        EXPECT_EQ(gpu_writes, expected) << pal;
    }
}

TEST_F(BootScreen, FrameStartClearsOrFlips) {
    call_routine(kFrameStart, 0, 0x00332211u);
    EXPECT_EQ(gpu_writes, (std::vector<PortWrite>{
                              {0x1F801810u, 0x02332211u}, {0x1F801810u, 0}, {0x1F801810u, 0x01E00280u}}));
    EXPECT_EQ(word(0x80044D9Cu), 0u);
    gpu_writes.clear();
    call_routine(kFrameStart, 1, 0x00010203u);
    call_routine(kFrameStart, 1, 0x00010203u);
    EXPECT_EQ(gpu_writes, (std::vector<PortWrite>{
                              {0x1F801814u, 0x05000280u}, {0x1F801810u, 0xE3000000u}, {0x1F801810u, 0xE4077E7Fu},
                              {0x1F801810u, 0xE5000000u}, {0x1F801810u, 0x02010203u}, {0x1F801810u, 0},
                              {0x1F801810u, 0x01E00280u},
                              {0x1F801814u, 0x05000000u}, {0x1F801810u, 0xE3000280u}, {0x1F801810u, 0xE4077CFFu},
                              {0x1F801810u, 0xE5000280u}, {0x1F801810u, 0x02010203u}, {0x1F801810u, 0x280u},
                              {0x1F801810u, 0x01E00280u}}));
    EXPECT_EQ(word(0x80044D9Cu), 0u);
}

TEST_F(BootScreen, VertexWordsAreCentredPixels) {
    struct Case {
        int32_t x, y;
        uint32_t word;
    };
    for (const Case c : {Case{0, 0, 0x00F00140u}, Case{-0x20000, 0x20000, (241u << 16) | 319u},
                         Case{0x01000000, -0x01000000, (112u << 16) | 448u}, Case{-0x20001, 0x1FFFF, (240u << 16) | 318u}}) {
        gpu_writes.clear();
        set_word(kPoint, static_cast<uint32_t>(c.x));
        set_word(kPoint + 4, static_cast<uint32_t>(c.y));
        EXPECT_EQ(call_routine(kVertex, kPoint), c.word);
        EXPECT_EQ(gp0(), std::vector<uint32_t>{c.word});
    }
}

class BootVblank : public BootScreen {
protected:
    void prepare() override {
        stub(kIdle, [this](CPUState&) { ++idle_calls_; });
        call_routine(kGpuSetup, 0);  // 480 lines, interlaced
    }
    int idle_calls_ = 0;
};

TEST_F(BootVblank, InterruptMethodWaitsForTheBlankAndAcknowledgesIt) {
    psx_write_word(0x1F801074u, 0x4u);
    psx_write_word(0x1F801070u, 0);
    const uint64_t start = psx_cycle_count;
    ctx.gpr[PSX_REG_A0] = 0;
    ctx.gpr[PSX_REG_A1] = kIdle;
    const FixtureContract contract(ctx, ram, 0xBAA8);
    const Outcome o = call(kVblank, 2'000'000);
    ASSERT_TRUE(o.returned) << why(o);
    contract.expect_kept();
    EXPECT_GT(idle_calls_, 10);
    EXPECT_LT(psx_cycle_count - start, 700'000u);  // at most one frame
    EXPECT_EQ(psx_read_word(0x1F801070u) & 1u, 0u);
    EXPECT_EQ(psx_read_word(0x1F801074u), 0x4u);
}

TEST_F(BootVblank, StatusMethodAlternatesFields) {
    uint64_t last = 0;
    for (uint32_t pass = 0; pass < 4; ++pass) {
        idle_calls_ = 0;
        ctx.gpr[PSX_REG_A0] = 1;
        ctx.gpr[PSX_REG_A1] = kIdle;
        const FixtureContract contract(ctx, ram, pass);
        const Outcome o = call(kVblank, 2'000'000);
        ASSERT_TRUE(o.returned) << why(o);
        contract.expect_kept();
        EXPECT_EQ(word(0x80044D98u), (pass + 1) & 1u);
        EXPECT_GT(idle_calls_, 0);
        if (pass >= 2) {
            EXPECT_GT(psx_cycle_count - last, 200'000u) << "one field apart";
        }
        last = psx_cycle_count;
    }
}

// Without interlace the field bit never reads 1: the wait for the odd field
// does not end, and the run stops at the step limit naming the register.
TEST_F(BootVblank, AWaitThatCannotEndStopsAtTheStepLimit) {
    psx_write_word(0x1F801814u, 0x08000001u);  // 256 lines, progressive
    ctx.gpr[PSX_REG_A0] = 1;
    ctx.gpr[PSX_REG_A1] = kIdle;
    ASSERT_TRUE(call(kVblank, 2'000'000).returned);  // the even field comes
    ctx.gpr[PSX_REG_A0] = 1;
    ctx.gpr[PSX_REG_A1] = kIdle;
    const Outcome o = call(kVblank, 200'000);
    EXPECT_TRUE(o.step_limit);
    EXPECT_NE(why(o).find("0x1F801814"), std::string::npos) << why(o);
}

TEST_F(BootScreen, TurnTestInPixels) {
    struct Case {
        int p[6];
        int32_t expected;
    };
    for (const Case c : {Case{{0, 0, 1, 0, 1, 1}, -1}, Case{{0, 0, 1, 1, 1, 0}, 1}, Case{{0, 0, 2, 2, 5, 5}, 0},
                         Case{{-3, 4, 10, 4, 20, 4}, 0}}) {
        stack_arg(0, static_cast<uint32_t>(c.p[4]) * kPx);
        stack_arg(1, static_cast<uint32_t>(c.p[5]) * kPx + 0x1FFFFu);  // below one pixel counts nothing
        EXPECT_EQ(static_cast<int32_t>(call_routine(kTurn, static_cast<uint32_t>(c.p[0]) * kPx,
                                                    static_cast<uint32_t>(c.p[1]) * kPx,
                                                    static_cast<uint32_t>(c.p[2]) * kPx,
                                                    static_cast<uint32_t>(c.p[3]) * kPx)),
                  c.expected);
    }
}

TEST_F(BootScreen, OrderingOfAnElementAgainstItselfTouchesNothing) {
    set_word(0x80044DA0u, 0x12345678u);
    const uint32_t sp = ctx.gpr[PSX_REG_SP];
    set_word(sp - 4, 0xCAFEF00Du);
    EXPECT_EQ(call_routine(kOrder, kPoints, kPoints), 0u);
    EXPECT_EQ(ctx.gpr[PSX_REG_SP], sp);
    EXPECT_EQ(word(sp - 4), 0xCAFEF00Du);
    EXPECT_EQ(word(0x80044DA0u), 0x12345678u);
}

struct Px {
    int x, y;
    auto operator<=>(const Px&) const = default;
};

class BootHull : public BootScreen {
protected:
    uint32_t hull(const std::vector<Px>& pts) {
        for (size_t i = 0; i < pts.size(); ++i) {
            set_word(kPoints + 8 * i, static_cast<uint32_t>(pts[i].x) * kPx);
            set_word(kPoints + 8 * i + 4, static_cast<uint32_t>(pts[i].y) * kPx);
        }
        for (uint32_t i = 0; i < 16; ++i) set_word(kPoints + 64 + 4 * i, 0xDEADBEEFu);
        return call_routine(kHull, kPoints, static_cast<uint32_t>(pts.size()));
    }
    std::vector<Px> out(uint32_t n) const {
        std::vector<Px> v;
        for (uint32_t i = 0; i < n; ++i)
            v.push_back({sword(kPoints + 64 + 8 * i) >> 17, sword(kPoints + 68 + 8 * i) >> 17});
        return v;
    }
};

// Convex hull without collinear points (monotone chain), as a set.
std::set<Px> hull_model(std::vector<Px> p) {
    std::sort(p.begin(), p.end());
    auto cross = [](Px o, Px a, Px b) { return int64_t(a.x - o.x) * (b.y - o.y) - int64_t(a.y - o.y) * (b.x - o.x); };
    std::vector<Px> h(2 * p.size());
    size_t k = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        while (k >= 2 && cross(h[k - 2], h[k - 1], p[i]) <= 0) --k;
        h[k++] = p[i];
    }
    for (size_t i = p.size() - 1, t = k + 1; i-- > 0;) {
        while (k >= t && cross(h[k - 2], h[k - 1], p[i]) <= 0) --k;
        h[k++] = p[i];
    }
    return std::set<Px>(h.begin(), h.begin() + static_cast<long>(k - 1));
}

TEST_F(BootHull, SmallAndDegenerateSets) {
    EXPECT_EQ(hull({{5, 5}}), 1u);
    EXPECT_EQ(word(kPoints + 64), 0xDEADBEEFu);
    EXPECT_EQ(hull({{0, 0}, {4, 4}, {2, 2}}), 2u);
    EXPECT_EQ(word(kPoints + 64), 0xDEADBEEFu);
}

TEST_F(BootHull, SquareInAnyOrderStartsAtTheLowestPoint) {
    std::vector<Px> square = {{10, 10}, {-10, 10}, {-10, -10}, {10, -10}};
    std::sort(square.begin(), square.end());
    do {
        ASSERT_EQ(hull(square), 4u);
        const std::vector<Px> h = out(4);
        EXPECT_EQ(h[0], (Px{-10, -10}));  // lowest y, then lowest x
        EXPECT_EQ(std::set<Px>(h.begin(), h.end()), std::set<Px>(square.begin(), square.end()));
        EXPECT_EQ(word(0x80044DA0u), kPoints);
    } while (std::next_permutation(square.begin(), square.end()));
}

TEST_F(BootHull, RandomSetsGiveTheConvexHullInOneTurningDirection) {
    std::mt19937 rng(16);
    std::uniform_int_distribution<int> d(-120, 120);
    for (int round = 0; round < 200; ++round) {
        std::set<Px> unique;
        while (unique.size() < 8) unique.insert({d(rng), d(rng)});
        std::vector<Px> pts(unique.begin(), unique.end());
        std::shuffle(pts.begin(), pts.end(), rng);
        const std::set<Px> model = hull_model(pts);
        const uint32_t n = hull(pts);
        const std::vector<Px> h = out(n);
        ASSERT_EQ(std::set<Px>(h.begin(), h.end()), model) << round;
        const Px lowest = *std::min_element(pts.begin(), pts.end(), [](Px a, Px b) {
            return a.y != b.y ? a.y < b.y : a.x < b.x;
        });
        EXPECT_EQ(h[0], lowest);
        for (uint32_t i = 0; i < n; ++i) {
            const Px a = h[i], b = h[(i + 1) % n], c = h[(i + 2) % n];
            EXPECT_GT(int64_t(b.x - a.x) * (c.y - b.y) - int64_t(b.y - a.y) * (c.x - b.x), 0) << round;
        }
    }
}

// Seven tween records over destinations in a test page: start, end,
// destination, progress, step, kind.
class BootTween : public BootScreen {
protected:
    static constexpr uint32_t kTable = 0x80043C74u, kDest = 0x80100000u, kStepBase = 0x80044DD4u;
    void prepare() override {
        set_word(kStepBase, 0x04000000u / 60u);
        for (uint32_t r = 0; r < 7; ++r) {
            const uint32_t rec = kTable + 24 * r;
            set_words(rec, {0x11111111u * r, 0xEEEEEEEEu, kDest + 4 * r, 0x00123456u, 0x777u, r < 3 ? 3u : 2u});
            set_word(kDest + 4 * r, 0xA0A0A0u + r);
        }
    }
    uint32_t field(uint32_t r, uint32_t off) const { return word(kTable + 24 * r + off); }
};

TEST_F(BootTween, PresetsRestartSixRecordsAndSetTheirEnds) {
    const uint32_t s = 0x04000000u / 60u;
    struct Case {
        uint32_t preset;
        uint32_t end0, end1, end3, end4, end5;  // end words as stored (records 0, 1: three bytes and the old fourth)
        uint32_t step0, step2, step3, step6;
    };
    const Case cases[] = {
        {0, 0xEE5B4000u, 0xEEDADC9Cu, 0x3000, 0x2AAA, 0x2000, s, 0x777, s, 0x777},
        {5, 0xEE5B4000u, 0xEEDADC9Cu, 0x3000, 0x2AAA, 0x2000, s, 0x777, s, 0x777},
        {0x80044598u, 0xEE5B4000u, 0xEEDADC9Cu, 0x3000, 0x2AAA, 0x2000, s, 0x777, s, 0x777},
        {1, 0xEE005B24u, 0xEE9BE098u, 0x3000, 0x2AAA, 0x2000, s, 0x777, s, 0x777},
        {2, 0xEE00123Cu, 0xEE9C9CDCu, 0, 0x0AAA, 0, s, 0x777, s, 0x777},
        {3, 0xEEFFFFFFu, 0xEEFFFFFFu, 0xEEEEEEEEu, 0xEEEEEEEEu, 0xEEEEEEEEu, s >> 2, s >> 2, 0, s >> 2},
        {4, 0xEE000000u, 0xEE000000u, 0xEEEEEEEEu, 0xEEEEEEEEu, 0xEEEEEEEEu, s >> 2, s >> 2, s, 0x777},
    };
    for (const Case& c : cases) {
        fresh();
        call_routine(kPreset, c.preset);
        for (uint32_t r = 0; r < 7; ++r) {
            const bool restarted = r < 6;
            EXPECT_EQ(field(r, 0), restarted ? 0xA0A0A0u + r : 0x11111111u * r) << c.preset << " rec " << r;
            EXPECT_EQ(field(r, 12), restarted ? 0u : 0x00123456u) << c.preset << " rec " << r;
        }
        EXPECT_EQ(field(0, 4), c.end0) << c.preset;
        EXPECT_EQ(field(1, 4), c.end1) << c.preset;
        EXPECT_EQ(field(3, 4), c.end3) << c.preset;
        EXPECT_EQ(field(4, 4), c.end4) << c.preset;
        EXPECT_EQ(field(5, 4), c.end5) << c.preset;
        EXPECT_EQ(field(0, 16), c.step0) << c.preset;
        EXPECT_EQ(field(1, 16), c.step0) << c.preset;
        EXPECT_EQ(field(2, 16), c.step2) << c.preset;
        EXPECT_EQ(field(3, 16), c.step3) << c.preset;
        EXPECT_EQ(field(6, 16), c.step6) << c.preset;
        EXPECT_EQ(field(2, 4), c.preset == 3 ? 0xEEFFFFFFu : c.preset == 4 ? 0xEE000000u : 0xEEEEEEEEu) << c.preset;
    }
}

}  // namespace
}  // namespace Tamarind::test
