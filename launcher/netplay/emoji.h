// Emoji in the lobby pages' texts: the scanner that finds emoji sequences in
// UTF-8, the colour renderer (none on this platform: the fonts' monochrome
// glyphs stand) and the country-flag sheet; then the launcher's sprite table,
// which gives every distinct sequence a private-use code point the font atlas
// draws as a colour bitmap, the conversions to and from that display form,
// the input-field callback and the country flag. Launcher UI thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "launcher/ui/theme.h"

struct ImGuiInputTextCallbackData;

// Straight RGBA, rows top to bottom, from the C allocator.
struct RecompEmojiBitmap {
    int32_t width = 0;
    int32_t height = 0;
    uint8_t* rgba = nullptr;
};

struct EmojiSprite {
    std::string sequence;  // UTF-8
    uint32_t codepoint = 0;
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    bool ready = false;    // rendered
    int rect_index = -1;   // custom rectangle in the font atlas
};

// The sprite table: sprite i has code point U+F0000 + i. It never shrinks.
extern std::vector<EmojiSprite> g_emoji_sprites;
// The emoji size (g_emoji_px: 0 or less passes emoji through unchanged),
// the sprites' bytes and the atlas's dirty flag are the font atlas
// builder's (launcher/ui/fonts.h).

extern "C" {

// The first emoji sequence at or after start: 1 with its offset and length.
int recomp_emoji_scan(const char* text, size_t len, size_t start, size_t* offset, size_t* length);
const char* recomp_emoji_backend_name(void);
int recomp_emoji_backend_available(void);
int recomp_emoji_render(const char* sequence, int len, int px, RecompEmojiBitmap* out);
void recomp_emoji_free(RecompEmojiBitmap* bitmap);
int recomp_emoji_render_freetype(const char* sequence, int len, int px, RecompEmojiBitmap* out);
const char* recomp_emoji_freetype_name(void);

// The flag sheet: 26 x 26 cells, row the first letter, column the second.
int recomp_emoji_flags_load(const char* path);
int recomp_emoji_flags_available(void);
int recomp_emoji_flags_has(char a, char b);
// Exactly two regional indicators: 1 with their letters in upper case.
int recomp_emoji_flags_code(const char* sequence, int len, char* a, char* b);
int recomp_emoji_flags_render(char a, char b, int px, RecompEmojiBitmap* out);

}  // extern "C"

// The display form of text (at most cap - 1 bytes, always terminated).
void emoji_display(const char* text, char* out, size_t cap);
// The stored form of a display text, into 1,024 bytes.
void emoji_restore(const char* display, char* out);
// Converts emoji as the player types; acts on the edit event only.
int emoji_input_callback(ImGuiInputTextCallbackData* data);
// The flag of a two-letter country code in the current line, or "[XY]".
void np_draw_country_flag(const LauncherTheme& theme, const char* code);

// Tests: forget the sprites and the flag sheet.
void emoji_reset_for_test();
