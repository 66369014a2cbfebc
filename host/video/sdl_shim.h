// The one place where the host's window, display and renderer calls meet the
// SDL library this build uses (SDL 2). Each function carries the name and the
// meaning of the newer SDL call it stands for, so callers read the same in
// either version; only this header knows the version underneath.
//
// Display numbering follows SDL 2: displays are indices from 0, and -1 means
// "none". High pixel density is not reported by SDL 2 on this platform, so
// every display's pixel density is 1.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>

namespace Tamarind::sdl3 {

// Window and display.
inline int GetDisplayForWindow(SDL_Window* window) {
    return window ? SDL_GetWindowDisplayIndex(window) : -1;
}
inline int GetPrimaryDisplay() { return SDL_GetNumVideoDisplays() > 0 ? 0 : -1; }
inline bool GetCurrentDisplayMode(int display, SDL_DisplayMode* mode) {
    return display >= 0 && SDL_GetCurrentDisplayMode(display, mode) == 0;
}
inline bool GetDesktopDisplayMode(int display, SDL_DisplayMode* mode) {
    return display >= 0 && SDL_GetDesktopDisplayMode(display, mode) == 0;
}
inline float DisplayModePixelDensity(const SDL_DisplayMode&) { return 1.0f; }
inline bool GetDisplayBounds(int display, SDL_Rect* rect) {
    return display >= 0 && SDL_GetDisplayBounds(display, rect) == 0;
}
inline bool GetDisplayUsableBounds(int display, SDL_Rect* rect) {
    return display >= 0 && SDL_GetDisplayUsableBounds(display, rect) == 0;
}
inline int GetNumFullscreenDisplayModes(int display) { return display >= 0 ? SDL_GetNumDisplayModes(display) : 0; }
inline bool GetFullscreenDisplayMode(int display, int index, SDL_DisplayMode* mode) {
    return SDL_GetDisplayMode(display, index, mode) == 0;
}
// The fullscreen mode closest to w x h at refresh_rate (high-density modes
// are always included: SDL 2 has no others).
inline bool GetClosestFullscreenDisplayMode(int display, int w, int h, float refresh_rate, SDL_DisplayMode* out) {
    if (display < 0) return false;
    SDL_DisplayMode want{};
    want.w = w;
    want.h = h;
    want.refresh_rate = static_cast<int>(refresh_rate + 0.5f);
    return SDL_GetClosestDisplayMode(display, &want, out) != nullptr;
}
// Enters or leaves exclusive fullscreen; true on success.
inline bool SetWindowFullscreen(SDL_Window* window, bool on) {
    return SDL_SetWindowFullscreen(window, on ? SDL_WINDOW_FULLSCREEN : 0) == 0;
}
// The mode used for exclusive fullscreen; null means the desktop mode.
inline bool SetWindowFullscreenMode(SDL_Window* window, const SDL_DisplayMode* mode) {
    return SDL_SetWindowDisplayMode(window, mode) == 0;
}
// Waits for pending window changes to take effect, as far as SDL 2 allows.
inline void SyncWindow(SDL_Window*) { SDL_PumpEvents(); }
inline void SetWindowBordered(SDL_Window* window, bool on) { SDL_SetWindowBordered(window, on ? SDL_TRUE : SDL_FALSE); }
inline void SetWindowResizable(SDL_Window* window, bool on) {
    SDL_SetWindowResizable(window, on ? SDL_TRUE : SDL_FALSE);
}
inline bool CursorVisible() { return SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE; }
inline void ShowCursor() { SDL_ShowCursor(SDL_ENABLE); }
inline void HideCursor() { SDL_ShowCursor(SDL_DISABLE); }
inline void GetWindowSizeInPixels(SDL_Window* window, int* w, int* h) { SDL_GetWindowSizeInPixels(window, w, h); }
inline std::string GetBasePath() {
    char* p = SDL_GetBasePath();
    std::string s = p ? p : "";
    SDL_free(p);
    return s;
}
inline SDL_Surface* CreateSurfaceFrom(int w, int h, Uint32 format, void* pixels, int pitch) {
    return SDL_CreateRGBSurfaceWithFormatFrom(pixels, w, h, 32, pitch, format);
}
inline void DestroySurface(SDL_Surface* surface) { SDL_FreeSurface(surface); }
inline void UpdateGamepads() { SDL_GameControllerUpdate(); }

// Joysticks and gamepads. SDL 3 lists joysticks by instance id; SDL 2 by a
// device index that is only valid until the next device event, so the list
// is taken fresh each time and opened by index.
using Gamepad = SDL_GameController;
inline constexpr int kGamepadButtonCount = SDL_CONTROLLER_BUTTON_MAX;  // 21 in SDL 2 (SDL 3: 26)
struct JoystickEntry {
    int device_index;
    SDL_JoystickID id;
};
inline int GetJoystickCount() { return SDL_WasInit(SDL_INIT_JOYSTICK) ? SDL_NumJoysticks() : 0; }
inline JoystickEntry GetJoystickEntry(int device_index) {
    return {device_index, SDL_JoystickGetDeviceInstanceID(device_index)};
}
inline bool IsGamepad(const JoystickEntry& j) { return SDL_IsGameController(j.device_index) == SDL_TRUE; }
inline Gamepad* OpenGamepad(const JoystickEntry& j) { return SDL_GameControllerOpen(j.device_index); }
inline void CloseGamepad(Gamepad* pad) { SDL_GameControllerClose(pad); }
// The joystick's GUID as lower-case hexadecimal (SDL_GUIDToString).
inline std::string JoystickGUIDString(const JoystickEntry& j) {
    char text[64] = {};
    SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(j.device_index), text, sizeof text);
    return text;
}
inline uint16_t JoystickVendor(const JoystickEntry& j) { return SDL_JoystickGetDeviceVendor(j.device_index); }
inline uint16_t JoystickProduct(const JoystickEntry& j) { return SDL_JoystickGetDeviceProduct(j.device_index); }
inline SDL_Joystick* GetGamepadJoystick(Gamepad* pad) { return pad ? SDL_GameControllerGetJoystick(pad) : nullptr; }
// -1 when there is no joystick.
inline SDL_JoystickID GetJoystickID(SDL_Joystick* joystick) { return joystick ? SDL_JoystickInstanceID(joystick) : -1; }
inline std::string GamepadGUIDString(Gamepad* pad) {
    SDL_Joystick* j = GetGamepadJoystick(pad);
    if (!j) return {};
    char text[64] = {};
    SDL_JoystickGetGUIDString(SDL_JoystickGetGUID(j), text, sizeof text);
    return text;
}
inline uint16_t GamepadVendor(Gamepad* pad) { return pad ? SDL_GameControllerGetVendor(pad) : 0; }
inline uint16_t GamepadProduct(Gamepad* pad) { return pad ? SDL_GameControllerGetProduct(pad) : 0; }
inline const char* GetGamepadName(Gamepad* pad) { return pad ? SDL_GameControllerName(pad) : nullptr; }
inline bool GamepadConnected(Gamepad* pad) { return pad && SDL_GameControllerGetAttached(pad) == SDL_TRUE; }
// Buttons SDL 2 does not have (21..25) are never held.
inline bool GetGamepadButton(Gamepad* pad, int button) {
    if (!pad || button < 0 || button >= kGamepadButtonCount) return false;
    return SDL_GameControllerGetButton(pad, static_cast<SDL_GameControllerButton>(button)) != 0;
}
inline int16_t GetGamepadAxis(Gamepad* pad, int axis) {
    if (!pad || axis < 0 || axis >= SDL_CONTROLLER_AXIS_MAX) return 0;
    return SDL_GameControllerGetAxis(pad, static_cast<SDL_GameControllerAxis>(axis));
}
inline bool GamepadHasAxis(Gamepad* pad, int axis) {
    if (!pad || axis < 0 || axis >= SDL_CONTROLLER_AXIS_MAX) return false;
    return SDL_GameControllerHasAxis(pad, static_cast<SDL_GameControllerAxis>(axis)) == SDL_TRUE;
}
// SDL_GetGamepadButtonFromString / AxisFromString: -1 for an unknown name.
inline int GetGamepadButtonFromString(const char* name) {
    return name ? static_cast<int>(SDL_GameControllerGetButtonFromString(name)) : -1;
}
inline int GetGamepadAxisFromString(const char* name) {
    return name ? static_cast<int>(SDL_GameControllerGetAxisFromString(name)) : -1;
}
// 0 on success (SDL 3 answers a bool).
inline bool RumbleGamepad(Gamepad* pad, uint16_t low, uint16_t high, uint32_t ms) {
    return pad && SDL_GameControllerRumble(pad, low, high, ms) == 0;
}

// Haptics (force feedback of steering wheels).
inline SDL_Haptic* OpenHapticFromJoystick(SDL_Joystick* joystick) {
    return joystick ? SDL_HapticOpenFromJoystick(joystick) : nullptr;
}
inline uint32_t GetHapticFeatures(SDL_Haptic* haptic) { return haptic ? SDL_HapticQuery(haptic) : 0; }
inline int CreateHapticEffect(SDL_Haptic* haptic, SDL_HapticEffect* effect) { return SDL_HapticNewEffect(haptic, effect); }
inline bool UpdateHapticEffect(SDL_Haptic* haptic, int id, SDL_HapticEffect* effect) {
    return SDL_HapticUpdateEffect(haptic, id, effect) == 0;
}
inline bool RunHapticEffect(SDL_Haptic* haptic, int id, uint32_t iterations) {
    return SDL_HapticRunEffect(haptic, id, iterations) == 0;
}
inline bool StopHapticEffect(SDL_Haptic* haptic, int id) { return SDL_HapticStopEffect(haptic, id) == 0; }
inline bool StopHapticEffects(SDL_Haptic* haptic) { return SDL_HapticStopAll(haptic) == 0; }
inline void CloseHaptic(SDL_Haptic* haptic) { SDL_HapticClose(haptic); }

// Keyboard and mouse. SDL 2's relative mode belongs to the focused window,
// not to a given one. Mouse positions are whole pixels in SDL 2.
inline const uint8_t* GetKeyboardState() { return SDL_GetKeyboardState(nullptr); }
inline bool SetWindowRelativeMouseMode(SDL_Window*, bool on) {
    return SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE) == 0;
}
inline uint32_t GetRelativeMouseState(float* dx, float* dy) {
    int x = 0, y = 0;
    const uint32_t buttons = SDL_GetRelativeMouseState(&x, &y);
    if (dx) *dx = static_cast<float>(x);
    if (dy) *dy = static_cast<float>(y);
    return buttons;
}
inline uint32_t GetMouseState(float* x, float* y) {
    int ix = 0, iy = 0;
    const uint32_t buttons = SDL_GetMouseState(&ix, &iy);
    if (x) *x = static_cast<float>(ix);
    if (y) *y = static_cast<float>(iy);
    return buttons;
}
inline uint32_t GetGlobalMouseState() { return SDL_GetGlobalMouseState(nullptr, nullptr); }
// Nanoseconds since SDL started; SDL 2 counts event times in milliseconds on
// the same clock, so event times convert with EventTimeNS.
inline uint64_t GetTicksNS() { return SDL_GetTicks64() * 1000000ull; }
inline uint64_t EventTimeNS(const SDL_Event& e) { return static_cast<uint64_t>(e.common.timestamp) * 1000000ull; }
// The mouse ids SDL gives touch and pen input.
inline bool MouseIdIsTouchOrPen(uint32_t which) { return which == SDL_TOUCH_MOUSEID || which == 0xFFFFFFFEu; }

// Renderer. Tests may stand in for SDL's creation (null: SDL's own).
inline SDL_Renderer* (*g_create_renderer_for_test)(SDL_Window*) = nullptr;
inline SDL_Renderer* CreateRenderer(SDL_Window* window) {
    return g_create_renderer_for_test ? g_create_renderer_for_test(window) : SDL_CreateRenderer(window, -1, 0);
}
inline bool SetRenderVSync(SDL_Renderer* renderer, int interval) {
    return SDL_RenderSetVSync(renderer, interval != 0 ? 1 : 0) == 0;
}
inline bool GetRenderOutputSize(SDL_Renderer* renderer, int* w, int* h) {
    return SDL_GetRendererOutputSize(renderer, w, h) == 0;
}
// Letterboxed logical presentation (the only mode SDL 2 offers).
inline bool SetRenderLogicalPresentationLetterbox(SDL_Renderer* renderer, int w, int h) {
    return SDL_RenderSetLogicalSize(renderer, w, h) == 0;
}
inline void GetRenderLogicalPresentation(SDL_Renderer* renderer, int* w, int* h) {
    SDL_RenderGetLogicalSize(renderer, w, h);
}
inline bool RenderTexture(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_FRect* src, const SDL_FRect* dst) {
    if (!src) return SDL_RenderCopyF(renderer, texture, nullptr, dst) == 0;
    const SDL_Rect s{static_cast<int>(src->x), static_cast<int>(src->y), static_cast<int>(src->w),
                     static_cast<int>(src->h)};
    return SDL_RenderCopyF(renderer, texture, &s, dst) == 0;
}
enum ScaleMode { SCALEMODE_NEAREST, SCALEMODE_LINEAR };
inline bool SetTextureScaleMode(SDL_Texture* texture, ScaleMode mode) {
    return SDL_SetTextureScaleMode(texture, mode == SCALEMODE_LINEAR ? SDL_ScaleModeLinear : SDL_ScaleModeNearest) ==
           0;
}
// The whole output of the renderer (letterbox bars included) as a new
// SDL_PIXELFORMAT_RGB24 surface, or null. The caller destroys it. SDL 2
// reads only the logical viewport, so the logical size is lifted for the read
// and put back afterwards; the pixels are not touched by that.
inline SDL_Surface* RenderReadPixelsRGB24(SDL_Renderer* renderer) {
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(renderer, &w, &h) != 0 || w <= 0 || h <= 0) return nullptr;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 24, SDL_PIXELFORMAT_RGB24);
    if (!s) return nullptr;
    int lw = 0, lh = 0;
    SDL_RenderGetLogicalSize(renderer, &lw, &lh);
    if (lw > 0 && lh > 0) SDL_RenderSetLogicalSize(renderer, 0, 0);
    SDL_RenderSetViewport(renderer, nullptr);
    const int rc = SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGB24, s->pixels, s->pitch);
    if (lw > 0 && lh > 0) SDL_RenderSetLogicalSize(renderer, lw, lh);
    if (rc != 0) {
        SDL_FreeSurface(s);
        return nullptr;
    }
    return s;
}

}  // namespace Tamarind::sdl3
