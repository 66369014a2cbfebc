// Attaching an in-game menu provider, and the small hook points through
// which presentation and input reach it and mods: the overlay draw callback,
// the HUD draw callback, the input sink and the UI-capture flag. The draw
// callbacks are called by whichever thread presents while they are set on
// the emulation thread, so a replaced callback is freed only once no call
// of it is in flight.
#include "host/menus/ingame_menu.h"

#include "host/frame/present_cadence.h"
#include "host/input/pad_input.h"
#include "host/menus/overlay_menu.h"
#include "host/menus/pause_stack.h"
#include "host/menus/psx_menu_provider.h"
#include "host/menus/psx_runtime_menu.h"
#include "host/menus/savestate_menu.h"
#include "host/startup/runtime_paths.h"
#include "host/startup/self_relaunch.h"
#include "host/startup/start_flags.h"
#include "host/startup/start_steps.h"
#include "host/video/window.h"
#include "runtime/core/switches.h"

#include <SDL.h>

#include <atomic>
#include <cstdio>
#include <new>
#include <thread>

namespace {

struct DrawRecord {
    PsxHostDrawFn fn;
    void* user;
};

std::atomic<DrawRecord*> s_overlay{nullptr};
std::atomic<int> s_overlay_in_flight{0};
thread_local bool t_in_overlay = false;

std::atomic_flag s_hud_lock = ATOMIC_FLAG_INIT;
PsxHostDrawFn s_hud_fn = nullptr;  // guarded by s_hud_lock
void* s_hud_user = nullptr;        // guarded by s_hud_lock
std::atomic<int> s_hud_in_flight{0};
thread_local bool t_in_hud = false;

PsxHostInputSink s_sink = nullptr;
void* s_sink_user = nullptr;
std::atomic<bool> s_ui_capture{false};

// What a clear does each time it finds a draw still running; tests put a
// step here to see the clear waiting and to let a held draw go on.
std::atomic<void (*)()> s_wait_step{nullptr};

void wait_until_idle(const std::atomic<int>& in_flight) {
    while (in_flight.load() != 0) {
        if (void (*step)() = s_wait_step.load()) step();
        std::this_thread::yield();
    }
}

int ovl_sink(const SDL_Event* event, void*) {
    return g_ovl && g_ovl->event ? g_ovl->event(g_ovl->user, event) : 0;
}

void ovl_draw(int width, int height, void*) {
    if (g_ovl && g_ovl->draw) g_ovl->draw(g_ovl->user, width, height);
}

}  // namespace

bool host_input_sink_offer(const SDL_Event& e) { return psx_host_input_sink_dispatch(&e) != 0; }

void psx_host_set_input_sink(PsxHostInputSink fn, void* user) {
    s_sink = fn;
    s_sink_user = user;
}

int psx_host_input_sink_dispatch(const SDL_Event* event) {
    if (!event || !s_sink) return 0;
    return s_sink(event, s_sink_user) ? 1 : 0;
}

void psx_host_set_ui_capture(bool on) { s_ui_capture.store(on); }
bool psx_host_ui_capture_active() { return s_ui_capture.load(); }

void psx_host_overlay_set_draw_cb(PsxHostDrawFn fn, void* user) {
    DrawRecord* fresh = nullptr;
    if (fn) {
        fresh = new (std::nothrow) DrawRecord{fn, user};
        if (!fresh) return;
    }
    DrawRecord* old = s_overlay.exchange(fresh);
    // Called from inside a draw on this thread: that draw still uses the old
    // record, so it is left alone.
    if (t_in_overlay) return;
    wait_until_idle(s_overlay_in_flight);
    delete old;
}

void overlay_hooks_set_wait_step_for_test(void (*step)()) { s_wait_step.store(step); }

bool psx_host_overlay_has_draw() { return s_overlay.load() != nullptr; }

void psx_host_overlay_draw(int width, int height) {
    if (width <= 0 || height <= 0) return;
    s_overlay_in_flight.fetch_add(1);
    if (DrawRecord* r = s_overlay.load()) {
        const bool outer = t_in_overlay;
        t_in_overlay = true;
        r->fn(width, height, r->user);
        t_in_overlay = outer;
    }
    s_overlay_in_flight.fetch_sub(1);
}

int psx_host_set_hud_draw_cb(PsxHostDrawFn fn, void* user) {
    while (s_hud_lock.test_and_set(std::memory_order_acquire)) std::this_thread::yield();
    s_hud_fn = fn;
    s_hud_user = user;
    s_hud_lock.clear(std::memory_order_release);
    if (t_in_hud) return 1;
    wait_until_idle(s_hud_in_flight);
    return 0;
}

void psx_host_hud_draw(int width, int height) {
    if (width <= 0 || height <= 0) return;
    while (s_hud_lock.test_and_set(std::memory_order_acquire)) std::this_thread::yield();
    const PsxHostDrawFn fn = s_hud_fn;
    void* user = s_hud_user;
    s_hud_in_flight.fetch_add(1);
    s_hud_lock.clear(std::memory_order_release);
    if (fn) {
        const bool outer = t_in_hud;
        t_in_hud = true;
        fn(width, height, user);
        t_in_hud = outer;
    }
    s_hud_in_flight.fetch_sub(1);
}

void recomp_overlay_setup(const char* argv0, const char* disc_path, int lock_mode, int lock_device,
                          const int locked_modes[5]) {
    const PsxMenuProvider* provider = psx_menu_provider();
    if (provider) {
        g_menu_host.builtin_provider = 0;
    } else {
        provider = vazevo_ze_psx_menu_provider();
        g_menu_host.builtin_provider = 1;
    }
    if (!provider || g_ovl) return;
    const char* overlay = psx_switch(PSX_SW_OVERLAY);
    if (!g_gl_active || g_headless || (overlay && overlay[0] == '0')) return;
    g_ovl_name = s_picker_game_name;
    g_ovl_disc_path = disc_path ? disc_path : "";
    g_ovl_lock_mode = lock_mode != 0;
    g_ovl_lock_device = lock_device != 0;
    for (int i = 0; i < kInputPlayers; ++i) g_ovl_locked_modes[i] = locked_modes ? locked_modes[i] : 0;
    g_ovl_argv0 = argv0 ? argv0 : "";
    const std::filesystem::path dir = exe_dir_from_argv(argv0);
    g_ovl_keybinds = (dir / "keybinds.ini").string();
    g_ovl_config = (dir / "config.ini").string();
    g_ovl_assets = (dir / "assets").string();
    g_menu_host.assets_dir = g_ovl_assets.c_str();
    ovl_snapshot();
    if (!provider->attach ||
        !provider->attach(provider->user, sdl_window, SDL_GL_GetCurrentContext(), &g_menu_host)) {
        return;
    }
    g_ovl = provider;
    psx_host_set_input_sink(ovl_sink, nullptr);
    psx_host_overlay_set_draw_cb(ovl_draw, nullptr);
    g_ovl_on = true;
    psx_runtime_menu_set_fallback_enabled(0);
    std::printf("tamarind: in-game menu ready (%s)\n", provider->name ? provider->name : "provider");
    std::fflush(stdout);
}

void recomp_overlay_detach() {
    psx_host_overlay_set_draw_cb(nullptr, nullptr);
    psx_host_set_input_sink(nullptr, nullptr);
    psx_host_set_ui_capture(false);
    if (g_ovl_pause_held) {
        psx_host_pause_pop_reason("overlay");
        g_ovl_pause_held = false;
    }
    g_ovl_pause_wanted.store(0);
    const PsxMenuProvider* provider = g_ovl;
    g_ovl = nullptr;
    g_ovl_on = false;
    if (provider && provider->detach) provider->detach(provider->user);
    // A quit asked for from the menu just before it went away is not the
    // next session's to act on.
    g_ovl_exit.store(0);
    psx_runtime_menu_set_fallback_enabled(1);
}

void ingame_menus_startup(const char* argv0, const char* disc_path, bool lock_device) {
    psx_runtime_menu_set_plain(g_standalone ? 1 : 0);
    psx_runtime_menu_set_host(&kRuntimeMenuHost);
    psx_runtime_menu_init();
    g_ovl_session_disc = disc_path ? disc_path : "";
    for (auto& p : g_ovl_look_posted) p.store(-1);
    g_ovl_look_posted_init.store(true);
    ovl_look_catalog_snapshot();
    int modes[kInputPlayers];
    for (int i = 0; i < kInputPlayers; ++i) modes[i] = static_cast<int>(g_players[i].mode);
    recomp_overlay_setup(argv0, disc_path, g_controller_mode_locked ? 1 : 0, lock_device ? 1 : 0, modes);
}

void overlay_hooks_reset() {
    s_wait_step.store(nullptr);
    psx_host_overlay_set_draw_cb(nullptr, nullptr);
    psx_host_set_hud_draw_cb(nullptr, nullptr);
    psx_host_set_input_sink(nullptr, nullptr);
    psx_host_set_ui_capture(false);
}

void ingame_menus_reset() {
    if (g_ovl) recomp_overlay_detach();
    overlay_hooks_reset();
    psx_runtime_menu_reset();
    runtime_menu_set_pass_observer(nullptr);
    g_video_win_w = 0;
    savestate_menu_reset();
    rui_psx::reset_for_test();
    menu_host_reset();
    menu_service_set_exit_for_test(nullptr);
    self_relaunch_reset();
}
