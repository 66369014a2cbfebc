// Texture pack checks of mod resources through the real validator, over a
// catalog on disk: the "replacements" switch, one cache entry per (game,
// path), forced checks seeing a changed folder, other features and plain
// resources never validated, and the launcher's resource records.
#include "mods/mod_launcher_provider.h"
#include "mods/mod_pack_checks.h"
#include "mods/mod_runtime_state.h"
#include "mods/texture_pack_install.h"
#include "mod_fixture.h"
#include "support/hd_texture_pack_support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace TamarindV4;
using namespace Tamarind::mod_test;
using Tamarind::test::TempDir;

class ModPackChecks : public ::testing::Test {
protected:
    void SetUp() override {
        Tamarind::hdtest::install_fake_second();
        texture_install_status().clear();
        write(root() / "installed" / "tex.pack" / "1.0.0" / "manifest.toml",
              manifest_head("tex.pack", "1.0.0") +
                  "[[feature]]\nid = \"tex\"\nname = \"Textures\"\ndefault_enabled = true\n"
                  "[[feature]]\nid = \"other\"\nname = \"Other\"\ndefault_enabled = true\n"
                  "[[option]]\nfeature = \"tex\"\nid = \"replacements\"\nlabel = \"R\"\ntype = \"boolean\"\n"
                  "default = \"true\"\n"
                  "[[resource]]\nfeature = \"tex\"\nid = \"hidden\"\nlabel = \"Hidden\"\nhidden = true\n"
                  "[[resource]]\nfeature = \"tex\"\nid = \"pack\"\nlabel = \"Pack\"\nformat = \"folder\"\n"
                  "texture_game_id = \"SLUS-99999\"\n"
                  "[[resource]]\nfeature = \"tex\"\nid = \"again\"\nlabel = \"Again\"\nformat = \"folder\"\n"
                  "texture_game_id = \"SLUS-99999\"\n"
                  "[[resource]]\nfeature = \"tex\"\nid = \"fallback\"\nlabel = \"Fallback\"\nformat = \"folder\"\n"
                  "when_option = \"replacements\"\nwhen_value = \"false\"\n"
                  "[[resource]]\nfeature = \"tex\"\nid = \"art\"\nlabel = \"Art\"\ndescription = \"Box art\"\n"
                  "file_patterns = \"*.png\"\nfile_description = \"Images\"\nformat = \"folder\"\nrequired = true\n"
                  "[[resource]]\nfeature = \"other\"\nid = \"pack\"\nlabel = \"Pack\"\nformat = \"folder\"\n"
                  "texture_game_id = \"SLUS-99999\"\n");
        RuntimeMods& s = state();
        s.manager = ModPackageManager(root());
        std::string error;
        ASSERT_TRUE(s.manager.scan(&error)) << error;
        ASSERT_NE(s.manager.selected_package("tex.pack"), nullptr) << (s.manager.scan_errors.empty() ? std::string() : s.manager.scan_errors[0]);
    }
    void TearDown() override {
        gpu_hd_textures_set_second_format(nullptr);
        texture_install_status().clear();
        state().manager = ModPackageManager(fs::path());
    }
    fs::path root() const { return dir_.path() / "mods"; }
    const ModPackage& package() const { return *state().manager.selected_package("tex.pack"); }
    void choose(const std::string& feature, const std::string& resource, const fs::path& path) {
        state().manager.selections["tex.pack"].features[feature].resources[resource] = path.string();
    }
    fs::path make_pack(const fs::path& p) {
        fs::create_directories(p / "replacements");
        Tamarind::hdtest::write_png(p / "replacements" / "tex-32x32.0.png", 64, 64);
        Tamarind::hdtest::fake_second().replacement_count = 1;
        return p;
    }
    TempDir dir_;
};

TEST_F(ModPackChecks, SwitchedOffPackPassesWithoutAFolder) {
    std::string error;
    EXPECT_FALSE(texture_install_check(package(), "tex", error, false));
    EXPECT_FALSE(error.empty()) << "the validator's own reason";
    state().manager.selections["tex.pack"].features["tex"].values["replacements"] = "false";
    error.clear();
    EXPECT_TRUE(texture_install_check(package(), "tex", error, false));
    EXPECT_TRUE(error.empty());
}

TEST_F(ModPackChecks, OneCacheEntryPerGameAndPathUntilForced) {
    const fs::path empty = dir_.path() / "empty";
    fs::create_directories(empty);
    choose("tex", "pack", empty);
    choose("tex", "again", empty);
    std::string error;
    EXPECT_FALSE(texture_install_check(package(), "tex", error, false));
    const std::string reason = error;
    EXPECT_EQ(texture_install_status().size(), 1u) << "both resources share one entry";
    EXPECT_EQ(texture_install_status().begin()->first, "SLUS-99999\n" + empty.string());

    // The pack arrives behind the program's back: only a forced check sees it.
    make_pack(empty);
    write(empty / "texture-pack.toml", "game_ids = [\"SLUS-99999\"]\n");
    error.clear();
    EXPECT_FALSE(texture_install_check(package(), "tex", error, false));
    EXPECT_EQ(error, reason) << "the cached failure";
    error.clear();
    EXPECT_TRUE(texture_install_check(package(), "tex", error, true)) << error;
    EXPECT_TRUE(texture_install_status().begin()->second.ok);
    EXPECT_EQ(texture_install_status().size(), 1u);
}

TEST_F(ModPackChecks, OtherFeaturesAndPlainResourcesAreNotValidated) {
    const fs::path pack = make_pack(dir_.path() / "SLUS-99999");
    choose("tex", "pack", pack);
    choose("tex", "again", pack);
    std::string error;
    EXPECT_TRUE(texture_install_check(package(), "tex", error, false)) << error;
    // Only the two texture resources of "tex", under one key; "art" has no
    // texture game id and "other" is another feature.
    EXPECT_EQ(texture_install_status().size(), 1u);
}

TEST_F(ModPackChecks, LauncherResourceRecords) {
    RecompLauncherCModProvider* table = mod_runtime_launcher_provider();
    ASSERT_NE(table->feature_resource_get, nullptr);
    RecompLauncherCModResource r{};
    auto get = [&](int index) { return table->feature_resource_get(nullptr, "tex.pack", "tex", index, &r); };

    // The hidden resource is skipped: index 0 is the first listed one.
    ASSERT_EQ(get(0), 1);
    EXPECT_STREQ(r.id, "pack");
    EXPECT_STREQ(r.format, "folder");
    EXPECT_FALSE(std::string(r.status).empty()) << "a texture resource shows the validator's message";
    EXPECT_EQ(r.ready, 0);
    ASSERT_EQ(get(2), 1);
    EXPECT_STREQ(r.id, "art");
    EXPECT_STREQ(r.status, "Not selected");
    EXPECT_STREQ(r.path, "");
    EXPECT_STREQ(r.description, "Box art");
    EXPECT_STREQ(r.file_patterns, "*.png");
    EXPECT_STREQ(r.file_description, "Images");
    EXPECT_EQ(r.required, 1);
    EXPECT_EQ(r.reserved, 0);
    EXPECT_EQ(get(3), 0) << "past the last listed resource";
    EXPECT_EQ(get(-1), 0);
    EXPECT_EQ(table->feature_resource_get(nullptr, "no.such", "tex", 0, &r), 0);
    EXPECT_EQ(table->feature_resource_get(nullptr, "tex.pack", "tex", 0, nullptr), 0);

    // A folder resource naming a regular file is missing; a folder is ready.
    const fs::path file = dir_.path() / "art.png";
    write(file, "x");
    choose("tex", "art", file);
    ASSERT_EQ(get(2), 1);
    EXPECT_STREQ(r.status, "Selected path is missing");
    EXPECT_EQ(r.ready, 0);
    EXPECT_EQ(std::string(r.path), file.string());
    choose("tex", "art", dir_.path());
    ASSERT_EQ(get(2), 1);
    EXPECT_STREQ(r.status, "Selected");
    EXPECT_EQ(r.ready, 1);

    // A valid pack: the validator's success text, ready.
    const fs::path pack = make_pack(dir_.path() / "SLUS-99999");
    choose("tex", "pack", pack);
    ASSERT_EQ(get(0), 1);
    EXPECT_EQ(std::string(r.status).rfind("Installed - ", 0), 0u) << r.status;
    EXPECT_EQ(r.ready, 1);
}

// A resource whose condition does not hold is not listed: the index skips
// it, and counts it once its condition holds.
TEST_F(ModPackChecks, AnInactiveResourceIsSkippedByTheIndex) {
    RecompLauncherCModProvider* table = mod_runtime_launcher_provider();
    RecompLauncherCModResource r{};
    auto id_at = [&](int index) {
        r = RecompLauncherCModResource{};
        return table->feature_resource_get(nullptr, "tex.pack", "tex", index, &r) ? std::string(r.id) : "";
    };
    EXPECT_EQ(id_at(1), "again");
    EXPECT_EQ(id_at(2), "art") << "the inactive fallback, declared before it, is skipped";
    EXPECT_EQ(id_at(3), "");
    state().manager.selections["tex.pack"].features["tex"].values["replacements"] = "false";
    EXPECT_EQ(id_at(2), "fallback");
    EXPECT_EQ(id_at(3), "art");
}

}  // namespace
