// GPU inspection, screenshot, video and presentation-ring commands under the
// software renderer: their replies, limits and refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <malloc.h>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <stb_image.h>

#include "debug/commands/debug_commands.h"
#include "debug/debug_hooks.h"
#include "debug/debug_reply.h"
#include "debug/debug_request.h"
#include "debug/frame_history.h"
#include "debug/host_controls.h"
#include "debug/host_frame_reports.h"
#include "debug/input_override.h"
#include "debug/video_telemetry.h"
#include "host/video/video_settings.h"
#include "host/video/widescreen_projection.h"
#include "runtime/dispatch/runtime_reset.h"
#include "runtime/gpu/present/gl_presentation.h"
#include "runtime/gpu/gl/gl_renderer.h"
#include "runtime/gpu/gl/gl_renderer_state.h"
#include "runtime/gpu/gl/gl_renderer_switches.h"
#include "runtime/gpu/gpu_display.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/gpu/gpu_control.h"
#include "runtime/gpu/gpu_render.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/gpu/gpu_timeline.h"
#include "runtime/gpu/widescreen/gpu_ws.h"
#include "runtime/gpu/widescreen/gpu_ws_adaptive.h"
#include "runtime/gpu/widescreen/gpu_ws_command.h"
#include "runtime/gpu/widescreen/gpu_ws_config.h"
#include "runtime/gpu/widescreen/gpu_ws_tags.h"
#include "runtime/gpu/present/png_writer.h"
#include "runtime/gpu/sw_renderer.h"
#include "tests/support/file_size_limit.h"
#include "support/wide_gameplay.h"
#include "support/temp_dir.h"

namespace {

using nlohmann::json;
using Tamarind::test::run_debug_command;

void show_320x240() {
    gpu_write_gp1(0x03000000u);                            // display on
    gpu_write_gp1(0x08000001u);                            // 320 wide, 240 lines
    gpu_write_gp1(0x06000000u | 0x260u | (0xC60u << 12));  // 2560 dot clocks
    gpu_write_gp1(0x07000000u | 16u | (256u << 10));       // 240 lines
}

class GpuCommands : public ::testing::Test {
protected:
    void SetUp() override {
        psx_runtime_reset_all();
        gpu_init();
        gr_set_backend(0);
        debug_display_ring_forget_for_test();
    }
    void TearDown() override {
        debug_display_ring_forget_for_test();
        psx_runtime_reset_all();
    }
};

TEST_F(GpuCommands, TimelineWindowAndRefusal) {
    json r = run_debug_command(R"({"cmd":"gpu_timeline"})");
    EXPECT_EQ(r["total"], 0);
    EXPECT_EQ(r["frames"], json::array({0, 0}));
    EXPECT_EQ(r["events"], json::array());
    EXPECT_EQ(run_debug_command(R"({"cmd":"gpu_timeline","from":9,"to":8})")["error"], "to < from");
    // The window before the lowest frame there is starts at 0, past it.
    EXPECT_EQ(run_debug_command(R"({"cmd":"gpu_timeline","to":-9223372036854775808})")["error"], "to < from");
    for (uint64_t f = 0; f < 20; ++f) {
        s_frame_count = f;
        gpu_timeline_note(1, static_cast<uint32_t>(f), 0);
        gpu_timeline_note(42, 7, 8);
    }
    r = run_debug_command(R"({"cmd":"gpu_timeline"})");  // the newest frame and the 7 before it
    EXPECT_EQ(r["total"], 40);
    EXPECT_EQ(r["frames"], json::array({0, 19}));
    ASSERT_EQ(r["events"].size(), 16u);
    EXPECT_EQ(r["events"][0][0], 24);
    EXPECT_EQ(r["events"][0][2], 12);
    EXPECT_EQ(r["events"][0][3], "vblank");
    EXPECT_EQ(r["events"][1][3], "?");
    EXPECT_EQ(r["truncated"], false);
    r = run_debug_command(R"({"cmd":"gpu_timeline","from":-5,"to":1})");
    EXPECT_EQ(r["events"].size(), 4u);
    for (int i = 0; i < 5000; ++i) gpu_timeline_note(9, 0, 0);
    r = run_debug_command(R"({"cmd":"gpu_timeline","from":0,"to":100})");
    EXPECT_EQ(r["events"].size(), 4096u);
    EXPECT_EQ(r["truncated"], true);
    // A list that reached its limit says so, also when no event was left out.
    for (const auto& [events, truncated] : {std::pair{4095, false}, {4096, true}, {4097, true}}) {
        gpu_timeline_reset();
        for (int i = 0; i < events; ++i) gpu_timeline_note(9, 0, 0);
        r = run_debug_command(R"({"cmd":"gpu_timeline","from":0,"to":1000000})");
        EXPECT_EQ(r["events"].size(), static_cast<size_t>(std::min(events, 4096))) << events;
        EXPECT_EQ(r["truncated"], truncated) << events;
    }
}

// The batching sites fill the reply up to 8,127 characters before its
// closing brackets: an entry is left out only when it would pass them.
TEST_F(GpuCommands, BatchSitesFillTheReplyUpToItsLimit) {
    BatchSite saved[2][128];
    std::memcpy(saved, glrender::s_batch_sites, sizeof saved);
    for (auto& table : glrender::s_batch_sites) {
        for (BatchSite& site : table) site = {INT32_MIN, UINT64_MAX};  // the longest entry there is
    }
    Tamarind::test::run_debug_command(R"({"cmd":"batch_sites","id":1})");
    const std::string text = debug_server_reply_text();
    std::memcpy(glrender::s_batch_sites, saved, sizeof saved);
    const json r = json::parse(text);
    EXPECT_EQ(r["tex"].size(), 128u);
    ASSERT_GT(r["flat"].size(), 0u);
    EXPECT_LT(r["flat"].size(), 128u);
    const std::string entry = ",[-2147483648,18446744073709551615]";
    const size_t end = text.rfind("]}");
    ASSERT_NE(end, std::string::npos);
    EXPECT_LE(end, 8127u) << "within the limit";
    EXPECT_GT(end + entry.size(), 8127u) << "one more entry would still have fitted";
}

TEST_F(GpuCommands, OpcodesPeeksAndTheSoftwareRenderer) {
    EXPECT_EQ(run_debug_command(R"({"cmd":"gpu_opcodes"})")["opcodes"], json::object());
    gpu_write_gp0(0xE1000000u);
    gpu_write_gp0(0xE1000000u);
    EXPECT_EQ(run_debug_command(R"({"cmd":"gpu_opcodes"})")["opcodes"], json({{"0xE1", 2}}));
    {
        // Every opcode counted with a ten-digit count: the reply keeps to its
        // 4,096-byte line, the opcodes that fit in opcode order.
        uint32_t saved[256];
        std::memcpy(saved, gp0_opcode_count, sizeof saved);
        for (uint32_t& n : gp0_opcode_count) n = 4000000000u;
        Tamarind::test::run_debug_command(R"({"cmd":"gpu_opcodes","id":3})");
        const std::string text = debug_server_reply_text();
        std::memcpy(gp0_opcode_count, saved, sizeof saved);
        EXPECT_LE(text.size(), 4096u) << "with its line feed";
        const json all = json::parse(text);
        ASSERT_LT(all["opcodes"].size(), 256u);
        EXPECT_GT(all["opcodes"].size(), 200u);
        EXPECT_TRUE(all["opcodes"].contains("0x00"));
        EXPECT_FALSE(all["opcodes"].contains("0xFF"));
    }
    const json peek = run_debug_command(R"({"cmd":"vram_peek","x":1020,"w":0,"h":500})");
    EXPECT_EQ(peek["w"], 1);
    EXPECT_EQ(peek["h"], 128);
    EXPECT_EQ(peek["hex"].get<std::string>().size(), 4u * 128u);
    {
        // A corner at the ends of the integer range reads zeros past them
        // and VRAM where the rectangle reaches it.
        const uint16_t saved = vram[5 * 1024];
        vram[5 * 1024] = 0x7C1F;
        const json far = run_debug_command(R"({"cmd":"vram_peek","x":2147483647,"y":2147483647,"w":3,"h":2})");
        const json left = run_debug_command(R"({"cmd":"vram_peek","x":-1,"y":5,"w":2})");
        const json low = run_debug_command(R"({"cmd":"vram_peek","x":-2147483648,"y":5,"w":128})");
        // A corner past the integer range stands at its end: not its low
        // bits, which name the word at (0, 5).
        const json past = run_debug_command(R"({"cmd":"vram_peek","x":4294967296,"y":-4294967291,"w":2})");
        vram[5 * 1024] = saved;
        EXPECT_EQ(past["x"], 2147483647);
        EXPECT_EQ(past["y"], -2147483648LL);
        EXPECT_EQ(past["hex"], "00000000");
        EXPECT_EQ(far["x"], 2147483647);
        EXPECT_EQ(far["hex"], std::string(24, '0'));
        EXPECT_EQ(left["hex"], "00007c1f");
        EXPECT_EQ(low["hex"], std::string(512, '0'));
    }
    EXPECT_EQ(run_debug_command(R"({"cmd":"gl_vram_diff"})")["error"], "GL pipeline inactive");
    EXPECT_EQ(run_debug_command(R"({"cmd":"gl_fbo_peek"})")["error"], "GL pipeline inactive or rect out of range");
    EXPECT_EQ(run_debug_command(R"({"cmd":"dynres_check"})")["error"], "need seq");
    EXPECT_EQ(run_debug_command(R"({"cmd":"dynres_check","seq":"4,2,4"})")["error"],
              "runtime scale steps are not available");
    const json ring = run_debug_command(R"({"cmd":"gpu_ring_stats"})");
    EXPECT_EQ(ring["max_words"], 12);
    EXPECT_EQ(ring["capacity"], 0);
    EXPECT_EQ(run_debug_command(R"({"cmd":"gpu_frame_dump"})")["error"], "missing frame");
    EXPECT_EQ(run_debug_command(R"({"cmd":"gpu_frame_dump","frame":3})")["entries"], json::array());
    EXPECT_EQ(run_debug_command(R"({"cmd":"frame_gen"})")["retired"], true);
    EXPECT_EQ(run_debug_command(R"({"cmd":"vk_perf"})")["vk_perf"], json::array());
    EXPECT_EQ(run_debug_command(R"({"cmd":"hd_textures","dump":2})")["error"], "replacements and dump must be 0 or 1");
    EXPECT_EQ(run_debug_command(R"({"cmd":"hd_textures"})")["backend"], "software");
    EXPECT_EQ(run_debug_command(R"({"cmd":"hd_uploads"})")["uploads"], json::array());
}

TEST_F(GpuCommands, ScreenshotWritesTheDisplayedAreaInTheDiagnosticsFolder) {
    Tamarind::test::TempDir dir;
    Tamarind::test::ScopedCwd cwd(dir.path());
    show_320x240();
    GpuDisplayInfo info{};
    gpu_get_display_info(&info);
    ASSERT_EQ(info.width, 320u);
    ASSERT_EQ(info.height, 240u);
    const json r = run_debug_command(R"({"cmd":"screenshot"})");
    ASSERT_EQ(r["ok"], true) << r.dump();
    EXPECT_EQ(r["path"], "psx_screenshot.png");
    EXPECT_EQ(r["width"], 320);
    EXPECT_EQ(r["height"], 240);
    EXPECT_EQ(std::filesystem::file_size(dir / "psx_screenshot.png"), png_file_size(320, 240));
    const json hires = run_debug_command(R"({"cmd":"screenshot_hires"})");
    ASSERT_EQ(hires["ok"], true) << hires.dump();
    EXPECT_EQ(hires["scale"], 1);
    EXPECT_EQ(hires["width"], 320);
    EXPECT_EQ(std::filesystem::file_size(dir / "psx_screenshot_hires.png"), png_file_size(320, 240));
    // A name the diagnostics folder refuses is answered with the reason.
    EXPECT_EQ(run_debug_command(R"({"cmd":"screenshot_file","path":"sub/x.png"})")["error"], "file name must be a bare name without a folder part");
    EXPECT_EQ(run_debug_command(R"({"cmd":"screenshot","path":"../x.png"})")["error"], "file name must be a bare name without a folder part");
    EXPECT_FALSE(std::filesystem::exists(dir.path().parent_path() / "x.png"));
    const json band = run_debug_command(R"({"cmd":"dump_buffer","y":400,"path":"band.png"})");
    EXPECT_EQ(band["y"], 400);
    EXPECT_EQ(std::filesystem::file_size(dir / "band.png"), png_file_size(512, 240));
    gpu_write_gp1(0x03000001u);
    EXPECT_EQ(run_debug_command(R"({"cmd":"screenshot_file"})")["error"], "display disabled");
}

TEST_F(GpuCommands, PresentRingsReadTheNewest) {
    host_frame_reports_reset();
    json r = run_debug_command(R"({"cmd":"present_ring"})");
    EXPECT_EQ(r["total"], 0);
    EXPECT_EQ(r["events"], json::array());
    for (int i = 0; i < 5000; ++i) {
        s_frame_count = static_cast<uint64_t>(i);
        present_ring_commit(i % 5, 320, 240, 320);
    }
    r = run_debug_command(R"({"cmd":"present_ring","n":100000})");
    EXPECT_EQ(r["total"], 5000);
    ASSERT_EQ(r["events"].size(), 4096u);
    EXPECT_EQ(r["events"][0][0], 5000 - 4096);
    EXPECT_EQ(r["events"][4095][0], 4999);
    EXPECT_EQ(r["events"][4095][2], "?");  // kind 4
    EXPECT_EQ(r["events"][4094][2], "canonical");
    EXPECT_EQ(r["events"][4095].size(), 14u);
    r = run_debug_command(R"({"cmd":"present_ring","n":0})");
    ASSERT_EQ(r["events"].size(), 1u);
    EXPECT_EQ(r["events"][0][0], 4999);
    const json coh = run_debug_command(R"({"cmd":"gl_coh_ring","n":100000,"frame_min":5})");
    EXPECT_EQ(coh["events"], json::array());
    EXPECT_EQ(run_debug_command(R"({"cmd":"gl_present_ring"})")["events"], json::array());
    host_frame_reports_reset();
}

// Each column of a present_ring event holds the value gpu_state reports
// under the same key when the present was recorded, in the reply's order:
// presented width, display width, presented height, then the widescreen
// values.
TEST_F(GpuCommands, PresentRingColumnsAreTheWidescreenRecordsAtThePresent) {
    host_frame_reports_reset();
    show_320x240();
    const uint64_t saved_frame = s_frame_count;
    const int saved_ovh = ws_ovh_prev;
    {
        Tamarind::test::WideGameplay gameplay;
        Tamarind::test::SixteenByNineDrawing wide;
        ws_ovh_prev = 77;
        s_frame_count = ws_last_tag_stamp() + 9;
        present_ring_commit(2, 320, 240, 426);
        const json ws = run_debug_command(R"({"cmd":"gpu_state"})")["ws"];
        const json e = run_debug_command(R"({"cmd":"present_ring","n":1})")["events"].at(0);
        ASSERT_EQ(e.size(), 14u);
        EXPECT_EQ(e[1], ws["cur_frame"].get<uint64_t>() & 0xFFFFFFFFu);
        EXPECT_EQ(e[2], "wide");
        EXPECT_EQ(e[3], 426) << "presented width";
        EXPECT_EQ(e[4], 320) << "display width";
        EXPECT_EQ(e[5], 240) << "presented height";
        EXPECT_EQ(e[6], ws["game_mode"]);
        EXPECT_EQ(e[6], 1) << "gameplay: the game shows its world, whatever the mode's number (2)";
        EXPECT_EQ(e[7], ws["present_native_43"]);
        EXPECT_EQ(e[7], 0);
        EXPECT_EQ(e[8], 0);
        EXPECT_EQ(e[9], ws["cur_frame"].get<int64_t>() - ws["last_tag_frame"].get<int64_t>());
        EXPECT_EQ(e[9], 9);
        EXPECT_EQ(e[10], ws["nw_extra"]);
        EXPECT_GT(e[10].get<int>(), 0);
        EXPECT_EQ(e[11], ws["gte_verts"]);
        EXPECT_EQ(e[12], ws["ovh_prims"]);
        EXPECT_EQ(e[12], 77);
        EXPECT_EQ(e[13], ws["backdrop"]["veto"]);
    }
    ws_ovh_prev = saved_ovh;
    s_frame_count = saved_frame;
    host_frame_reports_reset();
}

}  // namespace

namespace {

TEST_F(GpuCommands, RendererOptionsReportAndSet) {
    const json before = run_debug_command(R"({"cmd":"texture_lod"})");
    const int mode = before["mode"];
    json r = run_debug_command(R"({"cmd":"texture_lod","aniso":32})");
    EXPECT_EQ(r["mode"], mode);
    EXPECT_EQ(r["aniso"], 16);
    r = run_debug_command(R"({"cmd":"texture_lod","aniso":0})");
    EXPECT_EQ(r["aniso"], 1);
    for (int on : {1, 0}) {
        const std::string line = R"({"cmd":"accurate_blending","on":)" + std::to_string(on) + "}";
        EXPECT_EQ(run_debug_command(line)["on"], on);
        EXPECT_EQ(run_debug_command(R"({"cmd":"accurate_blending","on":-1})")["on"], on);
    }
    r = run_debug_command(R"({"cmd":"bloom","strength": 1.25,"threshold":0.5,"time":3})");
    EXPECT_NEAR(r["strength"].get<double>(), 1.25, 1e-6);
    EXPECT_NEAR(r["threshold"].get<double>(), 0.5, 1e-6);
    r = run_debug_command(R"({"cmd":"bloom","strength":7})");  // outside 0..2: kept
    EXPECT_NEAR(r["strength"].get<double>(), 1.25, 1e-6);
    // A threshold past a float's range is no threshold: kept, and the reply
    // stays JSON (an infinite one would be written "inf").
    for (const char* big : {"1e300", "-1e300", "3.5e38"}) {
        r = run_debug_command(std::string(R"({"cmd":"bloom","threshold":)") + big + "}");
        ASSERT_TRUE(r.contains("threshold")) << big << " " << r.dump();
        EXPECT_NEAR(r["threshold"].get<double>(), 0.5, 1e-6) << big;
        // Over the socket such a line is refused before any command runs.
        EXPECT_EQ(debug_request_line_error(std::string(R"({"cmd":"bloom","threshold":)") + big + "}"),
                  "\"threshold\" is out of range")
            << big;
    }
    EXPECT_TRUE(run_debug_command(R"({"cmd":"post_aa"})").contains("passes"));
    EXPECT_TRUE(run_debug_command(R"({"cmd":"fmv_chroma"})").contains("frames"));
    EXPECT_EQ(run_debug_command(R"({"cmd":"render_thread"})")["ok"], true);
    gl_renderer_post_settings_reset();
    gl_renderer_set_accurate_blending(0);
}

TEST_F(GpuCommands, DitheringAndTextureWindowBatchingReachTheRenderer) {
    struct Case {
        int asked, held;
    };
    // Only 1 and 2 are modes; anything else is off. -1 only reads.
    for (const Case c : {Case{2, 2}, Case{-1, 2}, Case{1, 1}, Case{3, 0}, Case{2, 2}, Case{0, 0}}) {
        const std::string line = R"({"cmd":"dithering","mode":)" + std::to_string(c.asked) + "}";
        EXPECT_EQ(run_debug_command(line)["mode"], c.held) << c.asked;
        EXPECT_EQ(gl_renderer_dithering(), c.held) << c.asked;
    }
    const int batching = gl_renderer_get_texture_window_batching();
    EXPECT_EQ(run_debug_command(R"({"cmd":"gl_texwin_batch","on":5})")["on"], 1);
    EXPECT_EQ(run_debug_command(R"({"cmd":"gl_texwin_batch"})")["on"], 1);
    EXPECT_EQ(run_debug_command(R"({"cmd":"gl_texwin_batch","on":0})")["on"], 0);
    EXPECT_EQ(gl_renderer_get_texture_window_batching(), 0);
    gl_renderer_set_texture_window_batching(batching);
}

TEST_F(GpuCommands, PostShaderTakesOnlyBareNamesInTheDiagnosticsFolder) {
    Tamarind::test::TempDir dir;
    Tamarind::test::ScopedCwd cwd(dir.path());
    for (const char* path : {"../evil.pfx", "sub/evil.pfx", "/etc/passwd", ".."}) {
        const json r = run_debug_command(json({{"cmd", "post_shader"}, {"path", path}}).dump());
        EXPECT_EQ(r["ok"], false) << path;
        EXPECT_TRUE(r["error"].get<std::string>().find("bare name") != std::string::npos) << r.dump();
    }
    json r = run_debug_command(R"({"cmd":"post_shader","path":"missing.pfx"})");
    ASSERT_EQ(r["ok"], true) << r.dump();
    EXPECT_EQ(r["loaded"], 0);
    EXPECT_EQ(r["path"], "./missing.pfx");
    EXPECT_TRUE(r["uniforms"].is_object());
    r = run_debug_command(R"({"cmd":"post_shader","path":""})");  // no preset
    EXPECT_EQ(r["loaded"], 0);
    EXPECT_EQ(r["path"], "");
    gl_renderer_post_settings_reset();
}

TEST_F(GpuCommands, FramePerfNeedsTimedFramesAndPerfReportsTheCadence) {
    EXPECT_EQ(run_debug_command(R"({"cmd":"frame_perf"})")["error"],
              "no frame_perf samples (GL timer queries unavailable, or no GL frames yet)");
    psx_video_telemetry_reset_for_test();
    for (uint64_t i = 0; i < 11; ++i) psx_video_telemetry_present_at(1, 1000000 + i * 16667);
    json r = run_debug_command(R"({"cmd":"perf","window_ms":0})");
    ASSERT_EQ(r["ok"], true) << r.dump();
    EXPECT_EQ(r["measurement"], "host_api_completion");
    EXPECT_EQ(r["swaps"], 10);
    EXPECT_NEAR(r["fps"].get<double>(), 60.0, 0.1);
    r = run_debug_command(R"({"cmd":"perf","reset":1})");
    EXPECT_EQ(run_debug_command(R"({"cmd":"perf"})")["swaps"], 0);
    psx_video_telemetry_reset_for_test();
}

}  // namespace

namespace {

TEST_F(GpuCommands, CaptureMarkFreezesTheTimeline) {
    gpu_timeline_note(1, 0, 0);
    run_debug_command(R"({"cmd":"capture_mark","op":"mark"})");
    gpu_timeline_note(1, 0, 0);
    EXPECT_EQ(run_debug_command(R"({"cmd":"gpu_timeline"})")["total"], 1);
    run_debug_command(R"({"cmd":"capture_mark","op":"release"})");
    gpu_timeline_note(1, 0, 0);
    EXPECT_EQ(run_debug_command(R"({"cmd":"gpu_timeline"})")["total"], 2);
}

}  // namespace

namespace {

// A run without the debug server listening, a player's, copies nothing into
// the ring: the copy is made for the server's commands alone.
TEST_F(GpuCommands, DisplayRingRecordsOnlyWhileTheServerListens) {
    show_320x240();
    for (const bool listens : {false, true}) {
        debug_display_ring_record_without_server_for_test(listens ? 1 : 0);
        const uint64_t frame = listens ? 3002 : 3001;
        s_frame_count = frame;
        debug_server_record_display_frame();
        const json st = run_debug_command(R"({"cmd":"display_ring_stats"})");
        EXPECT_EQ(st["newest_frame"] == frame, listens) << st.dump();
    }
    debug_display_ring_record_without_server_for_test(0);
}

TEST_F(GpuCommands, DisplayRingSlotsAsPictureAndRawVram) {
    Tamarind::test::TempDir dir;
    Tamarind::test::ScopedCwd cwd(dir.path());
    show_320x240();
    s_frame_count = 1005;
    debug_display_ring_record_without_server_for_test(1);
    debug_server_record_display_frame();
    debug_display_ring_record_without_server_for_test(0);
    const json st = run_debug_command(R"({"cmd":"display_ring_stats"})");
    EXPECT_EQ(st["capacity"], 64);
    EXPECT_GE(st["valid"], 1);
    EXPECT_EQ(st["newest_frame"], 1005);
    const json got = run_debug_command(R"({"cmd":"display_ring_get","frame":1005,"path":"slot.png"})");
    ASSERT_EQ(got["ok"], true) << got.dump();
    EXPECT_EQ(got["width"], 320);
    EXPECT_EQ(got["height"], 240);
    EXPECT_EQ(got["depth24"], 0);
    EXPECT_EQ(std::filesystem::file_size(dir / "slot.png"), png_file_size(320, 240));
    const json aux = run_debug_command(R"({"cmd":"display_ring_aux","frame":1005,"path":"slot.raw"})");
    EXPECT_EQ(aux["vram_words"], 524288);
    EXPECT_EQ(std::filesystem::file_size(dir / "slot.raw"), 1048576u);
    struct Case {
        const char* line;
        const char* error;
    } cases[] = {
        {R"({"cmd":"display_ring_get","path":"a.png"})", "missing frame"},
        {R"({"cmd":"display_ring_get","frame":1005})", "missing path"},
        {R"({"cmd":"display_ring_get","frame":941,"path":"a.png"})", "frame not in display ring"},
        {R"({"cmd":"display_ring_aux","frame":1069,"path":"a.raw"})", "frame not in display ring"},
    };
    for (const Case& c : cases) EXPECT_EQ(run_debug_command(c.line)["error"], c.error) << c.line;
    EXPECT_EQ(run_debug_command(R"({"cmd":"display_ring_aux","frame":1005,"path":"../a.raw"})")["error"],
              "file name must be a bare name without a folder part");
    EXPECT_EQ(run_debug_command(R"({"cmd":"display_ring_get","frame":1005,"path":"a/b.png"})")["error"],
              "file name must be a bare name without a folder part");
}

// A raw VRAM copy the disk does not take is refused with the system's
// reason, as a picture is, and leaves no file.
TEST_F(GpuCommands, ARawSlotTheDiskDoesNotTakeSaysWhy) {
    Tamarind::test::TempDir dir;
    Tamarind::test::ScopedCwd cwd(dir.path());
    show_320x240();
    s_frame_count = 1006;
    debug_display_ring_record_without_server_for_test(1);
    debug_server_record_display_frame();
    debug_display_ring_record_without_server_for_test(0);
    json aux;
    ASSERT_TRUE(Tamarind::test::with_file_size_limit(4096, [&] {
        aux = run_debug_command(R"({"cmd":"display_ring_aux","frame":1006,"path":"big.raw"})");
    }));
    EXPECT_EQ(aux.value("error", ""), "write failed: File too large") << aux.dump();
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) ADD_FAILURE() << "left: " << e.path();
}

}  // namespace

namespace {

struct FakeVideo {
    int on = 0;
    float strength = 0.25f;
    int forced = 0;
};
FakeVideo g_video;

int fake_set_scanlines(int on, float strength) {
    g_video.on = on;
    if (strength >= 0.0f && strength <= 1.0f) g_video.strength = strength;
    return 1;
}
int fake_scanlines(float* strength) {
    *strength = g_video.strength;
    return g_video.on;
}
int fake_force(int level) {
    g_video.forced = level;
    return level > 0 ? level : 2;
}
void fake_status(char* buffer, int size) { std::snprintf(buffer, static_cast<size_t>(size), "\"enabled\":1,"); }

TEST(VideoCommands, HostVideoThroughTheHostControls) {
    const DebugHostControls saved = debug_host_controls();  // other tests' host
    debug_set_host_controls(nullptr);
    EXPECT_EQ(run_debug_command(R"({"cmd":"dynres_force","scale":2})")["error"], "dynamic resolution is not on");
    EXPECT_EQ(run_debug_command(R"({"cmd":"dynres"})").size(), 2u);  // id and ok only
    DebugHostControls c{};
    c.set_scanlines = fake_set_scanlines;
    c.scanlines = fake_scanlines;
    c.dynres_force = fake_force;
    c.dynres_status_json = fake_status;
    debug_set_host_controls(&c);
    g_video = FakeVideo{};
    EXPECT_EQ(run_debug_command(R"({"cmd":"dynres_force"})")["error"], "need scale (0 releases)");
    json r = run_debug_command(R"({"cmd":"dynres_force","scale":0})");
    EXPECT_EQ(r["forced"], 0);
    EXPECT_EQ(r["level"], 2);
    EXPECT_EQ(run_debug_command(R"({"cmd":"dynres_force","scale":3})")["forced"], 1);
    EXPECT_EQ(g_video.forced, 3);
    EXPECT_EQ(run_debug_command(R"({"cmd":"dynres"})")["enabled"], 1);
    r = run_debug_command(R"({"cmd":"scanline","on":1,"pct":150})");  // out of range: the strength stays
    EXPECT_EQ(r["scanlines"], 1);
    EXPECT_EQ(r["strength_pct"], 25);
    r = run_debug_command(R"({"cmd":"scanline","pct":60})");
    EXPECT_EQ(r["scanlines"], 1);
    EXPECT_EQ(r["strength_pct"], 60);
    EXPECT_EQ(run_debug_command(R"({"cmd":"scanline","on":0})")["scanlines"], 0);
    debug_set_host_controls(&saved);
}

}  // namespace

namespace {

std::string g_shot_name;
int fake_shot(const char* name) {
    g_shot_name = name;
    return std::string(name).find('/') == std::string::npos;
}
unsigned fake_seq() { return 41; }
int fake_ok() { return 1; }
const uint32_t kOsd[2] = {0xFF102030u, 0xFFA0B0C0u};
int fake_osd(const uint32_t** pixels, int* w, int* h) {
    *pixels = kOsd;
    *w = 2;
    *h = 1;
    return 1;
}

TEST(VideoCommands, PresentShotsAndTheOsdImage) {
    Tamarind::test::TempDir dir;
    Tamarind::test::ScopedCwd cwd(dir.path());
    const DebugHostControls saved = debug_host_controls();
    debug_set_host_controls(nullptr);
    EXPECT_EQ(run_debug_command(R"({"cmd":"present_shot"})")["error"],
              "present_shot unavailable (headless, or the Vulkan backend which has no present readback)");
    EXPECT_EQ(run_debug_command(R"({"cmd":"host_osd_shot","path":"osd.png"})")["error"], "no host OSD text image");
    DebugHostControls c{};
    c.present_shot_request = fake_shot;
    c.present_shot_seq = fake_seq;
    c.present_shot_ok = fake_ok;
    c.osd_image = fake_osd;
    debug_set_host_controls(&c);
    json r = run_debug_command(R"({"cmd":"present_shot"})");
    EXPECT_EQ(r["path"], "psx_present_shot.png");
    EXPECT_EQ(r["staged"], true);
    EXPECT_EQ(r["seq"], 41);
    EXPECT_EQ(g_shot_name, "psx_present_shot.png");
    EXPECT_EQ(run_debug_command(R"({"cmd":"present_shot","path":"a/b.png"})")["ok"], false);
    r = run_debug_command(R"({"cmd":"present_shot_seq"})");
    EXPECT_EQ(r["seq"], 41);
    EXPECT_EQ(r["wrote"], 1);
    EXPECT_EQ(run_debug_command(R"({"cmd":"host_osd_shot"})")["error"], "need path");
    r = run_debug_command(R"({"cmd":"host_osd_shot","path":"osd.png"})");
    EXPECT_EQ(r["width"], 2);
    EXPECT_EQ(r["height"], 1);
    EXPECT_EQ(std::filesystem::file_size(dir / "osd.png"), png_file_size(2, 1));
    EXPECT_EQ(run_debug_command(R"({"cmd":"host_osd_shot","path":"../osd.png"})")["error"], "png write failed");
    debug_set_host_controls(&saved);
}

}  // namespace

namespace {

TEST_F(GpuCommands, GpuStateShowsTheDisplayDrawingAreaAndCounters) {
    show_320x240();
    const json before = run_debug_command(R"({"cmd":"gpu_state"})");
    gpu_write_gp0(0xE3000000u | 16u | (8u << 10));     // draw area from (16, 8)
    gpu_write_gp0(0xE4000000u | 303u | (231u << 10));  // to (303, 231)
    gpu_write_gp0(0xE5000000u | 5u | (0x7FDu << 11));  // offset (5, -3)
    gpu_write_gp0(0x00000000u);
    const json r = run_debug_command(R"({"cmd":"gpu_state"})");
    ASSERT_EQ(r["ok"], true) << r.dump();
    EXPECT_EQ(r["width"], 320);
    EXPECT_EQ(r["height"], 240);
    EXPECT_EQ(r["depth"], 15);
    EXPECT_EQ(r["disabled"], 0);
    EXPECT_EQ(r["draw_area"], json::array({16, 8, 303, 231}));
    EXPECT_EQ(r["draw_offset"], json::array({5, -3}));
    EXPECT_EQ(r["h_display"], json::array({0x260, 0xC60}));
    EXPECT_EQ(r["gp0_writes"].get<uint64_t>() - before["gp0_writes"].get<uint64_t>(), 4u);
    EXPECT_EQ(r["gp0_nop"].get<uint64_t>() - before["gp0_nop"].get<uint64_t>(), 1u);
    EXPECT_EQ(r["gp0_env"].get<uint64_t>() - before["gp0_env"].get<uint64_t>(), 3u);
    char status[16];
    std::snprintf(status, sizeof status, "0x%08X", gpu_read_gpustat());
    EXPECT_EQ(r["gpustat"], status);
    EXPECT_TRUE(r["vertical_split"].contains("left_age"));
    EXPECT_EQ(r["ws"]["active"], 0);
    EXPECT_EQ(r["ws"]["view_padding"].size(), 2u);
    EXPECT_EQ(r["ws"]["nw_extra"], 0);
    // Keys in the order tools read them.
    const std::string text = r.dump();
    EXPECT_LT(text.find("\"display_x\""), text.find("\"h_display\""));
}

// The widescreen record under "ws": off it reads nothing configured; an
// x-scale shows as configured with its squash; in native wide a full-screen
// sprite layer that leaves the revealed sides empty is a short backdrop
// frame, and a manual anchor steers the view.
TEST_F(GpuCommands, GpuStateShowsTheWidescreenRecord) {
    Tamarind::test::WideGameplay gameplay;
    show_320x240();
    json ws = run_debug_command(R"({"cmd":"gpu_state"})")["ws"];
    EXPECT_EQ(ws["configured"], 0);
    EXPECT_EQ(ws["active"], 0);
    EXPECT_EQ(ws["present_native_43"], 0);
    EXPECT_EQ(ws["nw_extra"], 0);
    EXPECT_EQ(ws["squash"], json::array({1, 1}));
    EXPECT_EQ(ws["auto_ui"]["ot_rank"], -1);
    EXPECT_EQ(ws["backdrop"]["x"], json::array({0, 0}));
    EXPECT_EQ(ws["aspect_cone"]["queue_highwater"].size(), 3u);
    for (const char* key : {"calls", "identity_43", "max_vanilla", "max_widened"})
        EXPECT_TRUE(ws["terrain_angle"].contains(key)) << key;

    ASSERT_EQ(gpu_ws_configure(16, 9, 0, 0, 1), 1);
    gpu_ws_set_auto_ui_squash(1);
    ws = run_debug_command(R"({"cmd":"gpu_state"})")["ws"];
    EXPECT_EQ(ws["configured"], 1);
    EXPECT_EQ(ws["active"], 1);
    EXPECT_EQ(ws["squash"], json::array({3, 4}));
    EXPECT_EQ(ws["mode"], 1);
    EXPECT_EQ(ws["auto_ui"]["configured"], 1);
    EXPECT_EQ(ws["auto_ui"]["in_place"], 0);
    gpu_ws_set_auto_ui_squash(0);

    ASSERT_EQ(gpu_ws_configure(16, 9, 0, 0, 2), 1);
    s_frame_count = 500;
    gpu_write_gp0(0xE3000000u);
    gpu_write_gp0(0xE4000000u | 319u | (239u << 10));
    // A textured sprite over the whole 4:3 picture, then a polygon: the
    // detector evaluates the sprite layer.
    for (uint32_t w : {0x64808080u, 0x00000000u, 0x00000000u, 320u | (240u << 16)}) gpu_write_gp0(w);
    for (uint32_t w : {0x20000000u, 0x00000000u, 0x00000004u, 0x00040000u}) gpu_write_gp0(w);
    gpu_ws_set_manual_view_anchor(1, 20);
    const json r = run_debug_command(R"({"cmd":"gpu_state"})");
    gpu_ws_set_manual_view_anchor(0, 0);
    ws = r["ws"];
    EXPECT_EQ(ws["configured"], 0) << "native wide draws wide, it does not squash";
    EXPECT_EQ(ws["nw_extra"], 106);
    EXPECT_EQ(ws["view_anchor"], 1);
    EXPECT_EQ(ws["view_shift"], 20);
    EXPECT_EQ(ws["view_left"], 73);
    EXPECT_EQ(ws["cur_frame"], 500);
    const json expected_backdrop = {{"eval_frame", 500}, {"rects", 1},      {"x", {0, 320}},     {"reveal", 53},
                                    {"full", 1},         {"canon_pct", 100}, {"left_pct", 0},     {"right_pct", 0},
                                    {"short", 1},        {"last_short", 500}, {"evaluations", 1}, {"short_frames", 1},
                                    {"veto", 0}};  // one short frame does not confirm a 2D screen
    EXPECT_EQ(ws["backdrop"], expected_backdrop) << ws["backdrop"].dump();
    EXPECT_EQ(ws["last_3d_frame"], ws_last_3d_stamp());
    // The record's keys in the order tools read them.
    debug_server_run_command(R"({"cmd":"gpu_state"})");
    const std::string text = debug_server_reply_text();
    std::vector<size_t> at;
    for (const char* key : {"\"configured\"", "\"squash\"", "\"view_anchor\"", "\"bg2d_generations\"",
                            "\"last_ovh_frame\"", "\"auto_ui\"", "\"aspect_cone\"", "\"terrain_angle\"",
                            "\"backdrop\""})
        at.push_back(text.find(key));
    EXPECT_TRUE(std::is_sorted(at.begin(), at.end())) << text;
    EXPECT_EQ(std::count(at.begin(), at.end(), std::string::npos), 0) << text;
    gpu_ws_config_reset();
}

TEST_F(GpuCommands, Gp1DumpWalksItsRingByFrameAndDirection) {
    debug_command_families_init();
    g_capture_freeze_frame = 0;  // an earlier test may have frozen the traces at some frame
    // The ring lives for the process: this test's frames are numbered from
    // how many entries it has taken so far, so that no earlier test (or an
    // earlier run of this one) left entries with the same frames.
    const json before = run_debug_command(R"({"cmd":"gp1_dump","count":1})");
    ASSERT_EQ(before["ok"], true) << before.dump();
    const uint64_t base = before["total"];
    const uint32_t f0 = 1000000u + static_cast<uint32_t>(base) * 8u;
    for (uint32_t f = 0; f < 6; ++f) {
        s_frame_count = f0 + f;
        debug_server_trace_mmio_write(0x1F801814u, 0x08000000u | f, 4);
        debug_server_trace_mmio_write(0x1F801810u, 0xE1000000u, 4);  // GP0: not in this ring
    }
    json r = run_debug_command("{\"cmd\":\"gp1_dump\",\"frame_lo\":" + std::to_string(f0 + 2) +
                               ",\"frame_hi\":" + std::to_string(f0 + 4) + "}");
    EXPECT_EQ(r["total"], base + 6);
    ASSERT_EQ(r["emitted"], 3);
    EXPECT_EQ(r["entries"][0]["val"], "0x08000002");
    EXPECT_EQ(r["entries"][0]["frame"], f0 + 2);
    EXPECT_EQ(r["entries"][0]["seq"], base + 2);
    r = run_debug_command(R"({"cmd":"gp1_dump","newest":1,"count":2})");
    ASSERT_EQ(r["emitted"], 2);
    EXPECT_EQ(r["entries"][0]["val"], "0x08000005");
    EXPECT_EQ(r["entries"][1]["val"], "0x08000004");
    EXPECT_EQ(r["entries"][1].size(), 12u);
    s_frame_count = 0;
}

TEST_F(GpuCommands, FrameFingerprintListsAndResetsOnLoad) {
    debug_command_families_init();
    run_debug_command(R"({"cmd":"frame_fingerprint","reset_on_load":1})");
    debug_server_note_savestate_loaded();  // an empty ring to start from
    for (uint64_t f = 0; f < 5; ++f) {
        s_frame_count = 40 + f;
        debug_server_trace_mmio_write(0x1F801814u, 0x01000000u, 4);
        debug_server_history_frame();
    }
    json r = run_debug_command(R"({"cmd":"frame_fingerprint","frame_lo":41,"count":3})");
    ASSERT_EQ(r["ok"], true) << r.dump();
    EXPECT_EQ(r["total"], 5);
    EXPECT_EQ(r["available"], 5);
    ASSERT_EQ(r["entries"].size(), 3u);
    EXPECT_EQ(r["entries"][0]["frame"], 41);
    EXPECT_EQ(r["entries"][2]["frame"], 43);
    EXPECT_EQ(r["entries"][0]["mc"], 2);  // running counts of I/O writes
    EXPECT_EQ(r["entries"][1]["mc"], 3);
    EXPECT_EQ(r["entries"][0]["pc"].get<std::string>().size(), 18u);
    EXPECT_NE(r["entries"][0]["mmio"], r["entries"][1]["mmio"]);
    // Armed, the request lists nothing; the next completed load empties the
    // ring and starts the words again.
    r = run_debug_command(R"({"cmd":"frame_fingerprint","reset_on_load":1})");
    EXPECT_EQ(r["armed"], 1);
    EXPECT_FALSE(r.contains("entries"));
    EXPECT_EQ(run_debug_command(R"({"cmd":"frame_fingerprint"})")["total"], 5);
    debug_server_note_savestate_loaded();
    EXPECT_EQ(run_debug_command(R"({"cmd":"frame_fingerprint"})")["total"], 0);
    debug_server_history_frame();
    r = run_debug_command(R"({"cmd":"frame_fingerprint"})");
    ASSERT_EQ(r["entries"].size(), 1u);
    EXPECT_EQ(r["entries"][0]["mc"], 0);
    EXPECT_EQ(r["entries"][0]["mmio"], "0x14650fb0739d0383");
    debug_server_note_savestate_loaded();  // not armed: keeps the ring
    EXPECT_EQ(run_debug_command(R"({"cmd":"frame_fingerprint"})")["total"], 1);
    s_frame_count = 0;
}

// The load notification answers whether it emptied the fingerprint ring:
// 1 only for the load that a reset request was waiting for.
TEST_F(GpuCommands, SavestateLoadNotificationReportsTheFingerprintReset) {
    debug_command_families_init();
    debug_server_note_savestate_loaded();  // whatever an earlier request left
    EXPECT_EQ(debug_server_note_savestate_loaded(), 0) << "no reset was requested";
    run_debug_command(R"({"cmd":"frame_fingerprint","reset_on_load":1})");
    EXPECT_EQ(debug_server_note_savestate_loaded(), 1);
    EXPECT_EQ(debug_server_note_savestate_loaded(), 0) << "the request is used up by one load";
}

}  // namespace

namespace {

// These run against the host the start-up installs.
TEST_F(GpuCommands, VideoInfoReportsTheSoftwareRendererAndTheDisplay) {
    show_320x240();
    const json r = run_debug_command(R"({"cmd":"video_info"})");
    ASSERT_EQ(r["ok"], true) << r.dump();
    EXPECT_EQ(r["backend"], "software");
    EXPECT_EQ(r["gl"], 0);
    EXPECT_EQ(r["alloc_scale"], 0);
    EXPECT_EQ(r["gl_swap_interval"], -2);  // no OpenGL context
    EXPECT_EQ(r["display_w"], 320);
    EXPECT_EQ(r["display_h"], 240);
    EXPECT_EQ(r["internal_lines"], std::max(1, gr_scale()) * 240);
    EXPECT_NE(r["preset"], -2);  // automatic reads as -1
    const std::string text = r.dump();
    for (const char* key : {"dynamic", "reference_lines", "hidpi_window", "hires_window_mib"}) {
        EXPECT_TRUE(r.contains(key)) << key;
    }
}

TEST_F(GpuCommands, VideoSetChecksItsValuesAndKeepsWhatIsNotGiven) {
    struct Case {
        const char* line;
        const char* error;
    } refused[] = {
        {R"({"cmd":"video_set"})", "video_set needs internal_resolution and/or supersample"},
        {R"({"cmd":"video_set","internal_resolution":0})",
         "invalid internal_resolution (1 native, -1 match display, -2 auto, 2..8640 lines)"},
        {R"({"cmd":"video_set","internal_resolution":8641})",
         "invalid internal_resolution (1 native, -1 match display, -2 auto, 2..8640 lines)"},
        {R"({"cmd":"video_set","internal_resolution":-3})",
         "invalid internal_resolution (1 native, -1 match display, -2 auto, 2..8640 lines)"},
        {R"({"cmd":"video_set","supersample":999})", "invalid supersample (1000..4000 thousandths)"},
        {R"({"cmd":"video_set","internal_resolution":1,"supersample":4001})",
         "invalid supersample (1000..4000 thousandths)"},
    };
    for (const Case& c : refused) EXPECT_EQ(run_debug_command(c.line)["error"], c.error) << c.line;
    PsxHostVideoSettings before{};
    psx_video_current(&before);
    testing::internal::CaptureStdout();
    debug_server_run_command(R"({"cmd":"video_set","supersample":2000})");
    testing::internal::GetCapturedStdout();
    const std::string text = debug_server_reply_text();
    ASSERT_GE(text.size(), 2u);
    EXPECT_EQ(text.substr(text.size() - 2), "\n\n") << "the reply line is followed by an empty one";
    const json r = json::parse(text);
    EXPECT_EQ(r["ok"], true);
    EXPECT_EQ(r["internal_resolution"], before.internal_resolution);
    EXPECT_EQ(r["supersample"], 2000);
    for (const char* key : {"restart", "applied_internal_resolution", "applied_supersample", "live_capable",
                            "restart_pending"}) {
        EXPECT_TRUE(r.contains(key)) << key;
    }
    PsxHostVideoSettings put_back = before;
    testing::internal::CaptureStdout();
    psx_video_apply_live(&put_back);
    testing::internal::GetCapturedStdout();
}

TEST_F(GpuCommands, DisplayAspectSetsWideAndRefusesNarrow) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const json wide = run_debug_command(R"({"cmd":"display_aspect","num":16,"den":9})");
    const json narrow = run_debug_command(R"({"cmd":"display_aspect","num":3,"den":4})");
    const json bare = run_debug_command(R"({"cmd":"display_aspect"})");
    const json big = run_debug_command(R"({"cmd":"display_aspect","num":100,"den":9})");
    const json adaptive = run_debug_command(R"({"cmd":"display_aspect","num":21,"den":9,"adaptive":1})");
    const int num = g_video_aspect_num, den = g_video_aspect_den;
    run_debug_command(R"({"cmd":"display_aspect","num":4,"den":3})");
    testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(wide["ok"], true) << wide.dump();
    EXPECT_EQ(wide["num"], 16);
    EXPECT_EQ(wide["den"], 9);
    EXPECT_EQ(wide["adaptive"], 0);
    EXPECT_EQ(num, 16);
    EXPECT_EQ(den, 9);
    for (const json& r : {narrow, bare, big}) {
        EXPECT_EQ(r["error"], "invalid display aspect (4:3 or wider, terms 1..99)") << r.dump();
    }
    EXPECT_EQ(adaptive["adaptive"], 1);
    EXPECT_EQ(g_video_aspect_num, 4);
}

}  // namespace

namespace {

// An RGB decode of a written PNG.
std::vector<uint8_t> decode_rgb(const std::filesystem::path& file, int* w, int* h) {
    int channels = 0;
    uint8_t* pixels = stbi_load(file.string().c_str(), w, h, &channels, 3);
    if (!pixels) return {};
    std::vector<uint8_t> rgb(pixels, pixels + static_cast<size_t>(*w) * static_cast<size_t>(*h) * 3);
    stbi_image_free(pixels);
    return rgb;
}

std::vector<int> rgb_at(const std::vector<uint8_t>& rgb, int w, int x, int y) {
    const uint8_t* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
    return {p[0], p[1], p[2]};
}

TEST_F(GpuCommands, TheVramBandTakesTheDisplaysColours) {
    Tamarind::test::TempDir dir;
    Tamarind::test::ScopedCwd cwd(dir.path());
    gl_renderer_sync_cpu();
    vram[400u * 1024u + 5u] = 0x7C1Fu;
    vram[127u * 1024u + 6u] = 0x03E0u;  // VRAM line 127 is the band's last line, wrapped
    gpu_set_screen_kind(1);
    GpuDisplayInfo band{};
    band.display_y = 400;
    uint8_t r = 0, g = 0, b = 0;
    gpu_display_pixel_rgb_in(vram, &band, 5, 0, &r, &g, &b);
    ASSERT_NE(std::vector<int>({r, g, b}), std::vector<int>({255, 0, 255})) << "the screen kind changes the colour";
    const json reply = run_debug_command(R"({"cmd":"dump_buffer","y":400,"path":"band.png"})");
    ASSERT_EQ(reply["ok"], true) << reply.dump();
    int w = 0, h = 0;
    const std::vector<uint8_t> rgb = decode_rgb(dir / "band.png", &w, &h);
    ASSERT_EQ(w, 512);
    ASSERT_EQ(h, 240);
    EXPECT_EQ(rgb_at(rgb, w, 5, 0), std::vector<int>({r, g, b}));
    gpu_display_pixel_rgb_in(vram, &band, 6, 239, &r, &g, &b);
    EXPECT_EQ(rgb_at(rgb, w, 6, 239), std::vector<int>({r, g, b}));
    gpu_set_screen_kind(0);
    vram[400u * 1024u + 5u] = 0;
    vram[127u * 1024u + 6u] = 0;
}

class WideCommands : public GpuCommands {
protected:
    // No wide surface left by a test before: the GPU's reset keeps them.
    void SetUp() override {
        GpuCommands::SetUp();
        gr_wide_configure(0, 0);
    }
    void TearDown() override {
        gr_wide_configure(0, 0);
        GpuCommands::TearDown();
    }
    // A wide surface of the given width targeting buffer 0, with a green
    // 4 x 4 square drawn at its column 53.
    static void green_square_on_wide_surface(int width) {
        gr_wide_configure(width, 53);
        gr_wide_set_target(0);
        sw_draw_flat_rect(0, 0, 4, 4, 0x03E0);
    }
};

TEST_F(WideCommands, WideSurfaceAsColourAsAlphaAndAsTheDisplayBand) {
    Tamarind::test::TempDir dir;
    Tamarind::test::ScopedCwd cwd(dir.path());
    show_320x240();
    EXPECT_EQ(run_debug_command(R"({"cmd":"wide_full"})")["error"], "no wide surface (SW backend? native-wide engaged?)");
    EXPECT_EQ(run_debug_command(R"({"cmd":"screenshot_wide_hires"})")["error"],
              "no wide surface (native-wide not engaged?)");
    EXPECT_EQ(run_debug_command(R"({"cmd":"wide_shot"})")["error"],
              "native-wide not engaged (extra=0; need a wide game frame)");
    gr_wide_configure(428, 54);
    gr_wide_set_target(0);
    sw_draw_flat_rect(10, 20, 4, 4, 0x001F);   // red, at surface column 64
    sw_draw_flat_rect(0, 300, 2, 2, 0x7C00);  // blue, below the display band

    json r = run_debug_command(R"({"cmd":"wide_full","path":"full.png"})");
    ASSERT_EQ(r["ok"], true) << r.dump();
    EXPECT_EQ(r["width"], 428);
    EXPECT_EQ(r["height"], 512);
    int w = 0, h = 0;
    std::vector<uint8_t> rgb = decode_rgb(dir / "full.png", &w, &h);
    ASSERT_EQ(w, 428);
    EXPECT_EQ(rgb_at(rgb, w, 64, 20), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(rgb_at(rgb, w, 54, 300), (std::vector<int>{0, 0, 255}));

    r = run_debug_command(R"({"cmd":"wide_full","alpha":1,"path":"alpha.png"})");
    ASSERT_EQ(r["ok"], true) << r.dump();
    rgb = decode_rgb(dir / "alpha.png", &w, &h);
    ASSERT_EQ(w, 428);
    const std::vector<int> grey = rgb_at(rgb, w, 64, 20);
    EXPECT_EQ(grey[0], grey[1]);
    EXPECT_EQ(grey[1], grey[2]);

    // The band holds the display's rows only, at the full surface width.
    r = run_debug_command(R"({"cmd":"screenshot_wide_hires","base_x":0})");
    ASSERT_EQ(r["ok"], true) << r.dump();
    EXPECT_EQ(r["path"], "psx_screenshot_wide_hires.png");
    EXPECT_EQ(r["width"], 428);
    EXPECT_EQ(r["height"], 240);
    EXPECT_EQ(r["scale"], 1);
    rgb = decode_rgb(dir / "psx_screenshot_wide_hires.png", &w, &h);
    ASSERT_EQ(h, 240);
    EXPECT_EQ(rgb_at(rgb, w, 64, 20), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(run_debug_command(R"({"cmd":"screenshot_wide_hires","base_x":640})")["error"],
              "no wide surface (native-wide not engaged?)");
    EXPECT_EQ(run_debug_command(R"({"cmd":"wide_full","path":"../up.png"})")["ok"], false);
    gpu_write_gp1(0x03000001u);
    EXPECT_EQ(run_debug_command(R"({"cmd":"screenshot_wide_hires"})")["error"], "display disabled");
}

// A capture mark keeps the wide picture of the moment beside the frozen
// rings; without native wide it is still taken, with wide_ok 0.
TEST_F(WideCommands, CaptureMarkWritesTheWidePicture) {
    Tamarind::test::WideGameplay gameplay;
    Tamarind::test::TempDir dir;
    Tamarind::test::ScopedCwd cwd(dir.path());
    show_320x240();
    s_frame_count = 40;
    json r = run_debug_command(R"({"cmd":"capture_mark","op":"mark"})");
    EXPECT_EQ(r["frozen"], 1);
    EXPECT_EQ(r["wide_ok"], 0);
    run_debug_command(R"({"cmd":"capture_mark","op":"release"})");
    Tamarind::test::SixteenByNineDrawing wide;
    green_square_on_wide_surface(427);
    s_frame_count = 41;
    r = run_debug_command(R"({"cmd":"capture_mark","op":"mark"})");
    run_debug_command(R"({"cmd":"capture_mark","op":"release"})");
    wide.end();
    EXPECT_EQ(r["wide_ok"], 1) << r.dump();
    EXPECT_EQ(r["wide_path"], "capture_mark_41_wide.png");
    int w = 0, h = 0;
    const std::vector<uint8_t> rgb = decode_rgb(dir / "capture_mark_41_wide.png", &w, &h);
    ASSERT_EQ(w, 426);
    EXPECT_EQ(h, 240);
    EXPECT_EQ(rgb_at(rgb, w, 53, 0), (std::vector<int>{0, 255, 0}));
}

// The wide picture is the source area (the display and its extra width)
// times the internal scale, in both directions.
TEST_F(WideCommands, TheWidePictureIsTheSourceAreaTimesTheScale) {
    Tamarind::test::WideGameplay gameplay;
    Tamarind::test::TempDir dir;
    Tamarind::test::ScopedCwd cwd(dir.path());
    show_320x240();
    Tamarind::test::SixteenByNineDrawing wide;
    ASSERT_EQ(ws_nw_extra(), 106);
    gr_set_scale(2);
    green_square_on_wide_surface(426);
    const json r = run_debug_command(R"({"cmd":"wide_shot","path":"w2.png"})");
    wide.end();
    gr_set_scale(1);
    ASSERT_EQ(r["ok"], true) << r.dump();
    EXPECT_EQ(r["width"], 852);
    EXPECT_EQ(r["height"], 480);
    int w = 0, h = 0;
    const std::vector<uint8_t> rgb = decode_rgb(dir / "w2.png", &w, &h);
    ASSERT_EQ(w, 852);
    ASSERT_EQ(h, 480);
    for (int y : {0, 7}) EXPECT_EQ(rgb_at(rgb, w, 106, y), (std::vector<int>{0, 255, 0})) << y;
    EXPECT_EQ(rgb_at(rgb, w, 113, 7), (std::vector<int>{0, 255, 0}));
    EXPECT_EQ(rgb_at(rgb, w, 114, 7), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(rgb_at(rgb, w, 106, 8), (std::vector<int>{0, 0, 0}));
}

// In a vertical split screen the local player's view is the source: its
// widened width, from its own left edge.
TEST_F(WideCommands, TheLocalPlayersViewIsTheWidePictureOfASplitScreen) {
    Tamarind::test::WideGameplay gameplay;
    Tamarind::test::TempDir dir;
    Tamarind::test::ScopedCwd cwd(dir.path());
    show_320x240();
    Tamarind::test::SixteenByNineDrawing wide;
    gpu_ws_configure(16, 9, 0, 0, 2);
    gpu_ws_set_netplay_local_viewport(1, 1);
    split_recent_left_age = split_recent_right_age = 3;
    const int width = gpu_ws_netplay_local_viewport_width();
    const int base = gpu_ws_netplay_local_viewport_base_x();
    gr_wide_configure(width, (width - 160) / 2);
    gr_wide_set_target(base);
    const json r = run_debug_command(R"({"cmd":"wide_shot","path":"local.png"})");
    gpu_ws_set_netplay_local_viewport(0, 0);
    wide.end();
    ASSERT_EQ(width, 426);
    ASSERT_EQ(base, 160);
    ASSERT_EQ(r["ok"], true) << r.dump();
    EXPECT_EQ(r["width"], 426) << "the local view, not the display and its extra width";
    EXPECT_EQ(r["height"], 240);
}

// A display that widened since the wide surface was last sized (a mode
// change before the next drawing area) asks for more columns than the
// surface holds: those columns are black, never the leftover bytes of the
// picture's buffer. Fresh blocks are filled with a byte pattern here so that
// leftovers would show.
TEST_F(WideCommands, ColumnsTheSurfaceDoesNotHoldAreBlack) {
    Tamarind::test::WideGameplay gameplay;
    Tamarind::test::TempDir dir;
    Tamarind::test::ScopedCwd cwd(dir.path());
    show_320x240();
    Tamarind::test::SixteenByNineDrawing wide;
    green_square_on_wide_surface(426);
    gpu_write_gp1(0x08000002u);             // 512 wide: the surface is not resized yet
    const int extra = ws_nw_extra();
    ASSERT_GT(extra, 0);
    mallopt(M_PERTURB, 0x55);
    const json r = run_debug_command(R"({"cmd":"wide_shot","path":"w.png"})");
    mallopt(M_PERTURB, 0);
    wide.end();
    ASSERT_EQ(r["ok"], true) << r.dump();
    ASSERT_GT(r["width"].get<int>(), 426);
    EXPECT_EQ(r["width"], 512 + extra);
    int w = 0, h = 0;
    const std::vector<uint8_t> rgb = decode_rgb(dir / "w.png", &w, &h);
    ASSERT_EQ(w, 512 + extra);
    EXPECT_EQ(rgb_at(rgb, w, 53, 0), (std::vector<int>{0, 255, 0}));
    for (int y : {0, 120, h - 1})
        for (int x : {426, w - 1}) EXPECT_EQ(rgb_at(rgb, w, x, y), (std::vector<int>{0, 0, 0})) << x << "," << y;
}

TEST_F(WideCommands, NativeWidePictureAndTheScreenshotThatFollowsIt) {
    Tamarind::test::WideGameplay gameplay;
    Tamarind::test::TempDir dir;
    Tamarind::test::ScopedCwd cwd(dir.path());
    show_320x240();
    Tamarind::test::SixteenByNineDrawing wide;
    ASSERT_EQ(ws_nw_extra(), 106);
    // A surface one column wider than the picture asked for: rows are cut
    // to the picture's width.
    green_square_on_wide_surface(427);
    const json r = run_debug_command(R"({"cmd":"screenshot"})");
    wide.end();
    ASSERT_EQ(r["ok"], true) << r.dump();
    EXPECT_EQ(r["path"], "psx_wide.png");
    EXPECT_EQ(r["width"], 426);
    EXPECT_EQ(r["height"], 240);
    int w = 0, h = 0;
    const std::vector<uint8_t> rgb = decode_rgb(dir / "psx_wide.png", &w, &h);
    ASSERT_EQ(w, 426);
    for (int y : {0, 3}) EXPECT_EQ(rgb_at(rgb, w, 53, y), (std::vector<int>{0, 255, 0})) << y;
    EXPECT_EQ(rgb_at(rgb, w, 56, 3), (std::vector<int>{0, 255, 0}));
    EXPECT_EQ(rgb_at(rgb, w, 57, 3), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(rgb_at(rgb, w, 53, 4), (std::vector<int>{0, 0, 0}));
}

}  // namespace
