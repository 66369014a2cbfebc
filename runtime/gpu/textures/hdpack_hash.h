// Content hashes of Duck-format texture packs: XXH3-64 (seed 0, default
// secret) over VRAM words written low byte first, so that a key does not
// depend on the host's byte order.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {
// XXH3-64 of `count` words; 0 when count exceeds VRAM's 524,288 words or
// words is null with a non-zero count.
uint64_t duck_texture_hash_words_le(const uint16_t* words, size_t count);
// XXH3-64 of the rows y..y+h-1 of a 1024-word-wide VRAM image, w words each
// from column x; 0 for a rectangle outside VRAM or an empty one.
uint64_t duck_texture_hash_rect(const uint16_t* vram, size_t vram_words, unsigned x, unsigned y, unsigned w,
                                unsigned h);
}

namespace duck_pack {
// XXH3-64 of h rows of w words each, `stride` words apart, low byte first.
uint64_t hash_rows(const uint16_t* first, size_t stride, size_t w, size_t h);
}
