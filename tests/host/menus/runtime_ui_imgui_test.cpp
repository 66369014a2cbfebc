// The Dear ImGui menu renderer: its layouts by display size and mode, the
// status countdown by elapsed time, the toast alone while closed, the text
// field, its value wording, and the PSX provider's picture drawn with OpenGL
// (on an X display, Xvfb with Mesa in the test run) against its expected
// image.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_opengl.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "host/menus/psx_menu_host.h"
#include "host/menus/psx_menu_provider.h"
#include "host/menus/recomp_runtime_ui.h"
#include "host/menus/recomp_runtime_ui_internal.h"
#include "host/video/window.h"
#include "support/golden_image.h"
#include "support/offscreen_gl.h"

namespace {

std::map<std::string, int> g_values;
std::map<std::string, std::string> g_texts;

RecompRuntimeUiDesc desc(const RecompRuntimeUiItem* items, size_t n, uint32_t layout) {
    RecompRuntimeUiDesc d{};
    d.title = "Game menu";
    d.subtitle = "Paused";
    d.items = items;
    d.item_count = n;
    d.theme_key = "psx";
    d.layout_flags = layout;
    d.get_value = [](void*, const RecompRuntimeUiItem* it, int* out) {
        auto f = g_values.find(it->id);
        if (f == g_values.end()) return 0;
        *out = f->second;
        return 1;
    };
    d.set_value = [](void*, const RecompRuntimeUiItem* it, int v) {
        g_values[it->id] = v;
        return 1;
    };
    d.get_text = [](void*, const RecompRuntimeUiItem* it, char* buf, size_t size) {
        snprintf(buf, size, "%s", g_texts[it->id].c_str());
        return 1;
    };
    d.set_text = [](void*, const RecompRuntimeUiItem* it, const char* text) {
        g_texts[it->id] = text;
        return 1;
    };
    return d;
}

const char* const kModes[] = {"Windowed", "Borderless", "Exclusive"};
const RecompRuntimeUiItem kItems[] = {
    {"display.fullscreen", "Display", "Fullscreen", "Choose windowed or fullscreen output.", RUI_ITEM_CHOICE, 0, 2, 1,
     kModes, 3, nullptr},
    {"audio.volume", "Audio", "Volume", nullptr, RUI_ITEM_RANGE, 0, 100, 5, nullptr, 0, nullptr},
    {"player.name", "Audio", "Name", nullptr, RUI_ITEM_TEXT, 0, 0, 0, nullptr, 0, nullptr},
    {"input.gyro_sensitivity", "Input", "Gyro", nullptr, RUI_ITEM_RANGE, 0, 400, 5, nullptr, 0, nullptr},
    {"system.resume", "System", "Resume game", nullptr, RUI_ITEM_ACTION, 0, 0, 0, nullptr, 0, nullptr},
};

class ImGuiMenu : public testing::Test {
protected:
    void SetUp() override {
        previous_ = ImGui::GetCurrentContext();
        ctx_ = ImGui::CreateContext();
        ImGui::SetCurrentContext(ctx_);
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
        io.KeyMap[ImGuiKey_Enter] = 13;
        io.KeyMap[ImGuiKey_Escape] = 27;
        g_values = {{"display.fullscreen", 0}, {"audio.volume", 50}, {"input.gyro_sensitivity", 125}};
        g_texts = {{"player.name", "Ann"}};
    }
    void TearDown() override {
        recomp_runtime_ui_destroy(ui_);
        ImGui::DestroyContext(ctx_);
        ImGui::SetCurrentContext(previous_);
    }
    void make(uint32_t layout = 0) {
        const RecompRuntimeUiDesc d = desc(kItems, std::size(kItems), layout);
        ui_ = recomp_runtime_ui_create(&d);
    }
    void frame(float w, float h, float dt = 1.0f / 60.0f) {
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(w, h);
        io.DeltaTime = dt;
        ImGui::NewFrame();
        recomp_runtime_ui_render_imgui(ui_);
        ImGui::Render();
    }
    static ImGuiWindow* window_named(const char* part) {
        for (ImGuiWindow* w : GImGui->Windows) {
            if (std::string(w->Name).find(part) != std::string::npos && w->Active) return w;
        }
        return nullptr;
    }
    ImGuiContext* previous_ = nullptr;
    ImGuiContext* ctx_ = nullptr;
    RecompRuntimeUi* ui_ = nullptr;
};

TEST_F(ImGuiMenu, LayoutsByDisplaySizeAndMode) {
    struct Case {
        float w, h;
        uint32_t layout;
        float win_w, win_h;
        const char* pane;
        float pane_w;  // 0: not checked
    };
    const Case cases[] = {
        {1280, 720, 0, 780, 672, "##sections", 190},
        {2560, 1440, 0, 1560, 1344, "##sections", 380},
        {1000, 600, RUI_LAYOUT_TOUCH, 960, 560, "##sections", 280},
        {640, 480, 0, 592, 432, "##content", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " layout " << c.layout);
        recomp_runtime_ui_destroy(ui_);
        make(c.layout);
        recomp_runtime_ui_open(ui_);
        frame(c.w, c.h);
        frame(c.w, c.h);
        ImGuiWindow* w = window_named("##recomp-runtime-ui");
        ASSERT_NE(w, nullptr);
        EXPECT_FLOAT_EQ(w->Size.x, c.win_w);
        EXPECT_FLOAT_EQ(w->Size.y, c.win_h);
        EXPECT_FLOAT_EQ(w->Pos.x, (c.w - c.win_w) / 2) << "centred";
        ImGuiWindow* pane = window_named(c.pane);
        ASSERT_NE(pane, nullptr);
        if (c.pane_w > 0) {
            EXPECT_FLOAT_EQ(pane->Size.x, c.pane_w);
        }
    }
}

TEST_F(ImGuiMenu, StatusCountsDownByElapsedTime) {
    make();
    recomp_runtime_ui_open(ui_);
    recomp_runtime_ui_set_status(ui_, "Hello");
    for (int i = 0; i < 89; ++i) frame(1280, 720, 1.0f / 30.0f);
    EXPECT_EQ(ui_->status_frames, 2u) << "89 frames at 30 per second leave 2 of 180";
    frame(1280, 720, 1.0f / 30.0f);
    EXPECT_EQ(ui_->status_frames, 0u) << "gone after 3 s";
    // Uneven frame times: the fraction is carried, so 3 s of them count 180.
    recomp_runtime_ui_set_status(ui_, "Hello");
    const float dts[3] = {0.010f, 0.0235f, 0.0165f};  // 50 ms in three frames
    for (int i = 0; i < 59; ++i) {
        for (float dt : dts) frame(1280, 720, dt);
    }
    EXPECT_GE(ui_->status_frames, 1u);
    EXPECT_LE(ui_->status_frames, 4u);
    for (int i = 0; i < 2; ++i) {
        for (float dt : dts) frame(1280, 720, dt);
    }
    EXPECT_EQ(ui_->status_frames, 0u);
}

TEST_F(ImGuiMenu, ClosedMenuDrawsOnlyTheToast) {
    make();
    recomp_runtime_ui_set_toast(ui_, "Disc 2", "Mounted");
    frame(1280, 720);
    EXPECT_EQ(window_named("##recomp-runtime-ui-toast") != nullptr, true);
    for (ImGuiWindow* w : GImGui->Windows) {
        if (std::string(w->Name) == "##recomp-runtime-ui") {
            EXPECT_FALSE(w->Active);
        }
    }
    recomp_runtime_ui_render_imgui(nullptr);  // nothing for a null model
}

TEST_F(ImGuiMenu, ValueWording) {
    make();
    const char* const labels[] = {"A", "B"};
    const RecompRuntimeUiItem odd = {"odd", "X", "Odd", nullptr, RUI_ITEM_CHOICE, 0, 1, 1, labels, 2, nullptr};
    g_values["odd"] = 5;
    char text[96];
    Tamarind::rui::imgui_value_text(ui_, &odd, text, sizeof text);
    EXPECT_STREQ(text, "Unavailable") << "a choice value without a label";
    recomp_runtime_ui_value_text(ui_, &odd, text, sizeof text);
    EXPECT_STREQ(text, "?") << "the software renderer's wording";
    Tamarind::rui::imgui_value_text(ui_, &kItems[3], text, sizeof text);
    EXPECT_STREQ(text, "1.25x");
    Tamarind::rui::imgui_value_text(ui_, &kItems[4], text, sizeof text);
    EXPECT_STREQ(text, "OPEN");
    g_texts["player.name"] = "";
    Tamarind::rui::imgui_value_text(ui_, &kItems[2], text, sizeof text);
    EXPECT_STREQ(text, "(not set)");
}

TEST_F(ImGuiMenu, TextFieldCommitsOnEnterAndCancelsOnEscape) {
    make();
    recomp_runtime_ui_open_section(ui_, "Audio");
    ui_->row = 1;
    recomp_runtime_ui_handle_input(ui_, RUI_INPUT_ACCEPT, 1, 0);
    ASSERT_EQ(ui_->text_editing, 1u);
    ImGuiIO& io = ImGui::GetIO();
    frame(1280, 720);
    frame(1280, 720);
    io.AddInputCharactersUTF8("Zed");
    frame(1280, 720);
    io.KeysDown[27] = true;
    frame(1280, 720);
    io.KeysDown[27] = false;
    frame(1280, 720);
    EXPECT_EQ(ui_->text_editing, 0u) << "Escape ends the entry";
    EXPECT_EQ(g_texts["player.name"], "Ann") << "without storing";
    recomp_runtime_ui_handle_input(ui_, RUI_INPUT_ACCEPT, 1, 0);
    frame(1280, 720);
    frame(1280, 720);
    io.AddInputCharactersUTF8("Bo");
    frame(1280, 720);
    io.KeysDown[13] = true;
    frame(1280, 720);
    io.KeysDown[13] = false;
    frame(1280, 720);
    EXPECT_EQ(ui_->text_editing, 0u);
    EXPECT_EQ(g_texts["player.name"], "Bo") << "Enter stores what was typed over the selected text";
    EXPECT_STREQ(ui_->status, "Saved");
}

// In the two-pane layout the items pane shows the current section while the
// focus is on the section list: passing the pointer over its rows leaves the
// focus and the page's row alone. Once the focus is in the page, hovering a
// row selects it. Item rows and folder rows alike.
TEST_F(ImGuiMenu, HoveringARowSelectsItOnlyWhileTheFocusIsInThePage) {
    static const RecompRuntimeUiItem kFolders[] = {
        {"video.a", "Video/Advanced", "A", nullptr, RUI_ITEM_TOGGLE, 0, 1, 1, nullptr, 0, nullptr},
        {"video.b", "Video/Extra", "B", nullptr, RUI_ITEM_TOGGLE, 0, 1, 1, nullptr, 0, nullptr},
    };
    struct Case {
        const RecompRuntimeUiItem* items;
        size_t count;
        const char* section;
    };
    const Case cases[] = {{kItems, std::size(kItems), "Audio"}, {kFolders, std::size(kFolders), "Video"}};
    ImGuiIO& io = ImGui::GetIO();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.section);
        recomp_runtime_ui_destroy(ui_);
        const RecompRuntimeUiDesc d = desc(c.items, c.count, 0);
        ui_ = recomp_runtime_ui_create(&d);
        recomp_runtime_ui_open(ui_);
        ASSERT_EQ(recomp_runtime_ui_open_section(ui_, c.section), 1);
        recomp_runtime_ui_leave_section(ui_);
        ASSERT_EQ(ui_->in_page, 0u);
        io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
        frame(1280, 720);
        frame(1280, 720);
        ImGuiWindow* pane = window_named("##items");
        ASSERT_NE(pane, nullptr);
        const float x = (pane->InnerRect.Min.x + pane->InnerRect.Max.x) / 2;
        bool hovered_a_row = false;
        for (float y = pane->InnerRect.Min.y; y < pane->InnerRect.Max.y; y += 4.0f) {
            io.MousePos = ImVec2(x, y);
            frame(1280, 720);
            hovered_a_row |= GImGui->HoveredId != 0;
            ASSERT_EQ(ui_->in_page, 0u) << "at y " << y;
            ASSERT_EQ(ui_->row, 0u) << "at y " << y;
        }
        ASSERT_TRUE(hovered_a_row) << "the sweep never met a row";
        ui_->in_page = 1;
        bool selected_second = false;
        for (float y = pane->InnerRect.Min.y; y < pane->InnerRect.Max.y && !selected_second; y += 4.0f) {
            io.MousePos = ImVec2(x, y);
            frame(1280, 720);
            selected_second = ui_->row == 1;
        }
        EXPECT_TRUE(selected_second) << "hovering the second row selects it";
        EXPECT_EQ(ui_->in_page, 1u);
        EXPECT_STREQ(ui_->folder_path, "") << "hovering a folder row enters no folder";
    }
}

// A touch-layout range row with help text is taller than the theme's row
// height; its "-" and "+" buttons take their height from that row.
TEST_F(ImGuiMenu, TouchRangeButtonsFollowTheRowHeight) {
    const RecompRuntimeUiItem items[] = {
        {"audio.volume", "Sound", "Volume", "Louder.", RUI_ITEM_RANGE, 0, 100, 5, nullptr, 0, nullptr},
    };
    const RecompRuntimeUiDesc d = desc(items, std::size(items), RUI_LAYOUT_TOUCH);
    ui_ = recomp_runtime_ui_create(&d);
    ASSERT_EQ(recomp_runtime_ui_open_section(ui_, "Sound"), 1);
    ImGuiIO& io = ImGui::GetIO();
    frame(1000, 600);
    frame(1000, 600);
    ImGuiWindow* pane = window_named("##items");
    ASSERT_NE(pane, nullptr);
    // 1000 x 600 touch: row scale 92 / 44; the row is 92 plus a gap (one
    // line of help adds nothing more).
    const float l = 92.0f / 44.0f, row_h = 92.0f + 8.0f * l;
    const float u = std::max(0.9f * row_h, 76.0f);
    // Down the middle of the "+" button, the last thing in the row.
    const float x = pane->ContentRegionRect.Max.x - 8.0f * l - u / 2;
    std::vector<ImGuiID> hovered;
    for (float y = pane->InnerRect.Min.y; y < pane->InnerRect.Max.y; y += 1.0f) {
        io.MousePos = ImVec2(x, y);
        frame(1000, 600);
        frame(1000, 600);
        hovered.push_back(GImGui->HoveredId);
    }
    // The row's own id lies above and below the button; the button's run is
    // the other id in between.
    const ImGuiID row_id = hovered.empty() ? 0 : [&] {
        for (ImGuiID id : hovered)
            if (id) return id;
        return ImGuiID{0};
    }();
    ASSERT_NE(row_id, 0u) << "the row was never hovered";
    int button_px = 0;
    ImGuiID button_id = 0;
    for (ImGuiID id : hovered) {
        if (id == 0 || id == row_id) continue;
        if (button_id == 0) button_id = id;
        if (id == button_id) ++button_px;
    }
    EXPECT_NEAR(button_px, 0.72f * row_h, 1.5f) << "0.72 of the row's height, not of the theme's row height";
}

// ---- The provider's picture through OpenGL ----

struct ProviderHost {
    PsxHostVideoSettings video{0, 0, 1, 0, 1, 0, 0, 1000, 1};
};
ProviderHost g_host;

PsxMenuHost two_disc_host() {
    PsxMenuHost t{};
    t.version = PSX_MENU_HOST_VERSION;
    t.builtin_provider = 1;
    t.set_paused = [](int) { return 1; };
    t.video_get = [](PsxHostVideoSettings* out) { *out = g_host.video; };
    t.disc_count = [] { return 2; };
    t.disc_mounted = [] { return 1; };
    return t;
}

class ImGuiMenuPicture : public testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
        const std::string failed = target_.open("menu", kW, kH);
        ASSERT_TRUE(failed.empty()) << failed;
        window_ = target_.window();
        gl_ = target_.context();
        rui_psx::reset_for_test();
    }
    void TearDown() override {
        rui_psx::reset_for_test();
        target_.close();
    }
    std::vector<uint8_t> read_back() { return target_.read_back(); }
    static constexpr int kW = 1280, kH = 720;
    Tamarind::test::OffscreenGl target_;
    SDL_Window* window_ = nullptr;
    SDL_GLContext gl_ = nullptr;
};

TEST_F(ImGuiMenuPicture, ProviderMenuMatchesExpectedImage) {
    const PsxMenuProvider* p = vazevo_ze_psx_menu_provider();
    const PsxMenuHost host = two_disc_host();
    ASSERT_EQ(p->attach(p->user, window_, gl_, &host), 1);
    // Drawing while closed makes no context and leaves the caller's alone.
    ImGuiContext* mine = ImGui::CreateContext();
    ImGui::SetCurrentContext(mine);
    p->draw(p->user, kW, kH);
    EXPECT_EQ(ImGui::GetCurrentContext(), mine);
    p->set_open(p->user, 1);
    SDL_Event down{};
    down.type = SDL_KEYDOWN;
    down.key.keysym.sym = SDLK_DOWN;
    p->event(p->user, &down);  // the System section
    glClearColor(0.25f, 0.35f, 0.2f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    p->draw(p->user, kW, kH);
    EXPECT_EQ(ImGui::GetCurrentContext(), mine) << "the caller's context is made current again";
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    const std::vector<uint8_t> rgba = read_back();
    Tamarind::test::expect_rgba_matches_golden(rgba.data(), kW, kH, "tests/host/menus/expected/menu_imgui_1280x720.png",
                                               8, 0.01);
    p->detach(p->user);
    ImGui::DestroyContext(mine);
}

}  // namespace
