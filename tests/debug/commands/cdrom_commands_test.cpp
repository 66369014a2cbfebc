// CD-ROM and disc commands over the real drive: commands written through the
// bus fill the register trace and the command history that the commands
// list, filter and clear; the rate, route and roster commands reach the
// drive's own switches.
#include "runtime/cdrom/cdrom_diag.h"
#include "debug/debug_server.h"
#include "psx_memory.h"
#include "runtime/cdrom/cdrom.h"
#include "runtime/core/machine_fixture.h"
#include "runtime/dma/dma.h"

#include <gtest/gtest.h>

#include "debug/debug_reply.h"
#include <nlohmann/json.hpp>

namespace {

using json = nlohmann::json;

json run(const std::string& line) { return Tamarind::test::run_debug_command(line); }

class CdromCommands : public Tamarind::test::MachineCoreTest {
protected:
    // GetStat (0x01) written as the guest writes it: index 0, command port.
    static void get_stat() {
        psx_write_byte(0x1F801800u, 0);
        psx_write_byte(0x1F801801u, 0x01);
    }
};

TEST_F(CdromCommands, EmptyHistoriesAnswerTheirFullForm) {
    for (const char* clear : {"cdrom_trace_clear", "cdrom_command_history_clear", "cdrom_sector_history_clear"}) {
        EXPECT_EQ(run(std::string(R"({"cmd":")") + clear + R"(","id":2})"), json::parse(R"({"id":2,"ok":true})"));
    }
    for (const char* cmd : {"cdrom_trace_dump", "cdrom_command_history", "cdrom_sector_history"}) {
        const json r = run(std::string(R"({"cmd":")") + cmd + R"("})");
        EXPECT_EQ(r["total"], 0) << cmd;
        EXPECT_EQ(r["oldest"], 0) << cmd;
        EXPECT_TRUE(r["entries"].empty()) << cmd;
        EXPECT_EQ(r["emitted"], 0) << cmd;
    }
    const json sector = run(R"({"cmd":"cdrom_sector_dump","offset":0,"len":5000})");
    EXPECT_EQ(sector["len"], 0) << "no sector delivered yet";
    EXPECT_EQ(sector["hex"], "");
    const json ow = run(R"({"cmd":"cd_overwrite"})");
    EXPECT_EQ(ow["overwrites"], 0);
    EXPECT_EQ(ow["last"]["frame"], 0);
}

// The overwrite report reads the drive's counters as they stand.
TEST_F(CdromCommands, OverwriteReportReadsTheDrivesCounters) {
    g_cd_overwrite_count = 3;
    g_cd_overwrite_first_prev = 2;
    g_cd_overwrite_first_new = 3;
    g_cd_overwrite_first_frame = 10;
    g_cd_overwrite_last_prev = 1;
    g_cd_overwrite_last_new = 5;
    g_cd_overwrite_last_frame = 99;
    const json ow = run(R"({"cmd":"cd_overwrite"})");
    g_cd_overwrite_count = g_cd_overwrite_first_frame = g_cd_overwrite_last_frame = 0;
    g_cd_overwrite_first_prev = g_cd_overwrite_first_new = g_cd_overwrite_last_prev = g_cd_overwrite_last_new = 0;
    EXPECT_EQ(ow["overwrites"], 3);
    EXPECT_EQ(ow["first"], json::parse(R"({"prev_int":2,"new_int":3,"frame":10})"));
    EXPECT_EQ(ow["last"], json::parse(R"({"prev_int":1,"new_int":5,"frame":99})"));
}

TEST_F(CdromCommands, CommandsWrittenThroughTheBusAreListed) {
    get_stat();
    get_stat();
    const json trace = run(R"({"cmd":"cdrom_trace_dump","count":65536})");
    ASSERT_GE(trace["total"].get<int>(), 4);
    bool saw_write = false, saw_cmd = false;
    for (const json& e : trace["entries"]) {
        saw_write = saw_write || (e["kind"] == "write" && e["addr"] == "0x1F801801" && e["val"] == "0x00000001");
        saw_cmd = saw_cmd || e["kind"] == "cmd";
    }
    EXPECT_TRUE(saw_write);
    EXPECT_TRUE(saw_cmd);
    EXPECT_EQ(run(R"({"cmd":"cdrom_trace_dump","count":1})")["entries"].size(), 1u);
    EXPECT_TRUE(run(R"({"cmd":"cdrom_trace_dump","frame_lo":99999})")["entries"].empty())
        << "a frame bound past every record keeps the totals and lists nothing";

    const json hist = run(R"({"cmd":"cdrom_command_history"})");
    ASSERT_GE(hist["entries"].size(), 2u);
    EXPECT_EQ(hist["entries"][0]["cmd"], "0x01");
    EXPECT_GT(hist["entries"][0]["seq"].get<uint64_t>(), hist["entries"][1]["seq"].get<uint64_t>())
        << "newest first";
    EXPECT_EQ(run(R"({"cmd":"cdrom_command_history","count":1})")["emitted"], 1);

    run(R"({"cmd":"cdrom_trace_clear"})");
    EXPECT_EQ(run(R"({"cmd":"cdrom_trace_dump"})")["total"], 0);
    EXPECT_GE(run(R"({"cmd":"cdrom_state"})")["i_stat"].get<std::string>().size(), 10u);
}

TEST_F(CdromCommands, SwitchesAndRoster) {
    EXPECT_EQ(run(R"({"cmd":"cdrom_instant_rate","n":10000})")["instant_max_per_frame"], 4096);
    EXPECT_EQ(run(R"({"cmd":"cdrom_instant_rate","n":0})")["instant_max_per_frame"], 4096) << "0 only reports";
    EXPECT_EQ(run(R"({"cmd":"cdrom_instant_rate","n":12})")["instant_max_per_frame"], 12);

    const json route = run(R"({"cmd":"warm_cd_route","enable":2})");
    EXPECT_TRUE(route.contains("enabled"));
    EXPECT_EQ(run(R"({"cmd":"warm_cd_route","enable":0})")["enabled"], 0);

    const json timing = run(R"({"cmd":"cdrom_timing","reset":1})");
    EXPECT_EQ(timing["ok"], true);
    EXPECT_GT(timing.size(), 2u) << "the drive's members are spliced in";

    EXPECT_EQ(run(R"({"cmd":"disc_select"})")["error"], "no multi-disc roster registered");
    const char* discs[] = {"one.cue", "two \"b\".cue"};
    cdrom_disc_roster_set(discs, 2, 1);
    const json sel = run(R"({"cmd":"disc_select","n":0})");
    EXPECT_EQ(sel["ok"], true) << "n 0 asks nothing";
    EXPECT_EQ(sel["count"], 2);
    EXPECT_EQ(sel["discs"][1], "two \"b\".cue");
    EXPECT_EQ(run(R"({"cmd":"disc_select","n":3})")["ok"], false) << "out of range is refused by the tray";
    cdrom_disc_roster_set(nullptr, 0, 0);
}

TEST_F(CdromCommands, ReadLogWindow) {
    const uint8_t sector[2048] = {};
    for (int lba = 100; lba < 104; ++lba) ASSERT_EQ(dma_host_cdrom_write(0x10000u, sector, 2048, lba), 1);
    const json all = run(R"({"cmd":"cd_read_log"})");
    ASSERT_EQ(all["entries"].size(), 4u);
    EXPECT_EQ(all["entries"][0]["lba"], 100);
    EXPECT_EQ(all["entries"][0]["dest"], "0x00010000");
    EXPECT_EQ(run(R"({"cmd":"cd_read_log","lba_lo":102})")["entries"].size(), 2u);
    const json none = run(R"({"cmd":"cd_read_log","max_entries":0})");
    EXPECT_TRUE(none["entries"].empty());
    EXPECT_EQ(none["total"], 4) << "the header is whole";
    EXPECT_EQ(run(R"({"cmd":"cd_read_log","tail":1})")["entries"][0]["lba"], 103);
}

}  // namespace
