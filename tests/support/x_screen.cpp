#include "support/x_screen.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/video/image_files.h"
#include "support/wait.h"

namespace Tamarind::test {

namespace {

// The number after "label:" on the line that holds it, or -1.
int field_of(const std::string& text, const std::string& label) {
    const size_t at = text.find(label);
    if (at == std::string::npos) return -1;
    return std::atoi(text.c_str() + at + label.size());
}

}  // namespace

uint32_t ScreenShot::rgb(int x, int y) const {
    if (x < 0 || y < 0 || x >= w || y >= h) return 0;
    const size_t at = (size_t(y) * size_t(w) + size_t(x)) * 4;
    return uint32_t(rgba[at]) << 16 | uint32_t(rgba[at + 1]) << 8 | rgba[at + 2];
}

PrivateXScreen::PrivateXScreen(int width, int height) : width_(width), height_(height) {
    platform::ProcessOptions options;
    options.environment = std::vector<std::string>{"PATH=/usr/bin:/bin"};
    options.cancel = &stop_;
    options.timeout = std::chrono::minutes(20);
    options.on_stream_output = [this](int stream, const char* data, size_t size) {
        if (stream != 1) return;
        std::lock_guard<std::mutex> hold(lock_);
        server_out_.append(data, size);
    };
    // -displayfd: the server takes the first free display and writes its
    // number once it accepts clients. -noreset: when its last client leaves
    // (a dialog closing before the game's window opens) the server must not
    // reset, or the next window is refused ("x11 not available").
    const std::vector<std::string> argv{"Xvfb", "-displayfd", "1", "-screen", "0",
                                        std::to_string(width) + "x" + std::to_string(height) + "x24",
                                        "-nolisten", "tcp", "-noreset"};
    server_ = std::async(std::launch::async, [argv, options] { return platform::run_process(argv, options); });
    const bool ready = wait_until(
        [this] {
            std::lock_guard<std::mutex> hold(lock_);
            return server_out_.find('\n') != std::string::npos ||
                   server_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
        },
        120.0, std::chrono::milliseconds(20));
    std::lock_guard<std::mutex> hold(lock_);
    if (!ready || server_out_.find('\n') == std::string::npos) {
        error_ = "Xvfb did not start";
        return;
    }
    display_ = ":" + server_out_.substr(0, server_out_.find('\n'));
}

PrivateXScreen::~PrivateXScreen() {
    stop_ = true;
    if (manager_.valid()) manager_.wait();
    if (server_.valid()) server_.wait();
}

bool PrivateXScreen::start_window_manager(const std::string& program) {
    if (!error_.empty() || manager_.valid()) return false;
    platform::ProcessOptions options;
    options.environment = std::vector<std::string>{"PATH=/usr/bin:/bin", display_env(), "HOME=/nonexistent"};
    options.cancel = &stop_;
    options.timeout = std::chrono::minutes(20);
    const std::vector<std::string> argv{program};
    manager_name_ = program;
    manager_ = std::async(std::launch::async, [argv, options] { return platform::run_process(argv, options); });
    // A window manager that follows the desktop conventions names itself on
    // the root window once it manages the screen.
    return wait_until(
        [this] {
            if (manager_.wait_for(std::chrono::seconds(0)) == std::future_status::ready) return true;
            const platform::ProcessResult r = tool({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"});
            return r.succeeded() && r.out.find("window id") != std::string::npos;
        },
        120.0, std::chrono::milliseconds(50)) &&
           manager_.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
}

bool PrivateXScreen::hold_window_manager(bool held) const {
    if (!manager_.valid() || manager_.wait_for(std::chrono::seconds(0)) == std::future_status::ready) return false;
    // The manager is a child of this process with the program's name.
    bool found = false;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string pid = entry.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        // pid (name) state ppid ...
        const size_t open = line.find('('), close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close < open) continue;
        const std::string name = line.substr(open + 1, close - open - 1);
        std::istringstream rest(line.substr(close + 1));
        std::string state;
        long ppid = 0;
        if (!(rest >> state >> ppid) || ppid != long(getpid()) || name != manager_name_.substr(0, 15)) continue;
        found = kill(pid_t(std::stol(pid)), held ? SIGSTOP : SIGCONT) == 0 || found;
    }
    return found;
}

platform::ProcessResult PrivateXScreen::tool(const std::vector<std::string>& argv) const {
    platform::ProcessOptions options;
    options.environment = std::vector<std::string>{"PATH=/usr/bin:/bin", display_env()};
    options.timeout = std::chrono::minutes(2);
    return platform::run_process(argv, options);
}

std::string PrivateXScreen::find_window(const std::string& title) const {
    // A window that closes while the search walks the tree (the dialog just
    // answered) ends the search with an X error: that search is made again.
    for (int attempt = 0; attempt < 20; ++attempt) {
        const platform::ProcessResult r =
            tool({"xdotool", "search", "--sync", "--onlyvisible", "--name", "^" + title + "$"});
        if (r.succeeded()) return r.out.substr(0, r.out.find('\n'));
        if (r.end != platform::ProcessEnd::exited) break;
    }
    return {};
}

bool PrivateXScreen::window_box(const std::string& window, WindowBox* box) const {
    const platform::ProcessResult r = tool({"xwininfo", "-id", window});
    if (!r.succeeded()) return false;
    box->x = field_of(r.out, "Absolute upper-left X:");
    box->y = field_of(r.out, "Absolute upper-left Y:");
    box->w = field_of(r.out, "Width:");
    box->h = field_of(r.out, "Height:");
    return box->w > 0 && box->h > 0;
}

bool PrivateXScreen::resize(const std::string& window, int w, int h) const {
    return tool({"xdotool", "windowsize", window, std::to_string(w), std::to_string(h)}).succeeded();
}

bool PrivateXScreen::type(const std::string& window, const std::string& keys) const {
    std::vector<std::string> argv{"xdotool", "windowfocus", "--sync", window, "key"};
    std::istringstream in(keys);
    for (std::string key; in >> key;) argv.push_back(key);
    return tool(argv).succeeded();
}

bool PrivateXScreen::screenshot(ScreenShot* shot) const {
    const platform::ProcessResult r = tool({"import", "-window", "root", "png:-"});
    if (!r.succeeded()) return false;
    return image_decode_rgba(reinterpret_cast<const uint8_t*>(r.out.data()), r.out.size(), shot->rgba, shot->w,
                             shot->h);
}

}  // namespace Tamarind::test
