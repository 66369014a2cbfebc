// The program's own disc check, started as a player's launcher starts it,
// judges a CHD against the game configuration's disc check value.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "disc_fixture.h"
#include "runtime/disc/digest.h"
#include "support/game_process.h"

namespace {

using namespace Tamarind::disc_test;

std::string hex8(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", v);
    return text;
}

// The check value of a CHD is taken over its 2352-byte frames: for one made
// from a 2048-byte image, each sector's data followed by zeros. The ISO file's
// own CRC is not the CHD's, and earns a warning.
TEST(DiscCheckRun, ChdIsJudgedByItsWholeImageCheckValue) {
    Tamarind::test::TempDir dir;
    const GameDisc disc = make_game_disc(dir.path() / "made");
    const fs::path chd = make_chd(disc.iso, dir.path() / "game.chd", "cdzl");
    ASSERT_FALSE(chd.empty());
    const std::vector<uint8_t> cooked = read_bytes(disc.iso);
    const std::vector<uint8_t> framed = chd_frames_of_cooked(cooked);
    const struct {
        uint32_t disc_crc;
        const char* verdict;
        int status;
    } cases[] = {
        {crc32_compute(framed.data(), framed.size()), " verdict=1 ", 0},
        {crc32_compute(cooked.data(), cooked.size()), " verdict=2 ", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(hex8(c.disc_crc));
        const fs::path game = dir.path() / ("game_" + hex8(c.disc_crc));
        Tamarind::test::install_test_game_folder(game);
        std::string toml = Tamarind::test::read_file(game / "game.toml");
        toml.replace(toml.find("[game]\n"), 7, "[game]\ndisc_crc = \"" + hex8(c.disc_crc) + "\"\n");
        Tamarind::test::write_file(game / "game.toml", toml);
        const Tamarind::test::GameRun run =
            Tamarind::test::run_game_program(game, {"--launcher-disc-check", "--disc", chd.string()});
        EXPECT_EQ(run.status, c.status) << run.out << run.err;
        EXPECT_NE(run.out.find(" serial=SLUS-99999 "), std::string::npos)
            << run.out << run.err;
        EXPECT_NE(run.out.find(c.verdict), std::string::npos) << run.out;
        EXPECT_NE(run.out.find(" crc_required=1 "), std::string::npos) << run.out;
    }
}

}  // namespace
