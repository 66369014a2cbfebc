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

// Renderer.
inline SDL_Renderer* CreateRenderer(SDL_Window* window) { return SDL_CreateRenderer(window, -1, 0); }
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
