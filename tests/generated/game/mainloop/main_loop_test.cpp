// The game's main program, its flip, the task pass with its watchdog and the
// task clean-up, and the system start-up: the calls each makes, in order and
// with their arguments, every callee a logging stand-in.
#include <vector>

#include "generated/game/game_machine.h"
#include "runtime/dynamic/dynamic_services.h"

extern "C" void func_80011CA8(CPUState*);

namespace Tamarind::test {
namespace {

constexpr uint32_t kMain = 0x800CE2ACu;
constexpr uint32_t kHandlerA = 0x80FE1000u, kHandlerB = 0x80FE1010u;  // the handler table's stand-ins

struct Call {
    uint32_t target, a0, a1, a2;
    bool operator==(const Call&) const = default;
};

class MainLoop : public GameMachine {
protected:
    void log_stub(uint32_t address, std::function<void(CPUState&)> then = nullptr) {
        stub(address, [this, address, then](CPUState& c) {
            calls.push_back({address, c.gpr[PSX_REG_A0], c.gpr[PSX_REG_A1], c.gpr[PSX_REG_A2]});
            if (then) then(c);
        });
    }
    // Calls of one target only.
    std::vector<Call> of(uint32_t target) const {
        std::vector<Call> out;
        for (const Call& c : calls)
            if (c.target == target) out.push_back(c);
        return out;
    }
    std::vector<Call> calls;
};

// ---- main ---------------------------------------------------------------

class GameMain : public MainLoop {
protected:
    void SetUp() override {
        MainLoop::SetUp();
        for (uint32_t t : {0x80058324u, 0x800126ECu, 0x80013070u, 0x80024ECCu, 0x80012818u, 0x8005EE18u,
                           0x8005EDBCu, 0x80011FD0u, 0x80045618u, 0x80011F0Cu, 0x80014BA8u, 0x80014534u,
                           0x80055368u, 0x80055AC8u, 0x80053B34u, 0x800279C8u, 0x80011DFCu, kHandlerA,
                           kHandlerB})
            log_stub(t);
        log_stub(0x8002954Cu, [](CPUState& c) { c.gpr[PSX_REG_V0] = 0x1202u; });
        log_stub(0x80011D94u, [this](CPUState&) { packet_at_pass.push_back(word(kMain + 0x420)); });
        // The flip toggles the buffer index, as the real one does.
        log_stub(0x80011CA8u, [this](CPUState&) { set_word(kMain + 0x398, word(kMain + 0x398) ^ 1u); });
        // The last call of a frame: ends the run after `frames` frames.
        log_stub(0x80013798u, [this](CPUState& c) {
            if (on_frame_end) on_frame_end(++frame); else ++frame;
            if (frame == frames) {
                // Leave main as if it returned: the call ends at its own depth.
                c.gpr[PSX_REG_RA] = kSentinel;
                c.gpr[PSX_REG_SP] += 32;
            }
        });
        set_word(0x80078E18u, kHandlerA);
        set_word(0x80078E1Cu, kHandlerB);
        set_word(kMain + 0x4D0, 0xFFFFFFFFu);
        set_half(kMain + 0x32A, 1);  // the second handler index
    }
    Outcome run_frames(int n) {
        frames = n;
        frame = 0;
        return call(0x80011A0Cu, 1000000);
    }
    // The calls of frame k (0-based), from its first table clear on.
    std::vector<Call> frame_calls(int k) const {
        std::vector<Call> out;
        int seen = -1;
        for (size_t i = 0; i < calls.size(); ++i) {
            if (calls[i].target == 0x8005EE18u && (i == 0 || calls[i - 1].target != 0x8005EE18u)) ++seen;
            if (seen == k) out.push_back(calls[i]);
            if (seen > k) break;
        }
        return out;
    }
    int frames = 1, frame = 0;
    std::function<void(int)> on_frame_end;
    std::vector<uint32_t> packet_at_pass;
};

TEST_F(GameMain, StartsUpThenEachFrameMakesItsCallsWithBufferIsTablesAndAreas) {
    set_half(kMain + 4, 1);  // scene passes on
    const Outcome o = run_frames(4);  // the last one ends inside the frame
    ASSERT_TRUE(o.returned) << o.fatal << " steps " << o.steps << " calls " << calls.size();
    const std::vector<Call> start(calls.begin(), calls.begin() + 5);
    EXPECT_EQ(start, (std::vector<Call>{{0x80058324u, 0, 0, 0},
                                        {0x800126ECu, 0, 0, 0},
                                        {0x80013070u, 0, 0, 0},
                                        {0x80024ECCu, 15, 0, 0},
                                        {0x80012818u, kMain, 0, 0}}));
    for (int k = 0; k < 3; ++k) {
        const uint32_t i = static_cast<uint32_t>(k) & 1u;
        std::vector<uint32_t> order;
        for (const Call& c : frame_calls(k)) order.push_back(c.target);
        EXPECT_EQ(order, (std::vector<uint32_t>{0x8005EE18u, 0x8005EE18u, 0x8005EDBCu, 0x80011FD0u, 0x80014BA8u,
                                                0x80014534u, 0x80055368u, 0x80055AC8u, 0x80053B34u, 0x8002954Cu,
                                                0x80011D94u, 0x80011CA8u, 0x800279C8u, kHandlerA, kHandlerB,
                                                0x80013798u, 0x80011DFCu}))
            << "frame " << k;
        const std::vector<Call> f = frame_calls(k);
        EXPECT_EQ(f[0], (Call{0x8005EE18u, 0, 0, 0x8010E9C8u + 20 * i}));
        EXPECT_EQ(f[1], (Call{0x8005EE18u, 0, 0, 0x8010E9F0u + 20 * i}));
        EXPECT_EQ(f[2].a0, 0x8009E83Cu + 97500 * i);
        EXPECT_EQ(f[3].a0, kMain);
        EXPECT_EQ(packet_at_pass[k], 0x800CEF8Cu + 24000 * i);
        EXPECT_EQ(f[10].a0, kMain);
        EXPECT_EQ(f[13], (Call{kHandlerA, kMain, 0, f[13].a2}));
        EXPECT_EQ(f[14], (Call{kHandlerB, kMain, 1, f[14].a2}));
    }
    EXPECT_EQ(word(kMain + 0x378), 4u) << "the frame counter";
    EXPECT_EQ(byte(kMain + 0x4D4), 0x02u) << "the loader status's low byte";
    EXPECT_TRUE(of(0x80024ECCu).size() == 1) << "no deferred request: -1";
}

TEST_F(GameMain, ARestartWordRepeatsRequest15AndGraphicsStartUpUntilItReadsZero) {
    int restarts = 0;
    on_frame_end = [this](int f) {
        if (f == 1) set_word(kMain + 0x39C, 1);
    };
    stub(0x80012818u, [&restarts, this](CPUState& c) {
        calls.push_back({0x80012818u, c.gpr[PSX_REG_A0], 0, 0});
        if (++restarts == 3) set_word(kMain + 0x39C, 0);  // the third start-up clears it
    });
    ASSERT_TRUE(run_frames(2).returned);
    std::vector<uint32_t> order;
    for (const Call& c : calls)
        if (c.target == 0x80024ECCu || c.target == 0x80012818u || c.target == 0x8005EDBCu) order.push_back(c.target);
    EXPECT_EQ(order, (std::vector<uint32_t>{0x80024ECCu, 0x80012818u, 0x8005EDBCu, 0x80024ECCu, 0x80012818u,
                                            0x80024ECCu, 0x80012818u, 0x8005EDBCu}));
    for (const Call& c : of(0x80024ECCu)) EXPECT_EQ(c.a0, 15u);
    EXPECT_EQ(word(kMain + 0x378), 2u) << "the frame counter goes on";
}

TEST_F(GameMain, PausedFramesSkipTheModeAndDrawTheSpritesOnCounterBit4) {
    set_half(kMain + 0x3B0, 2);
    set_word(kMain + 0x378, 13);  // frames 14..18 after the increment
    set_word(0x8010E9CCu, 0x800ED504u);
    set_word(0x8010E9E0u, 0x800FD504u);
    ASSERT_TRUE(run_frames(5).returned);
    EXPECT_TRUE(of(0x80011FD0u).empty());
    EXPECT_EQ(of(0x80011F0Cu).size(), 5u) << "the pad scan every paused frame";
    const std::vector<Call> sprites = of(0x80045618u);
    ASSERT_EQ(sprites.size(), 3u) << "counters 16, 17, 18";
    // Frame 16 is the third: buffer 0 again.
    EXPECT_EQ(sprites[0], (Call{0x80045618u, 0x80079B4Cu, 1, 0x800ED504u}));
    EXPECT_EQ(sprites[1], (Call{0x80045618u, 0x80079B4Cu, 1, 0x800FD504u}));
    EXPECT_TRUE(of(0x80055368u).empty()) << "scene-pass switch 0";
}

TEST_F(GameMain, SceneSwitchAndDeferredRequestAndSignedHandlerIndexes) {
    struct Case {
        uint16_t scene;
        bool first, second, third;
    };
    for (const Case& s : {Case{0, false, false, false}, Case{2, true, true, false}, Case{3, true, true, false},
                          Case{1, true, true, true}, Case{0x100, true, true, true}}) {
        calls.clear();
        set_half(kMain + 4, s.scene);
        set_word(kMain + 0x4D0, 0);  // 0 is sent
        set_half(kMain + 0x328, 0xFFFF);  // -1: the word before the table
        set_word(0x80078E14u, kHandlerB);
        ASSERT_TRUE(run_frames(1).returned);
        EXPECT_EQ(of(0x80055368u).size(), s.first ? 1u : 0u) << s.scene;
        EXPECT_EQ(of(0x80055AC8u).size(), s.second ? 1u : 0u) << s.scene;
        EXPECT_EQ(of(0x80053B34u).size(), s.third ? 1u : 0u) << s.scene;
        const std::vector<Call> sound = of(0x80024ECCu);
        ASSERT_EQ(sound.size(), 2u);
        EXPECT_EQ(sound[1].a0, 0u);
        EXPECT_EQ(word(kMain + 0x4D0), 0xFFFFFFFFu);
        EXPECT_EQ(of(kHandlerB).size(), 2u) << "index -1 reads the word before the table";
        EXPECT_TRUE(of(kHandlerA).empty());
    }
}

// ---- Flip ---------------------------------------------------------------

struct HookSeen {
    uint32_t pc, word, a0, pc_word;
};
std::vector<HookSeen> g_hooks;
uint32_t g_hook_a0 = 0;
void test_mod_instruction(CPUState* ctx, uint32_t pc, uint32_t word) {
    g_hooks.push_back({pc, word, ctx->gpr[PSX_REG_A0], ctx->pc});
    if (g_hook_a0) ctx->gpr[PSX_REG_A0] = g_hook_a0;
}

class GameFlip : public MainLoop {
protected:
    void SetUp() override {
        MainLoop::SetUp();
        for (uint32_t t : {0x80059850u, 0x8005A3C4u, 0x8005A2C8u, 0x8005A254u, 0x800585B0u}) log_stub(t);
        for (uint32_t i = 0; i < 2; ++i) {
            set_word(0x8010E9D8u + 20 * i, 0x800ED500u + 0x10000u * i + 0xFFFCu);
            set_word(0x8010EA00u + 20 * i, 0x800CE784u + 0x400u * i + 0x400u);
        }
        g_hooks.clear();
        g_hook_a0 = 0;
    }
    void TearDown() override {
        psx_dynamic_set_host_services(nullptr);
        MainLoop::TearDown();
    }
};

TEST_F(GameFlip, DrawsTableBThenTableAOfBufferIAndTogglesIt) {
    for (uint32_t i : {0u, 1u}) {
        calls.clear();
        set_word(kMain + 0x398, i);
        set_half(kMain + 0x3C0, 0x1234);
        set_byte(kMain + 0x425, 0x56);
        call_routine(0x80011CA8u, kMain);
        EXPECT_EQ(calls, (std::vector<Call>{
                             {0x80059850u, 1, calls[0].a1, calls[0].a2},
                             {0x8005A3C4u, kMain + 0xC0 + 20 * i, calls[1].a1, calls[1].a2},
                             {0x8005A2C8u, kMain + 8 + 92 * i, calls[2].a1, calls[2].a2},
                             {0x8005A254u, word(0x8010EA00u + 20 * i), calls[3].a1, calls[3].a2},
                             {0x8005A254u, word(0x8010E9D8u + 20 * i), calls[4].a1, calls[4].a2},
                             {0x800585B0u, 0xF2000001u, calls[5].a1, calls[5].a2},
                         }));
        EXPECT_EQ(word(kMain + 0x398), i ^ 1u);
        EXPECT_EQ(half(kMain + 0x3C0), 0u);
        EXPECT_EQ(byte(kMain + 0x425), 0u);
    }
    // An index outside 0..1 only has its low bit toggled.
    set_word(kMain + 0x398, 2);
    call_routine(0x80011CA8u, kMain);
    EXPECT_EQ(word(kMain + 0x398), 3u);
}

TEST_F(GameFlip, TheModHookSeesTheSecondDrawAndMayChangeA0) {
    PsxDynamicHostServices s{};
    s.mod_instruction = test_mod_instruction;
    psx_dynamic_set_host_services(&s);
    set_word(kMain + 0x398, 1);
    call_routine(0x80011CA8u, kMain);
    ASSERT_EQ(g_hooks.size(), 1u);
    EXPECT_EQ(g_hooks[0].pc, 0x80011D58u);
    EXPECT_EQ(g_hooks[0].word, 0x0C016895u);
    EXPECT_EQ(g_hooks[0].a0, word(0x8010E9ECu)) << "a0 already the entry of table A[1]";
    EXPECT_EQ(g_hooks[0].pc_word, 0u);

    g_hook_a0 = 0x80123450u;
    calls.clear();
    call_routine(0x80011CA8u, kMain);
    const std::vector<Call> draws = of(0x8005A254u);
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[1].a0, 0x80123450u);
    EXPECT_EQ(word(kMain + 0x398), 1u) << "the toggle still follows";

    // Resumed after the second draw: the index toggles, no hook again.
    g_hooks.clear();
    ctx.gpr[PSX_REG_S0] = kMain;
    ctx.pc = 0x80011D60u;
    run_native(func_80011CA8);
    EXPECT_TRUE(g_hooks.empty());
    EXPECT_EQ(word(kMain + 0x398), 0u);
    EXPECT_EQ(ctx.pc, 0x800585B0u) << "on to the timer stop";
}

// ---- Task pass, watchdog, clean-up ------------------------------------------

constexpr uint32_t kRec = 0x80140000u;  // task records of the tests, 0x424 apart

class GameTasks : public MainLoop {
protected:
    uint32_t record(int k) const { return kRec + 0x424u * static_cast<uint32_t>(k); }
    void make_record(int k, uint32_t next, uint32_t handle, int16_t slot) {
        set_word(record(k), next);
        set_word(record(k) + 8, handle);
        set_half(record(k) + 12, static_cast<uint16_t>(slot));
    }
};

TEST_F(GameTasks, ThePassSwitchesToEachTaskInOrderUntilTheFlagIsCleared) {
    make_record(0, record(1), 0xFF000010u, 0);
    make_record(1, 0, 0xFF000011u, 1);
    std::vector<uint32_t> running;
    stub(0x80058608u, [&running, this](CPUState& c) {
        calls.push_back({0x80058608u, c.gpr[PSX_REG_A0], 0, 0});
        running.push_back(word(kMain + 0x368));
        if (c.gpr[PSX_REG_A0] == 0xFF000011u) set_half(kMain + 0x334, 0);  // the watchdog
    });
    call_routine(0x80011D94u, kMain, record(0));
    EXPECT_EQ(calls, (std::vector<Call>{{0x80058608u, 0xFF000010u, 0, 0}, {0x80058608u, 0xFF000011u, 0, 0}}));
    EXPECT_EQ(running, (std::vector<uint32_t>{record(0), record(1)}));
    EXPECT_EQ(word(kMain + 0x368), 0u);
}

TEST_F(GameTasks, TheWatchdogEndsAPassAtTheSecondBlankAfterAClear) {
    // The kernel's table: +8 names the current-thread word, +16 the first
    // thread record.
    set_word(0x8009DCECu, 0x80141000u);
    set_word(0x80141008u, 0x80141100u);
    set_word(0x80141010u, 0x80141200u);
    set_word(0x80141100u, 0x80141380u);  // a task thread is current
    set_half(kMain + 0x334, 1);           // a pass runs
    set_half(kMain + 0x336, 0);           // just cleared
    call_routine(0x80011EA0u);
    EXPECT_EQ(half(kMain + 0x334), 1u) << "the first blank leaves it";
    EXPECT_EQ(half(kMain + 0x336), 1u);
    EXPECT_EQ(word(0x80141100u), 0x80141380u);
    call_routine(0x80011EA0u);
    EXPECT_EQ(word(kMain + 0x334), 0u) << "the second ends it: flag and count in one store";
    EXPECT_EQ(word(0x80141100u), 0x80141200u) << "the main thread made current";

    // Counting goes on with no pass; a count wrapped negative does not end one.
    set_half(kMain + 0x336, 0x7FFF);
    call_routine(0x80011EA0u);
    set_half(kMain + 0x334, 1);
    call_routine(0x80011EA0u);
    EXPECT_EQ(half(kMain + 0x334), 1u);
    EXPECT_EQ(half(kMain + 0x336), 0x8001u);
}

TEST_F(GameTasks, CleanUpClosesAFinishedTaskSetsIt17AndFollowsItsNewLink) {
    make_record(0, record(1), 0xAA0u, 0);
    make_record(1, record(2), 0xAA1u, 1);
    make_record(2, 0, 0xAA2u, 2);
    set_half(kMain + 0x370, 5);
    set_half(kMain + 0x372, 16);
    set_half(kMain + 0x374, 16);
    log_stub(0x800585E8u);
    // Freeing moves the record to the free list: its link now names the old
    // free head (0 here), so the walk ends there.
    log_stub(0x800189D0u, [this](CPUState& c) { set_word(c.gpr[PSX_REG_A0], 0); });
    call_routine(0x80011DFCu, kMain, record(0));
    EXPECT_EQ(calls, (std::vector<Call>{{0x800585E8u, 0xAA1u, calls[0].a1, calls[0].a2},
                                        {0x800189D0u, record(1), calls[1].a1, calls[1].a2}}));
    EXPECT_EQ(half(kMain + 0x370), 5u);
    EXPECT_EQ(half(kMain + 0x372), 17u);
    EXPECT_EQ(half(kMain + 0x374), 16u) << "reached in a later frame";

    // An empty list returns at once, s2 and s3 untouched.
    calls.clear();
    ctx.gpr[PSX_REG_S2] = 0x22;
    ctx.gpr[19] = 0x33;
    call_routine(0x80011DFCu, kMain, 0);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(ctx.gpr[PSX_REG_S2], 0x22u);
    EXPECT_EQ(ctx.gpr[19], 0x33u);
}

// ---- System start-up ----------------------------------------------------

TEST_F(MainLoop, SystemStartUpCallsInOrderAndKeepsTheEventIds) {
    for (uint32_t t : {0x8006766Cu, 0x8006EA98u, 0x80077B5Cu, 0x80077B7Cu, 0x80019420u, 0x80024CBCu, 0x80058408u,
                       0x80058448u, 0x80058678u, 0x80059BF8u, 0x80015EE8u})
        log_stub(t);
    uint32_t next_id = 0xF1000001u;
    log_stub(0x80058648u, [&next_id](CPUState& c) { c.gpr[PSX_REG_V0] = next_id++; });
    // The real root-counter routines on the game's register address words.
    set_word(0x800843ACu, 0x1F801070u);
    set_word(0x800843B0u, 0x1F801100u);
    for (uint32_t n = 0; n < 4; ++n) set_word(0x800843B4u + 4 * n, n < 3 ? 0x10u << n : 1u);
    std::vector<uint32_t> order;
    call_routine(0x800126ECu);
    for (const Call& c : calls) order.push_back(c.target);
    EXPECT_EQ(order, (std::vector<uint32_t>{0x8006766Cu, 0x8006EA98u, 0x80077B5Cu, 0x80077B7Cu, 0x80019420u,
                                            0x80024CBCu, 0x80058408u, 0x80058648u, 0x80058648u, 0x80058448u,
                                            0x80058448u, 0x80058678u, 0x80059BF8u, 0x80015EE8u}));
    EXPECT_EQ(calls[2], (Call{0x80077B5Cu, 0x800DCEACu, 0x22, 0x800DCECEu}));
    EXPECT_EQ(calls[4].a0, kMain);
    EXPECT_EQ(calls[7], (Call{0x80058648u, 0xF2000003u, 2, 0x1000}));
    EXPECT_EQ(calls[8], (Call{0x80058648u, 0xF2000001u, 2, 0x2000}));
    EXPECT_EQ(calls[9].a0, 0xF1000001u);
    EXPECT_EQ(calls[10].a0, 0xF1000002u);
    EXPECT_EQ(calls[12].a0, 0x80011EFCu);
    EXPECT_EQ(word(0x800CE5E4u), 0xF1000001u);
    EXPECT_EQ(word(0x800CE5E8u), 0xF1000002u);
    // Root counter 1: target 248, mode 0x158; both counters' mask bits set.
    EXPECT_EQ(psx_read_half(0x1F801118u), 248u);
    EXPECT_EQ(psx_read_half(0x1F801114u) & 0x3FFu, 0x158u);
    EXPECT_EQ(i_mask & 0x21u, 0x21u);
}

}  // namespace
}  // namespace Tamarind::test
