// The machine for the 2D text and the screens between the matches: the
// after-match machine with the text routines running as translated, the
// packet-area pointer kept by its two SDK accessors, the GPU type query
// answering the standard GPU, and synthetic fonts in VRAM: every 4-bit
// cell of the text font and the two sprite fonts shows its own cell number
// (a corner mark and the number's bits as 2 x 2 dots), so a wrong cell,
// palette or place shows in the picture.
#pragma once

#include "generated/game/screens/after_match_machine.h"

namespace Tamarind::test {

inline constexpr uint32_t kPacketArea = 0x800DE494u, kStack16 = 0x801FFF10u;
inline constexpr uint32_t kTextFontFn = 0x80024A94u, kLargeFont = 0x80024610u, kSmallFont = 0x80024814u;
inline constexpr uint32_t kCellIndex = 0x80024A18u;

class PagesMachine : public AfterMatch {
protected:
    void SetUp() override {
        AfterMatch::SetUp();
        unstub(kTextFontFn);
        fake(0x8005ECE4u, [this](CPUState& c) { c.gpr[PSX_REG_V0] = word(kPacketArea); });
        fake(0x8005EDBCu, [this](CPUState& c) { set_word(kPacketArea, c.gpr[PSX_REG_A0]); });
        stub(0x80059BD8u, [](CPUState& c) { c.gpr[PSX_REG_V0] = 0; });  // the standard GPU
        set_word(kPacketArea, 0x80170000u);
    }

    // A call with a fifth argument in the caller's stack word sp+16.
    uint32_t call5(uint32_t routine, uint32_t a0, uint32_t a1, uint32_t a2, uint32_t a3, uint32_t fifth) {
        set_word(ctx.gpr[PSX_REG_SP] + 16, fifth);
        return call_routine(routine, a0, a1, a2, a3);
    }
    void put_string(uint32_t at, const std::vector<uint8_t>& bytes) {
        for (uint32_t k = 0; k < bytes.size(); ++k) set_byte(at + k, bytes[k]);
        set_byte(at + static_cast<uint32_t>(bytes.size()), 0);
    }

    // ---- Fonts in VRAM -------------------------------------------------------

    // Texel of cell g at (lx, ly) inside a cell of `size` texels: 1 on the
    // top and left edges, 2 for the dots of g's bits, else transparent.
    static int glyph_texel(int g, int lx, int ly, int size) {
        if (lx == 0 || ly == 0) return 1;
        const int dot = size / 4;
        const int bx = (lx - 1) / dot, by = (ly - 1) / dot;
        if (bx > 2 || by > 2) return 0;
        return (g >> (by * 3 + bx)) & 1 ? 2 : 0;
    }
    // A 4-bit page at VRAM (px, py) whose texels come from texel(u, v).
    static void put_page(int px, int py, int v0, int v1, const std::function<int(int, int)>& texel) {
        vram_fill(px + 32, py + v0, 32, v1 - v0, [&](int x, int y) {
            const int u = (x - px) * 4, v = y - py;
            uint16_t w = 0;
            for (int k = 0; k < 4; ++k) w = static_cast<uint16_t>(w | (texel(u + k, v) & 0xF) << (4 * k));
            return w;
        });
    }
    // Sixteen colours at VRAM (x, y): 0 transparent, 1 the edge, 2 the dots.
    static void put_palette(int x, int y, uint16_t edge, uint16_t dots) {
        vram_fill(x, y, 16, 1, [=](int i, int) -> uint16_t {
            if (i == x + 1) return edge;
            if (i == x + 2) return dots;
            return 0;
        });
    }
    // The text font: 8 x 8 cells, 16 to a row, from texel (128, 128) of the
    // page at (960, 0); its palettes at (480, 243) and (480, 252).
    static void put_text_font() {
        put_page(960, 0, 128, 256, [](int u, int v) {
            const int g = ((v - 128) / 8) * 16 + (u - 128) / 8;
            return glyph_texel(g, (u - 128) % 8, (v - 128) % 8, 8);
        });
        put_palette(480, 243, rgb15(120, 120, 120), rgb15(255, 255, 255));
        put_palette(480, 252, rgb15(200, 40, 40), rgb15(255, 230, 60));
    }
    // The sprite fonts on the page at (960, 256): 16 x 16 cells, 8 to a row,
    // from row 128; 8 x 8 cells, 16 to a row, from row 224; palette rows 2
    // and 3 at (496, 242) and (496, 243).
    static void put_sprite_fonts() {
        put_page(960, 256, 128, 256, [](int u, int v) {
            if (v < 224) return glyph_texel(((v - 128) / 16) * 8 + (u - 128) / 16, (u - 128) % 16, (v - 128) % 16, 16);
            return glyph_texel(((v - 224) / 8) * 16 + (u - 128) / 8, (u - 128) % 8, (v - 224) % 8, 8);
        });
        put_palette(496, 242, rgb15(60, 200, 60), rgb15(200, 255, 200));
        put_palette(496, 243, rgb15(60, 60, 220), rgb15(160, 200, 255));
    }

    // The picture of the chains of table A's entries 1 and 0 (in that
    // order) and of table B's entries 255 down to 0, drawn on black.
    std::vector<uint32_t> draw_tables() {
        send_chain(kOtB + 4 * 255);
        send_chain(kOtA + 4);
        return picture();
    }
    // The sprite builder as its description gives it: a 40-byte textured
    // quad of the descriptor's size at the free-packet pointer, modulated by
    // the grey level (the stack word's low byte), the palette a3 or the
    // descriptor's, linked at entry 1 of table A.
    // The translated sprite builder in place of the logged stand-in.
    void use_sprite_builder() { unstub(0x80045A94u); }
    // An 8-byte sprite descriptor.
    void put_descriptor(uint32_t at, uint16_t page, uint16_t palette, uint8_t u, uint8_t v, uint8_t w, uint8_t h) {
        set_half(at, page);
        set_half(at + 2, palette);
        set_byte(at + 4, u);
        set_byte(at + 5, v);
        set_byte(at + 6, w);
        set_byte(at + 7, h);
    }
    // A descriptor of cell g of the large sprite font (palette row `row`).
    void put_large_cell(uint32_t at, int g, int row) {
        put_descriptor(at, 0x001F, static_cast<uint16_t>((240 + row) << 6 | 31), static_cast<uint8_t>(128 + (g & 7) * 16),
                       static_cast<uint8_t>(128 + (g >> 3) * 16), 16, 16);
    }
    // Sprites the logged stand-in was asked for: (descriptor, x, y,
    // palette, grey).
    struct Sprite {
        uint32_t d, x, y, palette, grey;
        bool operator==(const Sprite&) const = default;
    };
    std::vector<Sprite> sprites() const {
        std::vector<Sprite> out;
        for (const Call& c : of(0x80045A94u)) out.push_back({c.a0, c.a1, c.a2, c.a3, c.s16 & 0xFF});
        return out;
    }

    void fresh_tables() {
        clear_table(kOtA, 2);
        clear_table(kOtB, 256);
    }
};

}  // namespace Tamarind::test
