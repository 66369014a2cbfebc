// The INI key writer: one key line changes, every other line of the file
// stays; files that exist but cannot be read are never replaced.
#include "launcher/controls/ini_kv.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using Tamarind::test::read_file;
using Tamarind::test::TempDir;
using Tamarind::test::write_file;

struct KvCase {
    const char* name;
    const char* before;
    bool exists;
    const char* section;
    const char* key;
    const char* value;
    const char* after;
};

TEST(LauncherIniKv, SetsOneLineAndKeepsTheRest) {
    const KvCase cases[] = {
        {"missing file", "", false, "KeyMap", "Turbo", "Tab", "[KeyMap]\nTurbo = Tab\n"},
        {"empty file", "", true, "KeyMap", "Turbo", "Tab", "[KeyMap]\nTurbo = Tab\n"},
        {"crlf and no final break", "[A]\r\nx = 1\r\ny = 2", true, "A", "x", "9", "[A]\nx = 9\ny = 2\n"},
        {"header case kept", "# c\n[keymap]\nTurbo=F1\n", true, "KeyMap", "turbo", "F2", "# c\n[keymap]\nturbo = F2\n"},
        {"prefix is not the key", "[K]\nTurboToggle = F9\n", true, "K", "Turbo", "Tab",
         "[K]\nTurboToggle = F9\nTurbo = Tab\n"},
        {"commented line revived", "[K]\n  #  Turbo = Old\nA = 1\n", true, "K", "Turbo", "Tab", "[K]\nTurbo = Tab\nA = 1\n"},
        {"active preferred to commented", "[K]\n# Turbo = Old\nTurbo = F1\n", true, "K", "Turbo", "Tab",
         "[K]\n# Turbo = Old\nTurbo = Tab\n"},
        {"second section untouched", "[K]\na = 1\n[K]\nTurbo = F1\n", true, "K", "Turbo", "Tab",
         "[K]\na = 1\nTurbo = Tab\n[K]\nTurbo = F1\n"},
        {"before trailing blanks", "[K]\na = 1\n\n\n[L]\n", true, "K", "b", "2", "[K]\na = 1\nb = 2\n\n\n[L]\n"},
        {"section appended after one blank", "[A]\nx = 1\n", true, "B", "y", "2", "[A]\nx = 1\n\n[B]\ny = 2\n"},
        {"no extra blank after an empty line", "[A]\nx = 1\n\n", true, "B", "y", "2", "[A]\nx = 1\n\n[B]\ny = 2\n"},
        {"null value", "", false, "S", "k", nullptr, "[S]\nk = \n"},
        {"stray carriage returns", "\r\r", true, "K", "a", "1", "\n[K]\na = 1\n"},
        {"line breaks in a value stay on one line", "", false, "S", "k", "a\r\nb\x01", "[S]\nk = ab\n"},
        {"an empty key is found again", "[K]\n = 1\nb = 2\n", true, "K", "", "3", "[K]\n = 3\nb = 2\n"},
    };
    for (const KvCase& c : cases) {
        EXPECT_EQ(launcher_ini_kv_apply(c.before, c.exists, c.section, c.key, c.value), c.after) << c.name;
    }
}

// A section name too long for a header line is cut with its bracket kept, and
// the cut header is the one the next write finds: the file keeps one section.
TEST(LauncherIniKv, ALongSectionNameIsCutAndFoundAgain) {
    const std::string name(120, 's');
    const std::string once = launcher_ini_kv_apply("", false, name.c_str(), "k", "1");
    const std::string header = "[" + name.substr(0, 93) + "]";
    EXPECT_EQ(once, header + "\nk = 1\n");
    EXPECT_EQ(launcher_ini_kv_apply(once, true, name.c_str(), "k", "2"), header + "\nk = 2\n");
}

TEST(LauncherIniKv, WritesThroughTheFileAndLeavesUnreadableOnesAlone) {
    TempDir dir;
    const std::string path = (dir / "config.ini").string();
    launcher_ini_kv_write(path.c_str(), "KeyMap", "Rewind", "F8");
    launcher_ini_kv_write(path.c_str(), "KeyMap", "Turbo", "Tab");
    EXPECT_EQ(read_file(path), "[KeyMap]\nRewind = F8\nTurbo = Tab\n");
    // No temporary file is left beside the target.
    int files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++files;
    EXPECT_EQ(files, 1);

    // A folder where the file should be cannot be read: nothing replaces it.
    const std::filesystem::path folder = dir / "taken.ini";
    std::filesystem::create_directory(folder);
    write_file(folder / "inside", "kept");
    launcher_ini_kv_write(folder.string().c_str(), "KeyMap", "Turbo", "Tab");
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_EQ(read_file(folder / "inside"), "kept");
}

}  // namespace
