// Rewind on a whole machine: the settings and their switches, the capture
// cadence, loading an earlier snapshot (newer ones dropped), the strip's
// navigation with its key repeat, the residency budget, and the strip image.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/bios/boot_state.h"
#include "runtime/core/switches.h"
#include "runtime/dispatch/guest_threads.h"
#include "runtime/gpu/gpu_ports.h"
#include "state/host_frame_state.h"
#include "state/rewind.h"
#include "state/savestate_requests.h"
#include "state/session_services.h"
#include "state/state_hooks.h"
#include "support/sanitizers.h"
#include "tests/runtime/bios/state_machine.h"
#include "tests/state/golden_image.h"

namespace Tamarind::test {
namespace {

std::vector<std::string> g_osd;
void note_osd(const char* text, int) { g_osd.emplace_back(text); }

class Rewind : public ::testing::Test {
protected:
    void SetUp() override {
        psx_switches_clear();
        psx_rewind_reset_for_test();
        savestate_requests_reset_for_test();
        static const SavestateFrontendHooks hooks = {nullptr, nullptr, nullptr, nullptr, note_osd};
        savestate_set_frontend_hooks(&hooks);
        g_osd.clear();
    }
    void TearDown() override {
        psx_rewind_reset_for_test();
        savestate_requests_reset_for_test();
        psx_switches_clear();
        if (started) m.release();
    }
    void start() {
        ASSERT_TRUE(m.start(2000));
        started = true;
        psx_rewind_set_enabled(1);
        psx_rewind_configure(kStateBios, kStateEntry);
        ASSERT_EQ(psx_rewind_enabled(), 1);
    }
    // One host frame: the frame hook, a little guest time, a safe point.
    void frame() {
        psx_rewind_note_frame();
        ASSERT_TRUE(m.run(40) && m.run_to_loop_top());
        psx_rewind_poll(&m.ctx, m.pc);
        m.pc = m.ctx.pc;
    }
    std::vector<uint32_t> ticks() {
        std::vector<uint32_t> t(256);
        t.resize(static_cast<size_t>(psx_rewind_ticks(t.data(), 256)));
        return t;
    }
    StateMachine m;
    bool started = false;
};

TEST_F(Rewind, SettingsSnapToTheirSteps) {
    struct Case {
        PsxSwitchId id;
        const char* value;
        uint32_t (*read)();
        uint32_t want;
    };
    const Case cases[] = {
        {PSX_SW_REWIND_INTERVAL, "30", psx_rewind_interval, 15}, {PSX_SW_REWIND_INTERVAL, "6", psx_rewind_interval, 4},
        {PSX_SW_REWIND_INTERVAL, "10", psx_rewind_interval, 8},  {PSX_SW_REWIND_INTERVAL, "0", psx_rewind_interval, 1},
        {PSX_SW_REWIND_INTERVAL, "-3", psx_rewind_interval, 15}, {PSX_SW_REWIND_DEPTH, "75", psx_rewind_depth, 50},
        {PSX_SW_REWIND_DEPTH, "125", psx_rewind_depth, 100},     {PSX_SW_REWIND_DEPTH, "2", psx_rewind_depth, 50},
        {PSX_SW_REWIND_DEPTH, "1000", psx_rewind_depth, 200},    {PSX_SW_REWIND_FMV_INTERVAL, "40", psx_rewind_fmv_interval, 16},
        {PSX_SW_REWIND_FMV_INTERVAL, "0", psx_rewind_fmv_interval, 1},
    };
    for (const Case& c : cases) {
        psx_rewind_reset_for_test();
        psx_switches_clear();
        psx_switch_set(c.id, c.value);
        EXPECT_EQ(c.read(), c.want) << psx_switch_info(c.id)->name << "=" << c.value;
    }
    // The player's settings snap the same way; the switch wins over them.
    psx_rewind_reset_for_test();
    psx_switches_clear();
    psx_rewind_set_depth(130);
    psx_rewind_set_interval(14);
    EXPECT_EQ(psx_rewind_depth(), 150u);
    EXPECT_EQ(psx_rewind_interval(), 15u);
    psx_rewind_set_interval(2);
    EXPECT_EQ(psx_rewind_interval(), 1u) << "applied once resolved";
    psx_switch_set(PSX_SW_REWIND, "0");
    psx_rewind_reset_for_test();
    psx_rewind_set_enabled(1);
    EXPECT_EQ(psx_rewind_enabled(), 0);

    psx_switches_clear();
    psx_rewind_reset_for_test();
    psx_rewind_set_enabled(1);
    testing::internal::CaptureStdout();
    psx_rewind_configure(kStateBios, kStateEntry);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("interval=15 fmv=4 depth=50 ~12.5s"), std::string::npos);
}

TEST_F(Rewind, LoadingAnEarlierSnapshotKeepsOnlyTheOlderOnes) {
    start();
    std::vector<std::vector<uint8_t>> images;
    for (int f = 1; f <= 75; ++f) {
        frame();
        if (f % 15 == 1) images.push_back(m.raw_image());  // the machine the capture saw
    }
    ASSERT_EQ(ticks(), (std::vector<uint32_t>{1, 16, 31, 46, 61})) << "the first at once, then every 15";
    EXPECT_EQ(psx_rewind_selected(), 4);

    ASSERT_EQ(psx_rewind_toggle(), 1);
    EXPECT_EQ(g_osd.back(), "Rewind");
    psx_rewind_nav_held(0, 0, 0, 0, 100);  // everything released since opening
    psx_rewind_nav_held(1, 0, 0, 0, 110);
    psx_rewind_nav_held(0, 0, 0, 0, 120);
    psx_rewind_nav_held(1, 0, 0, 0, 130);
    psx_rewind_nav_held(0, 0, 0, 0, 140);
    EXPECT_EQ(psx_rewind_selected(), 2);
    psx_rewind_nav_held(0, 0, 1, 0, 150);
    EXPECT_EQ(psx_rewind_is_open(), 0) << "accepting closes the strip";
    psx_rewind_poll(&m.ctx, m.pc);
    m.pc = m.ctx.pc;
    EXPECT_EQ(m.raw_image(), images[2]) << "the machine of frame 31";
    EXPECT_EQ(ticks(), (std::vector<uint32_t>{1, 16, 31}));
    EXPECT_EQ(psx_rewind_selected(), 2);
    EXPECT_EQ(g_osd.back(), "Rewind loaded");

    // The timeline continues from the loaded tick.
    for (int f = 0; f < 15; ++f) frame();
    EXPECT_EQ(ticks(), (std::vector<uint32_t>{1, 16, 31, 46}));
    EXPECT_EQ(psx_rewind_discard_history(), 4);
    EXPECT_TRUE(ticks().empty());
}

// A capture that falls due at the check right after a card transfer that
// held the vertical blank for many periods ends waits until the next device
// service has raised those blanks: taken before, it would hold a count since
// the blank that a load refuses.
TEST_F(Rewind, ACaptureDueAsACardTransferEndsWaitsForTheBlanksItHeldAndLoads) {
    start();
    card_transfer_holds_the_blank_then_ends(12);
    ASSERT_GE(interrupts_get_cycles_since_vblank(), 12 * g_psx_vblank_cycles);
    psx_rewind_note_frame();
    psx_rewind_poll(&m.ctx, m.pc);
    EXPECT_TRUE(ticks().empty()) << "the capture waits";
    ASSERT_TRUE(m.run(1) && m.run_to_loop_top());  // the next charge services the devices
    ASSERT_LT(interrupts_get_cycles_since_vblank(), g_psx_vblank_cycles);
    psx_rewind_poll(&m.ctx, m.pc);
    ASSERT_EQ(ticks(), (std::vector<uint32_t>{1}));
    uint64_t size = 0;
    const uint8_t* image = psx_rewind_image_for_test(1, &size);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(boot_state_load_buffer_checked(image, static_cast<size_t>(size), kStateBios, kStateEntry, &m.ctx,
                                             nullptr),
              1)
        << boot_state_last_error();
}

// Each snapshot keeps the HD-texture residency of its moment, and loading it
// hands exactly that record back to the texture session.
std::vector<std::string> g_restored;
int g_record_no = 0;
TEST_F(Rewind, ALoadRestoresTheResidencyOfTheLoadedMoment) {
    g_restored.clear();
    g_record_no = 0;
    psx_rewind_set_residency_source([](size_t* size) {
        const std::string text = "record " + std::to_string(++g_record_no);
        *size = text.size();
        auto* p = static_cast<uint8_t*>(std::malloc(text.size()));
        std::memcpy(p, text.data(), text.size());
        return p;
    });
    psx_rewind_set_residency_sink([](const uint8_t* record, size_t size) {
        g_restored.emplace_back(reinterpret_cast<const char*>(record), size);
        return 1;
    });
    start();
    for (int f = 1; f <= 45; ++f) frame();
    ASSERT_EQ(ticks(), (std::vector<uint32_t>{1, 16, 31}));
    ASSERT_EQ(psx_rewind_hd_residency_bytes(), 3u * 8u);
    ASSERT_EQ(psx_rewind_toggle(), 1);
    psx_rewind_nav_held(0, 0, 0, 0, 100);
    psx_rewind_nav_held(1, 0, 0, 0, 110);
    psx_rewind_nav_held(0, 0, 0, 0, 120);
    psx_rewind_nav_held(0, 0, 1, 0, 130);
    ASSERT_EQ(psx_rewind_selected(), 1);
    psx_rewind_poll(&m.ctx, m.pc);
    m.pc = m.ctx.pc;
    ASSERT_EQ(ticks(), (std::vector<uint32_t>{1, 16}));
    // Record 4 was the moment of the load itself (kept for a rollback).
    EXPECT_EQ(g_restored, std::vector<std::string>{"record 2"});
    psx_rewind_set_residency_source(nullptr);
    psx_rewind_set_residency_sink(nullptr);
}

// A snapshot that cannot be loaded leaves the machine of the moment the
// load was asked at, with nothing shown and the history kept; the timing
// the rollback put back is taken up, not left for the next load.
TEST_F(Rewind, AFailedLoadPutsBackTheMomentItWasAskedAt) {
    start();
    for (int f = 1; f <= 31; ++f) frame();
    ASSERT_EQ(ticks(), (std::vector<uint32_t>{1, 16, 31}));
    uint64_t size = 0;
    auto* image = const_cast<uint8_t*>(psx_rewind_image_for_test(16, &size));
    ASSERT_NE(image, nullptr);
    ASSERT_GT(size, 64u);
    image[size / 2] ^= 0x5A;  // the image's digest no longer agrees
    ASSERT_EQ(psx_rewind_toggle(), 1);
    psx_rewind_nav_held(0, 0, 0, 0, 100);
    psx_rewind_nav_held(1, 0, 0, 0, 110);
    psx_rewind_nav_held(0, 0, 0, 0, 120);
    psx_rewind_nav_held(0, 0, 1, 0, 130);
    const std::vector<uint8_t> before = m.raw_image();
    g_osd.clear();
    psx_rewind_poll(&m.ctx, m.pc);
    EXPECT_EQ(m.raw_image(), before);
    EXPECT_EQ(g_boot_state_cpu_timing_restored, 0u);
    EXPECT_EQ(ticks(), (std::vector<uint32_t>{1, 16, 31}));
    EXPECT_TRUE(g_osd.empty());
}

TEST_F(Rewind, HeldDirectionsRepeatAfterADelayAndHeldKeysAreNotPresses) {
    start();
    for (int f = 0; f < 15 * 12; ++f) frame();
    ASSERT_EQ(ticks().size(), 12u);
    ASSERT_EQ(psx_rewind_toggle(), 1);
    psx_rewind_nav_held(0, 0, 1, 0, 10);
    psx_rewind_nav_held(0, 0, 1, 0, 20);
    EXPECT_EQ(psx_rewind_is_open(), 1) << "accept held since before opening is no press";
    psx_rewind_nav_held(0, 0, 0, 0, 30);
    for (int i = 0; i < 11; ++i) {
        psx_rewind_nav_held(1, 0, 0, 0, 40);
        psx_rewind_nav_held(0, 0, 0, 0, 41);
    }
    ASSERT_EQ(psx_rewind_selected(), 0);
    struct Step {
        int right;
        uint32_t now;
        int selected;
    };
    for (const Step s : {Step{1, 1000, 1}, Step{1, 1279, 1}, Step{1, 1280, 2}, Step{1, 1349, 2}, Step{1, 1350, 3},
                         Step{1, 1420, 4}, Step{0, 1430, 4}, Step{1, 1440, 5}, Step{1, 1500, 5}}) {
        psx_rewind_nav_held(0, s.right, 0, 0, s.now);
        EXPECT_EQ(psx_rewind_selected(), s.selected) << s.now;
    }
    psx_rewind_nav_held(0, 0, 0, 1, 1600);
    EXPECT_EQ(psx_rewind_is_open(), 0);
    EXPECT_EQ(psx_rewind_snap_count(), 12u) << "cancel loads nothing";
}

TEST_F(Rewind, ARecordOverTheResidencyBudgetEmptiesTheHistory) {
    start();
    for (int f = 0; f < 45; ++f) frame();
    ASSERT_EQ(ticks().size(), 3u);
    psx_rewind_set_residency_source([](size_t* size) {
        *size = 32u * 1024 * 1024 + 1;
        return static_cast<uint8_t*>(std::calloc(1, *size));
    });
    for (int f = 0; f < 15; ++f) frame();
    EXPECT_TRUE(ticks().empty()) << "including itself";
    EXPECT_EQ(psx_rewind_hd_residency_bytes(), 0u);
    psx_rewind_set_residency_source(nullptr);
}

// The history is sized at configuration: a deeper setting afterwards waits
// for the next configuration instead of outgrowing the lists.
TEST_F(Rewind, ADepthSetAfterConfigurationWaitsForTheNext) {
    start();
    psx_rewind_set_interval(1);
    psx_rewind_set_depth(200);
    for (int f = 0; f < 80; ++f) frame();
    EXPECT_EQ(psx_rewind_snap_count(), 50u);
    EXPECT_EQ(ticks().front(), 31u) << "the oldest dropped first";
    psx_rewind_configure(kStateBios, kStateEntry);
    EXPECT_EQ(psx_rewind_depth(), 200u);
    EXPECT_EQ(psx_rewind_snap_count(), 0u);
}

// Settings are resolved once: a depth the player sets afterwards is the
// depth of the next configuration, even with the developer switch set, and
// a configuration without a new setting keeps the depth in force.
TEST_F(Rewind, ALaterDepthIsNotOverriddenByTheSwitchAtTheNextConfiguration) {
    ASSERT_TRUE(m.start(2000));
    started = true;
    psx_switch_set(PSX_SW_REWIND_DEPTH, "100");
    psx_rewind_set_enabled(1);
    psx_rewind_configure(kStateBios, kStateEntry);
    ASSERT_EQ(psx_rewind_enabled(), 1);
    EXPECT_EQ(psx_rewind_depth(), 100u);
    psx_rewind_configure(kStateBios, kStateEntry);
    EXPECT_EQ(psx_rewind_depth(), 100u);
    psx_rewind_set_depth(200);
    EXPECT_EQ(psx_rewind_depth(), 100u) << "the lists keep their size while configured";
    psx_rewind_configure(kStateBios, kStateEntry);
    EXPECT_EQ(psx_rewind_depth(), 200u);
    psx_switch_set(PSX_SW_REWIND_DEPTH, nullptr);
}

// While a 24-bit picture (a movie) is on show, captures come at the movie
// interval (4 by default) instead of every 15 frames.
TEST_F(Rewind, A24BitPictureTakesTheMovieInterval) {
    start();
    gpu_write_gp1(0x08000010u);  // display mode: 24-bit colour
    for (int f = 0; f < 13; ++f) frame();
    gpu_write_gp1(0x08000000u);
    EXPECT_EQ(ticks(), (std::vector<uint32_t>{1, 5, 9, 13}));
    for (int f = 0; f < 15; ++f) frame();
    EXPECT_EQ(ticks(), (std::vector<uint32_t>{1, 5, 9, 13, 28})) << "back to every 15";
}

// A load needs the HLE scheduler to resume the guest: without it the queued
// load is dropped with a line, and the machine and the history stay.
TEST_F(Rewind, ALoadWithoutTheHleSchedulerIsDroppedWithALine) {
    start();
    for (int f = 1; f <= 16; ++f) frame();
    ASSERT_EQ(ticks(), (std::vector<uint32_t>{1, 16}));
    ASSERT_EQ(psx_rewind_toggle(), 1);
    psx_rewind_nav_held(0, 0, 0, 0, 100);
    psx_rewind_nav_held(1, 0, 0, 0, 110);
    psx_rewind_nav_held(0, 0, 1, 0, 120);
    psx_switch_set(PSX_SW_HLE_SCHEDULER, "0");
    psx_guest_threads_reset_for_test();
    const std::vector<uint8_t> before = m.raw_image();
    testing::internal::CaptureStdout();
    psx_rewind_poll(&m.ctx, m.pc);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "tamarind: rewind load needs HLE scheduler\n");
    psx_switch_set(PSX_SW_HLE_SCHEDULER, nullptr);
    psx_guest_threads_reset_for_test();
    psx_rewind_poll(&m.ctx, m.pc);
    EXPECT_EQ(m.raw_image(), before) << "the load was dropped, not kept for later";
    EXPECT_EQ(ticks(), (std::vector<uint32_t>{1, 16}));
    EXPECT_EQ(psx_rewind_is_open(), 0);
}

// A history whose lists cannot be had turns rewind off for the session,
// with its line; a later configuration does not turn it on again.
TEST_F(Rewind, AHistoryThatCannotBeAllocatedTurnsRewindOff) {
    if (TAMARIND_TEST_ADDRESS_SANITIZER)
        GTEST_SKIP() << "the address sanitizer's allocator ends the process when memory runs out";
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::dup2(2, 1);  // the line goes to standard output
            psx_rewind_set_enabled(1);
            psx_rewind_set_depth(200);  // 200 thumbnails of 48 KiB: far more than the room left
            struct rlimit limit;
            getrlimit(RLIMIT_AS, &limit);
            const rlim_t was = limit.rlim_cur;
            long pages = 0;
            if (FILE* f = std::fopen("/proc/self/statm", "r")) {
                if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
                std::fclose(f);
            }
            limit.rlim_cur = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (2u << 20);
            int bad = setrlimit(RLIMIT_AS, &limit) == 0 ? 0 : 1;
            psx_rewind_configure(kStateBios, kStateEntry);
            limit.rlim_cur = was;
            setrlimit(RLIMIT_AS, &limit);
            bad |= psx_rewind_enabled() ? 2 : 0;
            psx_rewind_configure(kStateBios, kStateEntry);
            bad |= psx_rewind_enabled() ? 4 : 0;
            std::fflush(stdout);
            std::_Exit(bad);
        },
        ::testing::ExitedWithCode(0), "tamarind: rewind alloc failed \xE2\x80\x94 disabled\n");
    GTEST_FLAG_SET(death_test_style, style);
}

// The movie interval only ever shortens the interval in force.
TEST_F(Rewind, AMovieIntervalLongerThanTheIntervalChangesNothing) {
    ASSERT_TRUE(m.start(2000));
    started = true;
    psx_switch_set(PSX_SW_REWIND_INTERVAL, "4");
    psx_switch_set(PSX_SW_REWIND_FMV_INTERVAL, "8");
    psx_rewind_set_enabled(1);
    psx_rewind_configure(kStateBios, kStateEntry);
    ASSERT_EQ(psx_rewind_interval(), 4u);
    ASSERT_EQ(psx_rewind_fmv_interval(), 8u);
    gpu_write_gp1(0x08000010u);  // display mode: 24-bit colour
    for (int f = 0; f < 9; ++f) frame();
    gpu_write_gp1(0x08000000u);
    EXPECT_EQ(ticks(), (std::vector<uint32_t>{1, 5, 9}));
}

// A safe point without a CPU context has nothing to copy: the due capture
// waits for the next one that has.
TEST_F(Rewind, ACaptureDueWithoutAContextWaitsForOne) {
    start();
    psx_rewind_note_frame();
    ASSERT_TRUE(m.run(40) && m.run_to_loop_top());
    psx_rewind_poll(nullptr, m.pc);
    EXPECT_TRUE(ticks().empty());
    EXPECT_EQ(psx_rewind_capture_due(), 1);
    psx_rewind_poll(&m.ctx, m.pc);
    EXPECT_EQ(ticks(), (std::vector<uint32_t>{1}));
}

// The host keeps presenting while the strip is open, slides or shows; a
// strip that slid out needs nothing. Without a configuration there is no
// history to discard.
TEST_F(Rewind, PresentingFollowsTheStripAndItsSlide) {
    EXPECT_EQ(psx_rewind_discard_history(), 0);
    start();
    EXPECT_EQ(psx_rewind_needs_present(), 0);
    ASSERT_EQ(psx_rewind_toggle(), 1);
    EXPECT_EQ(psx_rewind_needs_present(), 1) << "open";
    psx_rewind_present_tick(1000);
    psx_rewind_present_tick(1180);
    ASSERT_EQ(psx_rewind_slide(), 1.0f);
    ASSERT_EQ(psx_rewind_toggle(), 1);
    EXPECT_EQ(psx_rewind_is_open(), 0);
    EXPECT_EQ(psx_rewind_needs_present(), 1) << "sliding out";
    psx_rewind_present_tick(2000);
    psx_rewind_present_tick(2090);
    EXPECT_NEAR(psx_rewind_slide(), 0.25f, 1e-6);
    psx_rewind_present_tick(2180);
    EXPECT_EQ(psx_rewind_slide(), 0.0f);
    EXPECT_EQ(psx_rewind_needs_present(), 0);
    const uint32_t* px = reinterpret_cast<const uint32_t*>(1);
    int w = -1, h = -1;
    EXPECT_EQ(psx_rewind_overlay_image(&px, &w, &h), 0);
    EXPECT_EQ(px, nullptr);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    // Opened and closed before a present: the slide-out still runs.
    ASSERT_EQ(psx_rewind_toggle(), 1);
    ASSERT_EQ(psx_rewind_toggle(), 1);
    EXPECT_EQ(psx_rewind_slide(), 0.0f);
    EXPECT_EQ(psx_rewind_needs_present(), 1) << "an animation runs";
}

// Blocking cancels a capture already due; an unblock answers 0.
TEST_F(Rewind, TheTitleBlockCancelsADueCapture) {
    start();
    psx_rewind_note_frame();
    ASSERT_EQ(psx_rewind_capture_due(), 1);
    EXPECT_EQ(psx_rewind_set_title_blocked(1), 0) << "the strip was closed";
    EXPECT_EQ(psx_rewind_capture_due(), 0);
    EXPECT_EQ(psx_rewind_set_title_blocked(0), 0);
    ASSERT_TRUE(m.run(40) && m.run_to_loop_top());
    psx_rewind_poll(&m.ctx, m.pc);
    EXPECT_TRUE(ticks().empty()) << "the cancelled capture is not taken";
    frame();
    EXPECT_EQ(ticks(), (std::vector<uint32_t>{2}));
}

// Teardown gives back every residency record and leaves nothing open,
// queued or due.
TEST_F(Rewind, ShutdownGivesBackEverythingItHeld) {
    psx_rewind_set_residency_source([](size_t* size) {
        *size = 100;
        return static_cast<uint8_t*>(std::calloc(1, 100));
    });
    start();
    for (int f = 0; f < 31; ++f) frame();
    ASSERT_EQ(psx_rewind_hd_residency_bytes(), 300u);
    ASSERT_EQ(psx_rewind_toggle(), 1);
    psx_rewind_nav_held(0, 0, 0, 0, 10);
    psx_rewind_nav_held(0, 0, 1, 0, 20);  // a load queued
    psx_rewind_note_frame();
    psx_rewind_shutdown();
    EXPECT_EQ(psx_rewind_hd_residency_bytes(), 0u);
    EXPECT_EQ(psx_rewind_snap_count(), 0u);
    EXPECT_EQ(psx_rewind_is_open(), 0);
    EXPECT_EQ(psx_rewind_capture_due(), 0);
    EXPECT_EQ(psx_rewind_slide(), 0.0f);
    EXPECT_EQ(psx_rewind_enabled(), 0) << "not configured";
    psx_rewind_set_residency_source(nullptr);
}

// A cancel press wins over everything pressed with it, then an accept
// press: the selection does not move in that call.
TEST_F(Rewind, CancelThenAcceptWinOverAMovePressedWithThem) {
    start();
    for (int f = 0; f < 45; ++f) frame();
    ASSERT_EQ(ticks(), (std::vector<uint32_t>{1, 16, 31}));
    ASSERT_EQ(psx_rewind_toggle(), 1);
    psx_rewind_nav_held(0, 0, 0, 0, 10);
    psx_rewind_nav_held(1, 0, 0, 0, 12);
    psx_rewind_nav_held(0, 0, 0, 0, 14);
    ASSERT_EQ(psx_rewind_selected(), 1);
    psx_rewind_nav_held(1, 0, 1, 1, 20);
    EXPECT_EQ(psx_rewind_is_open(), 0);
    EXPECT_EQ(psx_rewind_selected(), 1);
    psx_rewind_poll(&m.ctx, m.pc);
    EXPECT_EQ(ticks().size(), 3u) << "cancel loads nothing";
    ASSERT_EQ(psx_rewind_toggle(), 1);
    psx_rewind_nav_held(0, 0, 0, 0, 30);
    psx_rewind_nav_held(1, 0, 0, 0, 32);
    psx_rewind_nav_held(0, 0, 0, 0, 34);
    psx_rewind_nav_held(1, 0, 1, 0, 40);
    EXPECT_EQ(psx_rewind_is_open(), 0);
    EXPECT_EQ(psx_rewind_selected(), 1) << "accepted where it stood";
    psx_rewind_poll(&m.ctx, m.pc);
    EXPECT_EQ(ticks(), (std::vector<uint32_t>{1, 16})) << "the second loaded, the newest dropped";
    EXPECT_EQ(g_osd.back(), "Rewind loaded");
}

TEST_F(Rewind, RefusalsAndTheTitleBlock) {
    EXPECT_EQ(psx_rewind_toggle(), 0);
    start();
    psx_rewind_set_title_blocked(1);
    EXPECT_EQ(psx_rewind_toggle(), 0);
    for (int f = 0; f < 30; ++f) frame();
    EXPECT_TRUE(ticks().empty()) << "no captures while blocked";
    psx_rewind_set_title_blocked(0);
    ASSERT_EQ(psx_rewind_toggle(), 1);
    EXPECT_EQ(psx_rewind_set_title_blocked(1), 1) << "blocking closes the open strip";
    EXPECT_EQ(g_osd, (std::vector<std::string>{"Rewind is off \xE2\x80\x94 enable it in Settings",
                                               "Rewind is off in this mode", "Rewind (no snaps yet)"}));
}

// The strip slid in, over three snapshots of a machine that shows nothing
// (its thumbnails are clear), the middle one selected.
TEST_F(Rewind, GoldenStrip) {
    start();
    for (int f = 0; f < 45; ++f) frame();
    ASSERT_EQ(psx_rewind_toggle(), 1);
    psx_rewind_nav_held(0, 0, 0, 0, 0);
    psx_rewind_nav_held(1, 0, 0, 0, 0);
    const uint32_t* px = nullptr;
    int w = 0, h = 0;
    EXPECT_EQ(psx_rewind_overlay_image(&px, &w, &h), 0) << "not slid in yet";
    psx_rewind_present_tick(1000);
    psx_rewind_present_tick(1090);
    EXPECT_NEAR(psx_rewind_slide(), 0.75f, 1e-6);
    psx_rewind_present_tick(1180);
    EXPECT_EQ(psx_rewind_slide(), 1.0f);
    ASSERT_EQ(psx_rewind_overlay_image(&px, &w, &h), 1);
    ASSERT_EQ(w, 640);
    ASSERT_EQ(h, 176);
    expect_golden(std::vector<uint32_t>(px, px + 640 * 176), 640, 176, 0xb611e35efeece002ull);
}

}  // namespace
}  // namespace Tamarind::test
