// The GPU register block: a round trip through it, its checks, the render-pass
// checkpoint, the pass state hash and the co-simulation dump.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gpu_test_support.h"
#include "runtime/gpu/gpu_control.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/gpu/gpu_snapshot.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/gpu/gte/gte_hooks.h"
#include "runtime/gpu/widescreen/gpu_ws_config.h"

using namespace Tamarind::gputest;

namespace {

std::vector<uint8_t> block() {
    std::vector<uint8_t> b(gpu_snapshot_bytes());
    EXPECT_EQ(gpu_snapshot_write(b.data()), 1);
    return b;
}

uint32_t u32_at(const std::vector<uint8_t>& b, size_t o) {
    uint32_t v;
    std::memcpy(&v, b.data() + o, 4);
    return v;
}
void set_u32(std::vector<uint8_t>& b, size_t o, uint32_t v) { std::memcpy(b.data() + o, &v, 4); }

class GpuSnapshot : public ::testing::Test {
protected:
    void SetUp() override { reset_gpu(); }
    void TearDown() override {
        gpu_pass_checkpoint_reset();
        gpu_reset_state(1);
    }

    // A GPU in the middle of things: a drawing environment, a display mode,
    // a half-collected triangle and 24-bit staging flags.
    void busy_gpu() {
        send({0xE1000000u | 0x2A5u, 0xE2000000u | 0x12345u, 0xE3000000u | (20u << 10) | 10u,
              0xE4000000u | (200u << 10) | 300u, 0xE5000000u | ((0x7FFu & static_cast<uint32_t>(-5)) << 11) | 7u,
              0xE6000003u});
        gpu_write_gp1(0x08000000u | 0x3Bu);  // 640 wide, PAL, 24-bit, interlaced
        gpu_write_gp1(0x05000000u | (16u << 10) | 64u);
        gpu_write_gp1(0x06000000u | (0xC40u << 12) | 0x260u);
        gpu_write_gp1(0x07000000u | (0x110u << 10) | 0x14u);
        send({0x30000000u | rgb(1, 2, 3), xy(0, 0)});  // shaded triangle, 2 of 6 words
        s_d24_rows[3] = s_d24_rows[511] = 1;
        s_d24_present_hold = 2;
        s_d24_present_skip = 1;
        s_d24_upload_x1 = 640;
        s_d24_streaming = 1;
        gpuread_data_last = 0xCAFEF00Du;
    }
};

TEST_F(GpuSnapshot, BlockIs360BytesAndRestoresEveryField) {
    ASSERT_EQ(gpu_snapshot_bytes(), 360u);
    busy_gpu();
    const std::vector<uint8_t> saved = block();
    EXPECT_EQ(u32_at(saved, 140), 1u);  // gp0_state: collecting
    EXPECT_EQ(u32_at(saved, 208), 2u);  // words collected
    EXPECT_EQ(u32_at(saved, 280), 2u | 1u << 8 | 1u << 9);
    EXPECT_EQ(u32_at(saved, 296), 1u << 3);
    EXPECT_EQ(u32_at(saved, 296 + 60), 1u << 31);

    reset_gpu();
    std::memset(s_d24_rows, 0, sizeof s_d24_rows);
    s_d24_present_hold = s_d24_present_skip = 0;
    ASSERT_NE(block(), saved);
    ASSERT_EQ(gpu_snapshot_read(saved.data(), static_cast<uint32_t>(saved.size())), 1);
    EXPECT_EQ(block(), saved);
    EXPECT_EQ(draw_offset_y, -5);
    EXPECT_EQ(s_d24_present_skip, 1);
    // The half-collected command goes on where it stopped.
    send({rgb(4, 5, 6), xy(10, 0), rgb(7, 8, 9), xy(0, 10)});
    EXPECT_EQ(gp0_state, 0u);
}

TEST_F(GpuSnapshot, HoldWordWithoutItsMarkerDerivesTheSkipFlag) {
    struct Case {
        uint32_t word;
        int hold, skip;
    };
    for (const Case c : {Case{2u, 2, 1}, Case{0u, 0, 0}, Case{0x100u, 0, 1}, Case{0x200u, 0, 0}}) {
        std::vector<uint8_t> b = block();
        set_u32(b, 280, c.word);
        ASSERT_EQ(gpu_snapshot_read(b.data(), 360), 1) << c.word;
        EXPECT_EQ(s_d24_present_hold, c.hold) << c.word;
        EXPECT_EQ(s_d24_present_skip, c.skip) << c.word;
    }
}

// Lengths other than 360 and values no running GPU holds are refused whole.
TEST_F(GpuSnapshot, RefusedBlocksChangeNothing) {
    busy_gpu();
    const std::vector<uint8_t> live = block();
    std::vector<uint8_t> good = live;
    set_u32(good, 0, 3);  // another texture page x
    struct Case {
        const char* what;
        size_t offset;
        uint32_t value;
    };
    const Case cases[] = {
        {"gp0 state", 140, 5},
        {"words collected past the buffer", 208, 40},
        {"words needed past the buffer", 212, 17},
        {"upload column beyond the width", 252, 0x00200000u},
        {"draw area right", 56, 0x400},
        {"draw offset", 64, 5000},
        {"semi-transparency", 8, 4},
        {"a one-word command being collected", 144, 0xE1000000u},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = good;
        if (c.offset == 252) {
            // gp0 state 2 with a column past the rectangle's width.
            set_u32(bad, 140, 2);
            bad[248] = 8, bad[249] = 0, bad[250] = 8, bad[251] = 0;
            set_u32(bad, 252, 9);
            set_u32(bad, 256, 4);
        } else {
            set_u32(bad, c.offset, c.value);
        }
        EXPECT_EQ(gpu_snapshot_validate(bad.data(), 360), 0) << c.what;
        EXPECT_EQ(gpu_snapshot_read(bad.data(), 360), 0) << c.what;
        EXPECT_EQ(block(), live) << c.what;
    }
    for (uint32_t size : {359u, 361u, 0u}) {
        std::vector<uint8_t> b = good;
        b.resize(size + 1);
        EXPECT_EQ(gpu_snapshot_read(b.data(), size), 0) << size;
        EXPECT_EQ(block(), live) << size;
    }
    EXPECT_EQ(gpu_snapshot_read(good.data(), 360), 1);
}

// The block holds only the GPU's registers: the widescreen projection stamps
// it lands beside start again 1000 frames back, as after a GPU reset.
TEST_F(GpuSnapshot, ALoadPutsTheProjectionStampsAThousandFramesBack) {
    const uint64_t saved_frame = s_frame_count;
    s_frame_count = 7000;
    gpu_ws_reset_gte_stamps();
    for (int i = 0; i < 200; i++) psx_ws_note_gte_project(3);
    GpuWsGteActivity a;
    gpu_ws_gte_activity(&a);
    ASSERT_EQ(a.world_scale[0], 7000);
    ASSERT_EQ(a.last_world3d, 7000);
    const std::vector<uint8_t> b = block();
    s_frame_count = 7005;
    ASSERT_EQ(gpu_snapshot_read(b.data(), static_cast<uint32_t>(b.size())), 1);
    gpu_ws_gte_activity(&a);
    EXPECT_EQ(a.world_scale[0], 6005);
    EXPECT_EQ(a.world_scale[1], 6005);
    EXPECT_EQ(a.last_world3d, 6005);
    EXPECT_EQ(a.sust_world3d, 6005);
    EXPECT_EQ(a.last_gte, 6005);
    s_frame_count = saved_frame;
    gpu_ws_reset_gte_stamps();
}

TEST_F(GpuSnapshot, PassCheckpointRestoresOnce) {
    busy_gpu();
    gpustat_poll_count = 17;
    g_doff_cnt_this = 3;
    g_doff_min_this = -40;
    g_doff_max_this = 25;
    split_trace_this = SplitTraceRecord{1, 0, 320, 240};
    const std::vector<uint8_t> at_save = block();
    const uint64_t hash_at_save = gpu_pass_state_hash();
    EXPECT_EQ(gpu_pass_checkpoint_restore(), 0);  // none held yet
    ASSERT_EQ(gpu_pass_checkpoint_save(), 1);

    send({0x02FF0000u, xy(0, 0), xy(16, 16)});  // finishes the triangle's words as data
    send({0xE5000000u | 99u});
    gpustat_poll_count = 900;
    g_doff_cnt_this = 9;
    g_doff_min_this = 7;
    g_doff_max_this = 8;
    split_trace_this = SplitTraceRecord{0, 1, 640, 480};
    ASSERT_NE(block(), at_save);

    EXPECT_EQ(gpu_pass_checkpoint_restore(), 1);
    EXPECT_EQ(block(), at_save);
    EXPECT_EQ(gpustat_poll_count, 17u);
    EXPECT_EQ(g_doff_cnt_this, 3u);
    EXPECT_EQ(g_doff_min_this, -40);
    EXPECT_EQ(g_doff_max_this, 25);
    EXPECT_EQ(split_trace_this.left_seen, 1);
    EXPECT_EQ(split_trace_this.right_seen, 0);
    EXPECT_EQ(split_trace_this.display_w, 320);
    EXPECT_EQ(split_trace_this.display_h, 240);
    EXPECT_EQ(gpu_pass_state_hash(), hash_at_save);

    send({0xE5000000u | 42u});
    const std::vector<uint8_t> after = block();
    EXPECT_EQ(gpu_pass_checkpoint_restore(), 0);
    EXPECT_EQ(block(), after);
}

TEST_F(GpuSnapshot, PassHashSeesThePollCounter) {
    const uint64_t a = gpu_pass_state_hash();
    gpustat_poll_count = 1;
    const uint64_t b = gpu_pass_state_hash();
    EXPECT_NE(a, 0u);
    EXPECT_NE(a, b);
    gpustat_poll_count = 0;
    EXPECT_EQ(gpu_pass_state_hash(), a);
}

TEST_F(GpuSnapshot, CosimDumpListsFieldsAndCutsCleanly) {
    char full[4096];
    gpu_cosim_dump(full, sizeof full);
    const std::string text = full;
    EXPECT_EQ(text.rfind(" texpage_x 0 texpage_y 0 ", 0), 0u) << text;
    EXPECT_NE(text.find(" gp0_state 0 gp0_cmd_buf0 "), std::string::npos) << text;
    EXPECT_NE(text.find(" gp0_cmd_buf15 00000000 gp0_words_collected "), std::string::npos) << text;
    EXPECT_NE(text.find(" gp0_next_source_addr ffffffff"), std::string::npos);
    EXPECT_NE(text.find(" h_display_x1 200 "), std::string::npos);
    EXPECT_EQ(text.find("s_d24"), std::string::npos);
    EXPECT_EQ(text.find("gpuread_data_last"), std::string::npos);
    EXPECT_EQ(text.back(), '\n');
    EXPECT_NE(text.find(" vram_read_row 0\n"), std::string::npos);

    char small[16];
    std::memset(small, 'x', sizeof small);
    gpu_cosim_dump(small, sizeof small);
    EXPECT_EQ(std::string(small), text.substr(0, 15));

    char tiny[2] = {'x', 'y'};
    gpu_cosim_dump(tiny, 1);
    EXPECT_EQ(tiny[0], 'x');
}

}  // namespace
