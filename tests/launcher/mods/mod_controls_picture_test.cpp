// What a player sees of the mod option rows and the "Preparing game" window,
// drawn with Dear ImGui's OpenGL 3 renderer (on an X display, Xvfb with Mesa
// in the test run) against its expected image.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_opengl.h>
#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "launcher/mods/commit_job.h"
#include "launcher/mods/option_controls.h"
#include "support/golden_image.h"
#include "support/offscreen_gl.h"

namespace {

int commit_ok(void*, const char*) { return 1; }
int commit_with_progress(void*, const char*, LauncherModCommitJob::ReportFn, void*) { return 1; }

RecompLauncherCModOption option(const char* label, const char* value, int32_t kind) {
    RecompLauncherCModOption o{};
    std::snprintf(o.id, sizeof o.id, "%s", label);
    std::snprintf(o.label, sizeof o.label, "%s", label);
    std::snprintf(o.value, sizeof o.value, "%s", value);
    o.kind = kind;
    return o;
}

class ModControlsPicture : public testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
        const std::string failed = gl_.open("mods", kW, kH);
        ASSERT_TRUE(failed.empty()) << failed;
        previous_ = ImGui::GetCurrentContext();
        ctx_ = ImGui::CreateContext();
        ImGui::SetCurrentContext(ctx_);
        ImGui::GetIO().IniFilename = nullptr;
        ASSERT_TRUE(ImGui_ImplOpenGL3_Init("#version 330 core"));
        ModOptionHost host;
        host.keyboard_focus = [] { return true; };
        mod_option_controls_set_host(host);
    }
    void TearDown() override {
        if (ctx_) {
            ImGui_ImplOpenGL3_Shutdown();
            ImGui::DestroyContext(ctx_);
            ImGui::SetCurrentContext(previous_);
        }
        mod_option_controls_set_host(ModOptionHost());
        s_mod_binding_capture = ModBindingCapture();
        gl_.close();
    }
    static constexpr int kW = 900, kH = 600;
    Tamarind::test::OffscreenGl gl_;
    ImGuiContext* previous_ = nullptr;
    ImGuiContext* ctx_ = nullptr;
};

TEST_F(ModControlsPicture, OptionRowsAndThePreparingWindowMatchTheExpectedImage) {
    RecompLauncherCModOption limit = option("Frame limit", "50", RECOMP_OPTION_RANGE);
    limit.max = 100;
    limit.step = 10;
    RecompLauncherCModOption scale = option("Volume scale", "125", RECOMP_OPTION_RANGE);
    scale.max = 500;
    scale.slider = 1;
    scale.display_divisor = 100;
    RecompLauncherCModOption fire = option("Fire", "key:4,none,mouse:1", RECOMP_OPTION_BINDING);
    RecompLauncherCModOption name = option("Player tag", "ACE", RECOMP_OPTION_DECIMAL);
    char values[4][128] = {};

    LauncherModPreparation prep;
    ASSERT_EQ(prep.job.queue(commit_ok, nullptr, nullptr, "game.cue", commit_with_progress), 1);
    LauncherModCommitJob::report(&prep.job, 0.25f, "Building derived disc");

    for (int frame = 0; frame < 3; ++frame) {
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(kW, kH);
        io.DeltaTime = 1.0f / 60.0f;
        ImGui_ImplOpenGL3_NewFrame();
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(kW, kH));
        ImGui::Begin("Mods", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
        draw_mod_integer_option(limit, values[0], 128, false);
        draw_mod_integer_option(scale, values[1], 128, false);
        draw_mod_binding_option(fire, values[2], 128);
        draw_mod_text_option(nullptr, "pkg", "feat", name, values[3], 128);
        ImGui::End();
        draw_launch_commit_window(prep);
        ImGui::Render();
        gl_.bind();
        glViewport(0, 0, kW, kH);
        glClearColor(0.1f, 0.1f, 0.12f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    }
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    const std::vector<uint8_t> rgba = gl_.read_back();
    Tamarind::test::expect_rgba_matches_golden(rgba.data(), kW, kH,
                                               "tests/launcher/mods/expected/mod_controls_900x600.png", 8, 0.01);
    prep.job.finish();
}

}  // namespace
