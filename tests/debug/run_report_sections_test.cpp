// The run report's sections in order, the drive line, the overlay loader's
// status with the dispatches split at the game's entry, the empty recursion
// sections, the profiles, and what a crash signal leaves out.
#include "debug/crash_trace.h"

#include "debug/host_frame_reports.h"
#include "runtime/cdrom/cdrom_internal.h"
#include "runtime/dynamic/dynamic_services.h"
#include "runtime/dynamic/exec_probes.h"
#include "runtime/dynamic/overlay_internal.h"
#include "runtime/dynamic/overlay_loader.h"
#include "runtime/interp/dirty_dispatch.h"
#include "runtime/interp/fntrace.h"
#include "runtime/interp/interp.h"
#include "runtime/validity/dirty_ram.h"

#include "platform/signals.h"
#include "psx_memory.h"
#include "runtime/core/core_reset.h"
#include "runtime/core/trace_context.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/mman.h>

#include <csignal>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace {

using ordered = nlohmann::ordered_json;

std::vector<std::string> keys_of(const ordered& object) {
    std::vector<std::string> keys;
    for (const auto& item : object.items()) keys.push_back(item.key());
    return keys;
}

class RunReportSections : public ::testing::Test {
protected:
    void SetUp() override { clear(); }
    void TearDown() override { clear(); }
    static void clear() {
        overlay_loader_reset();
        cd_diag_reset_all();
        dirty_dispatch_reset();
        fntrace_restore_game_started(0);
        host_frame_reports_reset();
        psx_dynamic_set_host_services(nullptr);
    }
    std::string dump_text() {
        psx_crash_trace_dump("sections", nullptr);
        return Tamarind::test::read_file(dir_ / "psx_last_run_report.json");
    }
    ordered dump() { return ordered::parse(dump_text()); }
    Tamarind::test::TempDir dir_;
    Tamarind::test::ScopedCwd cwd_{dir_.path()};
};

TEST_F(RunReportSections, KeysComeInOrderWithTheEmptySections) {
    const ordered report = dump();
    const std::vector<std::string> expected = {
        "reason", "exit_origin", "autocompile_degraded", "autocompile_degraded_reason", "build", "timestamp",
        "frame", "dispatch_depth", "last_func_addr", "last_store_pc", "interp_unsupported", "overlay_compile",
        "changethread_in_handler", "break_guest_vector", "start_refused", "launcher_status", "disc_warning",
        "kbless", "cpu", "ram_peeks", "cdrom", "overlay_loader", "interp_detail", "recursion_func", "recent_fn",
        "reentry_interp_8001A954", "dispatch_8001A954", "dispatch_80046264", "stack_profile", "xprobe",
        "ce_profile", "native_stack", "dispatch_tail", "unknown_dispatch_tail", "segment_misses",
        "dirty_block_tail"};
    EXPECT_EQ(keys_of(report), expected);
    EXPECT_EQ(report["recursion_func"], "0x00000000");
    EXPECT_EQ(report["recent_fn"], ordered::parse(R"({"total":0,"count":0,"addrs":[]})"));
    EXPECT_EQ(keys_of(report["overlay_loader"]),
              (std::vector<std::string>{"inprogress", "load_freeze", "resimulating", "loads_allowed", "active",
                                        "valid_count", "registered", "regions_checked", "last_crc",
                                        "last_file_found", "loads", "invalidations", "revalidations",
                                        "stale_blocked", "disp_native", "disp_interp", "disp_interp_preload",
                                        "disp_interp_after_game_entry"}));
    EXPECT_EQ(report["ce_profile"]["cur_frame"], 4294967295u);
    EXPECT_TRUE(report["xprobe"].contains("tripped"));
    EXPECT_TRUE(report["interp_detail"].contains("loader_miss_preload"));
}

// The dirty-RAM block log keeps its newest record; the report's tail shows
// it with the log's total.
TEST_F(RunReportSections, DirtyBlockTailShowsTheBlockLogsRecord) {
    exec_probes_reset();
    EXPECT_EQ(dump()["dirty_block_tail"], ordered::parse(R"({"total":0,"count":0,"entries":[]})"));
    g_dirty_ram_block_log.seq = 2;
    g_dirty_ram_block_log.target = 0x80050000u;
    g_dirty_ram_block_log.ra = 0x80010008u;
    g_dirty_ram_block_log.frame = 12;
    g_dirty_ram_block_log_seq = 3;
    EXPECT_EQ(dump()["dirty_block_tail"],
              ordered::parse(R"({"total":3,"count":1,"entries":[{"seq":2,"target":"0x80050000","ra":"0x80010008",)"
                             R"("a0":"0x00000000","a1":"0x00000000","frame":12}]})"));
    exec_probes_reset();
}

// The ring keeps the newest 65,536 records and the report the newest 50,
// oldest first; the table counts at most 1,024 distinct addresses, and
// address 0 (a jump through a null pointer) is one of them.
TEST_F(RunReportSections, UnknownDispatchesKeepTheNewestAndCountEachAddressOnce) {
    psx_crash_trace_reset_for_test();
    for (int i = 0; i < 3; ++i) psx_unknown_dispatch_record(0, 0, 0x80010008u, 0, 0);
    psx_unknown_dispatch_record(0x80001000u, 0x00001000u, 0, 0, 0);  // probes from slot 0 too
    EXPECT_EQ(crash_trace_unknown_unique_count(), 2u);
    EXPECT_EQ(crash_trace_unknown_hits(0), 3u);
    EXPECT_EQ(crash_trace_unknown_hits(0x00001000u), 1u);

    psx_crash_trace_reset_for_test();
    for (uint32_t i = 0; i < 70000; ++i) psx_unknown_dispatch_record(0x80000000u | i * 4, i * 4, i, i + 1, i + 2);
    EXPECT_EQ(crash_trace_unknown_seq_get(), 70000u);
    EXPECT_EQ(crash_trace_unknown_unique_count(), 1024u) << "distinct addresses past 1,024 are not counted";
    UnknownDispatchRecord e{};
    EXPECT_EQ(crash_trace_unknown_get(&e, 69999)->seq, 69999u);
    EXPECT_EQ(crash_trace_unknown_get(&e, 0)->seq, 65536u) << "slot 0 holds the newest record written there";
    const ordered tail = dump()["unknown_dispatch_tail"];
    EXPECT_EQ(tail["total"], 70000);
    EXPECT_EQ(tail["count"], 50);
    ASSERT_EQ(tail["entries"].size(), 50u);
    ordered oldest = tail["entries"][0];
    oldest.erase("frame");
    EXPECT_EQ(oldest, ordered::parse(R"({"seq":69950,"addr":"0x800444F8","phys":"0x000444F8","ra":"0x0001113E",)"
                                     R"("a0":"0x0001113F","a1":"0x00011140"})"));
    EXPECT_EQ(tail["entries"][49]["seq"], 69999);
    psx_crash_trace_reset_for_test();
}

// The memory windows around the return address and s0: cut to RAM's end,
// empty in I/O space, the call before the return address followed to its
// target, and read from address 0 without a CPU context.
TEST_F(RunReportSections, RamPeeksFollowTheRegistersAndStayInsideMemory) {
    psx_bus_reset();
    CPUState* const saved = debug_cpu_ptr;
    debug_cpu_ptr = nullptr;
    ordered report = dump();
    EXPECT_TRUE(report["cpu"].is_null());
    auto window = [&](const char* name) {
        const ordered& w = report["ram_peeks"][name];
        return std::make_pair(w["addr"].get<std::string>(), w["len"].get<int>());
    };
    EXPECT_EQ(window("ra"), std::make_pair(std::string("0x00000000"), 64));
    EXPECT_EQ(window("s0"), std::make_pair(std::string("0x00000000"), 48));
    EXPECT_EQ(report["ram_peeks"]["jal_target"], ordered::parse(R"({"addr":"0x00000000","len":0,"hex":""})"));
    EXPECT_EQ(window("scratchpad"), std::make_pair(std::string("0x1F800000"), 1024));

    CPUState cpu{};
    debug_cpu_ptr = &cpu;
    const uint32_t jal = 3u << 26 | 0x00123450u >> 2;  // jal 0x80123450, just before ra
    std::memcpy(g_psx_ram + 0x1018, &jal, 4);
    g_psx_ram[0x123450] = 0xAB;
    struct Case {
        uint32_t ra, s0;
        const char *ra_at, *s0_at;
        int s0_len;
        const char* jal_at;
    } const cases[] = {
        {0x80001022u, 0x801FFFF3u, "0x80001000", "0x801FFFE0", 32, "0x80123450"},  // low bits cleared; s0 cut at RAM's end
        {4, 0x1F801810u, "0x00000004", "0x1F801800", 0, nullptr},                    // ra below 32; s0 in I/O space
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "ra 0x" << c.ra << ", s0 0x" << c.s0);
        cpu.gpr[31] = c.ra;
        cpu.gpr[16] = c.s0;
        report = dump();
        EXPECT_EQ(window("ra"), std::make_pair(std::string(c.ra_at), 64));
        EXPECT_EQ(window("s0"), std::make_pair(std::string(c.s0_at), c.s0_len));
        if (c.jal_at) {
            EXPECT_EQ(window("jal_target"), std::make_pair(std::string(c.jal_at), 64));
            EXPECT_EQ(report["ram_peeks"]["jal_target"]["hex"].get<std::string>().substr(0, 2), "ab");
        } else {
            EXPECT_EQ(report["ram_peeks"]["jal_target"], ordered::parse(R"({"addr":"0x00000000","len":0,"hex":""})"));
        }
    }
    debug_cpu_ptr = saved;
    psx_bus_reset();
}

TEST_F(RunReportSections, DriveCountersOnOneLine) {
    for (int i = 0; i < 3; ++i) {
        cd_stream_started();
        cd_stream_ended();
    }
    const std::string text = dump_text();
    EXPECT_NE(text.find("\n  \"cdrom\": {\"read_starts\": 3, \"silent_reads\": 3, \"silent_run_max\": 3},\n"),
              std::string::npos)
        << text;
}

int resimulating_now() { return 1; }

struct LoaderCase {
    const char* name;
    int load_freeze;
    bool resimulating;
    bool game_started;
    uint64_t interp;
    uint64_t misses_at_entry;  // spread over both miss blocks
    ordered expected;          // the keys that differ from an idle loader
};

TEST_F(RunReportSections, OverlayLoaderStatusTable) {
    const LoaderCase cases[] = {
        {"idle", 0, false, false, 0, 0, ordered::parse(R"({"loads_allowed":1})")},
        {"frozen before entry", 1, false, false, 40, 0,
         ordered::parse(R"({"load_freeze":1,"loads_allowed":0,"disp_interp":40,"disp_interp_preload":40,
                            "disp_interp_after_game_entry":0})")},
        {"resimulating", 0, true, false, 0, 0, ordered::parse(R"({"resimulating":1,"loads_allowed":0})")},
        {"after entry", 0, false, true, 40, 15,
         ordered::parse(R"({"loads_allowed":1,"disp_interp":40,"disp_interp_preload":15,
                            "disp_interp_after_game_entry":25})")},
        {"fewer than at entry", 0, false, true, 10, 15,
         ordered::parse(R"({"loads_allowed":1,"disp_interp":10,"disp_interp_preload":15,
                            "disp_interp_after_game_entry":0})")},
    };
    for (const LoaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        clear();
        s_ol.load_freeze = c.load_freeze;
        if (c.resimulating) {
            PsxDynamicHostServices services{};
            services.netplay_resimulating = resimulating_now;
            psx_dynamic_set_host_services(&services);
        }
        if (c.game_started) {
            s_ol.disp_miss[0][1] = c.misses_at_entry - 5;
            s_ol.disp_miss[1][7] = 5;
            dirty_ram_pc_table_game_load();
            fntrace_restore_game_started(1);
        }
        s_ol.interp_dispatches = c.interp;
        ordered expected = ordered::parse(R"({"inprogress":"0x00000000","load_freeze":0,"resimulating":0,
            "loads_allowed":1,"active":0,"valid_count":0,"registered":0,"regions_checked":0,
            "last_crc":"0x00000000","last_file_found":0,"loads":0,"invalidations":0,"revalidations":0,
            "stale_blocked":0,"disp_native":0,"disp_interp":0,"disp_interp_preload":0,
            "disp_interp_after_game_entry":0})");
        for (const auto& item : c.expected.items()) expected[item.key()] = item.value();
        EXPECT_EQ(dump()["overlay_loader"], expected);
    }
}

TEST_F(RunReportSections, OverlayLoaderCountersAndMissesAtEntry) {
    s_ol.active = 1;
    s_ol.inprogress = 0x80100000u;
    s_ol.valid_n = 3;
    s_ol.nchecked = 2;
    s_ol.last_crc = 0xDEADBEEFu;
    s_ol.last_file_found = 1;
    s_ol.ndlls = 2;
    s_ol.invalidations = 5;
    s_ol.revalidations = 4;
    s_ol.stale_blocked = 6;
    s_ol.native_dispatches = 70;
    s_ol.disp_miss[0][2] = 9;  // stale_bytes above the kernel, at entry
    dirty_ram_pc_table_game_load();
    fntrace_restore_game_started(1);
    s_ol.disp_miss[0][2] = 12;
    const ordered report = dump();
    EXPECT_EQ(report["overlay_loader"], ordered::parse(R"({"inprogress":"0x80100000","load_freeze":0,
        "resimulating":0,"loads_allowed":1,"active":1,"valid_count":3,"registered":3,"regions_checked":2,
        "last_crc":"0xDEADBEEF","last_file_found":1,"loads":2,"invalidations":5,"revalidations":4,
        "stale_blocked":6,"disp_native":70,"disp_interp":0,"disp_interp_preload":9,
        "disp_interp_after_game_entry":0})"));
    const ordered& detail = report["interp_detail"];
    EXPECT_EQ(detail["loader_miss"]["above_kernel"]["stale_bytes"], 12);
    EXPECT_EQ(detail["loader_miss_preload"]["above_kernel"]["stale_bytes"], 9);
    EXPECT_EQ(detail["loader_miss_after_game_entry"]["above_kernel"]["stale_bytes"], 3);
}

// At game entry the interpreted addresses are folded into the preload record
// by place and the table starts afresh; the report reads them back.
TEST_F(RunReportSections, PreloadRecordKeepsTheAddressesByPlace) {
    const uint32_t saved_lo = g_text_image_lo, saved_floor = g_overlay_region_floor;
    g_text_image_lo = 0x10000u;
    g_overlay_region_floor = 0x100000u;
    struct Seed {
        uint32_t pc;
        uint64_t hits, entries;
    } seeds[] = {{0x80001000u, 4, 1}, {0x80020000u, 10, 2}, {0xA0020040u, 5, 3}, {0x00180000u, 7, 1}, {0, 9, 9}};
    int slot = 0;
    for (const Seed& e : seeds) {
        g_dirty_ram_pc_table[slot].key = e.pc;
        g_dirty_ram_pc_table[slot].dispatches = e.hits;
        g_dirty_ram_pc_table[slot].fresh_entries = e.entries;
        g_dirty_ram_pc_table[slot].instructions = 100;
        ++slot;
    }
    g_dirty_ram_insns_run = 77;
    dirty_ram_pc_table_game_load();
    g_dirty_ram_insns_run = 80;
    const ordered detail = dump()["interp_detail"];
    g_text_image_lo = saved_lo;
    g_overlay_region_floor = saved_floor;
    const ordered& preload = detail["per_address"]["preload"];
    EXPECT_EQ(preload["game_started"], 1);
    EXPECT_EQ(preload["addresses"], 4) << preload.dump();
    EXPECT_EQ(preload["by_place"], ordered::parse(R"({"kernel":{"addresses":1,"hits":4,"entries":1},
        "text":{"addresses":2,"hits":15,"entries":5},"overlay":{"addresses":1,"hits":7,"entries":1}})"));
    EXPECT_EQ(preload["interpreter"]["insns_run"], 77);
    EXPECT_EQ(detail["interpreter_after_game_entry"]["insns_run"], 3);
    EXPECT_EQ(detail["per_address"]["addresses"], 0) << "the table starts afresh for the game";
    EXPECT_EQ(g_dirty_ram_pc_table[1].key, 0x80020000u) << "the address stays";
    EXPECT_EQ(g_dirty_ram_pc_table[1].instructions, 0u);
    DirtyPreloadRecord closed{};
    dirty_ram_pc_table_preload(&closed);
    const uint64_t totals[5] = {1, 2, 3, 4, 5};
    psx_interp_preload_counters(&closed, totals, nullptr);
    EXPECT_EQ(closed.v[DIRTY_PRELOAD_TOTALS + 1], 77u) << "a closed record changes no more";
}

TEST_F(RunReportSections, StackProfileIsEmbedded) {
    g_stack_frame_now = 600;
    g_stack_used_now_kb = 20;
    g_stack_used_max_kb = 48;
    const ordered report = dump();
    EXPECT_EQ(report["stack_profile"]["now"], ordered::parse(R"({"f":600,"kb":20})"));
    EXPECT_EQ(report["stack_profile"]["max_kb"], 48);
}

// A crash signal writes the report without the producers that format
// through stdio; the sections written with bounded appends stay.
TEST_F(RunReportSections, AbortSignalLeavesTheFormattedProfilesOut) {
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_DEATH(
        {
            psx_crash_trace_install_handlers();
            std::abort();
        },
        "");
    const ordered report = ordered::parse(Tamarind::test::read_file(dir_ / "psx_last_run_report.json"));
    EXPECT_EQ(report["reason"], "signal_6");
    for (const char* key : {"reentry_interp_8001A954", "dispatch_8001A954", "dispatch_80046264", "stack_profile",
                            "xprobe", "ce_profile"}) {
        EXPECT_FALSE(report.contains(key)) << key;
    }
    for (const char* key : {"cdrom", "overlay_loader", "interp_detail", "recent_fn", "native_stack"}) {
        EXPECT_TRUE(report.contains(key)) << key;
    }
}

// A crash whose stack pointer lies in a page that cannot be read (a stack
// overflow into its guard page): the native stack scan reads no slot of it,
// and the report is finished with its tails.
TEST_F(RunReportSections, AStackPointerInAnUnreadablePageScansNoSlot) {
    const long page = sysconf(_SC_PAGESIZE);
    void* guard = mmap(nullptr, static_cast<size_t>(page), PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(guard, MAP_FAILED);
    Tamarind::platform::CrashContext c;
    c.signal = SIGSEGV;
    c.access = Tamarind::platform::FaultAccess::write;
    c.sp = reinterpret_cast<uintptr_t>(guard) + 64;
    c.fault_address = c.sp;
    // In a child process: the handlers (which learn the program's code range
    // the scan looks for) stay out of this one.
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(
        {
            psx_crash_trace_install_handlers();
            psx_crash_trace_dump("guard page", &c);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    munmap(guard, static_cast<size_t>(page));
    const ordered report = ordered::parse(Tamarind::test::read_file(dir_ / "psx_last_run_report.json"));
    EXPECT_EQ(report["native_stack"]["total_frames"], 0);
    EXPECT_TRUE(report["seh"]["stack_scan"].empty());
    EXPECT_TRUE(report.contains("dirty_block_tail"));
}

}  // namespace
