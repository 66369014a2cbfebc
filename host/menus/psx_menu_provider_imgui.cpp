// The built-in PSX menu provider, part two: its entry points as the host
// calls them through the provider table (event, is_open, set_open, draw,
// detach), the translation of SDL keyboard and gamepad events into the
// menu's navigation inputs, and drawing with a private Dear ImGui context.
#include "host/menus/psx_menu_provider.h"

#include <SDL.h>
#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>

#include <cfloat>
#include <cstdint>

namespace rui_psx {
namespace {

uint32_t g_pad_held = 0;
ImGuiContext* g_ctx = nullptr;
bool g_gl_ready = false;
uint64_t g_last_ns = 0;

constexpr int kBack = 4, kLeftStick = 7;

bool pad_both(uint32_t held) { return (held >> kBack & 1) && (held >> kLeftStick & 1); }

int key_input(SDL_Keycode key) {
    switch (key) {
    case SDLK_ESCAPE:
    case SDLK_BACKSPACE: return RUI_INPUT_BACK;
    case SDLK_RETURN:
    case SDLK_SPACE:
    case SDLK_KP_ENTER: return RUI_INPUT_ACCEPT;
    case SDLK_UP: return RUI_INPUT_UP;
    case SDLK_DOWN: return RUI_INPUT_DOWN;
    case SDLK_LEFT: return RUI_INPUT_LEFT;
    case SDLK_RIGHT: return RUI_INPUT_RIGHT;
    default: return -1;
    }
}

int button_input(int button) {
    switch (button) {
    case 0: return RUI_INPUT_ACCEPT;
    case 1: return RUI_INPUT_BACK;
    case 11: return RUI_INPUT_UP;
    case 12: return RUI_INPUT_DOWN;
    case 13: return RUI_INPUT_LEFT;
    case 14: return RUI_INPUT_RIGHT;
    default: return -1;
    }
}

int p_attach(void*, SDL_Window*, void*, const PsxMenuHost* host) {
    std::lock_guard<std::mutex> hold(*lock());
    return attach_locked(host);
}

int p_event(void*, const SDL_Event* event) { return sdl_event(event); }

int p_is_open(void*) {
    std::lock_guard<std::mutex> hold(*lock());
    return recomp_runtime_ui_is_open(model());
}

void p_set_open(void*, int open) {
    std::lock_guard<std::mutex> hold(*lock());
    if (!model()) return;
    if (open) recomp_runtime_ui_open(model());
    else recomp_runtime_ui_close(model());
}

void p_draw(void*, int width, int height) { draw(width, height); }

void p_detach(void*) {
    release_gl();
    std::lock_guard<std::mutex> hold(*lock());
    detach_locked();
}

const PsxMenuProvider g_provider = {PSX_MENU_PROVIDER_VERSION, "vazevo-ze", nullptr,  p_attach, p_event,
                                    p_is_open,                 p_set_open,  p_draw,   p_detach};

}  // namespace

std::mutex* lock() {
    static std::mutex m;
    return &m;
}

void input(int kind) {
    RecompRuntimeUi* ui = model();
    if (!ui) return;
    if (kind == RUI_INPUT_MENU) {
        if (recomp_runtime_ui_is_open(ui)) recomp_runtime_ui_close(ui);
        else recomp_runtime_ui_open(ui);
        return;
    }
    recomp_runtime_ui_handle_input(ui, static_cast<uint32_t>(kind), 1, 0);
}

int sdl_event(const SDL_Event* event) {
    if (!event) return 0;
    std::lock_guard<std::mutex> hold(*lock());
    RecompRuntimeUi* ui = model();
    if (!ui) return 0;
    const bool open = recomp_runtime_ui_is_open(ui) != 0;
    switch (event->type) {
    case SDL_KEYDOWN: {
        const SDL_Keysym& k = event->key.keysym;
        const bool repeat = event->key.repeat != 0;
        // A held toggle key does not flicker the menu open and shut.
        if (!repeat && (k.sym == SDLK_F10 || (k.sym == SDLK_l && (k.mod & KMOD_CTRL)))) {
            input(RUI_INPUT_MENU);
            return 1;
        }
        if (!open) return 0;
        const int kind = key_input(k.sym);
        if (kind >= 0) recomp_runtime_ui_handle_input(ui, static_cast<uint32_t>(kind), 1, repeat ? 1u : 0u);
        return 1;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
        const int b = event->cbutton.button;
        const uint32_t before = g_pad_held;
        if (b >= 0 && b < 32) {
            if (event->type == SDL_CONTROLLERBUTTONDOWN) g_pad_held |= 1u << b;
            else g_pad_held &= ~(1u << b);
        }
        if (event->type == SDL_CONTROLLERBUTTONUP) return open ? 1 : 0;
        if (pad_both(g_pad_held) && !pad_both(before)) {
            input(RUI_INPUT_MENU);
            return 1;
        }
        if (!open) return 0;
        const int kind = button_input(b);
        if (kind >= 0) recomp_runtime_ui_handle_input(ui, static_cast<uint32_t>(kind), 1, 0);
        return 1;
    }
    case SDL_KEYUP:
    case SDL_TEXTINPUT:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL:
    case SDL_CONTROLLERAXISMOTION: return open ? 1 : 0;
    default: return 0;
    }
}

void draw(int width, int height) {
    std::lock_guard<std::mutex> hold(*lock());
    RecompRuntimeUi* ui = model();
    if (!ui || !recomp_runtime_ui_is_open(ui) || width <= 0 || height <= 0) return;
    ImGuiContext* caller = ImGui::GetCurrentContext();
    if (!g_ctx) {
        g_ctx = ImGui::CreateContext();
        ImGui::SetCurrentContext(g_ctx);
        ImGui::GetIO().IniFilename = nullptr;
    } else {
        ImGui::SetCurrentContext(g_ctx);
    }
    if (!g_gl_ready) {
        if (!ImGui_ImplOpenGL3_Init(nullptr)) {
            ImGui::SetCurrentContext(caller);
            return;
        }
        g_gl_ready = true;
    }
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(static_cast<float>(width), static_cast<float>(height));
    io.DisplayFramebufferScale = ImVec2(1, 1);
    io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
    const uint64_t now = SDL_GetPerformanceCounter();
    const uint64_t freq = SDL_GetPerformanceFrequency();
    io.DeltaTime = g_last_ns != 0 && g_last_ns < now && freq != 0
                       ? static_cast<float>(static_cast<double>(now - g_last_ns) / static_cast<double>(freq))
                       : 1.0f / 60.0f;
    g_last_ns = now;
    ImGui_ImplOpenGL3_NewFrame();
    ImGui::NewFrame();
    recomp_runtime_ui_render_imgui(ui);
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    ImGui::SetCurrentContext(caller);
}

void release_gl() {
    std::lock_guard<std::mutex> hold(*lock());
    if (!g_ctx) return;
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(g_ctx);
    if (g_gl_ready) ImGui_ImplOpenGL3_Shutdown();
    ImGui::DestroyContext(g_ctx);
    ImGui::SetCurrentContext(previous == g_ctx ? nullptr : previous);
    g_ctx = nullptr;
    g_gl_ready = false;
    g_last_ns = 0;
}

void reset_for_test() {
    release_gl();
    std::lock_guard<std::mutex> hold(*lock());
    reset_state_for_test();
    g_pad_held = 0;
}

}  // namespace rui_psx

extern "C" {

const PsxMenuProvider* vazevo_ze_psx_menu_provider(void) { return &rui_psx::g_provider; }

int vazevo_ze_psx_menu_input(int kind) {
    std::lock_guard<std::mutex> hold(*rui_psx::lock());
    rui_psx::input(kind);
    return 0;
}

}  // extern "C"
