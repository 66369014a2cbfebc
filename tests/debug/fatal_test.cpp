#include "runtime/core/fatal.h"

#include "debug/crash_trace.h"
#include "runtime/interp/dirty_dispatch.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace {

struct FatalExit {
    int status;
};

std::vector<std::string> g_events;

[[noreturn]] void throwing_exit(int status) { throw FatalExit{status}; }
void flush_cards() { g_events.push_back("cards"); }
void flush_other() { g_events.push_back("other"); }

class FatalHaltTest : public ::testing::Test {
protected:
    void SetUp() override {
        psx_fatal_reset_for_test();
        psx_crash_trace_install_fatal_hooks();
        psx_fatal_set_exit_for_test(throwing_exit);
        g_events.clear();
    }
    void TearDown() override {
        psx_fatal_set_exit_for_test(nullptr);
        psx_fatal_reset_for_test();
    }
    Tamarind::test::TempDir dir_;
    Tamarind::test::ScopedCwd cwd_{dir_.path()};
};

TEST_F(FatalHaltTest, FlushesInOrderWritesReportAndExitsWithOne) {
    ASSERT_EQ(psx_fatal_register_flush(flush_cards), 1);
    ASSERT_EQ(psx_fatal_register_flush(flush_other), 1);
    ASSERT_EQ(psx_fatal_register_flush(flush_cards), 1);  // no double registration
    try {
        psx_fatal_halt("bad \"thing\"\n");
        FAIL() << "psx_fatal_halt returned";
    } catch (const FatalExit& e) {
        EXPECT_EQ(e.status, 1);
    }
    EXPECT_EQ(g_events, (std::vector<std::string>{"cards", "other"}));
    ASSERT_NE(psx_fatal_reason(), nullptr);
    EXPECT_STREQ(psx_fatal_reason(), "bad \"thing\"\n");
    std::string report = Tamarind::test::read_file(dir_ / "psx_last_run_report.json");
    const nlohmann::json parsed = nlohmann::json::parse(report);
    EXPECT_EQ(parsed.at("reason"), "bad \"thing\"") << "quotes escaped, line feed dropped: " << report;
}

// Without a listening debug server the stop names its reason on standard
// error before the process ends; a second stop ends at once without a
// second report or a second flush.
TEST_F(FatalHaltTest, WithoutTheServerTheReasonIsNamedAndASecondStopEndsAtOnce) {
    ASSERT_EQ(psx_fatal_register_flush(flush_cards), 1);
    testing::internal::CaptureStderr();
    try {
        psx_fatal_halt("first stop");
        FAIL() << "psx_fatal_halt returned";
    } catch (const FatalExit& e) {
        EXPECT_EQ(e.status, 1);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "FATAL: first stop\n");
    std::filesystem::remove(dir_ / "psx_last_run_report.json");
    testing::internal::CaptureStderr();
    try {
        psx_fatal_halt("second stop");
        FAIL() << "psx_fatal_halt returned";
    } catch (const FatalExit& e) {
        EXPECT_EQ(e.status, 1);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(g_events, std::vector<std::string>{"cards"});
    EXPECT_STREQ(psx_fatal_reason(), "first stop");
    EXPECT_FALSE(std::filesystem::exists(dir_ / "psx_last_run_report.json"));
}

TEST_F(FatalHaltTest, NullTextAndFirstReasonWins) {
    try {
        psx_fatal_halt(nullptr);
    } catch (const FatalExit&) {
    }
    EXPECT_STREQ(psx_fatal_reason(), "(fatal)");
}

// The reason is kept as a copy of the caller's text, at most 1,023 bytes: the
// caller's buffer may be rewritten or gone while the heartbeat reads it.
TEST_F(FatalHaltTest, TheReasonIsACopyOfItsFirst1023Bytes) {
    std::string text(2000, 'r');
    testing::internal::CaptureStderr();
    try {
        psx_fatal_halt(text.c_str());
    } catch (const FatalExit&) {
    }
    const std::string err = testing::internal::GetCapturedStderr();
    text.assign(text.size(), 'x');
    ASSERT_NE(psx_fatal_reason(), nullptr);
    EXPECT_EQ(std::string(psx_fatal_reason()), std::string(1023, 'r'));
    EXPECT_EQ(err, "FATAL: " + std::string(1023, 'r') + "\n");
}

TEST_F(FatalHaltTest, CrashTxtIsOverwritten) {
    ASSERT_EQ(psx_crash_txt_write("first report"), 0);
    ASSERT_EQ(psx_crash_txt_write("second"), 0);
    EXPECT_EQ(Tamarind::test::read_file(dir_ / "psx_crash.txt"), "second\n");
}

// The report replaces whatever stands at its name: a link is not written
// through (its target keeps its bytes) and a pipe nobody reads does not hold
// the stop.
TEST_F(FatalHaltTest, CrashTxtReplacesALinkOrAPipeAtItsName) {
    const auto target = dir_ / "kept.txt";
    {
        std::ofstream(target) << "player's file\n";
    }
    std::filesystem::create_symlink(target, dir_ / "psx_crash.txt");
    ASSERT_EQ(psx_crash_txt_write("through a link"), 0);
    EXPECT_FALSE(std::filesystem::is_symlink(dir_ / "psx_crash.txt"));
    EXPECT_EQ(Tamarind::test::read_file(dir_ / "psx_crash.txt"), "through a link\n");
    EXPECT_EQ(Tamarind::test::read_file(target), "player's file\n");

    std::filesystem::remove(dir_ / "psx_crash.txt");
    ASSERT_EQ(mkfifo((dir_ / "psx_crash.txt").c_str(), 0600), 0);
    // A reader that never reads keeps an open for writing from failing at
    // once, so a write through the pipe would block here.
    const int reader = open((dir_ / "psx_crash.txt").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(psx_crash_txt_write("over a pipe"), 0);
    close(reader);
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(dir_ / "psx_crash.txt")));
    EXPECT_EQ(Tamarind::test::read_file(dir_ / "psx_crash.txt"), "over a pipe\n");
}

}  // namespace

namespace {

TEST(RunReport, InterpreterMissReportIsEmbedded) {
    Tamarind::test::TempDir dir;
    Tamarind::test::ScopedCwd cwd(dir.path());
    for (uint32_t i = 0; i < 40; ++i) {
        g_dirty_ram_pc_table[i] = DirtyPcEntry{0x10000u + 4 * i, 100u - (i % 3), 7, 1, 0, 0, 0};
    }
    psx_crash_trace_dump("report test", nullptr);
    for (uint32_t i = 0; i < 40; ++i) g_dirty_ram_pc_table[i] = DirtyPcEntry{};
    const nlohmann::json report = nlohmann::json::parse(Tamarind::test::read_file(dir / "psx_last_run_report.json"));
    const nlohmann::json& hot = report["interp_detail"]["per_address"]["hottest"];
    ASSERT_EQ(hot.size(), 32u);
    EXPECT_EQ(hot[0]["pc"], "0x00010000");
    EXPECT_EQ(hot[1]["pc"], "0x0001000C") << "equal hits: lower pc first";
    EXPECT_EQ(report["interp_detail"]["per_address"]["by_place"]["text"]["addresses"], 40);
    EXPECT_EQ(report["interp_detail"]["loader_miss"]["kernel"]["rank"], 0);
    EXPECT_EQ(report["reason"], "report test");
    EXPECT_TRUE(report["native_stack"].is_object());
}

}  // namespace

#include "debug/debug_server.h"
#include "debug_reply.h"
#include "runtime/dynamic/segment_miss.h"

namespace {

// The dynamic layer's segment misses as ping, dispatch_stats,
// segment_misses and the run report show them.
TEST(SegmentMisses, CommandsAndTheRunReportReadTheDynamicLayer) {
    Tamarind::test::TempDir dir;
    Tamarind::test::ScopedCwd cwd(dir.path());
    psx_segment_miss_reset();
    psx_segment_miss_record(0x00012340u, 0x80012340u, 0x80010000u, 0x801FFF00u, 5);
    psx_segment_miss_record(0xA0012340u, 0x80012340u, 0x80010004u, 0x801FFF00u, 6);
    psx_segment_miss_record(0x00050000u, 0x80050000u, 0x80010008u, 0x801FFF00u, 7);
    const auto run = [](const char* line) { return Tamarind::test::run_debug_command(line); };
    EXPECT_EQ(run("ping")["segment_miss_total"], 3);
    const nlohmann::json st = run(R"({"cmd":"dispatch_stats"})");
    EXPECT_EQ(st["segment_miss_total"], 3);
    EXPECT_EQ(st["segment_miss_unique"], psx_segment_miss_unique());
    const nlohmann::json tail = run(R"({"cmd":"segment_misses","tail":10})");
    ASSERT_EQ(tail["tail"], 3);
    ASSERT_EQ(tail["entries"].size(), 3u);
    EXPECT_EQ(tail["entries"][0]["pc"], "0x00012340");
    EXPECT_EQ(tail["entries"][2]["frame"], 7);
    const nlohmann::json sum = run(R"({"cmd":"segment_misses"})");
    ASSERT_FALSE(sum["summary"].empty());
    EXPECT_EQ(sum["summary"][0]["home"], "0x80012340");
    EXPECT_EQ(sum["summary"][0]["kind"], "game");

    psx_crash_trace_dump("segment test", nullptr);
    const nlohmann::json report = nlohmann::json::parse(Tamarind::test::read_file(dir / "psx_last_run_report.json"));
    EXPECT_EQ(report["segment_misses"]["total"], 3);
    EXPECT_EQ(report["segment_misses"]["top"], sum["summary"]) << "the report lists the same ranking";
    psx_segment_miss_reset();
}

}  // namespace
