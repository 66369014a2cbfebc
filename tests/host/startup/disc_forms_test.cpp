// One small program on every form of disc a player may hold: a plain ISO9660
// image, a bare .bin of 2048-byte sectors, a cue sheet over either kind of
// track and a CHD made by chdman. The real program boots each headless and
// the guest prints the same lines; a mod whose target names the disc's
// content digest (the image file's bytes, the cue sheet's for a cue/bin, the
// decoded raw sectors for a CHD) applies on that form and on no other.
#include "runtime/disc/iso_reader.h"
#include "support/bios_image.h"
#include "support/cd_image.h"
#include "support/game_process.h"
#include "support/native_boot_disc.h"
#include "support/temp_dir.h"
#include "support/tools.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Tamarind::test::GameRun;
using Tamarind::test::NativeBootDisc;
using Tamarind::test::read_file;
using Tamarind::test::TempDir;
using Tamarind::test::write_file;

namespace {

std::vector<uint8_t> bytes_of(const fs::path& p) {
    const std::string s = read_file(p);
    return std::vector<uint8_t>(s.begin(), s.end());
}

std::string file_sha256(const fs::path& p) { return Tamarind::test::sha256_hex(bytes_of(p)); }

std::string hex(const std::string& text) {
    std::string out;
    char b[3];
    for (unsigned char c : text) {
        std::snprintf(b, sizeof b, "%02x", c);
        out += b;
    }
    return out;
}

const NativeBootDisc& hello() { return Tamarind::test::native_boot_disc("hello"); }

struct DiscForm {
    fs::path path;    // what the player chooses
    fs::path hashed;  // the file whose bytes are the content digest (empty: the raw sectors)
};

// The forms, made once per process beside the test disc.
const std::map<std::string, DiscForm>& forms() {
    static std::once_flag once;
    static std::map<std::string, DiscForm> made;
    std::call_once(once, [] {
        const NativeBootDisc& d = hello();
        const fs::path dir = Tamarind::test::native_boot_scratch() / "forms";
        fs::create_directories(dir / "plain");
        fs::create_directories(dir / "mode1");
        fs::copy_file(d.iso, dir / "plain/boot.bin");
        fs::copy_file(d.iso, dir / "mode1/boot.img");
        write_file(dir / "mode1/boot.cue", "FILE \"boot.img\" BINARY\n  TRACK 01 MODE1/2048\n    INDEX 01 00:00:00\n");
        const fs::path chd = dir / "boot.chd";
        if (!Tamarind::test::run_tool({"chdman", "createcd", "-i", d.cue.string(), "-o", chd.string(), "-f"})) {
            throw std::runtime_error("chdman createcd failed");
        }
        fs::path bin = d.cue;
        bin.replace_extension(".bin");
        made["iso"] = {d.iso, d.iso};
        made["bin_2048"] = {dir / "plain/boot.bin", dir / "plain/boot.bin"};
        made["cue_mode1_2048"] = {dir / "mode1/boot.cue", dir / "mode1/boot.cue"};
        made["cue_mode2_2352"] = {d.cue, d.cue};
        // A track file chosen beside its cue sheet is mounted, and known, as the sheet.
        made["bin_of_cue"] = {bin, d.cue};
        made["chd"] = {chd, {}};
    });
    return made;
}

// The content digest as the mod manifest states it: the file's bytes, or
// for a CHD the raw sectors it decodes to, which are the track file it was
// made from.
std::string content_digest(const DiscForm& form) {
    if (!form.hashed.empty()) return file_sha256(form.hashed);
    fs::path bin = hello().cue;
    return file_sha256(bin.replace_extension(".bin"));
}

// What the guest printed: the lines between the start of the guest and the
// end of its run that are not the runtime's own.
std::vector<std::string> guest_lines(const std::string& out) {
    std::vector<std::string> lines;
    std::istringstream in(out);
    bool running = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("tamarind runtime: executing from", 0) == 0) running = true;
        else if (line.rfind("tamarind runtime: execution completed", 0) == 0) running = false;
        else if (running && line.rfind("tamarind", 0) != 0) lines.push_back(line);
    }
    return lines;
}

// A package that rewrites the guest's greeting in RAM when the game starts,
// for the disc whose content digest is given.
void install_greeting_mod(const fs::path& game, const std::string& disc_sha256) {
    const Tamarind::test::GuestProgram& program = hello().program;
    const std::string from = "hello from the guest", to = "hello from the disc!";
    const std::string image(program.text.begin(), program.text.end());
    const size_t at = image.find(from);
    ASSERT_NE(at, std::string::npos);
    const fs::path dir = game / "mods/installed/greeting/1.0.0";
    fs::create_directories(dir);
    write_file(dir / "manifest.toml", "format_version = 11\nid = \"greeting\"\nversion = \"1.0.0\"\nname = \"Greeting\"\n"
                                      "[[target]]\ngame_id = \"*\"\ndisc_sha256 = \"" +
                                          disc_sha256 +
                                          "\"\n[[feature]]\nid = \"greeting\"\nname = \"Greeting\"\n"
                                          "default_enabled = true\n[[patch]]\nfeature = \"greeting\"\n"
                                          "target = \"main_exe\"\naddress = " +
                                          std::to_string(program.load + at) + "\nexpected = \"" + hex(from) +
                                          "\"\nreplace = \"" + hex(to) + "\"\n");
}

GameRun boot(const fs::path& game, const fs::path& disc) {
    return Tamarind::test::run_game_program(game, {"--headless", "--disc", disc.string()});
}

const std::vector<std::string>& reference_lines() {
    static const std::vector<std::string> lines = [] {
        TempDir game;
        Tamarind::test::install_test_game_folder(game.path());
        return guest_lines(boot(game.path(), hello().iso).out);
    }();
    return lines;
}

class DiscForms : public testing::TestWithParam<std::string> {};

TEST_P(DiscForms, BootTheSameProgramAndMatchTheirContentDigest) {
    const DiscForm& form = forms().at(GetParam());
    ASSERT_GE(reference_lines().size(), 10u);
    EXPECT_EQ(reference_lines().front(), "hello from the guest");
    EXPECT_EQ(reference_lines().back(), "exit 3");

    TempDir game;
    Tamarind::test::install_test_game_folder(game.path());
    GameRun plain = boot(game.path(), form.path);
    ASSERT_EQ(plain.status, 0) << plain.out << plain.err;
    EXPECT_EQ(guest_lines(plain.out), reference_lines()) << plain.out;
    EXPECT_NE(plain.report.find("\"start_refused\": null"), std::string::npos) << plain.report;

    install_greeting_mod(game.path(), content_digest(form));
    GameRun modded = boot(game.path(), form.path);
    ASSERT_EQ(modded.status, 0) << modded.out << modded.err;
    std::vector<std::string> expected = reference_lines();
    expected.front() = "hello from the disc!";
    EXPECT_EQ(guest_lines(modded.out), expected) << modded.out;
    EXPECT_NE(modded.out.find("tamarind: applied mod plan "), std::string::npos) << modded.out;
}

INSTANTIATE_TEST_SUITE_P(Player, DiscForms,
                         testing::Values("iso", "bin_2048", "cue_mode1_2048", "cue_mode2_2352", "bin_of_cue", "chd"),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

TEST(DiscFormsDigest, AModForAnotherDiscRefusesNamingItsPackage) {
    TempDir game;
    Tamarind::test::install_test_game_folder(game.path());
    // The ISO's digest, asked of the same program on its CHD.
    install_greeting_mod(game.path(), content_digest(forms().at("iso")));
    const GameRun r = boot(game.path(), forms().at("chd").path);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.err.find("tamarind: cannot launch with selected mods: package does not target this game/image: "
                         "greeting"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(guest_lines(r.out).empty()) << r.out;
}

// A match that negotiates its content commits the same mods: one for another
// disc stops the match, and the line says the mods could not be applied for
// netplay (not that they could not be switched off).
TEST(DiscFormsDigest, AMatchThatNegotiatesContentRefusesAModForAnotherDisc) {
    TempDir game;
    Tamarind::test::install_test_game_folder(game.path(), "[netplay]\ncontent_negotiation = true\n");
    install_greeting_mod(game.path(), content_digest(forms().at("iso")));
    const GameRun r = Tamarind::test::run_game_program(
        game.path(), {"--headless", "--netplay", "--disc", forms().at("chd").path.string()});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.err.find("tamarind: cannot apply netplay mods: package does not target this game/image: greeting"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("cannot clear mods for netplay"), std::string::npos) << r.err;
    EXPECT_NE(Tamarind::test::refusal_json_of(r.report).find("\"Mods could not be switched off\""), std::string::npos)
        << r.report;
}

}  // namespace

namespace {

// The test disc with a tail of incompressible filler after its files, as a
// CHD with one hunk of that tail damaged: the program boots from the intact
// head, but the whole image can never be decoded for a digest.
fs::path damaged_chd() {
    static std::once_flag once;
    static fs::path made;
    std::call_once(once, [] {
        const fs::path dir = Tamarind::test::native_boot_scratch() / "damaged";
        fs::create_directories(dir);
        std::vector<uint8_t> image = bytes_of(hello().iso);
        const uint32_t files = uint32_t(image.size() / 2048);
        std::mt19937 noise(88);
        for (size_t i = 0; i < 256 * 2048; ++i) image.push_back(uint8_t(noise()));
        const fs::path cue = Tamarind::test::frame_iso_as_mode2(image, dir / "tail.bin", dir / "tail.cue");
        made = dir / "tail.chd";
        if (!Tamarind::test::run_tool({"chdman", "createcd", "-i", cue.string(), "-o", made.string(), "-f"})) {
            throw std::runtime_error("chdman createcd failed");
        }
        std::vector<uint8_t> chd = bytes_of(made);
        for (size_t i = chd.size() * 3 / 5; i < chd.size() * 3 / 5 + 64; ++i) chd[i] ^= 0xA5;
        write_file(made, std::string(chd.begin(), chd.end()));
        // The damage is where it is meant to be.
        PS1::ISOReader reader;
        if (!reader.Open(made.string())) throw std::runtime_error("damaged CHD does not open");
        uint8_t sector[2352];
        for (uint32_t lba = 0; lba < files; ++lba) {
            if (!reader.ReadRawSector(lba, sector)) throw std::runtime_error("damage reached the file system");
        }
        bool lost = false;
        for (uint32_t lba = files; lba < reader.GetSectorCount() && !lost; ++lba) lost = !reader.ReadRawSector(lba, sector);
        if (!lost) throw std::runtime_error("no damaged hunk in the tail");
    });
    return made;
}

// Without a mod that matches discs by digest no digest is needed: the disc
// that cannot be measured boots; a mod that needs the digest refuses with
// the reader's reason.
TEST(DiscFormsDigest, OnlyAModThatNamesADigestNeedsTheDiscMeasured) {
    const fs::path disc = damaged_chd();
    TempDir game;
    Tamarind::test::install_test_game_folder(game.path());
    const GameRun plain = boot(game.path(), disc);
    ASSERT_EQ(plain.status, 0) << plain.out << plain.err;
    EXPECT_EQ(guest_lines(plain.out), reference_lines()) << plain.out;
    EXPECT_EQ(plain.err.find("mods"), std::string::npos) << plain.err;

    install_greeting_mod(game.path(), content_digest(forms().at("chd")));
    const GameRun modded = boot(game.path(), disc);
    EXPECT_EQ(modded.status, 1);
    EXPECT_NE(modded.err.find("tamarind: cannot launch with selected mods: cannot finish decoding image fingerprint: " +
                              disc.string()),
              std::string::npos)
        << modded.err;
    EXPECT_TRUE(guest_lines(modded.out).empty()) << modded.out;
}

}  // namespace
