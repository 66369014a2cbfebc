// The default field-of-view scale from game.toml: accepted values, silent
// defaults and the one-line reasons for ignoring a value.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "runtime/gpu/widescreen/projection_scale_config.h"
#include "tests/support/temp_dir.h"

namespace {

struct Case {
    const char* text;
    double scale;
    const char* reason;  // null: nothing printed
};

double scale_of(const char* text) {
    std::istringstream in(text);
    return psx_projection_scale_from_config(toml::parse(in, "game.toml"));
}

TEST(ProjectionScaleConfig, ValuesAndReasons) {
    const Case cases[] = {
        {"[video]\nfov_scale = 8\n", 8.0, nullptr},
        {"[video]\nfov_scale = 2\n", 2.0, nullptr},
        {"[video]\nfov_scale = 0.75\n", 0.75, nullptr},
        {"[video]\nfov_scale = 8.0001\n", 1.0, "must be > 0 and <= 8"},
        {"[video]\nfov_scale = 0\n", 1.0, "must be > 0 and <= 8"},
        {"[video]\nfov_scale = -1.5\n", 1.0, "must be > 0 and <= 8"},
        {"[video]\nfov_scale = inf\n", 1.0, "must be > 0 and <= 8"},
        {"[video]\nfov_scale = nan\n", 1.0, "must be > 0 and <= 8"},
        {"[video]\nfov_scale = \"1.5\"\n", 1.0, "must be a number"},
        {"[video]\nwidth = 3\n", 1.0, nullptr},
        {"[game]\nfov_scale = 2\n", 1.0, nullptr},
        {"", 1.0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        testing::internal::CaptureStderr();
        EXPECT_EQ(scale_of(c.text), c.scale);
        const std::string err = testing::internal::GetCapturedStderr();
        if (c.reason)
            EXPECT_EQ(err, std::string("tamarind: [video] fov_scale ignored (") + c.reason + "); using 1.0 (faithful)\n");
        else
            EXPECT_EQ(err, "");
    }
}

// A [video] that is not a table: the library's reason, kept on one line.
TEST(ProjectionScaleConfig, LibraryErrorsKeepTheFaithfulScaleOnOneLine) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(scale_of("video = 2\n"), 1.0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind("tamarind: [video] fov_scale ignored (", 0), 0u) << err;
    EXPECT_NE(err.find("); using 1.0 (faithful)\n"), std::string::npos);
    EXPECT_EQ(err.find('\n'), err.size() - 1);
}

// The file form reads the file whole: its value, and the faithful scale
// with the parser's reason (on one line) when the file is missing or is not
// TOML. A folder name outside ASCII reaches the parser intact.
TEST(ProjectionScaleConfig, FileFormReadsTheWholeFile) {
    Tamarind::test::TempDir dir;
    const std::filesystem::path folder = dir.path() / "r\xC3\xBC" "ckus";
    std::filesystem::create_directories(folder);
    struct FileCase {
        const char* name;
        const char* text;  // null: no file
        double scale;
        bool reason;
    };
    const FileCase cases[] = {
        {"wide.toml", "[game]\nname = \"x\"\n[video]\nfov_scale = 1.5\n", 1.5, false},
        {"plain.toml", "[video]\nvsync = true\n", 1.0, false},
        {"range.toml", "[video]\nfov_scale = 9\n", 1.0, true},
        {"broken.toml", "[video\nfov_scale = 2\n", 1.0, true},
        {"missing.toml", nullptr, 1.0, true},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path file = folder / c.name;
        if (c.text) Tamarind::test::write_file(file, c.text);
        testing::internal::CaptureStderr();
        EXPECT_EQ(psx_projection_scale_load_config(file), c.scale);
        const std::string err = testing::internal::GetCapturedStderr();
        if (!c.reason) {
            EXPECT_EQ(err, "");
            continue;
        }
        EXPECT_EQ(err.rfind("tamarind: [video] fov_scale ignored (", 0), 0u) << err;
        EXPECT_NE(err.find("); using 1.0 (faithful)\n"), std::string::npos) << err;
        EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
        // A file that is not there is named in the file reader's words.
        if (!c.text) {
            EXPECT_NE(err.find(c.name + std::string(" could not be opened: ")), std::string::npos) << err;
        }
    }
}

// A large game.toml (past the size of the program's small text files) is
// still the game configuration the start reads whole: its scale is taken.
TEST(ProjectionScaleConfig, ALargeFileIsReadWhole) {
    Tamarind::test::TempDir dir;
    const std::filesystem::path file = dir.path() / "game.toml";
    {
        std::string text = "[video]\nfov_scale = 2\n#";
        text.append((64u << 20) + 1, 'x');
        text += "\n";
        Tamarind::test::write_file(file, text);
    }
    testing::internal::CaptureStderr();
    EXPECT_EQ(psx_projection_scale_load_config(file), 2.0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// The file is read only when it is a regular file: a folder (or a pipe)
// in its place is named for what it is, and the scale stays faithful.
TEST(ProjectionScaleConfig, AFileThatIsNoRegularFileIsNamedAndKeepsTheFaithfulScale) {
    Tamarind::test::TempDir dir;
    const std::filesystem::path folder = dir.path() / "game.toml";
    std::filesystem::create_directories(folder);
    testing::internal::CaptureStderr();
    EXPECT_EQ(psx_projection_scale_load_config(folder), 1.0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("is a folder, not a file"), std::string::npos) << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
}

}  // namespace
