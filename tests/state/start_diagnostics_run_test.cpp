// The Start-button diagnostics in the running program: a switch set in the
// environment is read once and announced once, however often the run asks.
#include "support/game_process.h"
#include "support/native_boot_disc.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

size_t count_of(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(StartDiagnosticsRun, TheConsumerSwitchIsAnnouncedOnceInARun) {
    Tamarind::test::TempDir dir;
    Tamarind::test::install_test_game_folder(dir.path());
    const std::string disc = Tamarind::test::native_boot_disc("hello", {"FOREVER"}).cue.string();
    const Tamarind::test::GameRun r = Tamarind::test::run_game_program(
        dir.path(), {"--headless", "--disc", disc, "--exit-at-frame", "5"}, {"PSX_START_CONSUMER=1"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(count_of(r.err, "tamarind: start-consumer ON (PSX_START_CONSUMER=1 \xE2\x80\x94 per-sim Start bit at SIO "
                              "apply; hold Start offline + online; compare game-visible timelines)\n"),
              1u)
        << r.err;
    // A value other than exactly "1" is off: nothing is announced.
    const Tamarind::test::GameRun off = Tamarind::test::run_game_program(
        dir.path(), {"--headless", "--disc", disc, "--exit-at-frame", "5"}, {"PSX_START_CONSUMER=1 "});
    EXPECT_EQ(off.status, 0) << off.out << off.err;
    EXPECT_EQ(off.err.find("start-consumer"), std::string::npos) << off.err;
}

}  // namespace
