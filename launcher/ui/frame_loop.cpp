// The launcher's frame loop: Dear ImGui on the launcher window, the shared
// artwork, event routing, the two-frame launch after PLAY and the background
// mod preparation with its "Preparing game" window. It returns the model's
// end (exit_request): 1 play, 2 quit, 3 restart after a rebuild, 0 when it
// ended while a setup job still ran.
#include "launcher/ui/frame_loop.h"
#include "launcher/controls/binds.h"
#include "launcher/ui/frame_pacing.h"
#include "launcher/model/bios.h"
#include "launcher/controls/capture.h"
#include "launcher/netplay/emoji.h"
#include "launcher/netplay/moderation.h"
#include "launcher/ui/progress.h"
#include "launcher/ui/start_from_view.h"
#include "launcher/ui/key_nav.h"

#include "launcher/model/assets.h"
#include "launcher/ui/backgrounds.h"
#include "launcher/ui/dashboard.h"
#include "launcher/ui/draw.h"
#include "launcher/model/extras.h"
#include "launcher/controls/family_controls.h"
#include "launcher/ui/file_picker.h"
#include "launcher/ui/game_panel.h"
#include "launcher/ui/fonts.h"
#include "launcher/model/model.h"
#include "launcher/ui/notice.h"
#include "launcher/model/model_wiring.h"
#include "launcher/mods/option_controls.h"
#include "launcher/ui/panels.h"
#include "launcher/controls/player_cards.h"
#include "launcher/ui/script.h"
#include "launcher/ui/services.h"
#include "launcher/ui/shell.h"
#include "launcher/ui/simple_home.h"
#include "launcher/model/system_profiles.h"
#include "launcher/mods/mod_feature_ops.h"
#include "launcher/mods/mods_view.h"
#include "launcher/controls/simple_home_controls.h"
#include "launcher/netplay/lobby.h"
#include "launcher/ui/setup_wizard.h"
#include "launcher/ui/simple_home_options.h"
#include "launcher/ui/simple_home_screen.h"
#include "launcher/model/wizard.h"
#include "launcher/model/worker.h"
#include "launcher/model/setup_files.h"

#include <SDL.h>
#include <SDL_opengl.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

LauncherTexture g_boxart, g_pad, g_pad_analog, g_pad_digital, g_brand, g_wordmark, g_memcard;
LauncherTexture g_cart[5];
LauncherTexture g_fixed_controller;
LauncherTexture g_verdict_ok, g_verdict_warn, g_verdict_bad, g_verdict_none;
LauncherPad g_pads[LAUNCHER_MAX_PADS];
int g_pad_count = 0;
LauncherModPreparation* s_launch_commit = nullptr;

namespace {

bool s_pad_nav_armed = false;
// A gamepad's Start went down in this frame's events.
bool s_pad_start_pressed = false;
// The gamepads whose face-down button is held, and whether one let go of it
// in this frame's events: the interface reads Space and Enter as the same
// press, so only these tell a gamepad's press from the keyboard's.
std::set<SDL_JoystickID> s_pad_south_held;
bool s_pad_south_released = false;
LauncherCardManagerHooks s_cards;

constexpr const char* kCartFiles[5] = {"cart_empty.tga", "cart_red.tga", "cart_blue.tga", "cart_yellow.tga",
                                       "cart_green.tga"};

void copy_text(char* out, size_t size, const std::string& text) {
    if (!size) return;
    std::snprintf(out, size, "%s", text.c_str());
}

std::string img(const char* name) { return asset((std::string("assets/img/") + name).c_str()); }

bool file_head(const std::string& path, unsigned char* head, size_t size) {
    FILE* f = lm_open_for_reading(path.c_str());
    if (!f) return false;
    const size_t n = std::fread(head, 1, size, f);
    std::fclose(f);
    return n == size;
}

// A 24-bit TGA pad picture has no alpha: its key colour is cut out. PNGs
// and 32-bit TGAs carry their own.
void load_pad_picture(LauncherTexture* out, const std::string& path) {
    unsigned char head[18] = {};
    static const unsigned char kPng[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    const bool have = file_head(path, head, sizeof head);
    if (have && (std::memcmp(head, kPng, sizeof kPng) == 0 || head[16] == 32)) launcher_texture_load(out, path.c_str());
    else launcher_texture_load_colorkey(out, path.c_str(), 24);
}

void load_artwork(LauncherModel* m) {
    const LauncherSystemProfile* prof = m ? m->system_profile : nullptr;
    const char* boxart = m && m->host ? m->host->boxart_path : nullptr;
    launcher_texture_load(&g_boxart, boxart && boxart[0] ? asset(boxart).c_str() : img("boxart.tga").c_str());
    // The player's downloaded cover takes the box art's place.
    if (m && prof && prof->key && std::strcmp(prof->key, "psx") == 0) cover_show(m);
    load_pad_picture(&g_pad, img(prof && prof->pad_picture ? prof->pad_picture : "pad.tga"));
    if (prof && prof->analog_pad_picture) launcher_texture_load(&g_pad_analog, img(prof->analog_pad_picture).c_str());
    if (prof && prof->digital_pad_picture)
        launcher_texture_load(&g_pad_digital, img(prof->digital_pad_picture).c_str());
    launcher_texture_load(&g_brand, img("brand_game.tga").c_str());
    if (!g_brand.id) {
        if (!prof || !prof->brand_image) launcher_texture_load(&g_brand, img("brand_mark.tga").c_str());
        else if (prof->brand_image[0]) launcher_texture_load(&g_brand, img(prof->brand_image).c_str());
    }
    if (prof && prof->wordmark_image && prof->wordmark_image[0])
        launcher_texture_load(&g_wordmark, img(prof->wordmark_image).c_str());
    if (m && launcher_model_pak_ports(m) > 0)
        for (int i = 0; i < 5; ++i) launcher_texture_load(&g_cart[i], img(kCartFiles[i]).c_str());
    launcher_texture_load(&g_verdict_ok, img("verdict_ok.tga").c_str());
    launcher_texture_load(&g_verdict_warn, img("verdict_warn.tga").c_str());
    launcher_texture_load(&g_verdict_bad, img("verdict_bad.tga").c_str());
    launcher_texture_load(&g_verdict_none, img("verdict_none.tga").c_str());
    launcher_texture_load(&g_memcard, img("memcard.tga").c_str());
    const RecompLauncherCFixedController* fixed = m && m->host ? m->host->fixed_controller : nullptr;
    if (fixed && fixed->picture_path && fixed->picture_path[0])
        launcher_texture_load(&g_fixed_controller, asset(fixed->picture_path).c_str());
}

void free_artwork() {
    for (LauncherTexture* t : {&g_boxart, &g_pad, &g_pad_analog, &g_pad_digital, &g_brand, &g_wordmark, &g_memcard,
                               &g_verdict_ok, &g_verdict_warn, &g_verdict_bad, &g_verdict_none, &g_fixed_controller})
        launcher_texture_free(t);
    for (LauncherTexture& t : g_cart) launcher_texture_free(&t);
    // The start-from thumbnails belong to this window's GL context: a later
    // run (a relaunch) must read them again, not draw dead texture names.
    start_thumbs_clear();
    game_panel_free_artwork();
}

long smoke_limit() {
    const char* v = std::getenv("DUD_SMOKE_FRAMES");
    if (!v || !v[0]) return 0;
    return std::strtol(v, nullptr, 10);
}

bool nav_always() {
    const char* v = std::getenv("DUD_NAV_ALWAYS");
    return v && v[0] == '1';
}

bool setup_job_running(const LauncherModel* m) { return m && m->job_running; }

void fail_to_mods(LauncherModel* m, const std::string& text) {
    copy_text(m->mods_status_text, sizeof m->mods_status_text, text);
    launcher_model_set_view(m, 4);
}

// The background preparation the mod runtime may start while the player
// idles on an ordinary view.
void readiness_check(LauncherModel* m, LauncherModPreparation& prep) {
    const RecompLauncherCModProvider* p = m->mod_provider;
    if (m->in_game || !p) return;
    const char* path = launcher_model_effective_rom_path(m);
    if (!path || !path[0]) return;
    // A failed check is not retried until the provider or the content changes.
    if (prep.exception && prep.provider == p && prep.content_path == path) return;
    std::string message;
    // A netplay match commits its mods at PLAY, never in the background.
    const int r = launch_commit_background(prep, p, path, m->settings.netplay_launch.active != 0, &message);
    if (r == 1) m->mods_status_text[0] = '\0';
    else if (r == 3) fail_to_mods(m, message);
}

// What ends a preparation job: true when the loop is to stop.
bool finish_job(LauncherPlatform* platform, LauncherModel* m, LauncherModPreparation& prep) {
    const LaunchCommitOutcome out = launch_commit_poll(prep);
    if (out.poll != LaunchCommitPoll::failed && out.poll != LaunchCommitPoll::succeeded) return false;
    const bool stop = prep.close_pending || platform->close_requested;
    prep.close_pending = false;
    if (stop) {
        platform->close_requested = 1;
        return true;
    }
    if (!m) return false;
    if (out.poll == LaunchCommitPoll::failed) {
        fail_to_mods(m, out.message);
        launcher_model_launch_finish(m, false);
    } else {
        m->mods_status_text[0] = '\0';
        if (out.launch) {
            m->exit_request = 1;
            return true;
        }
    }
    return platform->close_requested || m->exit_request != 0;
}

// Where the window's motion events last put the pointer, in logical units.
struct EventPointer {
    bool known = false, inside = false;
    float x = 0, y = 0;
};
EventPointer s_pointer;

void note_pointer(const LauncherPlatform* p, const SDL_Event& e) {
    if (!p || !p->window || (e.type != SDL_MOUSEMOTION && e.type != SDL_WINDOWEVENT)) return;
    if (e.type == SDL_MOUSEMOTION && e.motion.windowID == SDL_GetWindowID(p->window)) {
        s_pointer = {true, true, static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)};
    } else if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_LEAVE &&
               e.window.windowID == SDL_GetWindowID(p->window)) {
        s_pointer.inside = false;
    }
}

// The text dump of one frame. This Dear ImGui stops logging at the end of
// every top-level window; logging to a stream of our own keeps the file open
// across that, and the shell resumes it between its windows.
FILE* s_dump_file = nullptr;

void text_dump_begin(const char* path) {
    if (s_dump_file) std::fclose(s_dump_file);
    s_dump_file = std::fopen(path, "w");
    if (!s_dump_file) return;
    g_text_dump_on = true;
    launcher_text_dump_resume();
}

void text_dump_end() {
    if (!g_text_dump_on) return;
    if (GImGui->LogEnabled) ImGui::LogFinish();
    g_text_dump_on = false;
    if (s_dump_file) std::fclose(s_dump_file);
    s_dump_file = nullptr;
}

// Enter and the keypad's Enter press the focused button as Space does
// (this Dear ImGui gives Enter to text fields only): a press that began
// while no text field took the keys is a navigation press while held.
bool s_enter_presses = false;

void note_enter_key(const SDL_Event& e) {
    if (e.type != SDL_KEYDOWN && e.type != SDL_KEYUP) return;
    const SDL_Scancode sc = e.key.keysym.scancode;
    if (sc != SDL_SCANCODE_RETURN && sc != SDL_SCANCODE_KP_ENTER) return;
    if (e.type == SDL_KEYUP) s_enter_presses = false;
    else if (!e.key.repeat) s_enter_presses = !ImGui::GetIO().WantTextInput;
}

void enter_as_activate() {
    if (!s_enter_presses) return;
    ImGuiIO& io = ImGui::GetIO();
    if (io.ConfigFlags & ImGuiConfigFlags_NavEnableKeyboard) io.NavInputs[ImGuiNavInput_Activate] = 1.0f;
}

void set_nav_flags(const LauncherModel* m) {
    ImGuiIO& io = ImGui::GetIO();
    const bool key_test = simple_home::g.key_test_active;
    if (key_test) io.ConfigFlags &= ~ImGuiConfigFlags_NavEnableKeyboard;
    else io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    const bool pad =
        !launcher_commit_job_active() && s_pad_nav_armed && !key_test && family_automap_step() < 0 &&
        !(m && (m->capture.capture_active || m->capture.hotkey_capture_active || m->capture.camera_capture_active));
    if (pad) io.ConfigFlags |= ImGuiConfigFlags_NavEnableGamepad;
    else io.ConfigFlags &= ~ImGuiConfigFlags_NavEnableGamepad;
}

void scale_mouse(const LauncherPlatform* p, SDL_Event* e) {
    const float s = p ? p->logical_to_window : 1.0f;
    if (s == 1.0f || s <= 0.0f) return;
    auto div = [s](Sint32 v) { return static_cast<Sint32>(static_cast<float>(v) / s); };
    switch (e->type) {
    case SDL_MOUSEMOTION:
        e->motion.x = div(e->motion.x);
        e->motion.y = div(e->motion.y);
        e->motion.xrel = div(e->motion.xrel);
        e->motion.yrel = div(e->motion.yrel);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        e->button.x = div(e->button.x);
        e->button.y = div(e->button.y);
        break;
    case SDL_MOUSEWHEEL:  // the pointer's place; the amounts stay
        e->wheel.mouseX = div(e->wheel.mouseX);
        e->wheel.mouseY = div(e->wheel.mouseY);
        break;
    default:
        break;
    }
}

bool is_close(const LauncherPlatform* p, const SDL_Event& e) {
    if (e.type == SDL_QUIT) return true;
    return e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE && p && p->window &&
           e.window.windowID == SDL_GetWindowID(p->window);
}

// While a mod option's binding capture runs, presses belong to it: what it
// does not take is dropped, apart from key repeats and motion.
bool mod_capture_takes(const SDL_Event& e) {
    if (s_mod_binding_capture.id == 0) return false;
    if (e.type == SDL_KEYDOWN && e.key.repeat) return false;
    if (mod_binding_capture_event(e)) return true;
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL:
        return true;
    default:
        return false;
    }
}

void render(const LauncherPlatform& p, const LauncherTheme& th) {
    glViewport(0, 0, p.pixel_width, p.pixel_height);
    glClearColor(th.background.r, th.background.g, th.background.b, th.background.a);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

void draw_job_frame(LauncherPlatform* p, LauncherModPreparation& prep) {
    if ((prep.close_pending || p->close_requested) && prep.job.commit_progress)
        prep.job.cancel_requested.store(true, std::memory_order_release);
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    draw_crt_background(vp->Pos, vp->Size);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, theme_vec4(g_th->background));
    draw_launch_commit_window(prep);
    ImGui::PopStyleColor();
}

// What the synchronous commit reports onto the Mods view: the provider's
// reason, or the BIOS check's when a required BIOS is not usable.
// Closing the window over a running game goes back to it with the mods
// committed; a commit that fails keeps the launcher open on the Mods view
// with its reason, as a failed PLAY does.
bool resume_refused(LauncherPlatform* p, LauncherModel* m) {
    if (!m || !m->in_game || !p->close_requested || m->exit_request != 0) return false;
    if (mod_commit_launch(m)) {
        m->exit_request = 1;
        return false;
    }
    p->close_requested = 0;  // the commit's hooks noted why
    launcher_model_set_view(m, 4);
    return true;
}

// How the run ends, settled after the window's resources are released.
int settle(LauncherPlatform* p, LauncherModel* m, LauncherModPreparation& prep) {
    if (!m) return 2;
    if (p->close_requested && m->exit_request == 0) {
        if (m->in_game) {
            // Closing the window over a running game goes back to it; the
            // commit's failure is shown there, not here.
            mod_commit_launch(m);
            m->exit_request = 1;
        } else {
            m->exit_request = 2;
        }
    }
    if (setup_job_running(m)) m->exit_request = 0;
    if (prep.job.commit_progress) prep.job.cancel_requested.store(true, std::memory_order_release);
    if (prep.job.worker.joinable()) prep.job.worker.join();
    return m->exit_request;
}

}  // namespace

void launcher_text_dump_resume() {
    ImGuiContext* g = ImGui::GetCurrentContext();
    if (!g_text_dump_on || !s_dump_file || !g || g->LogEnabled) return;
    // Polyfill: a console-type log whose stream is the dump file, which
    // ImGui's end of a window only flushes.
    ImGui::LogBegin(ImGuiLogType_TTY, 99);
    g->LogFile = s_dump_file;
}

void launcher_set_card_manager_hooks(const LauncherCardManagerHooks& hooks) { s_cards = hooks; }

bool launcher_pad_start_pressed() { return s_pad_start_pressed; }

bool launcher_pad_south_pressed() { return !s_pad_south_held.empty() || s_pad_south_released; }

bool launcher_commit_job_active() { return s_launch_commit && s_launch_commit->job.queued; }

bool launcher_route_event(LauncherPlatform* platform, LauncherModel* model, SDL_Event* event) {
    if (!event) return false;
    // Noted before any page or capture takes the event, so that a release
    // a capture swallows does not leave the button held.
    if ((event->type == SDL_CONTROLLERBUTTONDOWN || event->type == SDL_CONTROLLERBUTTONUP) &&
        event->cbutton.button == SDL_CONTROLLER_BUTTON_A) {
        if (event->type == SDL_CONTROLLERBUTTONDOWN) {
            s_pad_south_held.insert(event->cbutton.which);
        } else if (s_pad_south_held.erase(event->cbutton.which)) {
            s_pad_south_released = true;
        }
    }
    if (event->type == SDL_CONTROLLERDEVICEREMOVED) s_pad_south_held.erase(event->cdevice.which);
    // A scripted run holds its own keys. The interface lets go of every held
    // key when the window loses the focus, and on a shared display another
    // program's window can take it in the frame a scripted press lands.
    if (launcher_debug_active() && event->type == SDL_WINDOWEVENT && event->window.event == SDL_WINDOWEVENT_FOCUS_LOST)
        return false;
    scale_mouse(platform, event);
    const bool job = launcher_commit_job_active();
    if (is_close(platform, *event)) {
        if (job) {
            s_launch_commit->close_pending = true;
            return true;
        }
        if (platform) platform->close_requested = 1;
    } else {
        if (job) return true;
        if (mod_capture_takes(*event)) return false;
    }
    if (model && try_capture(model, *event) != 0) return false;
    if (simple_home::controls_take_key_event(*event)) return false;  // the Controls page's key test
    if (event->type == SDL_JOYBUTTONDOWN || event->type == SDL_CONTROLLERBUTTONDOWN) s_pad_nav_armed = true;
    if (event->type == SDL_CONTROLLERBUTTONDOWN && event->cbutton.button == SDL_CONTROLLER_BUTTON_START)
        s_pad_start_pressed = true;
    note_pointer(platform, *event);
    return true;
}

// A running script's screenshots show where it put the pointer, not where
// the desktop's pointer happens to be. Without a script the pointer is where
// the window's last motion event put it: the back end's own reading lags
// behind motion (on some desktops until the next press), and a control
// pressed in the frame the pointer reached it is not pressed at all (Dear
// ImGui's tabs among them).
static void scripted_pointer(const LauncherPlatform& p) {
    float x = 0, y = 0;
    if (!launcher_debug_pointer(&x, &y)) {
        if (s_pointer.known && p.window)
            ImGui::GetIO().MousePos = s_pointer.inside ? ImVec2(s_pointer.x, s_pointer.y) : ImVec2(-FLT_MAX, -FLT_MAX);
        return;
    }
    const float scale = p.logical_to_window > 0.0f ? p.logical_to_window : 1.0f;
    ImGui::GetIO().MousePos = x == -FLT_MAX ? ImVec2(-FLT_MAX, -FLT_MAX) : ImVec2(x / scale, y / scale);
}

int launcher_backend_run(LauncherPlatform* platform, LauncherModel* model, const LauncherTheme* theme) {
    if (!platform || !platform->window) return 2;
    LauncherTheme fallback;
    if (!theme) theme = launcher_theme_for_game(&fallback, "psx");
    LauncherModPreparation prep;
    s_launch_commit = &prep;
    s_pointer = EventPointer{};
    launcher_mods_install_hooks();
    launcher_boot_timing_mark("rui:backend_run:begin");

    IMGUI_CHECKVERSION();
    ImGuiContext* ctx = ImGui::CreateContext();
    key_nav_attach(ctx);
    // A mod option's key capture belongs to the run that started it: one an
    // earlier run left waiting would take this run's keys and clicks.
    s_mod_binding_capture = ModBindingCapture();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    s_pad_nav_armed = false;
    s_pad_south_held.clear();
    const bool always_nav = nav_always();
    const LauncherTheme* previous_theme = g_th;
    g_th = theme;
    ImGui_ImplSDL2_InitForOpenGL(platform->window, platform->gl_context);
    ImGui_ImplOpenGL3_Init("#version 330");
    launcher_boot_timing_mark("rui:imgui_gl_ready");

    load_artwork(model);
    // The flag sheet and the ignore and block list live beside the artwork.
    if (!recomp_emoji_flags_load(img("flags.png").c_str())) {
        std::fprintf(stderr, "[rui] no flag sheet at assets/img/flags.png; flags fall back to the emoji provider\n");
    }
    recomp_moderation_load(asset("").c_str());
    launcher_boot_timing_mark("rui:textures_loaded");
    const LauncherFontPaths fonts = launcher_font_paths();
    const bool notice_window = !model && launcher_start_notice_pending();
    const long limit = smoke_limit();
    long frames = 0;
    bool swapped = false;
    float applied_scale = 0.0f;
    LauncherFramePacing pacing;
    bool busy = true;

    for (;;) {
        // ---- Whether to go on ----
        if (launcher_commit_job_active()) {
            if (!prep.job.start_pending && finish_job(platform, model, prep)) break;
        } else if ((model && model->exit_request != 0) || platform->close_requested) {
            if (!setup_job_running(model) && !resume_refused(platform, model)) break;
        }
        // A running setup job is polled once a frame, by the setup window that
        // every frame draws while it runs.
        if (limit > 0 && ++frames > limit) {
            if (launcher_commit_job_active()) {
                prep.close_pending = true;
            } else {
                platform->close_requested = 1;
                if (!setup_job_running(model)) break;
            }
        }

        // ---- Events ----
        SDL_Event e;
        s_pad_start_pressed = false;
        s_pad_south_released = false;
        const bool events = SDL_WaitEventTimeout(&e, launcher_pacing_wait_ms(pacing, SDL_GetTicks64(), busy)) != 0;
        if (events) {
            do {
                if (launcher_route_event(platform, model, &e)) {
                    note_enter_key(e);
                    ImGui_ImplSDL2_ProcessEvent(&e);
                }
            } while (SDL_PollEvent(&e));
        }

        // Unsaved cards in the card manager keep the window open until the
        // player has answered for each of them.
        if (!launcher_commit_job_active() && platform->close_requested && s_cards.hold_close &&
            s_cards.hold_close(model))
            platform->close_requested = 0;

        launcher_platform_refresh_metrics(platform);
        if (platform->display_scale != applied_scale || g_emoji_atlas_dirty) {
            apply_scale(*theme, platform->display_scale, fonts.text.c_str(), fonts.japanese.c_str(),
                        fonts.symbols.c_str(), fonts.emoji.c_str());
            g_link_color = theme_vec4(theme->accent2);
            applied_scale = platform->display_scale;
            if (!swapped) launcher_boot_timing_mark("rui:fonts_built");
        }
        const bool job = launcher_commit_job_active();
        if (!job) {
            g_pad_count = launcher_input_poll(g_pads, LAUNCHER_MAX_PADS, model && model->gyro_supported);
            // The players' pads follow what is plugged in; a running pad
            // capture sees this frame's pads.
            if (model) launcher_binds_sync_psx_pad_sources(model, g_pads, g_pad_count);
            if (model) launcher_binds_hydrate_snes_pad_names(model, g_pads, g_pad_count);
            launcher_capture_set_pads(g_pads, g_pad_count);
            if (model) launcher_capture_frame(model);
        }
        if (!job && !setup_job_running(model)) launcher_host_frame(model, platform, 0);

        ImGui_ImplOpenGL3_NewFrame();
        set_nav_flags(model);
        // A launch asked for while a background preparation still runs waits
        // for it: PLAY could not commit beside it.
        if (model && !launcher_commit_job_active() && launcher_model_launch_due(model))
            launcher_model_launch_finish(model, launch_play_now(model));
        ImGui_ImplSDL2_NewFrame();
        launcher_debug_frame_time();
        enter_as_activate();
        if (platform->logical_to_window != 1.0f && platform->logical_width > 0 && platform->logical_height > 0)
            apply_logical_display(*platform);
        scripted_pointer(*platform);
        ImGui::NewFrame();
        key_nav_new_frame();
        // Polyfill (this Dear ImGui has no always-visible navigation cursor).
        if (always_nav) GImGui->NavDisableHighlight = false;
        if (const char* dump = launcher_debug_take_dump()) text_dump_begin(dump);

        if (launcher_commit_job_active()) {
            draw_job_frame(platform, prep);
        } else if (!model) {
            const ImGuiViewport* vp = ImGui::GetMainViewport();
            draw_crt_background(vp->Pos, vp->Size);
            // A window opened for a notice closes with it.
            if (launcher_start_notice_pending()) draw_start_notice(*theme);
            else if (notice_window) platform->close_requested = 1;
        } else {
            if (setup_job_running(model)) draw_setup_wizard_modal(model, *theme);
            else draw_ui(model, *theme, platform->logical_width);
            if (!launcher_commit_job_active() && s_cards.draw) s_cards.draw(model, *theme);
            fixed_controller_stop_hidden(model);
        }
        text_dump_end();
        key_nav_end_frame();
        ImGui::Render();

        // Not while a launch is announced: PLAY commits or prepares the mods
        // itself, and a background job queued now would make it fail.
        if (model && !launcher_commit_job_active() && model->exit_request == 0 && !platform->close_requested &&
            !launcher_model_launch_announced(model) &&
            model->rom_chosen && !setup_job_running(model) && model->view != 3 && model->view != 8 &&
            model->view != 9 && !ImGui::IsAnyItemActive() &&
            !ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel))
            readiness_check(model, prep);
        if (prep.job.start_pending) {
            if (platform->close_requested) prep.close_pending = true;
            launch_commit_poll(prep);
        }

        // What moves without an event keeps the frames coming.
        busy = launcher_debug_active() || limit > 0 || launcher_commit_job_active() || setup_job_running(model) ||
               prep.job.start_pending || theme->background_style == 1 || g_picker.open || ImGui::IsAnyItemActive();
        const bool present =
            launcher_pacing_present(pacing, SDL_GetTicks64(), events, busy, launcher_picture_hash(ImGui::GetDrawData()));
        if (present) {
            render(*platform, *theme);
            launcher_host_frame(model, platform, 1);
        }

        // The step runs before the swap, so a screenshot holds this frame.
        if (launcher_commit_job_active()) {
            if (launcher_debug_step_pending(platform)) prep.close_pending = true;
        } else if (setup_job_running(model)) {
            if (launcher_debug_step_pending(platform)) platform->close_requested = 1;
        } else if (launcher_debug_step(platform, model) && !model) {
            platform->close_requested = 1;
        }
        if (model) launcher_model_start_pending_mod_import(model);
        if (!present) continue;
        launcher_platform_present(platform);
        if (!launcher_commit_job_active() && s_cards.after_present && s_cards.after_present(model))
            platform->close_requested = 1;
        if (!swapped) {
            launcher_boot_timing_mark("rui:first_swap");
            swapped = true;
        }
    }

    launcher_boot_timing_mark("rui:action_requested");
    if (s_cards.shutdown) s_cards.shutdown();
    launcher_input_shutdown();
    launcher_boot_timing_mark("rui:input_closed");
    free_artwork();
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    key_nav_detach(ctx);
    ImGui::DestroyContext(ctx);
    g_th = previous_theme;
    launcher_boot_timing_mark("rui:backend_closed");

    const int result = settle(platform, model, prep);
    s_launch_commit = nullptr;
    launcher_commit_set_hooks(LauncherCommitHooks());
    return result;
}

int launcher_run_window_with_script(const char* title, int logical_width, int logical_height, LauncherModel* model,
                                    const char* platform_key) {
    LauncherPlatform platform;
    if (!launcher_platform_open(&platform, title, logical_width, logical_height)) return -1;
    LauncherTheme theme;
    launcher_theme_for_game(&theme, platform_key);
    launcher_debug_init();
    const int result = launcher_backend_run(&platform, model, &theme);
    launcher_debug_shutdown();
    launcher_input_shutdown();
    launcher_platform_close(&platform);
    return result;
}
