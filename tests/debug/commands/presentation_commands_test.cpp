// Presentation commands: the presented-image ring (the span reply, a held image written
// as PNG into the diagnostics folder, the refusals) and the FMV fragment.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "debug/debug_reply.h"
#include "runtime/gpu/present/png_writer.h"
#include "runtime/gpu/present/present_image_ring.h"
#include "runtime/gpu/gl/render_thread.h"
#include "support/temp_dir.h"

namespace {

using nlohmann::json;
using Tamarind::test::run_debug_command;

TEST(PresentImageRingCommands, StatsGetAndRefusals) {
    Tamarind::test::TempDir dir;
    Tamarind::test::ScopedCwd cwd(dir.path());
    std::vector<uint8_t> px(16 * 4 * PRESENT_IMAGE_RING_HEIGHT, 0x80);
    present_image_ring_push(41, px.data(), 16, 16 * 4, 0);
    present_image_ring_push(42, px.data(), 16, 16 * 4, 0);
    const json st = run_debug_command(R"({"cmd":"present_image_ring_stats"})");
    EXPECT_EQ(st["capacity"], 600);
    EXPECT_EQ(st["height"], 120);
    EXPECT_EQ(st["newest"], 42);
    EXPECT_EQ(st["frozen"], 0);
    const uint32_t newest_seq = st["newest_sequence"];

    const json by_frame = run_debug_command(R"({"cmd":"present_image_ring_get","frame":41,"path":"f41.png"})");
    EXPECT_EQ(by_frame["frame"], 41);
    EXPECT_EQ(by_frame["width"], 16);
    EXPECT_EQ(by_frame["height"], 120);
    EXPECT_EQ(by_frame["sequence"], -1) << "no sequence was asked for";
    EXPECT_EQ(std::filesystem::file_size(dir / "f41.png"), png_file_size(16, 120));
    const json by_seq = run_debug_command(R"({"cmd":"present_image_ring_get","sequence":)" +
                                          std::to_string(newest_seq) + R"(,"path":"s.png"})");
    EXPECT_EQ(by_seq["frame"], 42);
    EXPECT_EQ(by_seq["sequence"], newest_seq);
    EXPECT_TRUE(std::filesystem::exists(dir / "s.png"));
    // A path sent with JSON escapes names the decoded file.
    EXPECT_EQ(run_debug_command(R"({"cmd":"present_image_ring_get","frame":41,"path":"caf\u00e9.png"})")["ok"], true);
    EXPECT_TRUE(std::filesystem::exists(dir / "caf\xC3\xA9.png"));
    // Given both, the sequence number names the image.
    const json both = run_debug_command(R"({"cmd":"present_image_ring_get","frame":41,"sequence":)" +
                                        std::to_string(newest_seq) + R"(,"path":"b.png"})");
    EXPECT_EQ(both["frame"], 42);
    EXPECT_EQ(both["sequence"], newest_seq);

    struct Case {
        const char* line;
        const char* error;
    };
    for (const Case& c : {Case{R"({"cmd":"present_image_ring_get","frame":41})", "need frame or sequence and path"},
                          Case{R"({"cmd":"present_image_ring_get","path":"a.png"})", "need frame or sequence and path"},
                          Case{R"({"cmd":"present_image_ring_get","frame":999999,"path":"a.png"})",
                               "image not in presented-image ring"},
                          // Numbers past 32 bits name no image, and a sequence still wins over a frame.
                          Case{R"({"cmd":"present_image_ring_get","sequence":4294967296,"path":"a.png"})",
                               "image not in presented-image ring"},
                          Case{R"({"cmd":"present_image_ring_get","sequence":4294967296,"frame":41,"path":"a.png"})",
                               "image not in presented-image ring"},
                          Case{R"({"cmd":"present_image_ring_get","frame":4294967337,"path":"a.png"})",
                               "image not in presented-image ring"}}) {
        EXPECT_EQ(run_debug_command(c.line)["error"], c.error) << c.line;
    }
    // Names leave the diagnostics folder neither upwards nor sideways.
    // A refused name is answered with the reason.
    EXPECT_EQ(run_debug_command(R"({"cmd":"present_image_ring_get","frame":41,"path":"../up.png"})")["error"],
              "file name must be a bare name without a folder part");
    EXPECT_FALSE(std::filesystem::exists(dir.path().parent_path() / "up.png"));

    // The capture mark freezes the ring with the other diagnostic rings.
    run_debug_command(R"({"cmd":"capture_mark","op":"mark"})");
    EXPECT_EQ(run_debug_command(R"({"cmd":"present_image_ring_stats"})")["frozen"], 1);
    run_debug_command(R"({"cmd":"capture_mark","op":"release"})");
    EXPECT_EQ(run_debug_command(R"({"cmd":"present_image_ring_stats"})")["frozen"], 0);
}

// A ring request waits for the render thread the way every reader does; a
// hold someone else took before it (the renderer holds the thread for whole
// frames while a 24-bit picture is shown) is still in place after it.
TEST(PresentImageRingCommands, ARingRequestKeepsAHoldTakenBeforeIt) {
    const RtConfig config{1u << 20, 2, [](void*, const RtRecordHeader*, const void*) {}, [](void*, int) {}, nullptr,
                          nullptr};
    ASSERT_EQ(rt_start(&config), 1);
    rt_acquire("earlier");
    ASSERT_EQ(rt_held(), 1);
    EXPECT_EQ(run_debug_command(R"({"cmd":"present_image_ring_stats"})")["ok"], true);
    EXPECT_EQ(rt_held(), 1) << "stats";
    EXPECT_EQ(run_debug_command(R"({"cmd":"present_image_ring_get","frame":999999,"path":"a.png"})")["error"],
              "image not in presented-image ring");
    EXPECT_EQ(rt_held(), 1) << "get";
    rt_release();
    rt_stop();
}

}  // namespace

namespace {

TEST(FmvHdCommand, ReportsTheFragment) {
    const nlohmann::json r = Tamarind::test::run_debug_command(R"({"cmd":"fmv_hd","id":3})");
    EXPECT_EQ(r["id"], 3);
    EXPECT_EQ(r["ok"], true);
    for (const char* key : {"init", "enabled", "movies", "queries", "hd_frames", "misses", "last_src", "last_best_dist",
                            "cur_src", "dy", "guest_cycle", "epoch", "stream_lba", "delivered_lba", "decode_serial",
                            "decoding"}) {
        EXPECT_TRUE(r.contains(key)) << key;
    }
    EXPECT_EQ(r["last_best_dist"], 4294967295u) << "none yet: -1 as unsigned";
}

}  // namespace
