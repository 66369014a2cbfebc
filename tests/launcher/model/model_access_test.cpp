#include "launcher/model/model.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using Tamarind::test::TempDir;
using Tamarind::test::write_file;

namespace {

std::unique_ptr<LauncherModel> psx_model(RecompLauncherCGameInfo& g) {
    g.platform_name = "PLAYSTATION";
    g.media_noun = g.media_noun ? g.media_noun : "Disc";
    auto m = std::make_unique<LauncherModel>();
    RecompLauncherCSettings s{};
    launcher_model_init(m.get(), &s, &g, nullptr);
    return m;
}

}  // namespace

TEST(LauncherModelDiscs, LabelsNumbersPathsAndReadiness) {
    TempDir dir;
    const std::string one = (dir / "one.cue").string();
    const std::string three = (dir / "sub" / "three.cue").string();
    write_file(one, "x");
    const std::string gone = (dir / "gone.cue").string();
    const RecompLauncherCDisc discs[] = {{0, nullptr, one.c_str()}, {0, "", "C:\\d\\two.cue"}, {0, nullptr, three.c_str()}};
    RecompLauncherCGameInfo g{};
    g.discs = discs;
    g.disc_count = 3;
    auto m = psx_model(g);
    EXPECT_STREQ(launcher_model_disc_label(m.get(), 0), "Disc 1");
    EXPECT_STREQ(launcher_model_disc_label(m.get(), 2), "Disc 3");
    EXPECT_STREQ(launcher_model_disc_label(m.get(), 3), "");
    EXPECT_EQ(launcher_model_disc_number(m.get(), 1), 2);
    EXPECT_EQ(launcher_model_disc_number(m.get(), 9), 0);
    EXPECT_STREQ(launcher_model_disc_suggested_name(m.get(), 1), "two.cue");
    EXPECT_STREQ(launcher_model_disc_suggested_name(m.get(), 2), "three.cue");
    EXPECT_TRUE(launcher_model_disc_ready(m.get(), 0));
    EXPECT_FALSE(launcher_model_disc_ready(m.get(), 2));
    EXPECT_EQ(launcher_model_discs_ready_count(m.get()), 1);
    // A user path that no longer exists is not ready, even when the
    // default path is.
    std::snprintf(m->disc_user_path[0], sizeof m->disc_user_path[0], "%s", gone.c_str());
    EXPECT_EQ(std::string(launcher_model_disc_path(m.get(), 0)), gone);
    EXPECT_FALSE(launcher_model_disc_ready(m.get(), 0));
    EXPECT_EQ(launcher_model_disc_selected(nullptr), -1);
    EXPECT_EQ(launcher_model_disc_count(nullptr), 0);
}

TEST(LauncherModelContent, HeadlineAndEffectivePath) {
    RecompLauncherCGameInfo g{};
    g.media_noun = "";
    auto m = psx_model(g);
    char buf[64];
    struct Case {
        int verdict;
        bool chosen;
        const char* text;
    };
    const Case cases[] = {{1, true, "ROM verified"},     {2, true, "ROM not verified"},  {3, true, "Wrong ROM"},
                          {4, true, "ROM not recognized"}, {5, true, "Archive, not a ROM"}, {6, true, "ROM unreadable"},
                          {0, true, "ROM not recognized"}, {0, false, "No ROM loaded"}};
    for (const Case& c : cases) {
        m->rom_verdict = c.verdict;
        m->rom_chosen = c.chosen;
        EXPECT_EQ(launcher_model_rom_headline(m.get(), buf, sizeof buf), static_cast<int>(std::strlen(c.text)));
        EXPECT_STREQ(buf, c.text);
    }
    m->rom_verdict = 1;
    EXPECT_FALSE(launcher_model_rom_verified(m.get())) << "nothing chosen";
    m->rom_chosen = true;
    EXPECT_TRUE(launcher_model_rom_verified(m.get()));
    std::snprintf(m->rom_path, sizeof m->rom_path, "/a.cue");
    EXPECT_STREQ(launcher_model_effective_rom_path(m.get()), "/a.cue");
    std::snprintf(m->prepared_path, sizeof m->prepared_path, "/prepared.bin");
    EXPECT_STREQ(launcher_model_effective_rom_path(m.get()), "/prepared.bin");
    EXPECT_STREQ(launcher_model_effective_rom_path(nullptr), "");
}

TEST(LauncherModelDiscs, RefusedSerialNoteAndItsReveal) {
    RecompLauncherCGameInfo g{};
    auto m = psx_model(g);
    m->rom_chosen = true;
    m->disc_serial_state = 2;
    m->disc_verdict = 3;
    std::snprintf(m->disc_expected, sizeof m->disc_expected, "SLUS-99999");
    char buf[256];
    bool flag = false;
    EXPECT_STREQ(launcher_model_disc_note(m.get(), buf, sizeof buf, &flag),
                 "No serial was found on this disc. This build needs SLUS-99999.");
    EXPECT_TRUE(flag);
    EXPECT_TRUE(launcher_model_disc_serial_refused(m.get()));
    std::snprintf(m->disc_serial, sizeof m->disc_serial, "SLES-00001");
    EXPECT_STREQ(launcher_model_disc_note(m.get(), buf, sizeof buf, &flag),
                 "This disc is SLES-00001. This build needs SLUS-99999.");
    EXPECT_FALSE(launcher_model_disc_serial_ok(m.get()));
    m->disc_expected[0] = '\0';
    EXPECT_STREQ(launcher_model_disc_note(m.get(), buf, sizeof buf, &flag),
                 "This disc is SLES-00001. This build is made for another disc.");
    // A new note is emphasised on two frames, then no more.
    EXPECT_TRUE(launcher_model_disc_note_reveal(m.get()));
    EXPECT_TRUE(launcher_model_disc_note_reveal(m.get()));
    EXPECT_FALSE(launcher_model_disc_note_reveal(m.get()));
    m->disc_serial_state = 1;
    EXPECT_FALSE(launcher_model_disc_note_reveal(m.get()));
    EXPECT_STREQ(launcher_model_disc_note(m.get(), buf, sizeof buf, &flag), "");
    EXPECT_FALSE(flag);
    EXPECT_STREQ(launcher_model_disc_note(m.get(), buf, 0, &flag), "");
}

namespace {
std::vector<int> g_lobby_calls;
}

TEST(LauncherModelViews, SetViewInEachMode) {
    RecompLauncherCSimpleHome home{};
    RecompLauncherCGameInfo g{};
    g.simple_home = &home;
    g.profiles_folder = "/saves";
    auto m = psx_model(g);
    EXPECT_EQ(m->view, 10) << "the simple home starts";
    launcher_model_set_view(m.get(), 12);
    EXPECT_EQ(m->view, 1) << "outside standalone mode";
    launcher_model_set_view(m.get(), 13);
    EXPECT_EQ(m->view, 1) << "past the last view: ignored";
    home.standalone = 1;
    launcher_model_set_view(m.get(), 1);
    EXPECT_EQ(m->view, 10);
    launcher_model_set_view(m.get(), 12);
    EXPECT_EQ(m->view, 12);
    launcher_model_open_config(m.get(), 11);
    EXPECT_EQ(m->current_player, 7);
    EXPECT_EQ(m->view, 2);

    // The lobby is entered and left through the host's view hook.
    RecompLauncherCNetplayCallbacks net{};
    RecompLauncherCGameInfo n{};
    n.netplay_offered = 1;
    n.netplay = &net;
    n.lobby_view = [](int on) { g_lobby_calls.push_back(on); };
    auto lobby = psx_model(n);
    g_lobby_calls.clear();
    launcher_model_set_view(lobby.get(), 8);
    launcher_model_set_view(lobby.get(), 7);
    launcher_model_set_view(lobby.get(), 0);
    EXPECT_EQ(g_lobby_calls, (std::vector<int>{1, 0}));
}

TEST(LauncherModelViews, InResumeModeTheSimpleHomesLastPageBecomesSettings) {
    // Resume mode turns standalone mode off but not the simple home's rule
    // for its last page.
    RecompLauncherCSimpleHome home{};
    home.standalone = 1;
    RecompLauncherCGameInfo g{};
    g.simple_home = &home;
    g.profiles_folder = "/saves";
    g.resume_mode = 1;
    auto m = psx_model(g);
    launcher_model_set_view(m.get(), 12);
    EXPECT_EQ(m->view, 1);
    launcher_model_set_view(m.get(), 5);
    EXPECT_EQ(m->view, 5) << "not standalone: any view is allowed";
    g.profiles_folder = "";
    auto plain = psx_model(g);
    launcher_model_set_view(plain.get(), 12);
    EXPECT_EQ(plain->view, 12) << "no simple home without a profiles folder";
}

TEST(LauncherModelViews, ScrollIntoView) {
    EXPECT_FLOAT_EQ(launcher_model_scroll_into_view(10, 30, 0, 100, 4), 0.0f);
    EXPECT_FLOAT_EQ(launcher_model_scroll_into_view(90, 110, 0, 100, 4), 14.0f);
    EXPECT_FLOAT_EQ(launcher_model_scroll_into_view(-20, 0, 0, 100, 4), -24.0f);
    EXPECT_FLOAT_EQ(launcher_model_scroll_into_view(-10, 120, 0, 100, 0), 0.0f) << "taller than the view";
}

TEST(LauncherModelDefaults, RestoreKeepsRecordReplayAndRepairsValues) {
    RecompLauncherCSettings defaults{};
    defaults.volume = 80;
    defaults.rewind_depth = 75;
    defaults.rewind_interval = 30;
    defaults.run_ahead = 9;
    RecompLauncherCGameInfo g{};
    g.default_settings = &defaults;
    g.record_replay_offered = 1;
    auto m = psx_model(g);
    m->settings.record_replay = 1;
    launcher_model_request_restore_defaults(m.get());
    EXPECT_TRUE(m->restore_prompt_open);
    launcher_model_restore_defaults(m.get());
    EXPECT_FALSE(m->restore_prompt_open);
    EXPECT_EQ(m->settings.volume, 80);
    EXPECT_EQ(m->settings.record_replay, 1);
    EXPECT_EQ(m->settings.rewind_depth, 50);
    EXPECT_EQ(m->settings.rewind_interval, 15);
    EXPECT_EQ(m->settings.run_ahead, 4);

    RecompLauncherCGameInfo none{};
    auto n = psx_model(none);
    n->settings.volume = 5;
    launcher_model_request_restore_defaults(n.get());
    EXPECT_FALSE(n->restore_prompt_open) << "no defaults, no question";
    launcher_model_restore_defaults(n.get());
    EXPECT_EQ(n->settings.volume, 5);
}

TEST(LauncherModelStartFrom, EntriesChoiceAndHandOver) {
    RecompLauncherCGameInfo g{};
    auto m = psx_model(g);
    ASSERT_TRUE(launcher_model_start_from_available(m.get()));
    std::vector<LauncherStartEntry> rows(60);
    for (size_t i = 0; i < rows.size(); ++i) {
        rows[i].kind = i % 2 ? 2 : 1;
        rows[i].slot = i % 2 ? -1 : static_cast<int>(i % 12);
    }
    std::snprintf(rows[1].path, sizeof rows[1].path, "/replays/a.psxrpl");
    const uint8_t tag[16] = {1, 2, 3};
    m->start_selected = 4;
    launcher_model_set_start_entries(m.get(), rows.data(), 60, tag);
    EXPECT_EQ(launcher_model_start_count(m.get()), 48);
    EXPECT_EQ(launcher_model_start_selected(m.get()), -1);
    EXPECT_EQ(m->start_tag[2], 3);
    EXPECT_EQ(launcher_model_start_entry(m.get(), 48), nullptr);
    int slot = 0;
    const char* path = "x";
    EXPECT_EQ(launcher_model_start_handover(m.get(), &slot, &path), 0);
    EXPECT_EQ(slot, -1);
    EXPECT_EQ(path, nullptr);
    m->start_selected = 2;
    EXPECT_EQ(launcher_model_start_handover(m.get(), &slot, &path), 1);
    EXPECT_EQ(slot, 2);
    m->start_selected = 1;
    EXPECT_EQ(launcher_model_start_handover(m.get(), &slot, nullptr), 2);
    EXPECT_EQ(launcher_model_start_handover(m.get(), nullptr, &path), 2);
    EXPECT_STREQ(path, "/replays/a.psxrpl");
    m->start_selected = 3;  // a replay with an empty path
    EXPECT_EQ(launcher_model_start_handover(m.get(), &slot, &path), 0);
    m->settings.record_replay = 1;
    launcher_model_start_sync(m.get());
    EXPECT_EQ(launcher_model_start_selected(m.get()), -1);
    launcher_model_set_start_entries(m.get(), rows.data(), -1, nullptr);
    EXPECT_EQ(launcher_model_start_count(m.get()), 0);
    EXPECT_EQ(m->start_tag[2], 0);

    RecompLauncherCGameInfo snes{};
    snes.platform_name = "SUPER NINTENDO";
    auto other = std::make_unique<LauncherModel>();
    launcher_model_init(other.get(), nullptr, &snes, nullptr);
    launcher_model_set_start_entries(other.get(), rows.data(), 3, nullptr);
    EXPECT_EQ(launcher_model_start_count(other.get()), 0) << "only the PlayStation offers the list";
}

TEST(LauncherModelContent, ReportLinesAndCutting) {
    RecompLauncherCGameInfo g{};
    g.title = "Ruckus";
    auto m = psx_model(g);
    char buf[512];
    const int n = launcher_model_rom_report(m.get(), buf, sizeof buf);
    EXPECT_STREQ(buf, "Ruckus: No Disc loaded\nFile: (none)\n");
    EXPECT_EQ(n, static_cast<int>(std::strlen(buf)));
    m->rom_chosen = true;
    m->rom_verdict = 1;
    std::snprintf(m->rom_path, sizeof m->rom_path, "/d/ruckus.cue");
    std::snprintf(m->rom_sha256, sizeof m->rom_sha256, "ab");
    std::snprintf(m->rom_sha1, sizeof m->rom_sha1, "cd");
    std::snprintf(m->rom_crc32, sizeof m->rom_crc32, "0badf00d");
    std::snprintf(m->rom_identity, sizeof m->rom_identity, "Ruckus (USA)");
    std::snprintf(m->rom_note, sizeof m->rom_note, "Checked against the known dumps.");
    launcher_model_rom_report(m.get(), buf, sizeof buf);
    EXPECT_STREQ(buf,
                 "Ruckus: Disc verified\nFile: /d/ruckus.cue\nSHA-256: ab\nSHA-1: cd\nCRC32: 0badf00d\n"
                 "Identified as: Ruckus (USA)\nChecked against the known dumps.\n");
    char small[12];
    EXPECT_EQ(launcher_model_rom_report(m.get(), small, sizeof small), 11);
    EXPECT_STREQ(small, "Ruckus: Dis");
    EXPECT_EQ(launcher_model_rom_report(m.get(), small, 0), 0);
}

TEST(LauncherModelContent, FingerprintFromAnyHostRequirement) {
    struct Case {
        const char* what;
        void (*set)(RecompLauncherCGameInfo&);
        bool has;
    };
    static const char* const sha1[] = {""};
    static const char* const sha1_set[] = {"", "0123"};
    static const uint8_t digest[1][32] = {};
    static const RomDumpInfo dumps[] = {{"USA", nullptr, "", "1234abcd", 0, nullptr}, {"EU", "", "", "", 1, nullptr}};
    static const RomDumpInfo accepted[] = {{"USA", nullptr, nullptr, "1234abcd", 1, nullptr}};
    const Case cases[] = {
        {"nothing", [](RecompLauncherCGameInfo&) {}, false},
        {"crc flagged but zero", [](RecompLauncherCGameInfo& g) { g.rom_has_crc32 = 1; }, false},
        {"crc", [](RecompLauncherCGameInfo& g) { g.rom_has_crc32 = 1, g.rom_crc32 = 7; }, true},
        {"empty sha1 texts", [](RecompLauncherCGameInfo& g) { g.rom_sha1 = sha1, g.rom_sha1_count = 1; }, false},
        {"a sha1 text", [](RecompLauncherCGameInfo& g) { g.rom_sha1 = sha1_set, g.rom_sha1_count = 2; }, true},
        {"a sha256 digest", [](RecompLauncherCGameInfo& g) { g.rom_sha256 = digest, g.rom_sha256_count = 1; }, true},
        {"dumps without an accepted fingerprint",
         [](RecompLauncherCGameInfo& g) { g.known_dumps = dumps, g.known_dump_count = 2; }, false},
        {"an accepted dump with a crc",
         [](RecompLauncherCGameInfo& g) { g.known_dumps = accepted, g.known_dump_count = 1; }, true},
    };
    for (const Case& c : cases) {
        RecompLauncherCGameInfo g{};
        c.set(g);
        EXPECT_EQ(launcher_model_rom_has_fingerprint(psx_model(g).get()), c.has) << c.what;
    }
    EXPECT_FALSE(launcher_model_rom_has_fingerprint(nullptr));
}

TEST(LauncherModelStartFrom, RecordReplayNeedsTheOfferOutsideResumeMode) {
    RecompLauncherCGameInfo g{};
    g.record_replay_offered = 1;
    g.record_replay_tooltip = "";
    auto m = psx_model(g);
    EXPECT_TRUE(launcher_model_record_replay_available(m.get()));
    EXPECT_EQ(launcher_model_record_replay_tooltip(m.get()), nullptr) << "an empty tooltip is none";
    launcher_model_toggle_record_replay(m.get());
    EXPECT_EQ(m->settings.record_replay, 1);
    g.resume_mode = 1;
    g.record_replay_tooltip = "Records your inputs.";
    auto resumed = psx_model(g);
    EXPECT_FALSE(launcher_model_record_replay_available(resumed.get()));
    EXPECT_STREQ(launcher_model_record_replay_tooltip(resumed.get()), "Records your inputs.");
    launcher_model_toggle_record_replay(resumed.get());
    EXPECT_EQ(resumed->settings.record_replay, 0);
}
