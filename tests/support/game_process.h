// The game executable started as a player would: in a private folder beside a
// private copy (hard link) of the program, with a controlled environment, and
// its refusal record read back from the diagnostics report.
#pragma once

#include <atomic>
#include <filesystem>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "platform/process.h"

namespace Tamarind::test {

struct GameRun {
    int status = -1;
    std::string out;
    std::string err;
    std::string report;  // psx_last_run_report.json
};

// The program hard-linked (or copied) into dir, so that "beside the program"
// is dir; a marker file keeps file searches from climbing out of it.
std::filesystem::path install_game_program(const std::filesystem::path& dir);

// A program folder as a player's install holds it: game.toml, the BIOS
// profile that names a synthetic test image as the built-in BIOS's image,
// that image, and the program. game_toml_tail is appended to game.toml.
void install_test_game_folder(const std::filesystem::path& dir, const std::string& game_toml_tail = "");

// Runs the program in dir (working folder dir, no window system unless the
// environment names one) and waits for it; a wrapper (a command and its
// arguments, as "setpriv ... --") starts it when given.
GameRun run_game_program(const std::filesystem::path& dir, const std::vector<std::string>& args,
                         const std::vector<std::string>& extra_env = {},
                         const std::vector<std::string>& wrapper = {});

// One headless frame of the program in dir on the disc, by default the
// native-boot test disc that runs for ever.
GameRun run_one_frame(const std::filesystem::path& dir, const std::filesystem::path& disc = {});

// A test game folder made in dir, and the program there run headless to its
// end on the made disc of a native-boot test program ("hello", "sio", ...),
// with the extra arguments after the disc.
GameRun run_test_program(const std::filesystem::path& dir, const std::string& program,
                         const std::vector<std::string>& extra_args = {});

// The program in dir started on a thread of the test, as run_game_program
// starts it, and left running: its output is read while it runs, and it is
// ended (with everything it started) when the test stops it or goes.
class RunningGame {
public:
    RunningGame(const std::filesystem::path& dir, const std::vector<std::string>& args,
                const std::vector<std::string>& extra_env = {}, const std::vector<std::string>& wrapper = {});
    ~RunningGame();
    RunningGame(const RunningGame&) = delete;
    RunningGame& operator=(const RunningGame&) = delete;
    // Standard output and standard error so far, in arrival order.
    std::string output() const;
    // Waits until the program has ended by itself (false after `seconds`).
    bool ended_within(double seconds);
    // Ends the program and answers how it ended.
    platform::ProcessResult stop();

private:
    std::atomic<bool> cancel_{false};
    mutable std::mutex lock_;
    std::string output_;
    std::future<platform::ProcessResult> run_;
    bool stopped_ = false;
    platform::ProcessResult result_;
};

// The environment that lets the program open windows on the test's X server
// (the test command's Xvfb): SDL's X driver, DISPLAY and the server's cookie.
// Empty when the test runs without an X server.
std::vector<std::string> x_display_env();

// One request line to the debug server of a program started with
// "--debug-port port" and PSX_DEBUG_SERVER=1: waits (long deadline) until the
// server takes connections, sends the line and answers the reply's first
// line, empty when none came.
std::string game_debug_request(uint16_t port, const std::string& line);

// The "start_refused" member of a diagnostics report, as written.
std::string refusal_json_of(const std::string& report);

// A JSON string literal as the refusal writer makes it.
std::string json_text(const std::string& s);

// A refusal record as JSON.
std::string refusal_record(const std::string& kind, const std::string& title, const std::string& message);

}  // namespace Tamarind::test
