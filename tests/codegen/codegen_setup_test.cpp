// The code-generation host's setup entry: what it offers the launcher, when
// the wizard opens by itself, the build folder and product it prepares, the
// disc roster of the game configuration and the note that breaks a
// generate loop.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <filesystem>

#include <sys/stat.h>

#include "codegen/codegen_services.h"
#include "codegen/codegen_setup.h"
#include "codegen/toolchain_download.h"
#include "codegen/rebuild.h"
#include "codegen/toolchain_fixture.h"
#include "codegen/toolchain_paths.h"
#include "codegen/toolchain_project.h"

namespace fs = std::filesystem;
using codegen_test::HostWorld;
using Tamarind::test::write_file;

namespace {

class SetupEntry : public HostWorld {
protected:
    void SetUp() override {
        HostWorld::SetUp();
        for (const char* v : {"RUCKUSRECOMP_FORCE_SETUP", "RUCKUSRECOMP_BUILD_DIR"}) tc_unsetenv(v);
    }
    // A project the host finds through its environment variable.
    void project() {
        make_project(path("proj"));
        tc_setenv("RUCKUSRECOMP_PROJECT_ROOT", path("proj").string());
    }
    void sources_present() {
        fs::create_directories(path("proj/generated"));
        fs::create_directories(path("proj/tamarind/generated"));
        write_file(path("proj/generated/SLUS_999.99_dispatch.c"), "");
        write_file(path("proj/tamarind/generated/Zovirarodu_full.c"), "");
        write_file(path("proj/tamarind/generated/Zovirarodu_dispatch.c"), "Zovirarodu_psx_bios_backend\n");
    }
    RecompLauncherCGameInfo apply() {
        RecompLauncherCGameInfo info{};
        psx_game_codegen_setup_apply(&info);
        return info;
    }
    void stamp(long long seconds_ago) {
        write_file(path("proj/.tamarind_last_generate"),
                   std::to_string(static_cast<long long>(std::time(nullptr)) - seconds_ago) + "\n");
    }
};

TEST_F(SetupEntry, WithoutAProjectOnlyThePresenceMarkAndTheForceVariable) {
    struct Case {
        const char* force;  // null: unset
        int opens;
    };
    const Case cases[] = {{nullptr, 0}, {"0", 0}, {"0yes", 0}, {"", 0}, {"1", 1}, {"yes", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.force ? c.force : "(unset)");
        if (c.force) tc_setenv("RUCKUSRECOMP_FORCE_SETUP", c.force);
        else tc_unsetenv("RUCKUSRECOMP_FORCE_SETUP");
        const RecompLauncherCGameInfo info = apply();
        EXPECT_EQ(info.setup_enabled, 1);
        EXPECT_EQ(info.setup_needed, c.opens);
        EXPECT_EQ(info.setup_requires_build, c.opens);
        EXPECT_EQ(info.persist_setup, nullptr);
        EXPECT_EQ(info.generate_offered, 0);
        EXPECT_EQ(g_ready, 0);
    }
    RecompLauncherCGameInfo info{};
    tamarind_codegen_host_apply(&info, nullptr);
    tamarind_codegen_host_apply(nullptr, codegen_host_config());
    EXPECT_EQ(info.setup_enabled, 0) << "no configuration, nothing offered";
}

// The setup's toolchain page links the release address only when it is an
// https one; any other configured address gives no link at all.
TEST_F(SetupEntry, TheToolchainPageLinksOnlyAnHttpsAddress) {
    project();
    const struct {
        const char* address;
        const char* page;  // null: no link
    } cases[] = {{"https://example.org/tc", "https://example.org/tc"},
                 {"http://example.org/tc", nullptr},
                 {"file:///etc/passwd", nullptr},
                 {"javascript:alert(1)", nullptr},
                 {" https://example.org/tc", nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        tc_setenv("NIMBREL_TOOLCHAIN_RELEASES", c.address);
        const RecompLauncherCGameInfo info = apply();
        ASSERT_EQ(info.setup_has_toolchain, 1);
        if (c.page) {
            ASSERT_NE(info.toolchain_page, nullptr);
            EXPECT_STREQ(info.toolchain_page, c.page);
        } else {
            EXPECT_EQ(info.toolchain_page, nullptr) << info.toolchain_page;
        }
    }
    tc_unsetenv("NIMBREL_TOOLCHAIN_RELEASES");
}

// The wizard's update check compares the two versions as its buffers hold
// them: a published tag that differs from the installed version only past
// what the buffer keeps is no update it could show.
TEST_F(SetupEntry, TheWizardsUpdateCheckComparesTheVersionsAsItShowsThem) {
    project();
    const std::string base = "1.0." + std::string(59, '0');  // 63 characters
    codegen_test::make_pack(path("pack"), {.version = base});
    tc_setenv("NIMBREL_TOOLCHAIN_DIR", path("pack").string());
    fs::create_directories(path("nobin"));
    write_file(path("nobin/curl"), "#!/bin/sh\nprintf '{\"tag_name\":\"" + base + "1\"}'\n");
    fs::permissions(path("nobin/curl"), fs::perms::owner_all);
    const RecompLauncherCGameInfo info = apply();
    ASSERT_NE(info.toolchain_update_available, nullptr);
    char installed[64] = "x", latest[64] = "x";
    EXPECT_EQ(info.toolchain_update_available(installed, sizeof installed, latest, sizeof latest), 0);
    EXPECT_EQ(std::string(installed), base);
    EXPECT_EQ(std::string(latest), base);
    char whole[128] = "x";
    EXPECT_EQ(info.toolchain_update_available(installed, sizeof installed, whole, sizeof whole), 1);
    EXPECT_EQ(std::string(whole), base + "1");
}

TEST_F(SetupEntry, AProjectWithoutSourcesOpensTheWizardWithEveryAction) {
    project();
    write_file(path("proj/game.toml"), "[game]\ndiscs = [\"disc1.cue\", # first\n  \"/abs/disc2.cue\"]\n"
                                       "[other]\ndiscs = [\"elsewhere.cue\"]\n");
    const RecompLauncherCGameInfo info = apply();
    EXPECT_EQ(g_ready, 1);
    EXPECT_EQ(g_game_toml, path("proj/game.toml").string());
    EXPECT_EQ(info.setup_needed, 1);
    EXPECT_EQ(info.setup_requires_build, 1);
    EXPECT_NE(info.persist_setup, nullptr);
    ASSERT_EQ(info.disc_count, 2);
    EXPECT_STREQ(info.discs[0].default_path, path("proj/disc1.cue").c_str());
    EXPECT_STREQ(info.discs[1].default_path, "/abs/disc2.cue");
    EXPECT_EQ(info.discs[1].number, 2);
    EXPECT_NE(info.persist_setup_discs, nullptr);
    EXPECT_EQ(info.generate_offered, 1);
    EXPECT_STREQ(info.generate_title, "Generate BIOS + game C & rebuild");
    EXPECT_STREQ(info.generate_status, "Generating BIOS + game sources\u2026");
    EXPECT_STREQ(info.prepared_text, "Sources ready \u2014 building\u2026");
    EXPECT_STREQ(info.prepare_title, "Generate & rebuild\u2026");
    EXPECT_EQ(std::string(info.prepare_note).rfind("Uses your legal disc with the local tamarind SDK", 0), 0u);
    EXPECT_EQ(info.build_after_prepare, 1);
    EXPECT_EQ(info.restart_after_build, 1);
    EXPECT_EQ(info.setup_has_toolchain, 1);
    // The toolchain page links where the pack is published.
    ASSERT_NE(info.toolchain_page, nullptr);
    EXPECT_EQ(info.toolchain_page, toolchain_releases_page());
    EXPECT_EQ(std::string(info.toolchain_page).rfind("https://", 0), 0u);
    for (const void* cb : {(const void*)info.rebuild, (const void*)info.optimize, (const void*)info.toolchain_ready,
                           (const void*)info.toolchain_ensure, (const void*)info.toolchain_update_available,
                           (const void*)info.toolchain_repair_note, (const void*)info.prepare_with_progress})
        EXPECT_NE(cb, nullptr);
    // The launcher's job call reaches the generate action with its answer.
    char out[64] = "unchanged", message[128] = {};
    EXPECT_EQ(info.prepare_with_progress("", out, sizeof out, message, sizeof message, nullptr, nullptr), 0);
    EXPECT_STREQ(message, "No disc selected.");
    EXPECT_STREQ(out, "");
}

TEST_F(SetupEntry, ASingleDiscGivesNoRosterAndPresentSourcesClearTheStamp) {
    project();
    sources_present();
    write_file(path("proj/game.toml"), "[game]\ndiscs = [\"only.cue\"]\n");
    stamp(10);
    const RecompLauncherCGameInfo info = apply();
    EXPECT_EQ(info.disc_count, 0);
    EXPECT_EQ(info.discs, nullptr);
    EXPECT_EQ(info.setup_needed, 0);
    EXPECT_FALSE(fs::exists(path("proj/.tamarind_last_generate")));
    // Forced, the wizard opens even with the sources in place.
    tc_setenv("RUCKUSRECOMP_FORCE_SETUP", "1");
    stamp(10);
    EXPECT_EQ(apply().setup_needed, 1);
    EXPECT_TRUE(fs::exists(path("proj/.tamarind_last_generate")));
}

TEST_F(SetupEntry, BuildFolderAndProduct) {
    project();
    g_cfg = codegen_host_config();
    g_project_root = path("proj").string();
    g_cmake_target = "Ruckus_Zovirarodu";
    g_exe_basename = "Ruckus_Zovirarodu";
    // Nothing exists: the configured name is made.
    ASSERT_TRUE(resolve_build_paths());
    EXPECT_EQ(g_build_dir, path("proj/build-release").string());
    EXPECT_EQ(g_exe_path, path("proj/build-release/Ruckus_Zovirarodu").string());
    // The first existing folder of the search wins.
    fs::create_directories(path("proj/build-ci"));
    fs::create_directories(path("proj/build"));
    ASSERT_TRUE(resolve_build_paths());
    EXPECT_EQ(g_build_dir, path("proj/build").string());
    // The name the last build published, trimmed; one that leaves the build
    // folder is not taken.
    struct Case {
        const char* sidecar;
        const char* exe;
    };
    const Case cases[] = {{"Ruckus-1.2 \t\r\nsecond\n", "Ruckus-1.2"},
                          {"../../elsewhere/tool\n", "Ruckus_Zovirarodu"},
                          {"..\n", "Ruckus_Zovirarodu"},
                          {" \n", "Ruckus_Zovirarodu"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sidecar);
        write_file(path("proj/build/tamarind_exe_name-Ruckus_Zovirarodu.txt"), c.sidecar);
        ASSERT_TRUE(resolve_build_paths());
        EXPECT_EQ(g_exe_path, path("proj/build").string() + "/" + c.exe);
    }
    // A name of 255 characters is taken whole; a longer one is not cut to another name.
    const std::string longest(255, 'n');
    write_file(path("proj/build/tamarind_exe_name-Ruckus_Zovirarodu.txt"), longest + "\n");
    ASSERT_TRUE(resolve_build_paths());
    EXPECT_EQ(g_exe_path, path("proj/build").string() + "/" + longest);
    write_file(path("proj/build/tamarind_exe_name-Ruckus_Zovirarodu.txt"), longest + "tail\n");
    ASSERT_TRUE(resolve_build_paths());
    EXPECT_EQ(g_exe_path, path("proj/build/Ruckus_Zovirarodu").string());
    // A folder named by the environment wins even when it does not exist.
    tc_setenv("RUCKUSRECOMP_BUILD_DIR", path("nowhere").string());
    ASSERT_TRUE(resolve_build_paths());
    EXPECT_EQ(g_build_dir, path("nowhere").string());
    // One named from the current folder is kept by its full path.
    ASSERT_EQ(fs::current_path(), path("work"));
    tc_setenv("RUCKUSRECOMP_BUILD_DIR", "../nowhere");
    ASSERT_TRUE(resolve_build_paths());
    EXPECT_EQ(g_build_dir, path("nowhere").string());
    tc_setenv("RUCKUSRECOMP_BUILD_DIR", "/" + std::string(1200, 'x'));
    EXPECT_FALSE(resolve_build_paths());
}

TEST(SetupRoster, GameTomlDiscLists) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> discs;
    };
    const Case cases[] = {
        {"over two lines", "[game]\ntitle = \"x\"\n  discs = [ \"a.cue\",\n \"b/c.cue\" ]\n",
         {"/r/a.cue", "/r/b/c.cue"}},
        {"another section", "[other]\ndiscs = [\"a.cue\"]\n[game]\n", {}},
        {"section ends the list's reach", "[game]\n[video]\ndiscs = [\"a.cue\"]\n", {}},
        {"comments and escapes", "[game]\ndiscs = [\"a\\\"q.cue\" # \"not.cue\"\n, \"C:\\\\d.cue\"]\n",
         {"/r/a\"q.cue", "C:\\d.cue"}},
        {"a longer key is another key", "[game]\ndiscs_extra = [\"a.cue\"]\n", {}},
        {"unterminated string", "[game]\ndiscs = [\"a.cue\n", {}},
        {"at most eight",
         "[game]\ndiscs = [\"1\",\"2\",\"3\",\"4\",\"5\",\"6\",\"7\",\"8\",\"9\"]\n",
         {"/r/1", "/r/2", "/r/3", "/r/4", "/r/5", "/r/6", "/r/7", "/r/8"}},
        {"too long a path", "[game]\ndiscs = [\"/" + std::string(1100, 'p') + "\", \"/ok\"]\n", {"/ok"}},
        {"a hash inside a string", "[game]\ndiscs = [\"Disc #1.cue\", \"b.cue\"]\n", {"/r/Disc #1.cue", "/r/b.cue"}},
        {"an empty string", "[game]\ndiscs = [\"\", \"b.cue\"]\n", {"/r/b.cue"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parse_game_toml_disc_roster(c.text, "/r"), c.discs);
    }
}

// The roster is read only from a regular file of at most 1 MiB: a pipe in
// the game configuration's place gives no roster instead of a wait.
TEST_F(SetupEntry, TheRosterIsReadOnlyFromABoundedRegularFile) {
    fs::create_directories(path("proj"));
    g_project_root = path("proj").string();
    const std::string list = "[game]\ndiscs = [\"a.cue\", \"b.cue\"]\n";
    g_game_toml = path("proj/game.toml").string();
    write_file(g_game_toml, list);
    load_game_toml_disc_roster();
    EXPECT_EQ(g_num_discs, 2);
    write_file(g_game_toml, "#" + std::string(1 << 20, 'x') + "\n" + list);
    load_game_toml_disc_roster();
    EXPECT_EQ(g_num_discs, 0) << "the list lies past the first MiB";
    fs::remove(g_game_toml);
    ASSERT_EQ(::mkfifo(g_game_toml.c_str(), 0600), 0);
    load_game_toml_disc_roster();
    EXPECT_EQ(g_num_discs, 0);
    g_game_toml.clear();
}

TEST_F(SetupEntry, LoopBreakerNote) {
    project();
    g_cfg = codegen_host_config();
    g_project_root = path("proj").string();
    const long long now = 2000000000;
    auto write_stamp = [&](long long at) { write_file(path("proj/.tamarind_last_generate"), std::to_string(at) + "\n"); };
    EXPECT_EQ(host_loop_breaker_note(now), nullptr) << "no stamp";
    write_stamp(now - 7 * 3600);
    EXPECT_EQ(host_loop_breaker_note(now), nullptr) << "seven hours ago";
    write_stamp(now - 60);
    testing::internal::CaptureStderr();
    const char* note = host_loop_breaker_note(now);
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_NE(note, nullptr);
    const std::string marker = path("proj/generated/SLUS_999.99_dispatch.c").string();
    EXPECT_EQ(std::string(note), "A Generate completed here recently, yet the launcher still cannot find " + marker +
                                     " and the BIOS backends under tamarind/generated/. generated/ contains: no "
                                     "*_dispatch.c at all. Running Generate again will very likely loop \u2014 please "
                                     "report this to the port maintainer: the project's boot-EXE names disagree.");
    EXPECT_EQ(err, "tamarind-codegen: " + std::string(note) + "\n");
    // Only the BIOS backends are missing: the advice names the BIOS dump.
    fs::create_directories(path("proj/generated"));
    write_file(path("proj/generated/SLUS_999.99_dispatch.c"), "");
    write_file(path("proj/generated/other_dispatch.c"), "");
    write_file(path("proj/generated/_dispatch.c"), "");  // "*" matches nothing too
    testing::internal::CaptureStderr();
    note = host_loop_breaker_note(now);
    testing::internal::GetCapturedStderr();
    ASSERT_NE(note, nullptr);
    EXPECT_NE(std::string(note).find("cannot find the BIOS backends under tamarind/generated/. generated/ contains: "
                                     "SLUS_999.99_dispatch.c, _dispatch.c, other_dispatch.c. "),
              std::string::npos)
        << note;
    EXPECT_NE(std::string(note).find("Select the PlayStation BIOS dump"), std::string::npos);
    // Everything present: no note.
    sources_present();
    EXPECT_EQ(host_loop_breaker_note(now), nullptr);
    write_file(path("proj/.tamarind_last_generate"), "12abc\n");
    fs::remove(path("proj/generated/SLUS_999.99_dispatch.c"));
    EXPECT_EQ(host_loop_breaker_note(now), nullptr) << "a stamp that is no number";
}

TEST_F(SetupEntry, ARecentGenerateReplacesTheDescriptionUnlessForced) {
    project();
    stamp(30);
    testing::internal::CaptureStderr();
    const RecompLauncherCGameInfo info = apply();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::string(info.prepare_note).rfind("A Generate completed here recently", 0), 0u) << info.prepare_note;
    tc_setenv("RUCKUSRECOMP_FORCE_SETUP", "1");
    EXPECT_EQ(std::string(apply().prepare_note).rfind("Uses your legal disc", 0), 0u);
}

}  // namespace
