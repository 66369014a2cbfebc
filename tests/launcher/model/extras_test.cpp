// Other consoles' extras, none of which the PlayStation host offers: tested
// by direct calls on a model whose host record offers them.
#include "launcher/model/extras.h"
#include "launcher/model/discs.h"

#include "tests/launcher/psx_model_fixture.h"
#include "support/temp_dir.h"
#include "runtime/disc/digest.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include <sys/resource.h>

namespace fs = std::filesystem;

namespace {

using Tamarind::test::psx_model;
using Tamarind::test::TempDir;
using Tamarind::test::write_file;

std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(LauncherPaks, ThePlayStationHostHasNone) {
    RecompLauncherCGameInfo g{};
    auto m = psx_model(g);
    EXPECT_EQ(launcher_model_pak_ports(m.get()), 0);
    m->settings.pak_choice[0] = 1;
    launcher_model_refresh_tpak_files(m.get());
    EXPECT_EQ(launcher_model_tpak_blocking_port(m.get()), -1);
    EXPECT_EQ(launcher_model_tpak_enabled(m.get(), 0), 0);
}

TEST(LauncherPaks, FeatureOffNeverBlocks) {
    RecompLauncherCGameInfo g{};
    g.pak_ports = 2;
    auto m = psx_model(g);
    ASSERT_EQ(launcher_model_pak_ports(m.get()), 2);
    launcher_model_set_tpak_rom(m.get(), 1, "/no/such.gb");
    EXPECT_EQ(launcher_model_tpak_enabled(m.get(), 1), 1);
    EXPECT_EQ(launcher_model_tpak_blocking_port(m.get()), -1);
}

TEST(LauncherPaks, CartridgeChangeDropsTheSaveAndFilesAreChecked) {
    TempDir dir;
    const std::string rom = (dir / "a.gb").string(), other = (dir / "b.gb").string(), save = (dir / "a.sav").string();
    write_file(rom, "R");
    write_file(other, "R");
    write_file(save, "S");
    RecompLauncherCGameInfo g{};
    g.pak_ports = 4;
    g.tpak_offered = 1;
    auto m = psx_model(g);
    launcher_model_set_tpak_rom(m.get(), 1, rom.c_str());
    launcher_model_set_tpak_save(m.get(), 1, save.c_str());
    launcher_model_set_tpak_rom(m.get(), 1, rom.c_str());
    EXPECT_STREQ(m->settings.tpak_save[1], save.c_str()) << "the same cartridge keeps its save";
    EXPECT_EQ(launcher_model_tpak_blocking_port(m.get()), -1);
    launcher_model_set_tpak_rom(m.get(), 1, other.c_str());
    EXPECT_STREQ(m->settings.tpak_save[1], "");
    EXPECT_EQ(launcher_model_tpak_blocking_port(m.get()), 1) << "no save to read";
    launcher_model_set_tpak_rom(m.get(), 3, rom.c_str());
    EXPECT_EQ(launcher_model_pak_ports(m.get()), 2) << "limited by the visible seats";
    EXPECT_STREQ(m->settings.tpak_rom[3], "");
    launcher_model_set_n64_pak_kind(m.get(), 1, 0);
    EXPECT_EQ(m->settings.pak_choice[1], -1);
    EXPECT_EQ(launcher_model_tpak_blocking_port(m.get()), -1);
    launcher_model_clear_tpak(m.get(), 1);
    EXPECT_EQ(m->settings.pak_choice[1], 0);
    EXPECT_EQ(launcher_model_n64_pak_kind(m.get(), 1), 0);

    int32_t table[4] = {2, 1, 0, 0};
    recomp_launcher_set_n64_pak_options(3, table);
    EXPECT_EQ(launcher_model_n64_pak_options(m.get()), 3u);
    EXPECT_EQ(launcher_model_n64_pak_kind(m.get(), 0), 2);
    EXPECT_EQ(launcher_model_tpak_enabled(m.get(), 1), 1);
    launcher_model_set_n64_pak_kind(m.get(), 0, 1);
    EXPECT_EQ(table[0], 1);
    recomp_launcher_set_n64_pak_options(7, nullptr);
    EXPECT_EQ(launcher_model_n64_pak_options(m.get()), 1u) << "no table: Transfer Pak only";
}

// The host's pak inspection as a test double: it names every cartridge it
// is shown and remembers the last one.
std::string g_inspected;
int inspect_cartridge(const char* cartridge, const char*, RecompLauncherCTpakInspect* out) {
    g_inspected = cartridge ? cartridge : "";
    std::snprintf(out->title, sizeof out->title, "%s", "POCKET GAME");
    return 1;
}

// A model opened with cartridges already chosen for its paks knows at once
// what they hold and whether their files can be read.
TEST(LauncherPaks, InitialisationInspectsEveryPortsCartridge) {
    TempDir dir;
    const std::string rom = (dir / "a.gb").string();
    write_file(rom, "R");
    RecompLauncherCGameInfo g{};
    g.pak_ports = 2;
    g.tpak_offered = 1;
    g.tpak_inspect = inspect_cartridge;
    RecompLauncherCSettings s{};
    std::snprintf(s.tpak_rom[1], sizeof s.tpak_rom[1], "%s", rom.c_str());
    s.pak_choice[1] = 1;
    g_inspected.clear();
    auto m = psx_model(g, s);
    EXPECT_EQ(g_inspected, rom);
    EXPECT_TRUE(m->tpak_inspected[1]);
    EXPECT_STREQ(m->tpak_info[1].title, "POCKET GAME");
    EXPECT_TRUE(m->tpak_rom_ok[1]);
    EXPECT_FALSE(m->tpak_inspected[0]) << "a port without a cartridge is not shown to the host";
    EXPECT_EQ(launcher_model_tpak_blocking_port(m.get()), 1) << "its save cannot be read";

    RecompLauncherCGameInfo psx{};
    psx.tpak_inspect = inspect_cartridge;
    g_inspected.clear();
    auto plain = psx_model(psx, s);
    EXPECT_EQ(g_inspected, "") << "no pak port: nothing inspected";
}

const char* save_for(void* user, const char*) { return static_cast<const char*>(user); }

TEST(LauncherNativeSave, ImportAndClearWithBackup) {
    TempDir dir;
    const std::string save = (dir / "game.srm").string(), source = (dir / "other.srm").string();
    write_file(source, "NEW SAVE");
    RecompLauncherCGameInfo g{};
    g.native_save_path = "/fixed/path.srm";
    auto m = psx_model(g);
    EXPECT_STREQ(launcher_model_native_save_path(m.get()), "/fixed/path.srm");
    g.native_save_callback = save_for;
    g.native_save_user = const_cast<char*>(save.c_str());
    EXPECT_EQ(launcher_model_native_save_path(m.get()), save.c_str());

    EXPECT_EQ(launcher_model_import_sram(m.get(), source.c_str()), 1);
    EXPECT_EQ(read(save), "NEW SAVE");
    EXPECT_EQ(launcher_native_save_size(save.c_str()), 8);
    EXPECT_EQ(launcher_model_import_sram(m.get(), save.c_str()), 0) << "onto itself";

    // A backup that cannot be written keeps the save.
    fs::create_directory(save + ".bak");
    launcher_model_clear_sram(m.get());
    EXPECT_TRUE(fs::exists(save));
    fs::remove(save + ".bak");
    launcher_model_clear_sram(m.get());
    EXPECT_FALSE(fs::exists(save));
    EXPECT_EQ(read(save + ".bak"), "NEW SAVE");
    EXPECT_EQ(launcher_native_save_size(save.c_str()), -1);
}

// Clearing leaves the save as "<save>.bak", a new file moved into place: a
// link standing at that name is replaced, and the file it leads to is left
// alone.
TEST(LauncherNativeSave, ClearingNeverWritesThroughALinkAtTheBackupsName) {
    TempDir dir;
    const std::string save = (dir / "game.srm").string(), other = (dir / "other.txt").string();
    write_file(save, "THE SAVE");
    write_file(other, "SOMETHING ELSE");
    fs::create_symlink("other.txt", save + ".bak");
    RecompLauncherCGameInfo g{};
    g.native_save_callback = save_for;
    g.native_save_user = const_cast<char*>(save.c_str());
    auto m = psx_model(g);
    launcher_model_clear_sram(m.get());
    EXPECT_EQ(read(other), "SOMETHING ELSE");
    EXPECT_FALSE(fs::is_symlink(save + ".bak"));
    EXPECT_EQ(read(save + ".bak"), "THE SAVE");
    EXPECT_FALSE(fs::exists(save));
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "game.srm.bak" || name == "other.txt") << name;
    }
}

TEST(LauncherNativeSave, ImportOverASaveKeepsTheReplacedOneAsBackup) {
    TempDir dir;
    const std::string save = (dir / "game.srm").string(), source = (dir / "other.srm").string();
    write_file(save, "OLD SAVE");
    write_file(source, "NEW SAVE");
    RecompLauncherCGameInfo g{};
    g.native_save_callback = save_for;
    g.native_save_user = const_cast<char*>(save.c_str());
    auto m = psx_model(g);
    EXPECT_EQ(launcher_model_import_sram(m.get(), source.c_str()), 1);
    EXPECT_EQ(read(save), "NEW SAVE");
    EXPECT_EQ(read(save + ".bak"), "OLD SAVE");
    // A temporary file left by an interrupted import is never reused.
    write_file(source, "NEWER");
    write_file(save + ".import.tmp", "left over");
    EXPECT_EQ(launcher_model_import_sram(m.get(), source.c_str()), 0);
    EXPECT_EQ(read(save), "NEW SAVE");
}

// A cartridge model whose build expects the CRC-32 of "ABCDEFGH".
std::unique_ptr<LauncherModel> msu1_model(RecompLauncherCGameInfo& g, const char* rom) {
    g.platform_name = "SUPER NINTENDO";
    g.rom_has_crc32 = 1;
    g.rom_crc32 = 0x68dcb61c;
    auto m = std::make_unique<LauncherModel>();
    launcher_model_init(m.get(), nullptr, &g, rom);
    return m;
}

TEST(LauncherMsu1, PatchWritesBesideTheRomAndSelectsIt) {
    TempDir dir;
    const fs::path rom = dir / "Game.v1.sfc";
    write_file(rom, "ABCDEFGH");
    // One record: offset 2, two bytes "xy".
    const std::string ips = std::string("PATCH") + std::string("\0\0\2\0\2xy", 7) + "EOF";
    write_file(dir / "msu1.ips", ips);
    const std::string patch = (dir / "msu1.ips").string();
    RecompLauncherCGameInfo g{};
    g.msu1_offered = 1;
    g.msu1_patch = patch.c_str();
    auto m = msu1_model(g, rom.string().c_str());
    ASSERT_EQ(launcher_model_msu1_patch_offered(m.get()), 1);
    testing::internal::CaptureStderr();
    launcher_model_apply_msu1_patch(m.get());
    const std::string log = testing::internal::GetCapturedStderr();
    const fs::path out = dir / "Game.v1.msu1.sfc";
    EXPECT_EQ(read(out), "ABxyEFGH");
    EXPECT_NE(log.find("launcher: wrote MSU-1 patched ROM: " + out.string()), std::string::npos) << log;
    EXPECT_EQ(std::string(m->rom_path), out.string());
    EXPECT_EQ(launcher_model_msu1_patch_offered(m.get()), 0) << "settled";

    // A broken patch logs and changes nothing.
    write_file(dir / "msu1.ips", "NOTAPATCH");
    auto n = msu1_model(g, rom.string().c_str());
    testing::internal::CaptureStderr();
    launcher_model_apply_msu1_patch(n.get());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "launcher: IPS patch failed (" + patch + ")\n");
    EXPECT_EQ(std::string(n->rom_path), rom.string());
    launcher_model_skip_msu1_patch(n.get());
    EXPECT_EQ(launcher_model_msu1_patch_offered(n.get()), 0);
    launcher_model_toggle_msu1(n.get());
    EXPECT_EQ(n->settings.msu1_enabled, 1);
}

// A patched ROM that cannot be put in place says which step failed and
// leaves the content as it was.
TEST(LauncherMsu1, FailedWriteIsToldAndSelectsNothing) {
    TempDir dir;
    const fs::path rom = dir / "Game.sfc";
    // Larger than the file size limit below, which leaves room for the log.
    const std::string image(65536, 'A');
    write_file(rom, image);
    const std::string ips = std::string("PATCH") + std::string("\0\0\2\0\2xy", 7) + "EOF";
    write_file(dir / "msu1.ips", ips);
    const std::string patch = (dir / "msu1.ips").string();
    const fs::path out = dir / "Game.msu1.sfc";
    RecompLauncherCGameInfo g{};
    g.msu1_offered = 1;
    g.msu1_patch = patch.c_str();

    // A folder where the file should go: nothing can be put there.
    fs::create_directory(out);
    auto m = msu1_model(g, nullptr);
    g.rom_crc32 = tamui_crc32_compute(image.data(), image.size());
    launcher_model_set_rom(m.get(), rom.string().c_str());
    ASSERT_EQ(launcher_model_msu1_patch_offered(m.get()), 1);
    testing::internal::CaptureStderr();
    launcher_model_apply_msu1_patch(m.get());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "launcher: cannot write " + out.string() + "\n");
    EXPECT_EQ(std::string(m->rom_path), rom.string());
    EXPECT_EQ(launcher_model_msu1_patch_offered(m.get()), 1) << "still offered";
    fs::remove(out);

    // A file size limit cuts the write short (in a child, so the limit ends
    // with it).
    const auto cut_short = [&] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{16384, 16384};
        setrlimit(RLIMIT_FSIZE, &limit);
        launcher_model_apply_msu1_patch(m.get());
        std::_Exit(std::string(m->rom_path) == rom.string() && !fs::exists(out) ? 0 : 1);
    };
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(cut_short(), testing::ExitedWithCode(0), "launcher: short write to .*Game\\.msu1\\.sfc\n");
}

// The offer follows the content: only the ROM the patch was made for, chosen
// now, and only until it was taken or declined.
TEST(LauncherMsu1, OfferFollowsEveryContentChoice) {
    TempDir dir;
    const std::string rom = (dir / "game.sfc").string();
    const std::string other = (dir / "other.sfc").string();
    write_file(rom, "ABCDEFGH");
    write_file(other, "ZZZZZZZZ");
    const std::string patch = (dir / "msu1.ips").string();
    write_file(patch, "PATCHEOF");
    RecompLauncherCGameInfo g{};
    g.msu1_offered = 1;
    g.msu1_patch = patch.c_str();
    auto m = msu1_model(g, nullptr);
    EXPECT_EQ(launcher_model_msu1_patch_offered(m.get()), 0) << "no content";
    launcher_model_set_rom(m.get(), rom.c_str());
    EXPECT_EQ(launcher_model_msu1_patch_offered(m.get()), 1);
    launcher_model_set_rom(m.get(), other.c_str());
    EXPECT_EQ(launcher_model_msu1_patch_offered(m.get()), 0) << "not the ROM the patch is for";
    launcher_model_set_rom(m.get(), rom.c_str());
    EXPECT_EQ(launcher_model_msu1_patch_offered(m.get()), 1);
    launcher_model_skip_msu1_patch(m.get());
    launcher_model_set_rom(m.get(), rom.c_str());
    EXPECT_EQ(launcher_model_msu1_patch_offered(m.get()), 0) << "declined stays declined";
}

TEST(LauncherSolar, ValuesAreClampedAndTrimmedWhereOffered) {
    RecompLauncherCGameInfo g{};
    auto m = psx_model(g);
    launcher_model_set_solar_manual_step(m.get(), 12);
    EXPECT_EQ(m->settings.solar_level, 0) << "not offered";
    g.solar_offered = 1;
    launcher_model_set_solar_manual_step(m.get(), 12);
    EXPECT_EQ(m->settings.solar_level, 8);
    launcher_model_set_solar_full_sun(m.get(), 100);
    EXPECT_EQ(m->settings.solar_full_sun, 300);
    launcher_model_set_solar_zip(m.get(), " \t1234567890ABCDEFGH \t");
    EXPECT_STREQ(m->settings.solar_zip, "1234567890ABCDE");
    launcher_model_set_solar_country(m.get(), "  DE  ");
    EXPECT_STREQ(m->settings.solar_country, "DE");
    launcher_model_set_solar_zip(m.get(), nullptr);
    EXPECT_STREQ(m->settings.solar_zip, "");
    launcher_model_set_solar_source(m.get(), -5);
    EXPECT_EQ(m->settings.solar_source, 1);
}

TEST(LauncherPasswords, RecordFileAcceptsTwelveDigitsOneToEight) {
    TempDir dir;
    const std::string record = (dir / "game.sav").string();
    RecompLauncherCGameInfo g{};
    g.password_record_path = record.c_str();
    g.password_record_offset = 100;
    auto m = psx_model(g);
    for (const char* refused : {"1234-5678-123", "1234-5678-1239", "1234-5678-1230", "1234-5678-123a",
                                "1234-5678-12345"}) {
        launcher_model_password_commit(m.get(), refused);
        EXPECT_FALSE(fs::exists(record)) << refused;
    }
    launcher_model_password_commit(m.get(), " 1234 -5678\t87-\r\n6 5");
    EXPECT_STREQ(m->password_text, "1234-5678-8765");
    EXPECT_EQ(fs::file_size(record), 2048u);

    // The reader refuses a record with a digit 0, a wrong version or check.
    const std::string good = read(record);
    struct Case {
        size_t at;
        char value;
    } damage[] = {{100 + 9, 0}, {100 + 8, 2}, {100 + 21, static_cast<char>(good[121] + 1)}, {100, 'X'}};
    for (const Case& d : damage) {
        std::string bad = good;
        bad[d.at] = d.value;
        write_file(record, bad);
        launcher_model_password_reload(m.get());
        EXPECT_STREQ(m->password_text, "") << "byte " << d.at;
    }
    write_file(record, good);
    launcher_model_password_reload(m.get());
    EXPECT_STREQ(m->password_text, "1234-5678-8765");
}

TEST(LauncherPasswords, TextFileHoldsTheFirstLine) {
    TempDir dir;
    const std::string text = (dir / "password.txt").string();
    RecompLauncherCGameInfo g{};
    g.password_text_path = text.c_str();
    auto m = psx_model(g);
    launcher_model_password_commit(m.get(), "SECRET WORD");
    EXPECT_EQ(read(text), "SECRET WORD\n");
    EXPECT_STREQ(m->password_text, "SECRET WORD");
    write_file(text, "LINE ONE\r\nLINE TWO\n");
    launcher_model_password_reload(m.get());
    EXPECT_STREQ(m->password_text, "LINE ONE");
}

// The password a host keeps is shown from the first frame: the launcher's
// start reads it, as a reload would.
TEST(LauncherPasswords, TheStartShowsThePasswordTheFileHolds) {
    TempDir dir;
    const std::string text = (dir / "password.txt").string();
    write_file(text, "KEPT WORD\n");
    RecompLauncherCGameInfo g{};
    g.password_text_path = text.c_str();
    auto m = psx_model(g);
    EXPECT_STREQ(m->password_text, "KEPT WORD");
}

TEST(LauncherLightGunAndStylus, SwitchesWhereOffered) {
    RecompLauncherCGameInfo g{};
    g.zapper_offered = 1;
    g.bindings_in_settings = 1;
    g.virtual_stylus_offered = 1;
    auto m = psx_model(g);
    launcher_model_toggle_zapper_mouse(m.get());
    EXPECT_EQ(m->settings.zapper_mouse, 1);
    launcher_model_toggle_zapper_mouse(m.get());
    EXPECT_EQ(m->settings.zapper_mouse, -1);
    launcher_model_toggle_zapper_crosshair(m.get());
    EXPECT_EQ(m->settings.zapper_crosshair, 1);
    EXPECT_EQ(launcher_model_virtual_stylus_enabled(m.get()), 1) << "0 counts as on";
    launcher_model_toggle_virtual_stylus(m.get());
    EXPECT_EQ(m->settings.virtual_stylus, -1);
    EXPECT_EQ(launcher_model_virtual_stylus_enabled(m.get()), 0);
    launcher_model_toggle_virtual_stylus(m.get());
    EXPECT_EQ(m->settings.virtual_stylus, 1);

    RecompLauncherCGameInfo none{};
    auto n = psx_model(none);
    launcher_model_toggle_zapper_mouse(n.get());
    launcher_model_toggle_integer_scale(n.get());
    launcher_model_toggle_hdpack(n.get());
    launcher_model_toggle_virtual_stylus(n.get());
    EXPECT_EQ(n->settings.zapper_mouse, 0);
    EXPECT_EQ(n->settings.integer_scale, 0);
    EXPECT_EQ(n->settings.hd_pack, 0);
    EXPECT_EQ(n->settings.virtual_stylus, 0);
}

}  // namespace
