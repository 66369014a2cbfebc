#include "tests/codegen/capture_fixture.h"

#include "runtime/disc/digest.h"
#include "runtime/dma/dma.h"
#include "tests/codegen/span_log.h"
#include "tests/support/wait.h"

#include <chrono>
#include <regex>
#include <sstream>
#include <thread>

#include <unistd.h>

namespace Tamarind::test {
namespace {

namespace fs = std::filesystem;

using CaptureHooks = CaptureTest;

TEST_F(CaptureHooks, DmaBeforeTheGameStartedRecordsNothing) {
    overlay_capture_set_enabled(1);
    ran(0x100000);
    const uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    overlay_capture_on_dma(0x100000, 8, bytes);
    overlay_capture_before_dma(0x100000, 8);
    EXPECT_EQ(overlay_capture_count(), 0u);
    EXPECT_EQ(overlay_capture_active(), 0);
    EXPECT_TRUE(bit(g_dirty_ram_exec_pc_bitmap, 0x100000));  // nothing preserved, nothing cleared
    overlay_capture_write_json();
    EXPECT_FALSE(fs::exists(store_));
}

TEST_F(CaptureHooks, TheLoadTableKeepsOneCopyPerAddress) {
    start_game();
    ASSERT_EQ(overlay_capture_count(), 1u);
    uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    overlay_capture_on_dma(0x20000, 8, bytes);
    const uint32_t crc = overlay_capture_get_region_crc(0x20000, 16);
    overlay_capture_on_dma(0x20000, 8, bytes);  // the same bytes again
    EXPECT_EQ(overlay_capture_count(), 2u);
    EXPECT_EQ(overlay_capture_get_region_crc(0x20000, 16), crc);
    bytes[7] = 9;
    overlay_capture_on_dma(0x20000, 8, bytes);
    EXPECT_EQ(overlay_capture_count(), 2u);
    EXPECT_NE(overlay_capture_get_region_crc(0x20000, 16), crc);
    // A record that runs past the region is cut at its end; one that starts
    // before it is left out.
    overlay_capture_on_dma(0x2000C, 8, bytes);
    const uint8_t want[8] = {0, 0, 0, 0, bytes[0], bytes[1], bytes[2], bytes[3]};
    EXPECT_EQ(overlay_capture_get_region_crc(0x20008, 8), crc32_compute(want, 8));
}

// Start-up installs the hooks on the DMA controller: a host CD-ROM write
// over code that ran keeps that code first and then records the load; the
// window the controller never reports reaches neither hook.
TEST_F(CaptureHooks, TheDmaControllersLoadsReachTheHooksOnceInstalled) {
    struct Uninstall {
        ~Uninstall() { dma_set_load_observer(nullptr); }
    } uninstall;
    overlay_capture_install();
    start_game();
    ASSERT_EQ(overlay_capture_count(), 1u);
    ran(0x20000);
    ran(0x1C0000);
    const uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_EQ(dma_host_cdrom_write(0x80020000u, bytes, 8, 5), 1);
    EXPECT_EQ(overlay_capture_count(), 2u);
    EXPECT_EQ(overlay_capture_get_region_crc(0x20000, 8), crc32_compute(bytes, 8));
    EXPECT_FALSE(bit(g_dirty_ram_exec_pc_bitmap, 0x20000)) << "kept, and a new epoch begun";
    ASSERT_EQ(dma_host_cdrom_write(0x801C0000u, bytes, 8, 6), 1);
    EXPECT_EQ(overlay_capture_count(), 2u);
    overlay_capture_wait_pending();
    OverlayCaptureStats st{};
    overlay_capture_get_stats(&st);
    EXPECT_EQ(st.enqueued, 1u) << "only the reported load kept code";
}

// The load table holds 4,096 addresses: a full table passes over new ones
// and still takes new bytes for the addresses it holds.
TEST_F(CaptureHooks, AFullLoadTableIgnoresNewAddressesAndStillReplacesKnownOnes) {
    start_game();  // the record at 0x1000
    uint8_t bytes[4] = {9, 9, 9, 9};
    for (uint32_t i = 1; i < 4096; ++i) overlay_capture_on_dma(0x1000 + i * 4, 4, bytes);
    ASSERT_EQ(overlay_capture_count(), 4096u);
    overlay_capture_on_dma(0x100000, 4, bytes);
    EXPECT_EQ(overlay_capture_count(), 4096u);
    EXPECT_EQ(overlay_capture_get_region_crc(0x100000, 4), crc32_compute("\0\0\0\0", 4)) << "not recorded";
    bytes[0] = 7;
    overlay_capture_on_dma(0x1000, 4, bytes);
    EXPECT_EQ(overlay_capture_count(), 4096u);
    EXPECT_EQ(overlay_capture_get_region_crc(0x1000, 4), crc32_compute(bytes, 4)) << "a known address takes new bytes";
}

// Both DMA hooks are timed as host spans once capture is on and the game
// runs; before that they do nothing worth timing.
TEST_F(CaptureHooks, TheDmaHooksAreTimedAsHostSpans) {
    SpanLog log;
    const uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    overlay_capture_before_dma(0x20000, 8);
    EXPECT_TRUE(log.kinds().empty());
    start_game();
    overlay_capture_on_dma(0x20000, 8, bytes);
    overlay_capture_before_dma(0x20000, 8);
    // start_game's own load came first, before the log saw anything else.
    const std::vector<int> kinds = log.kinds();
    EXPECT_EQ(kinds, (std::vector<int>{PSX_SPAN_CAPTURE_ON_DMA, PSX_SPAN_CAPTURE_ON_DMA, PSX_SPAN_CAPTURE_BEFORE_DMA}));
    EXPECT_EQ(log.spans().back().argument, 8);
}

// The niceness of this process's thread whose name is `name`, or -100 when
// there is none.
int nice_of_thread(const std::string& name) {
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        std::string comm = read_text(task.path() / "comm");
        if (!comm.empty() && comm.back() == '\n') comm.pop_back();
        if (comm != name) continue;
        // Field 19 of stat, counted after the parenthesised name.
        const std::string stat = read_text(task.path() / "stat");
        std::istringstream rest(stat.substr(stat.rfind(')') + 2));
        std::string field;
        for (int i = 3; i <= 19 && rest >> field; ++i) {
        }
        return std::stoi(field);
    }
    return -100;
}

// The preserve writer is a named background thread as low as a thread goes.
TEST_F(CaptureHooks, ThePreserveWriterRunsNamedAtTheLowestPriority) {
    start_game();
    ASSERT_EQ(preserve_writer_start(), 1);
    int nice = -100;
    ASSERT_TRUE(wait_until([&] { return (nice = nice_of_thread("overlay-preserv")) != -100; }));
    EXPECT_EQ(nice, 19);
    overlay_capture_wait_pending();
}

TEST_F(CaptureHooks, DmaIntoExecutedPagesPreservesThemAndClearsExactlyTheirEvidence) {
    start_game();
    overlay_capture_configure_history(1, nullptr, "Ruckus (USA)");
    m.poke(0x80101000u, 0x0BADC0DEu);
    ran(0x100000);  // the neighbour below
    ran(0x101000);
    entered(0x101000, 1);
    ran(0x102ffc);
    ran(0x103000);  // the neighbour above
    entered(0x103000, 1);
    // A DMA over pages with no executed word does nothing at all.
    overlay_capture_before_dma(0x80180000u, 0x2000);
    overlay_capture_wait_pending();
    EXPECT_FALSE(fs::exists(store_));

    overlay_capture_before_dma(0x80101010u, 0x1800);  // pages 0x101 and 0x102
    EXPECT_TRUE(bit(g_dirty_ram_exec_pc_bitmap, 0x100000));
    EXPECT_FALSE(bit(g_dirty_ram_exec_pc_bitmap, 0x101000));
    EXPECT_FALSE(bit(g_dirty_ram_dispatch_pc_bitmap, 0x101000));
    EXPECT_FALSE(bit(g_dirty_ram_dispatch_seg_bitmap[1], 0x101000));
    EXPECT_FALSE(bit(g_dirty_ram_exec_pc_bitmap, 0x102ffc));
    EXPECT_TRUE(bit(g_dirty_ram_exec_pc_bitmap, 0x103000));
    EXPECT_TRUE(bit(g_dirty_ram_dispatch_seg_bitmap[1], 0x103000));
    EXPECT_EQ(g_dirty_ram_exec_page_bitmap[0x100000 >> 17] >> ((0x100000 >> 12) & 31) & 0xFu, 0x9u);

    overlay_capture_wait_pending();  // the writer drains before it ends
    OverlayCaptureStats st{};
    overlay_capture_get_stats(&st);
    EXPECT_EQ(st.enqueued, 1u);
    EXPECT_EQ(st.held, 0u);
    // The frozen copy holds the widened range with the evidence of the time.
    const std::string text = read_text(store_);
    EXPECT_NE(text.find("\"load_addr\": \"0x80100000\",\n    \"size\": 16388,"), std::string::npos) << text;
    EXPECT_NE(text.find("\"executed_pcs\": [\"0x80100000\", \"0x80101000\", \"0x80102FFC\", \"0x80103000\"]"),
              std::string::npos);
    const std::string journal = read_text(addendum());
    EXPECT_NE(journal.find("\"game\": \"Ruckus__USA_\""), std::string::npos);
    EXPECT_NE(journal.find("\"reason\": \"preserve-outgoing\""), std::string::npos);
}

TEST_F(CaptureHooks, WithSixtyFourHeldTheNextSnapshotIsCommittedOnTheCallingThread) {
    start_game();
    overlay_capture_configure_history(1, nullptr, "RUCKUS");
    overlay_capture_hold_writer_for_test(1);
    for (int i = 0; i < 64; ++i) {
        ran(0x100000);
        overlay_capture_before_dma(0x100000, 4);
    }
    OverlayCaptureStats st{};
    overlay_capture_get_stats(&st);
    ASSERT_EQ(st.held, 64u);
    EXPECT_FALSE(fs::exists(store_));
    ran(0x100000);
    overlay_capture_before_dma(0x100000, 4);
    overlay_capture_get_stats(&st);
    EXPECT_EQ(st.sync_commits, 1u);
    EXPECT_EQ(st.held, 64u);
    EXPECT_FALSE(bit(g_dirty_ram_exec_pc_bitmap, 0x100000));
    const std::vector<std::string> lines = lines_of(read_text(addendum()));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("\"reason\": \"preserve-sync-fallback\""), std::string::npos);
    overlay_capture_hold_writer_for_test(0);
    testing::internal::CaptureStdout();
    overlay_capture_wait_pending();
    const std::string out = testing::internal::GetCapturedStdout();
    overlay_capture_get_stats(&st);
    EXPECT_EQ(st.held, 0u);
    EXPECT_EQ(out, "tamarind: overlay capture: 64 outgoing snapshots queued (most at once 64, cap 64), 1 committed on "
                   "the emulation thread at the cap, 0 dropped and 0 given up at quit because the store could not be "
                   "written\n");
}

// Without a writer thread the capture path is still taken, and code about to
// be overwritten is committed on the calling thread rather than dropped.
TEST_F(CaptureHooks, WithoutAWriterThreadThePathIsTakenAndOutgoingCodeIsCommittedInPlace) {
    overlay_capture_reset_for_test();
    overlay_capture_refuse_writer_for_test(1);
    const fs::path other = tmp_ / "other.json";
    EXPECT_EQ(overlay_capture_set_path(other.c_str()), 1);
    EXPECT_EQ(std::string(overlay_capture_path()), other.string());
    EXPECT_EQ(overlay_capture_init(tmp_.path().c_str()), 1);
    ASSERT_EQ(overlay_capture_set_path(store_.c_str()), 1);
    overlay_capture_set_enabled(1);
    start_game();
    overlay_capture_configure_history(1, nullptr, "RUCKUS");
    ran(0x100000);
    overlay_capture_before_dma(0x100000, 4);
    OverlayCaptureStats st{};
    overlay_capture_get_stats(&st);
    EXPECT_EQ(st.enqueued, 0u);
    EXPECT_EQ(st.sync_commits, 0u) << "not at the cap";
    EXPECT_EQ(st.lost, 0u);
    EXPECT_FALSE(bit(g_dirty_ram_exec_pc_bitmap, 0x100000));
    const std::vector<std::string> lines = lines_of(read_text(addendum()));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("\"reason\": \"preserve-sync-fallback\""), std::string::npos);
}

TEST_F(CaptureHooks, AtShutdownAFailingCommitIsRetriedAndThenGivenUpWithOneMessage) {
    start_game();
    ASSERT_EQ(overlay_capture_set_path((tmp_ / "gone" / "overlay_captures.json").c_str()), 1);
    overlay_capture_hold_writer_for_test(1);
    for (uint32_t page : {0x100000u, 0x120000u}) {
        ran(page);
        overlay_capture_before_dma(page, 4);
    }
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    const auto t0 = std::chrono::steady_clock::now();
    overlay_capture_wait_pending();  // sets the stop first, then lets the writer run
    const auto took = std::chrono::steady_clock::now() - t0;
    testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    OverlayCaptureStats st{};
    overlay_capture_get_stats(&st);
    EXPECT_EQ(st.abandoned, 2u);
    EXPECT_EQ(st.held, 0u);
    EXPECT_GE(st.write_failures, 5u);
    EXPECT_GE(took, std::chrono::milliseconds(100 + 200 + 300));
    const std::string msg = "outgoing overlay snapshot could not be retained after shutdown retries";
    EXPECT_NE(err.find(msg), std::string::npos) << err;
    EXPECT_EQ(err.find(msg), err.rfind(msg)) << "printed once";
}

// Outgoing code that can be neither queued nor written is counted as
// dropped, said once, and its pages still start a new epoch.
TEST_F(CaptureHooks, OutgoingCodeThatCannotBeKeptIsCountedAndSaidOnce) {
    overlay_capture_reset_for_test();
    overlay_capture_refuse_writer_for_test(1);
    ASSERT_EQ(overlay_capture_set_path((tmp_ / "gone" / "overlay_captures.json").c_str()), 1);
    overlay_capture_set_enabled(1);
    start_game();
    testing::internal::CaptureStderr();
    for (uint32_t page : {0x100000u, 0x120000u}) {
        ran(page);
        overlay_capture_before_dma(page, 4);
        EXPECT_FALSE(bit(g_dirty_ram_exec_pc_bitmap, page)) << "the epoch ends all the same";
    }
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string msg = "tamarind: ERROR: could not preserve outgoing overlay evidence; discarding stale epoch "
                            "(further losses are counted, not printed)\n";
    EXPECT_NE(err.find(msg), std::string::npos) << err;
    EXPECT_EQ(err.find(msg), err.rfind(msg)) << "printed once";
    OverlayCaptureStats st{};
    overlay_capture_get_stats(&st);
    EXPECT_EQ(st.lost, 2u);
    EXPECT_EQ(st.sync_commits, 0u);
    testing::internal::CaptureStdout();
    overlay_capture_wait_pending();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "tamarind: overlay capture: 0 outgoing snapshots queued (most at once 0, cap 64), 0 committed on the "
              "emulation thread at the cap, 2 dropped and 0 given up at quit because the store could not be written\n");
}

// At teardown a periodic capture that was never committed gets one more try
// through the preserve writer; without a writer it is named and let go.
CaptureSnapshot* g_handed = nullptr;
CaptureSnapshot* hand_over(int* committed) {
    *committed = 0;
    CaptureSnapshot* job = g_handed;
    g_handed = nullptr;
    return job;
}
const CaptureAutocapHandoff kHandOver = {hand_over};

TEST_F(CaptureHooks, AnUncommittedPeriodicCaptureIsRetriedAtTeardown) {
    start_game();
    overlay_capture_configure_history(1, nullptr, "RUCKUS");
    ran(0x100000);
    g_handed = capture_snapshot_create(0, g_psx_ram_size);
    ASSERT_NE(g_handed, nullptr);
    overlay_capture_set_autocap_handoff(&kHandOver);
    overlay_capture_wait_pending();
    EXPECT_EQ(g_handed, nullptr);
    OverlayCaptureStats st{};
    overlay_capture_get_stats(&st);
    EXPECT_EQ(st.enqueued, 1u);
    EXPECT_EQ(st.held, 0u);
    EXPECT_NE(read_text(store_).find("\"0x80100000\""), std::string::npos);
    EXPECT_NE(read_text(addendum()).find("\"reason\": \"preserve-outgoing\""), std::string::npos);

    overlay_capture_reset_for_test();
    overlay_capture_refuse_writer_for_test(1);
    ASSERT_EQ(overlay_capture_set_path(store_.c_str()), 1);
    g_handed = capture_snapshot_create(0, g_psx_ram_size);
    ASSERT_NE(g_handed, nullptr);
    overlay_capture_set_autocap_handoff(&kHandOver);
    testing::internal::CaptureStderr();
    overlay_capture_wait_pending();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "tamarind: ERROR: periodic overlay snapshot could not be queued for shutdown retry\n");
    overlay_capture_get_stats(&st);
    EXPECT_EQ(st.enqueued, 0u);
}

// While the program runs, a snapshot the store cannot take yet is kept and
// tried again until the store takes it; nothing is given up.
TEST_F(CaptureHooks, WhileRunningAFailedCommitIsKeptUntilTheStoreTakesIt) {
    start_game();
    const fs::path later = tmp_ / "later";
    ASSERT_EQ(overlay_capture_set_path((later / "overlay_captures.json").c_str()), 1);
    ran(0x100000);
    overlay_capture_before_dma(0x100000, 4);
    OverlayCaptureStats st{};
    ASSERT_TRUE(wait_until([&] {
        overlay_capture_get_stats(&st);
        return st.write_failures >= 5;  // past the tries a shutdown allows
    }));
    EXPECT_EQ(st.held, 1u) << "kept for the next try";
    EXPECT_EQ(st.abandoned, 0u);
    fs::create_directories(later);
    ASSERT_TRUE(wait_until([&] {
        overlay_capture_get_stats(&st);
        return st.held == 0;
    }));
    EXPECT_EQ(st.abandoned, 0u);
    EXPECT_NE(read_text(later / "overlay_captures.json").find("\"0x80100000\""), std::string::npos);
    overlay_capture_wait_pending();
}

TEST_F(CaptureHooks, TheManualCaptureCoversAllOfRamAndKeepsTheEvidence) {
    start_game();
    ran(0x100000);
    ran(0x1FF000);
    overlay_capture_write_json();
    const std::string text = read_text(store_);
    EXPECT_NE(text.find("\"0x80100000\""), std::string::npos);
    EXPECT_NE(text.find("\"0x801FF000\""), std::string::npos);
    EXPECT_TRUE(bit(g_dirty_ram_exec_pc_bitmap, 0x100000));
}

TEST(CaptureWriterExit, AProcessThatExitsWithoutTeardownEndsNormally) {
    // The preserve writer runs from configuration on; an exit that skips
    // the teardown must not abort on it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            overlay_capture_set_path("overlay_captures.json");
            // Let the writer reach its wait for work.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}

// Switching the durable history on is announced with its journal (and the
// kept-snapshot folder when there is one); its lines name the session by
// the UTC time it was configured and the process.
TEST_F(CaptureHooks, TheHistoryIsAnnouncedAndItsSessionNamesTheTimeAndTheProcess) {
    const fs::path kept = tmp_ / "kept";
    fs::create_directories(kept);
    const std::string journal = (tmp_.path() / "overlay_captures.addendum.jsonl").string();
    auto said = [](int enable, const char* persist) {
        testing::internal::CaptureStdout();
        overlay_capture_configure_history(enable, persist, "RUCKUS");
        return testing::internal::GetCapturedStdout();
    };
    EXPECT_EQ(said(1, kept.c_str()), "tamarind: durable overlay capture history enabled (" + journal +
                                         "; immutable dir=" + kept.string() + ")\n");
    EXPECT_EQ(said(0, kept.c_str()), "");
    EXPECT_EQ(said(1, ""), "tamarind: durable overlay capture history enabled (" + journal + ")\n");

    start_game();
    ran(0x100000);
    overlay_capture_before_dma(0x100000, 4);
    overlay_capture_wait_pending();
    const std::vector<std::string> lines = lines_of(read_text(addendum()));
    ASSERT_EQ(lines.size(), 1u);
    const std::regex session("\"session\": \"[0-9]{8}T[0-9]{6}Z-p" + std::to_string(::getpid()) + "\"");
    EXPECT_TRUE(std::regex_search(lines[0], session)) << lines[0];
}

TEST_F(CaptureHooks, GameIdsAreStoredWithSafeCharactersOnly) {
    const struct {
        const char* given;
        const char* stored;
    } cases[] = {{"Ruckus (USA)", "Ruckus__USA_"}, {"", "UNKNOWN"}, {nullptr, "UNKNOWN"}, {"SLUS-00123", "SLUS-00123"},
                 {"a/b\\c.d", "a_b_c_d"}};
    for (const auto& c : cases) {
        overlay_capture_configure_history(0, nullptr, c.given);
        EXPECT_STREQ(overlay_capture_history_game_id(), c.stored) << (c.given ? c.given : "(null)");
    }
    overlay_capture_configure_history(0, nullptr, std::string(100, 'x').c_str());
    EXPECT_EQ(std::strlen(overlay_capture_history_game_id()), 63u);
}

TEST_F(CaptureHooks, TheOutputFolderNamesTheCaptureFileUnlessItIsTooLong) {
    ASSERT_EQ(overlay_capture_init(tmp_.path().c_str()), 1);
    EXPECT_EQ(std::string(overlay_capture_path()), tmp_.path().string() + "/overlay_captures.json");
    // The capture path has room for 767 characters: a longer one is refused, not cut to another file.
    const std::string deep = "/" + std::string(767 - std::strlen("/overlay_captures.json") - 1, 'd');
    ASSERT_EQ(deep.size() + std::strlen("/overlay_captures.json"), 767u);
    EXPECT_EQ(overlay_capture_set_out_dir(deep.c_str()), 1);
    EXPECT_EQ(std::string(overlay_capture_path()), deep + "/overlay_captures.json");
    EXPECT_EQ(overlay_capture_init((deep + "e").c_str()), 0);
    EXPECT_EQ(std::string(overlay_capture_path()), deep + "/overlay_captures.json") << "the path is left as it was";
    ASSERT_EQ(overlay_capture_init(nullptr), 1);
    EXPECT_EQ(std::string(overlay_capture_path()), "./overlay_captures.json");
}

}  // namespace
}  // namespace Tamarind::test
