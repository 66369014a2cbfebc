// An ImGui frame fixture with the launcher's PlayStation theme in use and the
// texts of captions and buttons logged, for views read back as text.
#pragma once

#include "launcher/ui/draw.h"
#include "launcher/ui/theme.h"

#include "tests/launcher/imgui_frame_fixture.h"

namespace Tamarind::test {

class ThemedFrame : public ImGuiFrame {
protected:
    void SetUp() override {
        ImGuiFrame::SetUp();
        launcher_theme_for_game(&theme_, "psx");
        g_th = &theme_;
        g_text_dump_on = true;
    }
    void TearDown() override {
        g_text_dump_on = false;
        g_th = nullptr;
        ImGuiFrame::TearDown();
    }
    LauncherTheme theme_{};
};

}  // namespace Tamarind::test
