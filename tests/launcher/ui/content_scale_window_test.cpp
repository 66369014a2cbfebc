// The launcher window takes the X desktop's content scale (its "Xft.dpi"
// resource over 96) as its display scale, on a screen of the test's own so
// that the resource set on its root window reaches no other test.
#include "launcher/ui/platform.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "support/scoped_env.h"
#include "support/tools.h"
#include "support/x_screen.h"

#if defined(TAMARIND_HAVE_X11)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

namespace {

using Tamarind::test::ScopedEnv;

TEST(LauncherContentScale, DesktopDpiResourceScalesTheLauncher) {
#if !defined(TAMARIND_HAVE_X11)
    GTEST_SKIP() << "built without X11";
#else
    if (!Tamarind::test::have_tool("Xvfb")) GTEST_SKIP() << "Xvfb is missing";
    Tamarind::test::PrivateXScreen screen(1280, 1024);
    ASSERT_EQ(screen.error(), "");
    const std::string display_name = screen.display_env().substr(std::strlen("DISPLAY="));
    // This connection stays open throughout: the server would reset, and
    // drop the root window's properties, when its last client leaves.
    Display* x = XOpenDisplay(display_name.c_str());
    ASSERT_NE(x, nullptr) << display_name;
    const Atom resources = XInternAtom(x, "RESOURCE_MANAGER", False);

    ScopedEnv display("DISPLAY", display_name.c_str());
    ScopedEnv driver("SDL_VIDEODRIVER", "x11");
    ScopedEnv script("DUD_SCRIPT", "quit");
    ScopedEnv hidden("DUD_TEST_HIDDEN", "1");
    const struct {
        const char* resources;  // null: the desktop sets none
        const char* forced;
        float scale;
        int logical_w, logical_h;
    } cases[] = {
        {"Xft.dpi:\t192\n", nullptr, 2.0f, 400, 300},
        {nullptr, nullptr, 1.0f, 800, 600},
        {"Xft.antialias:\t1\n", nullptr, 1.0f, 800, 600},
        {"Xft.dpi:\t96\n", nullptr, 1.0f, 800, 600},
        {"Xft.dpi:\tjunk\n", nullptr, 1.0f, 800, 600},
        {"Xft.dpi:\t160\n", nullptr, 160.0f / 96.0f, 480, 360},
        // Above 4 (a mistyped value), 4: the most a forced scale may be too.
        {"Xft.dpi:\t384\n", nullptr, 4.0f, 200, 150},
        {"Xft.dpi:\t9600\n", nullptr, 4.0f, 200, 150},
        // The forced scale stands over the desktop's.
        {"Xft.dpi:\t192\n", "1.25", 1.25f, 640, 480},
    };
    for (const auto& c : cases) {
        if (c.resources)
            XChangeProperty(x, DefaultRootWindow(x), resources, XA_STRING, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(c.resources),
                            static_cast<int>(std::strlen(c.resources)));
        else XDeleteProperty(x, DefaultRootWindow(x), resources);
        XSync(x, False);
        ScopedEnv forced("DUD_FORCE_SCALE", c.forced);
        const std::string label = std::string(c.resources ? c.resources : "(none)") + " forced " +
                                  (c.forced ? c.forced : "-");
        LauncherPlatform p{};
        testing::internal::CaptureStderr();
        const bool ok = launcher_platform_open(&p, "launcher-test-content-scale", 800, 600);
        const std::string log = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(ok) << log;
        EXPECT_FLOAT_EQ(p.display_scale, c.scale) << label;
        EXPECT_EQ(p.pixel_width, 800) << label;
        EXPECT_EQ(p.logical_width, c.logical_w) << label;
        EXPECT_EQ(p.logical_height, c.logical_h) << label;
        EXPECT_FLOAT_EQ(p.logical_to_window, 800.0f / c.logical_w) << label;
        launcher_platform_close(&p);
    }
    XCloseDisplay(x);
#endif
}

}  // namespace
