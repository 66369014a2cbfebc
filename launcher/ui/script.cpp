// The automation script's interpreter, its synthetic SDL events, the two
// virtual gamepad slots and the framebuffer screenshot.
#include "launcher/ui/script.h"

#include "platform/atomic_file.h"
#include "platform/c_locale_number.h"
#include "runtime/disc/scan_line.h"

#include <SDL.h>
#include <SDL_opengl.h>
#include <imgui.h>

#include <cfloat>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
#include <stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace {

struct VirtualPad {
    SDL_JoystickID id = -1;
    SDL_Joystick* joystick = nullptr;
};

struct Script {
    bool active = false;
    char text[LAUNCHER_SCRIPT_MAX_TEXT + 1] = {};
    const char* commands[LAUNCHER_SCRIPT_MAX_COMMANDS] = {};
    int count = 0;
    int next = 0;
    int wait = 0;
    std::string dump;
    bool dump_pending = false;
    int scroll = -1;
    std::string text_input;
    VirtualPad pads[2];
    // Where the script last put the pointer, in window units.
    bool pointer = false;
    float pointer_x = 0, pointer_y = 0;
    // A click presses one step after its pointer arrived, as a hand does:
    // the interface sees the pointer over the control before the press.
    int press_button = 0;
    // A "key:" releases its key one step after the press, as a click
    // presses after its pointer: a press and a release in the same frame
    // never reach what Dear ImGui reads as a key that went down (Escape in
    // the file picker, Enter on a button).
    SDL_Keycode release_key = SDLK_UNKNOWN;
    bool resized = false;  // a "size:" command ran
    int play_waited = 0;   // frames "wait-play" has held so far
    double play_wait_start = 0;  // when it began holding, in clock seconds
};
Script s;
LauncherScriptModelOps s_ops{};

constexpr SDL_JoystickID kScriptPadId = 42;
// "wait-play" gives up only after both: frames alone would make a busy
// machine (slow background checks, fast frames) give up early.
constexpr int kPlayWaitFrames = 1200;
constexpr double kPlayWaitSeconds = 120.0;
double (*s_clock)() = nullptr;

double clock_seconds() {
    if (s_clock) return s_clock();
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool starts(std::string_view cmd, std::string_view prefix) { return cmd.substr(0, prefix.size()) == prefix; }

Uint32 window_id(LauncherPlatform* p) { return p && p->window ? SDL_GetWindowID(p->window) : 0; }

// "escape" or an SDL key name; SDLK_UNKNOWN when neither.
SDL_Keycode key_named(const char* name) {
    if (std::strcmp(name, "escape") == 0) return SDLK_ESCAPE;
    return SDL_GetKeyFromName(name);
}

SDL_Keymod modifier_of(SDL_Keycode key) {
    switch (key) {
    case SDLK_LSHIFT: return KMOD_LSHIFT;
    case SDLK_RSHIFT: return KMOD_RSHIFT;
    case SDLK_LCTRL: return KMOD_LCTRL;
    case SDLK_RCTRL: return KMOD_RCTRL;
    case SDLK_LALT: return KMOD_LALT;
    case SDLK_RALT: return KMOD_RALT;
    default: return KMOD_NONE;
    }
}

void push_key(LauncherPlatform* p, SDL_Keycode key, bool down) {
    // Dear ImGui reads the modifiers from SDL's key state, which a pushed
    // event leaves alone: a scripted Shift, Ctrl or Alt holds as a real one.
    if (const SDL_Keymod mod = modifier_of(key)) {
        const int now = SDL_GetModState();
        SDL_SetModState(static_cast<SDL_Keymod>(down ? now | mod : now & ~mod));
    }
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = window_id(p);
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = key;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    e.key.keysym.mod = static_cast<Uint16>(SDL_GetModState());
    SDL_PushEvent(&e);
}

// SDL 2 carries at most 31 bytes of text an event, so a longer text goes as
// several events, cut between UTF-8 sequences.
void push_text(LauncherPlatform* p, const std::string& text) {
    constexpr size_t kChunk = SDL_TEXTINPUTEVENT_TEXT_SIZE - 1;
    size_t at = 0;
    while (at < text.size()) {
        size_t n = std::min(kChunk, text.size() - at);
        while (n > 0 && at + n < text.size() && (static_cast<unsigned char>(text[at + n]) & 0xC0) == 0x80) --n;
        if (n == 0) n = std::min(kChunk, text.size() - at);
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = window_id(p);
        std::memcpy(e.text.text, text.data() + at, n);
        SDL_PushEvent(&e);
        at += n;
    }
}

int view_number(std::string_view name) {
    const struct {
        const char* name;
        int view;
    } views[] = {{"dashboard", 0}, {"settings", 1}, {"controller", 2},    {"netplay", 3},
                 {"mods", 4},      {"assist_tools", 5}, {"credits", 6}, {"lobby", 7},
                 {"netplay_mode", 8}, {"home", 10}, {"controls", 11},  {"options", 12}};
    for (const auto& v : views)
        if (name == v.name) return v.view;
    return -1;
}

int device_index_of(SDL_JoystickID id) {
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        if (SDL_JoystickGetDeviceInstanceID(i) == id) return i;
    return -1;
}

void detach(int slot) {
    VirtualPad& v = s.pads[slot];
    if (!v.joystick) return;
    SDL_JoystickClose(v.joystick);
    const int index = device_index_of(v.id);
    if (index >= 0) SDL_JoystickDetachVirtual(index);
    v = VirtualPad{};
}

void vpad_add(const char* name) {
    int slot = -1;
    for (int i = 0; i < 2 && slot < 0; ++i)
        if (!s.pads[i].joystick) slot = i;
    if (slot < 0) return;
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = 6;
    desc.nbuttons = 26;
    desc.name = name && name[0] ? name : "Virtual Test Pad";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    if (index < 0) {
        std::fprintf(stderr, "[dbg] vpad add failed: %s\n", SDL_GetError());
        return;
    }
    SDL_Joystick* j = SDL_JoystickOpen(index);
    if (!j) {
        std::fprintf(stderr, "[dbg] vpad add failed: %s\n", SDL_GetError());
        SDL_JoystickDetachVirtual(index);
        return;
    }
    s.pads[slot] = {SDL_JoystickInstanceID(j), j};
    std::fprintf(stderr, "[dbg] vpad %d attached, id %u, gamepad=%d\n", slot, static_cast<unsigned>(s.pads[slot].id),
                 SDL_IsGameController(index) ? 1 : 0);
}

void vpad_dump() {
    for (int i = 0; i < 2; ++i) {
        SDL_Joystick* j = s.pads[i].joystick;
        if (!j) continue;
        std::fprintf(stderr, "[dbg] vpad %d joy buttons:", i);
        for (int b = 0; b < 15; ++b) std::fprintf(stderr, "%d", SDL_JoystickGetButton(j, b));
        SDL_GameController* pad = SDL_GameControllerFromInstanceID(s.pads[i].id);
        std::fprintf(stderr, " gamepad(%p):", static_cast<void*>(pad));
        for (int b = 0; b < 15; ++b)
            std::fprintf(stderr, "%d", pad ? SDL_GameControllerGetButton(pad, static_cast<SDL_GameControllerButton>(b))
                                           : 0);
        std::fprintf(stderr, " axis0=%d\n", SDL_JoystickGetAxis(j, 0));
    }
}

void vpad_command(const char* arg) {
    const std::string_view a(arg);
    if (a == "add" || starts(a, "add:")) {
        vpad_add(a.size() > 4 ? arg + 4 : nullptr);
    } else if (a == "del" || starts(a, "del:")) {
        const int slot = a.size() > 4 ? Tamarind::platform::c_locale_atoi(arg + 4) : 0;
        if (slot == 0 || slot == 1) {
            if (s.pads[slot].joystick) {
                detach(slot);
                std::fprintf(stderr, "[dbg] vpad %d detached\n", slot);
            }
        }
    } else if (a == "dump") {
        vpad_dump();
    } else if (starts(a, "btn:")) {
        int b = 0, d = 0, slot = 0;
        if (TamarindV4::scan_line(arg + 4, "%d,%d,%d", &b, &d, &slot) >= 2 && (slot == 0 || slot == 1) && s.pads[slot].joystick) {
            if (SDL_JoystickSetVirtualButton(s.pads[slot].joystick, b, d != 0 ? SDL_PRESSED : SDL_RELEASED) != 0)
                std::fprintf(stderr, "[dbg] vpad btn failed: %s\n", SDL_GetError());
        }
    } else if (starts(a, "axis:")) {
        int axis = 0, v = 0, slot = 0;
        if (TamarindV4::scan_line(arg + 5, "%d,%d,%d", &axis, &v, &slot) >= 2 && (slot == 0 || slot == 1) &&
            s.pads[slot].joystick)
            SDL_JoystickSetVirtualAxis(s.pads[slot].joystick, axis, static_cast<Sint16>(v));
    }
}

// The commands that need no model; the return is the step's result.
// A text dump, like a screenshot, records whatever window the script is in
// (a notice window has no model).
bool model_free(std::string_view c) {
    return starts(c, "size:") || starts(c, "click:") || starts(c, "key:") || starts(c, "text:") ||
           starts(c, "keydown:") || starts(c, "keyup:") || starts(c, "wait:") || starts(c, "shot:") ||
           starts(c, "dump:") || c == "quit";
}

int run_model_free(LauncherPlatform* p, const char* cmd) {
    const std::string_view c(cmd);
    if (starts(c, "size:")) {
        int w = 0, h = 0;
        if (TamarindV4::scan_line(cmd + 5, "%dx%d", &w, &h) == 2 && w > 0 && h > 0 && p && p->window) {
            s.resized = true;
            SDL_SetWindowSize(p->window, w, h);
            launcher_platform_refresh_metrics(p);
        }
    } else if (starts(c, "click:")) {
        float x = 0, y = 0;
        int b = 1;
        int used = 0;
        const int n = std::sscanf(cmd + 6, "%f,%f%n", &x, &y, &used);
        // The button saturates: "%d" would keep the low bits of a long one.
        if (n == 2 && cmd[6 + used] == ',') TamarindV4::scan_line(cmd + 7 + used, "%d", &b);
        // A place no window has (or no number at all) clicks nothing.
        const auto on_screen = [](float v) { return std::isfinite(v) && v >= -32768.0f && v <= 32767.0f; };
        if (n >= 2 && b >= 1 && b <= 5 && on_screen(x) && on_screen(y)) {
            s.pointer = true;
            s.pointer_x = x;
            s.pointer_y = y;
            if (p && p->window) SDL_WarpMouseInWindow(p->window, static_cast<int>(x), static_cast<int>(y));
            SDL_Event e{};
            e.type = SDL_MOUSEMOTION;
            e.motion.windowID = window_id(p);
            e.motion.x = static_cast<Sint32>(x);
            e.motion.y = static_cast<Sint32>(y);
            SDL_PushEvent(&e);
            s.press_button = b;
        }
    } else if (starts(c, "keydown:") || starts(c, "keyup:")) {
        const bool down = starts(c, "keydown:");
        const char* name = cmd + (down ? 8 : 6);
        const SDL_Keycode key = key_named(name);
        if (key == SDLK_UNKNOWN) std::fprintf(stderr, "[dbg] unknown key: %s\n", name);
        else push_key(p, key, down);
    } else if (starts(c, "key:")) {
        const SDL_Keycode key = key_named(cmd + 4);
        if (key == SDLK_UNKNOWN) std::fprintf(stderr, "[dbg] unknown key: %s\n", cmd + 4);
        else {
            push_key(p, key, true);
            s.release_key = key;
        }
    } else if (starts(c, "text:")) {
        s.text_input.assign(cmd + 5, std::min<size_t>(std::strlen(cmd + 5), 255));
        push_text(p, s.text_input);
    } else if (starts(c, "wait:")) {
        s.wait = std::max(0, Tamarind::platform::c_locale_atoi(cmd + 5));
    } else if (starts(c, "dump:")) {
        s.dump.assign(cmd + 5, std::min<size_t>(std::strlen(cmd + 5), 1023));
        s.dump_pending = true;
    } else if (starts(c, "shot:")) {
        if (p) launcher_platform_refresh_metrics(p);
        launcher_capture_png(cmd + 5, p ? p->pixel_width : 0, p ? p->pixel_height : 0);
    } else if (c == "quit") {
        return 1;
    }
    return 0;
}

void run_model_command(LauncherPlatform*, LauncherModel* m, const char* cmd) {
    const std::string_view c(cmd);
    if (starts(c, "view:")) {
        const int view = view_number(c.substr(5));
        if (view >= 0 && s_ops.set_view) s_ops.set_view(m, view, view == 3 ? 1 : 0);
    } else if (c == "wait-ready") {
        if (s_ops.job_running && s_ops.job_running(m)) --s.next;
    } else if (c == "wait-play") {
        // Background checks and the setup's landing take a varying number of
        // frames; a key pressed before PLAY can take it would be lost. A
        // script that never sees PLAY ready goes on after a bounded wait and
        // says so, rather than hanging.
        const bool ready = s_ops.play_ready && s_ops.play_ready(m);
        if (!ready && s.play_waited++ == 0) s.play_wait_start = clock_seconds();
        if (!ready && (s.play_waited < kPlayWaitFrames || clock_seconds() - s.play_wait_start < kPlayWaitSeconds)) {
            --s.next;
        } else {
            if (!ready)
                std::fprintf(stderr, "[dbg] wait-play: PLAY is not ready after %d frames and %.0f s\n", s.play_waited,
                             clock_seconds() - s.play_wait_start);
            s.play_waited = 0;
        }
    } else if (starts(c, "padbutton:")) {
        const int n = Tamarind::platform::c_locale_atoi(cmd + 10);
        if (n >= 0 && n <= 31) {
            for (const bool down : {true, false}) {
                SDL_Event e{};
                e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
                e.cbutton.which = kScriptPadId;
                e.cbutton.button = static_cast<Uint8>(n);
                e.cbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
                SDL_PushEvent(&e);
            }
        }
    } else if (starts(c, "padaxis:")) {
        int axis = 0, v = 0;
        if (TamarindV4::scan_line(cmd + 8, "%d,%d", &axis, &v) == 2 && axis >= 0 && axis <= 5 && v >= -32768 && v <= 32767) {
            SDL_Event e{};
            e.type = SDL_CONTROLLERAXISMOTION;
            e.caxis.which = kScriptPadId;
            e.caxis.axis = static_cast<Uint8>(axis);
            e.caxis.value = static_cast<Sint16>(v);
            SDL_PushEvent(&e);
        }
    } else if (starts(c, "scroll:")) {
        s.scroll = Tamarind::platform::c_locale_atoi(cmd + 7);
    } else if (starts(c, "vpad:")) {
        vpad_command(cmd + 5);
    } else {
        static constexpr const char* kModelCommands[] = {"mod-select", "resource-import", "player",  "tab",
                                                         "start",      "disc",            "cardtab", "capbtn",
                                                         "cappad",     "caphk",           "capassist"};
        for (const char* name : kModelCommands) {
            const size_t n = std::strlen(name);
            if (c.size() > n && c.substr(0, n) == name && c[n] == ':') {
                if (s_ops.command) s_ops.command(m, name, cmd + n + 1);
                return;
            }
        }
        std::fprintf(stderr, "[dbg] unknown command: %s\n", cmd);
    }
}

// The press of the last click, where its pointer went.
void press(LauncherPlatform* p) {
    for (const bool down : {true, false}) {
        SDL_Event be{};
        be.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        be.button.windowID = window_id(p);
        be.button.button = static_cast<Uint8>(s.press_button);
        be.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        be.button.clicks = 1;
        be.button.x = static_cast<Sint32>(s.pointer_x);
        be.button.y = static_cast<Sint32>(s.pointer_y);
        SDL_PushEvent(&be);
    }
    s.press_button = 0;
}

int step(LauncherPlatform* p, LauncherModel* m, bool with_model) {
    if (!s.active) return 0;
    if (with_model && s_ops.exit_request && s_ops.exit_request(m) != 0) return 0;
    if (s.press_button) {
        press(p);
        return 0;
    }
    if (s.release_key != SDLK_UNKNOWN) {
        push_key(p, s.release_key, false);
        s.release_key = SDLK_UNKNOWN;
        return 0;
    }
    if (s.wait > 0) {
        --s.wait;
        return 0;
    }
    if (s.next >= s.count) return 1;
    const char* cmd = s.commands[s.next];
    if (model_free(cmd)) {
        ++s.next;
        return run_model_free(p, cmd);
    }
    if (!with_model) return 0;
    ++s.next;
    run_model_command(p, m, cmd);
    return 0;
}

}  // namespace

void launcher_debug_set_model_ops(const LauncherScriptModelOps* ops) { s_ops = ops ? *ops : LauncherScriptModelOps{}; }

void launcher_debug_init(void) { launcher_debug_init_script(std::getenv("DUD_SCRIPT")); }

void launcher_debug_set_clock_for_test(double (*now_seconds)(void)) { s_clock = now_seconds; }

void launcher_debug_init_script(const char* text) {
    s.active = false;
    s.count = 0;
    s.next = 0;
    s.wait = 0;
    s.play_waited = 0;
    s.pointer = false;
    s.press_button = 0;
    s.release_key = SDLK_UNKNOWN;
    s.resized = false;
    if (!text || !text[0]) return;
    std::snprintf(s.text, sizeof s.text, "%s", text);
    char* at = s.text;
    while (at && *at && s.count < LAUNCHER_SCRIPT_MAX_COMMANDS) {
        char* end = std::strchr(at, ';');
        if (end) *end = '\0';
        while (*at == ' ' || *at == '\t') ++at;
        if (*at) s.commands[s.count++] = at;
        at = end ? end + 1 : nullptr;
    }
    if (s.count > 0) {
        s.active = true;
        std::fprintf(stderr, "[dbg] script: %d commands\n", s.count);
    }
}

int launcher_debug_active(void) { return s.active ? 1 : 0; }

// A script counts its waits in frames; the interface's own clock (key
// repeat, double clicks) must count the same way, or a slow frame turns a
// key held for one frame into a repeat and a script's verdict follows the
// machine's load.
void launcher_debug_frame_time(void) {
    if (s.active) ImGui::GetIO().DeltaTime = 1.0f / 60.0f;
}

int launcher_debug_pointer(float* x, float* y) {
    if (!s.active) return 0;
    if (x) *x = s.pointer ? s.pointer_x : -FLT_MAX;
    if (y) *y = s.pointer ? s.pointer_y : -FLT_MAX;
    return 1;
}
int launcher_debug_resized(void) { return s.resized ? 1 : 0; }

int launcher_debug_command_count(void) { return s.count; }

int launcher_debug_step(LauncherPlatform* platform, LauncherModel* model) {
    if (!model) return launcher_debug_step_pending(platform);
    const int r = step(platform, model, true);
    if (r == 1 && s_ops.set_exit_request) s_ops.set_exit_request(model, 2);
    return r;
}

int launcher_debug_step_pending(LauncherPlatform* platform) { return step(platform, nullptr, false); }

const char* launcher_debug_take_dump(void) {
    if (!s.dump_pending) return nullptr;
    s.dump_pending = false;
    return s.dump.c_str();
}

int launcher_debug_take_scroll(void) {
    const int v = s.scroll;
    s.scroll = -1;
    return v;
}

int launcher_capture_png(const char* path, int width, int height) {
    if (!path || width < 1 || height < 1) return 0;
    const size_t row = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> rgba;
    std::vector<uint8_t> rgb;
    try {
        rgba.resize(row * static_cast<size_t>(height));
        rgb.resize(static_cast<size_t>(width) * 3 * static_cast<size_t>(height));
    } catch (const std::bad_alloc&) {
        return 0;
    }
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // GL's rows run from the bottom; the picture's from the top.
    for (int y = 0; y < height; ++y) {
        const uint8_t* src = rgba.data() + row * static_cast<size_t>(height - 1 - y);
        uint8_t* dst = rgb.data() + static_cast<size_t>(width) * 3 * static_cast<size_t>(y);
        for (int x = 0; x < width; ++x) {
            dst[x * 3 + 0] = src[x * 4 + 0];
            dst[x * 3 + 1] = src[x * 4 + 1];
            dst[x * 3 + 2] = src[x * 4 + 2];
        }
    }
    std::string png;
    const int encoded = stbi_write_png_to_func(
        [](void* ctx, void* data, int size) { static_cast<std::string*>(ctx)->append(static_cast<char*>(data), size); },
        &png, width, height, 3, rgb.data(), width * 3);
    const std::string_view parts[] = {png};
    if (!encoded || !Tamarind::platform::atomic_replace_file(path, parts, nullptr)) {
        std::fprintf(stderr, "[dbg] shot FAILED -> %s\n", path);
        return 0;
    }
    std::fprintf(stderr, "[dbg] shot -> %s (%dx%d)\n", path, width, height);
    return 1;
}

void synth_key(LauncherPlatform* platform, int key) {
    push_key(platform, key, true);
    push_key(platform, key, false);
}

void launcher_debug_shutdown(void) {
    for (int i = 0; i < 2; ++i) detach(i);
}
