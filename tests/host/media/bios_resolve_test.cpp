// BIOS resolution and validation: which file is found for a request, which
// backend a file matches (none for an image whose identity is unknown), the
// refusals of files that are not regular files, and the remembered choice.
#include "config/bios_model.h"
#include "host/media/bios_resolve.h"
#include "host/startup/remembered_paths.h"
#include "host/startup/runtime_paths.h"
#include "host/startup/start_flags.h"
#include "host/startup/start_refusal.h"
#include "runtime/bios/bios_backend.h"
#include "support/bios_image.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <future>

using Tamarind::test::ScopedCwd;
using Tamarind::test::TempDir;
using Tamarind::test::write_file;
namespace fs = std::filesystem;

namespace {

void write_bytes(const fs::path& p, const std::vector<uint8_t>& bytes) { write_file(p, std::string(bytes.begin(), bytes.end())); }

class BiosResolve : public testing::Test {
protected:
    // The program "lives" in the test's folder: everything beside it is
    // there.
    void SetUp() override {
        reset();
        write_file(dir_ / ".gitignore", "");
        runtime_paths_set_module_path_for_test((dir_ / "Ruckus").c_str(), true);
    }
    void TearDown() override {
        runtime_paths_set_module_path_for_test(nullptr, false);
        reset();
        g_headless = 0;
    }
    void reset() {
        psx_bios_registry_reset_for_test();
        psx_bios_set_active(nullptr);
        bios_resolve_reset();
        start_refusal_reset_for_test();
        g_headless = 1;  // no dialogs
    }
    TempDir dir_;
};

TEST_F(BiosResolve, ModelTokenAndAnotherSpellingInTheFolder) {
    EXPECT_EQ(TamarindV4::bios_model_token("bios/SCPH-1001.bin"), "1001");
    EXPECT_EQ(TamarindV4::bios_model_token("scph1001.bin"), "SCPH1001");
    EXPECT_EQ(TamarindV4::bios_model_token("Zovirarodu.BIN"), "ZOVIRARODU");
    fs::create_directory(dir_ / "bios");
    write_file(dir_ / "bios/SCPH5501.BIN", "a");
    EXPECT_EQ(TamarindV4::resolve_bios_rom(dir_ / "bios/scph-5501.bin"), dir_ / "bios/scph-5501.bin")
        << "token SCPH5501 is not 5501";
    write_file(dir_ / "bios/SCPH-5501.ROM", "b");
    EXPECT_EQ(TamarindV4::resolve_bios_rom(dir_ / "bios/scph-5501.bin"), dir_ / "bios/SCPH-5501.ROM");
}

TEST_F(BiosResolve, DefaultNameMatchesInAnyLetterCase) {
    ScopedCwd cwd(dir_.path());
    fs::create_directory(dir_ / "bios");
    write_file(dir_ / "bios/zovirarodu.bin", "rom");
    EXPECT_EQ(resolve_bios_path(s_bundled_bios_rel.c_str(), nullptr), fs::absolute("bios/zovirarodu.bin"));
    EXPECT_EQ(resolve_bios_path(nullptr, nullptr), fs::path());
    EXPECT_EQ(resolve_bios_path("", nullptr), fs::path());
}

// No placeholder identity may match a file: the built-in image's CRC-32 is 0
// until its identity is known, and a file forged to CRC-32 0 is still no
// match. A BIOS profile's SHA-256 makes exactly that image the built-in's.
TEST_F(BiosResolve, BuiltinImageWithoutIdentityMatchesNoFile) {
    ASSERT_EQ(psx_bios_bundled()->image->crc32, 0u);
    std::vector<uint8_t> rom = Tamarind::test::synthetic_bios_image(1);
    Tamarind::test::force_crc(rom, 0);
    write_bytes(dir_ / "zero.bin", rom);
    uint32_t crc = 1;
    uint64_t size = 0;
    EXPECT_EQ(bios_backend_for_file(dir_ / "zero.bin", &crc, &size), nullptr);
    EXPECT_EQ(crc, 0u);
    EXPECT_EQ(size, 512u * 1024u);
    EXPECT_FALSE(bios_builtin_identity_known());

    EXPECT_FALSE(bios_set_builtin_identity("not a digest"));
    ASSERT_TRUE(bios_set_builtin_identity(Tamarind::test::sha256_hex(rom)));
    EXPECT_TRUE(bios_builtin_identity_known());
    EXPECT_EQ(bios_backend_for_file(dir_ / "zero.bin", nullptr, nullptr), psx_bios_bundled());
    rom[100] ^= 1;
    write_bytes(dir_ / "other.bin", rom);
    EXPECT_EQ(bios_backend_for_file(dir_ / "other.bin", nullptr, nullptr), nullptr);
}

TEST_F(BiosResolve, TheShippedImageWithoutIdentityIsRefusedSayingWhatIsMissing) {
    fs::create_directory(dir_ / "bios");
    write_bytes(dir_ / "bios/Zovirarodu.BIN", Tamarind::test::synthetic_bios_image(2));
    const std::string argv0 = (dir_ / "Ruckus").string();
    EXPECT_EQ(resolve_bios_for_runtime("", argv0.c_str(), false), fs::path());
    EXPECT_EQ(player_message_title(), "BIOS Profile Needed");
    EXPECT_NE(player_message_text().find("this game has none"), std::string::npos) << player_message_text();
    EXPECT_EQ(psx_bios_active, nullptr);

    bios_set_builtin_identity(Tamarind::test::sha256_hex(Tamarind::test::synthetic_bios_image(2)));
    EXPECT_EQ(resolve_bios_for_runtime("", argv0.c_str(), false), dir_ / "bios/Zovirarodu.BIN");
    EXPECT_EQ(psx_bios_active, psx_bios_bundled());
}

// The build's own BIOS as its profile names it: each state says what is
// wrong in a player's words, with the path, the digests and what to do.
TEST_F(BiosResolve, TheProfilesImageIsJudgedInAPlayersWords) {
    const std::vector<uint8_t> rom = Tamarind::test::synthetic_bios_image(4);
    const std::string digest = Tamarind::test::sha256_hex(rom);
    std::vector<uint8_t> other = rom;
    other[9] ^= 1;
    const std::string other_digest = Tamarind::test::sha256_hex(other);
    fs::create_directory(dir_ / "bios");
    const std::string argv0 = (dir_ / "Ruckus").string();
    struct Case {
        const char* name;
        bool profile, digest;
        std::vector<uint8_t> file;  // empty: no file
        BuiltinBiosState state;
        const char* title;
        std::vector<std::string> said;
    };
    const Case cases[] = {
        {"no profile", false, false, rom, BuiltinBiosState::no_profile, "BIOS Profile Needed",
         {"this game has none", "bios_config = \"bios.toml\"", "[recompiler] table of game.toml"}},
        {"no digest", true, false, rom, BuiltinBiosState::no_profile, "BIOS Profile Needed",
         {"gives no SHA-256", (dir_ / "bios.toml").string(), "[program.image] sha256"}},
        {"missing", true, true, {}, BuiltinBiosState::file_missing, "BIOS Image Not Found",
         {"is not there:\n" + (dir_ / "bios/scph.bin").string(),
          "rom is taken from this folder:\n" + dir_.path().string() + "\nThat is the program's folder",
          "correct rom in the BIOS profile:\n" + (dir_ / "bios.toml").string()}},
        {"other image", true, true, other, BuiltinBiosState::digest_differs, "BIOS Image Does Not Match",
         {(dir_ / "bios/scph.bin").string(),
          "SHA-256 of the file:\n" + other_digest + "\nSHA-256 the profile gives:\n" + digest, "write its SHA-256",
          "[program.image] sha256",
          "point rom in the profile at the image"}},
        {"short file", true, true, std::vector<uint8_t>(1000, 7), BuiltinBiosState::digest_differs,
         "BIOS Image Does Not Match", {"The file is 1000 bytes; this console's BIOS image is 524288 bytes."}},
        {"the image", true, true, rom, BuiltinBiosState::matching, "", {(dir_ / "bios/scph.bin").string()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        fs::remove(dir_ / "bios/scph.bin");
        if (!c.file.empty()) write_bytes(dir_ / "bios/scph.bin", c.file);
        if (c.profile) {
            s_bundled_bios_rel = (dir_ / "bios/scph.bin").string();
            bios_set_profile_origin(dir_ / "bios.toml", dir_.path(),
                                    "That is the program's folder: paths in a file beside the program are taken "
                                    "from there.");
        }
        if (c.digest) {
            ASSERT_TRUE(bios_set_builtin_identity(digest));
        }
        const BuiltinBiosCheck check = check_builtin_bios(argv0.c_str());
        EXPECT_EQ(check.state, c.state);
        EXPECT_EQ(check.title, c.title);
        EXPECT_FALSE(check.headline.empty());
        const std::string said = check.reason + "\n\n" + check.fix;
        for (const std::string& part : c.said) EXPECT_NE(said.find(part), std::string::npos) << part << "\n" << said;
        EXPECT_EQ(said.find("rebuild"), std::string::npos) << said;
        // The start refuses with the same words, and runs on the image alone.
        EXPECT_EQ(resolve_bios_for_runtime("", argv0.c_str(), false).empty(), c.state != BuiltinBiosState::matching);
        if (c.state != BuiltinBiosState::matching) {
            EXPECT_EQ(player_message_title(), c.title);
            EXPECT_EQ(player_message_text(), said);
        }
    }
    // Fewer digits of each digest for a narrow page.
    reset();
    write_bytes(dir_ / "bios/scph.bin", other);
    s_bundled_bios_rel = (dir_ / "bios/scph.bin").string();
    ASSERT_TRUE(bios_set_builtin_identity(digest));
    const std::string cut = check_builtin_bios(argv0.c_str(), 16).reason;
    EXPECT_NE(cut.find("SHA-256 of the file:\n" + other_digest.substr(0, 16) + "...\n"), std::string::npos) << cut;
    EXPECT_EQ(cut.find(other_digest), std::string::npos) << cut;
}

TEST_F(BiosResolve, RegisteredTestBackendIsAcceptedAndActivated) {
    const std::vector<uint8_t> rom = Tamarind::test::synthetic_bios_image(3);
    write_bytes(dir_ / "test.bin", rom);
    const PsxBiosBackend* backend = Tamarind::test::test_bios_backend(rom);
    ASSERT_EQ(psx_bios_register(backend), 1);
    EXPECT_EQ(bios_backend_for_file(dir_ / "test.bin", nullptr, nullptr), backend);
    EXPECT_TRUE(validate_bios_for_launch(dir_ / "test.bin"));
    EXPECT_EQ(psx_bios_active, backend);
    EXPECT_EQ(bios_accepted_images(), "TESTBIOS (512 KB)");

    std::vector<uint8_t> other = rom;
    other[7] ^= 0x80;
    write_bytes(dir_ / "other.bin", other);
    EXPECT_FALSE(validate_bios_for_launch(dir_ / "other.bin"));
    EXPECT_EQ(player_message_title(), "BIOS Mismatch");
    EXPECT_EQ(player_message_text().rfind("That BIOS (524288 bytes, CRC32 ", 0), 0u) << player_message_text();
    EXPECT_NE(player_message_text().find("This build accepts: TESTBIOS (512 KB)"), std::string::npos);
}

// A backend whose image names its SHA-256 takes only that image: a file
// forged to the image's size and CRC-32 is no match.
TEST_F(BiosResolve, AFileForgedToTheImagesCrcIsNoMatchForAnImageWithItsDigest) {
    const std::vector<uint8_t> rom = Tamarind::test::synthetic_bios_image(5);
    const std::string digest = Tamarind::test::sha256_hex(rom);
    PsxBiosImage image = *Tamarind::test::test_bios_backend(rom)->image;
    image.sha256 = digest.c_str();
    PsxBiosBackend backend = *Tamarind::test::test_bios_backend(rom);
    backend.image = &image;
    ASSERT_EQ(psx_bios_register(&backend), 1);
    std::vector<uint8_t> forged = Tamarind::test::synthetic_bios_image(6);
    Tamarind::test::force_crc(forged, image.crc32);
    write_bytes(dir_ / "rom.bin", rom);
    write_bytes(dir_ / "forged.bin", forged);
    uint32_t crc = 0;
    uint64_t size = 0;
    EXPECT_EQ(bios_backend_for_file(dir_ / "rom.bin", nullptr, nullptr), &backend);
    EXPECT_EQ(bios_backend_for_file(dir_ / "forged.bin", &crc, &size), nullptr);
    EXPECT_EQ(crc, image.crc32);
    EXPECT_EQ(size, uint64_t(image.size));
    EXPECT_FALSE(validate_bios_for_launch(dir_ / "forged.bin"));
    EXPECT_EQ(player_message_title(), "BIOS Mismatch");
    psx_bios_registry_reset_for_test();
}

// Opening any of these must not block, and the reason names the path.
TEST_F(BiosResolve, FilesThatAreNotRegularAreRefusedWithThePathAndWhy) {
    ASSERT_EQ(mkfifo((dir_ / "pipe.bin").c_str(), 0600), 0);
    fs::create_directory(dir_ / "folder.bin");
    struct Case {
        fs::path path;
        const char* why;
    };
    const Case cases[] = {{dir_ / "pipe.bin", "is a named pipe, not a file"},
                          {dir_ / "folder.bin", "is a folder, not a file"},
                          {"/dev/zero", "is a device, not a file"},
                          {dir_ / "missing.bin", "could not be opened: No such file or directory"}};
    for (const Case& c : cases) {
        auto done = std::async(std::launch::async, [&] { return validate_bios_for_launch(c.path); });
        ASSERT_EQ(done.wait_for(std::chrono::seconds(10)), std::future_status::ready) << c.path << " blocked";
        EXPECT_FALSE(done.get());
        EXPECT_EQ(player_message_title(), "BIOS Image Not Usable");
        EXPECT_EQ(player_message_text().rfind("The BIOS image " + c.path.string() + " " + c.why + ".", 0), 0u)
            << player_message_text();
        EXPECT_EQ(bios_backend_for_file(c.path, nullptr, nullptr), nullptr);
    }
}

// A file far larger than any BIOS image is judged by its size alone: it is
// never read into memory, so its checksum is not known.
TEST_F(BiosResolve, AFileLargerThanAnyBiosImageIsNotReadWhole) {
    const std::vector<uint8_t> rom = Tamarind::test::synthetic_bios_image(3);
    ASSERT_EQ(psx_bios_register(Tamarind::test::test_bios_backend(rom)), 1);
    const uint64_t size = (64ull << 20) + 1;
    write_file(dir_ / "huge.bin", "");
    fs::resize_file(dir_ / "huge.bin", size);  // sparse: nothing is written
    uint32_t crc = 0xDEADBEEF;
    uint64_t seen = 0;
    EXPECT_EQ(bios_backend_for_file(dir_ / "huge.bin", &crc, &seen), nullptr);
    EXPECT_EQ(seen, size);
    EXPECT_EQ(crc, 0xDEADBEEFu) << "no checksum of a file that was not read";
    EXPECT_FALSE(validate_bios_for_launch(dir_ / "huge.bin"));
    EXPECT_EQ(player_message_title(), "BIOS Mismatch");
    EXPECT_EQ(player_message_text().rfind("That BIOS (67108865 bytes, CRC32 00000000)", 0), 0u) << player_message_text();
}

// While the built-in BIOS may be played, a requested file the build cannot
// take falls back to the shipped image; without a selectable backend (and no
// way to build one) the request is not looked at; with the built-in BIOS not
// allowed, a refused request gives none.
TEST_F(BiosResolve, ARefusedOrUnusableRequestFallsBackToTheShippedImage) {
    const std::vector<uint8_t> shipped = Tamarind::test::synthetic_bios_image(8);
    std::vector<uint8_t> other = shipped;
    other[11] ^= 1;
    fs::create_directory(dir_ / "bios");
    const std::string argv0 = (dir_ / "Ruckus").string();
    const fs::path image = dir_ / "bios/Zovirarodu.BIN";
    const std::string request = (dir_ / "other.bin").string();
    struct Case {
        const char* name;
        bool selectable, allowed;
        fs::path result;
        const char* said;  // the last message's title
    };
    const Case cases[] = {{"no selectable backend", false, true, image, ""},
                          {"refused request, built-in allowed", true, true, image, "BIOS Mismatch"},
                          {"refused request, built-in not allowed", true, false, fs::path(), "BIOS Mismatch"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        write_bytes(image, shipped);
        write_bytes(request, other);
        ASSERT_TRUE(bios_set_builtin_identity(Tamarind::test::sha256_hex(shipped)));
        if (c.selectable) {
            ASSERT_EQ(psx_bios_register(Tamarind::test::test_bios_backend(Tamarind::test::synthetic_bios_image(9))), 1);
        }
        s_zovirarodu_allowed = c.allowed;
        EXPECT_EQ(resolve_bios_for_runtime(request, argv0.c_str(), true), c.result);
        EXPECT_EQ(player_message_title(), c.said);
        EXPECT_EQ(psx_bios_active, c.result.empty() ? nullptr : psx_bios_bundled());
    }
}

TEST_F(BiosResolve, AcceptedImagesListsRetailBackendsOnly) {
    EXPECT_EQ(bios_accepted_images(), "(this build ships its own BIOS)");
}

TEST(RememberedPath, FirstLineWithoutLineEndsOrNothing) {
    EXPECT_EQ(remembered_path_from_text("bios/x.bin\r\n"), fs::path("bios/x.bin"));
    EXPECT_EQ(remembered_path_from_text("a.cue\nb.cue\n"), fs::path("a.cue"));
    EXPECT_EQ(remembered_path_from_text("\r\n"), fs::path());
    EXPECT_EQ(remembered_path_from_text(""), fs::path());
    EXPECT_EQ(remembered_path_from_text(std::string_view("a\0b", 3)), fs::path());
}

// A backslash is a file-name byte on this system: a remembered path holding
// one is kept as it is, or the next start would look for another file.
TEST_F(BiosResolve, RememberedPathKeepsABackslashInAFileName) {
    const TempDir& dir = dir_;
    const std::string argv0 = (dir / "Ruckus").string();
    ASSERT_TRUE(write_cached_path(argv0.c_str(), "bios.cfg", dir / "bios\\x.bin"));
    EXPECT_EQ(Tamarind::test::read_file(dir / "bios.cfg"), "bios\\x.bin\n");
    EXPECT_EQ(read_cached_path(argv0.c_str(), "bios.cfg"), dir / "bios\\x.bin");
    ASSERT_TRUE(write_cached_path(argv0.c_str(), "disc.cfg", "/elsewhere\\a/game.cue"));
    EXPECT_EQ(Tamarind::test::read_file(dir / "disc.cfg"), "/elsewhere\\a/game.cue\n");
    EXPECT_EQ(read_cached_path(argv0.c_str(), "disc.cfg"), fs::path("/elsewhere\\a/game.cue"));
}

TEST_F(BiosResolve, RememberedPathIsWrittenWholeRelativeToTheProgramAndReadBack) {
    const TempDir& dir = dir_;
    const std::string argv0 = (dir / "Ruckus").string();
    fs::create_directory(dir / "bios");
    ASSERT_TRUE(write_cached_path(argv0.c_str(), "bios.cfg", dir / "bios/x.bin"));
    EXPECT_EQ(Tamarind::test::read_file(dir / "bios.cfg"), "bios/x.bin\n");
    EXPECT_EQ(read_cached_path(argv0.c_str(), "bios.cfg"), dir / "bios/x.bin");
    ASSERT_TRUE(write_cached_path(argv0.c_str(), "disc.cfg", "/elsewhere/game.cue"));
    EXPECT_EQ(Tamarind::test::read_file(dir / "disc.cfg"), "/elsewhere/game.cue\n");
    for (const auto& e : fs::directory_iterator(dir.path())) {
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << "temporary file left: " << e.path();
    }
    // A remembered-path file that is not a regular file is nothing remembered.
    fs::remove(dir / "disc.cfg");
    ASSERT_EQ(mkfifo((dir / "disc.cfg").c_str(), 0600), 0);
    EXPECT_EQ(read_cached_path(argv0.c_str(), "disc.cfg"), fs::path());
    // A file larger than any remembered path is not one of ours.
    fs::remove(dir / "disc.cfg");
    std::string text = "disc/x.cue\n";
    text.resize(kRememberedPathMaxBytes, ' ');
    Tamarind::test::write_file(dir / "disc.cfg", text);
    EXPECT_EQ(read_cached_path(argv0.c_str(), "disc.cfg"), dir / "disc/x.cue");
    text += ' ';
    Tamarind::test::write_file(dir / "disc.cfg", text);
    EXPECT_EQ(read_cached_path(argv0.c_str(), "disc.cfg"), fs::path());
}

}  // namespace
