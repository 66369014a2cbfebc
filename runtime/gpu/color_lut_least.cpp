// Smallest form of the presentation layer's screen colour tables: every kind
// yields the plain 5-to-8-bit expansion, which the GPU recognises as a
// pass-through and drops.
#include <cstring>
#include <new>

#include "runtime/gpu/gpu_neighbours.h"

struct ColorLut {
    uint8_t rgb[32768][3];
};

namespace {
uint8_t widen(unsigned c) { return static_cast<uint8_t>((c << 3) | (c >> 2)); }
}  // namespace

extern "C" {

int screen_kind_from_name(const char* name, int* kind) {
    static const char* const kNames[] = {"raw", "crt", "composite", "trinitron"};
    if (!name) return 0;
    for (int i = 0; i < 4; ++i) {
        if (std::strcmp(name, kNames[i]) == 0) {
            if (kind) *kind = i;
            return 1;
        }
    }
    return 0;
}

ColorLut* color_lut_create(const PsxScreenDesc*) {
    ColorLut* lut = new (std::nothrow) ColorLut;
    if (!lut) return nullptr;
    for (unsigned v = 0; v < 32768; ++v) {
        lut->rgb[v][0] = widen(v & 31);
        lut->rgb[v][1] = widen((v >> 5) & 31);
        lut->rgb[v][2] = widen((v >> 10) & 31);
    }
    return lut;
}

int color_lut_is_passthrough(const ColorLut* lut) { return lut ? 1 : 0; }

void color_lut_map555(const ColorLut* lut, uint16_t colour, uint8_t* r, uint8_t* g, uint8_t* b) {
    const uint8_t* e = lut->rgb[colour & 0x7FFF];
    *r = e[0];
    *g = e[1];
    *b = e[2];
}

void color_lut_destroy(ColorLut* lut) { delete lut; }

}  // extern "C"
