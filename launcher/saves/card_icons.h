// The game's icon files from a picture: the first icon frame of the game's
// own save on a memory-card image (16 x 16), or any RGBA picture such as the
// cover art, scaled into squares and written as a four-size Windows icon and
// a PNG of our own making (stored deflate, no image library). Pictures are
// RGBA, 4 bytes a pixel, rows top to bottom. Every function answers 1 on
// success and 0 on failure, and a file that cannot be finished never
// replaces the previous one.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

// The colour sums of one output pixel: channels times alpha times weight,
// alpha times weight, and the weight.
struct IconColorSum {
    double r = 0, g = 0, b = 0, a = 0, weight = 0;
};

// Icon frame 0..2 of a save (its first 8 KiB block) as 16 x 16 RGBA; a
// colour of 0 is transparent.
void launcher_card_icon_frame(const uint8_t* first_block, int frame, uint8_t* out);

// Finds the first save on the card whose product code matches one of the
// codes (letters and digits only, any case) and decodes its first icon frame
// into out (16 x 16 RGBA); *block (when given) gets its block number.
int launcher_icon_from_memcard(const char* card_path, const char* const* codes, int code_count, uint8_t* out,
                               int* block);

// Fits the picture into an s x s square, centred, the rest transparent:
// nearest-pixel with `nearest`, else an area average when shrinking and
// bilinear when growing, with colours weighted by their alpha.
void launcher_icon_square(const uint8_t* source, int width, int height, int side, int nearest, uint8_t* out);

// "launcher-icon.ico": 16, 32, 48 and 256 pixels, 285,478 bytes.
int launcher_icon_write_ico(const char* path, const uint8_t* source, int width, int height, int nearest);
// A side x side PNG, side 1..1,024.
int launcher_icon_write_png(const char* path, const uint8_t* source, int width, int height, int side, int nearest);

// Writes the bytes in place of path, through a temporary file.
int icon_save(const char* path, const uint8_t* bytes, size_t count);
void icon_sum_store(const IconColorSum* sum, uint8_t* out);

}  // extern "C"
