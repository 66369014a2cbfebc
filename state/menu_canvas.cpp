#include "state/menu_canvas.h"

#include "platform/font8x8.h"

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
