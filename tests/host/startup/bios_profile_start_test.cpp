// The README's BIOS steps as a player follows them: its example profile
// written beside the program with the digest of the player's image, its one
// line added to the shipped game.toml, and the program started from its
// folder, wherever that folder lies: in a clone (the program in build/ under
// the tree's root), in an installed copy under a folder kept in git, in a
// plain folder. A profile whose image is not right is refused in a player's
// words, naming the file, both digests and what to do.
#include "support/bios_image.h"
#include "support/game_process.h"
#include "support/native_boot_disc.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Tamarind::test::GameRun;
using Tamarind::test::read_file;
using Tamarind::test::TempDir;
using Tamarind::test::write_file;

namespace {

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The README's indented blocks, each as its lines without the indent.
std::vector<std::string> readme_blocks() {
    std::istringstream in(read_file(fs::path(TAMARIND_SOURCE_DIR) / "README.md"));
    std::vector<std::string> blocks;
    std::string block;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("    ", 0) == 0) {
            block += line.substr(4) + "\n";
        } else if (!line.empty() && !block.empty()) {
            blocks.push_back(block);
            block.clear();
        }
    }
    if (!block.empty()) blocks.push_back(block);
    return blocks;
}

// The README's example profile, with the digest of the player's image.
std::string readme_profile(const std::string& sha256) {
    for (std::string b : readme_blocks()) {
        if (!has(b, "[program]") || !has(b, "sha256 = ")) continue;
        const size_t open = b.find('"', b.find("sha256 = "));
        const size_t close = b.find('"', open + 1);
        return b.replace(open + 1, close - open - 1, sha256);
    }
    return {};
}

// The line the README adds to game.toml's [recompiler] table.
std::string readme_game_line() {
    for (const std::string& b : readme_blocks()) {
        std::istringstream in(b);
        for (std::string line; std::getline(in, line);)
            if (line.rfind("bios_config = ", 0) == 0) return line;
    }
    return {};
}

// The README's rom path inside the example profile.
std::string readme_rom(const std::string& profile) {
    const size_t open = profile.find('"', profile.find("rom = "));
    return profile.substr(open + 1, profile.find('"', open + 1) - open - 1);
}

// A program folder as the build leaves it (the program and the shipped
// game.toml, taken from the source tree: the copy beside the built program
// may already hold the player's own steps), with no marker of its own.
void install_program(const fs::path& dir) {
    fs::create_directories(dir);
    std::error_code ec;
    fs::create_hard_link(TAMARIND_GAME_EXE, dir / "Ruckus_Zovirarodu", ec);
    if (ec) fs::copy_file(TAMARIND_GAME_EXE, dir / "Ruckus_Zovirarodu");
    fs::copy_file(fs::path(TAMARIND_SOURCE_DIR) / "game.toml", dir / "game.toml");
}

// The README's steps: the image, the profile beside the program, the line in
// game.toml's [recompiler] table; then the homebrew copy.
void follow_readme(const fs::path& dir, const std::vector<uint8_t>& image, const std::string& digest) {
    const std::string profile = readme_profile(digest);
    ASSERT_FALSE(profile.empty()) << "the README shows a profile";
    const std::string line = readme_game_line();
    ASSERT_FALSE(line.empty()) << "the README shows the game.toml line";
    fs::create_directories((dir / readme_rom(profile)).parent_path());
    write_file(dir / readme_rom(profile), std::string(image.begin(), image.end()));
    write_file(dir / "bios.toml", profile);
    std::string game = read_file(dir / "game.toml");
    const size_t table = game.find("[recompiler]\n");
    ASSERT_NE(table, std::string::npos) << game;
    const size_t next = game.find("\n[", table + 1);
    game.insert(next == std::string::npos ? game.size() : next + 1, line + "\n");
    write_file(dir / "game.toml", game);
    std::string homebrew = game;
    homebrew.erase(homebrew.find("id = \""), homebrew.find('\n', homebrew.find("id = \"")) - homebrew.find("id = \"") + 1);
    write_file(dir / "homebrew.toml", homebrew);
}

GameRun start(const fs::path& dir) {
    return Tamarind::test::run_game_program(
        dir, {"--headless", "--game", "homebrew.toml", "--disc", Tamarind::test::native_boot_disc("hello").cue.string()});
}

TEST(ReadmeBiosSteps, WorkAsWrittenWhereverTheProgramIsInstalled) {
    const std::vector<uint8_t> image = Tamarind::test::synthetic_bios_image(25);
    const std::string digest = Tamarind::test::sha256_hex(image);
    const struct {
        const char* name;
        const char* marker;  // at the top of the tree, or none
        const char* program;
    } cases[] = {
        {"a clone's build folder", ".gitignore", "build"},
        {"an installed copy under a folder kept in git", ".git", "games/ruckus"},
        {"a source tree's folder", "CMakeLists.txt", "out/ruckus"},
        {"a plain folder", nullptr, "ruckus"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir top;
        if (c.marker && std::string(c.marker) == ".git") fs::create_directory(top / ".git");
        else if (c.marker) write_file(top / c.marker, "");
        const fs::path dir = top / c.program;
        install_program(dir);
        follow_readme(dir, image, digest);
        const GameRun r = start(dir);
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_TRUE(has(r.out, "tamarind: BIOS profile " + (dir / "bios.toml").string())) << r.out << r.err;
        EXPECT_TRUE(has(r.out, "hello from the guest")) << r.out << r.err;
    }
}

// A profile that cannot be read where it was looked for names the folder it
// was taken from and why that folder.
TEST(ReadmeBiosSteps, AProfileNotFoundNamesTheFolderAndWhy) {
    TempDir top;
    write_file(top / ".gitignore", "");
    install_program(top / "build");
    follow_readme(top / "build", Tamarind::test::synthetic_bios_image(25), "0");
    fs::create_directories(top / "cfg");
    fs::rename(top / "build/homebrew.toml", top / "cfg/homebrew.toml");
    const GameRun r = Tamarind::test::run_game_program(
        top / "build", {"--headless", "--game", (top / "cfg/homebrew.toml").string(), "--disc",
                        Tamarind::test::native_boot_disc("hello").cue.string()});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_TRUE(has(r.err, "config file not found: " + (top / "bios.toml").string() + "\n\nhomebrew.toml's "
                           "[recompiler] bios_config is taken from this folder:\n" + top.path().string() +
                           "\nThat is the nearest folder, from the file's own upward, holding .gitignore"))
        << r.err;
}

// Each way the profile's image can be wrong is refused saying which it is.
TEST(ReadmeBiosSteps, AnImageThatIsNotTheProfilesIsRefusedSayingWhy) {
    const std::vector<uint8_t> image = Tamarind::test::synthetic_bios_image(25);
    const std::string digest = Tamarind::test::sha256_hex(image);
    std::vector<uint8_t> other = image;
    other[1000] ^= 0x20;
    const std::string other_digest = Tamarind::test::sha256_hex(other);
    const struct {
        const char* name;
        std::string digest;
        bool remove_image, remove_line;
        std::string title;
        std::vector<std::string> said;
    } cases[] = {
        {"a digest that differs", other_digest, false, false, "BIOS Image Does Not Match",
         {"bios/scph.bin\nSHA-256 of the file:\n" + digest + "\nSHA-256 the profile gives:\n" + other_digest,
          "write its SHA-256 (sha256sum prints it) as [program.image] sha256 in the BIOS profile"}},
        {"a missing image", digest, true, false, "BIOS Image Not Found",
         {"is not there:\n", "bios/scph.bin\n\nThe profile's rom is taken from this folder:\n",
          "That is the program's folder"}},
        {"no profile", digest, false, true, "BIOS Profile Needed",
         {"this game has none", "bios_config = \"bios.toml\""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        install_program(dir.path());
        follow_readme(dir.path(), image, c.digest);
        if (c.remove_image) fs::remove(dir / "bios/scph.bin");
        if (c.remove_line) {
            std::string game = read_file(dir / "homebrew.toml");
            game.erase(game.find("bios_config"), game.find('\n', game.find("bios_config")) - game.find("bios_config"));
            write_file(dir / "homebrew.toml", game);
        }
        const GameRun r = start(dir.path());
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        EXPECT_TRUE(has(r.err, c.title + ": ")) << r.err;
        for (const std::string& part : c.said) EXPECT_TRUE(has(r.err, part)) << part << "\n" << r.err;
        EXPECT_FALSE(has(r.err, "Reinstall or rebuild")) << r.err;
        EXPECT_TRUE(has(Tamarind::test::refusal_json_of(r.report), "\"title\": \"" + c.title + "\"")) << r.report;
    }
}

}  // namespace
