// Overlay capture on synthetic guest memory: a fresh machine with 2 MiB of
// RAM, execution evidence set by hand, and a capture store in a private
// folder.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "codegen/autocapture.h"
#include "codegen/codegen_services.h"
#include "codegen/overlay_capture.h"
#include "codegen/overlay_compile.h"
#include "psx_memory.h"
#include "runtime/interp/dirty_dispatch.h"
#include "runtime/interp/fntrace.h"
#include "runtime/interp/interp.h"
#include "runtime/validity/dirty_ram.h"
#include "tests/runtime/interp/interp_fixture.h"
#include "tests/support/temp_dir.h"

namespace Tamarind::test {

inline std::string read_text(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

class CaptureTest : public InterpTest {
protected:
    void SetUp() override {
        InterpTest::SetUp();
        clear_bits();
        overlay_capture_reset_for_test();
        overlay_autocapture_reset_for_test();
        g_overlay_region_floor = 0x98000u;
        store_ = tmp_.path() / "overlay_captures.json";
        ASSERT_EQ(overlay_capture_set_path(store_.c_str()), 1);
    }
    void TearDown() override {
        overlay_capture_reset_for_test();
        overlay_autocapture_reset_for_test();
        clear_bits();
        InterpTest::TearDown();
    }
    static void clear_bits() {
        std::memset(g_dirty_ram_exec_pc_bitmap, 0, sizeof g_dirty_ram_exec_pc_bitmap);
        std::memset(g_dirty_ram_dispatch_pc_bitmap, 0, sizeof g_dirty_ram_dispatch_pc_bitmap);
        std::memset(g_dirty_ram_dispatch_seg_bitmap, 0, sizeof g_dirty_ram_dispatch_seg_bitmap);
        std::memset(g_dirty_ram_exec_page_bitmap, 0, sizeof g_dirty_ram_exec_page_bitmap);
    }
    static void set_bit(uint8_t* bits, uint32_t offset) { bits[offset >> 5] |= uint8_t(1u << ((offset >> 2) & 7)); }
    static bool bit(const uint8_t* bits, uint32_t offset) { return (bits[offset >> 5] >> ((offset >> 2) & 7)) & 1u; }
    // A word that ran (and its page).
    static void ran(uint32_t offset) {
        set_bit(g_dirty_ram_exec_pc_bitmap, offset);
        g_dirty_ram_exec_page_bitmap[offset >> 17] |= 1u << ((offset >> 12) & 31);
    }
    // A word entered through the dispatcher by segment plane 0, 1 or 2.
    static void entered(uint32_t offset, int plane) {
        set_bit(g_dirty_ram_dispatch_pc_bitmap, offset);
        set_bit(g_dirty_ram_dispatch_seg_bitmap[plane], offset);
    }
    // Lets the hooks act: the game's own code has started.
    void start_game() {
        fntrace_mark_game_started(&ctx());
        overlay_capture_set_enabled(1);
        const uint8_t b[4] = {1, 2, 3, 4};
        overlay_capture_on_dma(0x1000, 4, b);
    }
    std::string history_dir() const { return store_.string() + ".d"; }
    std::filesystem::path addendum() const { return tmp_.path() / "overlay_captures.addendum.jsonl"; }

    TempDir tmp_;
    std::filesystem::path store_;
};

}  // namespace Tamarind::test
