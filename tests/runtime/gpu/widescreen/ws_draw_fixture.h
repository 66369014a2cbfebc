// Widescreen drawing tests: packets in guest RAM, the configuration the
// drawing side reads, and a packet "being executed" by the GPU core.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/gpu/gpu_machine_fixture.h"
#include "psx_memory.h"
#include "runtime/gpu/gpu_neighbours.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/gpu/gpu_display.h"
#include "runtime/gpu/widescreen/gpu_ws_prepass.h"
#include "runtime/gpu/widescreen/gpu_ws_scene.h"
#include "runtime/gpu/widescreen/gpu_ws_tags.h"

namespace Tamarind::gputest {

class WsDrawTest : public GpuMachineTest {
protected:
    void SetUp() override {
        GpuMachineTest::SetUp();
        ws_tags_reset();
        // Every frame is gameplay presented wide unless a test says otherwise.
        gpu_ws_set_full_2d(1);
        ws_scene_reset(0);
        s_frame_count = 100;
    }
    void TearDown() override {
        configure(0, 4, 3, 1, 1);
        ws_tags_reset();
        gpu_ws_set_full_2d(0);
        ws_scene_reset(0);
        gpu_ws_set_nw_phase_backdrop(0);
        gpu_ws_set_nw_flat_backdrop(0);
        gpu_ws_set_nw_textured_edges(0, 0);
        gpu_ws_set_backdrop_debug_gate(0, 0, 0, 0);
        s_frame_count = 0;
        GpuMachineTest::TearDown();
    }

    static void configure(int mode, int num, int den, int xnum, int xden, int hud_sprt = 0) {
        ws_mode = mode;
        WsDrawConfig c{num, den, xnum, xden, hud_sprt, 0, 0};
        gpu_ws_draw_set_config(&c);
    }

    // A 320 x 240 display.
    static void display_320x240() {
        gpu_write_gp1(0x08000001u);
        gpu_write_gp1(0x07000000u | 16u | (256u << 10));
    }

    // A packet's header word at `header`, its command words after it.
    static void put_packet(uint32_t header, const std::vector<uint32_t>& words, uint32_t next = 0xFFFFFF) {
        psx_write_word(0x80000000u | header, static_cast<uint32_t>(words.size()) << 24 | next);
        for (size_t i = 0; i < words.size(); ++i)
            psx_write_word(0x80000000u | (header + 4 + 4 * static_cast<uint32_t>(i)), words[i]);
    }

    // Makes the packet at `header` (as guest RAM holds it now) the one the
    // GPU core executes.
    static void executing(uint32_t header) {
        const uint32_t first = psx_read_word(0x80000000u | (header + 4));
        const int n = gp0_command_word_count(static_cast<uint8_t>(first >> 24));
        for (int i = 0; i < n; ++i) gp0_cmd_buf[i] = psx_read_word(0x80000000u | (header + 4 + 4 * static_cast<uint32_t>(i)));
        gp0_words_needed = n;
        gp0_cmd_source_addr = 0x80000000u | (header + 4);
    }
};

}  // namespace Tamarind::gputest
