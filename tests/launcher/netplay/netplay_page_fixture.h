// The netplay pages' tests: an ImGui frame over a PlayStation model that
// offers netplay through the fake lobby client, and the text one frame of a
// page logs (dialogs too).
#pragma once

#include "launcher/netplay/lobby_client.h"
#include "launcher/model/model.h"
#include "launcher/ui/theme.h"

#include "tests/launcher/fake_lobby_client.h"
#include "tests/launcher/imgui_frame_fixture.h"
#include "tests/launcher/imgui_text_log.h"
#include "tests/launcher/psx_model_fixture.h"

#include <memory>
#include <string>

namespace Tamarind::test {

class NetplayPageFrame : public ImGuiFrame {
protected:
    void SetUp() override {
        ImGuiFrame::SetUp();
        launcher_theme_for_game(&theme_, "psx");
        table_ = lobby_.table();
        g_.netplay_offered = 1;
        g_.netplay = &table_;
        m_ = psx_model(g_);
    }
    template <class Draw>
    std::string frame_text(Draw&& draw) {
        return logged_text([&] { begin(); }, draw, [&] { end(); });
    }
    LauncherTheme theme_{};
    FakeLobby lobby_;
    RecompLauncherCNetplayCallbacks table_{};
    RecompLauncherCGameInfo g_{};
    std::unique_ptr<LauncherModel> m_;
};

}  // namespace Tamarind::test
