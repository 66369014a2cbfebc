// The game window over a machine core for tests: a 640 x 480 window on a
// named SDL video driver, the software renderer at 1x with nearest scaling
// and vsync off (so pictures are exact on every OpenGL implementation),
// screenshots into a private folder, and emulated frames whose vertical
// blanks run host frames.
#pragma once

#include <optional>
#include <string>

#include "runtime/core/machine_fixture.h"
#include "support/temp_dir.h"

namespace Tamarind::test {

class GameWindowFixture : public MachineCoreTest {
protected:
    // Opens the window on the driver (the caller skips x11 without a
    // display); its start-up output is kept in opened_output_. With opengl the
    // window is asked for the OpenGL renderer. A vsync setting other than 0
    // opens it with that setting and the cadence switches as they stand.
    void open_window(const char* driver, bool opengl = false, int vsync = 0);
    // Closes the window if open and opens it again at this size, keeping its
    // start-up output in opened_output_.
    void reopen(int width, int height, bool opengl);
    void TearDown() override;
    // Host frame, cadence, video, presentation, OSD and window state back to
    // their start values.
    static void reset_host();
    // n emulated frames: each vertical blank runs the host frame.
    static void run_frames(int n);

    TempDir dir_;
    std::optional<std::string> saved_driver_;
    bool driver_saved_ = false;
    std::string opened_output_;
    bool opened_ = false;
};

}  // namespace Tamarind::test
