// Files written at a client's request: bare names inside one folder only,
// never following a link planted at the name.
#include "debug/diag_files.h"
#include "debug/debug_switches.h"

#include <gtest/gtest.h>

#include "runtime/core/switches.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>


#include "tests/support/file_size_limit.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using Tamarind::test::read_file;
using Tamarind::test::TempDir;

TEST(DiagFiles, NamesMustBeBare) {
    for (const char* bad : {"", ".", "..", "a/b", "/etc/passwd", "..\\x", "a\nb"}) {
        EXPECT_NE(diag_file_name_error(bad), nullptr) << bad;
    }
    for (const char* good : {"x.json", ".hidden", "a b.png", "..x"}) EXPECT_EQ(diag_file_name_error(good), nullptr);
    // A name is never cut to fit: one that is too long is refused whole.
    EXPECT_EQ(diag_file_name_error(std::string(200, 'n').c_str()), nullptr);
    EXPECT_STREQ(diag_file_name_error(std::string(201, 'n').c_str()), "file name too long");
    EXPECT_STREQ(diag_file_name_error("a\x7F" "b"), "file name holds a control character");
}

TEST(DiagFiles, WritesRegularFilesOnlyAndNeverFollowsALink) {
    TempDir dir;
    Tamarind::test::ScopedCwd cwd(dir.path());
    fs::create_directory(dir / "outside");
    Tamarind::test::write_file(dir / "outside" / "victim", "keep");
    fs::create_symlink(dir / "outside" / "victim", dir / "link.json");
    fs::create_directory(dir / "folder.json");
    std::string error;
    ASSERT_TRUE(diag_write_text("out.json", "{}", &error)) << error;
    EXPECT_EQ(read_file(dir / "out.json"), "{}");
    EXPECT_FALSE(diag_write_text("link.json", "new", &error));
    EXPECT_EQ(error, "target exists and is not a regular file");
    EXPECT_EQ(read_file(dir / "outside" / "victim"), "keep");
    EXPECT_TRUE(fs::is_symlink(dir / "link.json"));
    EXPECT_FALSE(diag_write_text("folder.json", "x", &error));
    EXPECT_EQ(error, "target exists and is not a regular file");
    EXPECT_FALSE(diag_write_text("../escape.json", "x", &error));
    EXPECT_FALSE(fs::exists(dir.path().parent_path() / "escape.json"));
    size_t entries = 0;
    for (const auto& e : fs::directory_iterator(dir.path())) entries += e.path().filename().string()[0] == '.';
    EXPECT_EQ(entries, 0u) << "no temporary file left behind";
}

TEST(DiagFiles, SubfoldersAreBareMadeOnceAndNeverALink) {
    TempDir dir;
    Tamarind::test::ScopedCwd cwd(dir.path());
    fs::create_directory(dir / "outside");
    fs::create_directory_symlink(dir / "outside", dir / "linked");
    std::string error;
    struct Case {
        const char* folder;
        bool ok;
    } cases[] = {{"dumps", true}, {"dumps", true}, {"../dumps", false}, {"a/b", false}, {"linked", false}, {"..", false}};
    for (const Case& c : cases) {
        DiagFile f;
        const bool opened = f.open_in(c.folder, "r.bin", &error);
        EXPECT_EQ(opened, c.ok) << c.folder << ": " << error;
        if (opened) {
            std::fputs("x", f.stream());
            EXPECT_TRUE(f.commit(&error)) << error;
        }
    }
    EXPECT_EQ(read_file(dir / "dumps" / "r.bin"), "x");
    EXPECT_TRUE(fs::is_empty(dir / "outside")) << "a link at the folder name is not followed";
    EXPECT_FALSE(fs::exists(dir.path().parent_path() / "dumps" / "r.bin"));
}

TEST(DiagFiles, TheFolderComesFromItsSwitch) {
    TempDir dir;
    psx_switch_set(PSX_SW_DEBUG_DIR, dir.path().c_str());
    debug_switches_reload_for_test();
    std::string error;
    EXPECT_TRUE(diag_write_text("here.txt", "x", &error)) << error;
    psx_switch_set(PSX_SW_DEBUG_DIR, nullptr);
    debug_switches_reload_for_test();
    EXPECT_EQ(read_file(dir / "here.txt"), "x");
}

// A picture or text the disk does not take whole (here a file size limit
// stands for a full disk) is refused with the system's reason, not as a
// fault of the encoder, and leaves no file.
TEST(DiagFiles, AFileTheDiskDoesNotTakeIsRefusedWithTheSystemsReason) {
    TempDir dir;
    Tamarind::test::ScopedCwd cwd(dir.path());
    std::vector<uint8_t> noise(320 * 240 * 3);
    uint32_t x = 1;
    for (uint8_t& b : noise) b = static_cast<uint8_t>((x = x * 1103515245u + 12345u) >> 24);
    std::string png_error, text_error;
    bool png = true, text = true;
    ASSERT_TRUE(Tamarind::test::with_file_size_limit(4096, [&] {
        png = diag_write_png("shot.png", noise.data(), 320, 240, &png_error);
        text = diag_write_text("big.txt", std::string(8192, 'x'), &text_error);
    }));
    EXPECT_FALSE(png);
    EXPECT_EQ(png_error, "write failed: File too large");
    EXPECT_FALSE(text);
    EXPECT_EQ(text_error, "write failed: File too large");
    for (const auto& e : fs::directory_iterator(dir.path())) ADD_FAILURE() << "left: " << e.path();
}

// The temporaries of writes a killed run left are removed, in the folder
// and its subfolders; a running process's, other names and folders stay.
TEST(DiagFiles, AKilledRunsTemporariesAreSwept) {
    TempDir dir;
    Tamarind::test::ScopedCwd cwd(dir.path());
    unsigned long dead = 4194304;
    std::ifstream("/proc/sys/kernel/pid_max") >> dead;
    const std::string gone = std::to_string(dead + 1);  // above the largest pid
    fs::create_directory(dir / "shots");
    const std::vector<std::string> swept = {".a.png.tmp" + gone + "_0", "shots/.b.json.tmp" + gone + "_12"};
    const std::vector<std::string> kept = {".c.png.tmp1_0", "c.png.tmp" + gone + "_0", ".d.tmp" + gone,
                                           ".e.tmp" + gone + "_x", "notes.txt"};
    for (const auto& n : swept) Tamarind::test::write_file(dir / n, "cut");
    for (const auto& n : kept) Tamarind::test::write_file(dir / n, "keep");
    fs::create_directory(dir / (".f.tmp" + gone + "_1"));
    EXPECT_EQ(diag_files_clear_stale(), swept.size());
    for (const auto& n : swept) EXPECT_FALSE(fs::exists(dir / n)) << n;
    for (const auto& n : kept) EXPECT_TRUE(fs::exists(dir / n)) << n;
    EXPECT_TRUE(fs::is_directory(dir / (".f.tmp" + gone + "_1")));
}

}  // namespace
