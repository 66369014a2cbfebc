// Drawing on the savestate layer's ARGB8888 menu images (the slot menu and
// the rewind strip): clipped rectangles and the on-screen display's 8 x 8
// font. Coordinates are pixels from the top-left; ranges are inclusive.
#pragma once

#include <cstdint>

struct MenuCanvas;

// Hands out an overlay image (each output only when given): the canvas'
// pixels and size and 1 when shown is set, else null, 0, 0 and 0.
int menu_canvas_serve(const MenuCanvas* shown, const uint32_t** pixels, int* w, int* h);

struct MenuCanvas {
    uint32_t* px;
    int w, h;

    void put(int x, int y, uint32_t c) const {
        if (x >= 0 && y >= 0 && x < w && y < h) px[y * w + x] = c;
    }
    void fill(int x0, int y0, int x1, int y1, uint32_t c) const;
    // A 1-pixel frame on the outermost rows and columns of the rectangle.
    void frame(int x0, int y0, int x1, int y1, uint32_t c) const;
    // Lower-case letters use the upper-case glyphs; anything outside
    // 32..90 is drawn as '?'. scale 2 makes every set bit a 2 x 2 block.
    void text(int x, int y, const char* s, uint32_t c, int scale = 1) const;

    // Pad pictograms in the 17 x 17 cell at columns x+1..x+17 and rows
    // 425-up..441-up, centred on (x+9, 433-up).
    void dpad(int x, int up, uint32_t c) const;
    void cross(int x, int up, uint32_t c) const;
    void square(int x, int up, uint32_t c) const;
    // A ring: the disc of radius 8 with the disc of radius 5 in hole.
    void circle(int x, int up, uint32_t c, uint32_t hole) const;
};
