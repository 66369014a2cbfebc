#include "launcher/launcher_emoji_least.h"

std::vector<EmojiSprite> g_emoji_sprites;

extern "C" {

int recomp_emoji_render(const char*, int, int, RecompEmojiImage* out) {
    if (out) *out = RecompEmojiImage{0, 0, nullptr};
    return 0;
}

void recomp_emoji_free(RecompEmojiImage*) {}

int recomp_emoji_flags_available(void) { return 0; }

const char* recomp_emoji_backend_name(void) { return "none"; }

}  // extern "C"
