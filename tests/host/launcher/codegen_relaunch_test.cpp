// The relaunch after a generate or rebuild asks the launcher what to start;
// without an answer it fails with the host's message instead of starting
// anything.
#include "host/launcher/launcher_run.h"

#include <gtest/gtest.h>

#include <string>

#include "codegen/rebuild.h"

namespace {

TEST(CodegenRelaunch, WithoutALauncherAnswerNothingStarts) {
    g_relaunch_is_helper = 0;
    testing::internal::CaptureStderr();
    EXPECT_EQ(psx_game_codegen_relaunch_or_exit("/games/disc.cue"), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "tamarind-codegen: relaunch requested but no path\n");
}

}  // namespace
