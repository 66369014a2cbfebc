// Wedge classification and the freeze dump policy.
#include "debug/freeze_heartbeat.h"
#include "debug/safe_text.h"
#include "debug/fn_trace.h"
#include "runtime/dynamic/exec_probes.h"

#include "debug/debug_hooks.h"
#include "debug/debug_server.h"
#include "debug/dispatch_diag.h"
#include "debug/frame_history.h"
#include "debug/thread_restore_trace.h"
#include "debug/write_trace.h"
#include "psx_cycles.h"
#include "runtime/dispatch/cycle_profile.h"
#include "runtime/dispatch/dispatcher.h"
#include "runtime/core/starvation_ring.h"
#include "runtime/core/trace_context.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/interp/dirty_dispatch.h"
#include "runtime/mdec/mdec_state.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/temp_dir.h"
#include "support/wait.h"

namespace {

std::vector<FreezeWindowEntry> window(uint64_t first_frame, uint64_t frames, bool pinned, uint64_t reentry = 0) {
    std::vector<FreezeWindowEntry> w(20);
    for (uint32_t i = 0; i < 20; ++i) {
        w[i].frame = first_frame + frames * i / 19;
        w[i].reentry_blocks = reentry * i;
        w[i].interp_insns = pinned ? 5 : i;
        w[i].func = 0x80010000u;
        w[i].store_pc = pinned ? 0x80010010u : 0x80010010u + i;
    }
    return w;
}

int movie_playing(uint32_t) { return 1; }

TEST(WedgeClassifier, Kinds) {
    EXPECT_EQ(freeze_wedge_classify(window(100, 0, false).data(), 20, ~0u, nullptr), 1u);
    EXPECT_EQ(freeze_wedge_classify(window(100, 5, false).data(), 20, ~0u, nullptr), 3u);
    EXPECT_EQ(freeze_wedge_classify(window(100, 5, false, 30000 * 5).data(), 20, ~0u, nullptr), 2u);
    EXPECT_EQ(freeze_wedge_classify(window(100, 60, false).data(), 20, ~0u, nullptr), 0u);
    EXPECT_EQ(freeze_wedge_classify(window(100, 60, true).data(), 20, ~0u, nullptr), 5u);
    EXPECT_EQ(freeze_wedge_classify(window(100, 60, true).data(), 20, 9, nullptr), 0u) << "many functions sampled";
    EXPECT_EQ(freeze_wedge_classify(window(100, 60, true).data(), 20, ~0u, movie_playing), 0u);
    EXPECT_EQ(freeze_wedge_classify(window(100, 60, true).data(), 1, ~0u, nullptr), 0u);
    auto backwards = window(100, 60, false);
    backwards.back().frame = 50;
    EXPECT_EQ(freeze_wedge_classify(backwards.data(), 20, ~0u, nullptr), 1u);
}

TEST(WedgeClassifier, FunctionDiversity) {
    auto sample = [](uint64_t i, uint32_t* fn, uint32_t* exc) -> int {
        *fn = static_cast<uint32_t>(i % 12);
        *exc = i == 3;
        return 1;
    };
    EXPECT_EQ(freeze_window_fn_diversity(0, 5, 0, sample), 4u);
    EXPECT_EQ(freeze_window_fn_diversity(0, 40, 0, sample), 9u);
    EXPECT_EQ(freeze_window_fn_diversity(10, 5, 0, sample), 0xFFFFFFFFu);
    EXPECT_EQ(freeze_window_fn_diversity(0, 5, 30, sample), 0xFFFFFFFFu);
}

TEST(WedgeClassifier, ADistinctSetHoldsNineValuesAndCountsNoMore) {
    uint32_t set[10] = {};
    for (uint32_t v = 1; v <= 8; ++v) EXPECT_EQ(freeze_distinct_add(set, v), 0u) << v;
    EXPECT_EQ(freeze_distinct_add(set, 3), 0u) << "already there";
    EXPECT_EQ(set[9], 8u);
    EXPECT_EQ(freeze_distinct_add(set, 9), 1u) << "the ninth is over eight";
    EXPECT_EQ(freeze_distinct_add(set, 10), 1u);
    EXPECT_EQ(freeze_distinct_add(set, 11), 1u);
    EXPECT_EQ(set[9], 9u) << "nine values held, nine counted";
    EXPECT_EQ(set[8], 9u);
}

// The heartbeat measures diversity over the guest cycle profile.
TEST(WedgeClassifier, DiversityOverTheGuestCycleProfile) {
    guest_cycle_profile_reset();
    uint32_t fn = 0, exc = 7;
    EXPECT_EQ(gcp_sample_fn(0, &fn, &exc), 0) << "nothing recorded";
    for (uint32_t i = 0; i < 12; ++i) {
        g_psx_last_fn_entry = 0x80010000u + 0x100u * (i % 3);
        gcp_record(1000u * i, 1, 0);
    }
    ASSERT_EQ(gcp_sample_fn(4, &fn, &exc), 1);
    EXPECT_EQ(fn, 0x80010100u);
    EXPECT_EQ(exc, 0u);
    EXPECT_EQ(freeze_window_fn_diversity(0, guest_cycle_profile_total(), guest_cycle_profile_oldest(), gcp_sample_fn),
              3u);
    EXPECT_EQ(freeze_wedge_classify(window(100, 60, true).data(), 20, 3, nullptr), 5u) << "three functions still spin";
    guest_cycle_profile_reset();
    g_psx_last_fn_entry = 0;
}

TEST(DumpPolicy, EpisodesSlotsAndRefills) {
    FreezeDumpPolicy p{};
    // A slow-frames episode that escalates to a hard freeze dumps twice.
    EXPECT_EQ(freeze_dump_policy_observe(&p, 3, 0), 1);
    freeze_dump_policy_record_result(&p, 1);
    EXPECT_EQ(freeze_dump_policy_observe(&p, 3, 0), 0);
    EXPECT_EQ(freeze_dump_policy_observe(&p, 1, 0), 1);
    freeze_dump_policy_record_result(&p, 1);
    EXPECT_EQ(freeze_dump_policy_observe(&p, 1, 0), 0);
    EXPECT_EQ(p.dumps_written, 2u);
    // 20 calm ticks end the episode; both slots are used: suppressed.
    for (int i = 0; i < 20; ++i) freeze_dump_policy_observe(&p, 0, 0);
    EXPECT_EQ(p.episode_active, 0u);
    EXPECT_EQ(freeze_dump_policy_observe(&p, 5, 0), 0);
    EXPECT_EQ(p.events_suppressed, 1u);
    // 600 clean ticks refill each slot once.
    for (int i = 0; i < 600; ++i) freeze_dump_policy_observe(&p, 0, 0);
    EXPECT_EQ(freeze_dump_policy_observe(&p, 1, 0), 1);
    freeze_dump_policy_record_result(&p, 1);
    for (int i = 0; i < 620; ++i) freeze_dump_policy_observe(&p, 0, 0);
    EXPECT_EQ(freeze_dump_policy_observe(&p, 3, 0), 1);
    freeze_dump_policy_record_result(&p, 1);
    for (int i = 0; i < 620; ++i) freeze_dump_policy_observe(&p, 0, 0);
    EXPECT_EQ(freeze_dump_policy_observe(&p, 1, 0), 0) << "four dumps at most";
    EXPECT_EQ(p.dumps_written, 4u);
    EXPECT_EQ(freeze_dump_policy_observe(&p, 1, 1), 0) << "never after a fatal stop";
}

TEST(DumpPolicy, FailuresRetryThenUseTheSlot) {
    FreezeDumpPolicy p{};
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(freeze_dump_policy_observe(&p, 1, 0), 1) << i;
        freeze_dump_policy_record_result(&p, 0);
    }
    EXPECT_EQ(freeze_dump_policy_observe(&p, 1, 0), 0);
    EXPECT_EQ(p.dumps_failed, 3u);
}

// A requested dump frame is a count of decimal digits from 1 to
// 18446744073709551609, whatever leading zeros it is written with.
TEST(FreezeDump, RequestedFrameValues) {
    const struct {
        const char* text;
        int ok;
        uint64_t frame;
    } cases[] = {
        {"600", 1, 600},
        {"1", 1, 1},
        {"18446744073709551609", 1, 18446744073709551609ull},
        {"000000000000000000000600", 1, 600},
        {"0000000000000000000018446744073709551609", 1, 18446744073709551609ull},
        {"18446744073709551610", 0, 0},
        {"18446744073709551616", 0, 0},
        {"100000000000000000000", 0, 0},
        {"0", 0, 0},
        {"000", 0, 0},
        {"-5", 0, 0},
        {"600a", 0, 0},
        {" 600", 0, 0},
        {"", 0, 0},
    };
    for (const auto& c : cases) {
        uint64_t frame = 7;
        EXPECT_EQ(freeze_dump_parse_frame(c.text, &frame), c.ok) << c.text;
        EXPECT_EQ(frame, c.ok ? c.frame : 7u) << c.text;
    }
    EXPECT_EQ(freeze_dump_parse_frame(nullptr, nullptr), 0);
}

TEST(FreezeDump, NamesAndKinds) {
    char name[128];
    ASSERT_EQ(freeze_dump_format_path(name, sizeof name, "psx-runtime", 1700000000, 0), 1);
    EXPECT_STREQ(name, "psx_freeze_dump_psx-runtime_1700000000_0.json");
    EXPECT_EQ(freeze_dump_format_path(name, 20, "psx-runtime", 1700000000, 0), 0);
    EXPECT_STREQ(freeze_wedge_kind_name(6), "requested");
    EXPECT_STREQ(freeze_wedge_kind_name(9), "unknown");
}

// A dump holds each trace's newest records up to the limits its caps
// name (far more than one buffer of text: the dump streams into its file),
// and the bail counters as they stand.
TEST(FreezeDump, AFatalDumpCarriesTheTracesUpToTheirCapsAndTheBailCounters) {
    Tamarind::test::TempDir dir;
    Tamarind::test::ScopedCwd cwd(dir.path());
    g_capture_freeze_frame = 0;
    write_trace_reset_for_test();
    thread_trace_clear();
    debug_server_run_command(R"({"cmd":"wtrace_range","lo":"0x80001000","hi":"0x80021000"})");
    constexpr uint32_t kStores = 20000;
    for (uint32_t i = 0; i < kStores; ++i) debug_server_trace_write_check(0x1000 + 4 * i, 0, i, 4);
    constexpr uint32_t kSwitches = 3000;
    for (uint32_t i = 0; i < kSwitches; ++i) {
        ThreadTraceRecord t{};
        t.kind = 1;
        t.current_tcb = 0x800E0000u;
        t.target_tcb = 0x800E00C0u;
        t.target_pc = i;
        thread_trace_append_for_test(t);
    }
    g_psx_bail_anomaly = 3;
    EXPECT_EQ(freeze_dump_write_now(WEDGE_FATAL), 1);
    g_psx_bail_anomaly = 0;
    nlohmann::json dump;
    for (const auto& e : std::filesystem::directory_iterator(dir / "diagnostics")) {
        if (e.path().filename().string().rfind("psx_freeze_dump_", 0) == 0) {
            dump = nlohmann::json::parse(std::ifstream(e.path()));
        }
    }
    write_trace_reset_for_test();
    thread_trace_clear();
    ASSERT_TRUE(dump.is_object()) << "no dump written";
    EXPECT_EQ(dump["wedge_kind_name"], "fatal");
    EXPECT_EQ(dump["bail_anomaly"], 3);
    EXPECT_EQ(dump["caps"], nlohmann::json::parse(R"({"wtrace_all":262144,"wtrace":65536,"frames":3600,)"
                                                  R"("sio_pc":65536,"thread":65536,"restore":65536,)"
                                                  R"("fn_entry":65536,"dirty_block":262144})"));
    ASSERT_EQ(dump["wtrace_all"].size(), kStores);
    EXPECT_EQ(dump["wtrace_all"].back()["new"], "0x00004E1F") << "the newest last";
    ASSERT_EQ(dump["wtrace"].size(), kStores);
    EXPECT_EQ(dump["wtrace"].front()["addr"], "0x00001000") << "the oldest first";
    ASSERT_EQ(dump["thread_trace"].size(), kSwitches);
    EXPECT_EQ(dump["thread_trace"].back()["target_pc"], "0x00000BB7") << "the newest last";
    EXPECT_TRUE(dump["cpu"].is_object()) << "the CPU block closes the dump";
}

// The function-entry ring and the dirty-RAM block log reach the dump: the
// entries still held, oldest first, and the block log's one record.
TEST(FreezeDump, ADumpCarriesTheEntryRingAndTheBlockRecord) {
    Tamarind::test::TempDir dir;
    Tamarind::test::ScopedCwd cwd(dir.path());
    fn_trace_alloc();
    for (uint32_t i = 0; i < 3; ++i) {
        FnEntryRecord e{};
        e.func = 0x80030000u + i;
        e.t1 = 0x11u;
        e.frame = 40 + i;
        fn_trace_record_entry(e);
    }
    exec_probes_reset();
    g_dirty_ram_block_log.seq = 6;
    g_dirty_ram_block_log.target = 0x80044000u;
    g_dirty_ram_block_log.sp = 0x801FFF00u;
    g_dirty_ram_block_log_seq = 7;
    EXPECT_EQ(freeze_dump_write_now(WEDGE_FATAL), 1);
    nlohmann::json dump;
    for (const auto& e : std::filesystem::directory_iterator(dir / "diagnostics")) {
        if (e.path().filename().string().rfind("psx_freeze_dump_", 0) == 0) {
            dump = nlohmann::json::parse(std::ifstream(e.path()));
        }
    }
    exec_probes_reset();
    ASSERT_TRUE(dump.is_object()) << "no dump written";
    ASSERT_EQ(dump["fn_entry"].size(), 3u);
    EXPECT_EQ(dump["fn_entry"][0], nlohmann::json::parse(R"({"seq":0,"func":"0x80030000","ra":"0x00000000",)"
                                                         R"("a0":"0x00000000","a1":"0x00000000","a2":"0x00000000",)"
                                                         R"("a3":"0x00000000","t1":"0x00000011","frame":40})"));
    EXPECT_EQ(dump["fn_entry"][2]["func"], "0x80030002");
    ASSERT_EQ(dump["dirty_block"].size(), 1u);
    EXPECT_EQ(dump["dirty_block"][0]["target"], "0x80044000");
    EXPECT_EQ(dump["dirty_block"][0]["sp"], "0x801FFF00");
    EXPECT_EQ(dump["dirty_block"][0]["seq"], 6);
}

// A restore trace that went round its ring: the dump holds its last 65,536
// records, oldest first, each with its kind's name; an empty thread trace
// is an empty list.
TEST(FreezeDump, AWrappedRestoreTraceGivesItsNewestRecordsOldestFirst) {
    Tamarind::test::TempDir dir;
    Tamarind::test::ScopedCwd cwd(dir.path());
    thread_trace_clear();
    restore_trace_clear();
    constexpr uint64_t kRecords = kRestoreTraceCapacity + 3;
    for (uint64_t i = 0; i < kRecords; ++i) {
        RestoreTraceRecord r{};
        r.kind = static_cast<uint32_t>(i % 5);
        r.jmp = 7;
        r.target = static_cast<uint32_t>(i);
        r.cpu_pc = 0x80010000u;
        r.frame = 9;
        r.in_exc = 1;
        restore_trace_append_for_test(r);
    }
    EXPECT_EQ(freeze_dump_write_now(WEDGE_FATAL), 1);
    nlohmann::json dump;
    for (const auto& e : std::filesystem::directory_iterator(dir / "diagnostics")) {
        if (e.path().filename().string().rfind("psx_freeze_dump_", 0) == 0) {
            dump = nlohmann::json::parse(std::ifstream(e.path()));
        }
    }
    restore_trace_clear();
    ASSERT_TRUE(dump.is_object()) << "no dump written";
    EXPECT_EQ(dump["thread_trace"], nlohmann::json::array());
    const nlohmann::json& restores = dump["restore_trace"];
    ASSERT_EQ(restores.size(), kRestoreTraceCapacity);
    EXPECT_EQ(restores.front(), nlohmann::json::parse(R"({"seq":3,"kind":3,"name":"restore_resume","jmp":7,)"
                                                      R"("target":"0x00000003","cpu_pc":"0x80010000",)"
                                                      R"("func":"0x00000000","store_pc":"0x00000000","byte_seq":0,)"
                                                      R"("ra":"0x00000000","sp":"0x00000000","sr":"0x00000000",)"
                                                      R"("epc":"0x00000000","istat":"0x00000000",)"
                                                      R"("imask":"0x00000000","frame":9,"in_exc":1})"));
    EXPECT_EQ(restores[1]["name"], "rfe_resume");
    EXPECT_EQ(restores[2]["name"], "unknown");
    EXPECT_EQ(restores[3]["name"], "restore_escape");
    EXPECT_EQ(restores[4]["name"], "rfe_escape");
    EXPECT_EQ(restores.back()["seq"], kRecords - 1) << "the newest last";
    EXPECT_EQ(restores.back()["target"], "0x00010002");
}

// The heartbeat's own ticks: a guest pinned on one function and store pc
// with no new interpreted instructions is a spin freeze only once it has
// been pinned for 40 ticks; a pinned run of 20 to 39 ticks that ends by
// itself counts as a busy-wait that resolved; a decoding movie excuses it.
class HeartbeatTicks : public testing::Test {
protected:
    void SetUp() override {
        saved_mdec_ = mdec_last_color_decode_cycle;
        mdec_last_color_decode_cycle = kMdecNoColorDecode;
        g_debug_current_func_addr = 0x80012340u;
        g_debug_last_store_pc = 0x80012350u;
        g_dirty_ram_insns_run = 77;
        // A pause starts the classification over; 25 moving ticks end any
        // episode a previous run left open.
        freeze_heartbeat_set_paused(1);
        tick(false);
        freeze_heartbeat_set_paused(0);
        for (int i = 0; i < 25; ++i) tick(false);
    }
    void TearDown() override { mdec_last_color_decode_cycle = saved_mdec_; }
    // One tick, the frames moving on; a moving guest changes its store pc.
    nlohmann::json tick(bool pinned) {
        s_frame_count += 3;
        if (!pinned) ++g_debug_last_store_pc;
        freeze_heartbeat_tick();
        std::ifstream in(dir_.path() / "psx_freeze_heartbeat.json");
        return nlohmann::json::parse(in);
    }
    static uint64_t events(const nlohmann::json& j) {
        return j["automatic_freeze_dumps"].get<uint64_t>() + j["failed_freeze_dumps"].get<uint64_t>() +
               j["suppressed_freeze_events"].get<uint64_t>();
    }
    Tamarind::test::TempDir dir_;
    Tamarind::test::ScopedCwd cwd_{dir_.path()};
    uint64_t saved_mdec_ = 0;
};

TEST_F(HeartbeatTicks, APinnedGuestIsASpinFreezeAfterFortyTicks) {
    struct Case {
        bool movie;
        uint64_t events_at_40;
    };
    for (const Case c : {Case{false, 1}, Case{true, 0}}) {
        for (int i = 0; i < 25; ++i) tick(false);  // end the previous case's episode
        if (c.movie) mdec_last_color_decode_cycle = psx_cycle_count;
        nlohmann::json j = tick(false);
        const uint64_t before = events(j);
        ASSERT_EQ(j["spin_pinned_ticks"].get<uint32_t>(), 1u);
        while (j["spin_pinned_ticks"].get<uint32_t>() < 39) {
            j = tick(true);
            EXPECT_EQ(events(j), before) << "pinned " << j["spin_pinned_ticks"] << ", movie " << c.movie;
        }
        j = tick(true);
        ASSERT_EQ(j["spin_pinned_ticks"].get<uint32_t>(), 40u);
        EXPECT_EQ(events(j), before + c.events_at_40) << "movie " << c.movie;
        mdec_last_color_decode_cycle = kMdecNoColorDecode;
    }
}

// Paused ticks never reach the dump policy: a minute of pause refills no
// used slot. Run in a fresh process, since the policy lives for the process.
TEST_F(HeartbeatTicks, PausedTicksDoNotReachTheDumpPolicy) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            nlohmann::json j = tick(false);
            while (j["spin_pinned_ticks"].get<uint32_t>() < 40) j = tick(true);
            const bool dumped = j["automatic_freeze_dumps"].get<uint64_t>() == 1;
            freeze_heartbeat_set_paused(1);
            for (int i = 0; i < 620; ++i) j = tick(false);
            freeze_heartbeat_set_paused(0);
            j = tick(false);
            std::_Exit(dumped && j["refilled_freeze_dump_slots"].get<uint32_t>() == 0 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(HeartbeatTicks, ABusyWaitThatEndsBeforeFortyTicksIsCounted) {
    struct Case {
        uint32_t run;
        uint32_t counted;
    };
    for (const Case c : {Case{25, 1}, Case{45, 0}, Case{19, 0}, Case{20, 1}, Case{39, 1}}) {
        nlohmann::json j = tick(false);
        const uint32_t before = j["spin_waits_ended"].get<uint32_t>();
        while (j["spin_pinned_ticks"].get<uint32_t>() < c.run) j = tick(true);
        j = tick(false);
        EXPECT_EQ(j["spin_pinned_ticks"].get<uint32_t>(), 1u);
        EXPECT_EQ(j["spin_waits_ended"].get<uint32_t>(), before + c.counted) << "a run of " << c.run;
    }
}

// The heartbeat file shows the tick's own snapshot, the one its newest ring
// record holds, even when the guest moves on before the file is written.
TEST_F(HeartbeatTicks, TheFileShowsTheSnapshotItsNewestRecordHolds) {
    freeze_heartbeat_set_file_hook_for_test([] {
        s_frame_count += 1000;
        g_debug_current_func_addr += 0x100;
        g_debug_last_store_pc += 0x100;
    });
    const uint64_t frame = s_frame_count + 3;  // the tick helper moves it on by 3
    const uint32_t func = g_debug_current_func_addr, store_pc = g_debug_last_store_pc + 1;
    const nlohmann::json j = tick(false);
    freeze_heartbeat_set_file_hook_for_test(nullptr);
    ASSERT_TRUE(j["ring"].is_array() && !j["ring"].empty());
    const nlohmann::json& newest = j["ring"].back();
    EXPECT_EQ(newest["frame"].get<uint64_t>(), frame);
    EXPECT_EQ(j["frame_count"].get<uint64_t>(), frame);
    EXPECT_EQ(j["psx_cycle_count"].get<uint64_t>(), newest["cyc"].get<uint64_t>());
    EXPECT_EQ(j["wall_clock_epoch"].get<int64_t>(), newest["wall"].get<int64_t>());
    const auto hex = [](uint32_t v) {
        char text[16];
        std::snprintf(text, sizeof text, "0x%08X", v);
        return std::string(text);
    };
    EXPECT_EQ(j["current_func"].get<std::string>(), hex(func));
    EXPECT_EQ(j["last_store_pc"].get<std::string>(), hex(store_pc));
    EXPECT_EQ(newest["cur_fn"].get<std::string>(), hex(func));
    EXPECT_EQ(newest["store_pc"].get<std::string>(), hex(store_pc));
}

// The heartbeat thread is joined by its stop (the exit work runs it before
// the process destroys what a tick reads) and a later start runs it again.
TEST(FreezeHeartbeat, StopJoinsTheThreadAndAStartRunsItAgain) {
    Tamarind::test::TempDir dir;
    Tamarind::test::ScopedCwd cwd(dir.path());
    const std::filesystem::path file = dir.path() / "psx_freeze_heartbeat.json";
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(freeze_heartbeat_start("psx-runtime"), 1) << round;
        EXPECT_TRUE(Tamarind::test::wait_until([&] { return std::filesystem::exists(file); })) << round;
        freeze_heartbeat_stop();
        std::filesystem::remove(file);
    }
    freeze_heartbeat_stop();  // a second stop finds nothing to end
}

// A stack frame's names stand between quotes: a quote, backslash or control
// character in the symbol or the module becomes an underscore, so the frame
// still reads as JSON; the symbol's offset becomes its displacement.
TEST(FreezeDump, AStackFramesNamesAreWrittenPlain) {
    char text[1024];
    SafeText out(text, sizeof text);
    freeze_dump_frame_json(out, 0, reinterpret_cast<const void*>(0x1234), "say\"hi\\\x01+0x1f",
                           "/opt/o\"brien/libgame.so", 0x40);
    ASSERT_TRUE(out.ok());
    const nlohmann::json j = nlohmann::json::parse(std::string(out.data(), out.size()), nullptr, false);
    ASSERT_FALSE(j.is_discarded()) << out.data();
    EXPECT_EQ(j["depth"], 0);
    EXPECT_EQ(j["addr"], "0x0000000000001234");
    EXPECT_EQ(j["symbol"], "say_hi__");
    EXPECT_EQ(j["displacement"], 31);
    EXPECT_EQ(j["module"], "/opt/o_brien/libgame.so");
    EXPECT_EQ(j["rva"], "0x40");
}

// The process label is written as a JSON text: a quote in it is escaped and
// the heartbeat file still reads back, naming the label as given.
TEST(FreezeHeartbeat, TheLabelIsWrittenAsAJsonText) {
    Tamarind::test::TempDir dir;
    Tamarind::test::ScopedCwd cwd(dir.path());
    const std::filesystem::path file = dir.path() / "psx_freeze_heartbeat.json";
    freeze_heartbeat_stop();
    ASSERT_EQ(freeze_heartbeat_start("say \"hi\""), 1);
    ASSERT_TRUE(Tamarind::test::wait_until([&] { return std::filesystem::exists(file); }));
    freeze_heartbeat_stop();
    const nlohmann::json j = nlohmann::json::parse(std::ifstream(file), nullptr, false);
    ASSERT_FALSE(j.is_discarded()) << "the heartbeat file is no JSON";
    EXPECT_EQ(j["backend"].get<std::string>(), "say \"hi\"");
    std::filesystem::remove(file);
    ASSERT_EQ(freeze_heartbeat_start("psx-runtime"), 1);  // the label the other tests name
    freeze_heartbeat_stop();
}

// A dump appears under its name only whole (it is written under a temporary
// name and renamed), and the start removes the temporaries of dumps a killed
// run was writing; a live process's and every other file stay.
TEST(FreezeDump, ADumpAppearsWholeAndAKilledRunsTemporariesAreSwept) {
    Tamarind::test::TempDir dir;
    Tamarind::test::ScopedCwd cwd(dir.path());
    const std::filesystem::path folder = dir / "diagnostics";
    std::filesystem::create_directories(folder);
    unsigned long dead = 4194304;
    std::ifstream("/proc/sys/kernel/pid_max") >> dead;
    ++dead;  // above the largest pid: no process has it
    const std::string stale = "psx_freeze_dump_psx-runtime_1700000000_0.json.tmp." + std::to_string(dead) + ".0";
    const std::string live = "psx_freeze_dump_psx-runtime_1700000000_1.json.tmp.1.1";
    for (const std::string& name : {stale, live, std::string("notes.txt")}) {
        std::ofstream(folder / name) << "{\"cut\":";
    }
    // The heartbeat file's own temporaries, beside the program.
    const std::string stale_beat = "psx_freeze_heartbeat.json.tmp." + std::to_string(dead) + ".5";
    const std::string live_beat = "psx_freeze_heartbeat.json.tmp.1.2";
    for (const std::string& name : {stale_beat, live_beat}) std::ofstream(dir / name) << "{\"cut\":";
    testing::internal::CaptureStderr();
    ASSERT_EQ(freeze_heartbeat_start("psx-runtime"), 1);
    freeze_heartbeat_stop();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("tamarind: removed 1 temporary file(s) an interrupted freeze dump left in "), std::string::npos)
        << said;
    EXPECT_FALSE(std::filesystem::exists(folder / stale)) << "the killed run's temporary stays";
    EXPECT_TRUE(std::filesystem::exists(folder / live));
    EXPECT_TRUE(std::filesystem::exists(folder / "notes.txt"));
    EXPECT_FALSE(std::filesystem::exists(dir / stale_beat)) << "the killed run's heartbeat temporary stays";
    EXPECT_TRUE(std::filesystem::exists(dir / live_beat));
    std::filesystem::remove(dir / live_beat);
    std::filesystem::remove(folder / live);

    ASSERT_EQ(freeze_dump_write_now(WEDGE_FATAL), 1);
    int dumps = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        EXPECT_EQ(name.find(".tmp"), std::string::npos) << "left: " << name;
        if (name.rfind("psx_freeze_dump_", 0) != 0) continue;
        ++dumps;
        EXPECT_TRUE(nlohmann::json::parse(std::ifstream(e.path()), nullptr, false).is_object()) << name;
    }
    EXPECT_EQ(dumps, 1);
}

// A hard-freeze dump holds the emulation thread for its stack sample and
// beats the starvation watchdog for it, as every holder of that thread does;
// a thread that never takes the sampling signal is not held, and no beat is
// counted for it.
TEST(FreezeDump, AStackSampleBeatsTheStarvationWatchdogOnlyWhenTheThreadWasHeld) {
    Tamarind::test::TempDir dir;
    Tamarind::test::ScopedCwd cwd(dir.path());
    // A loaded machine may answer late, never not at all.
    freeze_heartbeat_set_stack_sample_ms_for_test(20000);
    ASSERT_EQ(freeze_heartbeat_start("psx-runtime"), 1);  // this thread is the one sampled
    freeze_heartbeat_set_paused(1);                         // the heartbeat writes no dump of its own
    starvation_ring_reset();
    EXPECT_EQ(starvation_watchdog_heartbeats(), 0u) << "the reset zeroes the count";
    int written = 0;
    std::thread([&] { written = freeze_dump_write_now(WEDGE_HARD_FREEZE); }).join();
    EXPECT_EQ(written, 1);
    EXPECT_EQ(starvation_watchdog_heartbeats(), 1u) << "one held sample, one beat";

    // With the real-time signals blocked the sample is never answered.
    freeze_heartbeat_set_stack_sample_ms_for_test(50);
    sigset_t rt, old;
    sigemptyset(&rt);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) sigaddset(&rt, sig);
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &rt, &old), 0);
    starvation_ring_reset();
    written = 0;
    std::thread([&] { written = freeze_dump_write_now(WEDGE_HARD_FREEZE); }).join();
    const uint64_t beats = starvation_watchdog_heartbeats();
    pthread_sigmask(SIG_SETMASK, &old, nullptr);  // the late signal finds no request
    freeze_heartbeat_set_paused(0);
    freeze_heartbeat_stop();
    freeze_heartbeat_set_stack_sample_ms_for_test(0);
    EXPECT_EQ(written, 1) << "the dump is written with an empty sample";
    EXPECT_EQ(beats, 0u) << "the thread was never held";
    starvation_ring_reset();
    // Both dumps keep the kind they were asked for while the paused
    // heartbeat ticks: a sample of the held thread, none of the other.
    std::vector<size_t> stacks;
    for (const auto& e : std::filesystem::directory_iterator(dir / "diagnostics")) {
        if (e.path().filename().string().rfind("psx_freeze_dump_", 0) != 0) continue;
        const nlohmann::json dump = nlohmann::json::parse(std::ifstream(e.path()), nullptr, false);
        ASSERT_TRUE(dump.is_object()) << e.path();
        EXPECT_EQ(dump.value("wedge_kind_name", ""), "hard_freeze") << e.path();
        stacks.push_back(dump.contains("main_stack") ? dump["main_stack"].size() : 0);
    }
    ASSERT_EQ(stacks.size(), 2u);
    EXPECT_EQ(std::min(stacks[0], stacks[1]), 0u);
    EXPECT_GE(std::max(stacks[0], stacks[1]), 1u);
}

// A paused heartbeat tick that comes after a dump was asked for, and before
// it is written, clears the last kind; the dump still has the kind it was
// asked for, with the stack samples that kind takes.
TEST(FreezeDump, ADumpKeepsItsKindWhenAPausedTickComesBetween) {
    struct Case {
        uint32_t kind;
        const char* name;
        size_t main_stack, samples;  // SIZE_MAX: at least one
    };
    const Case cases[] = {
        {WEDGE_HARD_FREEZE, "hard_freeze", SIZE_MAX, 0},
        {WEDGE_SLOW_FRAMES, "slow_frames", 0, 8},
        {WEDGE_FATAL, "fatal", 0, 0},
    };
    freeze_heartbeat_set_stack_sample_ms_for_test(20000);
    for (const Case& c : cases) {
        Tamarind::test::TempDir dir;
        Tamarind::test::ScopedCwd cwd(dir.path());
        ASSERT_EQ(freeze_heartbeat_start("psx-runtime"), 1);  // this thread is the one sampled
        freeze_heartbeat_set_paused(1);
        freeze_heartbeat_stop();  // only the tick below runs
        freeze_heartbeat_set_dump_hook_for_test(freeze_heartbeat_tick);
        int written = 0;
        std::thread([&] { written = freeze_dump_write_now(c.kind); }).join();
        freeze_heartbeat_set_dump_hook_for_test(nullptr);
        freeze_heartbeat_set_paused(0);
        EXPECT_EQ(written, 1) << c.name;
        int dumps = 0;
        for (const auto& e : std::filesystem::directory_iterator(dir / "diagnostics")) {
            if (e.path().filename().string().rfind("psx_freeze_dump_", 0) != 0) continue;
            ++dumps;
            const nlohmann::json dump = nlohmann::json::parse(std::ifstream(e.path()), nullptr, false);
            ASSERT_TRUE(dump.is_object()) << c.name;
            EXPECT_EQ(dump.value("wedge_kind", 0u), c.kind) << c.name;
            EXPECT_EQ(dump.value("wedge_kind_name", ""), c.name);
            const size_t stack = dump.contains("main_stack") ? dump["main_stack"].size() : 99;
            const size_t samples = dump.contains("main_stack_samples") ? dump["main_stack_samples"].size() : 99;
            if (c.main_stack == SIZE_MAX) {
                EXPECT_GE(stack, 1u) << c.name;
                EXPECT_NE(stack, 99u) << c.name;
            } else {
                EXPECT_EQ(stack, c.main_stack) << c.name;
            }
            EXPECT_EQ(samples, c.samples) << c.name;
        }
        EXPECT_EQ(dumps, 1) << c.name;
    }
    freeze_heartbeat_set_stack_sample_ms_for_test(0);
    starvation_ring_reset();
}

}  // namespace
