// The setup files beside the program (never in the working folder), the
// host's persist callbacks, the small file operations and the
// identification of cartridge content by its digests.
#include "launcher/model/discs.h"
#include "launcher/model/hashes.h"
#include "launcher/model/model.h"
#include "launcher/model/setup_files.h"
#include "platform/atomic_file.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Tamarind::test::read_file;
using Tamarind::test::ScopedCwd;
using Tamarind::test::TempDir;
using Tamarind::test::write_file;

namespace {

struct Persisted {
    std::vector<std::string> paths;
    std::string content, bios;
    int calls = 0;
};
Persisted* g_persisted = nullptr;

fs::path made(const fs::path& p) {
    fs::create_directories(p);
    return p;
}

class SetupFiles : public ::testing::Test {
protected:
    void SetUp() override {
        launcher_setup_files_set_program_folder(program.string().c_str());
        g_persisted = &persisted;
        info.title = "Ruckus";
        info.platform_name = "PLAYSTATION";
        info.bios_applies = 1;
        info.persist_setup_discs = [](void*, const char* const* paths, int count, const char* bios) {
            ++g_persisted->calls;
            g_persisted->paths.assign(paths, paths + count);
            g_persisted->bios = bios;
        };
        info.persist_setup = [](void*, const char* content, const char* bios) {
            ++g_persisted->calls;
            g_persisted->content = content;
            g_persisted->bios = bios;
        };
    }
    void TearDown() override {
        launcher_setup_files_set_program_folder(nullptr);
        g_persisted = nullptr;
    }
    LauncherModel& init(const char* path) {
        launcher_model_init(model.get(), nullptr, &info, path);
        return *model;
    }
    TempDir dir;
    fs::path program = made(dir / "program");
    fs::path work = made(dir / "work");
    ScopedCwd cwd{work};
    Persisted persisted;
    RecompLauncherCGameInfo info{};
    std::unique_ptr<LauncherModel> model = std::make_unique<LauncherModel>();
};

}  // namespace

TEST_F(SetupFiles, ThreeSlotsWithOnlyTheSecondSetWriteOneLinePerSlot) {
    const std::string second = (dir / "Ruckus (Disc 2).cue").string();
    write_file(second, "FILE");
    // The host's default paths do not exist; only the player's second path does.
    const RecompLauncherCDisc discs[3] = {{1, nullptr, "/nowhere/d1.cue"}, {2, nullptr, "/nowhere/d2.cue"},
                                          {3, nullptr, "/nowhere/d3.cue"}};
    info.discs = discs;
    info.disc_count = 3;
    LauncherModel& m = init(nullptr);
    launcher_model_set_disc_path(&m, 1, second.c_str());
    launcher_model_select_disc(&m, 1);
    m.disc_user_path[0][0] = m.disc_user_path[2][0] = '\0';
    // Slots without a player's path and without an image of their own are
    // written empty.
    const RecompLauncherCDisc empty_defaults[3] = {{1, nullptr, ""}, {2, nullptr, ""}, {3, nullptr, ""}};
    m.discs = empty_defaults;

    // Files a player keeps in the folder the game was started from.
    write_file(work / "bios.cfg", "/players/own/bios.bin\n");
    write_file(work / "notes.txt", "mine\n");
    lm_persist_setup_sidecars(&m);

    EXPECT_EQ(read_file(program / "disc.cfg"), "\n" + second + "\n\n");
    EXPECT_FALSE(fs::exists(program / "bios.cfg")) << "no BIOS chosen: deleted";
    EXPECT_EQ(read_file(program / "rom.cfg"), second + "\n");
    ASSERT_EQ(persisted.paths.size(), 3u);
    EXPECT_EQ(persisted.paths[1], second);
    EXPECT_EQ(persisted.paths[0], "");

    // The working folder stays exactly as it was.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(work)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"bios.cfg", "notes.txt"}));
    EXPECT_EQ(read_file(work / "bios.cfg"), "/players/own/bios.bin\n");
}

TEST_F(SetupFiles, SingleDiscWritesTheContentAndTheBiosBesideTheProgramAndTheBuild) {
    const std::string disc = (dir / "Ruckus.cue").string();
    write_file(disc, "FILE");
    LauncherModel& m = init(disc.c_str());
    std::strcpy(m.settings.bios_path, "/bios/SCPH1001.BIN");
    fs::create_directories(dir / "build");
    std::snprintf(m.relaunch_path, sizeof m.relaunch_path, "%s", (dir / "build" / "Ruckus").string().c_str());
    lm_persist_setup_sidecars(&m);
    for (const fs::path& folder : {program, dir / "build"}) {
        EXPECT_EQ(read_file(folder / "rom.cfg"), disc + "\n");
        EXPECT_EQ(read_file(folder / "disc.cfg"), disc + "\n");
        EXPECT_EQ(read_file(folder / "bios.cfg"), "/bios/SCPH1001.BIN\n");
    }
    EXPECT_EQ(persisted.content, disc);
    EXPECT_EQ(persisted.bios, "/bios/SCPH1001.BIN");
    EXPECT_TRUE(fs::is_empty(work));

    // The profile without a BIOS deletes bios.cfg; a host that keeps the
    // choices itself gets only its callback.
    m.bios_applies = false;
    lm_persist_setup_sidecars(&m);
    EXPECT_FALSE(fs::exists(program / "bios.cfg"));
    fs::remove(program / "rom.cfg");
    info.host_persists_setup = 1;
    const int calls = persisted.calls;
    lm_persist_setup_sidecars(&m);
    EXPECT_FALSE(fs::exists(program / "rom.cfg"));
    EXPECT_EQ(persisted.calls, calls + 1);
}

// A program in a folder deeper than the other system's 259-character path
// limit still keeps its setup files beside it; only a folder above 1,023
// characters is passed over, as for a rebuilt program's folder.
TEST_F(SetupFiles, AProgramInADeepFolderKeepsItsSetupFilesBesideIt) {
    const std::string disc = (dir / "Ruckus.cue").string();
    write_file(disc, "FILE");
    fs::path deep = dir / "deep";
    for (char c : std::string("abc")) deep /= std::string(120, c);
    fs::create_directories(deep);
    ASSERT_GT(deep.string().size(), 300u);
    ASSERT_LT(deep.string().size(), 1000u);
    launcher_setup_files_set_program_folder(deep.string().c_str());
    LauncherModel& m = init(disc.c_str());
    lm_persist_setup_sidecars(&m);
    EXPECT_EQ(read_file(deep / "rom.cfg"), disc + "\n");
    EXPECT_EQ(read_file(deep / "disc.cfg"), disc + "\n");
    EXPECT_TRUE(fs::is_empty(work));
}

TEST_F(SetupFiles, FileOperations) {
    char line[1024];
    write_file(dir / "a.cfg", "/games/x.cue\r\nsecond\n");
    EXPECT_TRUE(lm_read_first_line((dir / "a.cfg").string().c_str(), line));
    EXPECT_STREQ(line, "/games/x.cue");
    EXPECT_FALSE(lm_read_first_line("", line));

    char out[64];
    EXPECT_TRUE(lm_cache_candidate_path("/opt/game", "rom.cfg", out, sizeof out));
    EXPECT_STREQ(out, "/opt/game/rom.cfg");
    EXPECT_TRUE(lm_cache_candidate_path("/opt/game", "C:x.cfg", out, sizeof out));
    EXPECT_STREQ(out, "C:x.cfg");
    EXPECT_TRUE(lm_cache_candidate_path(nullptr, "rom.cfg", out, sizeof out));
    EXPECT_STREQ(out, "rom.cfg");
    EXPECT_FALSE(lm_cache_candidate_path("/a/very/long/folder/name/that/does/not/fit", "rom.cfg", out, 16));
    EXPECT_TRUE(lm_same_cache_name("C:\\Games\\ROM.CFG", "/x/rom.cfg"));
    EXPECT_FALSE(lm_same_cache_name("", "rom.cfg"));

    char small[8] = "abc";
    EXPECT_EQ(lm_appendf(small, sizeof small, "%s", "defghij"), 7u);
    EXPECT_STREQ(small, "abcdefg");
    EXPECT_EQ(lm_appendf(small, sizeof small, "more"), 7u) << "full";
    safe_copy(small, sizeof small, "0123456789");
    EXPECT_STREQ(small, "0123456");
    EXPECT_TRUE(lm_streq_ci("Disc", "dISC"));
    EXPECT_FALSE(lm_streq_ci(nullptr, ""));
}

// A named pipe, a folder or a device under a file's name (a disc given as
// "--disc pipe.iso") is no file: every read refuses it at once instead of
// blocking the launcher, and the chosen disc shows no size. The pipe is held
// open for writing, so that a blocking open would return and be caught here.
TEST_F(SetupFiles, PipesFoldersAndDevicesAreRefusedWithoutBlocking) {
    const std::string pipe = (dir / "disc.iso").string();
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const int writer = ::open(pipe.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    const std::string dest = (dir / "game.srm").string();
    for (const std::string& path : {pipe, made(dir / "folder.iso").string(), std::string("/dev/null")}) {
        SCOPED_TRACE(path);
        ASSERT_FALSE(lm_file_opens(path.c_str()));
        EXPECT_EQ(lm_open_for_reading(path.c_str()), nullptr);
        char line[1024];
        EXPECT_FALSE(lm_read_first_line(path.c_str(), line));
        uint8_t* data = nullptr;
        size_t size = 0;
        EXPECT_FALSE(lm_read_whole_file(path.c_str(), &data, &size));
        EXPECT_EQ(data, nullptr);
        EXPECT_FALSE(lm_import_file_atomic(path.c_str(), dest.c_str()));
        EXPECT_FALSE(fs::exists(dest + ".import.tmp"));
    }
    LauncherModel& m = init(nullptr);
    launcher_model_set_rom(&m, pipe.c_str());
    EXPECT_STREQ(m.rom_size_text, "--");
    ::close(writer);
}

TEST_F(SetupFiles, AtomicImportKeepsABackupAndRefusesALeftOverTemporary) {
    const std::string source = (dir / "save.srm").string();
    const std::string dest = (dir / "game.srm").string();
    write_file(source, "new");
    write_file(dest, "old");
    EXPECT_TRUE(lm_import_file_atomic(source.c_str(), dest.c_str()));
    EXPECT_EQ(read_file(dest), "new");
    EXPECT_EQ(read_file(dest + ".bak"), "old");

    write_file(source, "newer");
    write_file(dest + ".import.tmp", "left over");
    EXPECT_FALSE(lm_import_file_atomic(source.c_str(), dest.c_str()));
    EXPECT_EQ(read_file(dest), "new") << "the exclusive create fails: nothing happens";
    EXPECT_EQ(read_file(dest + ".import.tmp"), "left over");

    fs::remove(dest + ".import.tmp");
    EXPECT_FALSE(lm_import_file_atomic((dir / "missing").string().c_str(), dest.c_str()));
    EXPECT_EQ(read_file(dest), "new");
    EXPECT_FALSE(fs::exists(dest + ".import.tmp"));
}

// The copy reaches the disk before it takes the destination's name: when it
// cannot be forced there, nothing is moved into place.
TEST_F(SetupFiles, AtomicImportMovesOnlyACopyThatReachedTheDisk) {
    const std::string source = (dir / "save.srm").string();
    const std::string dest = (dir / "game.srm").string();
    write_file(source, "new");
    Tamarind::platform::atomic_file_fail_sync_for_test(true);
    const bool imported = lm_import_file_atomic(source.c_str(), dest.c_str());
    Tamarind::platform::atomic_file_fail_sync_for_test(false);
    EXPECT_FALSE(imported);
    EXPECT_FALSE(fs::exists(dest));
    EXPECT_FALSE(fs::exists(dest + ".import.tmp"));
    EXPECT_TRUE(lm_import_file_atomic(source.c_str(), dest.c_str()));
    EXPECT_EQ(read_file(dest), "new");
}

// File names are byte strings here: a name in UTF-8, or with a byte no UTF-8
// text holds, is imported and removed as it stands.
TEST_F(SetupFiles, NamesAreTakenAsTheBytesTheyAre) {
    const std::string source = (dir / "save.srm").string();
    write_file(source, "new");
    for (const std::string& name : {std::string("Partie \xC3\xA9t\xC3\xA9.srm"), std::string("raw\xFF.srm")}) {
        const std::string dest = (dir / name).string();
        SCOPED_TRACE(dest);
        EXPECT_TRUE(lm_import_file_atomic(source.c_str(), dest.c_str()));
        EXPECT_EQ(read_file(dest), "new");
        lm_remove_utf8(dest.c_str());
        EXPECT_FALSE(fs::exists(dest));
    }
}

// Something at the destination that cannot be backed up is not replaced: the
// import would lose what it held.
TEST_F(SetupFiles, AtomicImportLeavesADestinationItCannotBackUpInPlace) {
    const std::string source = (dir / "save.srm").string();
    const std::string dest = (dir / "game.srm").string();
    write_file(source, "new");
    ASSERT_EQ(::mkfifo(dest.c_str(), 0600), 0);
    EXPECT_FALSE(lm_import_file_atomic(source.c_str(), dest.c_str()));
    EXPECT_EQ(fs::status(dest).type(), fs::file_type::fifo);
    EXPECT_FALSE(fs::exists(dest + ".import.tmp"));
    EXPECT_FALSE(fs::exists(dest + ".bak"));

    // A destination that is not there yet needs no backup.
    const std::string fresh = (dir / "fresh.srm").string();
    EXPECT_TRUE(lm_import_file_atomic(source.c_str(), fresh.c_str()));
    EXPECT_EQ(read_file(fresh), "new");
    EXPECT_FALSE(fs::exists(fresh + ".bak"));
}

// A link standing at the backup's name is replaced by the backup; the file it
// leads to is never written through it.
TEST_F(SetupFiles, AtomicImportNeverWritesThroughALinkAtTheBackupsName) {
    const std::string source = (dir / "save.srm").string();
    const std::string dest = (dir / "game.srm").string();
    const std::string other = (dir / "other.txt").string();
    write_file(source, "new");
    write_file(dest, "old");
    write_file(other, "not a save");
    fs::create_symlink(other, dest + ".bak");
    EXPECT_TRUE(lm_import_file_atomic(source.c_str(), dest.c_str()));
    EXPECT_EQ(read_file(dest), "new");
    EXPECT_EQ(read_file(other), "not a save");
    EXPECT_FALSE(fs::is_symlink(dest + ".bak"));
    EXPECT_EQ(read_file(dest + ".bak"), "old");
}

// ---- Identification ----

namespace {

std::string sha256_hex(const std::string& bytes) {
    uint8_t d[32];
    tamui_sha256_compute(bytes.data(), bytes.size(), d);
    char hex[65];
    for (int i = 0; i < 32; ++i) std::snprintf(hex + 2 * i, 3, "%02x", d[i]);
    return hex;
}

}  // namespace

TEST_F(SetupFiles, IdentificationVerdictsAndTexts) {
    info = RecompLauncherCGameInfo{};
    info.title = "Ruckus";
    info.platform_name = "SUPER NINTENDO";
    LauncherModel& m = init(nullptr);
    auto identify = [&](const std::string& bytes) {
        lm_identify_rom(&m, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    };

    identify("\x1F\x8B\x08");
    EXPECT_EQ(m.rom_verdict, 5);
    EXPECT_STREQ(m.rom_note, "This is a gzip archive, not a ROM. Extract it first, then select the ROM file that was inside.");
    identify("plain bytes");
    EXPECT_EQ(m.rom_verdict, 2) << "nothing to compare with";
    EXPECT_STREQ(m.rom_note, "");

    // A copier header is skipped: 1 MiB + 512 bytes hashes like the 1 MiB after it.
    std::string body(1 << 20, 'r');
    identify(std::string(512, 'h') + body);
    EXPECT_EQ(std::string(m.rom_sha256), sha256_hex(body));
    const std::string ines = std::string("NES\x1A", 4) + std::string(12, 'i');
    identify(ines);
    EXPECT_EQ(std::string(m.rom_sha256), sha256_hex(ines)) << "16 bytes are hashed whole";

    // Known dumps: a lower-case CRC text matches; an accepted later match wins.
    identify("dump");
    std::string crc = m.rom_crc32;
    for (char& c : crc) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const RomDumpInfo dumps[] = {{"Beta", nullptr, nullptr, crc.c_str(), 0, "Beta note."},
                                 {"Retail", nullptr, nullptr, crc.c_str(), 1, nullptr}};
    info.known_dumps = dumps;
    info.known_dump_count = 2;
    identify("dump");
    EXPECT_EQ(m.rom_verdict, 1);
    EXPECT_STREQ(m.rom_identity, "Retail");
    info.known_dump_count = 1;
    identify("dump");
    EXPECT_EQ(m.rom_verdict, 2) << "no accepted entry and nothing expected";

    // A wrong dump names what the build needs.
    const RomDumpInfo wrong[] = {{"Beta", nullptr, nullptr, crc.c_str(), 0, "Beta note."},
                                 {"Retail", "ab12", nullptr, nullptr, 1, nullptr}};
    info.known_dumps = wrong;
    info.known_dump_count = 2;
    info.rom_note = "See the manual.";
    identify("dump");
    EXPECT_EQ(m.rom_verdict, 3);
    EXPECT_STREQ(m.rom_note, "This is Beta. Ruckus needs Retail (SHA-256 ab12). Beta note. See the manual.");
    identify("unknown");
    EXPECT_EQ(m.rom_verdict, 4);

    // Expected digests alone.
    info.known_dumps = nullptr;
    info.known_dump_count = 0;
    info.rom_note = nullptr;
    const std::string good = "good";
    uint8_t digest[1][32];
    tamui_sha256_compute(good.data(), good.size(), digest[0]);
    info.rom_sha256 = digest;
    info.rom_sha256_count = 1;
    identify(good);
    EXPECT_EQ(m.rom_verdict, 1);
    EXPECT_TRUE(m.rom_sha256_matched);
    identify("bad!");
    EXPECT_EQ(m.rom_verdict, 4);
    EXPECT_EQ(std::string(m.rom_note),
              "This file matches no known dump: it may be another revision or region, a hack, a translation or a bad "
              "dump. Ruckus needs the ROM it was built from (SHA-256 " +
                  sha256_hex(good) + ").");
}
