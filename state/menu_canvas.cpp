#include "state/menu_canvas.h"

#include "platform/font8x8.h"

int menu_canvas_serve(const MenuCanvas* shown, const uint32_t** pixels, int* w, int* h) {
    if (pixels) *pixels = shown ? shown->px : nullptr;
    if (w) *w = shown ? shown->w : 0;
    if (h) *h = shown ? shown->h : 0;
    return shown ? 1 : 0;
}

void MenuCanvas::fill(int x0, int y0, int x1, int y1, uint32_t c) const {
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) put(x, y, c);
    }
}

void MenuCanvas::frame(int x0, int y0, int x1, int y1, uint32_t c) const {
    fill(x0, y0, x1, y0, c);
    fill(x0, y1, x1, y1, c);
    fill(x0, y0, x0, y1, c);
    fill(x1, y0, x1, y1, c);
}

void MenuCanvas::text(int x, int y, const char* s, uint32_t c, int scale) const {
    for (; s && *s; ++s, x += 8 * scale) {
        int ch = static_cast<unsigned char>(*s);
        if (ch >= 'a' && ch <= 'z') ch -= 'a' - 'A';
        if (ch < 32 || ch > 90) ch = '?';
        const uint8_t* glyph = FONT8X8[ch - 32];
        for (int r = 0; r < 8; ++r) {
            for (int b = 0; b < 8; ++b) {
                if (!(glyph[r] >> b & 1)) continue;
                for (int dy = 0; dy < scale; ++dy) {
                    for (int dx = 0; dx < scale; ++dx) put(x + b * scale + dx, y + r * scale + dy, c);
                }
            }
        }
    }
}

void MenuCanvas::dpad(int x, int up, uint32_t c) const {
    fill(x + 7, 426 - up, x + 11, 440 - up, c);
    fill(x + 2, 431 - up, x + 16, 435 - up, c);
}

void MenuCanvas::cross(int x, int up, uint32_t c) const {
    // Both strokes are diagonals: the line steps one column per row.
    for (int i = 0; i <= 10; ++i) {
        const int py = 428 - up + i;
        fill(x + 4 + i - 1, py - 1, x + 4 + i, py, c);
        fill(x + 14 - i - 1, py - 1, x + 14 - i, py, c);
    }
}

void MenuCanvas::square(int x, int up, uint32_t c) const {
    frame(x + 3, 427 - up, x + 15, 439 - up, c);
    frame(x + 4, 428 - up, x + 14, 438 - up, c);
}

void MenuCanvas::circle(int x, int up, uint32_t c, uint32_t hole) const {
    const int cx = x + 9, cy = 433 - up;
    for (int pass = 0; pass < 2; ++pass) {
        const int r2 = pass ? 25 : 64;
        for (int dy = -8; dy <= 8; ++dy) {
            for (int dx = -8; dx <= 8; ++dx) {
                if (dx * dx + dy * dy <= r2) put(cx + dx, cy + dy, pass ? hole : c);
            }
        }
    }
}
