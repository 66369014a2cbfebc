#include "host/startup/mod_plugin_audit.h"

#include "mods/mod_builtin.h"
#include "mods/mod_plugin_registry.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Each case starts from an empty registry, without the program's builtin
// mods, and leaves them registered again.
class ModPluginAudit : public ::testing::Test {
protected:
    void SetUp() override { TamarindV4::mod_clear_plugins_for_tests(); }
    void TearDown() override {
        TamarindV4::mod_clear_plugins_for_tests();
        TamarindV4::mod_register_builtin_plugins();
    }
};

TEST_F(ModPluginAudit, WithoutFolderFails) {
    char prog[] = "game", opt[] = "--audit-mod-plugins", other[] = "--headless";
    char* argv[] = {prog, opt, other};
    testing::internal::CaptureStdout();
    EXPECT_EQ(run_mod_plugin_audit(3, argv, 1), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "mod plugin audit: 0 manifest(s), 0 declared id(s), 0 registered id(s)\nmod plugin audit: FAIL\n");
}

TEST_F(ModPluginAudit, ReportsAFolderThatIsNotADirectory) {
    char prog[] = "game", opt[] = "--audit-mod-plugins", folder[] = "/nonexistent-folder-for-audit";
    char* argv[] = {prog, opt, folder};
    testing::internal::CaptureStdout();
    EXPECT_EQ(run_mod_plugin_audit(3, argv, 1), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "mod plugin audit: 0 manifest(s), 0 declared id(s), 0 registered id(s)\n"
              "  manifest error: /nonexistent-folder-for-audit: not a directory\nmod plugin audit: FAIL\n");
}

void audited_vblank() {}

TEST_F(ModPluginAudit, NamesRegisteredIdsNoManifestDeclares) {
    ASSERT_EQ(TamarindV4::mod_register_vblank_plugin("audit.declared", audited_vblank), 1);
    ASSERT_EQ(TamarindV4::mod_register_vblank_plugin("audit.forgotten", audited_vblank), 1);
    Tamarind::test::TempDir dir;
    std::filesystem::create_directories(dir / "pkg");
    Tamarind::test::write_file(dir / "pkg" / "manifest.toml",
                               "format_version = 5\nid = \"p\"\nversion = \"1.0.0\"\nname = \"P\"\n[[target]]\n"
                               "game_id = \"*\"\n[[feature]]\nid = \"f\"\nname = \"F\"\n[[plugin]]\nfeature = \"f\"\n"
                               "id = \"audit.declared\"\n");
    std::string folder = dir.path().string();
    char prog[] = "game", opt[] = "--audit-mod-plugins";
    char* argv[] = {prog, opt, folder.data()};
    testing::internal::CaptureStdout();
    EXPECT_EQ(run_mod_plugin_audit(3, argv, 1), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "mod plugin audit: 1 manifest(s), 1 declared id(s), 2 registered id(s)\n"
              "  UNDECLARED (can never run): audit.forgotten\nmod plugin audit: FAIL\n");
}

}  // namespace
