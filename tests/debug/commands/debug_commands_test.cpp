// Commands run in-process as the emulation thread runs them: the table, the
// server's own commands and the CPU and memory family.
#include "debug/fn_trace.h"
#include "config/game_options.h"
#include "debug/crash_trace.h"
#include "debug/commands/debug_commands.h"
#include "debug/debug_hooks.h"
#include "debug/debug_server.h"
#include "debug/debug_switches.h"
#include "host/media/disc_tray.h"
#include "psx_memory.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/core/switches.h"
#include "runtime/dynamic/mod_code.h"
#include "runtime/dynamic/dispatch_hooks.h"
#include "runtime/dynamic/segment_miss.h"
#include "runtime/interp/fntrace.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include "debug/debug_reply.h"
#include <nlohmann/json.hpp>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

using json = nlohmann::json;

json run(const std::string& line) { return Tamarind::test::run_debug_command(line); }

TEST(DebugCommandTable, HoldsEveryNameOnceAndEveryRowAnswers) {
    Tamarind::test::TempDir dir;  // commands that write files write here
    Tamarind::test::ScopedCwd cwd(dir.path());
    EXPECT_EQ(debug_command_count(), 383u);
    std::set<std::string> names;
    for (const DebugCommand* c = debug_command_table(); c->name; ++c) {
        EXPECT_TRUE(names.insert(c->name).second) << c->name;
        // Every row answers with one parseable object that carries its id,
        // whatever its subject (no arguments: the error paths).
        if (std::strcmp(c->name, "quit") == 0) continue;
        const json reply = run(std::string("{\"cmd\":\"") + c->name + "\",\"id\":31}");
        EXPECT_EQ(reply["id"], 31) << c->name;
    }
}

TEST(DebugCommandTable, LookupIsExactAndRemovedCommandsSaySo) {
    EXPECT_EQ(run(R"({"cmd":"PING","id":1})"), json::parse(R"({"id":1,"ok":false,"error":"unknown command"})"));
    EXPECT_EQ(run(R"({"id":9})"), json::parse(R"({"id":9,"ok":false,"error":"unknown command"})"));
    EXPECT_EQ(run(R"({"cmd":"continue","id":3})")["error"], "continue is removed (pause is removed; nothing to resume)");
    psx_disc_tray_reset();
    EXPECT_EQ(run(R"({"cmd":"disc_tray_log","id":4})"), json::parse(R"({"id":4,"ok":true,"total":0,"events":[]})"))
        << "no tray event yet";
    debug_server_run_command("");
    EXPECT_STREQ(debug_server_reply_text(), "") << "an empty line runs nothing";
    s_frame_count = 1234;
    EXPECT_EQ(run("frame"), json::parse(R"({"id":0,"ok":true,"frame":1234})"));
    const json ping = run("ping");
    EXPECT_EQ(ping["frame"], 1234);
    EXPECT_TRUE(ping.contains("dispatch_miss_unique"));
}

TEST(DebugCommandTable, GameOptionsShowsTheArmedTable) {
    Tamarind::test::TempDir dir;
    const std::string values = (dir / "game.options").string();
    const uint32_t addrs[2] = {0x800A0000u, 0x800A0002u};
    const uint8_t sizes[2] = {2, 1};
    const char* const names[2] = {"difficulty", "lang"};
    game_options_configure(values.c_str(), addrs, sizes, names, nullptr, nullptr, 2);
    const json reply = run(R"({"cmd":"game_options","id":5})");
    EXPECT_EQ(reply["id"], 5);
    EXPECT_EQ(reply["ok"], true);
    EXPECT_EQ(reply["go"]["count"], 2);
    EXPECT_EQ(reply["go"]["fields"][1]["name"], "lang");
    EXPECT_EQ(reply["go"]["fields"][1]["addr"], "0x800A0002");

    // A full table of long names is one whole reply, however long.
    uint32_t many_addrs[32];
    uint8_t many_sizes[32];
    std::string many_names[32];
    const char* many[32];
    for (int i = 0; i < 32; ++i) {
        many_addrs[i] = 0x800A0000u + 4u * static_cast<uint32_t>(i);
        many_sizes[i] = 4;
        many_names[i] = "option_" + std::to_string(i) + std::string(40, 'n');
        many[i] = many_names[i].c_str();
    }
    game_options_configure(values.c_str(), many_addrs, many_sizes, many, nullptr, nullptr, 32);
    debug_server_run_command(R"({"cmd":"game_options","id":6})");
    const std::string long_reply = debug_server_reply_text();
    EXPECT_GT(long_reply.size(), 3072u);
    const json full = json::parse(long_reply);
    EXPECT_EQ(full["go"]["count"], 32);
    EXPECT_EQ(full["go"]["fields"][31]["name"].get<std::string>().rfind("option_31", 0), 0u);
    game_options_configure(values.c_str(), addrs, sizes, names, nullptr, nullptr, 0);
}

class MemoryCommands : public testing::Test {
protected:
    void SetUp() override {
        std::memset(g_psx_ram, 0, g_psx_ram_size);
        cpu_ = CPUState{};
        debug_server_set_cpu(&cpu_);
    }
    void TearDown() override { debug_server_set_cpu(nullptr); }
    CPUState cpu_{};
};

TEST_F(MemoryCommands, RegistersNeedACpu) {
    cpu_.gpr[31] = 0x80012345u;
    cpu_.pc = 0x80010000u;
    const json r = run(R"({"cmd":"get_registers","id":2})");
    EXPECT_EQ(r["gpr"][31], "0x80012345");
    EXPECT_EQ(r["pc"], "0x80010000");
    EXPECT_EQ(r["gpr"].size(), 32u);
    debug_server_set_cpu(nullptr);
    EXPECT_EQ(run(R"({"cmd":"get_registers"})")["error"], "no cpu");
}

TEST_F(MemoryCommands, ReadsClampAndAliasesAgree) {
    g_psx_ram[0x100] = 0xAB;
    g_psx_ram[0x101] = 0x0C;
    EXPECT_EQ(run(R"({"cmd":"read_ram","addr":"0x80000100","len":2})")["hex"], "ab0c");
    EXPECT_EQ(run(R"({"cmd":"read_ram","addr":2147483904,"len":0})")["hex"], "ab") << "decimal 0x80000100, len 0 -> 1";
    EXPECT_EQ(run(R"({"cmd":"read_ram","addr":"80000100"})")["len"], 1) << "a string address is hexadecimal";
    EXPECT_EQ(run(R"({"cmd":"dump_ram","addr":"0x80000100","len":2})"),
              run(R"({"cmd":"read_ram","addr":"0x80000100","len":2})"));
    EXPECT_EQ(run(R"({"cmd":"read_ram","addr":"0x80000000","len":99999999})")["len"], g_psx_ram_size);
    const json words = run(R"({"cmd":"mem_words","addr":"0x80000100","count":1000})");
    EXPECT_EQ(words["words"].size(), 256u);
    EXPECT_EQ(words["words"][0], "0x00000CAB");
    EXPECT_EQ(run(R"({"cmd":"mem_words","addr":"0x80000100","count":0})")["words"].size(), 1u);
    EXPECT_EQ(run(R"({"cmd":"mem_words"})")["error"], "missing addr");
}

TEST_F(MemoryCommands, WritesValidateEverythingFirst) {
    EXPECT_EQ(run(R"({"cmd":"write_ram","addr":"0x80000010","val":"1FF"})")["ok"], true);
    EXPECT_EQ(g_psx_ram[0x10], 0xFF);
    EXPECT_EQ(run(R"({"cmd":"write_ram","addr":"0x80000010"})")["error"], "missing val");
    const struct {
        const char* line;
        const char* error;  // null: accepted
    } cases[] = {
        {R"({"cmd":"write_bulk","addr":"0x80000000","hex":"0a0B"})", nullptr},
        {R"({"cmd":"write_bulk","addr":"0x80000000","hex":"abc"})", "hex must contain 1 to 1024 complete bytes"},
        {R"({"cmd":"write_bulk","addr":"0x80000000","hex":"zz"})", "bad hex"},
        {R"({"cmd":"write_bulk","addr":007,"hex":"00"})", "bad addr"},
        {R"({"cmd":"write_bulk","addr":0,"hex":"00"})", nullptr},
        {R"({"cmd":"write_bulk","addr":"0x801FFFFF","hex":"0102"})", "write outside contiguous main RAM"},
        {R"({"cmd":"write_bulk","addr":"0x1F801070","hex":"01"})", "write outside contiguous main RAM"},
        {R"({"cmd":"write_bulk","hex":"01"})", "missing or invalid addr"},
        {R"({"cmd":"write_bulk","addr":"0x80000000"})", "missing or invalid hex string"},
        {R"({"cmd":"write_bulk","addr":"0x80000000","hex":"a\"b"})", "missing or invalid hex string"},
        {R"({"cmd":"write_bulk","addr":"0x123456789","hex":"00"})", "bad addr"},
        {R"({"cmd":"write_bulk","addr":4294967296,"hex":"00"})", "bad addr"},
    };
    for (const auto& c : cases) {
        const json r = run(c.line);
        if (c.error) {
            EXPECT_EQ(r["error"], c.error) << c.line;
        } else {
            EXPECT_EQ(r["ok"], true) << c.line;
        }
    }
    EXPECT_EQ(g_psx_ram[0], 0x00) << "address 0 was written last with 00";
    EXPECT_EQ(g_psx_ram[1], 0x0B);
    EXPECT_EQ(run(R"({"cmd":"write_bulk","addr":"0xA0000000","hex":"5a"})")["ok"], true);
    EXPECT_EQ(g_psx_ram[0], 0x5A);
}

// An address or value that holds no hexadecimal number is refused as if it
// were missing; it is never taken for 0.
TEST_F(MemoryCommands, ValuesThatHoldNoNumberAreRefused) {
    g_psx_ram[0] = 0x5A;
    const struct {
        const char* line;
        const char* error;
    } cases[] = {
        {R"({"cmd":"read_ram","addr":"zz"})", "missing addr"},
        {R"({"cmd":"mem_words","addr":""})", "missing addr"},
        {R"({"cmd":"write_ram","addr":"x","val":"1"})", "missing addr"},
        {R"({"cmd":"write_ram","addr":"0x80000000","val":"-"})", "missing val"},
        {R"({"cmd":"watch","addr":"nope"})", "missing addr"},
        {R"({"cmd":"dirty_break_range","lo":"g","hi":"0x80001000"})", "missing lo"},
        {R"({"cmd":"wtrace_range","lo":"0x100","hi":"zz"})", "missing hi"},
        {R"({"cmd":"set_snapshot","slot":0,"addr":"?"})", "missing addr"},
        // A sign would wrap to another address; a blank is no digit.
        {R"({"cmd":"read_ram","addr":"-5"})", "missing addr"},
        {R"({"cmd":"write_ram","addr":"+0","val":"1"})", "missing addr"},
        {R"({"cmd":"write_ram","addr":" 80000000","val":"1"})", "missing addr"},
    };
    for (const auto& c : cases) EXPECT_EQ(run(c.line)["error"], c.error) << c.line;
    EXPECT_EQ(g_psx_ram[0], 0x5A) << "nothing was written at address 0";
}

// A hexadecimal value is its digits and nothing more: a typo after them
// (a letter O for a zero, a stray blank) is refused, never read as the
// shorter address its first digits name.
TEST_F(MemoryCommands, AHexValueWithTextAfterItsDigitsIsRefused) {
    const struct {
        std::string addr;  // the quoted value, or a bare token when it starts with '='
        const char* error;  // null: written at 0x80010000
    } cases[] = {
        {"0x80010000", nullptr},
        {"0X80010000", nullptr},
        {"80010000", nullptr},
        {"=2147549184", nullptr},  // bare decimal
        {"=0x80010000", nullptr},  // bare hexadecimal token
        {"0x0000000080010000", nullptr},
        {"0x8001O000", "missing addr"},
        {"0x80010000zz", "missing addr"},
        {"0x80010000 ", "missing addr"},
        {"0x80010000\\t", "missing addr"},  // an escaped tab
        {"\\t0x80010000", "missing addr"},
        {"0x0x80010000", "missing addr"},
        {"0x", "missing addr"},
        {"", "missing addr"},
        {"0x180010000", "missing addr"},
        {"=6442516480", "missing addr"},  // bare decimal past 32 bits
        // 31 characters are read whole; a longer value is not cut to its
        // first digits (here 29 zeros, address 0).
        {"0x" + std::string(21, '0') + "80010000", nullptr},
        {"0x" + std::string(29, '0') + "80010000", "missing addr"},
        {"0x" + std::string(22, '0') + "80010000", "missing addr"},
    };
    for (const auto& c : cases) {
        std::memset(g_psx_ram, 0, g_psx_ram_size);
        const std::string value = c.addr.rfind('=', 0) == 0 ? c.addr.substr(1) : "\"" + c.addr + "\"";
        const std::string line = R"({"cmd":"write_ram","addr":)" + value + R"(,"val":"5A"})";
        const json reply = run(line);
        if (c.error) {
            EXPECT_EQ(reply["error"], c.error) << line;
        } else {
            EXPECT_EQ(reply["ok"], true) << line;
        }
        EXPECT_EQ(g_psx_ram[0x10000], c.error ? 0 : 0x5A) << line;
        EXPECT_EQ(g_psx_ram[0x8001], 0) << line << ": the address of the first digits";
        EXPECT_EQ(g_psx_ram[0], 0) << line << ": the address of a cut value";
    }
    // The value key and the other readers of hexadecimal values refuse alike.
    EXPECT_EQ(run(R"({"cmd":"write_ram","addr":"0x80000010","val":"5Ag"})")["error"], "missing val");
    EXPECT_EQ(g_psx_ram[0x10], 0);
    EXPECT_EQ(run(R"({"cmd":"watch","addr":"0x8001O000"})")["error"], "missing addr");
    EXPECT_EQ(run(R"({"cmd":"read_ram","addr":"0x8001O000"})")["error"], "missing addr");
    EXPECT_EQ(run(R"({"cmd":"read_ram","addr":"0x80010000"})")["addr"], "0x80010000");
    EXPECT_EQ(run(R"({"cmd":"set_input","buttons":"0xFFFEz"})")["error"], "missing buttons");
    // A pad word padded past 31 characters is not cut to its zeros (every button held).
    EXPECT_EQ(run(R"({"cmd":"set_input","buttons":"0x)" + std::string(29, '0') + R"(FFFE"})")["error"], "missing buttons");
    EXPECT_EQ(run(R"({"cmd":"cyc_watch","pc":"0x80010000z"})")["error"], "cyc_watch requires pc");
    // An optional value with text after it counts as absent: its default
    // applies (the watch's end 0, no region), not its first digits.
    const json watch = run(R"({"cmd":"cyc_watch","pc":"0x80010000","end":"0x80010100z"})");
    EXPECT_EQ(watch["ok"], true);
    EXPECT_EQ(watch["end"], "0x00000000");
    EXPECT_EQ(watch["region"], 0);
    run(R"({"cmd":"cyc_watch_clear"})");
}

}  // namespace

namespace {

TEST(DispatchCommands, UnknownDispatchLogSummaryIsRebuiltFromTheRing) {
    psx_crash_trace_reset_for_test();
    for (int i = 0; i < 5; ++i) psx_unknown_dispatch_record(0x80100000u, 0x00100000u, 0, 0, 0);
    psx_unknown_dispatch_record(0x80200000u, 0x00200000u, 0x80010008u, 1, 2);
    const json first = run(R"({"cmd":"unknown_dispatch_log"})");
    ASSERT_EQ(first["summary"].size(), 2u);
    EXPECT_EQ(first["summary"][0], json::parse(R"({"phys":"0x00100000","count":5})"));
    EXPECT_EQ(run(R"({"cmd":"unknown_dispatch_log"})")["summary"], first["summary"]) << "rebuilt, not zeroed";
    const json tail = run(R"({"cmd":"unknown_dispatch_log","tail":10})");
    EXPECT_EQ(tail["tail"], 6);
    EXPECT_EQ(tail["entries"][5]["ra"], "0x80010008");
    EXPECT_EQ(run(R"({"cmd":"dispatch_stats"})")["miss_unique"], 2);
    EXPECT_EQ(run(R"({"cmd":"dispatch_check"})")["found"], false);
    psx_crash_trace_reset_for_test();
}

TEST(DispatchCommands, FunctionTraceArming) {
    fntrace_arm_clear();
    EXPECT_EQ(run(R"({"cmd":"fntrace_arm"})")["error"], "missing target");
    EXPECT_EQ(run(R"({"cmd":"fntrace_arm","target":"0x80012340"})")["armed"], 1);
    EXPECT_EQ(run(R"({"cmd":"fntrace_armed"})")["targets"][0], "0x80012340");
    EXPECT_EQ(run(R"({"cmd":"fntrace_arm","target":"0"})"), json::parse(R"({"id":0,"ok":true})"));
    EXPECT_EQ(run(R"({"cmd":"fntrace_armed"})")["count"], 0);
    const json dump = run(R"({"cmd":"fntrace_dump","seq_lo":"99999"})");
    EXPECT_EQ(dump["seq_lo"], dump["seq_hi"]);
    EXPECT_EQ(run(R"({"cmd":"fn_filter","lo":"0x80010000","hi":"0x80020000"})")["active"], 1);
    EXPECT_EQ(run(R"({"cmd":"fn_stats"})")["filter_hi"], "0x80020000");
}

// The function trace as the dispatch hook records it: newest first by
// default, a sequence range in ascending order (a seq_hi of 0 is the total),
// a target window; the listing adds entries until the text has passed
// 4,194,048 bytes, so an entry that starts exactly there is still listed.
TEST(DispatchCommands, FunctionTraceDumpListsWhatTheDispatchHookRecorded) {
    fntrace_reset_for_test();
    g_insn_log_frozen = 0;
    fntrace_arm(0xFFFFFFFFu);  // record every entry
    CPUState ctx{};
    for (uint32_t i = 0; i < 5; ++i) {
        ctx.gpr[PSX_REG_A0] = i;
        fntrace_record(&ctx, 0x80010000u + 0x100u * i);
    }
    const json newest = run(R"({"cmd":"fntrace_dump","count":2})");
    ASSERT_EQ(newest["entries"].size(), 2u);
    EXPECT_EQ(newest["entries"][0]["seq"], 4);
    EXPECT_EQ(newest["entries"][1]["a0"], "0x00000003");
    EXPECT_EQ(newest["seq_hi"], 0);
    const json range = run(R"({"cmd":"fntrace_dump","seq_lo":"1","seq_hi":"0"})");
    EXPECT_EQ(range["seq_hi"], 5);
    ASSERT_EQ(range["emitted"], 4);
    EXPECT_EQ(range["entries"][0]["target"], "0x80010100");
    const json window = run(R"({"cmd":"fntrace_dump","target_lo":"0x80010100","target_hi":"0x80010300"})");
    ASSERT_EQ(window["emitted"], 2);
    EXPECT_EQ(window["entries"][1]["target"], "0x80010100");

    // Enough records to reach the mark; the first ones' frame numbers are
    // widened until an entry starts exactly at it.
    constexpr size_t kMark = 0x3FFF00;
    while (g_fntrace_seq < 30000) fntrace_record(&ctx, 0x80020000u);
    for (uint64_t s = 0; s < g_fntrace_seq; ++s) g_fntrace_ring[s][0] = 0;
    const char* const request = R"({"cmd":"fntrace_dump","seq_lo":"0","count":30000})";
    auto entry_starts = [&] {
        run(request);
        const std::string text = debug_server_reply_text();
        std::vector<size_t> starts;
        for (size_t at = text.find(",{\"seq\":"); at != std::string::npos; at = text.find(",{\"seq\":", at + 1)) {
            starts.push_back(at);
        }
        return starts;
    };
    size_t below = 0;
    for (size_t at : entry_starts()) {
        if (at < kMark) below = at;
    }
    size_t short_by = kMark - below;
    for (uint64_t s = 0; short_by > 0; ++s) {
        const size_t digits = short_by < 9 ? short_by : 9;  // frame 0 has one digit
        uint32_t frame = 1;
        for (size_t d = 0; d < digits; ++d) frame *= 10;
        g_fntrace_ring[s][0] = frame;
        short_by -= digits;
    }
    const std::vector<size_t> starts = entry_starts();
    ASSERT_FALSE(starts.empty());
    EXPECT_EQ(starts.back(), kMark) << "the entry that starts at the mark is listed, and none after it";
    fntrace_arm_clear();
    fntrace_reset_for_test();
}

// Segment misses as the dispatcher logs them: the newest ones oldest first,
// cut to the misses there are, and a summary by address, most frequent first.
TEST(DispatchCommands, SegmentMissesListTheLogAndTheirCounts) {
    psx_segment_miss_reset();
    psx_segment_miss_record(0xA0011A0Cu, 0x80011A0Cu, 0x80010008u, 0x801FFF00u, 7);
    psx_segment_miss_record_kind(0x9FC01000u, 0xBFC01000u, 0, 0, 8, 1);
    psx_segment_miss_record(0xA0011A0Cu, 0x80011A0Cu, 0x8001000Cu, 0x801FFF00u, 9);
    const json tail = run(R"({"cmd":"segment_misses","tail":10})");
    EXPECT_EQ(tail["total"], 3);
    EXPECT_EQ(tail["unique"], 2);
    EXPECT_EQ(tail["tail"], 3);
    ASSERT_EQ(tail["entries"].size(), 3u);
    EXPECT_EQ(tail["entries"][0]["ra"], "0x80010008");
    EXPECT_EQ(tail["entries"][1]["kind"], "bios");
    EXPECT_EQ(tail["entries"][2]["frame"], 9);
    const json summary = run(R"({"cmd":"segment_misses"})");
    ASSERT_EQ(summary["summary"].size(), 2u);
    EXPECT_EQ(summary["summary"][0]["pc"], "0xA0011A0C");
    EXPECT_EQ(summary["summary"][0]["home"], "0x80011A0C");
    EXPECT_EQ(summary["summary"][0]["count"], 2);
    EXPECT_EQ(summary["summary"][1]["kind"], "bios");
    EXPECT_EQ(run(R"({"cmd":"dispatch_stats"})")["segment_miss_unique"], 2);
    psx_segment_miss_reset();
}

// The function-trace filter of the environment: "lo<sep>hi" with lo below
// hi sets it; a bound past 32 bits sets nothing rather than a cut one.
TEST(DispatchCommands, TheEnvironmentsFunctionFilterTakesOnlyThirtyTwoBitBounds) {
    const struct {
        const char* text;
        int active;
        const char* lo;
        const char* hi;
    } cases[] = {
        {"0x80010000,0x80020000", 1, "0x80010000", "0x80020000"},
        {"0x80010000 - 0x80020000", 1, "0x80010000", "0x80020000"},
        {"0x80020000,0x80010000", 0, "0x00000000", "0xFFFFFFFF"},
        {"0x80010000,0x180020000", 0, "0x00000000", "0xFFFFFFFF"},  // would cut to 0x80020000
        {"0x80010000", 0, "0x00000000", "0xFFFFFFFF"},
    };
    for (const auto& c : cases) {
        psx_switch_set(PSX_SW_FN_FILTER, c.text);
        debug_switches_reload_for_test();
        fn_trace_alloc();
        const json stats = run(R"({"cmd":"fn_stats"})");
        EXPECT_EQ(stats["active"], c.active) << c.text;
        EXPECT_EQ(stats["filter_lo"], c.lo) << c.text;
        EXPECT_EQ(stats["filter_hi"], c.hi) << c.text;
    }
    psx_switch_set(PSX_SW_FN_FILTER, nullptr);
    debug_switches_reload_for_test();
    fn_trace_alloc();
}

int count_call(CPUState*) { return 1; }

TEST(DispatchCommands, InstalledOverridesAreListed) {
    psx_mod_code_reset();
    EXPECT_EQ(run(R"({"cmd":"func_override"})"), json::parse(R"({"id":0,"ok":true,"count":0,"overrides":[]})"));
    const uint32_t guard[2] = {0x27BDFFE8u, 0xAFBF0010u};
    ASSERT_EQ(func_override_add("skip \"intro\"", 0x80012340u, count_call, FUNC_OVERRIDE_CREDIT_SELF), FUNC_OVERRIDE_ADDED);
    ASSERT_EQ(func_override_add_guarded("pad", 0x00023450u, count_call, guard, 2, 7), FUNC_OVERRIDE_ADDED);
    func_override_install();
    const json r = run(R"({"cmd":"func_override"})");
    EXPECT_EQ(r["count"], 2);
    ASSERT_EQ(r["overrides"].size(), 2u);
    EXPECT_EQ(r["overrides"][0], json::parse(R"({"id":"skip \"intro\"","addr":"0x00012340","calls":0,"guard_misses":0,
                                                  "guarded":0,"credit":"self"})"));
    EXPECT_EQ(r["overrides"][1]["addr"], "0x00023450");
    EXPECT_EQ(r["overrides"][1]["guarded"], 2);
    EXPECT_EQ(r["overrides"][1]["credit"], 7);
    psx_mod_code_reset();
}

TEST(DispatchCommands, EntryAndExitDumpsKeepTheirRange) {
    fn_trace_alloc();  // as the server does when it listens
    // Nothing records into the entry/exit rings: the range is the one asked
    // for, lowered to the total, and lists no entries.
    for (const char* cmd : {"fn_entry_dump", "fn_exit_dump"}) {
        const json all = run(std::string(R"({"cmd":")") + cmd + R"("})");
        EXPECT_EQ(all["seq_lo"], 0) << cmd;
        EXPECT_EQ(all["seq_hi"], 0) << cmd;
        const json ranged = run(std::string(R"({"cmd":")") + cmd + R"(","seq_lo":"0x10","seq_hi":"40"})");
        EXPECT_EQ(ranged["seq_lo"], 16) << cmd;
        EXPECT_EQ(ranged["seq_hi"], 0) << cmd << ": above the total";
        EXPECT_EQ(ranged["entries"].size(), 0u) << cmd;
    }
}

// The entry/exit rings as a recorder would fill them: the tail, the dumps
// by sequence and address, and the clear that empties both.
TEST(DispatchCommands, EntryAndExitRingsListWhatWasRecorded) {
    fn_trace_alloc();
    for (uint32_t i = 0; i < 5; ++i) {
        FnEntryRecord e{};
        e.func = 0x80010000u + 0x100u * i;
        e.ra = 0x80001000u;
        e.depth = i;
        e.frame = 30 + i;
        e.exit_seq = 9;
        fn_trace_record_entry(e);
    }
    FnExitRecord x{};
    x.func = 0x80010200u;
    x.v0 = 0x55u;
    x.entry_seq = 2;
    fn_trace_record_exit(x);
    const json tail = run(R"({"cmd":"fn_entry_tail","count":2})");
    EXPECT_EQ(tail["total"], 5);
    ASSERT_EQ(tail["emitted"], 2) << tail.dump();
    EXPECT_EQ(tail["entries"][0]["seq"], 3);
    EXPECT_EQ(tail["entries"][1]["func"], "0x80010400");
    EXPECT_EQ(tail["entries"][1]["frame"], 34);
    const json dump = run(R"({"cmd":"fn_entry_dump","addr_lo":"0x80010100","addr_hi":"0x80010300"})");
    ASSERT_EQ(dump["emitted"], 2) << dump.dump();
    EXPECT_EQ(dump["entries"][0]["seq"], 1);
    EXPECT_EQ(dump["entries"][0]["depth"], 1);
    EXPECT_EQ(dump["entries"][0]["exit_seq"], 9);
    EXPECT_EQ(run(R"({"cmd":"fn_entry_dump","seq_lo":"3","count":1})")["entries"][0]["seq"], 3);
    const json exits = run(R"({"cmd":"fn_exit_dump"})");
    ASSERT_EQ(exits["emitted"], 1);
    EXPECT_EQ(exits["entries"][0]["v0"], "0x00000055");
    EXPECT_EQ(exits["entries"][0]["entry_seq"], 2);
    EXPECT_EQ(run(R"({"cmd":"fn_stats"})")["entry_total"], 5);
    EXPECT_EQ(run(R"({"cmd":"fn_clear"})")["ok"], true);
    EXPECT_EQ(run(R"({"cmd":"fn_entry_tail"})")["emitted"], 0);
    EXPECT_EQ(run(R"({"cmd":"fn_exit_dump"})")["total"], 0);
}

// dispatch_check probes its address table: a listed address is found, any
// other and 0 (the empty-slot marker) are not.
TEST(DispatchCommands, DispatchCheckFindsListedAddresses) {
    dispatch_unique_add(0x80012340u);
    dispatch_unique_add(0x80012340u + 4 * 4096);  // same first slot: probes on
    struct Case {
        const char* addr;
        bool found;
    } cases[] = {{"0x80012340", true}, {"0x80016340", true}, {"0x80012344", false}, {"0", false}};
    for (const Case& c : cases) {
        const json r = run(std::string(R"({"cmd":"dispatch_check","addr":")") + c.addr + R"("})");
        EXPECT_EQ(r["found"], c.found) << c.addr;
        EXPECT_EQ(r["total"], 0);
    }
}

TEST(ProfileCommands, RingsAndFilesStayInTheFolder) {
    Tamarind::test::TempDir dir;
    Tamarind::test::ScopedCwd cwd(dir.path());
    EXPECT_EQ(run(R"({"cmd":"event_ring_clear"})")["cleared"], true);
    EXPECT_EQ(run(R"({"cmd":"event_ring_tail","n":5})")["ring"]["total"], 0);
    EXPECT_EQ(run(R"({"cmd":"event_ring_dump","path":"../x.json"})")["ok"], false);
    EXPECT_EQ(run(R"({"cmd":"event_ring_dump","path":"ev.json"})")["entries"], 0);
    EXPECT_TRUE(std::filesystem::exists(dir / "ev.json"));
    EXPECT_EQ(run(R"({"cmd":"hr_profile_dump","path":"/tmp/abs.bin"})")["error"], "file name must be a bare name without a folder part");
    EXPECT_EQ(run(R"({"cmd":"hr_profile_dump"})")["error"], "missing path");
    EXPECT_EQ(run(R"({"cmd":"hr_profile_dump","path":""})")["error"], "missing path") << "an empty name is none";
    EXPECT_EQ(run(R"({"cmd":"hr_profile_dump","path":"hr.bin"})")["record_bytes"], 24);
    EXPECT_TRUE(run(R"({"cmd":"host_span_ring","n":3})")["events"].is_array());
    EXPECT_EQ(run(R"({"cmd":"frame_wall_ring"})")["stride"], 6);
    EXPECT_TRUE(run(R"({"cmd":"host_profile"})")["top"].is_array());
}

}  // namespace
