#include "launcher/netplay/emoji.h"

#include "launcher/ui/draw.h"
#include "launcher/ui/fonts.h"
#include "launcher/ui/platform.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>

std::vector<EmojiSprite> g_emoji_sprites;

namespace {

constexpr uint32_t kSpriteBase = 0xF0000;
constexpr size_t kMaxSprites = 1024;
constexpr int kMaxSpriteBytes = 8388607;

std::map<std::string, size_t> g_emoji_lookup;

struct Range {
    uint32_t lo, hi;
};

constexpr Range kPresentation[] = {
    {0x231A, 0x231B},   {0x23E9, 0x23EC},   {0x23F0, 0x23F0},   {0x23F3, 0x23F3},   {0x25FD, 0x25FE},
    {0x2614, 0x2615},   {0x2648, 0x2653},   {0x267F, 0x267F},   {0x2693, 0x2693},   {0x26A1, 0x26A1},
    {0x26AA, 0x26AB},   {0x26BD, 0x26BE},   {0x26C4, 0x26C5},   {0x26CE, 0x26CE},   {0x26D4, 0x26D4},
    {0x26EA, 0x26EA},   {0x26F2, 0x26F3},   {0x26F5, 0x26F5},   {0x26FA, 0x26FA},   {0x26FD, 0x26FD},
    {0x2705, 0x2705},   {0x270A, 0x270B},   {0x2728, 0x2728},   {0x274C, 0x274C},   {0x274E, 0x274E},
    {0x2753, 0x2755},   {0x2757, 0x2757},   {0x2795, 0x2797},   {0x27B0, 0x27B0},   {0x27BF, 0x27BF},
    {0x2B1B, 0x2B1C},   {0x2B50, 0x2B50},   {0x2B55, 0x2B55},   {0x1F004, 0x1F004}, {0x1F0CF, 0x1F0CF},
    {0x1F18E, 0x1F18E}, {0x1F191, 0x1F19A}, {0x1F201, 0x1F201}, {0x1F21A, 0x1F21A}, {0x1F22F, 0x1F22F},
    {0x1F232, 0x1F236}, {0x1F238, 0x1F23A}, {0x1F250, 0x1F251}, {0x1F300, 0x1F64F}, {0x1F680, 0x1F6FF},
    {0x1F7E0, 0x1F7EB}, {0x1F900, 0x1F9FF}, {0x1FA70, 0x1FAFF},
};

constexpr Range kTextDefault[] = {
    {0x00A9, 0x00A9},   {0x00AE, 0x00AE},   {0x203C, 0x203C},   {0x2049, 0x2049},   {0x2122, 0x2122},
    {0x2139, 0x2139},   {0x2194, 0x2199},   {0x21A9, 0x21AA},   {0x2328, 0x2328},   {0x23CF, 0x23CF},
    {0x23ED, 0x23EF},   {0x23F1, 0x23F2},   {0x23F8, 0x23FA},   {0x24C2, 0x24C2},   {0x25AA, 0x25AB},
    {0x25B6, 0x25B6},   {0x25C0, 0x25C0},   {0x25FB, 0x25FC},   {0x2600, 0x2604},   {0x260E, 0x260E},
    {0x2611, 0x2611},   {0x2618, 0x2618},   {0x261D, 0x261D},   {0x2620, 0x2620},   {0x2622, 0x2623},
    {0x2626, 0x2626},   {0x262A, 0x262A},   {0x262E, 0x262F},   {0x2638, 0x263A},   {0x2640, 0x2640},
    {0x2642, 0x2642},   {0x265F, 0x2660},   {0x2663, 0x2663},   {0x2665, 0x2666},   {0x2668, 0x2668},
    {0x267B, 0x267B},   {0x267E, 0x267E},   {0x2692, 0x2692},   {0x2694, 0x2697},   {0x2699, 0x2699},
    {0x269B, 0x269C},   {0x26A0, 0x26A0},   {0x26A2, 0x26A7},   {0x26B0, 0x26B1},   {0x26C8, 0x26CD},
    {0x26CF, 0x26CF},   {0x26D1, 0x26D1},   {0x26D3, 0x26D3},   {0x26E9, 0x26E9},   {0x26EB, 0x26F1},
    {0x26F4, 0x26F4},   {0x26F7, 0x26F9},   {0x2702, 0x2704},   {0x2708, 0x2709},   {0x270C, 0x270D},
    {0x270F, 0x270F},   {0x2712, 0x2712},   {0x2714, 0x2714},   {0x2716, 0x2716},   {0x271D, 0x271D},
    {0x2721, 0x2721},   {0x2733, 0x2734},   {0x2744, 0x2744},   {0x2747, 0x2747},   {0x2763, 0x2764},
    {0x27A1, 0x27A1},   {0x2934, 0x2935},   {0x2B05, 0x2B07},   {0x3030, 0x3030},   {0x303D, 0x303D},
    {0x3297, 0x3297},   {0x3299, 0x3299},   {0x1F170, 0x1F171}, {0x1F17E, 0x1F17F}, {0x1F202, 0x1F202},
    {0x1F237, 0x1F237},
};

template <size_t N>
bool in_table(const Range (&table)[N], uint32_t cp) {
    return std::any_of(std::begin(table), std::end(table), [&](const Range& r) { return cp >= r.lo && cp <= r.hi; });
}

bool regional(uint32_t cp) { return cp >= 0x1F1E6 && cp <= 0x1F1FF; }
bool modifier(uint32_t cp) { return cp >= 0x1F3FB && cp <= 0x1F3FF; }

// One code point at p: lead byte and the right number of continuation
// bytes; anything else is U+FFFD of one byte.
uint32_t decode(const unsigned char* s, size_t len, size_t p, size_t* n) {
    const unsigned char c = s[p];
    size_t need = 0;
    uint32_t cp = 0;
    if (c < 0x80) {
        *n = 1;
        return c;
    }
    if ((c & 0xE0) == 0xC0) need = 1, cp = c & 0x1F;
    else if ((c & 0xF0) == 0xE0) need = 2, cp = c & 0x0F;
    else if ((c & 0xF8) == 0xF0) need = 3, cp = c & 0x07;
    else {
        *n = 1;
        return 0xFFFD;
    }
    if (p + need >= len) {
        *n = 1;
        return 0xFFFD;
    }
    for (size_t i = 1; i <= need; ++i) {
        if ((s[p + i] & 0xC0) != 0x80) {
            *n = 1;
            return 0xFFFD;
        }
        cp = (cp << 6) | (s[p + i] & 0x3F);
    }
    *n = need + 1;
    return cp;
}

// The code point at p, or none (0 with *n 0) at the end.
uint32_t peek(const unsigned char* s, size_t len, size_t p, size_t* n) {
    if (p >= len) {
        *n = 0;
        return 0;
    }
    return decode(s, len, p, n);
}

// The length of the emoji element at p, 0 when none stands there.
size_t element(const unsigned char* s, size_t len, size_t p) {
    size_t n = 0;
    const uint32_t cp = peek(s, len, p, &n);
    if (!n) return 0;
    size_t at = p + n, m = 0;
    if (cp == '#' || cp == '*' || (cp >= '0' && cp <= '9')) {
        uint32_t next = peek(s, len, at, &m);
        if (m && next == 0xFE0F) {
            at += m;
            next = peek(s, len, at, &m);
        }
        return m && next == 0x20E3 ? at + m - p : 0;
    }
    if (regional(cp)) {
        const uint32_t next = peek(s, len, at, &m);
        return m && regional(next) ? at + m - p : at - p;
    }
    const bool presentation = in_table(kPresentation, cp);
    if (!presentation) {
        if (!in_table(kTextDefault, cp)) return 0;
        const uint32_t next = peek(s, len, at, &m);
        if (!m || next != 0xFE0F) return 0;
        at += m;
        const uint32_t mod = peek(s, len, at, &m);
        if (m && modifier(mod)) at += m;
        return at - p;
    }
    uint32_t next = peek(s, len, at, &m);
    if (m && next == 0xFE0F) {
        at += m;
        next = peek(s, len, at, &m);
    }
    if (m && modifier(next) && !modifier(cp)) {
        at += m;
        next = peek(s, len, at, &m);
    }
    // Tags count only when their run is closed by the cancel tag.
    size_t tags = at;
    bool any = false;
    while (m && next >= 0xE0020 && next <= 0xE007E) {
        tags += m;
        any = true;
        next = peek(s, len, tags, &m);
    }
    if (any && m && next == 0xE007F) at = tags + m;
    return at - p;
}

size_t advance(const unsigned char* s, size_t len, size_t p) {
    const unsigned char c = s[p];
    size_t need = 0;
    if (c < 0x80) return 1;
    if ((c & 0xE0) == 0xC0) need = 1;
    else if ((c & 0xF0) == 0xE0) need = 2;
    else if ((c & 0xF8) == 0xF0) need = 3;
    else return 1;
    if (p + need >= len) return 1;
    for (size_t i = 1; i <= need; ++i) {
        if ((s[p + i] & 0xC0) != 0x80) return 1;
    }
    return need + 1;
}

// The flag sheet.
struct FlagSheet {
    std::vector<uint8_t> rgba;
    int width = 0, height = 0, cell_w = 0, cell_h = 0;
    uint8_t present[26][26] = {};
};
FlagSheet g_sheet;
bool g_probed = false, g_backend = false;

int letter(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a';
    return -1;
}

void append_utf8(std::string& out, uint32_t cp) {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
}

// Copies as much of [text, text + n) as fits, keeping room for the NUL.
bool put(char* out, size_t cap, size_t& used, const char* text, size_t n) {
    const size_t room = cap - 1 - used;
    const size_t take = std::min(room, n);
    std::memcpy(out + used, text, take);
    used += take;
    return take == n;
}

// The sprite of a sequence: found, made when the limits allow, or none.
const EmojiSprite* sprite_for(const std::string& sequence) {
    if (const auto it = g_emoji_lookup.find(sequence); it != g_emoji_lookup.end()) return &g_emoji_sprites[it->second];
    if (g_emoji_sprites.size() >= kMaxSprites || g_emoji_sprite_bytes > kMaxSpriteBytes) return nullptr;
    EmojiSprite sprite;
    sprite.sequence = sequence;
    sprite.codepoint = kSpriteBase + static_cast<uint32_t>(g_emoji_sprites.size());
    RecompEmojiBitmap bitmap;
    if (recomp_emoji_render(sequence.data(), static_cast<int>(sequence.size()), g_emoji_px, &bitmap) &&
        bitmap.rgba) {
        const size_t bytes = static_cast<size_t>(bitmap.width) * bitmap.height * 4;
        sprite.width = bitmap.width;
        sprite.height = bitmap.height;
        sprite.rgba.assign(bitmap.rgba, bitmap.rgba + bytes);
        sprite.ready = true;
        g_emoji_sprite_bytes += static_cast<int>(bytes);
        g_emoji_atlas_dirty = true;
    }
    recomp_emoji_free(&bitmap);
    // A failed sequence keeps its entry: it is not tried again at this size.
    g_emoji_lookup.emplace(sequence, g_emoji_sprites.size());
    g_emoji_sprites.push_back(std::move(sprite));
    return &g_emoji_sprites.back();
}

}  // namespace

extern "C" {

int recomp_emoji_scan(const char* text, size_t len, size_t start, size_t* offset, size_t* length) {
    if (!text || !offset || !length) return 0;
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    for (size_t p = start; p < len; p += advance(s, len, p)) {
        size_t n = element(s, len, p);
        if (!n) continue;
        size_t end = p + n, m = 0;
        // Joined elements make one sequence; a joiner with nothing after it
        // stays outside.
        while (peek(s, len, end, &m) == 0x200D && m) {
            const size_t next = element(s, len, end + m);
            if (!next) break;
            end += m + next;
        }
        *offset = p;
        *length = end - p;
        return 1;
    }
    return 0;
}

// This platform has no colour-emoji renderer: the probe finds none, and the
// fonts' monochrome emoji stand in for the sprites.
static bool backend_usable() {
    if (!g_probed) {
        g_probed = true;
        RecompEmojiBitmap probe;
        g_backend = recomp_emoji_render_freetype("\xF0\x9F\x98\x80", 4, 16, &probe) != 0;
        recomp_emoji_free(&probe);
    }
    return g_backend;
}

const char* recomp_emoji_backend_name(void) { return backend_usable() ? recomp_emoji_freetype_name() : "none"; }

int recomp_emoji_backend_available(void) { return backend_usable() ? 1 : 0; }

int recomp_emoji_render_freetype(const char*, int, int, RecompEmojiBitmap* out) {
    if (out) *out = RecompEmojiBitmap{};
    return 0;
}

const char* recomp_emoji_freetype_name(void) { return "none"; }

int recomp_emoji_render(const char* sequence, int len, int px, RecompEmojiBitmap* out) {
    if (out) *out = RecompEmojiBitmap{};
    if (!sequence || len <= 0 || px <= 0 || !out) return 0;
    char a = 0, b = 0;
    if (len == 8 && recomp_emoji_flags_code(sequence, len, &a, &b) && recomp_emoji_flags_has(a, b)) {
        return recomp_emoji_flags_render(a, b, px, out);
    }
    if (!backend_usable()) return 0;
    return recomp_emoji_render_freetype(sequence, len, px, out);
}

void recomp_emoji_free(RecompEmojiBitmap* bitmap) {
    if (!bitmap) return;
    std::free(bitmap->rgba);
    *bitmap = RecompEmojiBitmap{};
}

int recomp_emoji_flags_load(const char* path) {
    int w = 0, h = 0;
    uint8_t* pixels = launcher_image_load_rgba(path, &w, &h);
    if (!pixels) return 0;
    if (w < 26 || h < 26 || w % 26 || h % 26) {
        launcher_image_free(pixels);
        return 0;
    }
    FlagSheet sheet;
    sheet.width = w;
    sheet.height = h;
    sheet.cell_w = w / 26;
    sheet.cell_h = h / 26;
    sheet.rgba.assign(pixels, pixels + static_cast<size_t>(w) * h * 4);
    launcher_image_free(pixels);
    for (int r = 0; r < 26; ++r) {
        for (int c = 0; c < 26; ++c) {
            for (int y = r * sheet.cell_h; y < (r + 1) * sheet.cell_h && !sheet.present[r][c]; ++y) {
                for (int x = c * sheet.cell_w; x < (c + 1) * sheet.cell_w; ++x) {
                    if (sheet.rgba[(static_cast<size_t>(y) * w + x) * 4 + 3]) {
                        sheet.present[r][c] = 1;
                        break;
                    }
                }
            }
        }
    }
    g_sheet = std::move(sheet);
    return 1;
}

int recomp_emoji_flags_available(void) { return g_sheet.width > 0 ? 1 : 0; }

int recomp_emoji_flags_has(char a, char b) {
    const int r = letter(a), c = letter(b);
    if (r < 0 || c < 0 || !recomp_emoji_flags_available()) return 0;
    return g_sheet.present[r][c];
}

int recomp_emoji_flags_code(const char* sequence, int len, char* a, char* b) {
    if (!sequence || len != 8) return 0;
    const auto* s = reinterpret_cast<const unsigned char*>(sequence);
    size_t n1 = 0, n2 = 0;
    const uint32_t first = decode(s, 8, 0, &n1);
    if (n1 != 4 || !regional(first)) return 0;
    const uint32_t second = decode(s, 8, 4, &n2);
    if (n2 != 4 || !regional(second)) return 0;
    if (a) *a = static_cast<char>('A' + (first - 0x1F1E6));
    if (b) *b = static_cast<char>('A' + (second - 0x1F1E6));
    return 1;
}

int recomp_emoji_flags_render(char a, char b, int px, RecompEmojiBitmap* out) {
    if (out) *out = RecompEmojiBitmap{};
    if (!out || px <= 0 || !recomp_emoji_flags_has(a, b)) return 0;
    const int r = letter(a), c = letter(b);
    const int cw = g_sheet.cell_w, ch = g_sheet.cell_h;
    const int ow = static_cast<int>(std::floor(static_cast<double>(cw) * px / ch + 0.5)), oh = px;
    if (ow <= 0) return 0;
    auto* pixels = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(ow) * oh * 4));
    if (!pixels) return 0;
    const auto span = [](int i, int out_size, int in_size, int& lo, int& hi) {
        lo = static_cast<int>(static_cast<int64_t>(i) * in_size / out_size);
        hi = std::max(lo + 1, static_cast<int>(static_cast<int64_t>(i + 1) * in_size / out_size));
        hi = std::min(hi, in_size);
    };
    for (int y = 0; y < oh; ++y) {
        int y0, y1;
        span(y, oh, ch, y0, y1);
        for (int x = 0; x < ow; ++x) {
            int x0, x1;
            span(x, ow, cw, x0, x1);
            double sum[3] = {0, 0, 0}, alpha = 0;
            int count = 0;
            for (int sy = y0; sy < y1; ++sy) {
                for (int sx = x0; sx < x1; ++sx) {
                    const uint8_t* p =
                        &g_sheet.rgba[(static_cast<size_t>(r * ch + sy) * g_sheet.width + (c * cw + sx)) * 4];
                    const double al = p[3] / 255.0;
                    for (int k = 0; k < 3; ++k) sum[k] += p[k] * al;
                    alpha += al;
                    ++count;
                }
            }
            uint8_t* o = pixels + (static_cast<size_t>(y) * ow + x) * 4;
            if (alpha <= 0 || count == 0) {
                o[0] = o[1] = o[2] = o[3] = 0;
                continue;
            }
            for (int k = 0; k < 3; ++k) o[k] = static_cast<uint8_t>(std::lround(sum[k] / alpha));
            o[3] = static_cast<uint8_t>(std::lround(alpha / count * 255));
        }
    }
    out->width = ow;
    out->height = oh;
    out->rgba = pixels;
    return 1;
}

}  // extern "C"

void emoji_display(const char* text, char* out, size_t cap) {
    if (!out || cap == 0) return;
    out[0] = '\0';
    if (!text) return;
    const size_t len = std::strlen(text);
    size_t at = 0, used = 0, offset = 0, length = 0;
    while (recomp_emoji_scan(text, len, at, &offset, &length)) {
        if (!put(out, cap, used, text + at, offset - at)) break;
        at = offset + length;
        const std::string sequence(text + offset, length);
        const EmojiSprite* sprite = g_emoji_px > 0 ? sprite_for(sequence) : nullptr;
        if (sprite && sprite->ready) {
            std::string glyph;
            append_utf8(glyph, sprite->codepoint);
            if (cap - 1 - used < glyph.size()) {
                out[used] = '\0';
                return;
            }
            put(out, cap, used, glyph.data(), glyph.size());
        } else if (!put(out, cap, used, sequence.data(), sequence.size())) {
            out[used] = '\0';
            return;
        }
    }
    if (at < len) put(out, cap, used, text + at, len - at);
    out[used] = '\0';
}

void emoji_restore(const char* display, char* out) {
    constexpr size_t kCap = 1024;
    if (!out) return;
    out[0] = '\0';
    if (!display) return;
    const auto* s = reinterpret_cast<const unsigned char*>(display);
    const size_t len = std::strlen(display);
    size_t used = 0;
    for (size_t p = 0; p < len;) {
        size_t n = advance(s, len, p);
        const char* piece = display + p;
        size_t piece_len = n;
        std::string sequence;
        if (n == 4) {
            size_t m = 0;
            const uint32_t cp = decode(s, len, p, &m);
            if (cp >= kSpriteBase && cp < kSpriteBase + g_emoji_sprites.size()) {
                sequence = g_emoji_sprites[cp - kSpriteBase].sequence;
                piece = sequence.data();
                piece_len = sequence.size();
            }
        }
        if (used + piece_len > kCap - 1) break;
        std::memcpy(out + used, piece, piece_len);
        used += piece_len;
        p += n;
    }
    out[used] = '\0';
}

int emoji_input_callback(ImGuiInputTextCallbackData* data) {
    if (!data || data->EventFlag != ImGuiInputTextFlags_CallbackEdit) return 0;
    char stored[1024], shown[1024];
    emoji_restore(data->Buf, stored);
    emoji_display(stored, shown, sizeof shown);
    const size_t shown_len = std::strlen(shown);
    if (std::strcmp(shown, data->Buf) == 0 || shown_len >= static_cast<size_t>(data->BufSize)) return 0;
    const size_t cursor = std::min<size_t>(static_cast<size_t>(data->BufTextLen),
                                           static_cast<size_t>(std::max(0, data->CursorPos)));
    std::string prefix(data->Buf, std::min<size_t>(cursor, 1023));
    char prefix_stored[1024], prefix_shown[1024];
    emoji_restore(prefix.c_str(), prefix_stored);
    emoji_display(prefix_stored, prefix_shown, sizeof prefix_shown);
    const int position = static_cast<int>(std::strlen(prefix_shown));
    data->DeleteChars(0, data->BufTextLen);
    data->InsertChars(0, shown);
    data->CursorPos = data->SelectionStart = data->SelectionEnd = position;
    return 0;
}

void np_draw_country_flag(const LauncherTheme& theme, const char* code) {
    if (!code || letter(code[0]) < 0 || letter(code[1]) < 0) return;
    const char a = static_cast<char>('A' + letter(code[0])), b = static_cast<char>('A' + letter(code[1]));
    const bool drawn = (recomp_emoji_backend_available() && std::strcmp(recomp_emoji_backend_name(), "directwrite")) ||
                       recomp_emoji_flags_has(a, b);
    if (drawn) {
        std::string pair;
        append_utf8(pair, 0x1F1E6 + static_cast<uint32_t>(a - 'A'));
        append_utf8(pair, 0x1F1E6 + static_cast<uint32_t>(b - 'A'));
        char shown[32];
        emoji_display(pair.c_str(), shown, sizeof shown);
        ImGui::TextUnformatted(shown);
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("%c%c", a, b);
    } else {
        ImGui::TextColored(theme_vec4(theme.text_muted), "[%c%c]", a, b);
    }
    ImGui::SameLine(0, 6);
}

void emoji_reset_for_test() {
    g_emoji_sprites.clear();
    g_emoji_lookup.clear();
    g_emoji_px = 0;
    g_emoji_sprite_bytes = 0;
    g_emoji_atlas_dirty = false;
    g_sheet = FlagSheet{};
    g_probed = g_backend = false;
}
