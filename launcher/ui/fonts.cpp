#include "launcher/ui/fonts.h"

#include "launcher/netplay/emoji.h"
#include "launcher/ui/panels.h"
#include "launcher/model/setup_files.h"

#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

int g_emoji_px = 0;
int g_emoji_sprite_bytes = 0;
bool g_emoji_atlas_dirty = false;
ImVec4 g_link_color(0.5f, 0.7f, 1.0f, 1.0f);

namespace {

const ImWchar kRanges[] = {0x0020, 0x00FF, 0x2010, 0x2027, 0};
const ImWchar kSymbolRanges[] = {0x2000, 0x206F, 0x2190, 0x21FF, 0x2300, 0x23FF, 0x2460, 0x24FF, 0x25A0, 0x25FF,
                                 0x2600, 0x26FF, 0x2700, 0x27BF, 0x2B00, 0x2BFF, 0};
#ifdef IMGUI_USE_WCHAR32
const ImWchar kEmojiRanges[] = {0x1F300, 0x1F5FF, 0x1F600, 0x1F64F, 0x1F680, 0x1F6FF, 0x1F900, 0x1F9FF, 0};
#else
// 16-bit characters cannot name the emoji planes: the emoji font is left out.
const ImWchar* const kEmojiRanges = nullptr;
#endif

constexpr int kEmojiByteBudget = 8 * 1024 * 1024 - 1;

uint32_t be32(const unsigned char* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
uint16_t be16(const unsigned char* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

// One font of the file at `at`: its table directory, and the tables the
// rasterizer needs with their headers, inside the file.
bool sfnt_usable(const unsigned char* data, size_t size, size_t at) {
    if (at > size || size - at < 12) return false;
    const unsigned char* f = data + at;
    const uint32_t version = be32(f);
    if (version != 0x00010000u && version != 0x74727565u /* true */ && version != 0x4F54544Fu /* OTTO */ &&
        version != 0x74797031u /* typ1 */ && version != 0x31000000u)
        return false;
    const size_t tables = be16(f + 4);
    if (tables == 0 || (size - at - 12) / 16 < tables) return false;
    struct Table {
        uint32_t offset = 0, length = 0;
        bool found = false;
    } cmap, head, hhea, hmtx, glyf, loca, cff;
    for (size_t i = 0; i < tables; ++i) {
        const unsigned char* r = f + 12 + 16 * i;
        const uint32_t offset = be32(r + 8), length = be32(r + 12);
        if (offset > size || size - offset < length) return false;
        const uint32_t tag = be32(r);
        Table* t = tag == 0x636D6170u   ? &cmap
                   : tag == 0x68656164u ? &head
                   : tag == 0x68686561u ? &hhea
                   : tag == 0x686D7478u ? &hmtx
                   : tag == 0x676C7966u ? &glyf
                   : tag == 0x6C6F6361u ? &loca
                   : tag == 0x43464620u ? &cff
                                        : nullptr;
        if (t) *t = {offset, length, true};
    }
    if (!cmap.found || !head.found || !hhea.found || !hmtx.found) return false;
    if (!(glyf.found && loca.found) && !cff.found) return false;
    if (head.length < 54 || hhea.length < 36 || cmap.length < 4) return false;
    const unsigned char* c = data + cmap.offset;
    const size_t subtables = be16(c + 2);
    if ((cmap.length - 4) / 8 < subtables) return false;
    for (size_t i = 0; i < subtables; ++i) {
        const uint32_t sub = be32(c + 4 + 8 * i + 4);
        if (sub > cmap.length || cmap.length - sub < 8) return false;
    }
    return true;
}

bool readable(const char* path) {
    if (!path || !path[0]) return false;
    std::FILE* f = lm_open_for_reading(path);
    if (!f) return false;
    std::fclose(f);
    return true;
}

ImVec4 v4(const DudColor& c) { return ImVec4(c.r, c.g, c.b, c.a); }

// The font file in memory the atlas takes over, or null when it cannot be
// read or is no font (the rasterizer trusts its tables and would read past
// the data of a file cut short or of another kind).
void* load_font(const char* path, int* size) {
    *size = 0;
    if (!path || !path[0]) return nullptr;
    size_t n = 0;
    void* data = ImFileLoadToMemory(path, "rb", &n);  // the atlas's own reader and allocator
    if (data && (n == 0 || n >= (size_t{1} << 30) ||
                 !launcher_font_data_usable(static_cast<const unsigned char*>(data), n))) {
        IM_FREE(data);
        data = nullptr;
    }
    if (data) *size = static_cast<int>(n);
    return data;
}

ImFont* add_font(ImFontAtlas* atlas, const char* path, float pixels, ImFontConfig cfg, const ImWchar* ranges) {
    int size = 0;
    void* data = load_font(path, &size);
    if (!data) return nullptr;
    const char* name = std::strrchr(path, '/');
    std::snprintf(cfg.Name, sizeof cfg.Name, "%s, %.0fpx", name ? name + 1 : path, pixels);
    return atlas->AddFontFromMemoryTTF(data, size, pixels, &cfg, ranges);  // the atlas frees the data
}

ImFontConfig font_config(const ImWchar* ranges, bool merge) {
    ImFontConfig c;
    c.OversampleH = 2;
    c.OversampleV = 2;
    c.GlyphRanges = ranges;
    c.MergeMode = merge;
    return c;
}

void rerender_emoji(int px) {
    g_emoji_px = px;
    g_emoji_sprite_bytes = 0;
    for (EmojiSprite& s : g_emoji_sprites) {
        s.rgba.clear();
        s.ready = false;
        if (g_emoji_sprite_bytes > kEmojiByteBudget) continue;  // past the budget: the monochrome glyph
        RecompEmojiBitmap img;
        if (!recomp_emoji_render(s.sequence.data(), static_cast<int>(s.sequence.size()), px, &img) || !img.rgba ||
            img.width <= 0 || img.height <= 0) {
            recomp_emoji_free(&img);
            continue;
        }
        const size_t bytes = static_cast<size_t>(img.width) * img.height * 4;
        s.width = img.width;
        s.height = img.height;
        s.rgba.assign(img.rgba, img.rgba + bytes);
        s.ready = true;
        recomp_emoji_free(&img);
        g_emoji_sprite_bytes += static_cast<int>(bytes);
    }
}

}  // namespace

bool launcher_font_data_usable(const unsigned char* data, size_t size) {
    if (!data || size < 12) return false;
    if (be32(data) != 0x74746366u /* ttcf: a collection, its first font is used */) return sfnt_usable(data, size, 0);
    if (size < 16 || be32(data + 8) == 0) return false;
    return sfnt_usable(data, size, be32(data + 12));
}

LauncherFontPaths launcher_font_paths() {
    auto pick = [](const char* bundled, const char* system) {
        const std::string a = asset(bundled);
        if (readable(a.c_str())) return a;
        return readable(system) ? std::string(system) : std::string();
    };
    return LauncherFontPaths{
        pick("assets/fonts/LatoLatin-Regular.ttf", "/usr/share/fonts/truetype/lato/Lato-Regular.ttf"),
        pick("assets/fonts/NotoSansJP-Subset.ttf", "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"),
        pick("assets/fonts/NotoSansSymbols2-Regular.ttf",
             "/usr/share/fonts/truetype/ancient-scripts/Symbola_hint.ttf"),
        pick("assets/fonts/OpenMoji-black-glyf.ttf", "/usr/share/fonts/truetype/ancient-scripts/Symbola_hint.ttf"),
    };
}

ImGuiStyle launcher_style(const LauncherTheme& t) {
    ImGuiStyle s;
    ImGui::StyleColorsDark(&s);
    s.WindowPadding = ImVec2(t.space_lg, t.space_lg);
    s.WindowRounding = t.radius_window;
    s.ChildRounding = t.radius_window;
    s.ChildBorderSize = 1.0f;
    s.FramePadding = ImVec2(t.space_md, t.space_sm);
    s.FrameRounding = t.radius;
    s.GrabRounding = t.radius;
    s.FrameBorderSize = 1.0f;
    s.ItemSpacing = ImVec2(t.space_md, t.space_sm);
    ImVec4* c = s.Colors;
    c[ImGuiCol_Text] = v4(t.text);
    c[ImGuiCol_TextDisabled] = v4(t.text_muted);
    c[ImGuiCol_WindowBg] = v4(t.background);
    c[ImGuiCol_ChildBg] = c[ImGuiCol_PopupBg] = v4(t.panel);
    c[ImGuiCol_Border] = v4(t.border);
    c[ImGuiCol_FrameBg] = v4(t.control);
    c[ImGuiCol_FrameBgHovered] = c[ImGuiCol_FrameBgActive] = v4(t.control_hovered);
    c[ImGuiCol_ScrollbarBg] = v4(t.panel);
    c[ImGuiCol_ScrollbarGrab] = v4(t.border);
    c[ImGuiCol_ScrollbarGrabHovered] = v4(t.control_hovered);
    c[ImGuiCol_CheckMark] = v4(t.accent);
    c[ImGuiCol_Button] = v4(t.control);
    c[ImGuiCol_ButtonHovered] = v4(t.control_hovered);
    c[ImGuiCol_ButtonActive] = v4(t.accent);
    c[ImGuiCol_Header] = c[ImGuiCol_HeaderHovered] = v4(t.control_hovered);
    c[ImGuiCol_HeaderActive] = v4(t.accent);
    c[ImGuiCol_Separator] = v4(t.border);
    c[ImGuiCol_NavHighlight] = v4(t.focus_ring);
    return s;
}

void apply_scale(const LauncherTheme& theme, float scale, const char* text_font_path, const char* japanese_font_path,
                 const char* symbols_font_path, const char* emoji_font_path) {
    ImGuiIO& io = ImGui::GetIO();
    ImFontAtlas* atlas = io.Fonts;
    atlas->Clear();
    const float density = scale > 0.0f ? scale : 1.0f;
    const float size = theme.font_size;
    const float raster = size * density;

    ImFontConfig text_cfg = font_config(kRanges, false);
    ImFont* font = nullptr;
    font = add_font(atlas, text_font_path, raster, text_cfg, kRanges);
    if (!font) {
        ImFontConfig def;
        def.SizePixels = raster;
        font = atlas->AddFontDefault(&def);
    }
    struct Fallback {
        const char* path;
        const ImWchar* ranges;
        bool snap;
    };
    const Fallback fallbacks[] = {
        {japanese_font_path, atlas->GetGlyphRangesJapanese(), false},
        {symbols_font_path, kSymbolRanges, true},
        {emoji_font_path, kEmojiRanges, true},
    };
    for (const Fallback& f : fallbacks) {
        if (!f.ranges) continue;
        ImFontConfig cfg = font_config(f.ranges, true);
        cfg.PixelSnapH = f.snap;
        add_font(atlas, f.path, raster, cfg, f.ranges);  // a missing fallback is skipped quietly
    }

    const int px = static_cast<int>(std::lround(size));
    if (px != g_emoji_px) rerender_emoji(px);
    for (EmojiSprite& s : g_emoji_sprites) {
        s.rect_index = -1;
        if (!s.ready) continue;
#ifndef IMGUI_USE_WCHAR32
        if (s.codepoint > 0xFFFF) continue;
#endif
        s.rect_index = atlas->AddCustomRectFontGlyph(font, static_cast<ImWchar>(s.codepoint), s.width, s.height,
                                                     static_cast<float>(s.width + 1),
                                                     ImVec2(0.0f, (size - s.height) / 2.0f));
    }
    atlas->Build();
    // Polyfill (this Dear ImGui has no rasterizer density): the glyphs were
    // rasterized at size x density pixels and the font is drawn at 1 / density,
    // so it lays out at the theme's size and stays sharp on dense displays.
    font->Scale = 1.0f / density;
    // The sprites' glyphs were laid out in sprite pixels, which are logical
    // units: in the font's density units they are density times larger, else
    // the 1 / density drawing scale would shrink the colour emoji.
    for (const EmojiSprite& s : g_emoji_sprites) {
        if (s.rect_index < 0) continue;
        ImFontGlyph* g = const_cast<ImFontGlyph*>(font->FindGlyphNoFallback(static_cast<ImWchar>(s.codepoint)));
        if (!g) continue;
        g->X0 *= density;
        g->Y0 *= density;
        g->X1 *= density;
        g->Y1 *= density;
        g->AdvanceX *= density;
        if (static_cast<int>(s.codepoint) < font->IndexAdvanceX.Size) font->IndexAdvanceX[s.codepoint] = g->AdvanceX;
    }
    unsigned char* pixels = nullptr;
    int aw = 0, ah = 0;
    atlas->GetTexDataAsRGBA32(&pixels, &aw, &ah);
    if (pixels) {
        for (const EmojiSprite& s : g_emoji_sprites) {
            if (!s.ready || s.rect_index < 0) continue;
            const ImFontAtlasCustomRect* r = atlas->GetCustomRectByIndex(s.rect_index);
            const int rows = std::min<int>(r->Height, s.height);
            const int cols = std::min<int>(r->Width, s.width);
            for (int y = 0; y < rows; ++y)
                std::memcpy(pixels + (static_cast<size_t>(r->Y + y) * aw + r->X) * 4,
                            s.rgba.data() + static_cast<size_t>(y) * s.width * 4, static_cast<size_t>(cols) * 4);
        }
    }
    g_emoji_atlas_dirty = false;
    static bool logged = false;
    if (!logged) {
        logged = true;
        std::fprintf(stderr, "[rui] color emoji backend: %s; flags: %s\n", recomp_emoji_backend_name(),
                     recomp_emoji_flags_available() ? "bundled sheet" : "provider");
    }
    if (io.BackendRendererUserData) {  // a GL back end is running
        ImGui_ImplOpenGL3_DestroyFontsTexture();
        ImGui_ImplOpenGL3_CreateFontsTexture();
    }
    ImGui::GetStyle() = launcher_style(theme);
    g_link_color = v4(theme.accent2);
}

void apply_logical_display(const LauncherPlatform& p) {
    ImGuiIO& io = ImGui::GetIO();
    if (p.window && (SDL_GetWindowFlags(p.window) & SDL_WINDOW_MINIMIZED)) {
        io.DisplaySize = ImVec2(0, 0);
        return;
    }
    io.DisplaySize = ImVec2(static_cast<float>(p.logical_width), static_cast<float>(p.logical_height));
    const float fb = p.logical_width > 0 ? static_cast<float>(p.pixel_width) / p.logical_width : 1.0f;
    io.DisplayFramebufferScale = ImVec2(fb, fb);
    if (!p.window || p.logical_to_window <= 0.0f) return;
    const char* driver = SDL_GetCurrentVideoDriver();
    bool global = false;
    for (const char* d : {"windows", "cocoa", "x11", "DIVE", "VMAN"})
        if (driver && std::strncmp(driver, d, std::strlen(d)) == 0) global = true;
    if (!global || SDL_GetKeyboardFocus() != p.window) return;
    int wx = 0, wy = 0, mx = 0, my = 0;
    SDL_GetWindowPosition(p.window, &wx, &wy);
    SDL_GetGlobalMouseState(&mx, &my);
    // Polyfill (this Dear ImGui has no input queue): set after the new-frame call.
    io.MousePos = ImVec2((mx - wx) / p.logical_to_window, (my - wy) / p.logical_to_window);
}
