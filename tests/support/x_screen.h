// An X screen of a test's own (an Xvfb that picks a free display itself), so
// that what a window shows is not covered by the windows of tests running
// beside it, and what a player does and sees there: find a window by its
// title, read where it is, resize it, type keys into it, and take a picture
// of the whole screen. The tools (Xvfb, xdotool, xwininfo, ImageMagick's
// import) run from argument vectors.
#pragma once

#include <atomic>
#include <cstdint>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "platform/process.h"

namespace Tamarind::test {

struct WindowBox {
    int x = 0, y = 0, w = 0, h = 0;
};

struct ScreenShot {
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;
    // The pixel at (x, y), 0 outside the picture.
    uint32_t rgb(int x, int y) const;
};

class PrivateXScreen {
public:
    // A 24-bit screen of width x height pixels.
    PrivateXScreen(int width, int height);
    ~PrivateXScreen();
    PrivateXScreen(const PrivateXScreen&) = delete;
    PrivateXScreen& operator=(const PrivateXScreen&) = delete;

    // Empty once the server answers, else why it does not.
    const std::string& error() const { return error_; }
    // "DISPLAY=:N", for a program to be started on this screen.
    std::string display_env() const { return "DISPLAY=" + display_; }
    int width() const { return width_; }
    int height() const { return height_; }

    // The window with this title once it is mapped (waits for it); empty
    // when none appears.
    std::string find_window(const std::string& title) const;
    bool window_box(const std::string& window, WindowBox* box) const;
    bool resize(const std::string& window, int w, int h) const;
    // Gives the window the keyboard and types the keys, in order (xdotool
    // names between blanks, as "alt+Return Down").
    bool type(const std::string& window, const std::string& keys) const;
    bool screenshot(ScreenShot* shot) const;
    // Starts a window manager (a program name) on the screen and waits
    // until it manages it; false when it does not. It ends with the screen.
    bool start_window_manager(const std::string& program);
    // Stops the window manager where it stands (held) or lets it go on, as
    // a manager the machine does not get round to for a while; false when
    // there is none.
    bool hold_window_manager(bool held) const;

private:
    platform::ProcessResult tool(const std::vector<std::string>& argv) const;

    int width_, height_;
    std::string display_;
    std::string error_;
    std::atomic<bool> stop_{false};
    mutable std::mutex lock_;
    std::string server_out_;
    std::future<platform::ProcessResult> server_;
    std::future<platform::ProcessResult> manager_;
    std::string manager_name_;
};

}  // namespace Tamarind::test
