// Data shards: recording a guest call's inputs and outputs, the file they
// are kept in, and replaying them.
#include <cstring>
#include <string>
#include <vector>

#include "runtime/disc/digest.h"
#include "runtime/dynamic/data_shards.h"
#include "runtime/dynamic/dynamic_hooks.h"
#include "tests/runtime/dynamic/shard_fixture.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kKey = 0x80100000u, kIn = 0x80150000u, kOut = 0x80150010u;

class DataShards : public ShardTest {
protected:
    void SetUp() override {
        ShardTest::SetUp();
        ds_init(root_.c_str(), kGame);
        ds_set_enabled(1);
        ctx().gpr[PSX_REG_RA] = 0x80001000u;
    }
    // The "function": reads the byte at kIn, writes it + a0 as a word at
    // kOut and returns it in v0.
    void run_function() {
        uint32_t v = ctx().read_byte(kIn) + ctx().gpr[4];
        ctx().write_word(kOut, v);
        ctx().gpr[2] = v;
    }
    std::string stats() {
        char buf[1024];
        ds_stats_json(buf, sizeof buf);
        return buf;
    }
};

TEST_F(DataShards, ARecordedCallIsReplayedWhileItsInputsAreUnchanged) {
    ctx().write_byte(kIn, 5);
    r()[4] = 3;
    ASSERT_EQ(psx_datashard_enter(&ctx(), kKey), 0) << "nothing recorded yet: the call runs";
    run_function();
    psx_datashard_ret(&ctx());
    EXPECT_NE(stats().find("\"captures_ok\":1"), std::string::npos) << stats();
    const fs::path dir = root_ / kGame / "datashards";
    int files = 0;
    for (const auto& e : fs::directory_iterator(dir)) {
        files++;
        EXPECT_EQ(e.path().filename().string().rfind("80100000_", 0), 0u);
    }
    EXPECT_EQ(files, 1);

    ctx().write_word(kOut, 0);
    r()[2] = 0;
    ctx().pc = 0;
    ASSERT_EQ(psx_datashard_enter(&ctx(), kKey), 1);
    EXPECT_EQ(ctx().read_word(kOut), 8u);
    EXPECT_EQ(r()[2], 8u);
    EXPECT_EQ(ctx().pc, 0x80001000u);

    r()[4] = 4;  // other arguments: no shard of them
    EXPECT_EQ(psx_datashard_enter(&ctx(), kKey), 0);
    run_function();
    psx_datashard_ret(&ctx());
    ctx().write_byte(kIn, 6);  // another input: neither shard applies
    r()[4] = 3;
    EXPECT_EQ(psx_datashard_enter(&ctx(), kKey), 0);
    EXPECT_NE(stats().find("\"verify_fail\":1"), std::string::npos) << stats();
}

// A shard's file goes through a fresh temporary name: a link left at the
// name the writer once used for its temporary file is not written through.
TEST_F(DataShards, AShardFileIsNeverWrittenThroughALinkInTheCacheFolder) {
    const fs::path dir = root_ / kGame / "datashards";
    const uint8_t input = 5;
    char name[64];
    std::snprintf(name, sizeof name, "%08X_%08X.dss", kKey, crc32_compute(&input, 1));
    const fs::path outside = root_ / "outside.txt";
    write_file(outside, "kept\n");
    fs::create_symlink(outside, dir / (std::string(name) + ".tmp"));

    ctx().write_byte(kIn, input);
    r()[4] = 3;
    ASSERT_EQ(psx_datashard_enter(&ctx(), kKey), 0);
    run_function();
    psx_datashard_ret(&ctx());
    EXPECT_EQ(read_file(outside), "kept\n");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / name))) << name;
    int entries = 0;
    for (const auto& e : fs::directory_iterator(dir)) entries += e.path().filename().string().find(".tmp.") != std::string::npos;
    EXPECT_EQ(entries, 0) << "no temporary file is left";
}

// The temporaries of shard writes are never taken for shards. Those whose
// writer is gone are removed when the folder is set up; one a running
// process may still be writing, a link and other files are left alone.
TEST_F(DataShards, TemporariesBesideTheShardsAreNeverLoadedAndDeadWritersOnesAreSwept) {
    const fs::path dir = root_ / kGame / "datashards";
    const uint8_t input = 5;
    char name[64];
    std::snprintf(name, sizeof name, "%08X_%08X.dss", kKey, crc32_compute(&input, 1));
    ctx().write_byte(kIn, input);
    r()[4] = 3;
    ASSERT_EQ(psx_datashard_enter(&ctx(), kKey), 0);
    run_function();
    psx_datashard_ret(&ctx());
    ASSERT_TRUE(fs::is_regular_file(dir / name));
    // Whole shards, under the names of a killed writer's temporary (no
    // process has that pid) and of a running one's (pid 1 always runs).
    const fs::path dead = dir / (std::string(name) + ".tmp.999999999.2");
    const fs::path live = dir / (std::string(name) + ".tmp.1.7");
    fs::copy_file(dir / name, live);
    fs::rename(dir / name, dead);
    const fs::path link = dir / (std::string(name) + ".tmp.999999999.3");
    fs::create_symlink(live, link);
    const fs::path other = dir / "notes.txt.tmp.999999999.4";
    write_file(other, "kept\n");

    ds_reset();
    ds_init(root_.c_str(), kGame);
    ds_set_enabled(1);
    EXPECT_FALSE(fs::exists(fs::symlink_status(dead))) << "a dead writer's temporary is removed";
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(live)));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
    EXPECT_EQ(read_file(other), "kept\n");
    ctx().write_word(kOut, 0);
    EXPECT_EQ(psx_datashard_enter(&ctx(), kKey), 0) << "no temporary is loaded as a shard";
    EXPECT_EQ(ctx().read_word(kOut), 0u);
    EXPECT_NE(stats().find("\"shards\":0,"), std::string::npos) << stats();
}

// A shard whose file cannot be put in place (a folder holds its name) is
// kept in memory; no temporary of the failed write stays in the folder.
TEST_F(DataShards, AShardFileThatCannotBePutInPlaceLeavesNoTemporary) {
    const fs::path dir = root_ / kGame / "datashards";
    const uint8_t input = 5;
    char name[64];
    std::snprintf(name, sizeof name, "%08X_%08X.dss", kKey, crc32_compute(&input, 1));
    fs::create_directories(dir / name);
    write_file(dir / name / "inside", "x");
    ctx().write_byte(kIn, input);
    r()[4] = 3;
    ASSERT_EQ(psx_datashard_enter(&ctx(), kKey), 0);
    run_function();
    psx_datashard_ret(&ctx());
    EXPECT_NE(stats().find("\"captures_ok\":1"), std::string::npos) << stats();
    EXPECT_TRUE(fs::is_directory(dir / name));
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{name}) << "no temporary file is left";
    ctx().write_word(kOut, 0);
    EXPECT_EQ(psx_datashard_enter(&ctx(), kKey), 1);
    EXPECT_EQ(ctx().read_word(kOut), 8u);
}

TEST_F(DataShards, ShardsComeBackFromTheirFilesInTheNextRun) {
    ctx().write_byte(kIn, 5);
    r()[4] = 3;
    psx_datashard_enter(&ctx(), kKey);
    run_function();
    psx_datashard_ret(&ctx());
    ds_reset();
    ds_init(root_.c_str(), kGame);
    ds_set_enabled(1);
    ctx().write_word(kOut, 0);
    EXPECT_EQ(psx_datashard_enter(&ctx(), kKey), 1);
    EXPECT_EQ(ctx().read_word(kOut), 8u);
}

TEST_F(DataShards, AReadThenWrittenByteIsBothInputAndOutput) {
    ctx().write_word(kOut, 0x11223344u);
    r()[4] = 1;
    psx_datashard_enter(&ctx(), kKey);
    uint32_t v = ctx().read_word(kOut);
    ctx().write_word(kOut, v + 1);
    psx_datashard_ret(&ctx());
    const fs::path dir = root_ / kGame / "datashards";
    std::string bytes = read_file(fs::directory_iterator(dir)->path());
    DsShard s;
    ASSERT_EQ(ds_shard_parse(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), kKey, &s), 1);
    ASSERT_EQ(s.n_in, 1u);
    ASSERT_EQ(s.n_out, 1u);
    uint32_t in, out;
    std::memcpy(&in, s.in_bytes, 4);
    std::memcpy(&out, s.out_bytes, 4);
    EXPECT_EQ(in, 0x11223344u);
    EXPECT_EQ(out, 0x11223345u);
    ds_shard_free(&s);
    EXPECT_EQ(ds_shard_parse(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), kKey + 4, &s), 0)
        << "another key";
    EXPECT_EQ(ds_shard_parse(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size() - 1, kKey, &s), 0)
        << "a file that ends early";
    ds_shard_free(&s);
}

TEST_F(DataShards, ADmaWritePoisonsTheRecording) {
    psx_datashard_enter(&ctx(), kKey);
    ds_note_dma_write();
    psx_datashard_ret(&ctx());
    EXPECT_NE(stats().find("\"captures_ok\":0,\"captures_poisoned\":1"), std::string::npos) << stats();
    EXPECT_NE(stats().find("\"poison_dma\":1"), std::string::npos) << stats();
}

TEST_F(DataShards, TwoShardsOfOneFunctionAreToldApartByTheirArguments) {
    ctx().write_byte(kIn, 5);
    for (uint32_t a0 : {3u, 4u}) {
        r()[4] = a0;
        ASSERT_EQ(psx_datashard_enter(&ctx(), kKey), 0);
        run_function();
        psx_datashard_ret(&ctx());
    }
    EXPECT_NE(stats().find("\"shards\":2"), std::string::npos) << stats();
    for (uint32_t a0 : {4u, 3u}) {
        ctx().write_word(kOut, 0);
        r()[2] = 0;
        r()[4] = a0;
        ASSERT_EQ(psx_datashard_enter(&ctx(), kKey), 1) << a0;
        EXPECT_EQ(r()[2], 5u + a0);
        EXPECT_EQ(ctx().read_word(kOut), 5u + a0);
    }
    EXPECT_NE(stats().find("\"replays\":2,"), std::string::npos) << stats();
}

// A call may touch 0x400000 bytes (reads and writes counted apart); one
// more and it can never become a shard.
TEST_F(DataShards, ARecordingPastItsByteBudgetIsPoisoned) {
    r()[4] = 1;
    psx_datashard_enter(&ctx(), kKey);
    ds_note_read(0x80000000u, 0x200000);
    ds_note_write(0x80000000u, 0x200000);
    EXPECT_NE(stats().find("\"poison_budget\":0"), std::string::npos) << "the budget itself is allowed";
    ds_note_read(0x1F800000u, 1);
    psx_datashard_ret(&ctx());
    EXPECT_NE(stats().find("\"captures_ok\":0,\"captures_poisoned\":1"), std::string::npos) << stats();
    EXPECT_NE(stats().find("\"poison_budget\":1"), std::string::npos) << stats();
}

// The statistics answer the length of their whole text, so a caller whose
// buffer was too small sees that its copy was cut.
TEST_F(DataShards, StatisticsAnswerTheirWholeLengthWhenTheBufferIsShort) {
    const std::string whole = stats();
    char full[1024];
    EXPECT_EQ(ds_stats_json(full, sizeof full), static_cast<int>(whole.size()));
    char small[16];
    std::memset(small, 'x', sizeof small);
    EXPECT_EQ(ds_stats_json(small, sizeof small), static_cast<int>(whole.size()));
    EXPECT_EQ(std::string(small), whole.substr(0, sizeof small - 1)) << "cut, never past the buffer";
    EXPECT_EQ(ds_stats_json(nullptr, 0), static_cast<int>(whole.size()));
}

// A shard folder whose path does not fit its field is not cut to fit: the
// cut path would name another folder. No folder is made and nothing is kept.
TEST_F(DataShards, AFolderPathLongerThanItsFieldIsNotUsed) {
    fs::path deep = root_;
    const std::string part(200, 'd');
    while (deep.string().size() < 1100) deep /= part;
    ds_reset();
    ds_init(deep.c_str(), kGame);
    ds_set_enabled(1);
    ctx().write_byte(kIn, 5);
    r()[4] = 3;
    psx_datashard_enter(&ctx(), kKey);
    run_function();
    psx_datashard_ret(&ctx());
    EXPECT_NE(stats().find("\"captures_ok\":1"), std::string::npos) << stats();
    EXPECT_FALSE(fs::exists(root_ / part)) << "no part of the long path was made";
    int files = 0;
    for (const auto& e : fs::recursive_directory_iterator(root_)) files += e.is_regular_file();
    EXPECT_EQ(files, 0);
}

TEST(DataShardFiles, RangesMustFitThePositionSpaceAndTheirByteCounts) {
    // A header, one input range, its bytes; no outputs.
    std::vector<uint8_t> f(124 + 8 + 4, 0);
    auto put = [&](size_t o, uint32_t v) { std::memcpy(&f[o], &v, 4); };
    put(0, 0x31534450u);
    put(4, kKey);
    put(16, 1);  // n_in
    put(24, 4);  // len_in
    put(124, 0x100);
    put(128, 4);
    DsShard s;
    EXPECT_EQ(ds_shard_parse(f.data(), f.size(), kKey, &s), 1);
    ds_shard_free(&s);
    put(124, DS_POSITIONS - 2);  // runs past the positions
    EXPECT_EQ(ds_shard_parse(f.data(), f.size(), kKey, &s), 0);
    put(124, 0x100);
    put(128, 5);  // more than the bytes given
    EXPECT_EQ(ds_shard_parse(f.data(), f.size(), kKey, &s), 0);
    put(16, 0x20000000u);
    EXPECT_EQ(ds_shard_parse(f.data(), f.size(), kKey, &s), 0) << "range count beyond the file";
}

}  // namespace
}  // namespace Tamarind::test
