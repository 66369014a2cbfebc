// Render transactions on a live machine with the renderer's side stubbed:
// the checkpoint covers what the run changes, a refused device read leaves
// the run at once, faults add up to the session's limit, and bad requests
// are refused before anything happens.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cpu_state.h"
#include "platform/fiber.h"
#include "psx_cycle_charge.h"
#include "psx_cycles.h"
#include "psx_irq.h"
#include "psx_memory.h"
#include "runtime/core/cycle_freeze.h"
#include "runtime/core/ram_size.h"
#include "runtime/core/switches.h"
#include "runtime/core/video_timing.h"
#include "debug/frame_trace.h"
#include "runtime/dispatch/mod_hooks.h"
#include "runtime/dispatch/render_stereo.h"
#include "runtime/dispatch/session_hooks.h"
#include "runtime/gpu/gl/gl_renderer.h"
#include "runtime/dispatch/render_transaction.h"
#include "runtime/gpu/gpu_diag.h"
#include "runtime/gpu/gte/gte_hooks.h"
#include "runtime/dispatch/runtime_reset.h"
#include "runtime/gpu/gpu_test_support.h"
#include "runtime/gpu/gl/render_pass.h"
#include "runtime/spu/spu.h"
#include "runtime/gpu/pgxp/pgxp_internal.h"

using Tamarind::gputest::output_of;
using Tamarind::gputest::trace_pairs;

namespace {

// The renderer's side: always available, counts its calls, and refuses
// VRAM writes on the draw callback's say.
struct FakeGl {
    int unavailable = 0;
    int begins = 0, ends = 0, last_keep = -1;
    uint32_t leaks = 0;
    int begin_ok = 1;
    // The pair store: eyes kept by an end are staged; a publish or a park
    // takes both.
    uint32_t staged = 0;
    int publishes = 0, parked_publishes = 0, cancels = 0;
    uint64_t published_id = 0, published_cycle = 0, lease = 0, next_lease = 1;
    int32_t views[2][3] = {};
    // What the renderer would count: primitives, textured primitives and
    // uploaded pixels, and its newest GPU timing (none while gpu_ok is 0).
    uint64_t prims = 0, tex_prims = 0, up_pixels = 0;
    int gpu_ok = 0;
    double gpu_scene_ms = 0, gpu_present_ms = 0;
    int64_t gpu_ago = 0;
};
FakeGl g_gl;

const RenderTransactionBackend kFake = {
    [] { return g_gl.unavailable; },
    [] { return g_gl.unavailable; },
    [] { return g_gl.unavailable; },
    [](int, int, int, int, int) { return ++g_gl.begins, g_gl.begin_ok; },
    [](int, int, int, int, int) { return ++g_gl.begins, g_gl.begin_ok; },
    [](int, int, int, int) { return ++g_gl.begins, g_gl.begin_ok; },
    [](uint32_t eye, int keep) {
        ++g_gl.ends;
        g_gl.last_keep = keep;
        if (keep) g_gl.staged |= 1u << eye;
        return 1;
    },
    [](int keep) {
        ++g_gl.ends;
        g_gl.last_keep = keep;
        return 1;
    },
    [](RenderPassBeginDiag* d) {
        *d = RenderPassBeginDiag{};
        d->reason = "rect_range";
    },
    [] { return g_gl.leaks; },
    [] { return 1u; },
    [] { g_gl.staged = 0; },
    []() -> uint64_t {
        if (g_gl.staged != 3u || g_gl.lease) return 0;
        g_gl.staged = 0;
        return g_gl.lease = g_gl.next_lease++;
    },
    [](uint64_t lease) {
        if (lease == g_gl.lease) g_gl.lease = 0, ++g_gl.cancels;
    },
    [](uint64_t id, uint64_t cycle, const int32_t views[2][3]) {
        if (g_gl.staged != 3u) return 0;
        g_gl.staged = 0;
        ++g_gl.publishes;
        g_gl.published_id = id;
        g_gl.published_cycle = cycle;
        std::memcpy(g_gl.views, views, sizeof g_gl.views);
        return 1;
    },
    [](uint64_t lease, uint64_t id, uint64_t cycle, const int32_t[2][3]) {
        if (!lease || lease != g_gl.lease) return 0;
        g_gl.lease = 0;
        ++g_gl.parked_publishes;
        g_gl.published_id = id;
        g_gl.published_cycle = cycle;
        return 1;
    },
    [](int w, int h, void* out) {
        if (g_gl.staged != 3u) return 0;
        std::memset(out, 0xAB, static_cast<size_t>(w) * h * 8);
        return 1;
    },
    [] { return 0u; },
    [](uint64_t* all, uint64_t* textured) {
        *all = g_gl.prims;
        *textured = g_gl.tex_prims;
    },
    [](uint64_t out[6]) {
        for (int i = 0; i < 6; ++i) out[i] = 1000u * static_cast<uint64_t>(i);  // calls, rectangles, ...
        out[2] = g_gl.up_pixels;
    },
    [](double* scene, double* present, int64_t* ago) {
        *scene = g_gl.gpu_scene_ms;
        *present = g_gl.gpu_present_ms;
        *ago = g_gl.gpu_ago;
        return g_gl.gpu_ok;
    },
};

// The render passes' stopwatch in microseconds: it moves only when a draw
// says it took time, so what a pass or a pair cost (and whether the next
// pair is shed) never depends on the machine's load.
uint64_t g_ticks = 0;
void spend_us(uint64_t us) { g_ticks += us; }

class RenderTransaction : public ::testing::Test {
protected:
    void SetUp() override {
        psx_switches_clear();
        psx_runtime_reset_all();
        g_gl = FakeGl{};
        render_transaction_set_backend(&kFake);
        g_ticks = 0;
        render_stereo_set_ticks([] { return g_ticks; }, 1000000);
        std::memset(&cpu_, 0, sizeof cpu_);
        for (int i = 0; i < 32; ++i) cpu_.gpr[i] = 0x1000u + static_cast<uint32_t>(i);
        cpu_.pc = 0x80010000u;
        psx_write_word(0x80001000u, 0x11223344u);
        psx_write_word(0x1F800010u, 0x55667788u);
    }
    void TearDown() override {
        render_transaction_set_backend(nullptr);
        render_stereo_set_ticks(nullptr, 0);
        psx_runtime_reset_all();
        psx_switches_clear();
    }
    static RenderPassPlan plan(uint16_t x = 0, uint16_t y = 0, uint16_t w = 64, uint16_t h = 64) {
        return RenderPassPlan{16, 1, x, y, w, h};
    }
    static RenderPassStats stats() {
        RenderPassStats s{};
        render_pass_get_stats(&s);
        return s;
    }
    CPUState cpu_{};
};

// What the callback got to see before the device read cut it short.
int g_after_read = 0;
uint32_t g_seen_ram = 0;

int draw_then_read_cdrom(CPUState* cpu, void*, uint32_t) {
    cpu->gpr[4] = 0xCAFEu;
    cpu->pc = 0x80020000u;
    cpu->hi = 77;
    psx_write_word(0x80001000u, 0xDEADBEEFu);
    psx_write_word(0x1F800010u, 0u);
    psx_write_word(0x1F801074u, 0x7FFu);  // I_MASK: a pass may write it
    for (int i = 0; i < 500; ++i) psx_cpu_charge(10);
    g_seen_ram = psx_read_word(0x80001000u);
    (void)psx_read_byte(0x1F801800u);  // CD-ROM status
    g_after_read = 1;
    return 1;
}

TEST_F(RenderTransaction, DeviceReadRollsTheMachineBackExactly) {
    const CPUState before = cpu_;
    const uint64_t cycles = psx_cycle_count, stores = g_guest_store_count;
    const uint32_t mask = i_mask;
    g_after_read = 0;
    const RenderPassPlan p = plan();
    const std::string text = output_of(2, [&] {
        EXPECT_EQ(render_transaction(&cpu_, &p, draw_then_read_cdrom, nullptr, RENDER_TX_LEFT_EYE), 0);
    });
    EXPECT_EQ(g_after_read, 0) << "the run goes on past the refused read";
    EXPECT_EQ(g_seen_ram, 0xDEADBEEFu);  // the run's own store reached RAM
    EXPECT_EQ(std::memcmp(&cpu_, &before, sizeof cpu_), 0);
    EXPECT_EQ(psx_read_word(0x80001000u), 0x11223344u);
    EXPECT_EQ(psx_read_word(0x1F800010u), 0x55667788u);
    EXPECT_EQ(i_mask, mask);
    EXPECT_EQ(psx_cycle_count, cycles);
    EXPECT_EQ(g_guest_store_count, stores);
    EXPECT_EQ(g_psx_render_pass_active, 0u);
    EXPECT_EQ(g_psx_guest_time_frozen, 0u);
    const RenderPassStats s = stats();
    EXPECT_EQ(s.device_reads, 1u);
    EXPECT_EQ(s.last_device_read, 0x1F801800u);
    EXPECT_EQ(s.last_device_read_width, 1u);
    EXPECT_EQ(s.aborted, 1u);
    EXPECT_EQ(s.passes, 0u);
    ASSERT_NE(s.last_failure.reason, nullptr);
    EXPECT_STREQ(s.last_failure.reason, "device_read");
    EXPECT_EQ(g_gl.ends, 1);
    EXPECT_EQ(g_gl.last_keep, 0);
    EXPECT_NE(text.find("tamarind: render pass device read=0x1F801800 pc=0x80020000"), std::string::npos) << text;
    EXPECT_NE(text.find("tamarind: render pass rolled back (read from an uncheckpointed device)\n"), std::string::npos)
        << text;
    // The next transaction runs as if nothing had happened.
    EXPECT_EQ(transaction_status(1), 0);
}

// A guest thread of the run reads the CD-ROM status on a fiber of its own:
// a long jump from there would land on another stack, so the read only
// answers 0 and the run, finished normally, is still thrown away.
struct ForeignRead {
    PsxFiber home = nullptr;
    uint32_t value = 0xFFFFFFFFu;
    int after = 0;
};

void read_on_own_fiber(void* param) {
    ForeignRead* r = static_cast<ForeignRead*>(param);
    r->value = psx_read_byte(0x1F801800u);
    r->after = 1;
    psx_fiber_switch(r->home);
}

int draw_reading_on_another_fiber(CPUState* cpu, void* user, uint32_t) {
    ForeignRead* r = static_cast<ForeignRead*>(user);
    cpu->gpr[4] = 0xBEEFu;
    r->home = psx_fiber_convert_thread();
    PsxFiber other = psx_fiber_create(64 * 1024, read_on_own_fiber, r);
    if (!r->home || !other) return 1;
    psx_fiber_switch(other);
    psx_fiber_destroy(other);
    return 1;
}

TEST_F(RenderTransaction, ADeviceReadOnAnotherFiberAnswersZeroAndTheRunIsThrownAway) {
    const CPUState before = cpu_;
    ForeignRead r;
    const RenderPassPlan p = plan();
    const std::string text = output_of(2, [&] {
        EXPECT_EQ(render_transaction(&cpu_, &p, draw_reading_on_another_fiber, &r, RENDER_TX_LEFT_EYE), 0);
    });
    EXPECT_EQ(r.after, 1) << "no jump leaves the other fiber's stack";
    EXPECT_EQ(r.value, 0u);
    EXPECT_EQ(std::memcmp(&cpu_, &before, sizeof cpu_), 0);
    const RenderPassStats s = stats();
    EXPECT_EQ(s.device_reads, 1u);
    EXPECT_EQ(s.passes, 0u);
    EXPECT_EQ(s.aborted, 1u);
    EXPECT_EQ(g_gl.last_keep, 0);
    EXPECT_EQ(g_psx_render_pass_active, 0u);
    EXPECT_NE(text.find("tamarind: render pass rolled back (read from an uncheckpointed device)\n"), std::string::npos)
        << text;
}

int draw_and_keep(CPUState* cpu, void*, uint32_t) {
    cpu->gpr[2] = 5;
    psx_write_word(0x80001000u, 0u);
    return 1;
}

// A guest thread of the run spins on a fiber of its own past the watchdog's
// budget: no jump leaves that fiber's stack, the thread finishes, and the
// run, drawn to its end, is still thrown away as a watchdog fault.
struct ForeignSpin {
    PsxFiber home = nullptr;
    int after = 0;
};

void spin_on_own_fiber(void* param) {
    ForeignSpin* r = static_cast<ForeignSpin*>(param);
    for (int i = 0; i < 2000000; ++i) psx_cpu_charge(10);
    r->after = 1;
    psx_fiber_switch(r->home);
}

int draw_spinning_on_another_fiber(CPUState* cpu, void* user, uint32_t) {
    ForeignSpin* r = static_cast<ForeignSpin*>(user);
    cpu->gpr[4] = 0xF00Du;
    r->home = psx_fiber_convert_thread();
    PsxFiber other = psx_fiber_create(64 * 1024, spin_on_own_fiber, r);
    if (!r->home || !other) return 1;
    psx_fiber_switch(other);
    psx_fiber_destroy(other);
    return 1;
}

TEST_F(RenderTransaction, AWatchdogOnAnotherFiberLetsTheRunEndAndThrowsItAway) {
    const CPUState before = cpu_;
    const uint64_t cycles = psx_cycle_count;
    ForeignSpin r;
    const RenderPassPlan p = plan();
    const std::string text = output_of(2, [&] {
        EXPECT_EQ(render_transaction(&cpu_, &p, draw_spinning_on_another_fiber, &r, RENDER_TX_LEFT_EYE), 0);
    });
    EXPECT_EQ(r.after, 1) << "no jump leaves the other fiber's stack";
    EXPECT_EQ(std::memcmp(&cpu_, &before, sizeof cpu_), 0);
    EXPECT_EQ(psx_cycle_count, cycles);
    const RenderPassStats s = stats();
    EXPECT_EQ(s.watchdog, 1u);
    EXPECT_GT(s.guest_cycles_last, 8000000u) << "the thread ran on past the budget";
    EXPECT_EQ(s.passes, 0u);
    EXPECT_EQ(s.aborted, 1u);
    EXPECT_EQ(g_gl.last_keep, 0);
    EXPECT_EQ(g_psx_render_pass_active, 0u);
    EXPECT_NE(text.find("tamarind: render pass rolled back (guest-cycle watchdog)\n"), std::string::npos) << text;
}

// The precision layer is part of what a pass puts back: a word's record the
// run dropped, a register's record it replaced and a PGXP switch it threw
// are all as before once the transaction ends.
int g_checkpoint_open_in_draw = -1;
int draw_touching_the_precision_layer(CPUState*, void*, uint32_t) {
    g_checkpoint_open_in_draw = Tamarind::PGXP::checkpoint_open() ? 1 : 0;
    pgxp_invalidate_word(0x80001000u);
    Tamarind::PGXP::s_gpr[4] = PGXPValue{};
    pgxp_set_enabled(0);
    pgxp_set_enabled(1);
    return 1;
}

TEST_F(RenderTransaction, ThePrecisionLayerIsRolledBackWithTheRun) {
    using namespace Tamarind::PGXP;
    pgxp_set_enabled(1);
    ASSERT_TRUE(pgxp_active());
    PGXPValue rec{};
    rec.value = 0x11223344u;
    rec.x = 7 << 16;
    rec.y = 9 << 16;
    rec.flags = PGXP_VALID_X | PGXP_VALID_Y;
    rec.generation = s_gen;
    PGXPValue* word = slot_of(0x80001000u);
    ASSERT_NE(word, nullptr);
    *word = rec;
    s_gpr[4] = rec;
    const uint32_t gen = s_gen;
    g_checkpoint_open_in_draw = -1;
    const RenderPassPlan p = plan();
    render_transaction(&cpu_, &p, draw_touching_the_precision_layer, nullptr, RENDER_TX_RIGHT_EYE);
    EXPECT_EQ(g_checkpoint_open_in_draw, 1);
    EXPECT_FALSE(checkpoint_open());
    EXPECT_EQ(s_gen, gen);
    EXPECT_EQ(0, std::memcmp(slot_of(0x80001000u), &rec, sizeof rec));
    EXPECT_EQ(0, std::memcmp(&s_gpr[4], &rec, sizeof rec));
    EXPECT_TRUE(live(*slot_of(0x80001000u)));
    pgxp_set_enabled(0);
}

TEST_F(RenderTransaction, CleanRunIsKeptAndVerified) {
    psx_switch_set(PSX_SW_RENDER_PASS_VERIFY, "1");
    render_pass_reset_session();
    const CPUState before = cpu_;
    const RenderPassPlan p = plan();
    EXPECT_EQ(render_transaction(&cpu_, &p, draw_and_keep, nullptr, RENDER_TX_RIGHT_EYE), 1);
    EXPECT_EQ(std::memcmp(&cpu_, &before, sizeof cpu_), 0);
    EXPECT_EQ(psx_read_word(0x80001000u), 0x11223344u);
    const RenderPassStats s = stats();
    EXPECT_EQ(s.passes, 1u);
    EXPECT_EQ(s.verify_checks, 1u);
    EXPECT_EQ(s.verify_mismatch, 0u);
    EXPECT_EQ(g_gl.last_keep, 1);
}

// The sound processor is part of the state the verification compares: a
// pass that changed it is caught, although nothing else differs.
int draw_touching_the_spu(CPUState*, void*, uint32_t) {
    spu_write(0x1F801D80u, static_cast<uint16_t>(spu_read(0x1F801D80u) ^ 0x1234u));  // main volume left
    return 1;
}

TEST_F(RenderTransaction, VerificationComparesTheSoundProcessorToo) {
    psx_switch_set(PSX_SW_RENDER_PASS_VERIFY, "1");
    render_pass_reset_session();
    const RenderPassPlan p = plan();
    output_of(2, [&] { EXPECT_EQ(render_transaction(&cpu_, &p, draw_touching_the_spu, nullptr, RENDER_TX_RIGHT_EYE), 0); });
    EXPECT_EQ(stats().verify_checks, 1u);
    EXPECT_EQ(stats().verify_mismatch, 1u);
}

// A local view committed during a match takes the place of netplay's own
// view: the session is told so.
TEST_F(RenderTransaction, ACommittedLocalViewIsToldToTheSession) {
    static int cleared = 0;
    cleared = 0;
    static const RenderTransactionSessionQueries queries = {nullptr, nullptr, nullptr, [] { ++cleared; }};
    render_transaction_set_session_queries(&queries);
    PsxSessionHooks hooks{};
    hooks.netplay_active = [] { return 1; };
    psx_set_session_hooks(&hooks);
    const RenderPassPlan inside{16, 0, 1000, 0, 24, 8};
    const int kept = psx_mod_render_local_view(&cpu_, &inside, draw_and_keep, nullptr);
    psx_set_session_hooks(nullptr);
    render_transaction_set_session_queries(nullptr);
    EXPECT_EQ(kept, 1) << stats().last_failure.reason;
    EXPECT_EQ(stats().local_views, 1u);
    EXPECT_EQ(cleared, 1);
}

int draw_leaking(CPUState*, void* user, uint32_t) {
    g_gl.leaks += *static_cast<uint32_t*>(user);
    return 1;
}

TEST_F(RenderTransaction, EightFaultsDisableEveryKindUntilTheSessionResets) {
    const RenderPassPlan p = plan();
    uint32_t seven = 7, one = 1;
    const std::string text = output_of(2, [&] {
        EXPECT_EQ(render_transaction(&cpu_, &p, draw_leaking, &seven, RENDER_TX_LEFT_EYE), 0);
        EXPECT_EQ(transaction_status(1), 0);
        EXPECT_EQ(render_transaction(&cpu_, &p, draw_leaking, &one, RENDER_TX_LEFT_EYE), 0);
    });
    EXPECT_NE(text.find("tamarind: render pass rolled back (VRAM write outside the pass rect)\n"), std::string::npos);
    EXPECT_NE(text.find("tamarind: render passes disabled for this session after 8 faults\n"), std::string::npos);
    for (int kind = 0; kind < 4; ++kind) EXPECT_EQ(transaction_status(kind), 3) << kind;
    const RenderPassStats s = stats();
    EXPECT_EQ(s.vram_leaks, 8u);
    EXPECT_EQ(s.disabled, 1u);
    EXPECT_EQ(render_transaction(&cpu_, &p, draw_and_keep, nullptr, RENDER_TX_LEFT_EYE), 0);
    EXPECT_EQ(stats().status_refused, 1u);
    render_pass_reset_session();
    EXPECT_EQ(transaction_status(1), 0);
    // A single transaction with eight refused writes is enough.
    uint32_t eight = 8;
    EXPECT_EQ(render_transaction(&cpu_, &p, draw_leaking, &eight, RENDER_TX_LEFT_EYE), 0);
    EXPECT_EQ(transaction_status(1), 3);
}

TEST_F(RenderTransaction, RequestsAreCheckedBeforeAnythingRuns) {
    struct Case {
        uint32_t struct_size;
        uint16_t w, h;
        int kind;
        const char* reason;
    };
    const Case cases[] = {
        {15, 8, 8, RENDER_TX_LEFT_EYE, "arguments"},
        {16, 0, 8, RENDER_TX_LEFT_EYE, "arguments"},
        {16, 8, 0, RENDER_TX_LEFT_EYE, "arguments"},
        {16, 8, 8, 7, "arguments"},
        {16, 8, 8, RENDER_TX_PLAIN, "status"},  // the renderer offers no plain passes
    };
    for (const Case& c : cases) {
        const RenderPassPlan p{c.struct_size, 1, 0, 0, c.w, c.h};
        EXPECT_EQ(render_transaction(&cpu_, &p, draw_and_keep, nullptr, c.kind), 0) << c.reason;
        const RenderPassStats s = stats();
        ASSERT_NE(s.last_failure.reason, nullptr);
        EXPECT_STREQ(s.last_failure.reason, c.reason);
    }
    EXPECT_EQ(stats().last_failure.status, 1u);
    EXPECT_EQ(stats().argument_refused, 4u);
    EXPECT_EQ(g_gl.begins, 0);
    // Local views: the plan must lie inside VRAM, and without a netplay
    // session they are refused by the session state.
    const RenderPassPlan wide{16, 0, 1000, 0, 25, 8};
    EXPECT_EQ(psx_mod_render_local_view(&cpu_, &wide, draw_and_keep, nullptr), 0);
    EXPECT_STREQ(stats().last_failure.reason, "arguments");
    EXPECT_EQ(stats().last_failure.status, 4u);
    const RenderPassPlan inside{16, 0, 1000, 0, 24, 8};
    EXPECT_EQ(psx_mod_render_local_view(&cpu_, &inside, draw_and_keep, nullptr), 0);
    EXPECT_STREQ(stats().last_failure.reason, "status");
    EXPECT_EQ(stats().local_attempts, 2u);
    EXPECT_EQ(transaction_status(3), 0);  // a local pair runs without netplay
    // A refused begin reports the renderer's reason.
    g_gl.begin_ok = 0;
    const RenderPassPlan p = plan();
    EXPECT_EQ(render_transaction(&cpu_, &p, draw_and_keep, nullptr, RENDER_TX_LEFT_EYE), 0);
    EXPECT_STREQ(stats().last_failure.reason, "rect_range");
    EXPECT_EQ(stats().begin_refused, 1u);
    g_gl.unavailable = 2;
    EXPECT_EQ(transaction_status(1), 2);
    g_gl.unavailable = 0;
    // The session's state comes before the renderer's reason.
    static int rewind, fast;
    static const RenderTransactionSessionQueries queries = {[] { return rewind; }, nullptr, [] { return fast; }, nullptr};
    render_transaction_set_session_queries(&queries);
    rewind = 0;
    fast = 1;
    EXPECT_EQ(transaction_status(1), 5);
    rewind = 1;
    EXPECT_EQ(transaction_status(1), 4);
    render_transaction_set_session_queries(nullptr);
    EXPECT_EQ(transaction_status(1), 0);
}

int draw_forever(CPUState*, void*, uint32_t) {
    for (int i = 0; i < 2000000; ++i) psx_cpu_charge(10);
    return 1;
}

TEST_F(RenderTransaction, WatchdogBudgetComesFromItsSwitch) {
    struct Case {
        const char* text;
        bool lowered;
    };
    // Only a whole decimal number counts: a typo is not read as its leading digits.
    const Case cases[] = {{"999", false}, {"8000000", false}, {"1000x", false}, {"1000", true}};
    for (const Case& c : cases) {
        psx_switch_set(PSX_SW_RENDER_PASS_WATCHDOG, c.text);
        render_pass_reset_session();
        const RenderPassPlan p = plan();
        const uint64_t cycles = psx_cycle_count;
        const std::string text = output_of(2, [&] {
            EXPECT_EQ(render_transaction(&cpu_, &p, draw_forever, nullptr, RENDER_TX_LEFT_EYE), 0) << c.text;
        });
        EXPECT_EQ(text.find("watchdog lowered to 1000 guest cycles") != std::string::npos, c.lowered) << text;
        EXPECT_NE(text.find("tamarind: render pass rolled back (guest-cycle watchdog)\n"), std::string::npos) << text;
        const RenderPassStats s = stats();
        EXPECT_EQ(s.watchdog, 1u);
        // The run is cut at the first deadline past the budget.
        EXPECT_LT(s.guest_cycles_last, (c.lowered ? 1000u : 8000000u) + 2u * 16384u) << c.text;
        EXPECT_EQ(psx_cycle_count, cycles);
    }
}

// A pose record as a mod hands it in: the pose's layout, its size first.
GTERenderPose pose_record() {
    GTERenderPose r{};
    r.enabled = 176;
    r.rotation[0][0] = r.rotation[1][1] = r.rotation[2][2] = 4096;
    r.rotation[0][1] = -4096;
    r.view[0] = 65536;
    r.view[2] = -65536;
    r.projective = 1;
    r.projection_distance = 65535;
    r.scale_x = r.scale_y = 0x10000;
    r.offset_x = -5;  // not checked
    r.float_matrix = 1;
    r.matrix[0][0] = 1.001;
    r.matrix[2][2] = -1.0;
    r.translation[1] = -65536.0;
    return r;
}

struct PoseRun {
    GTERenderPose record;
    int answer = -1;
    GTERenderPose installed{};
};

int draw_with_pose(CPUState*, void* user, uint32_t) {
    auto* run = static_cast<PoseRun*>(user);
    run->answer = psx_mod_render_view(&run->record);
    gte_render_pose_get(&run->installed);
    return 1;
}

TEST_F(RenderTransaction, RenderPoseIsCheckedFieldByField) {
    struct Case {
        const char* what;
        void (*spoil)(GTERenderPose&);
    };
    const Case cases[] = {
        {"as given", [](GTERenderPose&) {}},
        {"short record", [](GTERenderPose& r) { r.enabled = 175; }},
        {"rotation", [](GTERenderPose& r) { r.rotation[2][1] = 4097; }},
        {"view", [](GTERenderPose& r) { r.view[1] = -65537; }},
        {"projection flag", [](GTERenderPose& r) { r.projective = 2; }},
        {"distance", [](GTERenderPose& r) { r.projection_distance = 65536; }},
        {"scale", [](GTERenderPose& r) { r.scale_y = 0; }},
        {"precise flag", [](GTERenderPose& r) { r.float_matrix = -1; }},
        {"matrix", [](GTERenderPose& r) { r.matrix[1][0] = 1.0011; }},
        {"not finite", [](GTERenderPose& r) { r.matrix[1][2] = std::nan(""); }},
        {"translation", [](GTERenderPose& r) { r.translation[2] = 65536.5; }},
    };
    GTERenderPose before{};
    gte_render_pose_get(&before);
    for (const Case& c : cases) {
        PoseRun run{pose_record()};
        c.spoil(run.record);
        const RenderPassPlan p = plan();
        EXPECT_EQ(render_transaction(&cpu_, &p, draw_with_pose, &run, RENDER_TX_LEFT_EYE), 1) << c.what;
        const bool good = std::string(c.what) == "as given";
        EXPECT_EQ(run.answer, good ? 1 : 0) << c.what;
        GTERenderPose want = good ? run.record : before;
        if (good) want.enabled = 1;
        EXPECT_EQ(std::memcmp(&run.installed, &want, sizeof want), 0) << c.what;
        // The pose lasts only as long as the transaction.
        GTERenderPose after{};
        gte_render_pose_get(&after);
        EXPECT_EQ(std::memcmp(&after, &before, sizeof after), 0) << c.what;
    }
    // A precise flag of 0 leaves the doubles unchecked; outside a
    // transaction nothing is installed.
    GTERenderPose loose = pose_record();
    loose.float_matrix = 0;
    loose.matrix[0][0] = std::nan("");
    GTERenderPose out{};
    EXPECT_EQ(render_pass_pose_from_record(&loose, &out), 1);
    EXPECT_EQ(psx_mod_render_view(&loose), 0);
    EXPECT_EQ(psx_mod_render_view(nullptr), 0);
}

// A mod call context the test owns: an abort that left it entered once more
// is repaired and reported.
PsxModEntryContext g_mod_ctx;

int draw_entering_mod_then_reading(CPUState*, void*, uint32_t) {
    int32_t depth[2];
    std::memcpy(depth, &g_mod_ctx.words[0], sizeof depth);
    ++depth[0];
    std::memcpy(&g_mod_ctx.words[0], depth, sizeof depth);
    g_mod_ctx.words[3] = 1;
    (void)psx_read_byte(0x1F801800u);
    return 1;
}

TEST_F(RenderTransaction, AnAbortRestoresTheModCallContext) {
    PsxModExecHooks hooks{};
    hooks.entry_context_save = [](PsxModEntryContext* b) { *b = g_mod_ctx; };
    hooks.entry_context_restore = [](const PsxModEntryContext* b) { g_mod_ctx = *b; };
    psx_set_mod_exec_hooks(&hooks);
    g_mod_ctx = PsxModEntryContext{};
    g_mod_ctx.words[1] = 0x1234;
    const PsxModEntryContext before = g_mod_ctx;
    const RenderPassPlan p = plan();
    const std::string text = output_of(2, [&] {
        EXPECT_EQ(render_transaction(&cpu_, &p, draw_entering_mod_then_reading, nullptr, RENDER_TX_LEFT_EYE), 0);
    });
    psx_mod_exec_hooks_reset();
    EXPECT_EQ(std::memcmp(&g_mod_ctx, &before, sizeof before), 0);
    const RenderPassStats s = stats();
    EXPECT_EQ(s.nesting_repairs, 1u);
    EXPECT_NE(text.find("restored skipped exits: mod entries +1, mod completion context"), std::string::npos) << text;
}

// ---------------------------------------------------------------------------
// Pairs: two eyes from one machine state, shedding, prepared local pairs and
// the RGBA capture, on the stubbed renderer.

class RenderPair : public RenderTransaction {
protected:
    void SetUp() override {
        RenderTransaction::SetUp();
        g_now = 1000;
        render_stereo_set_clock([] { return g_now; });
        render_pass_reset_session();
    }
    void TearDown() override {
        render_stereo_set_clock(nullptr);
        RenderTransaction::TearDown();
    }
    static RenderPassPlan pair_plan(uint32_t period = 1, uint16_t w = 64) { return RenderPassPlan{16, period, 0, 0, w, 64}; }
    static RenderStereoStats st() {
        RenderStereoStats s{};
        render_stereo_get_stats(&s);
        return s;
    }
    static uint64_t g_now;

public:
    static void advance_clock(uint64_t ms) { g_now += ms; }
};
uint64_t RenderPair::g_now = 0;

// What each eye's callback saw.
struct EyeLog {
    std::vector<uint32_t> eyes, ram, status;
    int spin_us = 0;
};

int draw_eye(CPUState* cpu, void* user, uint32_t eye) {
    EyeLog* log = static_cast<EyeLog*>(user);
    log->eyes.push_back(eye);
    log->ram.push_back(psx_read_word(0x80001000u));
    log->status.push_back(static_cast<uint32_t>(psx_mod_render_stereo_status()));
    psx_write_word(0x80001000u, 0xE0E0E0E0u + eye);
    cpu->gpr[3] = eye;
    psx_mod_render_view_offset(eye ? 5 : -5, 0, 1);
    spend_us(static_cast<uint64_t>(log->spin_us));
    return 1;
}

// A pair's time is the time its request came: the age of the published pair
// counts from there, not from when the eyes finished.
int draw_eye_slowly(CPUState* cpu, void* user, uint32_t eye);

TEST_F(RenderPair, APublishedPairsAgeCountsFromItsRequest) {
    EyeLog log;
    const RenderPassPlan p = pair_plan();
    ASSERT_EQ(psx_mod_render_stereo(&cpu_, &p, draw_eye_slowly, &log), 1);
    EXPECT_EQ(g_now, 1080u);
    EXPECT_EQ(st().last_pair_age_ms, 80u);
}

TEST_F(RenderPair, BothEyesStartFromTheSameStateAndThePairIsPublished) {
    EyeLog log;
    const RenderPassPlan p = pair_plan();
    const CPUState before = cpu_;
    ASSERT_EQ(psx_mod_render_stereo(&cpu_, &p, draw_eye, &log), 1);
    EXPECT_EQ(log.eyes, (std::vector<uint32_t>{0, 1}));
    EXPECT_EQ(log.ram, (std::vector<uint32_t>{0x11223344u, 0x11223344u}));
    EXPECT_EQ(log.status, (std::vector<uint32_t>{6, 6}));
    EXPECT_EQ(std::memcmp(&cpu_, &before, sizeof cpu_), 0);
    EXPECT_EQ(psx_read_word(0x80001000u), 0x11223344u);
    const RenderStereoStats s = st();
    EXPECT_EQ(s.attempts, 1u);
    EXPECT_EQ(s.pairs, 1u);
    EXPECT_EQ(s.last_pair_id, 1u);
    EXPECT_EQ(g_gl.publishes, 1);
    EXPECT_EQ(g_gl.published_id, 1u);
    EXPECT_EQ(g_gl.published_cycle, psx_cycle_count);
    EXPECT_EQ(g_gl.views[0][0], -5);
    EXPECT_EQ(g_gl.views[1][0], 5);
    EXPECT_EQ(s.eye_cycles[0], s.eye_cycles[1]);
    // The second eye kept the first eye's RAM and device checkpoint.
    EXPECT_EQ(s.checkpoint_saves, 1u);
    EXPECT_EQ(s.checkpoint_reuses, 1u);
    EXPECT_EQ(s.checkpoint_ram_bytes, memory_get_ram_bytes());
    EXPECT_EQ(s.budget_source, 0u);
    EXPECT_NEAR(s.budget_ms, g_psx_vblank_cycles / 33868.8 * 0.8, 1e-9);
    EXPECT_EQ(psx_mod_render_stereo_status(), 0);

    // The switch off: every eye takes its own checkpoint.
    psx_switch_set(PSX_SW_STEREO_BASELINE, "0");
    render_pass_reset_session();
    ASSERT_EQ(psx_mod_render_stereo(&cpu_, &p, draw_eye, &log), 1);
    EXPECT_EQ(st().checkpoint_saves, 2u);
    EXPECT_EQ(st().checkpoint_reuses, 0u);
}

// A mod that asked for projective rendering gets it inside each eye, and
// only there.
int draw_eye_slowly(CPUState* cpu, void* user, uint32_t eye) {
    RenderPair::advance_clock(40);
    return draw_eye(cpu, user, eye);
}

TEST_F(RenderPair, EachEyeDrawsFromItsProjectionsWhenAsked) {
    static std::vector<int> seen;
    seen.clear();
    psx_switch_set(PSX_SW_STEREO_SHED, "0");  // a slow machine must not shed the second pair
    render_pass_reset_session();
    const RenderPassPlan p = pair_plan();
    const auto eye_sees = [](CPUState*, void*, uint32_t) {
        seen.push_back(gpu_render_projective_enabled());
        return 1;
    };
    psx_mod_set_render_projective(1);
    ASSERT_EQ(psx_mod_render_stereo(&cpu_, &p, eye_sees, nullptr), 1);
    EXPECT_EQ(seen, (std::vector<int>{1, 1}));
    EXPECT_EQ(gpu_render_projective_scope_open(), 0) << "closed when the eye ends";
    psx_mod_set_render_projective(0);
    ASSERT_EQ(psx_mod_render_stereo(&cpu_, &p, eye_sees, nullptr), 1);
    EXPECT_EQ(seen, (std::vector<int>{1, 1, 0, 0}));
    psx_switch_set(PSX_SW_STEREO_SHED, nullptr);
}

TEST_F(RenderPair, BadRequestsAreRefusedWithArguments) {
    EyeLog log;
    struct Case {
        RenderPassPlan plan;
        const char* what;
    } cases[] = {
        {{16, 0, 0, 0, 64, 64}, "period 0"},
        {{16, 9, 0, 0, 64, 64}, "period 9"},
        {{16, 1, 1000, 0, 25, 64}, "x + w = 1025"},
        {{16, 1, 0, 500, 64, 13}, "y + h = 513"},
        {{15, 1, 0, 0, 64, 64}, "struct_size 15"},
        {{16, 1, 0, 0, 0, 64}, "w 0"},
    };
    uint64_t refused = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(psx_mod_render_stereo(&cpu_, &c.plan, draw_eye, &log), 0) << c.what;
        EXPECT_EQ(psx_mod_render_local_pair(&cpu_, &c.plan, draw_eye, &log), 0) << c.what;
        refused += 2;
        const RenderStereoStats s = st();
        EXPECT_EQ(s.refused, refused) << c.what;
        EXPECT_STREQ(s.last_failure, "arguments") << c.what;
    }
    EXPECT_TRUE(log.eyes.empty());
    EXPECT_EQ(g_gl.begins, 0);
    g_gl.unavailable = 2;
    const RenderPassPlan p = pair_plan();
    EXPECT_EQ(psx_mod_render_stereo(&cpu_, &p, draw_eye, &log), 0);
    EXPECT_STREQ(st().last_failure, "status");
    EXPECT_EQ(psx_mod_render_stereo_status(), 2);
}

TEST_F(RenderPair, SteadyOverloadShedsEightThenProbesOnce) {
    EyeLog log;
    log.spin_us = 1500;
    EXPECT_EQ(psx_mod_stereo_set_budget_ms(1000.0), 0);
    EXPECT_EQ(psx_mod_stereo_set_budget_ms(0.0), 0);
    ASSERT_EQ(psx_mod_stereo_set_budget_ms(1.0), 1);
    const RenderPassPlan p = pair_plan();
    std::string pattern;
    const std::string text = output_of(2, [&] {
        for (int i = 0; i < 19; ++i) pattern += psx_mod_render_stereo(&cpu_, &p, draw_eye, &log) ? 'R' : 's';
    });
    EXPECT_EQ(pattern, "RssssssssRssssssssR");
    // Each pair let through after sheds tells how many were skipped.
    EXPECT_NE(text.find("tamarind: stereo shed streak ended after 8 skipped, 0 ms\n"), std::string::npos) << text;
    const RenderStereoStats s = st();
    EXPECT_EQ(s.shed, 16u);
    EXPECT_EQ(s.stale_frames, 16u);
    EXPECT_EQ(s.shed_streak_max, 8u);
    EXPECT_EQ(s.budget_source, 1u);
    EXPECT_EQ(s.shedding, 1);
    EXPECT_DOUBLE_EQ(s.avg_pair_ms, 3.0);  // two eyes of 1.5 ms
    // A local pair is never shed.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(psx_mod_render_local_pair(&cpu_, &p, draw_eye, &log), 1);
    // A budget well above the average ends the streak before anything more
    // is shed.
    log.spin_us = 0;
    psx_mod_stereo_set_budget_ms(200.0);
    const std::string ended = output_of(2, [&] {
        for (int i = 0; i < 9; ++i) psx_mod_render_stereo(&cpu_, &p, draw_eye, &log);
    });
    EXPECT_EQ(st().shedding, 0);
    EXPECT_EQ(st().shed, 16u) << ended;
}

TEST_F(RenderPair, BudgetSourcesAndGeometryResets) {
    EyeLog log;
    const RenderPassPlan p = pair_plan(2);
    for (const char* v : {"1000", "-5", "fast"}) {
        psx_switch_set(PSX_SW_STEREO_SHED_BUDGET_MS, v);
        render_pass_reset_session();
        ASSERT_EQ(psx_mod_render_stereo(&cpu_, &p, draw_eye, &log), 1) << v;
        EXPECT_EQ(st().budget_source, 0u) << v;
        EXPECT_NEAR(st().budget_ms, 2.0 * g_psx_vblank_cycles / 33868.8 * 0.8, 1e-9) << v;
    }
    psx_switch_set(PSX_SW_STEREO_SHED_BUDGET_MS, "5.5");
    render_pass_reset_session();
    psx_mod_stereo_set_budget_ms(3.0);
    ASSERT_EQ(psx_mod_render_stereo(&cpu_, &p, draw_eye, &log), 1);
    EXPECT_EQ(st().budget_source, 2u);
    EXPECT_DOUBLE_EQ(st().budget_ms, 5.5);
    EXPECT_EQ(st().budget_resets, 0u);
    const RenderPassPlan wider = pair_plan(2, 80);
    ASSERT_EQ(psx_mod_render_stereo(&cpu_, &wider, draw_eye, &log), 1);
    EXPECT_EQ(st().budget_resets, 1u);
    psx_mod_stereo_reset_budget();
    EXPECT_EQ(st().budget_resets, 2u);
}

// A mod's budget outside 0..1000 ms is refused and gives the budget of the
// period back, as if the mod had set none.
TEST_F(RenderPair, AnOutOfRangeModBudgetUnsetsTheModsBudget) {
    EyeLog log;
    const RenderPassPlan p = pair_plan(2);
    const double derived = 2.0 * g_psx_vblank_cycles / 33868.8 * 0.8;
    for (const double bad : {0.0, 1000.0, -3.0, std::nan("")}) {
        SCOPED_TRACE(bad);
        ASSERT_EQ(psx_mod_stereo_set_budget_ms(3.0), 1);
        ASSERT_EQ(psx_mod_render_stereo(&cpu_, &p, draw_eye, &log), 1);
        EXPECT_EQ(st().budget_source, 1u);
        EXPECT_DOUBLE_EQ(st().budget_ms, 3.0);
        EXPECT_EQ(psx_mod_stereo_set_budget_ms(bad), 0);
        ASSERT_EQ(psx_mod_render_stereo(&cpu_, &p, draw_eye, &log), 1);
        EXPECT_EQ(st().budget_source, 0u);
        EXPECT_NEAR(st().budget_ms, derived, 1e-9);
    }
}

TEST_F(RenderPair, APreparedPairIsCommittedWithinFourVblankPeriods) {
    EyeLog log;
    const RenderPassPlan p = pair_plan();
    for (const uint32_t periods : {4u, 5u}) {
        SCOPED_TRACE(periods);
        const uint64_t rendered = psx_cycle_count;
        const uint64_t handle = psx_mod_prepare_local_pair(&cpu_, &p, draw_eye, &log);
        ASSERT_NE(handle, 0u);
        EXPECT_EQ(g_gl.publishes, 0);
        // A parked pair blocks new pairs.
        EXPECT_EQ(psx_mod_render_local_pair(&cpu_, &p, draw_eye, &log), 0);
        EXPECT_EQ(psx_mod_commit_prepared_local_pair(handle + 1), 0);
        psx_cycle_count = rendered + periods * static_cast<uint64_t>(g_psx_vblank_cycles);
        const int committed = psx_mod_commit_prepared_local_pair(handle);
        EXPECT_EQ(committed, periods == 4u ? 1 : 0);
        if (committed) {
            EXPECT_EQ(g_gl.parked_publishes, 1);
            EXPECT_EQ(g_gl.published_cycle, psx_cycle_count);
            EXPECT_EQ(st().last_guest_cycle, psx_cycle_count);
        } else {
            EXPECT_EQ(g_gl.cancels, 1);
        }
        EXPECT_EQ(psx_mod_commit_prepared_local_pair(handle), 0);  // gone either way
    }
    EXPECT_EQ(st().pairs, 1u);
    // A commit while guest time stands still drops the pair.
    {
        const uint64_t frozen_handle = psx_mod_prepare_local_pair(&cpu_, &p, draw_eye, &log);
        ASSERT_NE(frozen_handle, 0u);
        const uint32_t was = g_psx_guest_time_frozen;
        g_psx_guest_time_frozen = 1;
        EXPECT_EQ(psx_mod_commit_prepared_local_pair(frozen_handle), 0);
        g_psx_guest_time_frozen = was;
        EXPECT_EQ(g_gl.cancels, 2);
        EXPECT_EQ(psx_mod_commit_prepared_local_pair(frozen_handle), 0) << "dropped";
    }
    // A cancelled pair frees the way for the next.
    const uint64_t handle = psx_mod_prepare_local_pair(&cpu_, &p, draw_eye, &log);
    ASSERT_NE(handle, 0u);
    psx_mod_cancel_prepared_local_pair(handle);
    EXPECT_EQ(g_gl.cancels, 3);
    EXPECT_EQ(psx_mod_render_local_pair(&cpu_, &p, draw_eye, &log), 1);
}

TEST_F(RenderPair, CaptureNeedsRoomForBothEyes) {
    EyeLog left, right;
    const RenderPassPlan p{16, 0, 0, 0, 8, 4};
    std::vector<uint8_t> out(8 * 4 * 8, 0);
    const uint64_t attempts = stats().pass_attempts;
    EXPECT_EQ(psx_mod_render_capture_rgba_pair(&cpu_, &p, draw_eye, &left, &right, out.data(), 8 * 4 * 8 - 1), 0);
    EXPECT_EQ(stats().pass_attempts, attempts);
    // Every pointer is needed, the eyes' own included.
    EXPECT_EQ(psx_mod_render_capture_rgba_pair(&cpu_, &p, draw_eye, nullptr, &right, out.data(), 8 * 4 * 8), 0);
    EXPECT_EQ(psx_mod_render_capture_rgba_pair(&cpu_, &p, draw_eye, &left, nullptr, out.data(), 8 * 4 * 8), 0);
    EXPECT_EQ(stats().pass_attempts, attempts);
    EXPECT_TRUE(left.eyes.empty());
    EXPECT_EQ(out[0], 0);
    ASSERT_EQ(psx_mod_render_capture_rgba_pair(&cpu_, &p, draw_eye, &left, &right, out.data(), 8 * 4 * 8), 1);
    EXPECT_EQ(left.eyes, std::vector<uint32_t>{0});
    EXPECT_EQ(right.eyes, std::vector<uint32_t>{0});  // the draw is called directly with 0
    EXPECT_EQ(out[0], 0xAB);
    EXPECT_EQ(psx_read_word(0x80001000u), 0x11223344u);
}

int draw_traced(CPUState*, void*, uint32_t eye) {
    psx_mod_frame_trace_stage_begin(31);
    spend_us(1200);
    psx_mod_frame_trace_stage_end(31);
    psx_mod_frame_trace_stage_end(31);  // closed already: nothing more is added
    if (eye == 1) psx_mod_frame_trace_note("hall");
    return 1;
}

// With the frame trace on, a pair leaves one record: each eye's phases, the
// mod's own stage, its note, the pair's total and the outcome.
TEST_F(RenderPair, ATracedPairLeavesOneRecord) {
    trace_pairs(true);
    // Outside an eye the stopwatches do nothing.
    psx_mod_frame_trace_stage_begin(31);
    const RenderPassPlan p = pair_plan();
    ASSERT_EQ(psx_mod_render_stereo(&cpu_, &p, draw_traced, nullptr), 1);
    PsxFrameTraceRecord r[4];
    ASSERT_EQ(psx_frame_trace_read(r, 4), 1u);
    EXPECT_EQ(r[0].attempt, 1u);
    EXPECT_EQ(r[0].pair_id, 1u);
    EXPECT_EQ(r[0].stages_us[3], 1200u);  // eye_guest_l
    EXPECT_EQ(r[0].stages_us[7], 1200u);  // eye_guest_r
    EXPECT_EQ(r[0].stages_us[31], 2400u);  // both eyes' own stage
    EXPECT_EQ(r[0].stages_us[1], 2400u);   // pair_total: the eyes, nothing else took time
    EXPECT_TRUE(r[0].flags & PSX_FT_PUBLISHED);
    EXPECT_TRUE(r[0].flags & PSX_FT_SCENE);
    EXPECT_TRUE(r[0].flags & PSX_FT_BASELINE_REUSED);
    EXPECT_STREQ(r[0].note, "hall");
    // A capture pair is not traced.
    std::vector<uint8_t> out(64 * 64 * 8);
    EyeLog l, rr;
    EXPECT_EQ(psx_mod_render_capture_rgba_pair(&cpu_, &p, draw_eye, &l, &rr, out.data(), 64 * 64 * 8), 1);
    EXPECT_EQ(psx_frame_trace_read(r, 4), 1u);
    trace_pairs(false);
}

// A stopwatch with no frequency: every millisecond duration of a pass is 0
// (no infinite average reaches the statistics), and the traced phases and a
// mod's own stage count one microsecond a tick.
TEST_F(RenderPair, WithNoClockFrequencyMillisecondsAreZeroAndATickIsAMicrosecond) {
    render_stereo_set_ticks([] { return g_ticks; }, 0);
    trace_pairs(true);
    const RenderPassPlan p = pair_plan();
    ASSERT_EQ(psx_mod_render_stereo(&cpu_, &p, draw_traced, nullptr), 1);
    PsxFrameTraceRecord r[4];
    ASSERT_EQ(psx_frame_trace_read(r, 4), 1u);
    EXPECT_EQ(r[0].stages_us[3], 1200u);   // eye_guest_l: the eye's 1,200 ticks
    EXPECT_EQ(r[0].stages_us[7], 1200u);   // eye_guest_r
    EXPECT_EQ(r[0].stages_us[31], 2400u);  // both eyes' own stage, a tick each microsecond
    const RenderPassStats s = stats();
    EXPECT_EQ(s.last_pass_ms, 0.0);
    EXPECT_EQ(s.avg_pass_ms, 0.0);
    EXPECT_EQ(s.avg_guest_ms, 0.0);
    trace_pairs(false);
}

// With no frequency the checkpoint's own stage counts its ticks too: a clock
// that moves one tick each time it is read leaves the first eye's checkpoint
// at least one microsecond.
TEST_F(RenderPair, WithNoClockFrequencyTheCheckpointCountsItsTicks) {
    render_stereo_set_ticks([] { return ++g_ticks; }, 0);
    trace_pairs(true);
    const RenderPassPlan p = pair_plan();
    ASSERT_EQ(psx_mod_render_stereo(&cpu_, &p, draw_traced, nullptr), 1);
    PsxFrameTraceRecord r[4];
    ASSERT_EQ(psx_frame_trace_read(r, 4), 1u);
    EXPECT_GE(r[0].stages_us[29], 1u);  // snapshot_extract
    EXPECT_EQ(stats().avg_pass_ms, 0.0);
    trace_pairs(false);
}

// A request refused at its arguments or the session's state leaves no eye
// traced, even right after an eye whose begin was refused: a mod's own
// stopwatch between them adds nothing to the frame trace.
TEST_F(RenderPair, ARefusedRequestLeavesNoEyeTraced) {
    trace_pairs(true);
    const RenderPassPlan eye = pair_plan();
    const RenderPassPlan bad{15, 1, 0, 0, 64, 64};
    struct Case {
        const RenderPassPlan* plan;
        int kind;
        const char* reason;
    };
    const Case cases[] = {{&bad, RENDER_TX_LEFT_EYE, "arguments"}, {&eye, RENDER_TX_PLAIN, "status"}};
    unsigned records = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        g_gl.begin_ok = 0;
        EXPECT_EQ(render_transaction(&cpu_, &eye, draw_and_keep, nullptr, RENDER_TX_RIGHT_EYE), 0);
        EXPECT_STREQ(stats().last_failure.reason, "rect_range");
        g_gl.begin_ok = 1;
        EXPECT_EQ(render_transaction(&cpu_, c.plan, draw_and_keep, nullptr, c.kind), 0);
        EXPECT_STREQ(stats().last_failure.reason, c.reason);
        ASSERT_EQ(psx_frame_trace_open(), 1);
        psx_mod_frame_trace_stage_begin(31);
        spend_us(700);
        psx_mod_frame_trace_stage_end(31);
        ASSERT_EQ(psx_frame_trace_commit(), 1);
        PsxFrameTraceRecord r[4];
        ASSERT_EQ(psx_frame_trace_read(r, 4), ++records);
        EXPECT_EQ(r[records - 1].stages_us[31], 0u);
    }
    trace_pairs(false);
}

// What the renderer counted while each eye ran: its primitives, the bytes it
// uploaded and the writes it had refused go to that eye; the newest GPU
// timing goes to the pair, failed or published.
int draw_counted(CPUState*, void* user, uint32_t eye) {
    g_gl.prims += eye ? 7 : 3;
    g_gl.tex_prims += eye ? 2 : 1;
    g_gl.up_pixels += eye ? 64 : 16;
    if (eye == 1) g_gl.leaks += *static_cast<uint32_t*>(user);
    return 1;
}

TEST_F(RenderPair, ATracedPairCarriesEachEyesRendererFigures) {
    psx_switch_set(PSX_SW_STEREO_SHED, "0");  // a slow machine must not shed the later pairs
    render_pass_reset_session();
    trace_pairs(true);
    g_gl.prims = 100;
    g_gl.tex_prims = 40;
    g_gl.up_pixels = 5000;
    g_gl.gpu_ok = 1;
    g_gl.gpu_scene_ms = 2.5;
    g_gl.gpu_present_ms = 0.25;
    g_gl.gpu_ago = 3;
    uint32_t leaks = 0;
    const RenderPassPlan p = pair_plan();
    ASSERT_EQ(psx_mod_render_stereo(&cpu_, &p, draw_counted, &leaks), 1);
    // A refused write in the right eye fails the next pair, and a sample too
    // old to place has the largest age.
    leaks = 2;
    g_gl.gpu_ago = -1;
    const std::string said = output_of(2, [&] { EXPECT_EQ(psx_mod_render_stereo(&cpu_, &p, draw_counted, &leaks), 0); });
    PsxFrameTraceRecord r[4];
    ASSERT_EQ(psx_frame_trace_read(r, 4), 2u);
    for (int i = 0; i < 2; ++i) {
        const PsxFrameTraceRecord& rec = r[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(rec.prims_l, 3u);
        EXPECT_EQ(rec.tex_prims_l, 1u);
        EXPECT_EQ(rec.prims_r, 7u);
        EXPECT_EQ(rec.tex_prims_r, 2u);
        EXPECT_EQ(rec.tex_bytes, 2u * (16u + 64u));
        EXPECT_EQ(rec.gpu_scene_us, 2500u);
        EXPECT_EQ(rec.gpu_present_us, 250u);
    }
    EXPECT_EQ(r[0].vram_leaks, 0u);
    EXPECT_EQ(r[0].gpu_sample_age_frames, 3u);
    EXPECT_TRUE(r[0].flags & PSX_FT_PUBLISHED);
    EXPECT_EQ(r[1].vram_leaks, 2u);
    EXPECT_EQ(r[1].gpu_sample_age_frames, 0xFFFFFFFFu);
    EXPECT_TRUE(r[1].flags & PSX_FT_FAILED);
    EXPECT_EQ(r[1].eye_failed, 1);
    // Without a timing the sample stays empty.
    g_gl.gpu_ok = 0;
    leaks = 0;
    psx_frame_trace_reset();
    ASSERT_EQ(psx_mod_render_stereo(&cpu_, &p, draw_counted, &leaks), 1);
    ASSERT_EQ(psx_frame_trace_read(r, 4), 1u);
    EXPECT_EQ(r[0].gpu_scene_us, 0u);
    EXPECT_EQ(r[0].gpu_sample_age_frames, 0u);
    EXPECT_EQ(r[0].prims_r, 7u);
    trace_pairs(false);
}

// A shed pair leaves a record of its own: stale and shed, with the streak's
// count and age so far.
TEST_F(RenderPair, AShedPairIsTracedWithItsStreak) {
    trace_pairs(true);
    EyeLog log;
    log.spin_us = 1500;
    EXPECT_EQ(psx_mod_stereo_set_budget_ms(1000.0), 0);
    EXPECT_EQ(psx_mod_stereo_set_budget_ms(0.0), 0);
    ASSERT_EQ(psx_mod_stereo_set_budget_ms(1.0), 1);
    const RenderPassPlan p = pair_plan();
    std::string pattern;
    (void)output_of(2, [&] {
        for (int i = 0; i < 4; ++i) {
            pattern += psx_mod_render_stereo(&cpu_, &p, draw_eye, &log) ? 'R' : 's';
            g_now += 10;
        }
    });
    ASSERT_EQ(pattern, "Rsss");
    PsxFrameTraceRecord r[8];
    ASSERT_EQ(psx_frame_trace_read(r, 8), 4u);
    EXPECT_TRUE(r[0].flags & PSX_FT_PUBLISHED);
    EXPECT_EQ(r[0].shed, 0u);
    for (int i = 1; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(r[i].flags & (PSX_FT_STALE | PSX_FT_SHED | PSX_FT_PUBLISHED), PSX_FT_STALE | PSX_FT_SHED);
        EXPECT_EQ(r[i].attempt, static_cast<uint64_t>(i + 1));
        EXPECT_EQ(r[i].shed, static_cast<uint32_t>(i));
        EXPECT_EQ(r[i].shed_ms, static_cast<uint32_t>(10 * (i - 1)));
        EXPECT_EQ(r[i].stages_us[3], 0u) << "no eye ran";
    }
    // The statistics give both ages as they stand when read, 10 ms after the
    // last shed request.
    EXPECT_EQ(st().shed_streak_ms, 30u);
    EXPECT_EQ(st().last_pair_age_ms, 40u);
    trace_pairs(false);
}

// A capture pair's eyes are not traced, but the capture's own draw,
// read-back and total go to the record open around it.
TEST_F(RenderPair, ACaptureAddsItsPhasesToTheOpenRecord) {
    trace_pairs(true);
    EyeLog l, rr;
    l.spin_us = rr.spin_us = 600;
    const RenderPassPlan p = pair_plan();
    std::vector<uint8_t> out(64 * 64 * 8);
    ASSERT_EQ(psx_frame_trace_open(), 1);
    ASSERT_EQ(psx_mod_render_capture_rgba_pair(&cpu_, &p, draw_eye, &l, &rr, out.data(), 64 * 64 * 8), 1);
    ASSERT_EQ(psx_frame_trace_commit(), 1);
    PsxFrameTraceRecord r[2];
    ASSERT_EQ(psx_frame_trace_read(r, 2), 1u);
    EXPECT_EQ(r[0].stages_us[19], 1200u);  // hud_draw: both eyes
    EXPECT_EQ(r[0].stages_us[18], r[0].stages_us[19] + r[0].stages_us[20]);  // hud_capture: the whole
    EXPECT_EQ(r[0].stages_us[3] + r[0].stages_us[7], 0u) << "eyes untraced";
    EXPECT_EQ(r[0].prims_l + r[0].prims_r, 0u);
    // With nothing open, nothing is recorded.
    ASSERT_EQ(psx_mod_render_capture_rgba_pair(&cpu_, &p, draw_eye, &l, &rr, out.data(), 64 * 64 * 8), 1);
    EXPECT_EQ(psx_frame_trace_read(r, 2), 1u);
    trace_pairs(false);
}

}  // namespace
