// The mod runtime's start over a mods folder on disk: retired and unknown
// selections reported and kept, texture pack folders made for the game's
// selected packs only, a refused selection file leaving the runtime without
// mods, the builtin plugins registered before main, and leaving netplay.
#include "mods/mod_commit.h"
#include "mods/mod_plugin_registry.h"
#include "mods/mod_runtime_state.h"
#include "mods/mod_services.h"
#include "mods/mod_startup.h"
#include "runtime/disc/disc_content.h"
#include "mod_fixture.h"
#include "platform/process.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
#include <string>

namespace {

using namespace TamarindV4;
using namespace Tamarind::mod_test;
using Tamarind::test::TempDir;
using Tamarind::test::read_file;

// A package with one feature "tex" carrying the HD texture plugin and a
// "pack" folder resource, for the given target.
std::string texture_package(const std::string& id, const std::string& target, const std::string& resource_extra = "") {
    return manifest_head(id, "1.0.0", 7, "game_id = \"" + target + "\"") +
           "[[feature]]\nid = \"tex\"\nname = \"Textures\"\ndefault_enabled = true\n"
           "[[plugin]]\nfeature = \"tex\"\nid = \"psx.hd-textures\"\n"
           "[[resource]]\nfeature = \"tex\"\nid = \"pack\"\nlabel = \"Pack\"\nformat = \"directory\"\n" +
           resource_extra;
}

class ModStartup : public ::testing::Test {
protected:
    fs::path root() const { return dir_.path() / "mods"; }
    void put(const std::string& id, const std::string& manifest) {
        write(root() / "installed" / id / "1.0.0" / "manifest.toml", manifest);
    }
    void put_state(const std::string& text) { write(root() / "state.toml", text); }
    bool start(const std::string& game_id, std::string* out = nullptr) {
        std::string reason;
        testing::internal::CaptureStdout();
        const bool ok = mod_runtime_initialize(root(), game_id, 0x80010000u | 0xA0000000u, fs::path(), reason);
        const std::string printed = testing::internal::GetCapturedStdout();
        if (out) *out = printed;
        reason_ = reason;
        return ok;
    }
    void TearDown() override {
        std::string reason;
        mod_runtime_initialize(fs::path(), "", 0, fs::path(), reason);
        state().initialized = false;
        state().manager = ModPackageManager(fs::path());
    }
    TempDir dir_;
    std::string reason_;
};

TEST_F(ModStartup, RetiredAndUnknownSelectionsAreReportedAndKept) {
    put("kept", manifest_head("kept", "1.0.0") + "[[feature]]\nid = \"f\"\nname = \"F\"\n");
    const std::string selection = "format_version = 2\n"
                                  "\n[[package]]\nid = \"kept\"\nversion = \"1.0.0\"\n"
                                  "\n[[package]]\nid = \"psx.feature.rewind\"\n"
                                  "\n[[package]]\nid = \"somebody.gone\"\n";
    put_state(selection);
    std::string printed;
    ASSERT_TRUE(start("ruckus", &printed)) << reason_;
    EXPECT_NE(printed.find("tamarind: retired mod selection kept inactive: psx.feature.rewind is now controlled by "
                           "Settings\n"),
              std::string::npos)
        << printed;
    EXPECT_NE(printed.find("tamarind: mod selection kept but inactive: somebody.gone is not in this build's mod "
                           "catalog\n"),
              std::string::npos)
        << printed;
    EXPECT_EQ(printed.find("kept is"), std::string::npos) << "an installed selection is not reported";
    const RuntimeMods& s = state();
    EXPECT_TRUE(s.initialized);
    EXPECT_EQ(s.apply_address, 0x00010000u) << "the entry address without its segment bits";
    EXPECT_EQ(s.manager.selections.count("psx.feature.rewind"), 1u);
    EXPECT_EQ(s.manager.selections.count("somebody.gone"), 1u);
    EXPECT_EQ(read_file(root() / "state.toml"), selection) << "the selection file is not rewritten";
}

// Each of the seven packages whose behaviour moved into the settings gets the
// "retired" line; an id that only resembles one gets the other line.
TEST_F(ModStartup, EveryRetiredPackageIsNamedAsControlledBySettings) {
    const char* const retired[] = {
        "psx.enhancement.internal-resolution", "psx.enhancement.crt-filter",     "psx.enhancement.image-filtering",
        "psx.enhancement.enhanced-audio",      "psx.enhancement.post-processing", "psx.enhancement.pgxp",
        "psx.feature.rewind",
    };
    std::string selection = "format_version = 2\n";
    for (const char* id : retired) selection += "\n[[package]]\nid = \"" + std::string(id) + "\"\n";
    selection += "\n[[package]]\nid = \"psx.enhancement.pgxp2\"\n";
    put_state(selection);
    std::string printed;
    ASSERT_TRUE(start("ruckus", &printed)) << reason_;
    for (const char* id : retired) {
        EXPECT_NE(printed.find("tamarind: retired mod selection kept inactive: " + std::string(id) +
                               " is now controlled by Settings\n"),
                  std::string::npos)
            << id << "\n" << printed;
    }
    EXPECT_NE(printed.find("tamarind: mod selection kept but inactive: psx.enhancement.pgxp2 is not in this build's "
                           "mod catalog\n"),
              std::string::npos)
        << printed;
    EXPECT_EQ(state().manager.selections.size(), 8u) << "every selection is kept";
}

TEST_F(ModStartup, TexturePackFoldersForTheGamesSelectedPacks) {
    put("pack.here", texture_package("pack.here", "ruckus 2.0"));
    put("pack.any", texture_package("pack.any", "*"));
    put("pack.other", texture_package("pack.other", "another game"));
    // The player chose a folder already: it is left alone.
    const fs::path chosen = dir_.path() / "my pack";
    put("pack.chosen", texture_package("pack.chosen", "*"));
    put_state("format_version = 2\n\n[[feature]]\npackage_id = \"pack.chosen\"\nid = \"tex\"\nenabled = true\n"
              "[feature.resources]\npack = \"" + chosen.string() + "\"\n");
    std::string printed;
    ASSERT_TRUE(start("ruckus 2.0", &printed)) << reason_;
    const fs::path folder = root() / "texture-packs" / "ruckus_2_0";
    EXPECT_EQ(printed.find("texture pack folder"), std::string::npos) << "nothing is said when it works\n" << printed;
    EXPECT_TRUE(fs::is_directory(folder / "replacements"));
    EXPECT_TRUE(fs::is_directory(folder / "dumps"));
    const ModPackageManager& m = state().manager;
    EXPECT_EQ(m.feature_resource_path("pack.here", "tex", "pack"), folder);
    EXPECT_EQ(m.feature_resource_path("pack.any", "tex", "pack"), folder) << "a wildcard target gets one too";
    EXPECT_TRUE(m.generated_resource_default("pack.other", "tex", "pack").empty()) << "another game's pack";
    EXPECT_TRUE(m.generated_resource_default("pack.chosen", "tex", "pack").empty());
    EXPECT_EQ(m.feature_resource_path("pack.chosen", "tex", "pack"), chosen);
    EXPECT_FALSE(fs::exists(chosen)) << "nothing is made in a folder the player chose";
}

// A manifest the scan cannot take is named on the error stream with the
// scan's reason; the start still succeeds with the other packages.
TEST_F(ModStartup, IgnoredManifestsAreNamedAndTheStartGoesOn) {
    put("good.one", manifest_head("good.one", "1.0.0"));
    put("broken.one", "format_version = [\n");
    put("elsewhere", manifest_head("other.id", "1.0.0"));
    // The reader quotes the bad line: its escape sequences reach the terminal as '?'.
    put("escapes", manifest_head("escapes", "1.0.0") + "# \x1b]0;title\x07 \xc2\x9b" "31m\x7f\n");
    testing::internal::CaptureStderr();
    const bool ok = start("ruckus");
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(ok) << reason_;
    EXPECT_TRUE(state().initialized);
    EXPECT_EQ(state().manager.packages.count("good.one"), 1u);
    const std::string broken = (root() / "installed" / "broken.one" / "1.0.0" / "manifest.toml").string();
    const std::string elsewhere = (root() / "installed" / "elsewhere" / "1.0.0" / "manifest.toml").string();
    EXPECT_NE(err.find("tamarind: mod manifest ignored: " + broken + ": "), std::string::npos) << err;
    EXPECT_NE(err.find("tamarind: mod manifest ignored: " + elsewhere +
                       ": package path does not match manifest id/version\n"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("# ?]0;title? ?31m?\n"), std::string::npos) << err;
    for (const char* control : {"\x1b", "\x07", "\xc2\x9b", "\x7f"}) EXPECT_EQ(err.find(control), std::string::npos);
}

TEST(ModStartupNames, TexturePackFolderNames) {
    const std::pair<const char*, const char*> cases[] = {
        {"ruckus 2.0", "ruckus_2_0"}, {"", "game"}, {"SLUS-99999_b", "SLUS-99999_b"}, {"a/b\\c", "a_b_c"},
        {"\xC3\xA9", "__"},
    };
    for (const auto& [id, want] : cases) EXPECT_EQ(texture_pack_folder_name(id), want) << id;
}

// A refused selection file is set aside: the runtime starts with nothing
// selected, and the notice says why and where the file went.
TEST_F(ModStartup, RefusedSelectionFileLeavesTheRuntimeWithoutMods) {
    put("kept", manifest_head("kept", "1.0.0") + "[[feature]]\nid = \"f\"\nname = \"F\"\n");
    put_state("format_version = 3\n\n[[package]]\nid = \"kept\"\n");
    EXPECT_TRUE(start("ruckus")) << reason_;
    EXPECT_TRUE(state().initialized);
    EXPECT_TRUE(state().manager.selections.empty());
    EXPECT_FALSE(fs::exists(root() / "state.toml"));
    EXPECT_EQ(read_file(root() / "state.toml.bad"), "format_version = 3\n\n[[package]]\nid = \"kept\"\n");
    const std::string notice = mod_state_set_aside_notice();
    EXPECT_NE(notice.find("unsupported state format_version"), std::string::npos) << notice;
    EXPECT_NE(notice.find("The damaged file was preserved as:\n" + (root() / "state.toml.bad").string()),
              std::string::npos)
        << notice;
    // A commit then succeeds without installing anything.
    std::string reason;
    EXPECT_TRUE(mod_runtime_commit(fs::path(), reason, 1)) << reason;
    EXPECT_TRUE(state().plan.packages.empty());
    // A start that reads its file says nothing.
    put_state("format_version = 2\n");
    EXPECT_TRUE(start("ruckus")) << reason_;
    EXPECT_EQ(mod_state_set_aside_notice(), "");
}

// Run alone in a fresh copy of this program (other tests clear the
// registry): nothing in a test program registers them, the loading did.
TEST(ModBuiltinRegistration, DISABLED_RegisteredWhenTheProgramLoads) {
    for (const char* id : {"psx.playable-replays", "psx.fast-loading", "psx.cd-speed", "psx.debug-server",
                           "psx.bezel", "psx.8mb-ram"}) {
        EXPECT_TRUE(mod_plugin_registered(id)) << id;
    }
}

TEST(ModBuiltinRegistration, TheSixBuiltinPluginsAreRegisteredBeforeMain) {
    const auto run = Tamarind::platform::run_process(
        {"/proc/self/exe", "--gtest_also_run_disabled_tests",
         "--gtest_filter=ModBuiltinRegistration.DISABLED_RegisteredWhenTheProgramLoads"});
    EXPECT_TRUE(run.succeeded()) << run.out << run.err;
    EXPECT_NE(run.out.find("[  PASSED  ] 1 test"), std::string::npos) << run.out;
}

TEST_F(ModStartup, EndingNetplayPutsThePlayersCatalogBack) {
    put("kept", manifest_head("kept", "1.0.0") + "[[feature]]\nid = \"f\"\nname = \"F\"\ndefault_enabled = true\n");
    ASSERT_TRUE(start("ruckus")) << reason_;
    RuntimeMods& s = state();
    // Nothing kept: nothing happens.
    mod_runtime_set_session_plan_fp("abc");
    mod_runtime_end_netplay();
    EXPECT_EQ(mod_runtime_session_plan_fp(), "abc");

    s.offline_manager_before_netplay = std::make_unique<ModPackageManager>(s.manager);
    s.manager = ModPackageManager(fs::path());
    testing::internal::CaptureStdout();
    mod_runtime_end_netplay();
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(s.offline_manager_before_netplay);
    EXPECT_EQ(s.manager.root, root());
    EXPECT_TRUE(mod_runtime_session_plan_fp().empty());
    EXPECT_TRUE(s.preview_plan.ok) << "the player's own plan is shown again";
    EXPECT_TRUE(s.committed) << "cleared for netplay: an empty committed plan until the next commit";
    EXPECT_TRUE(s.plan.writes.empty());
}

}  // namespace

namespace {

// A pid no process can have: one above the system's largest.
unsigned long no_process_pid() {
    unsigned long max = 4194304;
    std::ifstream("/proc/sys/kernel/pid_max") >> max;
    return max + 1;
}

}  // namespace

// The temporaries of a selection save that a killed run left are removed at
// the mod start, with one line.
TEST_F(ModStartup, TemporariesOfAnInterruptedSelectionSaveAreRemovedWithALine) {
    const fs::path torn = root() / ("state.toml.tmp." + std::to_string(no_process_pid()) + ".1");
    write(torn, "torn");
    testing::internal::CaptureStderr();
    ASSERT_TRUE(start("ruckus")) << reason_;
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(fs::exists(torn));
    EXPECT_NE(err.find("tamarind: removed 1 temporary file(s) an interrupted write of " +
                       (root() / "state.toml").string() + " left"),
              std::string::npos)
        << err;
}

namespace {

// A start whose scan fails leaves the runtime without mods and with what an
// earlier start left reset; the game's id and entry are those of this start.
TEST_F(ModStartup, AFailedScanLeavesEverythingReset) {
    put("kept", manifest_head("kept", "1.0.0") + "[[feature]]\nid = \"f\"\nname = \"F\"\ndefault_enabled = true\n");
    ASSERT_TRUE(start("ruckus")) << reason_;
    RuntimeMods& s = state();
    s.committed = true;
    s.plan.fingerprint = "old";
    s.disc_sha256 = "abc";
    s.last_error = "an old error";
    s.effective_disc_path = "/old/derived.bin";
    s.offline_manager_before_netplay = std::make_unique<ModPackageManager>(s.manager);
    s.local_view_plan = true;
    mod_runtime_set_session_plan_fp("old-session");
    fs::remove_all(root() / "installed");
    write(root() / "installed", "a file where the packages' folder belongs\n");
    std::string reason;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(mod_runtime_initialize(root(), "other", 0xA0020000u, fs::path(), reason));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(reason, "cannot scan packages: Not a directory");
    EXPECT_FALSE(s.initialized);
    EXPECT_FALSE(s.committed);
    EXPECT_TRUE(s.plan.fingerprint.empty());
    EXPECT_TRUE(s.disc_sha256.empty());
    EXPECT_TRUE(s.last_error.empty());
    EXPECT_TRUE(s.effective_disc_path.empty());
    EXPECT_FALSE(s.offline_manager_before_netplay);
    EXPECT_TRUE(mod_runtime_session_plan_fp().empty());
    EXPECT_EQ(s.game_id, "other");
    EXPECT_EQ(s.apply_address, 0x00020000u);
    EXPECT_EQ(s.manager.root, root());
    EXPECT_TRUE(s.manager.packages.empty());
    EXPECT_TRUE(s.local_view_plan) << "left for the next commit to set or clear";
    s.local_view_plan = false;
}

}  // namespace

namespace {

// The chosen disc's content digest is recorded at start; a disc that cannot
// be read leaves it, and the last error, empty, and the start still succeeds.
TEST_F(ModStartup, TheChosenDiscsDigestIsRecorded) {
    const fs::path disc = dir_.path() / "game.bin";
    write(disc, std::string(2352 * 2, '\x5A'));
    std::string reason;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(mod_runtime_initialize(root(), "ruckus", 0x80010000u, disc, reason)) << reason;
    testing::internal::GetCapturedStdout();
    std::string want;
    ASSERT_TRUE(disc_content_sha256(disc, want, nullptr));
    EXPECT_EQ(want.size(), 64u);
    EXPECT_EQ(state().disc_sha256, want);

    const fs::path pipe = dir_.path() / "pipe.bin";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(mod_runtime_initialize(root(), "ruckus", 0x80010000u, pipe, reason)) << reason;
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(state().initialized);
    EXPECT_TRUE(state().disc_sha256.empty());
    EXPECT_TRUE(state().last_error.empty());
}

}  // namespace
