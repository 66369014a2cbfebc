// Selection edits: each saves state.toml and resolves the preview again; the
// texture pack checks decide whether a feature with a pack may be enabled
// and which folder a chosen pack path becomes.
#include <gtest/gtest.h>

#include "mods/mod_edits.h"
#include "mods/mod_fixture.h"
#include "mods/mod_pack_checks.h"
#include "mods/mod_runtime.h"
#include "mods/mod_runtime_state.h"
#include "mods/texture_pack_install.h"
#include "support/hd_texture_pack_support.h"
#include "support/temp_dir.h"

#include <filesystem>
#include <functional>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace TamarindV4;
using namespace Tamarind::hdtest;

constexpr const char* kGame = "SLUS-99999";

// The validator's own message for a folder: the edits must pass it on as is.
std::string validator_message(const fs::path& folder) {
    char used[4096] = {}, message[1024] = {};
    gpu_hd_textures_validate_install(folder.string().c_str(), kGame, used, sizeof used, message, sizeof message);
    return message;
}

class ModEdits : public ::testing::Test {
protected:
    // A package switched as a whole: its one feature is the legacy one.
    static ModPackage whole_package() {
        ModPackage whole;
        whole.id = "whole";
        whole.version = "1.0.0";
        whole.targets = {ModTarget{"*", "", ""}};
        ModFeature legacy;
        legacy.id = "legacy";
        legacy.legacy = true;
        whole.features = {legacy};
        return whole;
    }
    void SetUp() override {
        install_fake_second();
        RuntimeMods& s = state();
        fs::create_directories(dir_ / "mods");
        s.manager = ModPackageManager(dir_ / "mods");
        s.preview_plan = ModResolution();
        s.last_error.clear();
        s.measured_disc_path.clear();
        s.initialized = true;
        texture_install_status().clear();

        ModPackage p;
        p.id = "tx";
        p.version = "1.0.0";
        p.name = "Textures";
        p.targets = {ModTarget{"*", "", ""}};
        ModFeature pack;
        pack.id = "pack";
        ModFeature plain;
        plain.id = "plain";
        p.features = {pack, plain};
        ModOption replacements;
        replacements.feature = "pack";
        replacements.id = "replacements";
        replacements.type = kModOptionBoolean;
        replacements.default_value = "true";
        p.options = {replacements};
        ModResource folder;
        folder.feature = "pack";
        folder.id = "folder";
        folder.texture_game_id = kGame;
        folder.format = "folder";
        p.resources = {folder};
        s.manager.packages["tx"]["1.0.0"] = p;
        std::string error;
        ASSERT_TRUE(s.manager.select_version("tx", "1.0.0", &error)) << error;
    }
    void TearDown() override {
        gpu_hd_textures_set_second_format(nullptr);
        RuntimeMods& s = state();
        s.manager = ModPackageManager(fs::path());
        s.preview_plan = ModResolution();
        s.last_error.clear();
        s.measured_disc_path.clear();
        s.initialized = false;
        texture_install_status().clear();
    }
    fs::path make_pack(const fs::path& p) {
        fs::create_directories(p / "replacements");
        write_png(p / "replacements" / "tex-32x32.0.png", 64, 64);
        fake_second().replacement_count = 1;
        return p;
    }
    bool enabled(const char* feature) { return state().manager.feature_enabled("tx", feature); }
    Tamarind::test::TempDir dir_;
};

TEST_F(ModEdits, EnablingAFeatureWithoutItsPackIsRefusedWithTheValidatorsWords) {
    const fs::path empty = dir_ / "nothing";
    fs::create_directories(empty);
    ASSERT_TRUE(state().manager.set_feature_resource_path("tx", "pack", "folder", empty, nullptr));
    EXPECT_EQ(provider_feature_enable(nullptr, "tx", "pack", 1), 0);
    EXPECT_FALSE(enabled("pack"));
    EXPECT_EQ(state().last_error, validator_message(empty));
    EXPECT_FALSE(state().last_error.empty());
    EXPECT_FALSE(fs::exists(dir_ / "mods" / "state.toml")) << "a refused edit writes nothing";

    // A feature without a pack is taken, saved, and the error slot cleared.
    EXPECT_EQ(provider_feature_enable(nullptr, "tx", "plain", 1), 1);
    EXPECT_TRUE(enabled("plain"));
    EXPECT_EQ(state().last_error, "");
    EXPECT_TRUE(fs::exists(dir_ / "mods" / "state.toml"));
    ModPackageManager reread(dir_ / "mods");
    reread.packages = state().manager.packages;
    std::string error;
    ASSERT_TRUE(reread.load_state(&error)) << error;
    EXPECT_TRUE(reread.feature_enabled("tx", "plain")) << "the saved selection holds the edit";
}

TEST_F(ModEdits, ChosenPackPathBecomesTheFolderTheValidatorUsed) {
    const fs::path pack = make_pack(dir_ / "collection" / "slus_999.99");
    EXPECT_EQ(provider_feature_resource_set_path(nullptr, "tx", "pack", "folder",
                                                 (dir_ / "collection").string().c_str()),
              1)
        << state().last_error;
    EXPECT_EQ(state().manager.feature_resource_path("tx", "pack", "folder"), fs::absolute(pack));
    EXPECT_EQ(provider_feature_enable(nullptr, "tx", "pack", 1), 1) << state().last_error;

    const fs::path empty = dir_ / "empty";
    fs::create_directories(empty);
    EXPECT_EQ(provider_feature_resource_set_path(nullptr, "tx", "pack", "folder", empty.string().c_str()), 0);
    EXPECT_EQ(state().last_error, validator_message(empty));
    EXPECT_EQ(state().manager.feature_resource_path("tx", "pack", "folder"), fs::absolute(pack)) << "nothing stored";
    EXPECT_EQ(provider_feature_resource_set_path(nullptr, "tx", "pack", "folder", "\xC3("), 0) << "not UTF-8";
}

TEST_F(ModEdits, AnEmptyPathClearsTheChoiceAndIsSaved) {
    const fs::path pack = make_pack(dir_ / "slus_999.99");
    ASSERT_EQ(provider_feature_resource_set_path(nullptr, "tx", "pack", "folder", pack.string().c_str()), 1)
        << state().last_error;
    EXPECT_EQ(provider_feature_resource_set_path(nullptr, "tx", "pack", "folder", ""), 1) << state().last_error;
    EXPECT_TRUE(state().manager.feature_resource_path("tx", "pack", "folder").empty());
    ModPackageManager reread(dir_ / "mods");
    reread.packages = state().manager.packages;
    std::string error;
    ASSERT_TRUE(reread.load_state(&error)) << error;
    EXPECT_TRUE(reread.feature_resource_path("tx", "pack", "folder").empty()) << "the cleared choice is saved";
    EXPECT_EQ(provider_feature_resource_set_path(nullptr, "tx", "pack", "none", ""), 0);
    EXPECT_EQ(state().last_error, "unknown feature resource");
}

// A package switched as a whole has no resource choices of its own: its
// resources are refused as unknown whether a path is chosen or cleared, and
// a clear keeps the file another package chose for a source they share.
TEST_F(ModEdits, AWholePackageResourceIsRefusedAsUnknownAlsoWhenCleared) {
    RuntimeMods& s = state();
    ModPackage whole = whole_package();
    ModResource donor;
    donor.feature = "legacy";
    donor.id = "donor";
    donor.format = "file";
    donor.shared_source = "donor-disc";
    whole.resources = {donor};
    s.manager.packages["whole"]["1.0.0"] = whole;
    std::string error;
    ASSERT_TRUE(s.manager.select_version("whole", "1.0.0", &error)) << error;
    s.manager.sources["donor-disc"] = dir_ / "chosen.bin";

    for (const char* path : {"/elsewhere.bin", ""}) {
        SCOPED_TRACE(path);
        s.last_error.clear();
        EXPECT_EQ(provider_feature_resource_set_path(nullptr, "whole", "legacy", "donor", path), 0);
        EXPECT_EQ(s.last_error, "unknown feature resource");
        ASSERT_EQ(s.manager.sources.count("donor-disc"), 1u) << "the shared choice is kept";
        EXPECT_EQ(s.manager.sources["donor-disc"], dir_ / "chosen.bin");
    }
}

TEST_F(ModEdits, ReplacementsSwitchValidatesOnlyWhenTurnedOn) {
    const fs::path empty = dir_ / "empty";
    fs::create_directories(empty);
    ASSERT_TRUE(state().manager.set_feature_resource_path("tx", "pack", "folder", empty, nullptr));
    EXPECT_EQ(provider_feature_set_option(nullptr, "tx", "pack", "replacements", "false"), 1) << state().last_error;
    EXPECT_EQ(provider_feature_enable(nullptr, "tx", "pack", 1), 1) << "a switched-off pack is not checked";
    EXPECT_EQ(provider_feature_set_option(nullptr, "tx", "pack", "replacements", "true"), 0);
    EXPECT_EQ(state().last_error, validator_message(empty));
    EXPECT_EQ(state().manager.feature_option_value("tx", "pack", "replacements"), "false");
}

TEST_F(ModEdits, EveryTakenEditResolvesThePreviewAndARefusedOneKeepsIt) {
    ASSERT_TRUE(state().measured_disc_path.empty());
    EXPECT_EQ(provider_feature_enable(nullptr, "tx", "plain", 1), 1);
    EXPECT_TRUE(state().preview_plan.ok) << "no disc measured yet: the launcher's pages still get a preview";
    EXPECT_EQ(state().preview_plan.packages.size(), 1u);
    EXPECT_EQ(provider_feature_enable(nullptr, "tx", "plain", 0), 1);
    EXPECT_TRUE(state().preview_plan.ok);
    EXPECT_TRUE(state().preview_plan.packages.empty()) << "resolved again: nothing is enabled now";
    EXPECT_EQ(provider_feature_enable(nullptr, "tx", "plain", 1), 1);

    EXPECT_EQ(provider_select(nullptr, "tx", "9.9.9"), 0);
    EXPECT_FALSE(state().last_error.empty());
    EXPECT_TRUE(state().preview_plan.ok) << "a refused edit keeps the last preview";
    EXPECT_EQ(provider_install(nullptr, (dir_ / "missing.zip").string().c_str()), 0);
    EXPECT_EQ(state().manager.selected_package("tx")->version, "1.0.0") << "a failed install selects nothing";
    EXPECT_EQ(provider_install(nullptr, nullptr), 0);
}

// Every selection change the launcher's mod pages make through the
// provider table counts as a new selection; a refused one does not.
TEST_F(ModEdits, EveryTakenEditCountsAsANewSelection) {
    const RecompLauncherCModProvider* p = mod_runtime_launcher_provider();
    const struct {
        const char* what;
        std::function<int()> edit;
        bool taken;
    } cases[] = {
        {"feature on", [&] { return p->feature_enable(p->user, "tx", "plain", 1); }, true},
        {"option", [&] { return p->feature_set_option(p->user, "tx", "pack", "replacements", "false"); }, true},
        {"unknown feature", [&] { return p->feature_enable(p->user, "tx", "none", 1); }, false},
        {"version", [&] { return p->select(p->user, "tx", "1.0.0"); }, true},
        {"missing version", [&] { return p->select(p->user, "tx", "9.9.9"); }, false},
        {"feature off", [&] { return p->feature_enable(p->user, "tx", "plain", 0); }, true},
    };
    for (const auto& c : cases) {
        const uint64_t before = state().selection_generation;
        EXPECT_EQ(c.edit(), c.taken ? 1 : 0) << c.what << ": " << state().last_error;
        EXPECT_EQ(state().selection_generation, before + (c.taken ? 1 : 0)) << c.what;
    }
}

TEST_F(ModEdits, InGameMenuEditsAndTheSave) {
    EXPECT_EQ(psx_mod_feature_enable("tx", "plain", 1), 1);
    EXPECT_EQ(psx_mod_feature_set_option("tx", "pack", "replacements", "false"), 1);
    fs::remove(dir_ / "mods" / "state.toml");
    EXPECT_EQ(psx_mod_save_selection(), 1);
    EXPECT_TRUE(fs::exists(dir_ / "mods" / "state.toml"));
    // A save that cannot be written answers 0 and leaves the error slot alone.
    fs::remove(dir_ / "mods" / "state.toml");
    fs::create_directories(dir_ / "mods" / "state.toml" / "in-the-way");
    state().last_error = "earlier";
    EXPECT_EQ(psx_mod_save_selection(), 0);
    EXPECT_EQ(state().last_error, "earlier");
    fs::remove_all(dir_ / "mods" / "state.toml");
    state().initialized = false;
    EXPECT_EQ(psx_mod_save_selection(), 0);
    EXPECT_FALSE(fs::exists(dir_ / "mods" / "state.toml")) << "nothing to save before start-up";
}

// An installed archive's own version is the one selected, even when a newer
// one is already installed; the selection is saved with it.
TEST_F(ModEdits, AnInstallSelectsTheVersionTheArchiveHeld) {
    using Tamarind::mod_test::manifest_head;
    using Tamarind::mod_test::zip_archive;
    const std::string feature = "[[feature]]\nid = \"f\"\nname = \"F\"\n";
    Tamarind::mod_test::write(dir_ / "new.zip", zip_archive({{"manifest.toml", manifest_head("demo", "2.0.0") + feature}}));
    Tamarind::mod_test::write(dir_ / "old.zip", zip_archive({{"manifest.toml", manifest_head("demo", "1.0.0") + feature}}));
    ASSERT_EQ(provider_install(nullptr, (dir_ / "new.zip").string().c_str()), 1) << state().last_error;
    ASSERT_NE(state().manager.selected_package("demo"), nullptr);
    EXPECT_EQ(state().manager.selected_package("demo")->version, "2.0.0");
    ASSERT_EQ(provider_install(nullptr, (dir_ / "old.zip").string().c_str()), 1) << state().last_error;
    EXPECT_EQ(state().manager.selected_package("demo")->version, "1.0.0");
    EXPECT_EQ(state().last_error, "");
    ModPackageManager reread(dir_ / "mods");
    std::string error;
    ASSERT_TRUE(reread.scan(&error)) << error;
    ASSERT_TRUE(reread.load_state(&error)) << error;
    ASSERT_NE(reread.selected_package("demo"), nullptr);
    EXPECT_EQ(reread.selected_package("demo")->version, "1.0.0") << "the saved selection holds the install";
}

// A save that fails fails the edit: its reason is the error slot's, the
// preview is not resolved again, and the file on disk is not replaced.
TEST_F(ModEdits, AnEditWhoseSaveFailsIsRefusedWithTheSaveError) {
    state().measured_disc_path = dir_ / "disc.cue";
    ASSERT_EQ(provider_feature_enable(nullptr, "tx", "plain", 1), 1) << state().last_error;
    ASSERT_TRUE(state().preview_plan.ok);
    const uint64_t generation = state().selection_generation;
    const fs::path file = dir_ / "mods" / "state.toml";
    // The selection file made unwritable: a folder in the way of the temporary's move.
    fs::remove(file);
    fs::create_directories(file / "in-the-way");
    state().preview_plan = ModResolution();
    EXPECT_EQ(provider_feature_enable(nullptr, "tx", "plain", 0), 0);
    EXPECT_FALSE(state().last_error.empty());
    EXPECT_FALSE(enabled("plain")) << "the catalog keeps the change in memory";
    EXPECT_FALSE(state().preview_plan.ok) << "no preview after a failed save";
    EXPECT_EQ(state().selection_generation, generation);
    EXPECT_TRUE(fs::is_directory(file / "in-the-way"));
}

// A null text among the arguments refuses the edit before anything is
// touched; provider_enable checks only its package, provider_install only its path.
TEST_F(ModEdits, ANullArgumentRefusesTheEditAtOnce) {
    state().last_error = "earlier";
    const struct {
        const char* what;
        std::function<int()> edit;
    } cases[] = {
        {"install", [] { return provider_install(nullptr, nullptr); }},
        {"remove package", [] { return provider_remove(nullptr, nullptr, "1.0.0"); }},
        {"remove version", [] { return provider_remove(nullptr, "tx", nullptr); }},
        {"enable", [] { return provider_enable(nullptr, nullptr, 1); }},
        {"select package", [] { return provider_select(nullptr, nullptr, "1.0.0"); }},
        {"select version", [] { return provider_select(nullptr, "tx", nullptr); }},
        {"option package", [] { return provider_set_option(nullptr, nullptr, "o", "v"); }},
        {"option id", [] { return provider_set_option(nullptr, "tx", nullptr, "v"); }},
        {"option value", [] { return provider_set_option(nullptr, "tx", "o", nullptr); }},
        {"feature package", [] { return provider_feature_enable(nullptr, nullptr, "plain", 1); }},
        {"feature id", [] { return provider_feature_enable(nullptr, "tx", nullptr, 1); }},
        {"feature option feature", [] { return provider_feature_set_option(nullptr, "tx", nullptr, "replacements", "true"); }},
        {"feature option id", [] { return provider_feature_set_option(nullptr, "tx", "pack", nullptr, "true"); }},
        {"feature option value", [] { return provider_feature_set_option(nullptr, "tx", "pack", "replacements", nullptr); }},
        {"resource package", [] { return provider_feature_resource_set_path(nullptr, nullptr, "pack", "folder", "/x"); }},
        {"resource feature", [] { return provider_feature_resource_set_path(nullptr, "tx", nullptr, "folder", "/x"); }},
        {"resource id", [] { return provider_feature_resource_set_path(nullptr, "tx", "pack", nullptr, "/x"); }},
        {"resource path", [] { return provider_feature_resource_set_path(nullptr, "tx", "pack", "folder", nullptr); }},
        {"menu feature", [] { return psx_mod_feature_enable("tx", nullptr, 1); }},
        {"menu option", [] { return psx_mod_feature_set_option("tx", "pack", "replacements", nullptr); }},
    };
    const uint64_t generation = state().selection_generation;
    for (const auto& c : cases) {
        EXPECT_EQ(c.edit(), 0) << c.what;
        EXPECT_EQ(state().last_error, "earlier") << c.what << ": the error slot is left alone";
    }
    EXPECT_EQ(state().selection_generation, generation);
    EXPECT_FALSE(fs::exists(dir_ / "mods" / "state.toml"));
    // Only the package is checked for an enable: a feature-style package
    // answers with the catalog's words.
    EXPECT_EQ(provider_enable(nullptr, "tx", 1), 0);
    EXPECT_EQ(state().last_error, "feature-style packages must be enabled per feature");
}

// A package switched as a whole is switched, and given its options, through
// its one feature: the package's own switch and options, not the feature's.
TEST_F(ModEdits, AWholePackageFeatureSwitchesThePackage) {
    RuntimeMods& s = state();
    ModPackage whole = whole_package();
    ModOption level;
    level.feature = "legacy";
    level.id = "level";
    level.type = kModOptionBoolean;
    level.default_value = "false";
    whole.options = {level};
    s.manager.packages["whole"]["1.0.0"] = whole;
    std::string error;
    ASSERT_TRUE(s.manager.select_version("whole", "1.0.0", &error)) << error;
    ASSERT_EQ(provider_feature_enable(nullptr, "whole", "legacy", 1), 1) << s.last_error;
    EXPECT_TRUE(s.manager.selections["whole"].enabled);
    ASSERT_EQ(provider_feature_set_option(nullptr, "whole", "legacy", "level", "true"), 1) << s.last_error;
    EXPECT_EQ(s.manager.selections["whole"].values["level"], "true");
}

}  // namespace
