// Frame history, snapshot windows, capture freeze and the access recorder.
#include "debug/debug_server.h"
#include "debug/frame_history.h"
#include "runtime/core/trace_context.h"
#include "psx_memory.h"
#include "runtime/dispatch/runtime_reset.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/sio/sio.h"
#include "runtime/sio/sio_pads.h"

#include <gtest/gtest.h>

#include "debug_reply.h"
#include <nlohmann/json.hpp>

#include <cstdio>
#include <string>

namespace {

using json = nlohmann::json;

json run(const std::string& line) { return Tamarind::test::run_debug_command(line); }

TEST(FrameHistory, RecordsFramesAndSnapshotWindows) {
    debug_frame_history_alloc();
    EXPECT_EQ(run(R"({"cmd":"history"})"), json::parse(R"({"id":0,"ok":true,"count":0,"oldest":0,"newest":0})"));
    EXPECT_EQ(run(R"({"cmd":"set_snapshot","slot":4,"addr":"0x80000100"})")["error"], "invalid slot (0-3)");
    EXPECT_EQ(run(R"({"cmd":"set_snapshot","slot":0,"addr":"0x80000100"})")["addr"], "0x80000100");
    CPUState cpu{};
    debug_server_set_cpu(&cpu);
    s_frame_count = 10;
    for (int i = 0; i < 3; ++i) {
        g_psx_ram[0x100] = static_cast<uint8_t>(0xA0 + i);
        cpu.cop0[12] = 0x400u + static_cast<uint32_t>(i);
        EXPECT_EQ(debug_server_record_frame(), 10u + static_cast<uint64_t>(i));
    }
    debug_server_set_cpu(nullptr);
    EXPECT_EQ(s_frame_count, 13u);
    const json h = run(R"({"cmd":"history"})");
    EXPECT_EQ(h["count"], 13);
    EXPECT_EQ(h["newest"], 12);
    EXPECT_EQ(run(R"({"cmd":"get_frame","frame":11})")["cop0_sr"], "0x00000401");
    EXPECT_EQ(run(R"({"cmd":"get_frame","frame":13})")["error"], "frame not in buffer");
    EXPECT_EQ(run(R"({"cmd":"get_frame","frame":2})")["error"], "frame record mismatch");
    EXPECT_EQ(run(R"({"cmd":"read_frame_ram","frame":12,"addr":"0x80000100","len":1})")["hex"], "a2");
    EXPECT_EQ(run(R"({"cmd":"read_frame_ram","frame":12,"addr":"0x8000017E","len":4})")["error"],
              "address not in any snapshot region for this frame");
    EXPECT_EQ(run(R"({"cmd":"frame_range","start":10,"end":210})")["error"], "max 200 frames per request");
    EXPECT_EQ(run(R"({"cmd":"frame_range","start":10,"end":9})")["frames"].size(), 0u);
    const json range = run(R"({"cmd":"frame_range","start":9,"end":10})");
    EXPECT_EQ(range["frames"][0], json::parse(R"({"frame":9,"available":false})"));
    EXPECT_EQ(range["frames"][1]["sr"], "0x00000400");
    EXPECT_TRUE(run(R"({"cmd":"frame_timeseries","start":9,"end":9})")["ts"][0].is_null());
    EXPECT_EQ(run(R"({"cmd":"first_failure"})")["frame"], -1);
    run(R"({"cmd":"set_snapshot","slot":0,"addr":"0"})");
    EXPECT_EQ(run(R"({"cmd":"get_snapshots"})")["snapshots"][0]["active"], 0);
}

// A frame the history counted but never recorded (a movie frame) is not
// read as frame 0's record from a slot no frame was written to. Without a
// CPU context the frame counter goes on and the history stays empty.
TEST(FrameHistory, ASlotNeverWrittenHoldsNoFrame) {
    debug_frame_history_alloc();
    CPUState* const cpu_before = debug_cpu_ptr;
    const uint64_t frame_before = s_frame_count;
    debug_cpu_ptr = nullptr;
    s_frame_count = 0;
    EXPECT_EQ(debug_server_record_frame(), 0u);
    EXPECT_EQ(s_frame_count, 1u);
    EXPECT_EQ(run(R"({"cmd":"history"})"), json::parse(R"({"id":0,"ok":true,"count":0,"oldest":0,"newest":0})"));
    CPUState cpu{};
    debug_cpu_ptr = &cpu;
    ASSERT_EQ(debug_server_set_fmv_quiet(1), 1) << "PSX_DEBUG_FMV_QUIET must not forbid it";
    s_frame_count = 0;
    EXPECT_EQ(debug_server_record_frame(), 0u);  // counted, not recorded
    debug_server_set_fmv_quiet(0);
    EXPECT_EQ(run(R"({"cmd":"history"})")["count"], 1);
    EXPECT_EQ(run(R"({"cmd":"get_frame","frame":0})")["error"], "frame record mismatch");
    EXPECT_EQ(run(R"({"cmd":"frame_range","start":0,"end":0})")["frames"][0],
              json::parse(R"({"frame":0,"available":false})"));
    EXPECT_EQ(run(R"({"cmd":"first_failure"})")["frame"], -1);
    debug_cpu_ptr = cpu_before;
    s_frame_count = frame_before;
    debug_frame_history_alloc();
}

// A frame counted but not recorded 36,000 frames after a recorded one finds
// that older record in its slot: its window bytes are not answered as its own.
TEST(FrameHistory, ReadFrameRamRefusesASlotHoldingAnotherFrame) {
    debug_frame_history_alloc();
    CPUState* const cpu_before = debug_cpu_ptr;
    const uint64_t frame_before = s_frame_count;
    const uint8_t ram_before = g_psx_ram[0x100];
    ASSERT_EQ(run(R"({"cmd":"set_snapshot","slot":0,"addr":"0x80000100"})")["ok"], true);
    CPUState cpu{};
    debug_cpu_ptr = &cpu;
    g_psx_ram[0x100] = 0x5A;
    s_frame_count = 5;
    EXPECT_EQ(debug_server_record_frame(), 5u);
    EXPECT_EQ(run(R"({"cmd":"read_frame_ram","frame":5,"addr":"0x80000100"})")["hex"], "5a");
    ASSERT_EQ(debug_server_set_fmv_quiet(1), 1);
    s_frame_count = 36005;
    EXPECT_EQ(debug_server_record_frame(), 36005u);  // a movie frame: counted, not recorded
    debug_server_set_fmv_quiet(0);
    EXPECT_EQ(run(R"({"cmd":"read_frame_ram","frame":36005,"addr":"0x80000100"})")["error"], "frame record mismatch");
    EXPECT_EQ(run(R"({"cmd":"get_frame","frame":36005})")["error"], "frame record mismatch");
    run(R"({"cmd":"set_snapshot","slot":0,"addr":"0"})");
    g_psx_ram[0x100] = ram_before;
    debug_cpu_ptr = cpu_before;
    s_frame_count = frame_before;
    debug_frame_history_alloc();
}

// A range may span 200 frames and no more, and one that ends at the
// largest frame number a request can name ends there.
TEST(FrameHistory, ARangeHoldsAtMost200FramesAndEndsAtItsEnd) {
    debug_frame_history_alloc();
    for (const char* cmd : {"frame_range", "frame_timeseries"}) {
        const std::string key = std::string(cmd) == "frame_range" ? "frames" : "ts";
        const std::string head = std::string(R"({"cmd":")") + cmd + "\",";
        EXPECT_EQ(run(head + R"("start":10,"end":209})")[key].size(), 200u) << cmd;
        EXPECT_EQ(run(head + R"("start":10,"end":210})")["error"], "max 200 frames per request") << cmd;
        const json top = run(head + R"("start":2147483646,"end":2147483647})");
        ASSERT_EQ(top[key].size(), 2u) << cmd << " " << top.dump().substr(0, 200);
        if (key == "frames") EXPECT_EQ(top[key][1], json::parse(R"({"frame":2147483647,"available":false})"));
        else EXPECT_TRUE(top[key][1].is_null());
    }
}

TEST(FrameHistory, RecordsTheSerialPortWords) {
    psx_runtime_reset_all();  // the bus wired to the devices
    debug_frame_history_alloc();
    psx_write_half(0x1F80104Au, 0x0002);  // DTR on: a control word that reads back
    ASSERT_NE(sio_peek_ctrl(), 0u);
    CPUState cpu{};
    debug_server_set_cpu(&cpu);
    const uint64_t frame = debug_server_record_frame();
    debug_server_set_cpu(nullptr);
    const json f = run(R"({"cmd":"get_frame","frame":)" + std::to_string(frame) + "}");
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", sio_peek_ctrl());
    EXPECT_EQ(f["sio_ctrl"], text);
    std::snprintf(text, sizeof text, "0x%04X", sio_peek_stat());
    EXPECT_EQ(f["sio_stat"], text);
    std::snprintf(text, sizeof text, "0x%04X", sio_get_pad_buttons() & 0xFFFFu);
    EXPECT_EQ(f["pad_buttons"], text);
}

TEST(FrameHistory, CaptureFreezeAndRecorderArming) {
    debug_frame_history_alloc();
    s_frame_count = 990;
    EXPECT_EQ(run(R"({"cmd":"capture_freeze","frame":0})")["frozen"], 0);
    EXPECT_EQ(run(R"({"cmd":"capture_freeze","frame":900})")["frozen"], 1);
    run(R"({"cmd":"capture_freeze","frame":0})");
    const json armed = run(R"({"cmd":"record_frame","frame":1000})");
    EXPECT_EQ(armed["armed_frame"], 1000);
    EXPECT_EQ(armed["cur_frame"], 990);
    EXPECT_EQ(run(R"({"cmd":"record_frame"})")["armed_frame"], -1);
    EXPECT_EQ(run(R"({"cmd":"record_frame_dump","count":0})")["entries"].size(), 0u);
    EXPECT_EQ(run(R"({"cmd":"record_reads_dump"})")["total"], 0);
}

}  // namespace

namespace {

TEST(CaptureMark, MarksOnceAndReleases) {
    EXPECT_EQ(run(R"({"cmd":"capture_mark","op":""})")["error"], "op must be status|mark|release");
    EXPECT_EQ(run(R"({"cmd":"capture_mark"})")["frozen"], 0);
    s_frame_count = 77;
    const json first = run(R"({"cmd":"capture_mark","op":"mark"})");
    s_frame_count = 80;
    const json second = run(R"({"cmd":"capture_mark","op":"mark"})");
    EXPECT_EQ(second["count"], first["count"]) << "a held mark is not taken again";
    EXPECT_EQ(second["mark_frame"], 77);
    EXPECT_EQ(second["wide_path"], "capture_mark_77_wide.png");
    EXPECT_EQ(second["wide_ok"], 0);
    EXPECT_EQ(run(R"({"cmd":"capture_mark","op":"release"})")["frozen"], 0);
}

}  // namespace
