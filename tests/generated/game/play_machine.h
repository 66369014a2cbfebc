// A round of play in synthetic guest memory for the contact, decision,
// camera and stage-object routines: the round block, the 52 gameplay
// records numbered and each given a part node on request, the side entries,
// the handler tables at stand-in addresses, and the callees outside the
// routine under test answered by models through the override hook, each
// call logged in order. Random numbers come from a script: a draw past its
// end, or a script not used up, fails the test (how many numbers are drawn,
// and in which order, is behaviour).
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <functional>
#include <vector>

#include "game_machine.h"
#include "trig_models.h"

namespace Tamarind::test {

inline constexpr uint32_t kRound = 0x800DB090u, kRecords = 0x800DB164u, kObjects = 0x800DB364u;
inline constexpr uint32_t kSides = 0x800DCB64u, kDecisions = 0x800DCC84u, kCount = 0x800DB0C9u;
inline constexpr uint32_t kGapX = 0x800CE6DCu, kGapZ = 0x800CE6E0u, kSideX = 0x800CE6E4u, kSideZ = 0x800CE6E8u;
inline constexpr uint32_t kRandom = 0x800586C8u, kSqrt = 0x800612BCu, kSine = 0x80063E3Cu, kCosine = 0x80063F18u;
inline constexpr uint32_t kAtan2 = 0x80060FB4u;
inline constexpr uint32_t kContact = 0x8002FE44u, kBoxContact = 0x8002FF9Cu, kPush = 0x800301D4u;
inline constexpr uint32_t kBoxPush = 0x800303DCu, kHit = 0x8002C2F8u, kObjectContact = 0x80043CB8u;
inline constexpr uint32_t kPlayNodes = 0x80150000u, kNodeSize = 0xCCu;
constexpr uint32_t rec(uint32_t k) { return kRecords + 0x80u * k; }
constexpr uint32_t side(uint32_t n) { return kSides + 24u * n; }

class PlayMachine : public GameMachine {
protected:
    struct Call {
        uint32_t target, a0, a1, a2, a3;
        bool operator==(const Call& o) const {
            return target == o.target && a0 == o.a0 && a1 == o.a1 && a2 == o.a2 && a3 == o.a3;
        }
    };

    void SetUp() override {
        GameMachine::SetUp();
        for (uint32_t k = 0; k < 52; ++k) set_byte(rec(k) + 0x60, static_cast<uint8_t>(k));
        model(kRandom, [this](CPUState& c) {
            if (randoms.empty()) {
                ADD_FAILURE() << "a random number drawn past the script";
                c.gpr[PSX_REG_V0] = 0;
                return;
            }
            c.gpr[PSX_REG_V0] = randoms.front();
            randoms.pop_front();
        });
        model(kSqrt, [](CPUState& c) {
            c.gpr[PSX_REG_V0] = static_cast<uint32_t>(std::sqrt(static_cast<double>(c.gpr[PSX_REG_A0])));
        });
        trig::stand_in_angle_routines(
            [this](uint32_t at, auto answer) { model(at, [answer](CPUState& c) { answer(c); }); });
        s_next_hook_ = g_psx_bios_hle_hook;
        g_psx_bios_hle_hook = boot_window_hook;
    }
    void TearDown() override {
        EXPECT_TRUE(randoms.empty()) << randoms.size() << " scripted random numbers not drawn";
        if (g_psx_bios_hle_hook == boot_window_hook) g_psx_bios_hle_hook = s_next_hook_;
        GameMachine::TearDown();
    }

    // The game's routines at 0x80030000.. share their addresses with the
    // BIOS boot program, which the dispatcher prefers until the game has
    // started: here the game has, so its rows run there (stand-ins first).
    static int boot_window_hook(CPUState* c, uint32_t p) {
        if (p >= 0x30000u && p < 0x38000u) {
            if (g_psx_func_override_hook && g_psx_func_override_hook(c, p)) {
                c->pc = c->gpr[PSX_REG_RA];
                return 1;
            }
            if (const PsxGameDispatchEntry* row = psx_game_row_lookup(p | 0x80000000u)) {
                c->pc = row->resume_pc;
                row->fn(c);
                return 1;
            }
        }
        return s_next_hook_ ? s_next_hook_(c, p) : 0;
    }
    static inline PsxBiosHleHookFn s_next_hook_ = nullptr;

    // A logged stand-in at a guest address; fn (if any) answers the call.
    void model(uint32_t target, std::function<void(CPUState&)> fn) {
        stub(target, [this, target, fn](CPUState& c) {
            calls.push_back({target, c.gpr[PSX_REG_A0], c.gpr[PSX_REG_A1], c.gpr[PSX_REG_A2], c.gpr[PSX_REG_A3]});
            if (fn) fn(c);
        });
    }
    // The calls made to target, in order.
    std::vector<Call> calls_to(uint32_t target) const {
        std::vector<Call> out;
        for (const Call& c : calls)
            if (c.target == target) out.push_back(c);
        return out;
    }
    int count(uint32_t target) const { return static_cast<int>(calls_to(target).size()); }

    // Record k in use with a fresh, cleared part node; returns the node.
    uint32_t use(uint32_t k) {
        const uint32_t n = kPlayNodes + kNodeSize * k;
        for (uint32_t o = 0; o < kNodeSize; o += 4) set_word(n + o, 0);
        set_word(rec(k) + 0x54, n);
        set_byte(rec(k) + 0x62, 1);
        return n;
    }
    uint32_t node(uint32_t k) const { return word(rec(k) + 0x54); }
    // Record k placed at (x, y, z) as a cylinder of radius r with the
    // vertical span [y + top - height, y + top); its node follows.
    void place(uint32_t k, int32_t x, int32_t y, int32_t z, int r = 100, int top = 0, int height = 200) {
        const uint32_t rk = rec(k);
        set_word(rk + 0x18, static_cast<uint32_t>(x));
        set_word(rk + 0x1C, static_cast<uint32_t>(y));
        set_word(rk + 0x20, static_cast<uint32_t>(z));
        set_half(rk + 0x64, static_cast<uint16_t>(top));
        set_half(rk + 0x66, static_cast<uint16_t>(height));
        set_half(rk + 0x68, static_cast<uint16_t>(r));
        set_half(rk + 0x6A, 0);
        if (node(k)) {
            set_half(node(k) + 0x1A, static_cast<uint16_t>(x));
            set_half(node(k) + 0x22, static_cast<uint16_t>(z));
        }
    }
    // The free object record search: the first of the 48 object records
    // whose first part node word is 0, or 0 when every one is in use.
    void model_free_record() {
        model(0x80038FC8u, [this](CPUState& c) {
            c.gpr[PSX_REG_V0] = 0;
            for (uint32_t k = 4; k < 52; ++k)
                if (word(rec(k) + 0x54) == 0) {
                    c.gpr[PSX_REG_V0] = rec(k);
                    return;
                }
        });
    }
    int32_t x_of(uint32_t k) const { return static_cast<int32_t>(word(rec(k) + 0x18)); }
    int32_t z_of(uint32_t k) const { return static_cast<int32_t>(word(rec(k) + 0x20)); }

    // The saved registers and the stack pointer are as the caller left them.
    // (s4 may be given: a value the routine reads.)
    void expect_saved_registers_kept(const std::function<void()>& run, uint32_t s4 = 0) {
        uint32_t before[9];
        for (int i = 0; i < 8; ++i) before[i] = ctx.gpr[16 + i] = 0x5EED0000u + 0x11u * static_cast<uint32_t>(i);
        if (s4) before[4] = ctx.gpr[20] = s4;
        before[8] = ctx.gpr[30] = 0x5EED00FFu;
        const uint32_t sp = ctx.gpr[PSX_REG_SP];
        run();
        for (int i = 0; i < 8; ++i) EXPECT_EQ(ctx.gpr[16 + i], before[i]) << "s" << i;
        EXPECT_EQ(ctx.gpr[30], before[8]) << "fp";
        EXPECT_EQ(ctx.gpr[PSX_REG_SP], sp);
    }

    // One plain call of routine and one whose every interrupt check switches
    // away and back, from the same memory and random script: the same calls
    // in the same order, and the same guest memory [lo, hi) after them.
    // prepare (if any) sets registers before each run.
    void expect_switching_matches_plain(uint32_t routine, const std::deque<uint32_t>& script,
                                        std::initializer_list<uint32_t> args, uint32_t lo = 0x800DB000u,
                                        uint32_t hi = 0x80160000u, const std::function<void()>& prepare = {}) {
        uint32_t a[4] = {0, 0, 0, 0};
        std::copy(args.begin(), args.end(), a);
        const std::vector<uint8_t> before(ram, ram + 0x200000);
        randoms = script;
        calls.clear();
        if (prepare) prepare();
        call_routine(routine, a[0], a[1], a[2], a[3]);
        const std::vector<Call> plain = calls;
        const std::vector<uint8_t> after(ram + off(lo), ram + off(hi));
        const size_t drawn = script.size() - randoms.size();
        std::copy(before.begin(), before.end(), ram);
        randoms = script;
        calls.clear();
        if (prepare) prepare();
        const SwitchedCall sw = switching_call(routine, a[0], a[1], a[2], a[3]);
        EXPECT_TRUE(sw.returned) << sw.fatal << " " << std::hex << routine;
        EXPECT_EQ(script.size() - randoms.size(), drawn) << std::hex << routine;
        EXPECT_EQ(calls, plain) << std::hex << routine;
        EXPECT_TRUE(std::equal(after.begin(), after.end(), ram + off(lo))) << std::hex << routine;
        randoms.clear();
    }

    std::vector<Call> calls;
    std::deque<uint32_t> randoms;
};

}  // namespace Tamarind::test
