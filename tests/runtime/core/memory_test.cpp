#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "machine_fixture.h"
#include "psx_memory.h"
#include "runtime/dynamic/direct_memory_view.h"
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

TEST_F(MemoryInitTest, ZeroImageHasChecksumZero) {
    TempDir dir;
    const std::string path = (dir / "zero.bin").string();
    write_file(path, std::string(0x80000, '\0'));
    ASSERT_EQ(memory_init(path.c_str()), PSX_MEMORY_INIT_OK);
    EXPECT_EQ(memory_get_bios_checksum(), 0u);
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
    EXPECT_EQ(*v->ram, ram);
    EXPECT_EQ(v->ram_mask, &g_psx_ram_mask);
    EXPECT_EQ(v->guest_store_count, &g_guest_store_count);
    EXPECT_EQ(v->memory_width_stats, &g_psx_memory_width_stats);
    EXPECT_NE(v->trace_write_check, nullptr);
}

}  // namespace
