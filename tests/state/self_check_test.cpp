// The determinism self-check on a small deterministic machine: a window
// records, re-runs three counted passes and passes; an injected fault shows
// as exactly one cold mismatch; state the snapshot does not hold makes the
// warm comparison fail; the player's savestates abort a window; the
// settings are clamped; the press generator holds one word per frame.
#include "runtime/bios/psx_bios.h"
#include "runtime/core/switches.h"
#include "runtime/dispatch/idle_skip.h"
#include "runtime/dynamic/overlay_loader.h"
#include "runtime/validity/kernel_bless.h"
#include "state/host_frame_state.h"
#include "state/self_check.h"
#include "state/state_hooks.h"
#include "tests/runtime/bios/state_machine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A machine whose whole state is a word and the pad it reads.
struct Machine {
    uint32_t x = 1;
    uint16_t pad = 0xFFFF;
};

struct Fake {
    Machine m;
    uint64_t frames = 0;
    uint32_t leak = 0;  // state outside the snapshot
    bool leaky = false;
    bool hle = true, started = true, depth24 = false, queued = false, netplay = false;
    int pick = 0;  // what pick_pc gives: 0 the hint, 1 nothing usable, 2 another PC
    int freeze = 0, loads = 0, resumes = 0;
    bool fail_save = false, fail_load = false;
    uint32_t snap_pc = 0;
    int diverge_from_load = 0;     // the load from which the av digest differs
    uint64_t cycles_per_load = 0;  // cycle offset each load adds
    int gpr_from_load = 0;         // the load from which registers 1..gpr_count differ
    int gpr_count = 0;
};

Fake* g_fake = nullptr;

void fake_digests(const CPUState*, SelfcheckDigests* d) {
    *d = SelfcheckDigests{};
    d->ram = g_fake->m.x;
    d->cpu = g_fake->m.x ^ g_fake->m.pad;
    d->core = d->ram + d->cpu;
    d->av = g_fake->leaky ? g_fake->leak : 7;
    if (g_fake->diverge_from_load && g_fake->loads >= g_fake->diverge_from_load) d->av = 99;
}
int fake_save(CPUState* cpu, uint32_t, uint32_t, uint8_t** data, size_t* size) {
    if (g_fake->fail_save) return 0;
    g_fake->snap_pc = cpu->pc;
    *data = static_cast<uint8_t*>(std::malloc(sizeof(Machine)));
    std::memcpy(*data, &g_fake->m, sizeof(Machine));
    *size = sizeof(Machine);
    return 1;
}
int fake_load(const uint8_t* data, size_t size, uint32_t, uint32_t, CPUState* cpu) {
    if (g_fake->fail_load || size != sizeof(Machine)) return 0;
    cpu->pc = g_fake->snap_pc;
    std::memcpy(&g_fake->m, data, sizeof(Machine));
    ++g_fake->loads;
    if (g_fake->gpr_from_load && g_fake->loads >= g_fake->gpr_from_load) {
        for (int r = 1; r <= g_fake->gpr_count; ++r) cpu->gpr[r] = 0xA0000000u + static_cast<uint32_t>(r);
    }
    return 1;
}
void fake_pad(unsigned port, const SelfcheckPad* pad) {
    if (port == 0) g_fake->m.pad = static_cast<uint16_t>(pad->buttons);
}

SelfcheckMachine fake_machine() {
    SelfcheckMachine m{};
    m.hle_scheduler = [] { return g_fake->hle ? 1 : 0; };
    m.idle_skip = [](int) { return 0; };
    m.game_started = [] { return g_fake->started ? 1 : 0; };
    m.display_24bit = [] { return g_fake->depth24 ? 1 : 0; };
    m.savestate_queued = [] { return g_fake->queued ? 1 : 0; };
    m.netplay = [] { return g_fake->netplay ? 1 : 0; };
    m.overlay_freeze = [](int on) { g_fake->freeze = on; };
    m.digests = fake_digests;
    m.pick_pc = [](CPUState*, uint32_t hint) { return g_fake->pick == 0 ? hint : g_fake->pick == 1 ? 0u : hint + 4; };
    m.save = fake_save;
    m.load = fake_load;
    m.cycles_since_vblank = [] { return 0u; };
    m.host_frame = [] { return g_fake->frames; };
    m.cycle = [] { return static_cast<uint64_t>(g_fake->m.x) + g_fake->cycles_per_load * g_fake->loads; };
    m.ambient = [](uint32_t, int, const char*) {};
    m.after_load = [](CPUState*, uint32_t, uint64_t host_frame) { g_fake->frames = host_frame; };
    m.irq_context = [](const char*) {};
    m.pad_apply = fake_pad;
    m.snap_loaded = [] {};
    m.resume = [](uint32_t) { ++g_fake->resumes; };
    return m;
}

// The live pad: presses that change every few frames.
uint16_t live_pad(uint64_t frame) { return static_cast<uint16_t>(0xFFFF ^ (1u << (frame / 3 % 16))); }

class SelfCheck : public testing::Test {
protected:
    void SetUp() override {
        g_fake = &fake;
        psx_selfcheck_reset_for_test();
        const SelfcheckMachine m = fake_machine();
        psx_selfcheck_set_machine(&m);
    }
    void TearDown() override {
        psx_selfcheck_reset_for_test();
        for (PsxSwitchId id : {PSX_SW_RB_SELFCHECK, PSX_SW_RB_SELFCHECK_INTERVAL, PSX_SW_RB_SELFCHECK_SPAN,
                               PSX_SW_RB_SELFCHECK_FAULT, PSX_SW_RB_SELFCHECK_PRIME, PSX_SW_RB_SELFCHECK_MASH,
                               PSX_SW_RB_SELFCHECK_MASH_RATE, PSX_SW_RB_SELFCHECK_MASH_SEED}) {
            psx_switch_set(id, nullptr);
        }
        g_fake = nullptr;
    }
    // Enables the check with the switches given; answers standard output.
    std::string init(std::initializer_list<std::pair<PsxSwitchId, const char*>> switches) {
        psx_switch_set(PSX_SW_RB_SELFCHECK, "1");
        for (const auto& [id, text] : switches) psx_switch_set(id, text);
        testing::internal::CaptureStdout();
        psx_selfcheck_init(&cpu, 0x1234, 0x80010000u);
        return testing::internal::GetCapturedStdout();
    }
    // One frame as the host and the guest run it: input, the per-frame
    // driver, the present, then the guest's frame with its safe point.
    void frame() {
        if (!psx_selfcheck_replay_input()) {
            fake.m.pad = live_pad(fake.frames);
            psx_selfcheck_note_pad(0, fake.m.pad, 128, 128, 128, 128, 0);
        }
        psx_selfcheck_finish_frame(0);
        if (presents) psx_selfcheck_flush_load();
        psx_selfcheck_poll(&cpu, 0x80010100u);
        fake.m.x = fake.m.x * 1103515245u + fake.m.pad + 12345u;
        ++fake.leak;
        ++fake.frames;
    }
    // Runs frames until the first window closed (phase back to idle after
    // being open); answers standard error.
    std::string run_window(int limit = 2000) {
        testing::internal::CaptureStderr();
        bool opened = false;
        for (int i = 0; i < limit; ++i) {
            frame();
            if (psx_selfcheck_phase() >= 2) opened = true;
            if (opened && psx_selfcheck_phase() == 1) break;
        }
        return testing::internal::GetCapturedStderr();
    }
    static int count(const std::string& text, const std::string& what) {
        int n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }
    Fake fake;
    CPUState cpu{};
    bool presents = true;  // whether each frame is presented (and so flushes a reload)
};

TEST_F(SelfCheck, ADeterministicWindowPasses) {
    const std::string out = init({{PSX_SW_RB_SELFCHECK_SPAN, "8"}});
    EXPECT_NE(out.find("tamarind: selfcheck enabled interval=600 span=8 fault=0 prime=1 mash=0 rate=75 "
                       "seed=12648430\n"),
              std::string::npos)
        << out;
    // Guest execution sees it (and polls it) from start-up on.
    EXPECT_EQ(psx_session_selfcheck_enabled(), 1);
    const std::string err = run_window();
    EXPECT_NE(err.find("tamarind: selfcheck win#1 snap boundary=900 pc=0x80010100 bytes=8 span=8"), std::string::npos)
        << err;
    EXPECT_EQ(count(err, "ambient-prime begin"), 1);
    EXPECT_NE(err.find("replay#1 begin"), std::string::npos);
    EXPECT_NE(err.find("replay#2 begin pc=0x80010100 span=8 post_load MATCH parts=-"), std::string::npos) << err;
    EXPECT_NE(err.find("tamarind: selfcheck win#1 PASS warm-resim(#2vs#3) 8/8; cold(#1vs#2) mismatched=0/8; "
                       "restore-drift 0/8 (pass=1 fail=0)\n"),
              std::string::npos)
        << err;
    EXPECT_EQ(fake.loads, 4);  // one warm-up and three counted passes
    EXPECT_EQ(fake.freeze, 0) << "overlay loading unfrozen after the window";
    uint32_t pass = 0, fail = 0;
    psx_selfcheck_counts(&pass, &fail);
    EXPECT_EQ(pass, 1u);
    EXPECT_EQ(fail, 0u);
}

// As many warm-up passes as the prime setting, each announced with what is
// left, then the three counted ones.
TEST_F(SelfCheck, ThePrimeSettingIsTheNumberOfWarmUpPasses) {
    init({{PSX_SW_RB_SELFCHECK_SPAN, "4"}, {PSX_SW_RB_SELFCHECK_PRIME, "3"}});
    const std::string err = run_window();
    EXPECT_EQ(count(err, "ambient-prime begin"), 3) << err;
    const size_t two = err.find("tamarind: selfcheck win#1 ambient-prime pass done (2 left)\n");
    const size_t one = err.find("tamarind: selfcheck win#1 ambient-prime pass done (1 left)\n");
    const size_t done = err.find("tamarind: selfcheck win#1 ambient-prime done \xE2\x80\x94 starting counted resims\n");
    ASSERT_NE(done, std::string::npos) << err;
    EXPECT_LT(two, one);
    EXPECT_LT(one, done);
    EXPECT_LT(done, err.find("replay#1 begin"));
    EXPECT_EQ(fake.loads, 6);
    EXPECT_NE(err.find(" PASS "), std::string::npos) << err;
}

TEST_F(SelfCheck, AnInjectedFaultIsOneColdMismatchAtHalfTheSpan) {
    init({{PSX_SW_RB_SELFCHECK_SPAN, "10"}, {PSX_SW_RB_SELFCHECK_FAULT, "1"}, {PSX_SW_RB_SELFCHECK_PRIME, "0"}});
    const std::string err = run_window();
    EXPECT_EQ(count(err, "ambient-prime"), 0) << "without warm-up the first reload is pass 1";
    EXPECT_NE(err.find("fault injected idx=5\n"), std::string::npos) << err;
    EXPECT_EQ(count(err, " COLD idx="), 1);
    EXPECT_NE(err.find(" COLD idx=5 parts=ram "), std::string::npos) << err;
    EXPECT_NE(err.find("PASS warm-resim(#2vs#3) 10/10; cold(#1vs#2) mismatched=1/10; restore-drift 0/10"),
              std::string::npos)
        << err;
    EXPECT_EQ(fake.loads, 3);
}

TEST_F(SelfCheck, StateOutsideTheSnapshotFailsTheWarmComparison) {
    fake.leaky = true;
    init({{PSX_SW_RB_SELFCHECK_SPAN, "4"}});
    const std::string err = run_window();
    EXPECT_NE(err.find("DIVERGE idx=0 parts=av "), std::string::npos) << err;
    EXPECT_NE(err.find("FAIL warm-resim(#2vs#3) mismatched=4/4 first_idx=0; cold(#1vs#2) mismatched=4/4 first_idx=0; "
                       "restore-drift 4/4 (first idx=0 parts=av) (pass=0 fail=1)\n"),
              std::string::npos)
        << err;
}

// The warm comparison holds pass 3 against pass 2, not pass 1: where the
// first two agree in their digests, the divergence line still gives pass
// 2's cycle count as the reference.
TEST_F(SelfCheck, TheWarmComparisonsReferenceIsPassTwo) {
    fake.diverge_from_load = 3;  // no warm-up: the third load is pass 3
    fake.cycles_per_load = 1000000;
    init({{PSX_SW_RB_SELFCHECK_SPAN, "4"}, {PSX_SW_RB_SELFCHECK_PRIME, "0"}});
    const std::string err = run_window();
    EXPECT_EQ(count(err, " COLD idx="), 0) << err;
    EXPECT_NE(err.find("DIVERGE idx=0 parts=av "), std::string::npos) << err;
    EXPECT_NE(err.find(" d_cyc=1000000 "), std::string::npos) << "one load apart, not two: " << err;
    EXPECT_EQ(err.find(" d_cyc=2000000 "), std::string::npos) << err;
}

// A register difference line lists at most twelve registers; " ..." follows
// only when more differ than it lists, not when exactly twelve do.
TEST_F(SelfCheck, TheRegisterLineMarksOnlyRegistersItLeftOut) {
    for (const int differing : {12, 13}) {
        SCOPED_TRACE(differing);
        psx_selfcheck_reset_for_test();
        fake = Fake{};
        cpu = CPUState{};
        const SelfcheckMachine m = fake_machine();
        psx_selfcheck_set_machine(&m);
        fake.diverge_from_load = 3;  // no warm-up: the third load is pass 3
        fake.gpr_from_load = 3;
        fake.gpr_count = differing;
        init({{PSX_SW_RB_SELFCHECK_SPAN, "4"}, {PSX_SW_RB_SELFCHECK_PRIME, "0"}});
        const std::string err = run_window();
        const std::string head = "tamarind: selfcheck win#1 idx=0 gpr_diff n=" + std::to_string(differing) + " ";
        const size_t at = err.find(head);
        ASSERT_NE(at, std::string::npos) << err;
        const std::string line = err.substr(at, err.find('\n', at) - at);
        EXPECT_EQ(count(line, "/a00000"), 12) << line;
        EXPECT_NE(line.find("r12=00000000/a000000c"), std::string::npos) << line;
        const bool marked = line.size() >= 4 && line.compare(line.size() - 4, 4, " ...") == 0;
        EXPECT_EQ(marked, differing > 12) << line;
    }
}

TEST_F(SelfCheck, WindowsWaitForTheGameAndNeverOpenBeforeFrame900) {
    init({{PSX_SW_RB_SELFCHECK_SPAN, "4"}});
    const struct {
        bool started, depth24, queued;
    } blocked[] = {{false, false, false}, {true, true, false}, {true, false, true}};
    for (const auto& b : blocked) {
        fake.started = b.started;
        fake.depth24 = b.depth24;
        fake.queued = b.queued;
        for (int i = 0; i < 1000; ++i) frame();
        EXPECT_EQ(psx_selfcheck_phase(), 1);
    }
    fake = Fake{};
    psx_selfcheck_reset_for_test();
    const SelfcheckMachine m = fake_machine();
    psx_selfcheck_set_machine(&m);
    init({{PSX_SW_RB_SELFCHECK_SPAN, "4"}});
    for (int i = 0; i < 899; ++i) frame();
    EXPECT_EQ(psx_selfcheck_phase(), 1);
    frame();
    EXPECT_EQ(psx_selfcheck_phase(), 3) << "armed at frame 900 and snapshotted at its safe point";
}

// A netplay session turns the check off for the rest of the session, in
// the middle of a window too: the snapshot goes, overlay loading thaws.
// The snapshot names a PC other than the hint as picked; a window whose ten
// frames bring no usable PC is given up.
TEST_F(SelfCheck, TheSnapshotPcIsPickedOrTheWindowGivenUp) {
    init({{PSX_SW_RB_SELFCHECK_SPAN, "4"}});
    fake.pick = 2;
    std::string err = run_window();
    EXPECT_NE(err.find("tamarind: selfcheck win#1 snap boundary=900 pc=0x80010104 bytes=8 span=4 csv=0 host_f=899 (picked)\n"),
              std::string::npos)
        << err;
    fake.pick = 1;
    testing::internal::CaptureStderr();
    int frames = 0;
    while (psx_selfcheck_phase() != 2) frame();
    while (psx_selfcheck_phase() == 2) {
        frame();
        ++frames;
    }
    err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "tamarind: selfcheck win#2 aborted (no BB-edge save opportunity)\n");
    EXPECT_EQ(frames, 11) << "armed for ten frames, given up at the eleventh";
    EXPECT_EQ(fake.freeze, 0);
}

// A reload whose machine differs from pass 1's right after the load says
// so on its replay line, with the parts and a register line.
TEST_F(SelfCheck, AReloadThatDiffersFromPassOneIsAMismatch) {
    fake.diverge_from_load = 2;  // no warm-up: the second load is pass 2
    init({{PSX_SW_RB_SELFCHECK_SPAN, "4"}, {PSX_SW_RB_SELFCHECK_PRIME, "0"}});
    const std::string err = run_window();
    EXPECT_NE(err.find("tamarind: selfcheck win#1 replay#2 begin pc=0x80010100 span=4 post_load MISMATCH parts=av "),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("tamarind: selfcheck win#1 post_load gpr_diff n=0 (none)\n"), std::string::npos) << err;
    EXPECT_NE(err.find("replay#3 begin pc=0x80010100 span=4 post_load MISMATCH parts=av "), std::string::npos) << err;
}

// A reload waits for a present: ten frames without one give the window up.
TEST_F(SelfCheck, TenFramesWithoutAPresentGiveTheReloadUp) {
    init({{PSX_SW_RB_SELFCHECK_SPAN, "4"}});
    for (int i = 0; i < 2000 && psx_selfcheck_phase() != 3; ++i) frame();
    ASSERT_EQ(psx_selfcheck_phase(), 3);
    presents = false;
    for (int i = 0; i < 10 && psx_selfcheck_phase() == 3; ++i) frame();
    ASSERT_EQ(psx_selfcheck_phase(), 4);
    testing::internal::CaptureStderr();
    int frames = 0;
    while (psx_selfcheck_phase() == 4 && frames < 100) {
        frame();
        ++frames;
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "tamarind: selfcheck win#1 aborted (no BB-edge load opportunity)\n");
    EXPECT_EQ(frames, 11);
    EXPECT_EQ(psx_selfcheck_phase(), 1);
    EXPECT_EQ(fake.loads, 0);
}

TEST_F(SelfCheck, NetplayTurnsItOffForGood) {
    init({{PSX_SW_RB_SELFCHECK_SPAN, "8"}});
    for (int i = 0; i < 5000 && psx_selfcheck_phase() != 3; ++i) frame();
    ASSERT_EQ(psx_selfcheck_phase(), 3);
    ASSERT_EQ(fake.freeze, 1);
    fake.netplay = true;
    testing::internal::CaptureStderr();
    psx_selfcheck_finish_frame(0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "tamarind: selfcheck off (netplay active)\n");
    EXPECT_EQ(psx_selfcheck_enabled(), 0);
    EXPECT_EQ(fake.freeze, 0);
    fake.netplay = false;
    for (int i = 0; i < 2000; ++i) frame();
    EXPECT_EQ(psx_selfcheck_phase(), 0) << "off for good";
}

TEST_F(SelfCheck, ThePlayersSavestateAbortsTheWindow) {
    const struct {
        int phase;
        const char* reason;
    } cases[] = {{3, "user savestate during record"}, {5, "user savestate during replay"}};
    for (const auto& c : cases) {
        fake = Fake{};
        psx_selfcheck_reset_for_test();
        const SelfcheckMachine m = fake_machine();
        psx_selfcheck_set_machine(&m);
        init({{PSX_SW_RB_SELFCHECK_SPAN, "8"}});
        for (int i = 0; i < 5000 && psx_selfcheck_phase() != c.phase; ++i) frame();
        ASSERT_EQ(psx_selfcheck_phase(), c.phase);
        fake.queued = true;
        testing::internal::CaptureStderr();
        psx_selfcheck_finish_frame(0);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err, std::string("tamarind: selfcheck win#1 aborted (") + c.reason + ")\n");
        EXPECT_EQ(psx_selfcheck_phase(), 1);
        EXPECT_EQ(fake.freeze, 0);
    }
}

TEST_F(SelfCheck, FailedSnapshotsAbortWithTheirReason) {
    fake.fail_save = true;
    init({{PSX_SW_RB_SELFCHECK_SPAN, "4"}});
    // The abort comes in the frame the window opens: each run covers one.
    EXPECT_NE(run_window(1000).find("tamarind: selfcheck win#1 aborted (snap save failed)\n"), std::string::npos);
    fake.fail_save = false;
    fake.fail_load = true;
    const std::string err = run_window(700);
    EXPECT_NE(err.find("tamarind: selfcheck win#2 aborted (snap load failed)\n"), std::string::npos) << err;
}

TEST_F(SelfCheck, WithoutAKeptContextTheReloadAborts) {
    psx_switch_set(PSX_SW_RB_SELFCHECK, "1");
    psx_switch_set(PSX_SW_RB_SELFCHECK_SPAN, "4");
    testing::internal::CaptureStdout();
    psx_selfcheck_init(nullptr, 0, 0);
    (void)testing::internal::GetCapturedStdout();
    const std::string err = run_window();
    EXPECT_NE(err.find("tamarind: selfcheck win#1 aborted (load with null cpu)\n"), std::string::npos) << err;
    EXPECT_EQ(fake.loads, 0);
}

TEST_F(SelfCheck, SettingsAreClampedAndOffStaysOff) {
    psx_switch_set(PSX_SW_RB_SELFCHECK, "0");
    psx_selfcheck_init(&cpu, 0, 0);
    EXPECT_EQ(psx_selfcheck_enabled(), 0);

    const struct {
        const char* span;
        const char* interval;
        const char* prime;
        const char* expect;
    } cases[] = {{"200", "10", "9", "interval=120 span=120 fault=0 prime=4 "},
                 {"1", "2000000", "0", "interval=1000000 span=4 fault=0 prime=0 "}};
    for (const auto& c : cases) {
        psx_selfcheck_reset_for_test();
        const SelfcheckMachine m = fake_machine();
        psx_selfcheck_set_machine(&m);
        const std::string out = init({{PSX_SW_RB_SELFCHECK_SPAN, c.span},
                                      {PSX_SW_RB_SELFCHECK_INTERVAL, c.interval},
                                      {PSX_SW_RB_SELFCHECK_PRIME, c.prime},
                                      {PSX_SW_RB_SELFCHECK_MASH_RATE, "0"},
                                      {PSX_SW_RB_SELFCHECK_MASH_SEED, "0"}});
        EXPECT_NE(out.find(c.expect), std::string::npos) << out;
        EXPECT_NE(out.find("rate=1 seed=1\n"), std::string::npos) << out;
    }

    psx_selfcheck_reset_for_test();
    const SelfcheckMachine m = fake_machine();
    psx_selfcheck_set_machine(&m);
    fake.hle = false;
    EXPECT_EQ(init({}), "tamarind: selfcheck disabled \xE2\x80\x94 requires the HLE scheduler (rewind longjmp)\n");
    EXPECT_EQ(psx_selfcheck_enabled(), 0);
}

// With the runtime's own operations, enabling the check turns idle skipping
// off and says so before the settings line; with it already off, no word.
TEST_F(SelfCheck, EnablingItTurnsIdleSkippingOff) {
    const int was = g_idle_skip_enabled;
    for (const int on : {1, 0}) {
        psx_selfcheck_reset_for_test();
        psx_selfcheck_set_machine(nullptr);
        g_idle_skip_enabled = on;
        const std::string out = init({});
        const std::string line = "tamarind: selfcheck \xE2\x80\x94 idle_skip forced off\n";
        EXPECT_EQ(out.rfind(line + "tamarind: selfcheck enabled ", 0) == 0, on == 1) << out;
        EXPECT_EQ(out.find(line) != std::string::npos, on == 1) << out;
        EXPECT_EQ(g_idle_skip_enabled, 0);
    }
    g_idle_skip_enabled = was;
}

TEST_F(SelfCheck, ThePressGeneratorHoldsOneWordPerFrame) {
    uint16_t word = 0;
    EXPECT_EQ(psx_selfcheck_mash_override(&word), 0) << "off";
    init({{PSX_SW_RB_SELFCHECK_MASH, "1"}, {PSX_SW_RB_SELFCHECK_MASH_RATE, "100"}});
    const uint16_t table = 16 | 64 | 128 | 32 | 4096 | 8192 | 16384 | 32768 | 1024 | 2048 | 256 | 512 | 8;
    int changes = 0;
    uint16_t last = 0xFFFF;
    for (int f = 0; f < 200; ++f) {
        ASSERT_EQ(psx_selfcheck_mash_override(&word), 1);
        uint16_t again = 0;
        psx_selfcheck_mash_override(&again);
        EXPECT_EQ(again, word) << "one decision per frame";
        EXPECT_NE(word, 0xFFFF) << "every decision presses at rate 100";
        EXPECT_EQ(static_cast<uint16_t>(~word) & ~table, 0) << "only the table's buttons and Start";
        if (word != last) ++changes;
        last = word;
        psx_selfcheck_finish_frame(1);
    }
    // A decision holds for 1 to 3 more frames.
    EXPECT_GE(changes, 200 / 4);
    EXPECT_LE(changes, 200 / 2 + 1);
    EXPECT_EQ(psx_selfcheck_mash_override(nullptr), 0);
}

// The reload's ambient line reports the kernel-code check's clean and
// mismatched pages, not the number of pages it tracks.
TEST_F(SelfCheck, TheAmbientLineCountsCleanAndMismatchedKernelPages) {
    const uint32_t saved = psx_bios_kernel_body_count;
    psx_kernel_bless_reset_for_test();
    psx_bios_kernel_body_count = 5;
    uint64_t stats[8] = {};
    psx_kernel_bless_stats(stats);
    ASSERT_EQ(stats[0], 5u);
    SelfcheckMachine m{};
    psx_selfcheck_default_machine(&m);
    testing::internal::CaptureStderr();
    m.ambient(3, 1, "present");
    const std::string err = testing::internal::GetCapturedStderr();
    psx_bios_kernel_body_count = saved;
    EXPECT_NE(err.find("win#3 load ambient pre pass=1 via=present "), std::string::npos) << err;
    EXPECT_NE(err.find(" kb_clean=" + std::to_string(stats[1]) + " kb_mism=" + std::to_string(stats[2]) + "\n"),
              std::string::npos)
        << err;
    EXPECT_EQ(err.find("kb_clean=5"), std::string::npos) << err;
}

// The reload lines show the overlay loader's freeze as it is: frozen for
// the window when the freeze reaches the loader, not when it does not.
TEST_F(SelfCheck, TheReloadLinesShowTheLoadersFreeze) {
    for (const bool reaches_loader : {true, false}) {
        SCOPED_TRACE(reaches_loader);
        psx_selfcheck_reset_for_test();
        overlay_loader_set_load_freeze(0);
        fake = Fake{};
        cpu = CPUState{};
        SelfcheckMachine m = fake_machine();
        if (reaches_loader) m.overlay_freeze = [](int on) { overlay_loader_set_load_freeze(on); };
        psx_selfcheck_set_machine(&m);
        init({{PSX_SW_RB_SELFCHECK_SPAN, "4"}, {PSX_SW_RB_SELFCHECK_PRIME, "0"}});
        const std::string err = run_window();
        overlay_loader_set_load_freeze(0);
        const std::string freeze = reaches_loader ? " freeze=1\n" : " freeze=0\n";
        for (const char* pass : {"replay#1 begin", "replay#2 begin", "replay#3 begin"}) {
            const size_t at = err.find(pass);
            ASSERT_NE(at, std::string::npos) << err;
            const std::string line = err.substr(at, err.find('\n', at) + 1 - at);
            EXPECT_NE(line.find(freeze), std::string::npos) << line;
        }
    }
}

// The runtime's own snapshot point waits while blanks a card transfer held
// back are still due after the transfer ended: the snapshot it then takes
// reloads.
TEST(SelfCheckMachine, ItsSnapshotWaitsForTheBlanksAnEndedCardTransferHeld) {
    using namespace Tamarind::test;
    StateMachine m;
    ASSERT_TRUE(m.start(3000));
    SelfcheckMachine rt{};
    psx_selfcheck_default_machine(&rt);
    card_transfer_holds_the_blank_then_ends(12);
    ASSERT_GE(interrupts_get_cycles_since_vblank(), 12 * g_psx_vblank_cycles);
    m.ctx.pc = m.pc;
    EXPECT_EQ(rt.pick_pc(&m.ctx, m.pc), 0u) << "no snapshot point yet";
    ASSERT_TRUE(m.run(1) && m.run_to_loop_top());  // the next charge services the devices
    m.ctx.pc = m.pc;
    ASSERT_EQ(rt.pick_pc(&m.ctx, m.pc), m.pc);
    uint8_t* snap = nullptr;
    size_t size = 0;
    ASSERT_EQ(rt.save(&m.ctx, kStateBios, kStateEntry, &snap, &size), 1);
    EXPECT_EQ(rt.load(snap, size, kStateBios, kStateEntry, &m.ctx), 1) << boot_state_last_error();
    std::free(snap);
    m.release();
}

}  // namespace
