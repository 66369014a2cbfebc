#include "support/game_process.h"

#include "config/game_toml_fixture.h"
#include "platform/process.h"
#include "platform/socket.h"
#include "support/bios_image.h"
#include "support/native_boot_disc.h"
#include "support/temp_dir.h"
#include "support/wait.h"

#include <cstdlib>

namespace fs = std::filesystem;

namespace Tamarind::test {

fs::path install_game_program(const fs::path& dir) {
    const fs::path exe = dir / "Ruckus_Zovirarodu";
    std::error_code ec;
    if (fs::exists(exe, ec)) return exe;
    fs::create_hard_link(TAMARIND_GAME_EXE, exe, ec);
    if (ec) fs::copy_file(TAMARIND_GAME_EXE, exe);
    if (!fs::exists(dir / ".gitignore", ec)) write_file(dir / ".gitignore", "");
    return exe;
}

void install_test_game_folder(const fs::path& dir, const std::string& game_toml_tail) {
    const std::vector<uint8_t> rom = synthetic_bios_image(25);
    fs::create_directories(dir / "bios");
    write_file(dir / "bios/test.bin", std::string(rom.begin(), rom.end()));
    write_file(dir / "bios.toml", "[program]\nname = \"Test BIOS\"\nrom = \"bios/test.bin\"\n"
                                  "load_address = \"0xBFC00000\"\ntext_size = \"0x80000\"\n"
                                  "[program.image]\nsha256 = \"" +
                                      sha256_hex(rom) + "\"\n[recompiler]\nseeds = \"seeds.toml\"\n");
    write_file(dir / "game.toml", minimal_game("", "bios_config = \"bios.toml\"", game_toml_tail));
    install_game_program(dir);
}

namespace {

// How the tests start the program: in dir, with a controlled environment.
platform::ProcessOptions game_options(const fs::path& dir, const std::vector<std::string>& extra_env) {
    platform::ProcessOptions options;
    options.working_dir = dir;
    options.environment = std::vector<std::string>{"PATH=/usr/bin:/bin", "HOME=" + dir.string(), "LC_ALL=C.UTF-8",
                                                   "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};
    // A sanitized build's program keeps the run's sanitizer settings (its
    // suppressions of system-library leaks among them).
    for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"}) {
        if (const char* v = std::getenv(name)) options.environment->push_back(std::string(name) + "=" + v);
    }
    for (const std::string& e : extra_env) {
        const std::string name = e.substr(0, e.find('=') + 1);
        bool replaced = false;
        for (std::string& have : *options.environment) {
            if (have.rfind(name, 0) == 0) {
                have = e;
                replaced = true;
            }
        }
        if (!replaced) options.environment->push_back(e);
    }
    return options;
}

std::vector<std::string> game_argv(const fs::path& dir, const std::vector<std::string>& args) {
    std::vector<std::string> argv{install_game_program(dir).string()};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

// The program's command line, after the wrapper's when there is one.
std::vector<std::string> wrapped_game_argv(const fs::path& dir, const std::vector<std::string>& args,
                                           const std::vector<std::string>& wrapper) {
    std::vector<std::string> argv = wrapper;
    for (std::string& a : game_argv(dir, args)) argv.push_back(std::move(a));
    return argv;
}

}  // namespace

GameRun run_game_program(const fs::path& dir, const std::vector<std::string>& args,
                         const std::vector<std::string>& extra_env, const std::vector<std::string>& wrapper) {
    platform::ProcessOptions options = game_options(dir, extra_env);
    options.timeout = std::chrono::minutes(3);
    const platform::ProcessResult p = platform::run_process(wrapped_game_argv(dir, args, wrapper), options);
    GameRun r;
    r.status = p.exit_code;
    r.out = p.out;
    r.err = p.end == platform::ProcessEnd::failed ? p.error_text : p.err;
    if (p.end != platform::ProcessEnd::exited) r.err += "\n(" + platform::describe(p) + ")";
    r.report = read_file(dir / "psx_last_run_report.json");
    return r;
}

GameRun run_one_frame(const fs::path& dir, const fs::path& disc) {
    const fs::path chosen = disc.empty() ? native_boot_disc("hello", {"FOREVER"}).cue : disc;
    return run_game_program(dir, {"--headless", "--disc", chosen.string(), "--exit-at-frame", "1"});
}

GameRun run_test_program(const fs::path& dir, const std::string& program, const std::vector<std::string>& extra_args) {
    install_test_game_folder(dir);
    std::vector<std::string> args{"--headless", "--disc", native_boot_disc(program).cue.string()};
    args.insert(args.end(), extra_args.begin(), extra_args.end());
    return run_game_program(dir, args);
}

std::vector<std::string> x_display_env() {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return {};
    std::vector<std::string> env{"SDL_VIDEODRIVER=x11", std::string("DISPLAY=") + display};
    // An X server started with access control (as the test command's Xvfb
    // is) admits only holders of its cookie.
    if (const char* xauth = std::getenv("XAUTHORITY"); xauth && *xauth) env.push_back(std::string("XAUTHORITY=") + xauth);
    return env;
}

std::string game_debug_request(uint16_t port, const std::string& line) {
    platform::SocketHandle s = platform::kInvalidSocket;
    wait_until(
        [&] {
            s = platform::tcp_connect_loopback(port, 60000);
            return s != platform::kInvalidSocket;
        },
        120.0, std::chrono::milliseconds(20));
    if (s == platform::kInvalidSocket) return {};
    const std::string bytes = line + "\n";
    platform::socket_send_all(s, bytes.data(), bytes.size(), 1 << 20, 2000, 5000, nullptr, nullptr);
    std::string reply;
    char buffer[65536];
    while (reply.find('\n') == std::string::npos) {
        const long n = platform::socket_receive(s, buffer, sizeof buffer);
        if (n <= 0) break;
        reply.append(buffer, static_cast<size_t>(n));
    }
    platform::socket_close(s);
    return reply.substr(0, reply.find('\n'));
}

RunningGame::RunningGame(const fs::path& dir, const std::vector<std::string>& args,
                         const std::vector<std::string>& extra_env, const std::vector<std::string>& wrapper) {
    platform::ProcessOptions options = game_options(dir, extra_env);
    // Long enough for any test; a test that stops it earlier kills it.
    options.timeout = std::chrono::minutes(10);
    options.cancel = &cancel_;
    options.on_output = [this](const char* data, size_t size) {
        std::lock_guard<std::mutex> hold(lock_);
        output_.append(data, size);
    };
    run_ = std::async(std::launch::async, [argv = wrapped_game_argv(dir, args, wrapper), options] {
        return platform::run_process(argv, options);
    });
}

RunningGame::~RunningGame() { stop(); }

std::string RunningGame::output() const {
    std::lock_guard<std::mutex> hold(lock_);
    return output_;
}

bool RunningGame::ended_within(double seconds) {
    return stopped_ || run_.wait_for(std::chrono::duration<double>(seconds)) == std::future_status::ready;
}

platform::ProcessResult RunningGame::stop() {
    if (!stopped_) {
        cancel_ = true;
        result_ = run_.get();
        stopped_ = true;
    }
    return result_;
}

std::string refusal_json_of(const std::string& report) {
    const std::string key = "\"start_refused\": ";
    size_t b = report.find(key);
    if (b == std::string::npos) return "(no report)";
    b += key.size();
    size_t e = report.find(",\n  \"launcher_status\"", b);
    return report.substr(b, e == std::string::npos ? std::string::npos : e - b);
}

std::string json_text(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '\n') out += "\\n";
        else if (c == '"') out += "\\\"";
        else out += c;
    }
    return out + "\"";
}

std::string refusal_record(const std::string& kind, const std::string& title, const std::string& message) {
    return "{\"kind\": " + json_text(kind) + ", \"title\": " + json_text(title) + ", \"message\": " +
           json_text(message) + "}";
}

}  // namespace Tamarind::test
