// Plan installation and commits: the sector indexes, the stock overlay
// check, failures that keep the previous plan (unresolved, cancelled, a
// checksum), the selection file written only when asked, the texture pack
// check only for the HD texture plugin, commits that measure a disc once per
// path, the required disc check and the launcher's commit slot.
#include "mods/launch_timing.h"
#include "mods/mod_commit.h"
#include "mods/mod_guest_hooks.h"
#include "mods/mod_install.h"
#include "mods/mod_launcher_provider.h"
#include "mods/mod_plugin_services.h"
#include "mods/mod_runtime_state.h"
#include "mods/mod_services.h"
#include "mod_fixture.h"
#include "runtime/disc/disc_content.h"
#include "runtime/dynamic/mod_code.h"
#include "support/tools.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace TamarindV4;
using namespace Tamarind::mod_test;
using Tamarind::test::TempDir;
using Tamarind::test::read_file;

std::string sha_hex(const std::string& bytes) {
    uint8_t d[32];
    psx_sha256_compute(bytes.data(), bytes.size(), d);
    char hex[65];
    psx_digest_hex(d, sizeof d, hex);
    return hex;
}

ModResolution::Write disc_write(ModPatchTarget target, uint64_t at, size_t n) {
    ModResolution::Write w;
    w.target = target;
    w.address = at;
    w.replace.assign(n, 0xAB);
    w.package = "pkg";
    w.feature = "feat";
    return w;
}

ModResolution::Overlay overlay(ModPatchTarget target, uint64_t at, size_t n, const std::string& expected = "") {
    ModResolution::Overlay o;
    o.target = target;
    o.offset = at;
    o.payload.assign(n, 0xCD);
    o.expected_sha256 = expected;
    o.package = "pkg";
    o.feature = "feat";
    return o;
}

ModResolution plan_named(const std::string& fingerprint) {
    ModResolution p;
    p.ok = true;
    p.fingerprint = fingerprint;
    return p;
}

// A raw image the disc reader takes: every byte its sector number plus
// `fill`, under a Mode 2 sync pattern and mode byte.
void write_raw_disc(const fs::path& path, int sectors, int fill) {
    std::string image;
    for (int sector = 0; sector < sectors; ++sector) {
        std::string b(2352, static_cast<char>(sector + fill));
        b[0] = 0;
        for (int i = 1; i <= 10; ++i) b[i] = '\xFF';
        b[11] = 0;
        b[15] = 2;
        image += b;
    }
    write(path, image);
}

class ModInstall : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(root());
        write_raw_disc(disc(), 3, 0);
        std::string reason;
        testing::internal::CaptureStdout();
        ASSERT_TRUE(mod_runtime_initialize(root(), "ruckus", 0x80010000u, fs::path(), reason)) << reason;
        testing::internal::GetCapturedStdout();
        state().measured_disc_path = disc();
    }
    void TearDown() override {
        active_prepare_progress = nullptr;
        mod_runtime_set_required_disc_check(nullptr);
        std::string reason;
        mod_runtime_initialize(fs::path(), "", 0, fs::path(), reason);
        state().initialized = false;
        state().manager = ModPackageManager(fs::path());
    }
    fs::path root() const { return dir_.path() / "mods"; }
    fs::path disc() const { return dir_.path() / "game.bin"; }
    bool install(ModResolution plan, bool save = false, std::string* printed = nullptr) {
        std::string error;
        testing::internal::CaptureStdout();
        const bool ok = install_plan(state(), std::move(plan), save, false, &error);
        const std::string out = testing::internal::GetCapturedStdout();
        if (printed) *printed = out;
        error_ = error;
        return ok;
    }
    TempDir dir_;
    std::string error_;
};

TEST_F(ModInstall, SectorIndexesListEveryTouchedSector) {
    ModResolution plan = plan_named("A");
    plan.writes = {disc_write(kModTargetDiscRaw, 4704, 16), disc_write(kModTargetDiscUser, 4096, 4),
                   disc_write(kModTargetMainExe, 0x80010000u, 4)};
    plan.overlays = {overlay(kModTargetDiscUser, 2040, 10), overlay(kModTargetDiscRaw, 2352 * 2 - 1, 2),
                     overlay(kModTargetDiscUser, 100, 0)};
    ASSERT_TRUE(install(std::move(plan))) << error_;
    const RuntimeMods& s = state();
    using Index = RuntimeMods::SectorIndex;
    EXPECT_EQ(s.raw_write_sectors, (Index{{2u, {0}}}));
    EXPECT_EQ(s.user_write_sectors, (Index{{2u, {1}}}));
    EXPECT_EQ(s.user_overlay_sectors, (Index{{0u, {0}}, {1u, {0}}})) << "the empty overlay is listed nowhere";
    EXPECT_EQ(s.raw_overlay_sectors, (Index{{1u, {1}}, {2u, {1}}}));
    EXPECT_TRUE(s.committed);
    EXPECT_FALSE(s.applied);
    EXPECT_EQ(s.plan.fingerprint, "A");
    EXPECT_EQ(s.effective_disc_path, disc()) << "no derived disc: the mounted image";
}

// A disc guard that failed belongs to the plan whose write it checked: the
// next plan's disc changes are checked and served again.
// What the previous plan installed goes when the next is committed (and
// stays when it is refused): function-entry hooks, appended disc data, live
// option values and guest-function replacements.
TEST_F(ModInstall, ACommittedPlanDropsWhatThePreviousOneInstalled) {
    RuntimeMods& s = state();
    const auto leave_behind = [&] {
        ActiveFunctionEntryHook hook;
        hook.address = 0x30000u;
        active_function_entry_hooks().push_back(hook);
        active_guest_functions().push_back(hook);
        s.disc_extents.resize(1);
        s.derived_disc_patches.resize(1);
        s.cdda_tracks.resize(1);
        s.extent_start_sector = 9;
        live_option_values()["k"] = "v";
        ASSERT_EQ(psx_mod_set_function_replacement(0x80020000u, [](CPUState*) { return 1; }), 1);
    };
    ASSERT_TRUE(install(plan_named("first"))) << error_;
    leave_behind();
    ModResolution refused = plan_named("refused");
    refused.ok = false;
    EXPECT_FALSE(install(std::move(refused)));
    EXPECT_FALSE(active_function_entry_hooks().empty()) << "a refused plan leaves everything in force";
    EXPECT_EQ(s.disc_extents.size(), 1u);
    EXPECT_EQ(live_option_values().size(), 1u);
    EXPECT_EQ(g_psx_mod_replacement_count, 1u);

    ASSERT_TRUE(install(plan_named("next"))) << error_;
    EXPECT_TRUE(active_function_entry_hooks().empty());
    EXPECT_TRUE(s.disc_extents.empty() && s.derived_disc_patches.empty() && s.cdda_tracks.empty());
    EXPECT_EQ(s.extent_start_sector, 0u);
    EXPECT_TRUE(live_option_values().empty());
    EXPECT_EQ(g_psx_mod_replacement_count, 0u);
    EXPECT_TRUE(active_guest_functions().empty());
    EXPECT_EQ(s.plan.fingerprint, "next");
}

// The stages an installation times, each marked successful only when its
// step succeeded: the selection's save only when asked, nothing after a
// failed stock check.
TEST_F(ModInstall, ItsLaunchStagesAreTimedWithTheirOutcome) {
    const auto stages_of = [&](ModResolution plan, bool save) {
        uint64_t before = 0, after = 0;
        host_launch_timing_snapshot(nullptr, 0, &before, nullptr);
        install(std::move(plan), save);
        HostLaunchTimingRecord records[kHostLaunchTimingSlots];
        const uint32_t n = host_launch_timing_snapshot(records, kHostLaunchTimingSlots, &after, nullptr);
        std::vector<std::string> out;
        for (uint32_t i = n - static_cast<uint32_t>(after - before); i < n; ++i) {
            out.push_back(std::string(host_launch_timing_stage_name(records[i].stage)) +
                          ((records[i].flags & kHostLaunchOk) ? " ok" : " failed"));
        }
        return out;
    };
    const std::string stock = std::string(10, '\x01');
    ModResolution good = plan_named("good");
    good.overlays = {overlay(kModTargetDiscRaw, 2352 + 100, 10, sha_hex(stock))};
    EXPECT_EQ(stages_of(good, false),
              (std::vector<std::string>{"overlay_verify ok", "derived_disc ok", "build_disc_index ok"}));
    EXPECT_EQ(stages_of(good, true), (std::vector<std::string>{"overlay_verify ok", "derived_disc ok", "save_state ok",
                                                               "build_disc_index ok"}));
    ModResolution bad = plan_named("bad");
    bad.overlays = {overlay(kModTargetDiscRaw, 2352 + 100, 10, sha_hex(std::string(10, '\x02')))};
    EXPECT_EQ(stages_of(bad, true), (std::vector<std::string>{"overlay_verify failed"}));
}

// A netplay installation needs every resource of the plan verified; any
// other installation does not look.
TEST_F(ModInstall, NetplayInstallationNeedsVerifiedResources) {
    ModResolution::Resource r;
    r.package = "pkg";
    r.feature = "feat";
    r.id = "art";  // no content, no digest
    ModResolution plan = plan_named("unverified");
    plan.resources = {r};
    std::string error;
    ASSERT_TRUE(install(plan_named("before")));
    testing::internal::CaptureStdout();
    EXPECT_FALSE(install_plan(state(), plan, false, true, &error));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(error, "pkg/feat: netplay requires a verified size and SHA-256 for resource art");
    EXPECT_EQ(state().last_error, error);
    EXPECT_EQ(state().plan.fingerprint, "before");
    EXPECT_TRUE(install(std::move(plan))) << error_;
}

TEST_F(ModInstall, ANewPlanStartsWithItsDiscGuardsUnfailed) {
    ASSERT_TRUE(install(plan_named("A"))) << error_;
    state().disc_guard_failed = true;
    ASSERT_TRUE(install(plan_named("B"))) << error_;
    EXPECT_FALSE(state().disc_guard_failed);
    ModResolution broken = plan_named("C");
    broken.ok = false;
    state().disc_guard_failed = true;
    EXPECT_FALSE(install(std::move(broken)));
    EXPECT_TRUE(state().disc_guard_failed) << "a refused plan leaves the committed one as it was";
}

TEST_F(ModInstall, StockOverlayBytesAreChecked) {
    const std::string stock = std::string(10, '\x01');  // sector 1 holds ones
    ModResolution good = plan_named("good");
    good.overlays = {overlay(kModTargetDiscRaw, 2352 + 100, 10, sha_hex(stock))};
    ASSERT_TRUE(install(std::move(good))) << error_;

    ModResolution bad = plan_named("bad");
    bad.overlays = {overlay(kModTargetDiscRaw, 2352 + 100, 10, sha_hex(std::string(10, '\x02')))};
    EXPECT_FALSE(install(std::move(bad)));
    EXPECT_EQ(error_, "pkg/feat: stock overlay range checksum failed");
    EXPECT_EQ(state().last_error, error_);
    EXPECT_EQ(state().plan.fingerprint, "good") << "the previous plan stays in force";
    EXPECT_EQ(state().preview_plan.fingerprint, "bad") << "the launcher sees the latest resolution";

    ModResolution past_end = plan_named("past");
    past_end.overlays = {overlay(kModTargetDiscRaw, 2352 * 3 - 4, 10, sha_hex(stock))};
    EXPECT_FALSE(install(std::move(past_end)));
    EXPECT_FALSE(error_.empty());
    EXPECT_EQ(state().plan.fingerprint, "good");
}

TEST_F(ModInstall, UnresolvedPlanReportsItsErrorsAndImplicitFeatures) {
    ASSERT_TRUE(install(plan_named("old")));
    ModResolution failed;
    failed.ok = false;
    failed.fingerprint = "failed";
    failed.errors = {"first problem", "second problem"};
    failed.implicit_features = {{"base", "core", "addon", "extra"}};
    std::string printed;
    EXPECT_FALSE(install(std::move(failed), false, &printed));
    EXPECT_EQ(error_, "first problem\nsecond problem");
    EXPECT_EQ(printed, "tamarind: mod feature base/core activated implicitly (required by addon/extra)\n");
    EXPECT_EQ(state().preview_plan.fingerprint, "failed");
    EXPECT_EQ(state().plan.fingerprint, "old");
}

TEST_F(ModInstall, CancelKeepsThePreviousPlan) {
    ASSERT_TRUE(install(plan_named("before")));
    std::vector<std::string> told;
    const ModProgress cancel = [&](float fraction, const std::string& text) {
        told.push_back(std::to_string(fraction) + " " + text);
        return false;
    };
    active_prepare_progress = &cancel;
    ModResolution next = plan_named("after");
    next.writes = {disc_write(kModTargetDiscUser, 0, 4)};
    EXPECT_FALSE(install(std::move(next)));
    active_prepare_progress = nullptr;
    EXPECT_EQ(error_, "Preparation canceled.");
    EXPECT_EQ(told, (std::vector<std::string>{"1.000000 Content ready"}));
    EXPECT_EQ(state().plan.fingerprint, "before");
    EXPECT_TRUE(state().user_write_sectors.empty());
}

// A plan with a derived disc mounts the image built for it; one whose build
// fails is refused with the build's reason and the previous plan stays.
TEST_F(ModInstall, ADerivedDiscBecomesTheMountedImageOrRefusesThePlan) {
    unsetenv("TAMARIND_XDELTA3");
    ASSERT_TRUE(install(plan_named("before"))) << error_;
    const fs::path target = dir_.path() / "target.bin";
    write_raw_disc(target, 4, 7);
    const fs::path patch = dir_.path() / "game.vcdiff";
    ASSERT_TRUE(Tamarind::test::run_tool(
        {"xdelta3", "-e", "-f", "-s", disc().string(), target.string(), patch.string()}));
    ModResolution::DerivedDisc d;
    d.patch = patch;
    d.patch_sha256 = sha_hex(read_file(patch));
    d.output_size = fs::file_size(target);
    ASSERT_TRUE(disc_content_sha256(target, d.output_sha256, nullptr));
    d.package = "retro-pack";

    ModResolution broken = plan_named("0bad");
    broken.derived_discs = {d};
    broken.derived_discs[0].patch_sha256 = std::string(64, '0');
    EXPECT_FALSE(install(std::move(broken)));
    EXPECT_EQ(error_, "retro-pack: derived-disc patch checksum failed");
    EXPECT_EQ(state().plan.fingerprint, "before");
    EXPECT_EQ(state().effective_disc_path, disc());

    ModResolution plan = plan_named("0123abcd");
    plan.derived_discs = {d};
    ASSERT_TRUE(install(std::move(plan))) << error_;
    const fs::path cached = root() / "cache" / "0123abcd.bin";
    EXPECT_EQ(state().effective_disc_path, cached);
    EXPECT_EQ(read_file(cached), read_file(target));
    EXPECT_EQ(state().measured_disc_path, disc()) << "the stock image stays the one measured";
}

TEST_F(ModInstall, SelectionFileWrittenOnlyWhenAsked) {
    ASSERT_FALSE(fs::exists(root() / "state.toml"));
    // A selection the file does not hold yet (an unchanged one is never written).
    state().manager.quick_mods["a/f"] = true;
    ASSERT_TRUE(install(plan_named("a"), false));
    EXPECT_FALSE(fs::exists(root() / "state.toml"));
    ASSERT_TRUE(install(plan_named("b"), true));
    EXPECT_TRUE(fs::exists(root() / "state.toml"));
}

// A selection file that cannot be written refuses the plan with the
// writer's message; the plan in force stays.
TEST_F(ModInstall, ASelectionFileThatCannotBeWrittenRefusesThePlan) {
    ASSERT_TRUE(install(plan_named("before")));
    fs::create_directories(root() / "state.toml" / "in-the-way");
    state().manager.quick_mods["a/f"] = true;
    EXPECT_FALSE(install(plan_named("after"), true));
    EXPECT_FALSE(error_.empty());
    EXPECT_EQ(state().last_error, error_);
    EXPECT_EQ(state().plan.fingerprint, "before");
    EXPECT_TRUE(install(plan_named("unsaved"), false)) << "without the save nothing is written";
}

TEST_F(ModInstall, TexturePackCheckOnlyForTheHdTexturePlugin) {
    auto package = std::make_shared<ModPackage>();
    package->id = "tex.pack";
    package->version = "1.0.0";
    ModResource pack;
    pack.feature = "tex";
    pack.id = "pack";
    pack.format = "directory";
    pack.texture_game_id = "SLUS-99999";
    package->resources = {pack};

    ModResolution without = plan_named("plain");
    without.packages = {package};
    EXPECT_TRUE(install(std::move(without))) << "no HD texture plugin: no check";

    ModResolution with = plan_named("hd");
    with.packages = {package};
    ModResolution::Plugin plugin;
    plugin.id = "psx.hd-textures";
    plugin.package = "tex.pack";
    plugin.feature = "tex";
    with.plugins = {plugin};
    EXPECT_FALSE(install(std::move(with)));
    EXPECT_FALSE(error_.empty()) << "the validator's reason";
    EXPECT_EQ(state().plan.fingerprint, "plain");
}

// ---- Commits ----

class ModCommit : public ModInstall {
protected:
    fs::path other_disc() const {
        const fs::path path = dir_.path() / "other.bin";
        write_raw_disc(path, 2, 9);
        return path;
    }
};

TEST_F(ModCommit, OneDiscMeasurementPerPath) {
    std::string reason;
    const fs::path game = disc();
    const uint64_t before = counter_total("startup.disc_hash");
    ASSERT_TRUE(mod_runtime_commit(game, reason, 1)) << reason;
    ASSERT_TRUE(mod_runtime_commit(game, reason, 1)) << reason;
    EXPECT_EQ(counter_total("startup.disc_hash"), before + 1) << "the same disc is measured once";
    EXPECT_EQ(state().measured_disc_sha256.size(), 64u);
    const fs::path other = other_disc();
    ASSERT_TRUE(mod_runtime_commit(other, reason, 1)) << reason;
    EXPECT_EQ(counter_total("startup.disc_hash"), before + 2);
    // A netplay commit measures anew.
    ASSERT_TRUE(mod_runtime_commit(other, reason, 0)) << reason;
    EXPECT_EQ(counter_total("startup.disc_hash"), before + 3);
    EXPECT_TRUE(state().committed);
}

// A commit installs what the selection resolves to: a package's disc write
// and overlay end in the committed plan's sector indexes, the disc stays the
// mounted image and the executable's writes wait for the game's entry.
TEST_F(ModCommit, ACommitInstallsTheResolvedPackagesDiscChanges) {
    std::string digest;
    ASSERT_TRUE(disc_content_sha256(disc(), digest, nullptr));
    const fs::path base = root() / "installed" / "disc.pkg" / "1.0.0";
    write(base / "p.bin", "abc");
    write(base / "manifest.toml",
          manifest_head("disc.pkg", "1.0.0", 11, "game_id = \"ruckus\"\ndisc_sha256 = \"" + digest + "\"") +
              "[[feature]]\nid = \"f\"\nname = \"F\"\ndefault_enabled = true\n"
              "[[patch]]\nfeature = \"f\"\ntarget = \"disc_user\"\noffset = 2148\nexpected = \"0101\"\nreplace = \"aaaa\"\n"
              "[[overlay]]\nfeature = \"f\"\ntarget = \"disc_raw\"\noffset = 4703\nfile = \"p.bin\"\nsha256 = \"" +
              sha_hex("abc") + "\"\n");
    std::string reason;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(mod_runtime_initialize(root(), "ruckus", 0x80010000u, fs::path(), reason)) << reason;
    const bool ok = mod_runtime_commit(disc(), reason, 0);
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(ok) << reason;
    const RuntimeMods& s = state();
    using Index = RuntimeMods::SectorIndex;
    EXPECT_EQ(s.user_write_sectors, (Index{{1u, {0}}}));
    EXPECT_EQ(s.raw_overlay_sectors, (Index{{1u, {0}}, {2u, {0}}}));
    EXPECT_TRUE(s.raw_write_sectors.empty() && s.user_overlay_sectors.empty());
    EXPECT_TRUE(s.committed);
    EXPECT_FALSE(s.applied);
    EXPECT_EQ(s.effective_disc_path, disc());
    EXPECT_EQ(s.preview_plan.fingerprint, s.plan.fingerprint);
    EXPECT_EQ(s.last_error, "");
}

TEST_F(ModCommit, RequiredDiscCheckAndCancelComeFirst) {
    mod_runtime_set_required_disc_check([](const fs::path& path, std::string* reason) {
        if (path.empty()) {
            *reason = "Select the original supported disc image.";
            return false;
        }
        return true;
    });
    std::string reason;
    const uint64_t before = counter_total("startup.disc_hash");
    EXPECT_FALSE(mod_runtime_commit(fs::path(), reason, 1));
    EXPECT_EQ(reason, "Select the original supported disc image.");
    EXPECT_EQ(counter_total("startup.disc_hash"), before);

    std::vector<std::string> told;
    const ModProgress cancel = [&](float, const std::string& text) {
        told.push_back(text);
        return false;
    };
    EXPECT_FALSE(mod_runtime_prepare_for_launcher(disc(), &reason, cancel));
    EXPECT_EQ(reason, "Preparation canceled.");
    EXPECT_EQ(told, (std::vector<std::string>{"Checking selected content"}));
    EXPECT_EQ(active_prepare_progress, nullptr) << "the previous callback is back";
    EXPECT_EQ(counter_total("startup.disc_hash"), before) << "cancelled before measuring";
}

TEST_F(ModCommit, LauncherCommitKeepsItsFailureUntilTheNextSuccess) {
    RecompLauncherCModProvider* table = mod_runtime_launcher_provider();
    mod_runtime_set_required_disc_check([](const fs::path& path, std::string* reason) {
        if (path.filename() == "wrong.bin") {
            *reason = "Unsupported disc image.";
            return false;
        }
        return true;
    });
    // The launcher's commit reports no progress and cannot be cancelled.
    const ModProgress cancel = [](float, const std::string&) { return false; };
    active_prepare_progress = &cancel;
    const std::string wrong = (dir_.path() / "wrong.bin").string();
    EXPECT_EQ(table->commit(nullptr, wrong.c_str()), 0);
    EXPECT_STREQ(table->error(nullptr), "Unsupported disc image.");
    EXPECT_EQ(table->commit(nullptr, disc().string().c_str()), 1);
    EXPECT_STREQ(table->error(nullptr), "");
    EXPECT_EQ(active_prepare_progress, &cancel) << "the thread's callback is put back";
}


// The launcher's commit with progress reports through its callback and saves
// the selection, as the start-up's commit does.
TEST_F(ModCommit, TheLaunchersCommitWithProgressReportsAndSavesTheSelection) {
    std::vector<std::string> told;
    const ModProgress progress = [&](float, const std::string& text) {
        told.push_back(text);
        return true;
    };
    std::string reason;
    const fs::path saved = root() / "state.toml";
    state().manager.quick_mods["pkg/feat"] = true;  // a change to save
    ASSERT_TRUE(mod_runtime_prepare_for_launcher(disc(), &reason, progress)) << reason;
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.front(), "Checking selected content");
    EXPECT_EQ(told.back(), "Content ready");
    EXPECT_NE(Tamarind::test::read_file(saved).find("[quick_mods]"), std::string::npos) << "the selection is saved";
    EXPECT_EQ(active_prepare_progress, nullptr);
}

// A selected package that matches discs by digest needs the disc measured:
// a disc that cannot be read ends the commit with the reader's reason after
// the disc was recorded, and the plan in force stays.
TEST_F(ModCommit, ADiscThatCannotBeMeasuredEndsACommitThatNeedsItsDigest) {
    write(root() / "installed" / "dig.pkg" / "1.0.0" / "manifest.toml",
          manifest_head("dig.pkg", "1.0.0", 11, "game_id = \"*\"\ndisc_sha256 = \"" + std::string(64, 'a') + "\"") +
              "[[feature]]\nid = \"f\"\nname = \"F\"\ndefault_enabled = true\n");
    std::string reason;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(mod_runtime_initialize(root(), "ruckus", 0x80010000u, fs::path(), reason)) << reason;
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(install(plan_named("in force")));
    const fs::path gone = dir_.path() / "gone.bin";
    EXPECT_FALSE(mod_runtime_commit(gone, reason, 1));
    EXPECT_EQ(reason.rfind("cannot fingerprint image: ", 0), 0u) << reason;
    EXPECT_EQ(state().measured_disc_path, gone) << "the disc is recorded even though the commit failed";
    EXPECT_EQ(state().measured_disc_sha256, "");
    EXPECT_EQ(state().plan.fingerprint, "in force");
}

// A progress callback that throws leaves the commit; the thread's earlier
// callback is back all the same.
TEST_F(ModCommit, TheLaunchersProgressIsWithdrawnWhenItThrows) {
    const ModProgress earlier = [](float, const std::string&) { return true; };
    active_prepare_progress = &earlier;
    const ModProgress throws = [](float, const std::string&) -> bool { throw std::runtime_error("gone"); };
    std::string reason;
    EXPECT_THROW(mod_runtime_prepare_for_launcher(disc(), &reason, throws), std::runtime_error);
    EXPECT_EQ(active_prepare_progress, &earlier);
    active_prepare_progress = nullptr;
}

// A runtime whose catalog could not be read has nothing to commit: the
// commit succeeds without a plan, and so does the launcher's.
TEST_F(ModCommit, ARuntimeThatFailedToStartCommitsNothingAndSucceeds) {
    write(dir_.path() / "broken" / "installed", "not a folder");
    std::string reason;
    testing::internal::CaptureStdout();
    const bool started = mod_runtime_initialize(dir_.path() / "broken", "ruckus", 0x80010000u, fs::path(), reason);
    testing::internal::GetCapturedStdout();
    ASSERT_FALSE(started) << "the catalog folder cannot be scanned";
    ASSERT_FALSE(state().initialized);
    const uint64_t before = counter_total("startup.disc_hash");
    EXPECT_TRUE(mod_runtime_commit(disc(), reason, 1)) << reason;
    state().last_error = "an earlier failure";
    RecompLauncherCModProvider* table = mod_runtime_launcher_provider();
    EXPECT_EQ(table->commit(nullptr, disc().string().c_str()), 1);
    EXPECT_STREQ(table->error(nullptr), "");
    EXPECT_FALSE(state().committed) << "no plan was installed";
    EXPECT_EQ(counter_total("startup.disc_hash"), before) << "nothing was measured";
}

}  // namespace
