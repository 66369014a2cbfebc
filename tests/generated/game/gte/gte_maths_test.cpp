// The geometry library's register setters and readers, arctangent and
// square roots over synthetic tables at the game's addresses, and the
// library's start: the defaults on the machine's GTE and the kernel
// handler's 56 patched bytes, on the native and the translated kernel.
#include "gte_lib_machine.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace Tamarind::test {
namespace {

constexpr uint32_t kAtan = 0x800969A0u, kRoots = 0x800971A4u;
constexpr uint32_t kArctan = 0x80060FB4u, kRoot = 0x800612BCu, kRootFraction = 0x80061340u;
constexpr uint32_t kV = 0x80100000u, kOut = 0x80100040u;

class GteMaths : public GteMachine {
protected:
    void SetUp() override {
        GteMachine::SetUp();
        // Angle of ratio q/1024 (0..512) and roots of the mantissas 64..255.
        for (int q = 0; q <= 1024; ++q)
            set_half(kAtan + 2 * q, static_cast<uint16_t>(std::lround(std::atan(q / 1024.0) * 2048.0 / M_PI)));
        for (int i = 0; i < 192; ++i) set_half(kRoots + 2 * i, static_cast<uint16_t>(std::lround(std::sqrt(64.0 + i) * 512.0)));
    }
    uint32_t t(int q) const { return static_cast<uint32_t>(static_cast<int16_t>(half(kAtan + 2 * q))); }
    uint32_t root(int i) const { return static_cast<uint32_t>(static_cast<int16_t>(half(kRoots + 2 * i))); }

    // The arctangent by its rules.
    uint32_t atan_model(int32_t y, int32_t x) const {
        const bool fx = x < 0, fy = y < 0;
        const int64_t ax = fx ? -int64_t{x} : x, ay = fy ? -int64_t{y} : y;
        if (ax == 0 && ay == 0) return 0;
        uint32_t r;
        if (ay < ax) {
            const int64_t q = (ay & 0x7FE00000) ? ay / (ax >> 10) : (ay << 10) / ax;
            r = t(static_cast<int>(q));
        } else {
            const int64_t q = (ax & 0x7FE00000) ? ax / (ay >> 10) : (ax << 10) / ay;
            r = 0x400u - t(static_cast<int>(q));
        }
        if (fx) r = 0x800u - r;
        if (fy) r = 0u - r;
        return r;
    }
    // The roots by their rules: n the leading-zero count of v > 0.
    uint32_t root_model(uint32_t v, bool fraction) const {
        if (v == 0) return 0;
        int n = 0;
        while (!(v & (0x80000000u >> n))) ++n;
        const int e = n & ~1;
        const uint32_t m = e >= 24 ? v << (e - 24) : v >> (24 - e);
        const uint32_t r = root(static_cast<int>(m) - 64);
        if (!fraction) return (r << ((31 - e) >> 1)) >> 12;
        const int s = (19 - e) >> 1;
        return s >= 0 ? r << s : r >> -s;
    }
};

TEST_F(GteMaths, SettersReachTheirRegisters) {
    set_short_vector(kV, 1, -2, 3, 0x7777);
    set_short_vector(kV + 8, 4, 5, -6);
    set_short_vector(kV + 16, -7, 8, 9);
    call_routine(0x8006116Cu, kV, kV + 8, kV + 16);
    const uint32_t want[6] = {0xFFFE0001u, 3, 0x00050004u, 0xFFFFFFFAu, 0x0008FFF9u, 9};
    for (unsigned k = 0; k < 6; ++k) EXPECT_EQ(gte_read_data(&ctx, k), want[k]) << k;
    for (unsigned v = 0; v < 3; ++v) {
        call_routine(0x8006113Cu + 16 * v, kV + 16);
        EXPECT_EQ(gte_read_data(&ctx, 2 * v), 0x0008FFF9u);
        EXPECT_EQ(gte_read_data(&ctx, 2 * v + 1), 9u);
    }
    // Background colour: 255, 128, 0 become 4080, 2048, 0, in a0..a2 too.
    call_routine(0x800611C0u, 255, 128, 0);
    EXPECT_EQ(gte_read_ctrl(&ctx, 13), 4080u);
    EXPECT_EQ(gte_read_ctrl(&ctx, 14), 2048u);
    EXPECT_EQ(gte_read_ctrl(&ctx, 15), 0u);
    EXPECT_EQ(ctx.gpr[PSX_REG_A0], 4080u);
    EXPECT_EQ(ctx.gpr[PSX_REG_A1], 2048u);
    call_routine(0x800611E0u, 1, 2, 3);
    EXPECT_EQ(gte_read_ctrl(&ctx, 21), 16u);
    EXPECT_EQ(gte_read_ctrl(&ctx, 23), 48u);
    // The screen offset: (-160, 120) and back.
    call_routine(0x80061274u, static_cast<uint32_t>(-160), 120);
    EXPECT_EQ(gte_read_ctrl(&ctx, 24), 0xFF600000u);
    EXPECT_EQ(gte_read_ctrl(&ctx, 25), 0x00780000u);
    call_routine(0x80062CE4u, kOut, kOut + 4);
    EXPECT_EQ(word(kOut), static_cast<uint32_t>(-160));
    EXPECT_EQ(word(kOut + 4), 120u);
    // The diagonal words only: control 1 and 3 keep an earlier matrix's.
    load_rotation({1, 2, 3, 4, 5, 6, 7, 8, 9});
    call_routine(0x80061240u, 0x11112222u, 0x33334444u, 0x5555u);
    EXPECT_EQ(gte_read_ctrl(&ctx, 0), 0x11112222u);
    EXPECT_EQ(gte_read_ctrl(&ctx, 1), 0x00040003u);
    EXPECT_EQ(gte_read_ctrl(&ctx, 2), 0x33334444u);
    EXPECT_EQ(gte_read_ctrl(&ctx, 3), 0x00080007u);
    EXPECT_EQ(gte_read_ctrl(&ctx, 4), 0x5555u);
    // Single values, and the projection distance read back sign-extended.
    struct Case {
        uint32_t routine, value;
        bool control;
        unsigned reg;
        uint32_t reads;
    } cases[] = {
        {0x800611B4u, 0x12345678u, false, 8, 0x5678u}, {0x8006128Cu, 0x8000u, true, 26, 0xFFFF8000u},
        {0x80061298u, 0xEF9Eu, true, 27, 0xFFFFEF9Eu}, {0x800612A4u, 0x01400000u, true, 28, 0x01400000u},
        {0x80061268u, 0x0000FFFFu, false, 31, 16u},
    };
    for (const Case& c : cases) {
        call_routine(c.routine, c.value);
        EXPECT_EQ(c.control ? gte_read_ctrl(&ctx, c.reg) : gte_read_data(&ctx, c.reg), c.reads) << std::hex << c.routine;
    }
    EXPECT_EQ(call_routine(0x80062D04u), 0xFFFF8000u);
    // Triples and quadruples of data registers, and their readers.
    call_routine(0x800611A0u, 1, 0xFFFF, 3);
    EXPECT_EQ(gte_read_data(&ctx, 10), 0xFFFFFFFFu);
    call_routine(0x80061254u, 0x80000000u, 2, 3);
    EXPECT_EQ(gte_read_data(&ctx, 25), 0x80000000u);
    call_routine(0x80061214u, 10, 20, 30, 40);
    call_routine(0x80062CA4u, kOut, kOut + 4, kOut + 8, kOut + 12);
    EXPECT_EQ(words3(kOut), (Vec3{10, 20, 30}));
    EXPECT_EQ(word(kOut + 12), 40u);
    call_routine(0x80061200u, 0x11, 0x12, 0x13);
    call_routine(0x80062C90u, kOut, kOut + 4, kOut + 8);
    EXPECT_EQ(words3(kOut), (Vec3{0x11, 0x12, 0x13}));
    call_routine(0x8006122Cu, 0x00010002u, 0x00030004u, 0xFFFF0005u);
    call_routine(0x80062CBCu, kOut, kOut + 4, kOut + 8);
    EXPECT_EQ(words3(kOut), (Vec3{0x00010002, 0x00030004, static_cast<int32_t>(0xFFFF0005u)}));
    set_word(kV, 0x01020304u);
    set_word(kV + 4, 0x05060708u);
    set_word(kV + 8, 0x090A0B0Cu);
    call_routine(0x8006118Cu, kV, kV + 4, kV + 8);
    call_routine(0x80062CD0u, kOut, kOut + 4, kOut + 8);
    EXPECT_EQ(words3(kOut), (Vec3{0x01020304, 0x05060708, 0x090A0B0C}));
}

TEST_F(GteMaths, ArctangentEdgeList) {
    const uint32_t t0 = t(0), t1024 = t(1024);
    struct Case {
        int32_t y, x;
        uint32_t want;
    } cases[] = {
        {0, 0, 0},
        {0, 5, t0},
        {5, 0, 0x400u - t0},
        {0, -5, 0x800u - t0},
        {-5, 0, 0u - (0x400u - t0)},
        {77, 77, 0x400u - t1024},
        {-77, -77, 0u - (0x800u - (0x400u - t1024))},
        {0x200000, 0x300000, t(682)},
        {0x1FFFFF, 0x300000, t(682)},
        {0x300000, 0x200000, 0x400u - t(682)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(call_routine(kArctan, static_cast<uint32_t>(c.y), static_cast<uint32_t>(c.x)), c.want)
            << c.y << " " << c.x;
    // The sign flags end in a2 (x) and a3 (y).
    call_routine(kArctan, static_cast<uint32_t>(-3), 4);
    EXPECT_EQ(ctx.gpr[PSX_REG_A2], 0u);
    EXPECT_EQ(ctx.gpr[PSX_REG_A3], 1u);
    std::mt19937 rng(105);
    std::uniform_int_distribution<int32_t> any(-0x7FFFFFFF, 0x7FFFFFFF), small(-5000, 5000);
    for (int i = 0; i < 2000; ++i) {
        const int32_t y = i & 1 ? any(rng) : small(rng), x = i & 2 ? any(rng) : small(rng);
        ASSERT_EQ(call_routine(kArctan, static_cast<uint32_t>(y), static_cast<uint32_t>(x)), atan_model(y, x))
            << y << " " << x;
    }
}

TEST_F(GteMaths, SquareRootEdgeList) {
    // Zero never reads the table.
    set_half(kRoots - 2, 0x7777);
    EXPECT_EQ(call_routine(kRoot, 0), 0u);
    EXPECT_EQ(call_routine(kRootFraction, 0), 0u);
    EXPECT_EQ(call_routine(kRoot, 0xFFFFFFFFu), 0u) << "-1 takes the zero case too";
    EXPECT_EQ(call_routine(kRoot, 1), root(0) >> 12);
    EXPECT_EQ(call_routine(kRootFraction, 1), root(0) >> 6);
    EXPECT_EQ(call_routine(kRoot, 0x7FFFFFFF), (root(63) << 15) >> 12);
    EXPECT_EQ(call_routine(kRoot, 0x01000000), (root(0) << 12) >> 12);
    EXPECT_EQ(call_routine(kRoot, 0x00FFFFFF), (root(191) << 11) >> 12);
    EXPECT_EQ(gte_read_data(&ctx, 30), 0x00FFFFFFu);
    EXPECT_EQ(gte_read_data(&ctx, 31), 8u);
    // Left-shifted mantissas (e >= 24) and the fraction form's right shift.
    for (uint32_t v : {2u, 3u, 100u, 255u, 256u, 1000u, 65535u, 1u << 20, 1u << 22, 0x12345678u}) {
        EXPECT_EQ(call_routine(kRoot, v), root_model(v, false)) << v;
        EXPECT_EQ(call_routine(kRootFraction, v), root_model(v, true)) << v;
    }
    std::mt19937 rng(106);
    std::uniform_int_distribution<uint32_t> any(1, 0x7FFFFFFF);
    for (int i = 0; i < 2000; ++i) {
        const uint32_t v = any(rng) >> (i % 31);
        ASSERT_EQ(call_routine(kRoot, v), root_model(v, false)) << v;
        ASSERT_EQ(call_routine(kRootFraction, v), root_model(v, true)) << v;
        // About the real root: the table is sqrt(m) x 512.
        if (v > 1000) {
            const double real = std::sqrt(static_cast<double>(v));
            EXPECT_NEAR(static_cast<double>(call_routine(kRoot, v)), real, real * 0.02 + 1);
        }
    }
}

TEST_F(GteMaths, LibraryStartSetsDefaultsAndPatchesTheHandler) {
    // The C0 table's entry 6 names the handler to patch.
    ctx.gpr[9] = 0x56;
    ASSERT_TRUE(call(0xB0u).returned);
    const uint32_t c0 = ctx.gpr[PSX_REG_V0];
    const uint32_t handler = 0x80001000u;
    set_word(c0 + 24, handler);
    for (uint32_t i = 0; i < 64; ++i) set_byte(handler + i, 0xEE);
    for (uint32_t i = 0; i < 14; ++i) set_text_word(0x80062A54u + 4 * i, 0x24080000u + i * 0x111u);
    std::vector<uint8_t> before(ram, ram + 0x200000);
    ctx.cop0[PSX_COP0_SR] &= ~0x40000000u;
    call_routine(0x8006296Cu);
    // Exactly the 56 bytes at the handler changed in it, and nothing in the
    // game's memory besides the two saved return addresses (the kernel's
    // own work areas change with its critical-section calls).
    int changed = 0;
    for (uint32_t a = handler & 0x1FFFFF; a < (handler & 0x1FFFFF) + 64; ++a) changed += ram[a] != before[a];
    EXPECT_EQ(changed, 56);
    for (uint32_t a = 0x10000; a < 0x1FFF00u; ++a) {
        if ((a >= 0x9B324 && a < 0x9B328) || (a >= 0x9DDC8 && a < 0x9DDCC)) continue;
        ASSERT_EQ(ram[a], before[a]) << std::hex << a;
    }
    for (uint32_t i = 0; i < 14; ++i) EXPECT_EQ(word(handler + 4 * i), 0x24080000u + i * 0x111u);
    EXPECT_EQ(word(0x8009B324u), kSentinel) << "the caller's return address";
    EXPECT_EQ(ctx.cop0[PSX_COP0_SR] & 0x40000000u, 0x40000000u);
    EXPECT_EQ(ctx.gpr[PSX_REG_V1], 0x40000000u);
    EXPECT_EQ(ctx.gpr[PSX_REG_T0], 0x01400000u);
    // Screen offset (0, 0), projection distance 1000.
    call_routine(0x80062CE4u, kOut, kOut + 4);
    EXPECT_EQ(word(kOut), 0u);
    EXPECT_EQ(word(kOut + 4), 0u);
    EXPECT_EQ(call_routine(0x80062D04u), 1000u);
    EXPECT_EQ(gte_read_ctrl(&ctx, 27), 0xFFFFEF9Eu);
    EXPECT_EQ(gte_read_ctrl(&ctx, 28), 0x01400000u);
    // Averages of three and four depths of 400: 99 and 100.
    call_routine(0x80061214u, 400, 400, 400, 400);
    gte_execute(&ctx, 0x0158002Du);
    EXPECT_EQ(gte_read_data(&ctx, 7), 99u);
    gte_execute(&ctx, 0x0168002Eu);
    EXPECT_EQ(gte_read_data(&ctx, 7), 100u);
    // A second start leaves memory and registers as the first.
    call_routine(0x80061274u, 5, 5);
    std::vector<uint8_t> once(ram, ram + 0x200000);
    call_routine(0x8006296Cu);
    EXPECT_TRUE(std::equal(once.begin() + 0x10000, once.begin() + 0x1FFF00, ram + 0x10000));
    EXPECT_TRUE(std::equal(once.begin() + 0x1000, once.begin() + 0x1040, ram + 0x1000));
    EXPECT_EQ(gte_read_ctrl(&ctx, 24), 0u);
}

// The start over the translated kernel, whose C0 entry 6 names its
// exception entry 0x27AC: the 56 bytes reach 8 bytes before the 48 the
// kernel guards for rewrites. Two words there as the kernel has them leave
// the entry translated (only the guarded range changed, which then runs in
// the interpreter); two that differ make the dispatcher give the whole entry
// to the interpreter, as for any other change of kernel code, while the
// routine after it stays translated. Nothing else of the kernel changes.
class GteStartOnTheTranslatedKernel : public GteMachine {
protected:
    void install_kernel() override {
        make_kernel_tables();
        constexpr uint32_t kC0Query = 0x80FE5000u, kFlush = 0x80FE5010u, kC0Table = 0x6400u;
        set_word(0x49CC + 4 * 0x56, kC0Query);
        set_word(0x200 + 4 * 0x44, kFlush);
        stub(kC0Query, [](CPUState& c) { c.gpr[PSX_REG_V0] = kC0Table; });
        stub(kFlush, [](CPUState&) {});
        set_word(kC0Table + 24, 0x27ACu);
    }
};

TEST_F(GteStartOnTheTranslatedKernel, TheHandlerPatchBeforeTheGuardedRangeHandsTheEntryToTheInterpreter) {
    struct Case {
        uint32_t first, second;
        bool translated;
    } cases[] = {{word(0x27AC), word(0x27B0), true}, {0x241B0001u, 0x241B0002u, false}};
    for (const Case& c : cases) {
        set_text_word(0x80062A54u, c.first);
        set_text_word(0x80062A58u, c.second);
        for (uint32_t i = 2; i < 14; ++i) set_text_word(0x80062A54u + 4 * i, 0x24080000u + i);
        ASSERT_TRUE(psx_kernel_bless_dispatchable(0x27ACu));
        const std::vector<uint8_t> kernel(ram + 0x500, ram + 0x4BA0);
        call_routine(0x8006296Cu);
        for (uint32_t i = 0; i < 14; ++i) EXPECT_EQ(word(0x27AC + 4 * i), word(0x80062A54u + 4 * i)) << i;
        EXPECT_EQ(psx_kernel_bless_dispatchable(0x27ACu), c.translated ? 1 : 0);
        EXPECT_TRUE(psx_kernel_patch_rewritten_at(0x27B4u));
        EXPECT_TRUE(psx_kernel_bless_dispatchable(0x2810u));
        for (uint32_t a = 0x500; a < 0x4BA0; ++a) {
            if (a >= 0x27AC && a < 0x27E4) continue;
            ASSERT_EQ(ram[a], kernel[a - 0x500]) << std::hex << a;
        }
        // The next run starts from the kernel's own words.
        for (uint32_t a = 0x27AC; a < 0x27E4; a += 4) set_word(a, 0);
        install_patch_words();
        psx_kernel_bless_note_range(0x27AC, 0x38);
    }
}

// Every interrupt check of the start switches away and comes back through
// its resume point with the same result (inside the critical section,
// around the copy loop, interrupts are off and nothing switches).
TEST_F(GteMaths, LibraryStartResumesAtEveryCheck) {
    ctx.gpr[9] = 0x56;
    ASSERT_TRUE(call(0xB0u).returned);
    const uint32_t handler = 0x80001100u;
    set_word(ctx.gpr[PSX_REG_V0] + 24, handler);
    for (uint32_t i = 0; i < 14; ++i) set_text_word(0x80062A54u + 4 * i, 0x3C000000u + i);
    const SwitchedCall out = switching_call(0x8006296Cu);
    EXPECT_TRUE(out.returned) << out.fatal;
    EXPECT_GE(out.switches.size(), 3u);
    for (uint32_t i = 0; i < 14; ++i) EXPECT_EQ(word(handler + 4 * i), 0x3C000000u + i);
    EXPECT_EQ(gte_read_ctrl(&ctx, 26), 1000u);
}

}  // namespace
}  // namespace Tamarind::test
