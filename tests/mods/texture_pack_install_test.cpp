// The texture-pack installation check over folders made by the test, with a
// scripted second pack format underneath.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "support/hd_texture_pack_support.h"
#include "mods/texture_pack_install.h"
#include "support/hostile_toml.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using namespace Tamarind::hdtest;
using Tamarind::test::TempDir;
using Tamarind::test::write_file;

namespace {

class TexturePackInstallTest : public ::testing::Test {
protected:
    void SetUp() override { install_fake_second(); }
    void TearDown() override { gpu_hd_textures_set_second_format(nullptr); }
    // A pack folder with `images` images of 64 x 64 declared 32 x 32.
    fs::path make_pack(const fs::path& p, int images = 1) {
        fs::create_directories(p / "replacements");
        for (int i = 0; i < images; ++i) write_png(p / "replacements" / ("tex-32x32." + std::to_string(i) + ".png"), 64, 64);
        fake_second().replacement_count = static_cast<uint64_t>(images);
        return p;
    }
    int check(const fs::path& folder, const char* target = "SLUS-99999") {
        status[0] = resolved[0] = '\0';
        return gpu_hd_textures_validate_install(folder.string().c_str(), target, resolved, sizeof resolved, status,
                                                sizeof status);
    }
    TempDir dir;
    char resolved[4096];
    char status[1024];
};

}  // namespace

TEST_F(TexturePackInstallTest, NormalisedTargets) {
    EXPECT_EQ(hdinstall::normalized("ab_12.3 x"), "AB123X");
    EXPECT_TRUE(hdinstall::target_matches("AB-123", "ab_12.3"));
    EXPECT_FALSE(hdinstall::target_matches("AB-124", "AB123"));
}

TEST_F(TexturePackInstallTest, FindsThePackForTheTarget) {
    const fs::path pack = make_pack(dir / "slus_999.99");
    ASSERT_EQ(check(pack / "replacements"), 1) << status;
    EXPECT_EQ(std::string(resolved), fs::absolute(pack).string());
    EXPECT_STREQ(status,
                 "Installed - 1 validated images; target SLUS-99999. Asset coverage depends on the pack.");

    // A collection: the one pack whose name matches.
    make_pack(dir / "SCES-00001");
    ASSERT_EQ(check(dir.path()), 1) << status;
    EXPECT_EQ(std::string(resolved), fs::absolute(pack).string());

    // texture-pack.toml decides over the folder name.
    write_file(dir / "SCES-00001" / "texture-pack.toml", "game_ids = [\"SLUS-99999\", \"x\"]\n");
    EXPECT_EQ(check(dir.path()), 0);
    EXPECT_STREQ(status, "Not installed - Several compatible packs found; select the desired pack folder.");
    write_file(pack / "texture-pack.toml", "game_ids = [\"SCUS-1\"]\n");
    ASSERT_EQ(check(dir.path()), 1) << status;
    EXPECT_EQ(std::string(resolved), fs::absolute(dir / "SCES-00001").string());
    write_file(pack / "texture-pack.toml", "game_ids = \"SCUS-1\"\n");
    EXPECT_EQ(check(pack), 0);
    EXPECT_NE(std::string(status).find("Not installed - "), std::string::npos);
    write_file(pack / "texture-pack.toml", "game_ids = [\"\xFF\"]\n");
    EXPECT_EQ(check(pack), 0);
    EXPECT_NE(std::string(status).find("not UTF-8"), std::string::npos) << status;
    for (const auto& h : Tamarind::test::hostile_toml_files()) {
        write_file(pack / "texture-pack.toml", h.text);
        EXPECT_EQ(check(pack), 0) << h.what;
        EXPECT_EQ(std::string(status), "Not installed - TOML syntax error in " + (pack / "texture-pack.toml").string() +
                                           ": " + h.reason)
            << h.what;
    }
}

// A selection written with a trailing separator is the same folder: the
// pack's replacements folder chosen as "replacements/" still names its pack.
TEST_F(TexturePackInstallTest, ATrailingSeparatorNamesTheSameFolder) {
    const fs::path pack = make_pack(dir / "SLUS-99999");
    ASSERT_EQ(check((pack / "replacements").string() + "/"), 1) << status;
    EXPECT_EQ(std::string(resolved), fs::absolute(pack).string());
}

TEST_F(TexturePackInstallTest, SearchDepthAndBudget) {
    make_pack(dir / "a" / "b" / "c" / "SLUS-99999");
    EXPECT_EQ(check(dir.path()), 1) << status;
    fs::rename(dir / "a", dir / "top");
    fs::create_directories(dir / "a");
    fs::rename(dir / "top", dir / "a" / "top");  // five deep now
    EXPECT_EQ(check(dir.path()), 0);
    EXPECT_EQ(std::string(status).rfind("Not installed - Incompatible or unidentified pack: no target for SLUS-99999.", 0),
              0u);

    // A link into a pack is not followed.
    fs::remove_all(dir / "a");
    make_pack(dir / "elsewhere" / "SLUS-99999");
    fs::create_directories(dir / "sel");
    fs::create_directory_symlink(dir / "elsewhere", dir / "sel" / "link");
    EXPECT_EQ(check(dir / "sel"), 0);

    // Every entry counts, files as well as folders.
    fs::create_directories(dir / "wide");
    for (int i = 0; i < 4097; ++i) write_file(dir / "wide" / std::to_string(i), "");
    EXPECT_EQ(check(dir / "wide"), 0);
    EXPECT_STREQ(status, "Not installed - Folder scan limit reached; select the pack folder itself.");
}

TEST_F(TexturePackInstallTest, ImageChecks) {
    const fs::path pack = make_pack(dir / "SLUS-99999");
    write_file(pack / "replacements" / "notes.txt", "skipped");
    EXPECT_EQ(check(pack), 1) << status;

    struct Case {
        const char* file;
        int w, h;
        const char* status;
    } cases[] = {
        {"bad.PNG", 4, 4, "Not installed - Invalid replacement filename: bad.PNG"},
        {"tex-64x64.x.png", 128, 64, "Not installed - Replacement image has an incompatible scale: tex-64x64.x.png"},
        {"tex-64x64.y.png", 0, 0, "Not installed - Replacement image exceeds installer limits."},
        {"tex-64x64.z.png", -1, 0, "Not installed - Invalid image tex-64x64.z.png: texture image must be PNG, JPEG, or WebP"},
    };
    for (const Case& c : cases) {
        const fs::path f = pack / "replacements" / c.file;
        if (c.w > 0) write_png(f, c.w, c.h);
        else write_file(f, c.w == 0 ? "" : "not an image");
        EXPECT_EQ(check(pack), 0) << c.file;
        EXPECT_STREQ(status, c.status);
        EXPECT_STREQ(resolved, "");
        fs::remove(f);
    }
    write_png(pack / "replacements" / "tex-64x64.ok.png", 128, 128);  // scale 2 both ways
    fake_second().replacement_count = 2;
    EXPECT_EQ(check(pack), 1) << status;
    fake_second().replacement_count = 3;
    EXPECT_EQ(check(pack), 0);
    EXPECT_STREQ(status, "Not installed - Incomplete or aliased pack: replacement/image counts differ.");
    fake_second().replacement_count = 2;

    fs::create_symlink(pack / "replacements" / "tex-64x64.ok.png", pack / "replacements" / "tex-32x32.l.png");
    EXPECT_EQ(check(pack), 0);
    EXPECT_STREQ(status, "Not installed - Linked replacement files are not supported.");
    fs::remove(pack / "replacements" / "tex-32x32.l.png");

    fake_second().diagnostic = "two names for one texture";
    EXPECT_EQ(check(pack), 0);
    EXPECT_STREQ(status, "Not installed - two names for one texture");
    fake_second().diagnostic.clear();

    // The resolved path must fit with its terminator.
    const std::string absolute = fs::absolute(pack).string();
    char small[4096];
    EXPECT_EQ(gpu_hd_textures_validate_install(pack.string().c_str(), "SLUS-99999", small, absolute.size(), status,
                                               sizeof status),
              0);
    EXPECT_STREQ(status, "Not installed - Selected path is too long.");
    EXPECT_STREQ(small, "");
}

// A pack that does not open fails with its own message, one with ambiguous
// names with its diagnostic or the check's words; the opened pack is
// destroyed on every path, the failing ones included.
TEST_F(TexturePackInstallTest, PacksThatDoNotOpenCleanlyFail) {
    const fs::path pack = make_pack(dir / "SLUS-99999");
    fake_second().create_result = 0;
    fake_second().create_message = "no pack here";
    EXPECT_EQ(check(pack), 0);
    EXPECT_STREQ(status, "Not installed - no pack here");
    fake_second().create_result = 1;

    fake_second().ambiguous_names = 2;
    EXPECT_EQ(check(pack), 0);
    EXPECT_STREQ(status, "Not installed - Ambiguous replacement names.");
    fake_second().diagnostic = "two names for one texture";
    EXPECT_EQ(check(pack), 0);
    EXPECT_STREQ(status, "Not installed - two names for one texture");
    fake_second().ambiguous_names = 0;
    fake_second().diagnostic.clear();

    write_png(pack / "replacements" / "tex-32x32.odd.png", 64, 32);
    EXPECT_EQ(check(pack), 0);
    fs::remove(pack / "replacements" / "tex-32x32.odd.png");
    fake_second().replacement_count = 2;
    EXPECT_EQ(check(pack), 0) << "counts differ";
    fake_second().replacement_count = 1;
    ASSERT_EQ(check(pack), 1) << status;
    EXPECT_EQ(fake_second().creates, 6);
    EXPECT_EQ(fake_second().destroys, 5) << "every pack that opened";
}

// Packs inside a replacements or dumps folder are not searched for: those
// folders belong to the pack around them.
TEST_F(TexturePackInstallTest, TheSearchLeavesReplacementsAndDumpsAlone) {
    make_pack(dir / "collection" / "dumps" / "SLUS-99999");
    make_pack(dir / "collection" / "other" / "replacements" / "SLUS-99999");
    EXPECT_EQ(check(dir / "collection"), 0);
    EXPECT_EQ(std::string(status).rfind("Not installed - Incompatible or unidentified pack: no target for SLUS-99999.", 0),
              0u)
        << status;
    const fs::path pack = make_pack(dir / "collection" / "games" / "slus-99999");
    ASSERT_EQ(check(dir / "collection"), 1) << status;
    EXPECT_EQ(std::string(resolved), fs::absolute(pack).string());
}

// An image file larger than 64 MiB is refused before it is read; one of
// exactly 64 MiB is read and handed to the decoder.
TEST_F(TexturePackInstallTest, ImageFilesPast64MiBAreRefusedUnread) {
    const fs::path pack = make_pack(dir / "SLUS-99999");
    const fs::path big = pack / "replacements" / "tex-32x32.big.png";
    write_file(big, "");
    fs::resize_file(big, (64u << 20) + 1);  // sparse
    EXPECT_EQ(check(pack), 0);
    EXPECT_STREQ(status, "Not installed - Replacement image exceeds installer limits.");
    fs::resize_file(big, 64u << 20);
    EXPECT_EQ(check(pack), 0);
    EXPECT_STREQ(status, "Not installed - Invalid image tex-32x32.big.png: texture image must be PNG, JPEG, or WebP");
}

TEST_F(TexturePackInstallTest, DirectTexts) {
    EXPECT_EQ(gpu_hd_textures_validate_install(nullptr, "x", resolved, sizeof resolved, status, sizeof status), 0);
    EXPECT_STREQ(status, "No texture pack installed");
    EXPECT_EQ(check(dir / "missing"), 0);
    EXPECT_STREQ(status, "No texture pack installed - selected folder is missing.");
    fs::create_directories(dir / "SLUS-99999" / "replacements");
    EXPECT_EQ(check(dir / "SLUS-99999"), 0);
    EXPECT_STREQ(status, "No texture pack installed");
    char tiny[8];
    EXPECT_EQ(gpu_hd_textures_validate_install("", "x", nullptr, 0, tiny, sizeof tiny), 0);
    EXPECT_STREQ(tiny, "No text");
}

// A folder of the selection that cannot be read fails the check with the
// file system's text instead of passing for a folder without packs. As the
// test may run with every permission, the check runs in a child process in
// a user namespace of its own, where a folder closed to everyone stays closed.
TEST_F(TexturePackInstallTest, AnUnreadableFolderInTheSearchFailsWithItsError) {
    make_pack(dir / "collection" / "other-game");
    fs::create_directories(dir / "collection" / "locked" / "SLUS-99999" / "replacements");
    fs::permissions(dir / "collection" / "locked", fs::perms::none);
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipe_fds[0]);
        char text[1024] = "(no namespace)";
        if (::unshare(CLONE_NEWUSER) == 0) {
            check(dir / "collection");
            std::snprintf(text, sizeof text, "%s", status);
        }
        (void)!::write(pipe_fds[1], text, std::strlen(text));
        ::_exit(0);
    }
    ::close(pipe_fds[1]);
    std::string got;
    char buf[256];
    for (ssize_t n; (n = ::read(pipe_fds[0], buf, sizeof buf)) > 0;) got.append(buf, size_t(n));
    ::close(pipe_fds[0]);
    ::waitpid(child, nullptr, 0);
    fs::permissions(dir / "collection" / "locked", fs::perms::owner_all);
    if (got == "(no namespace)") GTEST_SKIP() << "no user namespace for the check";
    EXPECT_EQ(got.rfind("Not installed - ", 0), 0u) << got;
    EXPECT_NE(got.find("Permission denied"), std::string::npos) << got;
}
