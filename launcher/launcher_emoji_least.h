// Smallest working form of the lobby pages' colour emoji, until they exist:
// no sprite is wanted and the system renders none, so the fonts' monochrome
// glyphs stand.
#pragma once

#include <cstdint>
#include <vector>

struct EmojiSprite {
    char utf8[16] = {};
    int len = 0;
    uint32_t codepoint = 0;
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    bool ready = false;
    int rect_index = -1;  // custom rectangle in the font atlas
};

struct RecompEmojiImage {
    int width, height;
    uint8_t* rgba;
};

extern std::vector<EmojiSprite> g_emoji_sprites;

extern "C" {
int recomp_emoji_render(const char* utf8, int length, int pixel_size, RecompEmojiImage* out);
void recomp_emoji_free(RecompEmojiImage* image);
int recomp_emoji_flags_available(void);
const char* recomp_emoji_backend_name(void);
}
