// Folder links and cover artwork: file URLs escaped byte by byte, the words
// for folders that are not there, and the gallery's pictures in their order.
#include "launcher/model/links.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

namespace fs = std::filesystem;
using Tamarind::test::TempDir;

TEST(LauncherLinks, UrlsEscapeEveryByteButThePlainOnes) {
    struct Case {
        const char* path;
        const char* url;
    } const cases[] = {
        {"/games/My Games/Ruckus", "file:///games/My%20Games/Ruckus"},
        {"/home/zo\xC3\xAB/a#b%c", "file:///home/zo%C3%AB/a%23b%25c"},  // two escapes for one accented letter
        {"/a/./b/../c", "file:///a/c"},
        {"//server/share/x", "file://server/share/x"},
        {"/tmp/back\\slash", "file:///tmp/back%5Cslash"},  // a file-name byte here, not a separator
        {"C:", "file:///C%3A"},
        {"C:/games", "file:///C:/games"},
        {"~user-1.2_x", "file:///~user-1.2_x"},
    };
    for (const Case& c : cases) EXPECT_EQ(launcher_directory_path_url(fs::u8path(c.path)), c.url) << c.path;
}

TEST(LauncherLinks, OnlyExistingFoldersGiveAUrl) {
    TempDir dir;
    std::string url = "stale", error = "stale";
    const fs::path folder = dir.path() / "with space";
    fs::create_directories(folder);
    ASSERT_TRUE(launcher_directory_url(folder.string().c_str(), url, error)) << error;
    EXPECT_EQ(url, launcher_directory_path_url(folder));
    EXPECT_NE(url.find("with%20space"), std::string::npos);
    EXPECT_TRUE(error.empty());

    std::ofstream(dir.path() / "file.txt") << "x";
    EXPECT_FALSE(launcher_directory_url((dir.path() / "file.txt").string().c_str(), url, error));
    EXPECT_EQ(error, "The selected folder does not exist.");
    EXPECT_TRUE(url.empty());
    EXPECT_FALSE(launcher_directory_url((dir.path() / "missing").string().c_str(), url, error));
    EXPECT_EQ(error, "The selected folder does not exist.");
    EXPECT_FALSE(launcher_directory_url("", url, error));
    EXPECT_EQ(error, "No folder selected.");
    EXPECT_FALSE(launcher_directory_url(nullptr, url, error));

    // Only file URLs of escaped bytes are handed on.
    EXPECT_FALSE(launcher_open_directory_url("https://example.invalid/"));
    EXPECT_FALSE(launcher_open_directory_url("file:///a b"));
}

TEST(LauncherArtwork, PicturesOfTheDiscInGalleryOrder) {
    TempDir dir;
    const fs::path folder = dir.path() / "SLUS-99999";
    fs::create_directories(folder);
    for (const char* name : {"disc.tga", "Back.PNG", "front_cover.jpg", "zz.jpeg", "notes.txt", "aa.png"}) {
        std::ofstream(folder / name) << "pixels";
    }
    std::ofstream(folder / "huge_front.png") << "x";
    fs::resize_file(folder / "huge_front.png", 40u << 20);
    std::ofstream(dir.path() / "outside_front.png") << "x";
    fs::create_symlink(dir.path() / "outside_front.png", folder / "linked_front.png");
    fs::create_directory(folder / "dir.png");

    std::vector<std::string> names;
    for (const fs::path& p : launcher_artwork::scan(dir.path(), "SLUS-99999")) names.push_back(p.filename().string());
    EXPECT_EQ(names, (std::vector<std::string>{"front_cover.jpg", "Back.PNG", "disc.tga", "aa.png", "zz.jpeg"}));

    for (const char* serial : {".hidden", "a/b", "a b", "..", ""}) {
        EXPECT_TRUE(launcher_artwork::scan(dir.path(), serial).empty()) << serial;
    }
    EXPECT_TRUE(launcher_artwork::scan(dir.path(), std::string(65, 'a')).empty());
    EXPECT_TRUE(launcher_artwork::scan(dir.path(), "MISSING").empty());
    EXPECT_EQ(launcher_artwork::rank("covers/FRONT.png"), 0);
    EXPECT_EQ(launcher_artwork::rank("front/"), 3) << "a folder name is no file name";
}

}  // namespace
