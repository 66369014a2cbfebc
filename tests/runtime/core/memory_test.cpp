#include <cstdint>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "machine_fixture.h"
#include "psx_memory.h"
#include "runtime/dynamic/direct_memory_view.h"
#include "runtime/core/bus_modes.h"
#include "runtime/core/cycle_freeze.h"
#include "runtime/dispatch/debug_observers.h"
#include "runtime/dispatch/store_bookkeeping.h"
#include "runtime/dynamic/dynamic_hooks.h"
#include "runtime/sio/card_diag.h"
#include "runtime/validity/dirty_ram.h"
#include "support/temp_dir.h"

namespace {

using Tamarind::test::MachineCoreTest;
using Tamarind::test::TempDir;
using Tamarind::test::write_file;

class MemoryInitTest : public MachineCoreTest {};

std::string words_of(uint32_t value, size_t bytes) {
    std::string s(bytes, '\0');
    for (size_t i = 0; i + 4 <= bytes; i += 4) std::memcpy(&s[i], &value, 4);
    return s;
}

TEST_F(MemoryInitTest, ShortImageIsRefusedWithTheSizeMessage) {
    TempDir dir;
    const std::string path = (dir / "short.bin").string();
    write_file(path, std::string(524287, '\x5A'));
    ASSERT_EQ(memory_init(path.c_str()), PSX_MEMORY_INIT_BAD_SIZE);
    EXPECT_EQ(std::string(memory_init_error()), "FATAL: BIOS file " + path + " is 524287 bytes (expected 524288)");
    EXPECT_EQ(bios_rom[0], 0);  // no partial image stays behind
    EXPECT_EQ(memory_get_bios_checksum(), 0u);
}

TEST_F(MemoryInitTest, MissingImageIsRefusedWithTheOpenMessage) {
    TempDir dir;
    const std::string path = (dir / "absent.bin").string();
    ASSERT_EQ(memory_init(path.c_str()), PSX_MEMORY_INIT_CANNOT_OPEN);
    EXPECT_EQ(std::string(memory_init_error()), "FATAL: cannot open BIOS file: " + path);
    ASSERT_EQ(memory_init(nullptr), PSX_MEMORY_INIT_CANNOT_OPEN);
}

// Both refusals name the path whole, however long it is.
TEST_F(MemoryInitTest, RefusalsNameALongPathWhole) {
    TempDir dir;
    std::filesystem::path deep = dir.path();
    for (int i = 0; i < 8; ++i) deep /= std::string(200, char('a' + i));
    std::filesystem::create_directories(deep);
    const std::string absent = (deep / "absent.bin").string();
    const std::string short_image = (deep / "short.bin").string();
    write_file(short_image, std::string(100, '\0'));
    ASSERT_GT(absent.size(), 1600u);
    ASSERT_EQ(memory_init(absent.c_str()), PSX_MEMORY_INIT_CANNOT_OPEN);
    EXPECT_EQ(std::string(memory_init_error()), "FATAL: cannot open BIOS file: " + absent);
    ASSERT_EQ(memory_init(short_image.c_str()), PSX_MEMORY_INIT_BAD_SIZE);
    EXPECT_EQ(std::string(memory_init_error()), "FATAL: BIOS file " + short_image + " is 100 bytes (expected 524288)");
}

// A folder, a named pipe or a device in the BIOS image's place is refused as
// a file that cannot be opened, at once (a pipe's open never waits).
TEST_F(MemoryInitTest, ANameThatIsNoRegularFileCannotBeOpened) {
    TempDir dir;
    const std::string folder = (dir / "bios.bin").string();
    const std::string pipe = (dir / "pipe.bin").string();
    std::filesystem::create_directory(folder);
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    for (const std::string& path : {folder, pipe, std::string("/dev/zero")}) {
        ASSERT_EQ(memory_init(path.c_str()), PSX_MEMORY_INIT_CANNOT_OPEN) << path;
        EXPECT_EQ(std::string(memory_init_error()), "FATAL: cannot open BIOS file: " + path);
    }
}

TEST_F(MemoryInitTest, LongImageKeepsItsFirstHalf) {
    TempDir dir;
    const std::string path = (dir / "long.bin").string();
    write_file(path, words_of(1, 0x80000) + words_of(0xFFFFFFFF, 0x80000));
    ASSERT_EQ(memory_init(path.c_str()), PSX_MEMORY_INIT_OK);
    EXPECT_STREQ(memory_init_error(), "");
    EXPECT_EQ(psx_read_word(0xBFC7FFFC), 1u);
    EXPECT_EQ(memory_get_bios_checksum(), 0x20000u);
}

TEST_F(MemoryInitTest, TheChecksumSumsLittleEndianWordsModulo2To32) {
    struct Case {
        const char* what;
        uint32_t word;
        uint32_t sum;
    };
    for (const Case& c : {Case{"zero", 0u, 0u}, Case{"every word 1", 1u, 0x20000u},
                          // bytes 01 02 03 04: 0x04030201 x 131,072 wraps
                          Case{"bytes 01 02 03 04", 0x04030201u, 0x04030201u << 17},
                          Case{"top bit", 0x80000000u, 0u}}) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string path = (dir / "rom.bin").string();
        std::string image(0x80000, '\0');
        for (size_t i = 0; i < image.size(); i += 4) {
            const uint8_t b[4] = {uint8_t(c.word), uint8_t(c.word >> 8), uint8_t(c.word >> 16), uint8_t(c.word >> 24)};
            std::memcpy(&image[i], b, 4);
        }
        write_file(path, image);
        ASSERT_EQ(memory_init(path.c_str()), PSX_MEMORY_INIT_OK);
        EXPECT_EQ(memory_get_bios_checksum(), c.sum);
    }
}

TEST_F(MemoryInitTest, ClearsMemoriesAndRegistersButNotCacheControl) {
    TempDir dir;
    const std::string path = (dir / "bios.bin").string();
    write_file(path, std::string(0x80000, '\0'));
    ram[123] = 1;
    scratchpad[5] = 2;
    mem_ctrl[3] = 3;
    ram_size_reg = 4;
    i_stat = 5;
    i_mask = 6;
    cache_ctrl = 0x1E988;
    ASSERT_EQ(memory_init(path.c_str()), PSX_MEMORY_INIT_OK);
    EXPECT_EQ(ram[123], 0);
    EXPECT_EQ(scratchpad[5], 0);
    EXPECT_EQ(mem_ctrl[3], 0u);
    EXPECT_EQ(ram_size_reg, 0u);
    EXPECT_EQ(i_stat, 0u);
    EXPECT_EQ(i_mask, 0u);
    EXPECT_EQ(cache_ctrl, 0x1E988u);
    EXPECT_EQ(g_psx_ram_mask, 0x1FFFFFu);
    EXPECT_EQ(g_psx_ram_size, 0x200000u);
}

class AccessorTest : public MachineCoreTest {};

TEST_F(AccessorTest, PeekReadsOnlyPlainMemory) {
    uint32_t rom0 = 0x0BF00000;
    std::memcpy(bios_rom, &rom0, 4);
    scratchpad[0x3FC] = 0x77;
    ram[0x10] = 0x66;
    struct Case {
        uint32_t address;
        int32_t result;
        uint32_t value;
    } cases[] = {
        {0x1F801070, 0, 0xAAAAAAAA}, {0xBFC00000, 1, 0x0BF00000}, {0x80000002, 0, 0xAAAAAAAA},
        {0x80200010, 1, 0x66},       {0x1F8003FC, 1, 0x77},       {0xFFFE0130, 0, 0xAAAAAAAA},
        {0x1F000000, 0, 0xAAAAAAAA},
    };
    for (const Case& c : cases) {
        uint32_t out = 0xAAAAAAAA;
        EXPECT_EQ(psx_peek_word(c.address, &out), c.result) << std::hex << c.address;
        EXPECT_EQ(out, c.value) << std::hex << c.address;
    }
    EXPECT_EQ(psx_peek_word(0xBFC00000, nullptr), 1);
    EXPECT_EQ(g_mmio_access_count, 0u);
}

TEST_F(AccessorTest, ControlSnapshotRoundTrips) {
    PsxMemoryControlSnapshot in{};
    for (int i = 0; i < 16; ++i) in.mem_ctrl[i] = 0x1000u + (uint32_t)i;
    in.ram_size_reg = 0xB88;
    in.cache_ctrl = 0x1E988;
    memory_control_set(&in);
    PsxMemoryControlSnapshot out{};
    memory_control_get(&out);
    EXPECT_EQ(std::memcmp(&in, &out, sizeof in), 0);
    EXPECT_EQ(sizeof in, 72u);
    EXPECT_EQ(psx_read_word(0x1F80103C), 0x100Fu);
}

TEST_F(AccessorTest, SrPointerAndGetters) {
    EXPECT_EQ(memory_get_sr(), 0u);
    uint32_t sr = 0x401;
    memory_set_sr_ptr(&sr);
    EXPECT_EQ(memory_get_sr(), 0x401u);
    EXPECT_EQ(memory_get_ram_ptr(), ram);
    EXPECT_EQ(memory_get_scratchpad_ptr(), scratchpad);
    psx_read_byte(0x80000000);
    uint64_t stats[36];
    psx_memory_get_width_stats(stats);
    EXPECT_EQ(stats[12], 1u);  // mem_helper_load_ram_u8
    psx_memory_get_width_stats(nullptr);
    psx_direct_memory_get_stats(nullptr);
}

TEST_F(AccessorTest, HostViewPointsAtTheLiveState) {
    const PsxDirectMemoryHostView* v = psx_direct_memory_host_view();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->size, 216u);
    EXPECT_EQ(v->version, 1u);
    EXPECT_EQ(v->reserved, 0u);
    EXPECT_EQ(*v->ram, ram);
    // Separately built shards read this record by offset: every field at its
    // place and pointing at its own state (two pointers of one type swapped
    // would still compile).
    struct Field {
        const char* name;
        size_t offset, want_offset;
        const void* got;
        const void* want;
    };
    using V = PsxDirectMemoryHostView;
    const Field fields[] = {
        {"ram", offsetof(V, ram), 16, v->ram, &g_psx_ram},
        {"scratchpad", offsetof(V, scratchpad), 24, v->scratchpad, &g_psx_scratchpad},
        {"ram_mask", offsetof(V, ram_mask), 32, v->ram_mask, &g_psx_ram_mask},
        {"text_write_lo", offsetof(V, text_write_lo), 40, v->text_write_lo, &g_psx_text_write_lo},
        {"text_write_hi", offsetof(V, text_write_hi), 48, v->text_write_hi, &g_psx_text_write_hi},
        {"sr_ptr", offsetof(V, sr_ptr), 56, v->sr_ptr, &g_psx_memory_sr_ptr},
        {"parity_trace_armed", offsetof(V, parity_trace_armed), 64, v->parity_trace_armed, &g_parity_trace_armed},
        {"card_data_write_armed", offsetof(V, card_data_write_armed), 72, v->card_data_write_armed,
         &g_card_data_write_armed},
        {"host_store_depth", offsetof(V, host_store_depth), 80, v->host_store_depth, &g_host_store_depth},
        {"dma_exec_depth", offsetof(V, dma_exec_depth), 88, v->dma_exec_depth, &g_dma_exec_depth},
        {"render_pass_active", offsetof(V, render_pass_active), 96, v->render_pass_active, &g_psx_render_pass_active},
        {"ls_mode", offsetof(V, ls_mode), 104, v->ls_mode, &g_ls_mode},
        {"ls_replay_active", offsetof(V, ls_replay_active), 112, v->ls_replay_active, &g_ls_replay_active},
        {"ds_recording", offsetof(V, ds_recording), 120, v->ds_recording, &g_ds_recording},
        {"ram_read_watch_active", offsetof(V, ram_read_watch_active), 128, v->ram_read_watch_active,
         &g_ram_read_watch_active},
        {"guest_store_count", offsetof(V, guest_store_count), 136, v->guest_store_count, &g_guest_store_count},
        {"track_last_store", offsetof(V, track_last_store), 144, v->track_last_store, &g_psx_track_last_store},
        {"guest_last_store_addr", offsetof(V, guest_last_store_addr), 152, v->guest_last_store_addr,
         &g_guest_last_store_addr},
        {"guest_last_store_val", offsetof(V, guest_last_store_val), 160, v->guest_last_store_val,
         &g_guest_last_store_val},
        {"direct_memory_stats", offsetof(V, direct_memory_stats), 168, v->direct_memory_stats,
         &g_psx_direct_memory_stats},
        {"overlay_watch_bitmap", offsetof(V, overlay_watch_bitmap), 176, v->overlay_watch_bitmap,
         g_psx_overlay_watch_bitmap},
        {"dirty_ram_exec_page_bitmap", offsetof(V, dirty_ram_exec_page_bitmap), 184, v->dirty_ram_exec_page_bitmap,
         g_dirty_ram_exec_page_bitmap},
        {"overlay_flush_pending_cycles", offsetof(V, overlay_flush_pending_cycles), 192,
         reinterpret_cast<const void*>(v->overlay_flush_pending_cycles),
         reinterpret_cast<const void*>(&g_overlay_flush_pending_cycles)},
        {"memory_width_stats", offsetof(V, memory_width_stats), 200, v->memory_width_stats, &g_psx_memory_width_stats},
        {"trace_write_check", offsetof(V, trace_write_check), 208, reinterpret_cast<const void*>(v->trace_write_check),
         reinterpret_cast<const void*>(&psx_store_write_trace)},
    };
    for (const Field& f : fields) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(f.offset, f.want_offset);
        EXPECT_EQ(f.got, f.want);
    }
}

// The view's write-trace operation hands a store to the trace installed
// (the debug server's, once it runs) and does nothing while none is.
TEST_F(AccessorTest, TheHostViewsWriteTraceReachesTheInstalledTrace) {
    struct Store {
        uint32_t p, old_value, new_value;
        int w;
    };
    static std::vector<Store> seen;
    seen.clear();
    const PsxDirectMemoryHostView* v = psx_direct_memory_host_view();
    psx_set_write_trace(nullptr);
    v->trace_write_check(0x100, 1, 2, 4);
    EXPECT_TRUE(seen.empty());
    psx_set_write_trace([](uint32_t p, uint32_t o, uint32_t n, int w) { seen.push_back({p, o, n, w}); });
    v->trace_write_check(0x1234, 0xAA, 0xBB, 2);
    psx_set_write_trace(nullptr);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].p, 0x1234u);
    EXPECT_EQ(seen[0].old_value, 0xAAu);
    EXPECT_EQ(seen[0].new_value, 0xBBu);
    EXPECT_EQ(seen[0].w, 2);
}

}  // namespace
