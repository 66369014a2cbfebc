#include "runtime/gpu/textures/hdpack_hash.h"

#include <bit>

#define XXH_STATIC_LINKING_ONLY
#include <xxhash.h>

namespace {

constexpr size_t kVramWords = 1024 * 512;
constexpr size_t kStageWords = 1024;  // a 2 KiB staging buffer on the stack

// Copies words into the staging buffer low byte first and feeds them; a
// little-endian host already holds them in that order.
void feed(XXH3_state_t& state, const uint16_t* words, size_t count) {
    if constexpr (std::endian::native == std::endian::little) {
        XXH3_64bits_update(&state, words, count * 2);
        return;
    }
    unsigned char stage[kStageWords * 2];
    while (count) {
        const size_t n = count < kStageWords ? count : kStageWords;
        for (size_t i = 0; i < n; ++i) {
            stage[2 * i] = static_cast<unsigned char>(words[i] & 0xFF);
            stage[2 * i + 1] = static_cast<unsigned char>(words[i] >> 8);
        }
        XXH3_64bits_update(&state, stage, n * 2);
        words += n;
        count -= n;
    }
}

}  // namespace

extern "C" uint64_t duck_texture_hash_words_le(const uint16_t* words, size_t count) {
    if (count > kVramWords || (!words && count)) return 0;
    XXH3_state_t state;
    XXH3_INITSTATE(&state);
    XXH3_64bits_reset(&state);
    if (count) feed(state, words, count);
    return XXH3_64bits_digest(&state);
}

uint64_t duck_pack::hash_rows(const uint16_t* first, size_t stride, size_t w, size_t h) {
    XXH3_state_t state;
    XXH3_INITSTATE(&state);
    XXH3_64bits_reset(&state);
    for (size_t row = 0; row < h; ++row) feed(state, first + row * stride, w);
    return XXH3_64bits_digest(&state);
}

extern "C" uint64_t duck_texture_hash_rect(const uint16_t* vram, size_t vram_words, unsigned x, unsigned y,
                                           unsigned w, unsigned h) {
    x &= 0xFFFF;
    y &= 0xFFFF;
    w &= 0xFFFF;
    h &= 0xFFFF;
    if (!vram || vram_words < kVramWords || !w || !h || x + w > 1024 || y + h > 512) return 0;
    return duck_pack::hash_rows(vram + static_cast<size_t>(y) * 1024 + x, 1024, w, h);
}
