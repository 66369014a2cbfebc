// The sound processor as a game's sound driver reaches it in the running
// program: a guest program on a made disc writes a looping sample block into
// sound RAM through the transfer FIFO and keys a voice on; the voice's first
// decode raises the sound-RAM interrupt on the block, and the capture's WAV
// holds the voice's sound.
#include "support/game_process.h"
#include "support/native_boot_disc.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

TEST(SoundProcessorRun, AGuestVoiceRaisesTheSoundRamInterruptAndIsHeardInTheCapture) {
    Tamarind::test::TempDir dir;
    Tamarind::test::install_test_game_folder(dir.path());
    const fs::path wav = dir.path() / "sound.wav";
    const Tamarind::test::GameRun r = Tamarind::test::run_game_program(
        dir.path(), {"--headless", "--disc", Tamarind::test::native_boot_disc("spu").cue.string(), "--capture-wav",
                     wav.string()});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("spu: irq 1 endx 1\n"), std::string::npos) << r.out << r.err;
    EXPECT_NE(r.out.find("spu: played\n"), std::string::npos) << r.out;

    std::ifstream in(wav, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 44u) << r.out;
    ASSERT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
    // Loud frames: the square wave at full volume swings far from zero.
    size_t loud = 0;
    for (size_t at = 44; at + 1 < bytes.size(); at += 2) {
        const int16_t s = static_cast<int16_t>(bytes[at] | bytes[at + 1] << 8);
        loud += std::abs(s) > 4000;
    }
    EXPECT_GT(loud, 1000u) << "samples " << (bytes.size() - 44) / 2;
}

}  // namespace
