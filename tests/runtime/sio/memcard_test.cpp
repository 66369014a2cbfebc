// Card image files: formatting, loading every file length, trailers kept and
// written back, failures that keep the old file whole and say why, replays,
// rebinding and the launcher's summary.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "runtime/core/fatal.h"
#include "runtime/dispatch/runtime_reset.h"
#include "runtime/sio/memcard.h"
#include "support/allocation_refusal.h"
#include "support/temp_dir.h"

namespace {

using Tamarind::test::read_file;
using Tamarind::test::TempDir;
using Tamarind::test::write_file;
namespace fs = std::filesystem;
constexpr size_t kImage = MEMCARD_IMAGE_BYTES;

class MemcardTest : public ::testing::Test {
protected:
    void SetUp() override { memcard_reset_all(); }
    void TearDown() override { memcard_reset_all(); }
    fs::path card1() const { return dir / "card1.mcd"; }
    TempDir dir;
};

std::string image_of(char fill) { return std::string(kImage, fill); }

TEST(MemcardFormat, LaysOutTheHeaderDirectoryAndBrokenSectorList) {
    std::vector<uint8_t> b(kImage);
    memcard_format(b.data());
    EXPECT_EQ(b[0], 'M');
    EXPECT_EQ(b[1], 'C');
    EXPECT_EQ(b[0x7F], 0x0E);
    for (int n = 1; n <= 15; ++n) {
        EXPECT_EQ(b[n * 128], 0xA0);
        EXPECT_EQ(b[n * 128 + 0x7F], 0xA0) << "XOR of the frame";
    }
    for (int n = 16; n <= 35; ++n) EXPECT_EQ(b[n * 128 + 0x7F], 0x00);
    EXPECT_TRUE(std::equal(b.begin() + 63 * 128, b.begin() + 64 * 128, b.begin()));
    EXPECT_TRUE(std::all_of(b.begin() + 0x2000, b.end(), [](uint8_t v) { return v == 0xFF; }));
}

TEST_F(MemcardTest, MissingFileIsCreatedFormatted) {
    memcard_init(dir.path().c_str());
    ASSERT_TRUE(memcard_is_present(0));
    ASSERT_TRUE(memcard_is_present(1));
    const std::string f = read_file(card1());
    ASSERT_EQ(f.size(), kImage);
    EXPECT_EQ(f.substr(0, 2), "MC");
}

struct LengthCase {
    const char* name;
    size_t length;
    bool present;
    int flush_result;          // after one sector write
    size_t written_size;       // file size after that flush (the old one when refused)
    const char* message_part;  // in memcard_status_message, "" for none
};

void PrintTo(const LengthCase& c, std::ostream* os) { *os << c.name; }

class MemcardLengths : public MemcardTest, public testing::WithParamInterface<LengthCase> {};

TEST_P(MemcardLengths, LoadWriteAndFlush) {
    const LengthCase& c = GetParam();
    write_file(card1(), std::string(c.length, 'x'));
    memcard_init(dir.path().c_str());
    EXPECT_EQ(memcard_is_present(0), c.present);
    EXPECT_NE(std::string(memcard_status_message(0)).find(c.message_part), std::string::npos)
        << memcard_status_message(0);
    uint8_t sector[128];
    std::fill(sector, sector + 128, 0x5A);
    EXPECT_EQ(memcard_write_sector(0, 1, sector), c.present ? 0 : -1);
    memcard_flush(0);
    EXPECT_EQ(memcard_last_flush_result(0), c.flush_result);
    const std::string after = read_file(card1());
    EXPECT_EQ(after.size(), c.written_size);
    if (c.present && c.flush_result == 0) {
        EXPECT_EQ(after.substr(128, 128), std::string(128, 0x5A));
        EXPECT_EQ(after.substr(kImage), std::string(c.length - kImage, 'x')) << "trailer written back after the image";
    } else {
        EXPECT_EQ(after, std::string(c.length, 'x')) << "never overwritten";
    }
}

const LengthCase kLengths[] = {
    {"Exact", kImage, true, 0, kImage, ""},
    {"OneByteTrailer", kImage + 1, true, 0, kImage + 1, ""},
    {"LargestTrailer", 2 * kImage, true, 0, 2 * kImage, ""},
    {"TrailerTooLong", 2 * kImage + 1, true, -2, 2 * kImage + 1, "never overwritten"},
    {"Short", kImage - 1, false, 0, kImage - 1, "shorter than a memory-card image"},
    {"Empty", 0, false, 0, 0, "shorter"},
};

INSTANTIATE_TEST_SUITE_P(Files, MemcardLengths, testing::ValuesIn(kLengths),
                         [](const testing::TestParamInfo<LengthCase>& info) { return std::string(info.param.name); });

TEST_F(MemcardTest, FailedWriteKeepsTheOldFileAndTheCardDirty) {
    memcard_init(dir.path().c_str());
    // The card file's place is taken by a folder that cannot be replaced.
    const fs::path blocked = dir / "blocked.mcd";
    fs::create_directories(blocked / "inside");
    ASSERT_EQ(memcard_rebind_path(0, blocked.c_str()), 0);
    uint8_t sector[128] = {1};
    ASSERT_EQ(memcard_write_sector(0, 2, sector), 0);
    memcard_flush(0);
    EXPECT_EQ(memcard_last_flush_result(0), -1);
    EXPECT_NE(std::string(memcard_status_message(0)).find("could not be written"), std::string::npos);
    EXPECT_TRUE(fs::is_directory(blocked / "inside"));
    int dirty = 0;
    memcard_debug_info(0, nullptr, nullptr, nullptr, &dirty);
    EXPECT_EQ(dirty, 1) << "tried again at the next flush";
    size_t leftovers = 0;
    for (const auto& e : fs::directory_iterator(dir.path())) leftovers += e.path().string().find(".tmp.") != std::string::npos;
    EXPECT_EQ(leftovers, 0u);
    // A good path again: the same changes reach it.
    ASSERT_EQ(memcard_rebind_path(0, card1().c_str()), 0);
    memcard_flush(0);
    EXPECT_EQ(memcard_last_flush_result(0), 0);
    EXPECT_EQ(read_file(card1())[256], 1);
}

TEST_F(MemcardTest, UnopenableFileIsLeftAloneAndTheCardAbsent) {
    fs::create_directories(card1());  // a folder where the file should be
    memcard_init(dir.path().c_str());
    EXPECT_FALSE(memcard_is_present(0));
    EXPECT_TRUE(fs::is_directory(card1()));
}

// The temporary copy a killed write left beside a card file is removed when
// the card is bound, and said so; the card itself loads as it was.
TEST_F(MemcardTest, ATemporaryAKilledWriteLeftIsRemovedAtLoad) {
    unsigned long pid_max = 4194304;
    std::ifstream("/proc/sys/kernel/pid_max") >> pid_max;  // a pid above it belongs to no process
    write_file(card1(), image_of('\x11'));
    const fs::path stale = dir / ("card1.mcd.tmp." + std::to_string(pid_max + 1) + ".1");
    write_file(stale, image_of('\x22').substr(0, 1000));
    testing::internal::CaptureStderr();
    memcard_init(dir.path().c_str());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_NE(err.find("removed 1 temporary file(s) an interrupted write of"), std::string::npos) << err;
    ASSERT_TRUE(memcard_is_present(0));
    EXPECT_EQ(read_file(card1()), image_of('\x11'));
}

// A card path past 511 characters is kept whole: the card is created, loaded
// and written back at that path, never at a shortened one.
TEST_F(MemcardTest, ALongCardPathIsKeptWhole) {
    fs::path folder = dir.path();
    while (folder.string().size() < 600) folder /= std::string(60, 'd');
    fs::create_directories(folder);
    const std::string path = (folder / "long-card-name.mcd").string();
    ASSERT_GT(path.size(), 511u);
    const MemcardSlotConfig config = {path.c_str(), 1, nullptr, 0};
    memcard_init_slots(dir.path().c_str(), &config);
    ASSERT_TRUE(memcard_is_present(0));
    uint8_t sector[128] = {0x5A};
    ASSERT_EQ(memcard_write_sector(0, 3, sector), 0);
    memcard_flush(0);
    EXPECT_EQ(memcard_last_flush_result(0), 0);
    const std::string f = read_file(path);
    ASSERT_EQ(f.size(), kImage);
    EXPECT_EQ(static_cast<uint8_t>(f[3 * 128]), 0x5A);
    const char* bound = nullptr;
    ASSERT_EQ(memcard_debug_info(0, &bound, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(std::string(bound), path);
}

TEST_F(MemcardTest, SecondFlushOfACleanCardWritesNothing) {
    memcard_init(dir.path().c_str());
    uint8_t sector[128] = {7};
    memcard_write_sector(0, 0, sector);
    memcard_flush_all();
    fs::remove(card1());
    memcard_flush_all();
    EXPECT_FALSE(fs::exists(card1()));
}

// A sector read or write without a buffer touches nothing: no bytes move and
// the card does not become dirty.
TEST_F(MemcardTest, ASectorAccessWithoutABufferIsRefused) {
    memcard_init(dir.path().c_str());
    ASSERT_TRUE(memcard_is_present(0));
    EXPECT_EQ(memcard_read_sector(0, 0, nullptr), -1);
    EXPECT_EQ(memcard_write_sector(0, 0, nullptr), -1);
    int dirty = -1;
    ASSERT_EQ(memcard_debug_info(0, nullptr, nullptr, nullptr, &dirty), 0);
    EXPECT_EQ(dirty, 0);
}

TEST_F(MemcardTest, ReplayCardsStayInMemoryAndThePlayersComeBack) {
    memcard_init(dir.path().c_str());
    uint8_t sector[128] = {9};
    memcard_write_sector(0, 5, sector);
    std::vector<uint8_t> images(2 * kImage, 0x33);
    ASSERT_EQ(memcard_replay_begin(images.data(), 2), 0);
    EXPECT_FALSE(memcard_is_present(0));
    EXPECT_TRUE(memcard_is_present(1));
    EXPECT_EQ(read_file(card1())[5 * 128], 9) << "the player's change was flushed first";
    EXPECT_EQ(memcard_write_sector(1, 0, sector), 0);
    memcard_flush(1);
    EXPECT_EQ(memcard_last_flush_result(1), 0) << "looks written to the guest";
    EXPECT_EQ(read_file(dir / "card2.mcd").substr(0, 2), "MC") << "but the file is untouched";
    EXPECT_EQ(memcard_rebind_dir(dir.path().c_str()), -1);
    memcard_replay_end();
    EXPECT_TRUE(memcard_is_present(0));
    uint8_t back[128];
    memcard_read_sector(0, 5, back);
    EXPECT_EQ(back[0], 9);
}

TEST_F(MemcardTest, ImportWritesAtOnceAndRebindDirMovesLoadedCards) {
    memcard_init(dir.path().c_str());
    const std::vector<uint8_t> image(kImage, 0x42);
    EXPECT_EQ(memcard_import_raw(0, image.data()), 0);
    EXPECT_EQ(read_file(card1()), image_of(0x42));
    ASSERT_EQ(memcard_rebind_dir((dir / "moved").c_str()), 0);
    EXPECT_EQ(read_file(dir / "moved/card1.mcd"), image_of(0x42));
    std::vector<uint8_t> out(kImage);
    EXPECT_EQ(memcard_export_raw(1, out.data()), 0);
    EXPECT_EQ(out[0], 'M');
}

// Rebinding to other files moves nothing; a reload then takes each bound file
// as it is now, and a card whose file is gone leaves its slot.
TEST_F(MemcardTest, RebindPathsMovesNothingAndReloadTakesTheFilesAsTheyAre) {
    memcard_init(dir.path().c_str());
    const uint8_t sector[128] = {0x77};
    ASSERT_EQ(memcard_write_sector(0, 0, sector), 0);
    const fs::path other1 = dir / "other1.mcd", other2 = dir / "other2.mcd";
    write_file(other1, image_of(0x11) + "t");

    ASSERT_EQ(memcard_rebind_paths("", nullptr), 0);
    const char* path = nullptr;
    memcard_debug_info(0, &path, nullptr, nullptr, nullptr);
    EXPECT_EQ(fs::path(path), card1()) << "an empty path leaves the card bound where it was";
    ASSERT_EQ(memcard_rebind_paths(other1.c_str(), other2.c_str()), 0);
    EXPECT_EQ(read_file(other1), image_of(0x11) + "t") << "a rebind writes nothing";
    EXPECT_FALSE(fs::exists(other2));
    uint8_t back[128];
    ASSERT_EQ(memcard_read_sector(0, 0, back), 0);
    EXPECT_EQ(back[0], 0x77) << "nor loads anything";

    EXPECT_EQ(memcard_reload_bound(), 0);
    int loaded = -1, dirty = -1;
    memcard_debug_info(0, nullptr, nullptr, &loaded, &dirty);
    EXPECT_EQ(loaded, 1);
    EXPECT_EQ(dirty, 0) << "the unsaved change is dropped with the old file";
    ASSERT_EQ(memcard_read_sector(0, 0, back), 0);
    EXPECT_EQ(back[0], 0x11);
    EXPECT_EQ(memcard_replay_supported(), 0) << "the reloaded card carries a trailer";
    EXPECT_EQ(memcard_is_present(1), 0) << "a bound file that is not there leaves the slot empty";
    EXPECT_EQ(memcard_read_sector(1, 0, back), -1);

    std::vector<uint8_t> images(2 * kImage, 0);
    write_file(other1, image_of(0x22));
    memcard_reload_bound();
    ASSERT_EQ(memcard_replay_begin(images.data(), 1), 0);
    EXPECT_EQ(memcard_rebind_paths(card1().c_str(), nullptr), -1);
    write_file(other1, image_of(0x33));
    EXPECT_EQ(memcard_reload_bound(), 0);
    memcard_replay_end();
    ASSERT_EQ(memcard_read_sector(0, 0, back), 0);
    EXPECT_EQ(back[0], 0x22) << "no reload while a replay owns the cards";
}

// The launcher asks about any path the player typed: a folder or a named pipe
// there is no card file, answered at once (a pipe opened for reading would
// wait for a writer).
TEST_F(MemcardTest, ASummaryOfAFolderOrAPipeFindsNoCard) {
    const fs::path folder = dir / "folder.mcd", pipe = dir / "pipe.mcd";
    fs::create_directory(folder);
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    for (const fs::path& p : {folder, pipe}) {
        MemcardSummary s;
        s.exists = 7;
        ASSERT_EQ(memcard_summary_path(p.c_str(), &s), 0) << p;
        EXPECT_EQ(s.exists, 0) << p;
        EXPECT_EQ(s.valid, 0) << p;
        EXPECT_EQ(s.total_blocks, 15) << p;
    }
}

TEST_F(MemcardTest, SummaryReportsBlocksInUse) {
    std::vector<uint8_t> b(kImage);
    memcard_format(b.data());
    b[3 * 128] = 0x51;
    b[4 * 128] = 0xA1;
    write_file(card1(), std::string(b.begin(), b.end()));
    MemcardSummary s;
    ASSERT_EQ(memcard_summary_path(card1().c_str(), &s), 0);
    EXPECT_EQ(s.exists, 1);
    EXPECT_EQ(s.valid, 1);
    EXPECT_EQ(s.used_blocks, 1);
    EXPECT_EQ(s.block_used[2], 1);
    EXPECT_EQ(s.block_used[3], 0);
    EXPECT_EQ(s.file_size, (int64_t)kImage);
    ASSERT_EQ(memcard_summary_path((dir / "none.mcd").c_str(), &s), 0);
    EXPECT_EQ(s.exists, 0);
    EXPECT_EQ(s.total_blocks, 15);
    EXPECT_EQ(memcard_summary_path("x", nullptr), -1);
}

// What a buffer that cannot be had leaves: a trailer that cannot be read is
// a file never written back (the card is still used), a flush without room
// for the extension's data fails and keeps the file whole, and a summary
// finds the file but reads nothing of it.
TEST_F(MemcardTest, ATrailerWithoutMemoryIsNeverWrittenBack) {
    write_file(card1(), std::string(kImage + 1, 'x'));
    {
        Tamarind::test::AllocationRefusal no_trailer(kImage + 1, kImage + 2);
        memcard_init(dir.path().c_str());
    }
    ASSERT_TRUE(memcard_is_present(0));
    EXPECT_NE(std::string(memcard_status_message(0)).find("no memory"), std::string::npos)
        << memcard_status_message(0);
    uint8_t sector[128] = {1};
    EXPECT_EQ(memcard_write_sector(0, 1, sector), 0);
    memcard_flush(0);
    EXPECT_EQ(memcard_last_flush_result(0), -2);
    EXPECT_EQ(read_file(card1()), std::string(kImage + 1, 'x')) << "the trailer is still in the file";
}

TEST_F(MemcardTest, AFlushWithoutRoomForTheExtensionsDataKeepsTheFile) {
    memcard_set_extension_codec([](int, uint8_t*, const uint8_t*, uint32_t) { return 0; },
                                [](int, const uint8_t*, uint8_t*, uint32_t) { return 3; });
    memcard_init(dir.path().c_str());
    const std::string before = read_file(card1());
    uint8_t sector[128] = {1};
    ASSERT_EQ(memcard_write_sector(0, 0, sector), 0);
    {
        Tamarind::test::AllocationRefusal no_buffer(kImage, kImage + 1);
        memcard_flush(0);
    }
    EXPECT_EQ(memcard_last_flush_result(0), -1);
    EXPECT_NE(std::string(memcard_status_message(0)).find("no memory"), std::string::npos)
        << memcard_status_message(0);
    EXPECT_EQ(read_file(card1()), before);
    memcard_flush(0);
    EXPECT_EQ(memcard_last_flush_result(0), 0) << "still dirty, written at the next save";
    EXPECT_EQ(read_file(card1()).size(), kImage + 3);
    memcard_set_extension_codec(nullptr, nullptr);
}

TEST_F(MemcardTest, ASummaryWithoutMemoryFindsTheFileOnly) {
    std::vector<uint8_t> b(kImage);
    memcard_format(b.data());
    b[3 * 128] = 0x51;
    write_file(card1(), std::string(b.begin(), b.end()));
    MemcardSummary s;
    {
        Tamarind::test::AllocationRefusal no_buffer(kImage, kImage + 1);
        ASSERT_EQ(memcard_summary_path(card1().c_str(), &s), 0);
    }
    EXPECT_EQ(s.exists, 1);
    EXPECT_EQ(s.valid, 0);
    EXPECT_EQ(s.used_blocks, 0);
    EXPECT_EQ(s.file_size, 0);
    EXPECT_EQ(s.total_blocks, 15);
}

// Formatting a card file without room for its image fails and leaves the
// path as it was (nothing is created there).
TEST_F(MemcardTest, AFormatWithoutMemoryFailsAndWritesNothing) {
    const fs::path fresh = dir.path() / "fresh.mcd";
    int result = 0;
    {
        Tamarind::test::AllocationRefusal no_image(kImage, kImage + 1);
        result = memcard_format_file(fresh.c_str());
    }
    EXPECT_EQ(result, -1);
    EXPECT_FALSE(fs::exists(fresh));
    EXPECT_EQ(memcard_format_file(fresh.c_str()), 0) << "with memory the same call formats the file";
    EXPECT_EQ(read_file(fresh).size(), kImage);
}

TEST_F(MemcardTest, CodecInstalledAfterLoadingRefusesTheWriteBack) {
    memcard_init(dir.path().c_str());
    const std::string before = read_file(card1());
    memcard_set_extension_codec([](int, uint8_t*, const uint8_t*, uint32_t) { return 0; },
                                [](int, const uint8_t*, uint8_t*, uint32_t) { return 0; });
    EXPECT_EQ(memcard_replay_supported(), 0);
    uint8_t sector[128] = {1};
    memcard_write_sector(0, 0, sector);
    memcard_flush(0);
    EXPECT_EQ(memcard_last_flush_result(0), -2);
    EXPECT_EQ(read_file(card1()), before);
    memcard_set_extension_codec(nullptr, nullptr);
    memcard_flush(0);
    EXPECT_EQ(memcard_last_flush_result(0), 0);
}

struct HaltExit {};
[[noreturn]] void halt_exit(int) { throw HaltExit{}; }

TEST_F(MemcardTest, FatalHaltWritesTheDirtyCardFirst) {
    psx_fatal_reset_for_test();
    psx_fatal_set_exit_for_test(halt_exit);
    memcard_init(dir.path().c_str());
    uint8_t sector[128];
    std::fill(sector, sector + 128, 0x77);
    memcard_write_sector(1, 3, sector);  // not flushed: the halt must do it
    {
        Tamarind::test::ScopedCwd cwd(dir.path());  // the halt writes its report here
        EXPECT_THROW(psx_fatal_halt("test halt"), HaltExit);
    }
    psx_fatal_set_exit_for_test(nullptr);
    psx_fatal_reset_for_test();
    EXPECT_EQ(read_file(dir / "card2.mcd").substr(3 * 128, 128), std::string(128, 0x77));
}

}  // namespace
