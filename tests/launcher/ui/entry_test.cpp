// The launcher's C entry with its window and frame loop stood in for: the
// result codes and what each leaves in the host's records, the window size
// file, the netplay hand-off without a netplay client and the command-line
// filter.
#include "launcher/ui/entry.h"
#include "launcher/model/handover.h"
#include "launcher/model/discs.h"
#include "launcher/model/model.h"
#include "launcher/ui/platform.h"
#include "launcher/ui/script.h"
#include "launcher/model/setup_files.h"
#include "platform/regular_file.h"

#include "runtime/core/switches.h"
#include "support/temp_dir.h"

#include <sys/stat.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using Tamarind::test::read_file;
using Tamarind::test::ScopedCwd;
using Tamarind::test::TempDir;
using Tamarind::test::write_file;

namespace {

struct Stage {
    int opened = 0;
    int closed = 0;
    int requested_w = 0, requested_h = 0;
    int final_w = 900, final_h = 700;
    int result = 2;
    std::function<void(LauncherModel&)> play;
};
Stage* g_stage = nullptr;

bool stub_open(LauncherPlatform* p, const char*, int w, int h) {
    ++g_stage->opened;
    g_stage->requested_w = w;
    g_stage->requested_h = h;
    p->logical_width = w;
    p->logical_height = h;
    return true;
}
int stub_run(LauncherPlatform* p, LauncherModel* m, const LauncherTheme*) {
    if (g_stage->play) g_stage->play(*m);
    p->logical_width = g_stage->final_w;
    p->logical_height = g_stage->final_h;
    return g_stage->result;
}
void stub_close(LauncherPlatform*) { ++g_stage->closed; }

class LauncherEntry : public ::testing::Test {
protected:
    void SetUp() override {
        g_stage = &stage;
        const LauncherWindowOps ops{stub_open, stub_run, stub_close};
        launcher_entry_set_window_ops(&ops);
        launcher_setup_files_set_program_folder(dir.path().string().c_str());
        launcher_debug_init_script(nullptr);  // no "size:" of an earlier scripted window holds the size file
        unsetenv("RECOMP_NETPLAY_LAUNCH");
        unsetenv("VAZEVO_ZE_PICKER_SELFTEST");
        config = (dir / "config.ini").string();
        info.title = "Ruckus";
        info.platform_name = "PLAYSTATION";
        info.platform_key = "psx";
        info.config_path = config.c_str();
    }
    void TearDown() override {
        launcher_entry_set_window_ops(nullptr);
        launcher_setup_files_set_program_folder(nullptr);
        g_stage = nullptr;
    }
    int run(const char* default_path, RecompLauncherCGameInfo* g = nullptr) {
        std::memset(out, 'x', sizeof out);
        return recomp_launcher_run_window("Ruckus - Launcher", &settings, g ? g : &info, nullptr, default_path, out,
                                          sizeof out);
    }
    TempDir dir;
    ScopedCwd cwd{dir.path()};
    Stage stage;
    std::string config;
    RecompLauncherCGameInfo info{};
    RecompLauncherCSettings settings{};
    char out[1024];
};

int g_handoff_checks = 0;
int regional_disc(const char*, RecompLauncherCDiscVerify* v) {
    ++g_handoff_checks;
    v->verdict = 1;
    v->regional_handoff = 1;
    return 1;
}

}  // namespace

TEST_F(LauncherEntry, PlayHandsBackTheChosenOrDefaultPath) {
    const std::string disc = (dir / "Ruckus.cue").string();
    write_file(disc, "FILE");
    stage.result = 1;
    stage.play = [](LauncherModel& m) { m.settings.volume = 42; };
    EXPECT_EQ(run(disc.c_str()), 0);
    EXPECT_EQ(std::string(out), disc);
    EXPECT_EQ(settings.volume, 42) << "play commits the working settings";

    // The player cleared the content: the host's default path stands in.
    stage.play = [](LauncherModel& m) { launcher_model_set_rom(&m, ""); };
    EXPECT_EQ(run("/games/default.cue"), 0);
    EXPECT_STREQ(out, "/games/default.cue");
    EXPECT_EQ(run(nullptr), 0);
    EXPECT_STREQ(out, "") << "neither a choice nor a default";
}

TEST_F(LauncherEntry, PlayHandsTheChosenSaveStateOver) {
    psx_start_handover_reset_for_test();
    psx_switch_set(PSX_SW_LOAD_SLOT, nullptr);
    auto choose_slot_3 = [](LauncherModel& m) {
        LauncherStartEntry row{};
        row.kind = LAUNCHER_START_STATE;
        row.slot = 3;
        launcher_model_set_start_entries(&m, &row, 1, nullptr);
        launcher_model_select_start(&m, 0);
    };
    stage.result = 1;
    stage.play = choose_slot_3;
    EXPECT_EQ(run(nullptr), 0);
    const char* slot = psx_switch(PSX_SW_LOAD_SLOT);
    EXPECT_STREQ(slot ? slot : "<unset>", "3");

    // Leaving without play takes the earlier hand-over back.
    stage.result = 2;
    EXPECT_EQ(run(nullptr), 1);
    slot = psx_switch(PSX_SW_LOAD_SLOT);
    EXPECT_TRUE(slot == nullptr || slot[0] == '\0') << slot;
    psx_start_handover_reset_for_test();
}

TEST_F(LauncherEntry, LeavingWithoutPlayCommitsAndClearsTheNetplayBlock) {
    settings.netplay_launch.active = 1;
    settings.netplay_launch.session = 7;
    stage.result = 2;
    stage.play = [](LauncherModel& m) {
        m.settings.volume = 9;
        m.settings.netplay_launch.active = 1;
    };
    EXPECT_EQ(run("/games/default.cue"), 1);
    EXPECT_EQ(settings.volume, 9);
    EXPECT_EQ(settings.netplay_launch.active, 0u);
    EXPECT_EQ(settings.netplay_launch.session, 0u);
    EXPECT_EQ(stage.closed, 1);
}

TEST_F(LauncherEntry, RegionalHandOffLeavesTheSettingsUntouched) {
    const std::string disc = (dir / "Ruckus (Europe).cue").string();
    write_file(disc, "FILE");
    info.disc_verify = regional_disc;
    settings.volume = 70;
    std::strcpy(settings.bios_path, "/bios/x.bin");
    const RecompLauncherCSettings before = settings;
    int seen_state = -1;
    stage.result = 1;  // even a play decision hands over
    stage.play = [&](LauncherModel& m) {
        seen_state = m.exit_request;
        m.settings.volume = 3;
    };
    g_handoff_checks = 0;
    EXPECT_EQ(run(disc.c_str()), 4);
    EXPECT_GE(g_handoff_checks, 1);
    EXPECT_EQ(seen_state, 2) << "the check closes the window";
    EXPECT_EQ(std::memcmp(&settings, &before, sizeof settings), 0);
}

TEST_F(LauncherEntry, RelaunchRemembersTheRebuiltProgram) {
    char path[512];
    stage.result = 3;
    stage.play = [](LauncherModel& m) { std::strcpy(m.relaunch_path, "/builds/new/Ruckus"); };
    EXPECT_EQ(run("/games/default.cue"), 3);
    EXPECT_STREQ(out, "/games/default.cue");
    ASSERT_EQ(recomp_launcher_relaunch_exe(path, sizeof path), 1);
    EXPECT_STREQ(path, "/builds/new/Ruckus");
    EXPECT_EQ(recomp_launcher_relaunch_exe(nullptr, sizeof path), 0);
    EXPECT_EQ(recomp_launcher_relaunch_exe(path, 0), 0);
    char tiny[8] = "unset";
    EXPECT_EQ(recomp_launcher_relaunch_exe(tiny, sizeof tiny), 0) << "a cut path would start another program";
    EXPECT_STREQ(tiny, "unset");

    // Every call starts without a remembered program.
    stage.result = 2;
    stage.play = nullptr;
    run(nullptr);
    EXPECT_EQ(recomp_launcher_relaunch_exe(path, sizeof path), 0);
}

TEST_F(LauncherEntry, NoWindowReturnsTwoWithoutTouchingAnything) {
    const LauncherWindowOps ops{[](LauncherPlatform*, const char*, int, int) { return false; }, stub_run, stub_close};
    launcher_entry_set_window_ops(&ops);
    settings.volume = 11;
    const RecompLauncherCSettings before = settings;
    EXPECT_EQ(run("/games/default.cue"), 2);
    EXPECT_EQ(std::memcmp(&settings, &before, sizeof settings), 0);
}

TEST_F(LauncherEntry, WindowSizeFileIsReadAndWrittenBack) {
    const std::string ini = (dir / "launcher-window.ini").string();
    struct Case {
        const char* text;
        int w, h;
    } cases[] = {
        {"logical_width=1300\nlogical_height=900\n", 1300, 900},
        {"logical_width=1300\n", 1100, 880},  // both fall back together
        {"logical_width=1300 \t\r\nlogical_height=700\n", 1300, 700},
        {"logical_width=1300px\nlogical_height=700\n", 1100, 880},
        {"logical_width=199\nlogical_height=700\n", 1100, 880},
        {"logical_width=640\nlogical_height=480\nlogical_width=800\n", 800, 480},  // later lines win
    };
    for (const Case& c : cases) {
        write_file(ini, c.text);
        run(nullptr);
        EXPECT_EQ(stage.requested_w, c.w) << c.text;
        EXPECT_EQ(stage.requested_h, c.h) << c.text;
    }
    EXPECT_EQ(read_file(ini), "# Launcher dimensions in logical UI units.\nlogical_width=900\nlogical_height=700\n");

    // A file past the text limit is taken as missing, not read whole.
    write_file(ini, "logical_width=1300\nlogical_height=900\n");
    std::filesystem::resize_file(ini, Tamarind::platform::kTextFileLimit + 1);
    run(nullptr);
    EXPECT_EQ(stage.requested_w, 1100);
    EXPECT_EQ(stage.requested_h, 880);

    // A closing size outside 200..16384 is not written.
    stage.final_w = 150;
    write_file(ini, "keep\n");
    run(nullptr);
    EXPECT_EQ(read_file(ini), "keep\n");

    // Without a folder in the configuration path the file is in the working folder.
    info.config_path = "config.ini";
    stage.final_w = 1000;
    std::remove(ini.c_str());
    run(nullptr);
    EXPECT_EQ(read_file(ini), "# Launcher dimensions in logical UI units.\nlogical_width=1000\nlogical_height=700\n");
}

// A link where the size file is, and one where the hand-off's status file
// goes, is replaced by a file of its own: the write never goes through to
// wherever the link leads.
TEST_F(LauncherEntry, ALinkInTheSizeFilesPlaceIsReplacedNotWrittenThrough) {
    const std::string ini = (dir / "launcher-window.ini").string();
    const std::string target = (dir / "elsewhere.txt").string();
    write_file(target, "keep\n");
    ASSERT_EQ(symlink(target.c_str(), ini.c_str()), 0);
    run(nullptr);
    EXPECT_EQ(read_file(target), "keep\n");
    struct stat st {};
    ASSERT_EQ(lstat(ini.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));

    const std::string record = (dir / "launch.json").string();
    const std::string status_target = (dir / "other.txt").string();
    write_file(record, "{}");
    write_file(status_target, "keep\n");
    ASSERT_EQ(symlink(status_target.c_str(), (record + ".status").c_str()), 0);
    setenv("RECOMP_NETPLAY_LAUNCH", record.c_str(), 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(run(nullptr), 1);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(read_file(status_target), "keep\n");
    ASSERT_EQ(lstat((record + ".status").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
}

TEST(LauncherWindowDimension, ValuesByTable) {
    const std::pair<const char*, int> cases[] = {
        {"1300", 1300}, {"1300 \n", 1300}, {"200", 200},   {"16384", 16384}, {"16385", -1},
        {"199", -1},    {"1300px", -1},    {"", -1},       {"x", -1},        {"99999999999999999999", -1},
    };
    for (const auto& [text, want] : cases) EXPECT_EQ(launcher_window_dimension(text), want) << text;
}

TEST_F(LauncherEntry, NetplayHandOffWithoutCallbacksFailsWithItsReason) {
    const std::string record = (dir / "launch.json").string();
    write_file(record, "{}");
    setenv("RECOMP_NETPLAY_LAUNCH", record.c_str(), 1);
    settings.volume = 5;
    const RecompLauncherCSettings before = settings;
    testing::internal::CaptureStderr();
    EXPECT_EQ(run("/games/default.cue"), 1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("netplay handoff: this build of the game cannot start a match it did not negotiate itself; "
                       "update the game"),
              std::string::npos)
        << err;
    EXPECT_EQ(read_file(record + ".status"),
              "{\"ok\":false,\"why\":\"this build of the game cannot start a match it did not negotiate itself; "
              "update the game\"}\n");
    EXPECT_EQ(stage.opened, 0) << "no window in this mode";
    const char* left = std::getenv("RECOMP_NETPLAY_LAUNCH");
    EXPECT_TRUE(left == nullptr || left[0] == '\0');
    EXPECT_EQ(std::memcmp(&settings, &before, sizeof settings), 0);

    // The next call opens the launcher as usual.
    EXPECT_EQ(run(nullptr), 1);
    EXPECT_EQ(stage.opened, 1);
}

TEST_F(LauncherEntry, ALaunchRecordInADeepFolderIsAnsweredBesideItself) {
    // A record path of more than 1,023 characters is kept whole: its status
    // file lands beside it, not beside a cut path in another folder.
    std::filesystem::path deep = dir.path();
    while (deep.string().size() < 1100) deep /= std::string(200, 'd');
    std::filesystem::create_directories(deep);
    const std::string record = (deep / "launch.json").string();
    ASSERT_GT(record.size(), 1023u);
    write_file(record, "{}");
    setenv("RECOMP_NETPLAY_LAUNCH", record.c_str(), 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(run(nullptr), 1);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(read_file(record + ".status"),
              "{\"ok\":false,\"why\":\"this build of the game cannot start a match it did not negotiate itself; "
              "update the game\"}\n");
}

namespace {
struct Client {
    const char* reason = nullptr;
    int take = 1;
    int launched = 0;
};
Client* g_client = nullptr;
RecompLauncherCNetplayCallbacks client_callbacks() {
    RecompLauncherCNetplayCallbacks c{};
    c.parse_launch = [](void*, const char*, char* reason, size_t size) {
        if (!g_client->reason) return 0;
        std::snprintf(reason, size, "%s", g_client->reason);
        return 1;
    };
    c.take_launch = [](void*, RecompLauncherCNetplayLaunch* out) {
        out->active = 1;
        out->session = 77;
        out->slot = 1;
        return g_client->take;
    };
    c.last_error = [](void*) { return "peer gone"; };
    c.launched = [](void*) { ++g_client->launched; };
    return c;
}
}  // namespace

TEST_F(LauncherEntry, NetplayHandOffWithAClient) {
    Client client;
    g_client = &client;
    const RecompLauncherCNetplayCallbacks callbacks = client_callbacks();
    info.netplay = &callbacks;
    const std::string record = (dir / "launch.json").string();
    write_file(record, "{\"session\":77}");
    struct Case {
        const char* reason;
        int take;
        int result;
        const char* status;
    } cases[] = {
        {nullptr, 1, 0, "{\"ok\":true}\n"},
        {"bad \"seat\"\tmap", 1, 1, "{\"ok\":false,\"why\":\"bad \\\"seat\\\" map\"}\n"},
        {nullptr, 0, 1, "{\"ok\":false,\"why\":\"the game could not settle the match: peer gone\"}\n"},
    };
    for (const Case& c : cases) {
        client.reason = c.reason;
        client.take = c.take;
        settings = RecompLauncherCSettings{};
        // A match armed in the host's record before the call.
        settings.netplay_launch.active = 1;
        settings.netplay_launch.session = 9;
        setenv("RECOMP_NETPLAY_LAUNCH", record.c_str(), 1);
        testing::internal::CaptureStderr();
        EXPECT_EQ(run("/games/default.cue"), c.result);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(read_file(record + ".status"), c.status);
        if (c.result == 0) {
            EXPECT_EQ(settings.netplay_launch.session, 77u);
            EXPECT_STREQ(out, "/games/default.cue");
        } else {
            // A failed hand-off is no play: nothing stays armed.
            EXPECT_EQ(settings.netplay_launch.active, 0) << c.status;
            EXPECT_EQ(settings.netplay_launch.session, 0u) << c.status;
        }
    }
    EXPECT_EQ(client.launched, 1);

    write_file(record, "");
    setenv("RECOMP_NETPLAY_LAUNCH", record.c_str(), 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(run(nullptr), 1);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(read_file(record + ".status"),
              "{\"ok\":false,\"why\":\"the launch record " + record + " is empty or too large\"}\n");
    g_client = nullptr;
}

// A folder or a named pipe where the launch record should be is not read:
// the hand-off answers at once that it cannot read the record (a pipe's open
// would wait for a writer that never comes).
TEST_F(LauncherEntry, ALaunchRecordThatIsNoFileIsNotRead) {
    Client client;
    g_client = &client;
    const RecompLauncherCNetplayCallbacks callbacks = client_callbacks();
    info.netplay = &callbacks;
    const std::string folder = (dir / "record-folder").string();
    const std::string pipe = (dir / "record-pipe").string();
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    for (const std::string& record : {folder, pipe}) {
        setenv("RECOMP_NETPLAY_LAUNCH", record.c_str(), 1);
        testing::internal::CaptureStderr();
        EXPECT_EQ(run(nullptr), 1) << record;
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(read_file(record + ".status"),
                  "{\"ok\":false,\"why\":\"cannot read the launch record " + record + "\"}\n");
    }
    EXPECT_EQ(client.launched, 0);
    g_client = nullptr;
}

TEST(LauncherCommandLine, FilterTakesTheLauncherOptionsOut) {
    std::vector<std::string> words = {"game", "--launcher", "--", "--no-launcher"};
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    int argc = 4;
    EXPECT_EQ(recomp_launcher_parse_cli_args(&argc, argv.data()), 1);
    ASSERT_EQ(argc, 3);
    EXPECT_STREQ(argv[1], "--");
    EXPECT_STREQ(argv[2], "--no-launcher");
    EXPECT_EQ(argv[3], nullptr);

    std::vector<std::string> more = {"game", "--skip-launcher", "--disc", "x.cue", "--launcher", "--no-launcher"};
    std::vector<char*> argv2;
    for (std::string& w : more) argv2.push_back(w.data());
    argv2.push_back(nullptr);
    int argc2 = 6;
    EXPECT_EQ(recomp_launcher_parse_cli_args(&argc2, argv2.data()), 2) << "the later option wins";
    ASSERT_EQ(argc2, 3);
    EXPECT_STREQ(argv2[1], "--disc");
    EXPECT_STREQ(argv2[2], "x.cue");
    EXPECT_EQ(recomp_launcher_parse_cli_args(nullptr, argv2.data()), 0);

    EXPECT_TRUE(recomp_launcher_cli_should_skip(2, 0));
    EXPECT_TRUE(recomp_launcher_cli_should_skip(0, 1));
    EXPECT_FALSE(recomp_launcher_cli_should_skip(1, 1));
    EXPECT_FALSE(recomp_launcher_cli_should_skip(0, 0));
}

TEST(LauncherGameVersion, KeepsAtMost127Characters) {
    EXPECT_STREQ(recomp_launcher_get_game_version(), "");
    const std::string long_text(200, 'v');
    recomp_launcher_set_game_version(long_text.c_str());
    EXPECT_EQ(std::string(recomp_launcher_get_game_version()), std::string(127, 'v'));
    recomp_launcher_set_game_version(nullptr);
    EXPECT_STREQ(recomp_launcher_get_game_version(), "");
}

// ---- The config.ini bridge (the SUPER NINTENDO family's) ----

namespace {
RecompLauncherCGameInfo snes_info() {
    RecompLauncherCGameInfo g{};
    g.platform_name = "Super Nintendo";
    g.vsync_offered = 1;
    g.rewind_offered = 1;
    return g;
}
}  // namespace

TEST(LauncherConfigBridge, ReaderByTable) {
    const RecompLauncherCGameInfo g = snes_info();
    RecompLauncherCSettings s{};
    s.volume = 50;
    s.window_scale = 2;
    const std::string text =
        "; settings\n[graphics]\nWindowScale = 9\nFullscreen=2 ; borderless\nOutputMethod = opengl\n"
        "VSync=adaptive\nShader=/not/offered.glsl\nDisplayAspect=8:7\n"
        "[Sound]\nvolume = 80 # loud\nAudioFreq=7999\nEnableAudio=true\n"
        "[Rewind]\nDepth=600\nInterval=0\n[Controller]\nGuidP1 = 0300abcd # kept whole\n"
        "[GamepadMap]\nDeadzone=" + std::string(2100, '1') + "\n";
    launcher_settings_load_text(&g, text.c_str(), &s);
    EXPECT_EQ(s.window_scale, 2) << "9 is out of bounds";
    EXPECT_EQ(s.fullscreen, 2);
    EXPECT_EQ(s.output_method, 2);
    EXPECT_EQ(s.vsync, 3);
    EXPECT_STREQ(s.shader_path, "") << "shaders are not offered";
    EXPECT_EQ(s.display_aspect, 0) << "no aspect offered";
    EXPECT_EQ(s.volume, 80);
    EXPECT_EQ(s.audio_rate, 0);
    EXPECT_EQ(s.audio_enabled, 1);
    EXPECT_EQ(s.rewind_depth, 600);
    EXPECT_EQ(s.rewind_interval, 0);
    EXPECT_STREQ(s.gamepad_guid[0], "0300abcd # kept whole") << "texts are taken whole";
    EXPECT_EQ(s.deadzone[0], 0) << "a line above 2047 characters is skipped";

    // A section name runs to 63 characters: a longer one is no section of
    // the table, and its keys never land in the section before it.
    RecompLauncherCSettings after_long{};
    const std::string long_name =
        "[Graphics]\nFullscreen=1\n[" + std::string(64, 'G') + "]\nFullscreen=2\nWindowScale=4\n";
    launcher_settings_load_text(&g, long_name.c_str(), &after_long);
    EXPECT_EQ(after_long.fullscreen, 1);
    EXPECT_EQ(after_long.window_scale, 0);

    // The PlayStation profile never uses it.
    RecompLauncherCGameInfo psx{};
    psx.platform_name = "PLAYSTATION";
    EXPECT_EQ(launcher_settings_supported(&psx), 0);
    EXPECT_EQ(launcher_settings_supported(&g), 1);
}

TEST(LauncherConfigBridge, IniKeyWriter) {
    EXPECT_EQ(launcher_ini_set_key("[Sound]\nVolume=10\n", "sound", "volume", "20"), "[Sound]\nvolume = 20\n");
    EXPECT_EQ(launcher_ini_set_key("[Sound]\nVolume=10\n\n[Graphics]\nFullscreen=0\n", "Sound", "EnableAudio", "true"),
              "[Sound]\nVolume=10\nEnableAudio = true\n\n[Graphics]\nFullscreen=0\n");
    EXPECT_EQ(launcher_ini_set_key("[Sound]\nVolume=10\n", "Rewind", "Depth", "5"),
              "[Sound]\nVolume=10\n\n[Rewind]\nDepth = 5\n");
    EXPECT_EQ(launcher_ini_set_key("", "Sound", "Volume", "1"), "[Sound]\nVolume = 1\n");
    // As the key writer of the controls pages: a commented-out line of the
    // key is taken, and control bytes stay out of the line.
    EXPECT_EQ(launcher_ini_set_key("[Sound]\n# Volume = 5\n", "Sound", "Volume", "7\x01"), "[Sound]\nVolume = 7\n");
}

TEST(LauncherConfigBridge, WriterWritesWhatChanged) {
    TempDir dir;
    const std::string ini = (dir / "config.ini").string();
    write_file(ini, "# mine\n[Graphics]\nWindowScale=3\n");
    RecompLauncherCGameInfo g = snes_info();
    g.config_path = ini.c_str();
    RecompLauncherCSettings before{};
    before.window_scale = 3;
    before.vsync = 1;
    RecompLauncherCSettings after = before;
    launcher_settings_save(&g, &after, &before);
    EXPECT_EQ(read_file(ini), "# mine\n[Graphics]\nWindowScale=3\n") << "nothing changed, nothing written";
    after.vsync = 2;
    after.output_method = 1;
    after.input_source[1] = 2;
    std::strcpy(after.gamepad_guid[0], "two\nlines");
    launcher_settings_save(&g, &after, &before);
    EXPECT_EQ(read_file(ini),
              "# mine\n[Graphics]\nWindowScale=3\nOutputMethod = SDL-Software\nVSync = 0\n\n[Controller]\nSourceP2 = 2\n\n"
              "[GamepadMap]\nEnableGamepad2 = true\n");
}

// A config.ini that is there but cannot be read (here a named pipe) is
// left as it is: the writer never puts a file of its own keys in its place.
TEST(LauncherConfigBridge, AConfigThatCannotBeReadIsLeftAlone) {
    TempDir dir;
    const std::string ini = (dir / "config.ini").string();
    ASSERT_EQ(::mkfifo(ini.c_str(), 0600), 0);
    RecompLauncherCGameInfo g = snes_info();
    g.config_path = ini.c_str();
    RecompLauncherCSettings before{};
    RecompLauncherCSettings after = before;
    after.volume = 40;
    launcher_settings_save(&g, &after, &before);
    struct stat st {};
    ASSERT_EQ(::lstat(ini.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the pipe is still there, not replaced by a file";
    size_t entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) entries += e.path() != ini;
    EXPECT_EQ(entries, 0u) << "no temporary is left beside it";
}

TEST_F(LauncherEntry, TheBridgeFeedsTheModelOfASuperNintendoGame) {
    write_file(dir / "config.ini", "[Sound]\nVolume=33\n");
    info.platform_name = "SUPER NINTENDO";
    info.platform_key = "snes";
    settings.volume = 90;
    int seen = -1;
    stage.result = 2;
    stage.play = [&](LauncherModel& m) {
        seen = m.settings.volume;
        m.settings.volume = 44;
    };
    EXPECT_EQ(run(nullptr), 1);
    EXPECT_EQ(seen, 33);
    EXPECT_EQ(settings.volume, 44);
    EXPECT_EQ(read_file(dir / "config.ini"), "[Sound]\nVolume = 44\n");
}

// The bridge's values reach the model, not the host's record: the host's
// record changes only at the commit, so a run that ends in a hand-off or
// without a window leaves it as it was.
TEST_F(LauncherEntry, TheBridgeLeavesTheHostsRecordAloneUntilTheCommit) {
    write_file(dir / "config.ini", "[Sound]\nVolume=33\n");
    info.platform_name = "SUPER NINTENDO";
    info.platform_key = "snes";
    settings.volume = 90;
    int model_seen = -1, host_seen = -1;
    stage.result = 2;
    stage.play = [&](LauncherModel& m) {
        model_seen = m.settings.volume;
        host_seen = settings.volume;
    };
    EXPECT_EQ(run(nullptr), 1);
    EXPECT_EQ(model_seen, 33);
    EXPECT_EQ(host_seen, 90);
}
