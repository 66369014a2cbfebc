// The sound processor as a game's sound driver reaches it in the running
// program: a guest program on a made disc writes a looping sample block into
// sound RAM through the transfer FIFO and keys a voice on; the voice's first
// decode raises the sound-RAM interrupt on the block, and the capture's WAV
// holds the voice's sound. With the player's enhanced-audio setting the float
// shadow mix is on from the start and, once its verifier has passed it,
// carries the sound.
#include "platform/socket.h"
#include "support/game_process.h"
#include "support/native_boot_disc.h"
#include "support/temp_dir.h"
#include "support/wait.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

TEST(SoundProcessorRun, AGuestVoiceRaisesTheSoundRamInterruptAndIsHeardInTheCapture) {
    Tamarind::test::TempDir dir;
    const fs::path wav = dir.path() / "sound.wav";
    const Tamarind::test::GameRun r = Tamarind::test::run_test_program(dir.path(), "spu", {"--capture-wav", wav.string()});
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

// The verifier's state as the debug server shows it; a null object until
// the server answers.
nlohmann::json shadow_state(uint16_t port) {
    const std::string reply = Tamarind::test::game_debug_request(port, R"({"cmd":"display_timing","id":1})");
    return nlohmann::json::parse(reply, nullptr, false);
}

class EnhancedAudioSetting : public testing::TestWithParam<bool> {};

TEST_P(EnhancedAudioSetting, DecidesWhetherTheVerifiedShadowMixCarriesTheVoice) {
    const bool on = GetParam();
    Tamarind::test::TempDir dir;
    Tamarind::test::install_test_game_folder(dir.path());
    std::ofstream(dir.path() / "settings.toml") << "[audio]\nspu_hq = " << (on ? "true" : "false") << "\n";
    const uint16_t port = Tamarind::platform::tcp_free_loopback_port();
    Tamarind::test::RunningGame game(dir.path(),
                                     {"--headless", "--disc",
                                      Tamarind::test::native_boot_disc("spu", {"FOREVER"}).cue.string(),
                                      "--debug-port", std::to_string(port)},
                                     {"PSX_DEBUG_SERVER=1"});
    nlohmann::json state;
    if (on) {
        // A window of the square wave is 65,536 frames; the first good one
        // lets the shadow take over.
        EXPECT_TRUE(Tamarind::test::wait_until([&] {
            state = shadow_state(port);
            return state.is_object() && state.value("spu_hq_proven", 0) == 1;
        })) << state.dump() << game.output();
        EXPECT_EQ(state.value("spu_hq_enabled", 0), 1) << state.dump();
        EXPECT_EQ(state.value("spu_hq_reverts", -1), 0) << state.dump();
    } else {
        // Well past a verifier window: the shadow never ran.
        EXPECT_TRUE(Tamarind::test::wait_until([&] { return game.output().find("spu: played\n") != std::string::npos; }))
            << game.output();
        state = shadow_state(port);
        EXPECT_EQ(state.value("spu_hq_enabled", -1), 0) << state.dump();
        EXPECT_EQ(state.value("spu_hq_proven", -1), 0) << state.dump();
    }
    EXPECT_NE(game.output().find("spu: irq 1 endx 1\n"), std::string::npos) << game.output();
    const bool announced = game.output().find("tamarind: SPU float-shadow enabled (verified-enhancement)\n") !=
                           std::string::npos;
    EXPECT_EQ(announced, on) << game.output();
}

INSTANTIATE_TEST_SUITE_P(SoundProcessorRun, EnhancedAudioSetting, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "On" : "Off"; });

}  // namespace
