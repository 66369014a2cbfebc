// The display ring of a windowed OpenGL run holds what the renderer drew:
// the real program on an X screen of the test's own draws the still picture
// with GPU fills (which the CPU copy of VRAM does not get), and the ring's
// newest slot, read through the debug server, holds the picture's words.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/socket.h"
#include "support/game_process.h"
#include "support/native_boot_disc.h"
#include "support/temp_dir.h"
#include "support/tools.h"
#include "support/wait.h"
#include "support/x_screen.h"

namespace {

using json = nlohmann::json;

TEST(DisplayRingWindowed, HoldsTheOpenGLPicture) {
    for (const char* tool : {"Xvfb", "xdotool"}) {
        ASSERT_TRUE(Tamarind::test::have_tool(tool)) << tool << " is missing (scripts/setup.sh installs it)";
    }
    Tamarind::test::PrivateXScreen screen(1024, 768);
    ASSERT_EQ(screen.error(), "");
    Tamarind::test::TempDir dir;
    Tamarind::test::install_test_game_folder(dir.path());
    const uint16_t port = Tamarind::platform::tcp_free_loopback_port();
    Tamarind::test::RunningGame game(
        dir.path(),
        {"--no-launcher", "--renderer", "opengl", "--disc", Tamarind::test::native_boot_disc("still").cue.string(),
         "--window-title", "Ring Test", "--debug-port", std::to_string(port)},
        {"SDL_VIDEODRIVER=x11", screen.display_env(), "PSX_DEBUG_SERVER=1"});
    ASSERT_TRUE(Tamarind::test::wait_until([&] { return game.output().find("still: drawn\n") != std::string::npos; },
                                           120.0, std::chrono::milliseconds(20)))
        << game.output();
    ASSERT_FALSE(screen.find_window("Ring Test").empty()) << game.output();
    // A frame recorded after the picture was drawn.
    auto newest = [&] {
        const json stats = json::parse(
            Tamarind::test::game_debug_request(port, R"({"id":1,"cmd":"display_ring_stats"})"), nullptr, false);
        return stats.is_object() && stats.value("ok", false) ? stats.value("newest_frame", 0ull) : 0ull;
    };
    const unsigned long long drawn = newest();
    unsigned long long frame = 0;
    ASSERT_TRUE(Tamarind::test::wait_until([&] { return (frame = newest()) > drawn; }, 120.0,
                                           std::chrono::milliseconds(50)));
    const json aux = json::parse(Tamarind::test::game_debug_request(
        port, R"({"id":2,"cmd":"display_ring_aux","frame":)" + std::to_string(frame) + R"(,"path":"ring.raw"})"));
    ASSERT_EQ(aux["ok"], true) << aux.dump();
    std::ifstream raw(dir.path() / "ring.raw", std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(raw)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), 1024u * 512u * 2u);
    auto word = [&](int x, int y) {
        const size_t at = (static_cast<size_t>(y) * 1024 + static_cast<size_t>(x)) * 2;
        return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
    };
    EXPECT_EQ(word(160, 120), 0x001F) << "the red field";
    EXPECT_EQ(word(10, 10), 0x03E0) << "the green square";
    EXPECT_EQ(word(300, 220), 0x7C00) << "the blue square";
}

}  // namespace
