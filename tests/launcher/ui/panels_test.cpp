#include "launcher/ui/panels.h"

#include "launcher/model/model.h"
#include "launcher/model/setup_files.h"
#include "launcher/model/system_profiles.h"
#include "launcher/mods/option_controls.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

using Tamarind::test::TempDir;
using Tamarind::test::write_file;

namespace {
struct AssetsFolder {
    explicit AssetsFolder(const std::string& dir) { launcher_backend_set_assets_directory(dir.c_str()); }
    ~AssetsFolder() { launcher_backend_set_assets_directory(nullptr); }
};
}  // namespace

TEST(LauncherPanels, TableFindAndAvailability) {
    const LauncherPanel* all = launcher_panels_all();
    int n = 0;
    while (all[n].id) ++n;
    EXPECT_EQ(n, 12);
    EXPECT_EQ(launcher_panel_find("video"), &all[5]);
    EXPECT_EQ(launcher_panel_find("video")->view, 1);
    EXPECT_EQ(launcher_panel_find("controller_config")->slot, 2);
    EXPECT_EQ(launcher_panel_find("unknown"), nullptr);
    EXPECT_EQ(launcher_panel_find(nullptr), nullptr);
    for (int i = 0; i < n; ++i) EXPECT_NE(all[i].draw, nullptr) << all[i].id;

    auto m = std::make_unique<LauncherModel>();
    launcher_model_init(m.get(), nullptr, nullptr, nullptr);
    EXPECT_TRUE(launcher_panel_available(launcher_panel_find("game"), nullptr));
    EXPECT_TRUE(launcher_panel_available(launcher_panel_find("game"), m.get()));
    EXPECT_FALSE(launcher_panel_available(nullptr, m.get()));
    EXPECT_FALSE(launcher_panel_available(launcher_panel_find("system"), m.get()));
    m->bios_applies = true;
    EXPECT_TRUE(launcher_panel_available(launcher_panel_find("system"), m.get()));
    m->bios_built_in = true;  // the chosen BIOS is the build's own
    EXPECT_FALSE(launcher_panel_available(launcher_panel_find("system"), m.get()));
    EXPECT_EQ(find_composed(kSystemProfilePsx.settings_panels, "system", m.get()), nullptr)
        << "the settings page takes no system panel for the built-in BIOS";
    m->bios_built_in = false;
    EXPECT_EQ(find_composed(kSystemProfilePsx.settings_panels, "system", m.get()), launcher_panel_find("system"));
    EXPECT_STREQ(launcher_backend_name(), "Dear ImGui");
}

TEST(LauncherPanels, AssetPathsResolveAgainstTheAssetsFolder) {
    TempDir dir;
    std::filesystem::create_directories(dir / "game" / "assets" / "img");
    const std::string game = (dir / "game").string();
    AssetsFolder folder(game + "/assets");
    EXPECT_EQ(asset("assets/img/boxart.tga"), game + "/assets/img/boxart.tga");
    EXPECT_EQ(asset("bios\\x.bin"), game + "/bios/x.bin");
    EXPECT_EQ(asset("C:\\shaders\\crt.pfx"), "C:/shaders/crt.pfx");
    EXPECT_EQ(asset("/abs/crt.pfx"), "/abs/crt.pfx");
    {
        AssetsFolder base(game);  // a base folder holding "assets" resolves into it
        EXPECT_EQ(asset("assets/img/a.tga"), game + "/assets/img/a.tga");
    }
}

// The assets folder is the host's path on this system, where a backslash is
// a file-name byte: it is joined as it stands, only the asked path's own
// backslashes become slashes.
TEST(LauncherPanels, TheAssetsFolderIsJoinedAsItStands) {
    TempDir dir;
    const std::string game = (dir / "my\\game").string();
    std::filesystem::create_directories(std::filesystem::path(game) / "assets" / "img");
    AssetsFolder folder(game + "/assets");
    EXPECT_EQ(asset("assets/img/boxart.tga"), game + "/assets/img/boxart.tga");
    EXPECT_EQ(asset("bios\\x.bin"), game + "/bios/x.bin");
}

// Without an assets folder an asset lies in the program's folder, named as
// this system names it: a backslash in the folder's name stays.
TEST(LauncherPanels, WithoutAnAssetsFolderAssetsLieInTheProgramsFolderAsItStands) {
    TempDir dir;
    const std::string program = (dir / "my\\game").string();
    std::filesystem::create_directories(program);
    launcher_setup_files_set_program_folder(program.c_str());
    const std::string img = asset("img\\boxart.tga");
    const std::string abs = asset("/abs/crt.pfx");
    launcher_setup_files_set_program_folder(nullptr);
    EXPECT_EQ(img, program + "/img/boxart.tga");
    EXPECT_EQ(abs, "/abs/crt.pfx");
}

TEST(LauncherPanels, ShaderPathMatchesTheSameFile) {
    TempDir dir;
    std::filesystem::create_directories(dir / "assets" / "shaders");
    write_file(dir / "assets" / "shaders" / "crt.pfx", "pfx 1\n");
    AssetsFolder folder((dir / "assets").string());
    const std::string stored = (dir / "assets" / "shaders" / ".." / "shaders" / "crt.pfx").string();
    EXPECT_TRUE(shader_path_matches(stored.c_str(), "assets/shaders/crt.pfx"));
    EXPECT_TRUE(shader_path_matches(stored.c_str(), (dir / "assets" / "shaders" / "crt.pfx").string().c_str()));
    EXPECT_FALSE(shader_path_matches(stored.c_str(), ""));
    EXPECT_FALSE(shader_path_matches(stored.c_str(), "assets/shaders/missing.pfx"));
    EXPECT_FALSE(shader_path_matches(nullptr, "assets/shaders/crt.pfx"));
}
