#include "tests/codegen/capture_fixture.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace Tamarind::test {
namespace {

namespace fs = std::filesystem;

using OverlayCaptureFiles = CaptureTest;

std::string golden(const char* name) { return read_text(fs::path(TAMARIND_SOURCE_DIR) / "tests/codegen/data" / name); }

// Writes the live evidence over all of RAM to path.
bool write_live(const std::string& path) {
    const uint32_t words = dirty_ram_get_bitmap_word_count();
    std::vector<uint32_t> pages(words);
    capture_executed_pages(pages.data(), words, g_dirty_ram_exec_pc_bitmap, 0, g_psx_ram_size, 0);
    return write_json_snapshot(path.c_str(), words, pages.data(), g_dirty_ram_dispatch_pc_bitmap,
                               &g_dirty_ram_dispatch_seg_bitmap[0][0], g_dirty_ram_exec_pc_bitmap, g_psx_ram) == 1;
}

uint64_t commit_live(const char* reason, uint64_t seq) {
    const uint32_t words = dirty_ram_get_bitmap_word_count();
    std::vector<uint32_t> pages(words);
    capture_executed_pages(pages.data(), words, g_dirty_ram_exec_pc_bitmap, 0, g_psx_ram_size, 0);
    return write_and_commit_snapshot(words, pages.data(), g_dirty_ram_dispatch_pc_bitmap,
                                     &g_dirty_ram_dispatch_seg_bitmap[0][0], g_dirty_ram_exec_pc_bitmap, g_psx_ram,
                                     reason, seq);
}

TEST_F(OverlayCaptureFiles, ASyntheticCaptureEqualsItsGoldenFile) {
    const std::string empty = (tmp_ / "empty.json").string();
    ASSERT_TRUE(write_live(empty));
    EXPECT_EQ(read_text(empty), "[\n\n]\n");
    EXPECT_EQ(capture_file_sig(empty.c_str()), 0x1FB050AE7A1AD4C3ull);  // FNV-1a 64 from the capture basis

    // Page 0x0F and 0x10 sit on both sides of the 64 KiB line: two records.
    m.poke(0x8000F000u, 0x27BDFFE8u);
    ran(0xF000);
    ran(0x10000);
    entered(0x10000, 1);
    // A page inside the overlay region with entries through each segment,
    // and a word that is only entered (no executed bit) on a page that ran.
    m.poke(0x80100000u, 0x03E00008u);
    m.poke(0x80101000u, 0xDEADBEEFu);  // the guard bytes after the window
    ran(0x100000);
    ran(0x100008);
    entered(0x100000, 0);
    entered(0x100004, 1);
    entered(0x100008, 2);
    // A page that ran at the very end of RAM: no guard.
    m.poke(0x801FFFFCu, 0x11223344u);
    ran(0x1FFFFC);
    // A page whose bit is set but that holds no evidence: no record.
    g_dirty_ram_exec_page_bitmap[0x50000 >> 17] |= 1u << ((0x50000 >> 12) & 31);
    const std::string path = (tmp_ / "synthetic.json").string();
    ASSERT_TRUE(write_live(path));
    EXPECT_EQ(read_text(path), golden("synthetic_capture.json"));
    const std::string text = read_text(path);
    EXPECT_NE(text.find("\"load_addr\": \"0x801FF000\",\n    \"size\": 4096,\n    \"guard_bytes\": 0,"),
              std::string::npos);
    EXPECT_NE(text.find("\"load_addr\": \"0x80100000\",\n    \"size\": 4100,\n    \"guard_bytes\": 4,"),
              std::string::npos);
}

// An overlay floor set below the 64 KiB line would make the low range and the
// overlay range overlap; the overlap is written once, not twice.
TEST_F(OverlayCaptureFiles, AFloorBelowTheLowLineWritesEachPageOnce) {
    g_overlay_region_floor = 0x8000u;
    ran(0xA000);
    const std::string path = (tmp_ / "low_floor.json").string();
    ASSERT_TRUE(write_live(path));
    const std::string text = read_text(path);
    size_t records = 0;
    for (size_t at = text.find("\"load_addr\""); at != std::string::npos; at = text.find("\"load_addr\"", at + 1)) {
        ++records;
    }
    EXPECT_EQ(records, 1u) << text;
    EXPECT_NE(text.find("\"load_addr\": \"0x8000A000\""), std::string::npos) << text;
}

TEST_F(OverlayCaptureFiles, ExecutedPagesAreWidenedAndClampedToRam) {
    ran(0x1FF000);
    ran(0x3000);
    const uint32_t words = dirty_ram_get_bitmap_word_count();
    std::vector<uint32_t> pages(words);
    capture_executed_pages(pages.data(), words, g_dirty_ram_exec_pc_bitmap, 0x4000, 0x5000, 1);
    EXPECT_EQ(pages[0], 1u << 3);  // page 3 is the widened neighbour of page 4
    capture_executed_pages(pages.data(), words, g_dirty_ram_exec_pc_bitmap, 0x4000, 0x5000, 0);
    EXPECT_EQ(pages[0], 0u);
    // A range running past the end of RAM stops at it.
    capture_executed_pages(pages.data(), words, g_dirty_ram_exec_pc_bitmap, 0x1FF000, 0xFFFFFFFFu, 1);
    EXPECT_EQ(pages[words - 1], 1u << 31);
    capture_executed_pages(pages.data(), words, g_dirty_ram_exec_pc_bitmap, 0x5000, 0x5000, 1);
    for (uint32_t w : pages) EXPECT_EQ(w, 0u);
}

TEST_F(OverlayCaptureFiles, CommitsLandInTheHistoryAndTheAddendumOnce) {
    overlay_capture_configure_history(1, nullptr, "Ruckus (USA)");
    ran(0x100000);
    const uint64_t sig = commit_live("autocap", capture_next_seq());
    ASSERT_NE(sig, 0u);
    char name[64];
    std::snprintf(name, sizeof name, "/%016llX.json", static_cast<unsigned long long>(sig));
    EXPECT_EQ(read_text(history_dir() + name), read_text(store_));
    EXPECT_EQ(capture_file_sig(store_.c_str()), sig);
    // The same capture again: the history file is reused, no second line.
    EXPECT_EQ(commit_live("autocap", capture_next_seq()), sig);
    std::vector<std::string> lines = lines_of(read_text(addendum()));
    ASSERT_EQ(lines.size(), 1u);
    char fnv[32];
    std::snprintf(fnv, sizeof fnv, "%016llX", static_cast<unsigned long long>(sig));
    EXPECT_EQ(lines[0].rfind("{\"schema\": \"tamarind overlay capture addendum v1\", \"game\": \"Ruckus__USA_\", "
                             "\"session\": \"", 0), 0u)
        << lines[0];
    EXPECT_NE(lines[0].find("\"sequence\": 1, \"reason\": \"autocap\", \"fnv64\": \"" + std::string(fnv) +
                            "\", \"captures\": [{\"schema\":\"tamarind overlay capture v3\",\"load_addr\":\"0x80100000\""),
              std::string::npos)
        << lines[0];
    EXPECT_EQ(lines[0].substr(lines[0].size() - 5), "[]}]}");  // the embedded array, then the line
    size_t files = 0;
    for (const auto& e : fs::directory_iterator(history_dir())) files += e.is_regular_file();
    EXPECT_EQ(files, 1u);

    // An addendum whose last line lost its newline gets one first.
    {
        std::ofstream out(addendum(), std::ios::app | std::ios::binary);
        out << "{\"torn\": 1}";
    }
    ran(0x101000);
    ASSERT_NE(commit_live("shutdown-or-manual", capture_next_seq()), 0u);
    lines = lines_of(read_text(addendum()));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], "{\"torn\": 1}");
    EXPECT_NE(lines[2].find("\"sequence\": 2, \"reason\": \"shutdown-or-manual\""), std::string::npos);
}

// Each file moved into place (the history file, the latest capture file and
// the persisted snapshot) has its folder's entries forced to disk too, so a
// power cut cannot leave the journal naming a snapshot whose move was lost.
TEST_F(OverlayCaptureFiles, EveryMoveIntoPlaceIsForcedToDiskWithItsFolder) {
    const fs::path persist = fs::path(history_dir()).parent_path() / "persist";
    fs::create_directories(persist);
    overlay_capture_configure_history(1, persist.string().c_str(), "Ruckus");
    ran(0x100000);
    ASSERT_NE(commit_live("autocap", capture_next_seq()), 0u);
    std::vector<std::string> synced;
    for (unsigned i = 0; overlay_capture_synced_folder_for_test(i); ++i) {
        synced.push_back(overlay_capture_synced_folder_for_test(i));
    }
    const std::vector<std::string> expected = {history_dir(), fs::path(store_).parent_path().string(),
                                               persist.string()};
    EXPECT_EQ(synced, expected);
}

// A run that never resets for a test keeps no record of the folders it
// synced, so a long session does not grow one with every move. The check
// runs in a fresh process: no earlier test has reset there.
TEST(OverlayCaptureSyncRecord, ARunThatNeverResetsForATestKeepsNone) {
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            int bad = 0;
            {
                TempDir tmp;
                write_file(tmp / "src.json", "[\n\n]\n");
                const std::string src = (tmp / "src.json").string();
                const std::string dst = (tmp / "dst.json").string();
                bad |= copy_file_atomic(src.c_str(), dst.c_str()) == 1 ? 0 : 1;
                bad |= read_text(dst) == "[\n\n]\n" ? 0 : 2;
                bad |= overlay_capture_synced_folder_for_test(0) == nullptr ? 0 : 4;
            }
            std::_Exit(bad);
        },
        ::testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
}

// Folders deeper than 600 characters are kept whole: the journal goes beside
// the capture file and the snapshot into the persist folder, never into a
// folder named by a cut path.
TEST_F(OverlayCaptureFiles, DeepFoldersAreKeptWholeForTheJournalAndTheSnapshots) {
    fs::path deep = tmp_.path();
    while (deep.string().size() < 620) deep /= std::string(60, 'd');
    fs::create_directories(deep);
    const fs::path store = deep / "overlay_captures.json";
    ASSERT_EQ(overlay_capture_set_path(store.c_str()), 1);
    const fs::path persist = deep / "kept";
    fs::create_directories(persist);
    overlay_capture_configure_history(1, persist.c_str(), "RUCKUS");
    ran(0x100000);
    ASSERT_NE(commit_live("autocap", capture_next_seq()), 0u);
    const std::string line = read_text(deep / "overlay_captures.addendum.jsonl");
    EXPECT_NE(line.find("\"schema\": \"tamarind overlay capture addendum v2\""), std::string::npos) << line;
    size_t kept = 0;
    for (const auto& e : fs::directory_iterator(persist)) kept += e.is_regular_file();
    EXPECT_EQ(kept, 1u);
}

TEST_F(OverlayCaptureFiles, PersistedSnapshotsAreNamedAndEscapedInTheLine) {
    const fs::path persist = tmp_ / "keep \"q\"";
    fs::create_directories(persist);
    overlay_capture_configure_history(1, persist.c_str(), "");
    ran(0x100000);
    const uint64_t sig = commit_live("autocap", capture_next_seq());
    ASSERT_NE(sig, 0u);
    const std::string line = read_text(addendum());
    EXPECT_NE(line.find("\"schema\": \"tamarind overlay capture addendum v2\", \"game\": \"UNKNOWN\""),
              std::string::npos);
    size_t kept = 0;
    for (const auto& e : fs::directory_iterator(persist)) {
        ++kept;
        const std::string n = e.path().filename().string();
        EXPECT_EQ(n.rfind("UNKNOWN_", 0), 0u);
        char tail[32];
        std::snprintf(tail, sizeof tail, "_0001_%016llX.json", static_cast<unsigned long long>(sig));
        EXPECT_EQ(n.substr(n.size() - std::strlen(tail)), tail);
        EXPECT_EQ(read_text(e.path()), read_text(store_));
    }
    EXPECT_EQ(kept, 1u);
    EXPECT_NE(line.find("keep \\\"q\\\"/UNKNOWN_"), std::string::npos) << line;
}

TEST_F(OverlayCaptureFiles, AnotherCaptureUnderTheSameSignatureTakesTheFirstFreeNumber) {
    ran(0x100000);
    const std::string temp = (tmp_ / "capture.tmp").string();
    ASSERT_TRUE(write_live(temp));
    const uint64_t sig = capture_file_sig(temp.c_str());
    char base[64];
    std::snprintf(base, sizeof base, "%016llX", static_cast<unsigned long long>(sig));
    fs::create_directories(history_dir());
    std::ofstream(history_dir() + "/" + base + ".json") << "other content";
    std::ofstream(history_dir() + "/" + base + "-1.json") << "more other content";
    EXPECT_EQ(capture_commit_temp(temp.c_str(), "autocap", capture_next_seq()), sig);
    EXPECT_FALSE(fs::exists(temp));
    EXPECT_EQ(read_text(history_dir() + "/" + base + "-2.json"), read_text(store_));
    // The same capture again finds its numbered file and adds none.
    ASSERT_TRUE(write_live(temp));
    EXPECT_EQ(capture_commit_temp(temp.c_str(), "autocap", capture_next_seq()), sig);
    EXPECT_FALSE(fs::exists(history_dir() + "/" + base + "-3.json"));
}

TEST_F(OverlayCaptureFiles, AnOlderCaptureNeverReplacesANewerLatestFile) {
    ran(0x100000);
    ASSERT_NE(commit_live("autocap", 10), 0u);
    const std::string latest = read_text(store_);
    ran(0x120000);
    const uint64_t old_sig = commit_live("preserve-outgoing", 9);
    ASSERT_NE(old_sig, 0u);
    EXPECT_EQ(read_text(store_), latest);
    char name[64];
    std::snprintf(name, sizeof name, "/%016llX.json", static_cast<unsigned long long>(old_sig));
    EXPECT_TRUE(fs::exists(history_dir() + name));
    // With autocapture-only latest files, even a newer preserve capture stays
    // in the history only.
    capture_set_latest_autocap_only(1);
    ran(0x130000);
    ASSERT_NE(commit_live("preserve-outgoing", 11), 0u);
    EXPECT_EQ(read_text(store_), latest);
    for (const auto& e : fs::directory_iterator(tmp_.path())) {
        EXPECT_EQ(e.path().extension(), e.is_directory() ? ".d" : ".json") << e.path();
    }
}

TEST_F(OverlayCaptureFiles, AStoreThatCannotBeWrittenCommitsNothingAndLeavesNoTemp) {
    ASSERT_EQ(overlay_capture_set_path((tmp_ / "missing" / "overlay_captures.json").c_str()), 1);
    ran(0x100000);
    EXPECT_EQ(commit_live("autocap", capture_next_seq()), 0u);
    EXPECT_FALSE(fs::exists(tmp_ / "missing"));
    // A path of 768 bytes or more is refused and the store stays.
    EXPECT_EQ(overlay_capture_set_path(std::string(768, 'a').c_str()), 0);
    EXPECT_EQ(std::string(overlay_capture_path()), (tmp_ / "missing" / "overlay_captures.json").string());
}

// The failed step is named with the host's own error: there is no other
// error number here to give.
TEST_F(OverlayCaptureFiles, AFailedHistoryStepIsNamedWithItsErrno) {
    { std::ofstream(history_dir()) << "not a folder"; }
    ran(0x100000);
    EXPECT_EQ(commit_live("autocap", capture_next_seq()), 0u);
    EXPECT_EQ(std::string(capture_commit_failure()),
              std::string("create the history temp file: errno ") + std::to_string(ENOTDIR) + " (" +
                  std::strerror(ENOTDIR) + ")");
}

}  // namespace
}  // namespace Tamarind::test

namespace Tamarind::test {
namespace {

// A snapshot that cannot be persisted falls back to a line with the capture
// embedded and leaves the journal as it was: the same capture committed
// again tries the snapshot again, and once it is kept the next commit of it
// adds nothing.
TEST_F(OverlayCaptureFiles, AFallbackLineLeavesTheSnapshotToBeTriedAgain) {
    const fs::path persist = tmp_ / "kept";
    overlay_capture_configure_history(1, persist.c_str(), "RUCKUS");
    ran(0x100000);
    const uint64_t sig = commit_live("autocap", capture_next_seq());
    ASSERT_NE(sig, 0u);
    EXPECT_EQ(commit_live("autocap", capture_next_seq()), sig);
    std::vector<std::string> lines = lines_of(read_text(addendum()));
    ASSERT_EQ(lines.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(lines[i].rfind("{\"schema\": \"tamarind overlay capture addendum v1\"", 0), 0u) << lines[i];
        EXPECT_NE(lines[i].find("\"sequence\": " + std::to_string(i + 1) + ","), std::string::npos) << lines[i];
    }
    fs::create_directories(persist);
    EXPECT_EQ(commit_live("autocap", capture_next_seq()), sig);
    EXPECT_EQ(commit_live("autocap", capture_next_seq()), sig);
    lines = lines_of(read_text(addendum()));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2].rfind("{\"schema\": \"tamarind overlay capture addendum v2\"", 0), 0u) << lines[2];
    EXPECT_NE(lines[2].find("\"sequence\": 3,"), std::string::npos) << lines[2];
}

// A history file that cannot be written makes the commit count as not
// committed, yet the latest file is still replaced.
TEST_F(OverlayCaptureFiles, AFailedHistoryStepStillReplacesTheLatestFile) {
    { std::ofstream(history_dir()) << "not a folder"; }
    { std::ofstream(store_) << "older"; }
    ran(0x100000);
    const std::string temp = (tmp_ / "capture.tmp").string();
    ASSERT_TRUE(write_live(temp));
    const std::string text = read_text(temp);
    EXPECT_EQ(capture_commit_temp(temp.c_str(), "autocap", capture_next_seq()), 0u);
    EXPECT_EQ(read_text(store_), text);
    EXPECT_FALSE(fs::exists(temp));
    // A temp that cannot be read commits nothing.
    EXPECT_EQ(capture_commit_temp((tmp_ / "none.tmp").c_str(), "autocap", capture_next_seq()), 0u);
    EXPECT_EQ(read_text(store_), text);
}

}  // namespace
}  // namespace Tamarind::test

namespace Tamarind::test {
namespace {

// The embedded capture drops whitespace outside strings and keeps every
// string, escapes included, as written; a capture ending inside a string
// adds no line.
TEST_F(OverlayCaptureFiles, TheEmbeddedCaptureKeepsItsStringsWhole) {
    overlay_capture_configure_history(1, nullptr, "RUCKUS");
    const std::string temp = (tmp_ / "capture.tmp").string();
    { std::ofstream(temp, std::ios::binary) << "[\n  {\"a b\": \"x \\\" y\\\\\",\t\"c\": [1, 2]}\n]\n"; }
    ASSERT_NE(capture_commit_temp(temp.c_str(), "autocap", capture_next_seq()), 0u);
    std::vector<std::string> lines = lines_of(read_text(addendum()));
    ASSERT_EQ(lines.size(), 1u);
    const std::string tail = ", \"captures\": [{\"a b\":\"x \\\" y\\\\\",\"c\":[1,2]}]}";
    ASSERT_GE(lines[0].size(), tail.size());
    EXPECT_EQ(lines[0].substr(lines[0].size() - tail.size()), tail) << lines[0];

    { std::ofstream(temp, std::ios::binary) << "[{\"open\": \"never closed]\n"; }
    EXPECT_NE(capture_commit_temp(temp.c_str(), "autocap", capture_next_seq()), 0u) << "the history file is in place";
    EXPECT_EQ(lines_of(read_text(addendum())).size(), 1u);
}

}  // namespace
}  // namespace Tamarind::test

namespace Tamarind::test {
namespace {

// Pages that ran on both sides of the overlay floor are two records; a run
// whose page bits hold no executed or entered word writes no record.
TEST_F(OverlayCaptureFiles, TheOverlayFloorSplitsARunAndAnEmptyRunWritesNothing) {
    const uint32_t floor = g_overlay_region_floor;
    ASSERT_EQ(floor % 4096u, 0u);
    ran(floor - 4096u);
    ran(floor);
    const std::string path = (tmp_ / "floor.json").string();
    ASSERT_TRUE(write_live(path));
    const std::string text = read_text(path);
    size_t records = 0;
    for (size_t at = text.find("\"load_addr\""); at != std::string::npos; at = text.find("\"load_addr\"", at + 1)) {
        ++records;
    }
    EXPECT_EQ(records, 2u) << text;
    char below[32], above[32];
    std::snprintf(below, sizeof below, "\"0x%08X\"", (floor - 4096u) | 0x80000000u);
    std::snprintf(above, sizeof above, "\"0x%08X\"", floor | 0x80000000u);
    EXPECT_NE(text.find(std::string("\"load_addr\": ") + below + ",\n    \"size\": 4100,"), std::string::npos) << text;
    EXPECT_NE(text.find(std::string("\"load_addr\": ") + above + ",\n    \"size\": 4100,"), std::string::npos) << text;

    // Page bits alone, without a word's evidence: the empty array.
    clear_bits();
    const uint32_t words = dirty_ram_get_bitmap_word_count();
    std::vector<uint32_t> pages(words, 0);
    pages[(floor >> 12) >> 5] |= 1u << ((floor >> 12) & 31);
    ASSERT_EQ(write_json_snapshot(path.c_str(), words, pages.data(), g_dirty_ram_dispatch_pc_bitmap,
                                  &g_dirty_ram_dispatch_seg_bitmap[0][0], g_dirty_ram_exec_pc_bitmap, g_psx_ram),
              1);
    EXPECT_EQ(read_text(path), "[\n\n]\n");
}

}  // namespace
}  // namespace Tamarind::test

#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace Tamarind::test {
namespace {

// Runs commit on a thread of its own while this one watches the named pipe
// at fifo: a reader that opens it is let through (a writer end is opened,
// then closed; a writer that opens it gets a reader that drains it), so the
// commit always ends. Answers whether the commit opened the pipe at all.
bool commit_opened_pipe(const std::string& fifo, const std::function<void()>& commit) {
    std::atomic<bool> done{false};
    std::thread worker([&] {
        commit();
        done = true;
    });
    bool opened = false;
    int drain = -1;
    while (!done) {
        const int w = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (w >= 0) {  // a reader waits in its open: let it see the end
            opened = true;
            ::close(w);
        }
        if (opened && drain < 0) drain = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        if (drain >= 0) {
            char buf[4096];
            while (::read(drain, buf, sizeof buf) > 0) {
            }
        }
        std::this_thread::yield();
    }
    worker.join();
    if (drain >= 0) ::close(drain);
    return opened;
}

// A named pipe at a history file's name is no capture: it is never opened,
// and the capture takes the next numbered name.
TEST_F(OverlayCaptureFiles, ANamedPipeAtAHistoryNameIsPassedOver) {
    ran(0x100000);
    const std::string temp = (tmp_ / "capture.tmp").string();
    ASSERT_TRUE(write_live(temp));
    const uint64_t sig = capture_file_sig(temp.c_str());
    char base[64];
    std::snprintf(base, sizeof base, "%016llX", static_cast<unsigned long long>(sig));
    fs::create_directories(history_dir());
    const std::string fifo = history_dir() + "/" + base + ".json";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    uint64_t got = 0;
    EXPECT_FALSE(commit_opened_pipe(fifo, [&] { got = capture_commit_temp(temp.c_str(), "autocap", capture_next_seq()); }));
    EXPECT_EQ(got, sig);
    EXPECT_EQ(read_text(history_dir() + "/" + base + "-1.json"), read_text(store_));
}

// A named pipe at the journal's name is not written through: the line is
// not appended and the commit still counts.
TEST_F(OverlayCaptureFiles, ANamedPipeAtTheJournalsNameTakesNoLine) {
    overlay_capture_configure_history(1, nullptr, "RUCKUS");
    ASSERT_EQ(::mkfifo(addendum().c_str(), 0600), 0);
    ran(0x100000);
    uint64_t got = 0;
    EXPECT_FALSE(commit_opened_pipe(addendum().string(), [&] { got = commit_live("autocap", capture_next_seq()); }));
    EXPECT_NE(got, 0u);
    struct stat st{};
    ASSERT_EQ(::stat(addendum().c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

}  // namespace
}  // namespace Tamarind::test
