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
#include <optional>
#include <string>
#include <vector>

#include "launcher/launcher_commit_job.h"
#include "launcher/launcher_option_controls.h"
#include "support/golden_image.h"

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
        const char* old = std::getenv("SDL_VIDEODRIVER");
        saved_driver_ = old ? std::optional<std::string>(old) : std::nullopt;
        setenv("SDL_VIDEODRIVER", "x11", 1);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        window_ = SDL_CreateWindow("mods", 0, 0, kW, kH, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        ASSERT_NE(window_, nullptr) << SDL_GetError();
        gl_ = SDL_GL_CreateContext(window_);
        ASSERT_NE(gl_, nullptr) << SDL_GetError();
        SDL_GL_MakeCurrent(window_, gl_);
        // A hidden window's own pixels are not defined: draw into a texture.
        load("glGenFramebuffers", gen_fbo_);
        load("glBindFramebuffer", bind_fbo_);
        load("glFramebufferTexture2D", fbo_tex_);
        load("glDeleteFramebuffers", del_fbo_);
        ASSERT_TRUE(gen_fbo_ && bind_fbo_ && fbo_tex_ && del_fbo_);
        glGenTextures(1, &tex_);
        glBindTexture(GL_TEXTURE_2D, tex_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kW, kH, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        gen_fbo_(1, &fbo_);
        bind_fbo_(GL_FRAMEBUFFER, fbo_);
        fbo_tex_(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex_, 0);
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
        if (fbo_) del_fbo_(1, &fbo_);
        if (tex_) glDeleteTextures(1, &tex_);
        if (gl_) SDL_GL_DeleteContext(gl_);
        if (window_) SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        if (saved_driver_) setenv("SDL_VIDEODRIVER", saved_driver_->c_str(), 1);
        else unsetenv("SDL_VIDEODRIVER");
    }
    template <typename F>
    static void load(const char* name, F& fn) {
        fn = reinterpret_cast<F>(SDL_GL_GetProcAddress(name));
    }
    std::vector<uint8_t> read_back() {
        bind_fbo_(GL_FRAMEBUFFER, fbo_);
        std::vector<uint8_t> rgba(static_cast<size_t>(kW) * kH * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kW, kH, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        std::vector<uint8_t> flipped(rgba.size());  // OpenGL rows start at the bottom
        for (int y = 0; y < kH; ++y) {
            std::copy_n(&rgba[static_cast<size_t>(kH - 1 - y) * kW * 4], kW * 4,
                        &flipped[static_cast<size_t>(y) * kW * 4]);
        }
        return flipped;
    }
    static constexpr int kW = 900, kH = 600;
    std::optional<std::string> saved_driver_;
    SDL_Window* window_ = nullptr;
    SDL_GLContext gl_ = nullptr;
    ImGuiContext* previous_ = nullptr;
    ImGuiContext* ctx_ = nullptr;
    GLuint tex_ = 0, fbo_ = 0;
    void (*gen_fbo_)(GLsizei, GLuint*) = nullptr;
    void (*bind_fbo_)(GLenum, GLuint) = nullptr;
    void (*fbo_tex_)(GLenum, GLenum, GLenum, GLuint, GLint) = nullptr;
    void (*del_fbo_)(GLsizei, const GLuint*) = nullptr;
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
        bind_fbo_(GL_FRAMEBUFFER, fbo_);
        glViewport(0, 0, kW, kH);
        glClearColor(0.1f, 0.1f, 0.12f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    }
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    const std::vector<uint8_t> rgba = read_back();
    Tamarind::test::expect_rgba_matches_golden(rgba.data(), kW, kH,
                                               "tests/launcher/expected/mod_controls_900x600.png", 8, 0.01);
    prep.job.finish();
}

}  // namespace
