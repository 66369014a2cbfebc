#include "host/startup/mod_plugin_audit.h"

#include <gtest/gtest.h>

namespace {

TEST(ModPluginAudit, WithoutFolderFails) {
    char prog[] = "game", opt[] = "--audit-mod-plugins", other[] = "--headless";
    char* argv[] = {prog, opt, other};
    testing::internal::CaptureStdout();
    EXPECT_EQ(run_mod_plugin_audit(3, argv, 1), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "mod plugin audit: 0 manifest(s), 0 declared id(s), 0 registered id(s)\nmod plugin audit: FAIL\n");
}

TEST(ModPluginAudit, ReportsAFolderThatIsNotADirectory) {
    char prog[] = "game", opt[] = "--audit-mod-plugins", folder[] = "/nonexistent-folder-for-audit";
    char* argv[] = {prog, opt, folder};
    testing::internal::CaptureStdout();
    EXPECT_EQ(run_mod_plugin_audit(3, argv, 1), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "mod plugin audit: 0 manifest(s), 0 declared id(s), 0 registered id(s)\n"
              "  manifest error: /nonexistent-folder-for-audit: not a directory\nmod plugin audit: FAIL\n");
}

}  // namespace
