#include <gtest/gtest.h>

#include <cstring>

#include "disc_fixture.h"
#include "runtime/disc/iso_reader.h"
#include "support/peak_memory.h"

namespace {

using namespace Tamarind::disc_test;

class Iso9660Test : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new Tamarind::test::TempDir();
        const fs::path tree = dir_->path() / "tree";
        write_game_tree(tree);
        // A directory of three sectors: records never straddle a sector, so
        // each sector ends in zero bytes.
        fs::create_directories(tree / "MANY");
        for (int i = 0; i < 60; ++i) {
            char name[64];
            std::snprintf(name, sizeof(name), "FILE_WITH_A_LONG_NAME_%02d.DAT", i);
            Tamarind::test::write_file(tree / "MANY" / name, std::string(size_t(i + 1), char('a' + i % 26)));
        }
        iso_ = dir_->path() / "t.iso";
        const auto made =
            run_process({"xorriso", "-as", "mkisofs", "-V", "RUCKUS DISC", "-o", iso_.string(), tree.string()});
        ASSERT_TRUE(made.succeeded()) << describe(made) << "\n" << made.err;
    }
    static void TearDownTestSuite() { delete dir_; }
    void SetUp() override { ASSERT_TRUE(r_.Open(iso_.string())); }

    static Tamarind::test::TempDir* dir_;
    static fs::path iso_;
    PS1::ISOReader r_;
};

Tamarind::test::TempDir* Iso9660Test::dir_ = nullptr;
fs::path Iso9660Test::iso_;

TEST_F(Iso9660Test, VolumeIdDropsBlanks) {
    EXPECT_EQ(r_.GetVolumeID(), "RUCKUSDISC");
    EXPECT_NE(r_.GetRootDirectory() & 0xFFFFFFFFu, 0u);
}

TEST_F(Iso9660Test, LookUpsOneDirectoryDeep) {
    PS1::ISOFileEntry e;
    for (const char* p : {"SYSTEM.CNF", "system.cnf", "/SYSTEM.CNF", "\\SYSTEM.CNF"}) {
        ASSERT_TRUE(r_.FindFile(p, e)) << p;
        EXPECT_EQ(e.name, "SYSTEM.CNF");
        EXPECT_FALSE(e.is_directory);
    }
    EXPECT_FALSE(r_.FindFile("SYSTEM.CNF;1", e));
    ASSERT_TRUE(r_.FindFile("DATA\\SOUND.BIN", e));
    EXPECT_EQ(e.size, 5000u);
    ASSERT_TRUE(r_.FindFile("data/sound.bin", e));
    EXPECT_FALSE(r_.FindFile("DATA/SUB/X.BIN", e));
    ASSERT_TRUE(r_.FindFile("DATA", e));
    EXPECT_TRUE(e.is_directory);
    EXPECT_EQ(r_.GetFileSize("SLUS_999.99"), 6000u);
    EXPECT_EQ(r_.GetFileSize("NOPE"), 0u);
}

TEST_F(Iso9660Test, MultiSectorDirectoryListsEveryRecord) {
    PS1::ISOFileEntry dir;
    ASSERT_TRUE(r_.FindFile("MANY", dir));
    ASSERT_GE(dir.size, 3u * 2048);
    std::vector<PS1::ISOFileEntry> list = r_.ListFiles("many");
    ASSERT_EQ(list.size(), 60u);
    // mkisofs shortens the names to 8.3 form.
    EXPECT_EQ(list.back().name, "FILE_W59.DAT");
    EXPECT_EQ(list.back().size, 60u);
    EXPECT_TRUE(r_.ListFiles("NOT_THERE").empty());
}

TEST_F(Iso9660Test, PartialReadsAcrossSectors) {
    PS1::ISOFileEntry e;
    ASSERT_TRUE(r_.FindFile("DATA/SOUND.BIN", e));
    std::vector<uint8_t> buf(10000, 0xEE);
    ASSERT_EQ(r_.ReadFile(e, 2000, buf.data(), 100), 100u);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(buf[size_t(i)], uint8_t((2000 + i) * 13 + 1)) << i;
    EXPECT_EQ(r_.ReadFile(e, 2000, buf.data(), 10000), 3000u);
    EXPECT_EQ(buf[2999], uint8_t(4999 * 13 + 1));
    EXPECT_EQ(r_.ReadFile(e, 5000, buf.data(), 10), 0u);
    EXPECT_EQ(r_.ReadFile(e, 0, nullptr, 10), 0u);
    EXPECT_EQ(r_.ReadFile("SYSTEM.CNF", buf.data(), 4), 4u);
    EXPECT_EQ(std::memcmp(buf.data(), "BOOT", 4), 0);
}

TEST_F(Iso9660Test, UnreadableDescriptorStillOpens) {
    // Only 10 sectors: LBA 16 does not exist.
    std::vector<uint8_t> small(2048 * 10, 0);
    write_bytes(dir_->path() / "small.iso", small);
    PS1::ISOReader r;
    ASSERT_TRUE(r.Open((dir_->path() / "small.iso").string()));
    EXPECT_EQ(r.GetVolumeID(), "");
    EXPECT_EQ(r.GetRootDirectory(), 0u);
    PS1::ISOFileEntry e;
    EXPECT_FALSE(r.FindFile("SYSTEM.CNF", e));
    EXPECT_TRUE(r.LastError().empty());
}

TEST_F(Iso9660Test, RecordsClaimingLongIdentifiersStayInsideTheirRecord) {
    PS1::ISOFileEntry e;
    uint8_t rec[64] = {};
    rec[0] = 40;   // record length
    rec[32] = 200; // identifier length far beyond the record
    std::memcpy(rec + 33, "ABCDEFG", 7);
    ASSERT_TRUE(r_.ParseDirectoryRecord(rec, e));
    EXPECT_EQ(e.name, "ABCDEFG");
    rec[0] = 32;
    EXPECT_FALSE(r_.ParseDirectoryRecord(rec, e));
}

// A directory record of `length` bytes for `name` (a directory when dir).
std::vector<uint8_t> dir_record(const std::string& name, uint32_t lba, uint32_t size, bool dir) {
    std::vector<uint8_t> r(33 + name.size() + (name.size() % 2 == 0 ? 1 : 0), 0);
    r[0] = uint8_t(r.size());
    for (int i = 0; i < 4; ++i) r[2 + size_t(i)] = uint8_t(lba >> (8 * i)), r[10 + size_t(i)] = uint8_t(size >> (8 * i));
    r[25] = dir ? 0x02 : 0x00;
    r[32] = uint8_t(name.size());
    std::memcpy(&r[33], name.data(), name.size());
    return r;
}

// An image of 18 sectors: the descriptor at 16 naming the root at 17 with
// root_size bytes, the root holding a directory BIG of big_size bytes.
std::vector<uint8_t> tiny_iso(uint32_t root_size, uint32_t big_size) {
    std::vector<uint8_t> img(18 * 2048, 0);
    uint8_t* pvd = &img[16 * 2048];
    pvd[0] = 1;
    std::memcpy(pvd + 1, "CD001", 5);
    const std::vector<uint8_t> root = dir_record(std::string(1, '\0'), 17, root_size, true);
    std::memcpy(pvd + 156, root.data(), root.size());
    const std::vector<uint8_t> big = dir_record("BIG", 17, big_size, true);
    std::memcpy(&img[17 * 2048], big.data(), big.size());
    return img;
}

// Sizes from the disc cannot size a buffer beyond the disc: a directory
// claiming nearly 4 GiB on an 18-sector image lists nothing, and takes no
// memory in proportion to the claim.
TEST(Iso9660Damage, DirectorySizesBeyondTheDiscListNothing) {
    Tamarind::test::mark_peak_resident();
    // What earlier tests of this process keep resident is not this reader's.
    const uint64_t resident_before = Tamarind::test::peak_resident_bytes();
    Tamarind::test::TempDir dir;
    PS1::ISOReader r;
    write_bytes(dir / "root.iso", tiny_iso(0xFFFFF800u, 2048));
    ASSERT_TRUE(r.Open((dir / "root.iso").string()));
    EXPECT_TRUE(r.ListFiles("").empty());

    write_bytes(dir / "big.iso", tiny_iso(2048, 0xFFFFF800u));
    ASSERT_TRUE(r.Open((dir / "big.iso").string()));
    ASSERT_EQ(r.ListFiles("").size(), 1u);
    EXPECT_TRUE(r.ListFiles("BIG").empty());
    PS1::ISOFileEntry e;
    EXPECT_FALSE(r.FindFile("BIG/X", e));
    // One sector past the disc's end is refused too; the last sector is not.
    EXPECT_TRUE(r.ListFilesByLBA(17, 2 * 2048).empty());
    EXPECT_EQ(r.ListFilesByLBA(17, 2048).size(), 1u);
    EXPECT_LT(Tamarind::test::peak_resident_bytes() - resident_before, 1ull << 30);
}

}  // namespace
