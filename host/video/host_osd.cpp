// The on-screen display. Images live in static buffers sized for the largest
// one, are rebuilt only when a dirty flag says so, and expiry is noticed
// lazily by whoever asks for an image. The SDL path keeps one streaming
// texture per element and reuses it while its size and renderer stay.
#include "host/video/host_osd.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/audio/host_volume.h"
#include "host/input/host_input.h"
#include "host/video/osd_font8x8.h"
#include "host/video/sdl_shim.h"
#include "state/host_frame_state.h"

namespace {

constexpr int kImgMaxW = 1032;
constexpr int kImgMaxH = 64;
constexpr int kVolW = 32;
constexpr int kVolH = 240;
constexpr int kPlainLine = 38;
constexpr uint32_t kBackground = 0xFF202020u;
constexpr uint32_t kText = 0xFFFFFFFFu;
constexpr uint32_t kVolFrame = 0xFFE0E0E0u;
constexpr uint32_t kVolFill = 0xFFFFFFFFu;

const char* const kWords[26] = {
    "memory card", "memcard",      "bios",        "disc",      "multitap",     "overlay", "recomp",
    "psx",         "ps1",          "playstation", "emulat",    "save state",   "savestate", "rewind",
    "netplay",     "replay",       "console port", "analog mode", "digital mode", " cd ",  "controller mode",
    "debug",       "capture",      "fast forward", "scanline",  "launcher",
};

uint32_t sdl_ticks() { return SDL_GetTicks(); }
uint32_t (*s_ticks)() = sdl_ticks;

char s_msg[256];
int s_active;
int32_t s_expire_ms;
char s_status_msg[256];
int s_status_active;
char s_diagnostic_msg[128];
int s_diagnostic_active;
int s_vol_pct = 100;
int s_vol_active;
int32_t s_vol_expire_ms;
std::atomic<int> s_volume{100};
int s_needs_clear;
int s_img_dirty = 1, s_status_dirty = 1, s_diagnostic_dirty = 1, s_vol_dirty = 1;
int s_plain;

uint32_t s_img[kImgMaxW * kImgMaxH];
int s_img_w, s_img_h;
uint32_t s_vol_img[kVolW * kVolH];
const int s_vol_w = kVolW, s_vol_h = kVolH;

struct CachedTexture {
    SDL_Texture* texture = nullptr;
    SDL_Renderer* owner = nullptr;
    int w = 0, h = 0;
};
SDL_Renderer* s_sdl_ren;
CachedTexture s_sdl_tex, s_sdl_vol_tex, s_sdl_rw_tex, s_sdl_ssm_tex;

int32_t now_ms() { return static_cast<int32_t>(s_ticks()); }
// The tick counter wraps after 2^32 ms: expiries are added and compared in
// unsigned arithmetic, which wraps with it.
int32_t expiry_after(int duration_ms) {
    return static_cast<int32_t>(static_cast<uint32_t>(now_ms()) + static_cast<uint32_t>(duration_ms > 0 ? duration_ms : 2000));
}
bool expired(int32_t expiry) { return static_cast<int32_t>(static_cast<uint32_t>(now_ms()) - static_cast<uint32_t>(expiry)) >= 0; }

void copy_text(char* dst, size_t cap, const char* src) { std::snprintf(dst, cap, "%s", src ? src : ""); }

void expire_notice_if_due() {
    if (s_active && expired(s_expire_ms)) {
        s_active = 0;
        s_msg[0] = '\0';
        s_needs_clear = 1;
        s_img_dirty = 1;
    }
}

void switch_volume_off() {
    s_vol_active = 0;
    s_needs_clear = 1;
    s_vol_dirty = 1;
}

// Draws one glyph as 2 x 2 blocks, skipping pixels outside the image.
void draw_glyph(char ch, int column, int line, int pitch) {
    const uint8_t* glyph = osd_glyph_rows(static_cast<unsigned char>(ch));
    for (int r = 0; r < 8; ++r) {
        for (int b = 0; b < 8; ++b) {
            if (!(glyph[r] >> b & 1)) continue;
            const int x0 = 4 + 16 * column + 2 * b;
            const int y0 = 4 + pitch * line + 2 * r;
            for (int dy = 0; dy < 2; ++dy) {
                for (int dx = 0; dx < 2; ++dx) {
                    const int x = x0 + dx, y = y0 + dy;
                    if (x >= 0 && y >= 0 && x < s_img_w && y < s_img_h) s_img[y * s_img_w + x] = kText;
                }
            }
        }
    }
}

void render_lines(const std::vector<std::string>& lines, int pitch, int max_columns) {
    std::fill(s_img, s_img + s_img_w * s_img_h, kBackground);
    for (size_t l = 0; l < lines.size(); ++l) {
        const int n = std::min(static_cast<int>(lines[l].size()), max_columns);
        for (int c = 0; c < n; ++c) draw_glyph(lines[l][static_cast<size_t>(c)], c, static_cast<int>(l), pitch);
    }
}

// Word wrap into at most max_lines lines of 38 characters. Returns false when
// text remains after the last line (the lines then hold what fitted).
bool word_wrap(const std::string& text, size_t max_lines, std::vector<std::string>& lines) {
    lines.clear();
    std::string line;
    size_t i = 0;
    auto emit = [&](std::string l) -> bool {
        if (lines.size() == max_lines) return false;
        lines.push_back(std::move(l));
        return true;
    };
    while (true) {
        while (i < text.size() && text[i] == ' ') ++i;
        if (i >= text.size()) break;
        size_t end = i;
        while (end < text.size() && text[end] != ' ') ++end;
        std::string word = text.substr(i, end - i);
        i = end;
        if (!line.empty() && line.size() + 1 + word.size() <= kPlainLine) {
            line += ' ';
            line += word;
            continue;
        }
        if (!line.empty()) {
            if (!emit(line)) return false;
            line.clear();
        }
        while (word.size() > kPlainLine) {
            if (!emit(word.substr(0, kPlainLine))) return false;
            word.erase(0, kPlainLine);
        }
        line = word;
    }
    if (!line.empty() && !emit(line)) return false;
    return true;
}

std::vector<std::string> plain_lines(const std::string& msg) {
    if (!msg.empty() && msg.size() <= kPlainLine) return {msg};
    std::vector<std::string> lines;
    const size_t colon = msg.find(": ");
    if (colon != std::string::npos && colon <= 37 && colon + 2 < msg.size()) {
        size_t rest = colon + 2;
        while (rest < msg.size() && msg[rest] == ' ') ++rest;
        std::vector<std::string> tail;
        if (rest >= msg.size()) return {msg.substr(0, colon + 1)};
        if (word_wrap(msg.substr(rest), 2, tail)) {
            lines.push_back(msg.substr(0, colon + 1));
            lines.insert(lines.end(), tail.begin(), tail.end());
            return lines;
        }
    }
    if (!word_wrap(msg, 3, lines)) {
        std::string& last = lines.back();
        if (last.size() > 35) last.resize(35);
        last += "...";
    }
    return lines;
}

void rebuild_plain(const char* message) {
    // Laid out and drawn one byte per character.
    std::vector<std::string> lines = plain_lines(osd_glyphs(message));
    size_t longest = 0;
    for (const std::string& l : lines) longest = std::max(longest, l.size());
    const size_t n = std::max<size_t>(lines.size(), 1);
    s_img_w = std::min(static_cast<int>(16 * longest + 8), kImgMaxW);
    s_img_h = static_cast<int>(20 * n + 4);
    render_lines(lines, 20, 64);
}

void rebuild_diagnostic(const char* message) {
    const char* l1 = s_diagnostic_msg;
    const char* l2 = s_diagnostic_msg + 64;
    char text[195];
    const bool m = message[0] != '\0';
    std::snprintf(text, sizeof text, "%.63s%s%.63s%s%.63s", message, m && l1[0] ? "\n" : "", l1,
                  (m || l1[0]) && l2[0] ? "\n" : "", l2);
    std::vector<std::string> lines;
    const std::string all = osd_glyphs(text);
    size_t start = 0;
    while (lines.size() < 3) {
        const size_t nl = all.find('\n', start);
        lines.push_back(all.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    size_t longest = 0;
    for (const std::string& l : lines) longest = std::max(longest, std::min<size_t>(l.size(), 64));
    s_img_w = static_cast<int>(16 * longest + 8);
    s_img_h = static_cast<int>(16 * lines.size() + 8);
    render_lines(lines, 16, 64);
}

void rebuild_volume() {
    std::fill(s_vol_img, s_vol_img + kVolW * kVolH, kBackground);
    for (int y = 0; y < kVolH; ++y) {
        for (int x = 0; x < kVolW; ++x) {
            if (y < 4 || y >= kVolH - 4 || x < 4 || x >= kVolW - 4) s_vol_img[y * kVolW + x] = kVolFrame;
        }
    }
    const int level = std::clamp(s_vol_pct, 0, 100);
    const int fill = (level * 232 + 50) / 100;
    for (int y = 236 - fill; y < 236; ++y) {
        for (int x = 4; x < 28; ++x) s_vol_img[y * kVolW + x] = kVolFill;
    }
    s_vol_dirty = 0;
}

void output_size(SDL_Renderer* renderer, int* w, int* h) {
    int lw = 0, lh = 0;
    Tamarind::sdl3::GetRenderLogicalPresentation(renderer, &lw, &lh);
    if (lw > 0 && lh > 0) {
        *w = lw;
        *h = lh;
        return;
    }
    int ow = 0, oh = 0;
    Tamarind::sdl3::GetRenderOutputSize(renderer, &ow, &oh);
    *w = ow > 0 ? ow : 640;
    *h = oh > 0 ? oh : 480;
}

// Uploads an ARGB image into its cached texture and draws it; skipped when
// the texture cannot be made.
void sdl_blit_argb(SDL_Renderer* renderer, CachedTexture& slot, const uint32_t* pixels, int w, int h, int x, int y,
                   int dw, int dh) {
    if (!pixels || w <= 0 || h <= 0) return;
    if (slot.texture && slot.owner != renderer) slot = CachedTexture{};  // went with its renderer
    if (!slot.texture || slot.w != w || slot.h != h) {
        if (slot.texture) SDL_DestroyTexture(slot.texture);
        slot = CachedTexture{};
        SDL_Texture* t = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
        if (!t) return;
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        slot = CachedTexture{t, renderer, w, h};
    }
    void* dst = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(slot.texture, nullptr, &dst, &pitch) != 0) return;
    for (int row = 0; row < h; ++row) {
        std::memcpy(static_cast<uint8_t*>(dst) + static_cast<size_t>(row) * static_cast<size_t>(pitch),
                    pixels + static_cast<size_t>(row) * static_cast<size_t>(w), static_cast<size_t>(w) * 4);
    }
    SDL_UnlockTexture(slot.texture);
    const SDL_FRect rect{static_cast<float>(x), static_cast<float>(y), static_cast<float>(dw > 0 ? dw : w),
                         static_cast<float>(dh > 0 ? dh : h)};
    Tamarind::sdl3::RenderTexture(renderer, slot.texture, nullptr, &rect);
}

}  // namespace

void host_osd_set_plain(int on) { s_plain = on ? 1 : 0; }

int host_osd_plain_banned(const char* text) {
    if (!text) return 0;
    char lower[256];
    size_t n = 0;
    for (; text[n] && n < 255; ++n) {
        const char c = text[n];
        lower[n] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    lower[n] = '\0';
    for (const char* word : kWords) {
        if (std::strstr(lower, word)) return 1;
    }
    return 0;
}

void host_osd_push(const char* text, int duration_ms) {
    if (!text || !*text) return;
    if (s_plain && host_osd_plain_banned(text)) {
        std::fprintf(stderr, "tamarind: notice not shown (plain game): %s\n", text);
        std::fflush(stderr);
        return;
    }
    copy_text(s_msg, sizeof s_msg, text);
    s_active = 1;
    s_needs_clear = 0;
    s_expire_ms = expiry_after(duration_ms);
    s_img_dirty = 1;
}

void host_osd_set_status(const char* text) {
    if (text && *text) {
        if (s_plain && host_osd_plain_banned(text)) return;
        copy_text(s_status_msg, sizeof s_status_msg, text);
        s_status_active = 1;
        s_status_dirty = 1;
        s_needs_clear = 0;
        return;
    }
    if (s_status_active) s_needs_clear = 1;
    s_status_msg[0] = '\0';
    s_status_active = 0;
    s_status_dirty = 1;
}

int host_osd_set_diagnostics(const char* line1, const char* line2) {
    char fields[128] = {};
    std::snprintf(fields, 64, "%s", line1 ? line1 : "");
    std::snprintf(fields + 64, 64, "%s", line2 ? line2 : "");
    if (std::memcmp(fields, s_diagnostic_msg, sizeof fields) == 0) return 0;
    std::memcpy(s_diagnostic_msg, fields, sizeof fields);
    s_diagnostic_dirty = 1;
    if (fields[0] || fields[64]) {
        s_diagnostic_active = 1;
        return 1;
    }
    const int was = s_diagnostic_active;
    if (was) s_needs_clear = 1;
    s_diagnostic_active = 0;
    return was;
}

void host_osd_show_volume(int percent, int duration_ms) {
    s_vol_pct = std::clamp(percent, 0, 100);
    s_vol_active = 1;
    s_needs_clear = 0;
    s_vol_expire_ms = expiry_after(duration_ms);
    s_vol_dirty = 1;
}

void host_volume_set(int percent) { s_volume = std::clamp(percent, 0, 100); }
int host_volume_get() { return s_volume; }
int host_volume_adjust(int delta) {
    // Summed wide: a delta near an int's end would overflow the sum.
    const int v = static_cast<int>(std::clamp<int64_t>(int64_t{s_volume.load()} + delta, 0, 100));
    s_volume = v;
    host_osd_show_volume(v, 2000);
    return v;
}

const char* host_osd_notice() {
    expire_notice_if_due();
    return s_active ? s_msg : "";
}

int host_osd_needs_present() {
    if (psx_rewind_needs_present() || psx_savestate_menu_needs_present()) return 1;
    if (s_active) {
        if (!expired(s_expire_ms)) return 1;
        expire_notice_if_due();
    }
    if (s_status_active || s_diagnostic_active) return 1;
    if (!s_vol_active) return s_needs_clear;
    if (expired(s_vol_expire_ms)) switch_volume_off();
    return 1;
}

int host_osd_image(const uint32_t** pixels, int* w, int* h) {
    auto none = [&] {
        if (pixels) *pixels = nullptr;
        if (w) *w = 0;
        if (h) *h = 0;
        return 0;
    };
    expire_notice_if_due();
    const char* message;
    if (s_active) message = s_msg;
    else if (s_status_active) message = s_status_msg;
    else if (s_diagnostic_active) message = "";
    else return none();
    if (s_img_dirty || s_status_dirty || s_diagnostic_dirty) {
        if (s_diagnostic_active) rebuild_diagnostic(message);
        else rebuild_plain(message);
        s_img_dirty = s_status_dirty = s_diagnostic_dirty = 0;
    }
    if (pixels) *pixels = s_img;
    if (w) *w = s_img_w;
    if (h) *h = s_img_h;
    return 1;
}

int host_osd_volume_image(const uint32_t** pixels, int* w, int* h) {
    if (s_vol_active && expired(s_vol_expire_ms)) switch_volume_off();
    if (!s_vol_active) {
        if (pixels) *pixels = nullptr;
        if (w) *w = 0;
        if (h) *h = 0;
        return 0;
    }
    if (s_vol_dirty) rebuild_volume();
    if (pixels) *pixels = s_vol_img;
    if (w) *w = s_vol_w;
    if (h) *h = s_vol_h;
    return 1;
}

int host_osd_present_done() {
    const int any = (s_active || s_status_active || s_diagnostic_active || s_vol_active) ? 1 : 0;
    if (!any) s_needs_clear = 0;
    return any;
}

void host_osd_draw_sdl(SDL_Renderer* renderer) {
    if (!renderer) return;
    s_sdl_ren = renderer;
    int W = 0, H = 0;
    output_size(renderer, &W, &H);
    int k, m;
    if (H < 480) {
        k = 1;
        m = 8;
    } else if (H < 4320) {
        k = H / 480;
        m = 8 * k;
    } else {
        k = 8;
        m = 64;
    }
    const uint32_t* px = nullptr;
    int w = 0, h = 0;
    if (host_osd_image(&px, &w, &h)) sdl_blit_argb(renderer, s_sdl_tex, px, w, h, m, m, k * w, k * h);
    if (host_osd_volume_image(&px, &w, &h)) {
        const int x = k * kVolW + m < W ? W - k * kVolW - m : m;
        const int y = H > k * kVolH ? (H - k * kVolH) / 2 : m;
        sdl_blit_argb(renderer, s_sdl_vol_tex, px, w, h, x, y, k * kVolW, k * kVolH);
    }
    if (!(s_active || s_status_active || s_diagnostic_active || s_vol_active)) s_needs_clear = 0;
    if (psx_rewind_overlay_image(&px, &w, &h) && px && w > 0 && h > 0) {
        output_size(renderer, &W, &H);
        const int t = h * H >= 3840 ? h * H / 480 : h;
        const float slide = psx_rewind_slide();
        const int y = H - static_cast<int>(static_cast<float>(t) * slide + 0.5f);
        sdl_blit_argb(renderer, s_sdl_rw_tex, px, w, h, 0, y, W, t);
    }
    if (psx_host_menu_overlay_image(&px, &w, &h) && px && w > 0 && h > 0) {
        sdl_blit_argb(renderer, s_sdl_ssm_tex, px, w, h, 0, 0, W, H);
    }
}

void host_osd_renderer_gone(SDL_Renderer* renderer) {
    if (!renderer) return;
    for (CachedTexture* slot : {&s_sdl_tex, &s_sdl_vol_tex, &s_sdl_rw_tex, &s_sdl_ssm_tex}) {
        if (slot->owner == renderer) *slot = CachedTexture{};
    }
    if (s_sdl_ren == renderer) s_sdl_ren = nullptr;
}

int host_osd_cached_textures_for(SDL_Renderer* renderer) {
    int n = 0;
    for (const CachedTexture* slot : {&s_sdl_tex, &s_sdl_vol_tex, &s_sdl_rw_tex, &s_sdl_ssm_tex}) {
        if (slot->texture && slot->owner == renderer) ++n;
    }
    return n;
}

void host_osd_set_ticks_source(uint32_t (*ticks)()) { s_ticks = ticks ? ticks : sdl_ticks; }

void host_osd_reset() {
    s_msg[0] = s_status_msg[0] = '\0';
    std::memset(s_diagnostic_msg, 0, sizeof s_diagnostic_msg);
    s_active = s_status_active = s_diagnostic_active = s_vol_active = 0;
    s_expire_ms = s_vol_expire_ms = 0;
    s_vol_pct = 100;
    s_volume = 100;
    s_needs_clear = 0;
    s_img_dirty = s_status_dirty = s_diagnostic_dirty = s_vol_dirty = 1;
    s_plain = 0;
    s_img_w = s_img_h = 0;
    s_sdl_ren = nullptr;
    s_sdl_tex = s_sdl_vol_tex = s_sdl_rw_tex = s_sdl_ssm_tex = CachedTexture{};
}
