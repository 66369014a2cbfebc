#include <gtest/gtest.h>

#include <cstring>

#include "disc_fixture.h"
#include "runtime/disc/iso_reader.h"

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

}  // namespace
