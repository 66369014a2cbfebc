// Whole-file replacement on the disc while plugins are activated, seen
// through the disc view's file reads, and the one disc reader a mod disc
// read scope keeps open per thread.
#include "mods/mod_disc_files.h"
#include "mods/mod_disc_view.h"
#include "mods/mod_runtime.h"
#include "mods/mod_runtime_state.h"
#include "runtime/disc/disc_image.h"
#include "runtime/disc/iso_reader.h"
#include "support/native_boot_disc.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace TamarindV4;
using Bytes = std::vector<uint8_t>;

Bytes pattern(size_t n, uint8_t seed) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = uint8_t(i * 7 + seed + (i >> 8));
    return b;
}

uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

void reset_runtime() {
    RuntimeMods& s = state();
    s.clear_disc_additions();
    s.plan = ModResolution{};
    s.initialized = s.activating = s.disc_guard_failed = s.disc_patches_enabled = false;
    s.current_plugin = nullptr;
    s.measured_disc_path.clear();
    s.effective_disc_path.clear();
    mod_runtime_set_mounted_disc_resolver(nullptr, nullptr);
}

class ModDiscFiles : public ::testing::Test {
protected:
    void SetUp() override {
        reset_runtime();
        cue = Tamarind::test::make_boot_disc(
            dir.path(), {{"SYSTEM.CNF", Bytes{'B', 'O', 'O', 'T'}}, {"DATA/FILE.BIN", pattern(5000, 1)},
                         {"DATA/OTHER.BIN", pattern(700, 2)}});
        RuntimeMods& s = state();
        s.initialized = true;
        s.plan.ok = true;
        s.measured_disc_path = cue;
        s.activating = true;
        s.current_plugin = &plugin;
        PS1::ISOReader reader;
        ASSERT_TRUE(reader.Open(cue.string()));
        stock = reader.GetSectorCount();
    }
    void TearDown() override {
        reset_runtime();
        iso_set_mod_view(nullptr);
    }

    // The directory record's byte address of a file on the patched disc.
    uint64_t record_of(const std::string& name) {
        PS1::ISOReader reader;
        EXPECT_TRUE(reader.Open(cue.string()));
        uint32_t lba = 0, size = 0;
        bool directory = false;
        uint64_t record = 0;
        EXPECT_TRUE(find_effective_file(reader, name, lba, size, directory, &record));
        return record;
    }
    Bytes read(const char* name) {
        uint32_t size = 0;
        if (!psx_mod_read_disc_file(name, nullptr, 0, &size)) return {};
        Bytes out(size);
        EXPECT_EQ(psx_mod_read_disc_file(name, out.data(), size, &size), 1);
        return out;
    }

    Tamarind::test::TempDir dir;
    fs::path cue;
    uint32_t stock = 0;
    ModResolution::Plugin plugin;
};

TEST(CdSectorEdc, IsTheCdRomDetectionCode) {
    const char check[] = "123456789";
    EXPECT_EQ(cd_sector_edc(reinterpret_cast<const uint8_t*>(check), 9), 0x6EC2EDC4u);
    EXPECT_EQ(cd_sector_edc(nullptr, 0), 0u);
}

TEST_F(ModDiscFiles, ReplacedFileIsAppendedAndFoundWhereTheOldOneWas) {
    const Bytes data = pattern(2049, 9);
    uint32_t lba = 7;
    ASSERT_EQ(psx_mod_replace_disc_file("data\\file.bin", data.data(), 2049, &lba), 1);
    EXPECT_EQ(lba, stock) << "the first file starts right after the stock image";
    RuntimeMods& s = state();
    ASSERT_EQ(s.disc_extents.size(), 1u);
    EXPECT_EQ(s.disc_extents[0].first, stock);
    EXPECT_EQ(s.disc_extents[0].count, 2u) << "2049 bytes take two sectors";
    EXPECT_EQ(s.extent_start_sector, stock);

    // Both sectors: data subheader twice, the bytes, zero padding, the EDC.
    const uint8_t* sectors = s.disc_extents[0].sectors;
    const uint8_t sub[8] = {0, 0, 8, 0, 0, 0, 8, 0};
    for (int i = 0; i < 2; ++i) {
        const uint8_t* sec = sectors + i * 2336;
        EXPECT_EQ(std::memcmp(sec, sub, 8), 0);
        EXPECT_EQ(le32(sec + 2056), cd_sector_edc(sec, 2056));
        EXPECT_TRUE(std::all_of(sec + 2060, sec + 2336, [](uint8_t b) { return b == 0; }));
    }
    EXPECT_EQ(std::memcmp(sectors + 8, data.data(), 2048), 0);
    EXPECT_EQ(sectors[2336 + 8], data[2048]);
    EXPECT_TRUE(std::all_of(sectors + 2336 + 9, sectors + 2336 + 8 + 2048, [](uint8_t b) { return b == 0; }));

    // The directory record points at the new file in both byte orders.
    ASSERT_EQ(s.derived_disc_patches.size(), 1u);
    const RuntimeMods::DerivedDiscPatch& p = s.derived_disc_patches[0];
    EXPECT_EQ(p.position, record_of("DATA/FILE.BIN") + 2);
    const uint8_t want[16] = {uint8_t(stock), uint8_t(stock >> 8), uint8_t(stock >> 16), 0,
                              0, uint8_t(stock >> 16), uint8_t(stock >> 8), uint8_t(stock),
                              0x01, 0x08, 0, 0, 0, 0, 0x08, 0x01};
    ASSERT_EQ(p.bytes.size(), 16u);
    EXPECT_EQ(std::memcmp(p.bytes.data(), want, 16), 0);
    EXPECT_EQ(read("DATA/FILE.BIN"), data) << "file reads find the new contents";
    EXPECT_EQ(read("DATA/OTHER.BIN"), pattern(700, 2));

    // Another file appends behind; the same file again appends a second
    // copy and its one record patch points at the latest.
    const Bytes other = pattern(2048, 3);
    ASSERT_EQ(psx_mod_replace_disc_file("DATA/OTHER.BIN", other.data(), 2048, &lba), 1);
    EXPECT_EQ(lba, stock + 2);
    const Bytes again = pattern(100, 4);
    ASSERT_EQ(psx_mod_replace_disc_file("DATA/FILE.BIN", again.data(), 100, &lba), 1);
    EXPECT_EQ(lba, stock + 3);
    EXPECT_EQ(s.disc_extents.size(), 3u);
    EXPECT_EQ(s.derived_disc_patches.size(), 2u);
    EXPECT_EQ(read("DATA/FILE.BIN"), again);
    EXPECT_EQ(read("DATA/OTHER.BIN"), other);
    uint32_t at = 0, size = 0;
    ASSERT_EQ(psx_mod_disc_file_extent("DATA/FILE.BIN", &at, &size), 1);
    EXPECT_EQ(at, stock + 3);
    EXPECT_EQ(size, 100u);
}

TEST_F(ModDiscFiles, TheDriveSeesTheNewRecordAndSectors) {
    static const DiscModView view = {mod_runtime_disc_extent_start, mod_runtime_disc_sector_count,
                                     mod_runtime_read_disc_extent,  mod_runtime_patch_disc_sector,
                                     mod_runtime_cdda_track_count,  mod_runtime_cdda_track_start,
                                     mod_runtime_read_cdda_sector};
    iso_set_mod_view(&view);
    const uint64_t record = record_of("DATA/FILE.BIN");
    const Bytes data = pattern(3000, 8);
    uint32_t lba = 0;
    ASSERT_EQ(psx_mod_replace_disc_file("DATA/FILE.BIN", data.data(), 3000, &lba), 1);
    state().disc_patches_enabled = true;
    void* disc = iso_open(cue.string().c_str());
    ASSERT_NE(disc, nullptr);
    EXPECT_EQ(iso_sector_count(disc), stock + 2);
    uint8_t sector[2048];
    ASSERT_EQ(iso_read_sector(disc, uint32_t(record / 2048), sector, sizeof sector), 1);
    const uint8_t* rec = sector + record % 2048;
    EXPECT_EQ(le32(rec + 2), lba);
    EXPECT_EQ(le32(rec + 10), 3000u);
    ASSERT_EQ(iso_read_sector(disc, lba + 1, sector, sizeof sector), 1);
    EXPECT_EQ(std::memcmp(sector, data.data() + 2048, 3000 - 2048), 0);
    uint8_t raw[2352];
    ASSERT_EQ(iso_read_raw_sector(disc, lba, raw, sizeof raw), 1);
    EXPECT_EQ(raw[15], 2) << "a Mode 2 sector";
    EXPECT_EQ(raw[18], 0x08) << "data submode";
    iso_close(disc);
}

TEST_F(ModDiscFiles, RefusalsLeaveTheRuntimeUnchangedAndTheLbaZero) {
    const Bytes data = pattern(64, 5);
    const uint8_t* d = data.data();
    struct Case {
        const char* why;
        const char* name;
        const void* data;
        uint32_t size;
        bool activating;
        bool plugin;
    } cases[] = {
        {"outside activation", "DATA/FILE.BIN", d, 64, false, true},
        {"no plugin callback runs", "DATA/FILE.BIN", d, 64, true, false},
        {"no name", nullptr, d, 64, true, true},
        {"empty name", "", d, 64, true, true},
        {"no bytes", "DATA/FILE.BIN", d, 0, true, true},
        {"above 360,000 sectors", "DATA/FILE.BIN", d, 737280001u, true, true},
        {"no data", "DATA/FILE.BIN", nullptr, 64, true, true},
        {"a folder", "DATA", d, 64, true, true},
        {"not on the disc", "DATA/NONE.BIN", d, 64, true, true},
    };
    RuntimeMods& s = state();
    for (const Case& c : cases) {
        s.activating = c.activating;
        s.current_plugin = c.plugin ? &plugin : nullptr;
        uint32_t lba = 99;
        EXPECT_EQ(psx_mod_replace_disc_file(c.name, c.data, c.size, &lba), 0) << c.why;
        EXPECT_EQ(lba, 0u) << c.why;
        EXPECT_TRUE(s.disc_extents.empty() && s.derived_disc_patches.empty() && s.extent_buffers.empty()) << c.why;
    }
    s.activating = true;
    s.current_plugin = &plugin;
    EXPECT_EQ(psx_mod_replace_disc_file("DATA/FILE.BIN", d, 64, nullptr), 0) << "no place for the LBA";
    s.measured_disc_path = dir / "missing.cue";
    uint32_t lba = 99;
    EXPECT_EQ(psx_mod_replace_disc_file("DATA/FILE.BIN", d, 64, &lba), 0) << "the image does not open";
    EXPECT_EQ(lba, 0u);
    EXPECT_TRUE(s.disc_extents.empty());
}

TEST_F(ModDiscFiles, OnlyAnExactRecordPatchMayBeOverwritten) {
    RuntimeMods& s = state();
    const uint64_t record = record_of("DATA/FILE.BIN");
    const Bytes data = pattern(10, 6);
    uint32_t lba = 0;
    // Another patch in the record's sector, at other bytes, stays.
    s.derived_disc_patches.push_back({record + 20, {0x41}});
    ASSERT_EQ(psx_mod_replace_disc_file("DATA/FILE.BIN", data.data(), 10, &lba), 1);
    EXPECT_EQ(s.derived_disc_patches.size(), 2u);
    // One that reaches into the 16 record bytes only partly refuses the call.
    s.derived_disc_patches.push_back({record + 2 + 14, {1, 2, 3, 4}});
    const size_t extents = s.disc_extents.size();
    lba = 5;
    EXPECT_EQ(psx_mod_replace_disc_file("DATA/FILE.BIN", data.data(), 10, &lba), 0);
    EXPECT_EQ(lba, 0u);
    EXPECT_EQ(s.disc_extents.size(), extents);
    s.derived_disc_patches.pop_back();
    s.derived_disc_patches.push_back({record, {1, 2, 3}});
    EXPECT_EQ(psx_mod_replace_disc_file("DATA/FILE.BIN", data.data(), 10, &lba), 0) << "overlaps the first byte";
}

TEST_F(ModDiscFiles, AppendedFileMustEndInsideOneHundredMinutes) {
    RuntimeMods& s = state();
    // An earlier extent fills the disc up to just below the limit.
    static const uint8_t unused[2336] = {};
    const Bytes data = pattern(4096, 7);  // two sectors
    struct Case {
        uint32_t end;  // where the earlier extent ends
        int result;
    } cases[] = {{449848, 1}, {449849, 0}};
    for (const Case& c : cases) {
        s.clear_disc_additions();
        s.derived_disc_patches.clear();
        s.disc_extents.push_back({stock, c.end - stock, unused});
        s.extent_start_sector = stock;
        uint32_t lba = 0;
        EXPECT_EQ(psx_mod_replace_disc_file("DATA/FILE.BIN", data.data(), 4096, &lba), c.result) << c.end;
        EXPECT_EQ(lba, c.result ? c.end : 0u);
    }
    s.clear_disc_additions();
    s.disc_extents.push_back({0, 0, unused});
    uint32_t lba = 0;
    EXPECT_EQ(psx_mod_replace_disc_file("DATA/FILE.BIN", data.data(), 4096, &lba), 0)
        << "extents without a stock sector count";
}

TEST_F(ModDiscFiles, ReadScopeKeepsOneReaderPerPathAndThread) {
    const fs::path second = Tamarind::test::make_boot_disc(dir / "two", {{"X.BIN", pattern(10, 1)}});
    ModDiscReadSessionState& session = mod_disc_read_session_state();
    PS1::ISOReader fallback;
    const uint64_t before = session.opens;
    EXPECT_EQ(mod_disc_read_reader(cue.string(), fallback), &fallback) << "outside a scope the caller's reader";
    EXPECT_EQ(session.opens, before);
    {
        const ModDiscReadSession outer;
        PS1::ISOReader* first = mod_disc_read_reader(cue.string(), fallback);
        ASSERT_NE(first, nullptr);
        EXPECT_NE(first, &fallback);
        uint32_t lba = 0, size = 0;
        for (int i = 0; i < 3; ++i) ASSERT_EQ(psx_mod_disc_file_extent("DATA/FILE.BIN", &lba, &size), 1);
        {
            const ModDiscReadSession inner;
            EXPECT_EQ(mod_disc_read_reader(cue.string(), fallback), first) << "a nested scope shares it";
        }
        EXPECT_EQ(session.opens, before + 1) << "one path, opened once";
        EXPECT_EQ(session.depth, 1);
        for (int i = 0; i < 2; ++i) {
            ASSERT_NE(mod_disc_read_reader(second.string(), fallback), nullptr);
            ASSERT_NE(mod_disc_read_reader(cue.string(), fallback), nullptr);
        }
        EXPECT_EQ(session.opens, before + 5) << "alternating paths reopen each time";
        EXPECT_EQ(mod_disc_read_reader((dir / "none.cue").string(), fallback), nullptr);
        EXPECT_EQ(session.reader, nullptr) << "a failed open leaves the cache empty";
        EXPECT_TRUE(session.path.empty());
        ASSERT_NE(mod_disc_read_reader(cue.string(), fallback), nullptr);

        uint64_t other_opens = 0;
        std::thread([&] {
            PS1::ISOReader own;
            EXPECT_EQ(mod_disc_read_reader(cue.string(), own), &own) << "another thread has no scope open";
            other_opens = mod_disc_read_session_state().opens;
        }).join();
        EXPECT_EQ(other_opens, 0u);
    }
    EXPECT_EQ(session.depth, 0);
    EXPECT_EQ(session.reader, nullptr) << "the outermost scope closes the reader";
    EXPECT_TRUE(session.path.empty());
}

}  // namespace
