// A machine for the menu toolkit: the builders' machine (the real packet
// routines and panel builder underneath) with the scene's work area at
// 0x80170000 (header list, item list), the panel block, the number-line
// template, the menu's audio requests recorded, and the text-page routines
// the toolkit calls answered by fakes: the renderer uploads a numbered
// glyph per character into the text page (so strips show their text), the
// glyph count is the string's length, and the strip builds the textured
// segments of the text page as described and links them into entry 0 of
// table A.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "generated/game/builders/builders_machine.h"

namespace Tamarind::test {

inline constexpr uint32_t kWorkArea = 0x80170000u;
inline constexpr uint32_t kPanelBlock = 0x80010A58u, kNumberTemplate = 0x80010CACu;
inline constexpr uint32_t kPadPressed = 0x800CE53Cu;
inline constexpr uint32_t kFirstHeader = 0x800DCD71u, kHeaderCount = 0x800DCD72u;
inline constexpr uint32_t kItemCount = 0x800DCD73u, kSelection = 0x800DCD74u;
inline constexpr uint32_t kAudio = 0x80024ECCu, kPanel = 0x80048AE4u;
inline constexpr uint32_t kRenderText = 0x80018D84u, kTextStrip = 0x80019084u, kGlyphCount = 0x80019398u;
inline constexpr uint32_t kOpenPanels = 0x80051480u, kClosePanels = 0x80051560u;
inline constexpr uint32_t kSwapIn = 0x80051634u, kSwapBack = 0x800517A8u;
inline constexpr uint32_t kNumberLine = 0x8005191Cu, kHeaderAt = 0x800519E0u, kHeaderCells = 0x80051A04u;
inline constexpr uint32_t kItemAt = 0x80051A40u, kTextLists = 0x80051A60u, kDrawMenu = 0x80051B88u;
inline constexpr uint32_t kSelect = 0x80051D4Cu, kRowBar = 0x80051244u, kPrompt = 0x80052750u;
inline constexpr uint32_t kTextBox = 0x80019224u;
inline constexpr uint32_t kPanelNode = 0x801C0000u;
// Where the test's lists lie in the work area (offsets from its start).
inline constexpr uint32_t kHeaderListAt = 0x100u, kItemListAt = 0x600u, kTextsAt = 0x1000u;

class MenuMachine : public BuilderMachine {
protected:
    struct Render {
        std::string text;
        uint32_t x, y;
        bool operator==(const Render&) const = default;
    };
    struct Strip {
        uint32_t cells, x, y, row;
        bool operator==(const Strip&) const = default;
    };
    struct Box {
        uint32_t cells, x, y, u, v, red, green, blue;
        bool operator==(const Box&) const = default;
    };
    struct PanelCall {
        int32_t variant, size;
        bool operator==(const PanelCall&) const = default;
    };

    void SetUp() override {
        BuilderMachine::SetUp();
        set_word(kWorkArea + 0x34, kHeaderListAt);
        set_word(kWorkArea + 0x38, kItemListAt);
        // Panels 0..3: header area, item list, side box, the wide list.
        const int16_t block[9][4] = {{0x1C, 0x0C, 0x124, 0x60}, {0x1C, 0x78, 0xBC, 0x6C}, {0xDC, 0x78, 0x64, 0x6C},
                                     {0x1C, 0x78, 0x124, 0x6C}, {0, 0, 8, 8},             {0, 0, 8, 8},
                                     {0, 0, 8, 8},             {0, 0, 8, 8},             {0, 0, 8, 8}};
        for (uint32_t r = 0; r < 9; ++r)
            for (uint32_t k = 0; k < 4; ++k) set_half(kPanelBlock + 8 * r + 2 * k, static_cast<uint16_t>(block[r][k]));
        const char tmpl[11] = {'#', '-', '-', '-', '-', '-', '-', ' ', 'p', 't', 0};
        for (uint32_t k = 0; k < 11; ++k) set_byte(kNumberTemplate + k, static_cast<uint8_t>(tmpl[k]));
        stub(kAudio, [this](CPUState& c) { audio.push_back(c.gpr[PSX_REG_A0]); });
        stub(kRenderText, [this](CPUState& c) { fake_render(c); });
        stub(kGlyphCount, [this](CPUState& c) { c.gpr[PSX_REG_V0] = static_cast<uint32_t>(guest_string(c.gpr[PSX_REG_A0]).size()); });
        stub(kTextStrip, [this](CPUState& c) { fake_strip(c); });
        stub(kTextBox, [this](CPUState& c) { fake_box(c); });
    }

    // Header text e and item text e of the test's work area.
    void set_header(uint32_t e, const std::string& s) {
        const uint32_t at = kTextsAt + 0x40 * e;
        set_word(kWorkArea + kHeaderListAt + 4 * e, at);
        put_string(kWorkArea + at, s);
    }
    void set_item(uint32_t e, const std::string& s) { put_string(kWorkArea + kItemListAt + 15 * e, s); }
    void put_string(uint32_t a, const std::string& s) {
        for (size_t i = 0; i < s.size(); ++i) set_byte(a + static_cast<uint32_t>(i), static_cast<uint8_t>(s[i]));
        set_byte(a + static_cast<uint32_t>(s.size()), 0);
    }
    // A zero-terminated guest string, at most 64 bytes read.
    std::string guest_string(uint32_t a) const {
        std::string s;
        for (uint32_t i = 0; i < 64; ++i) {
            const uint8_t b = static_cast<uint8_t>(psx_read_byte(a + i));
            if (b == 0) break;
            s.push_back(static_cast<char>(b));
        }
        return s;
    }
    void set_lists(uint8_t first, uint8_t headers, uint8_t items, uint8_t selection) {
        set_byte(kFirstHeader, first);
        set_byte(kHeaderCount, headers);
        set_byte(kItemCount, items);
        set_byte(kSelection, selection);
    }
    void set_node(int16_t done, int16_t size) {
        set_half(kPanelNode + 0x42, static_cast<uint16_t>(done));
        set_half(kPanelNode + 0x50, static_cast<uint16_t>(size));
    }
    int16_t node_done() const { return static_cast<int16_t>(half(kPanelNode + 0x42)); }
    int16_t node_size() const { return static_cast<int16_t>(half(kPanelNode + 0x50)); }

    // The panel builder answered by a recorder (the sequences' tests).
    void record_panels() {
        stub(kPanel, [this](CPUState& c) {
            panels.push_back({static_cast<int32_t>(c.gpr[PSX_REG_A0]), static_cast<int32_t>(c.gpr[PSX_REG_A1])});
        });
    }

    // A routine run plainly, or with every interrupt check switching away
    // and back.
    uint32_t run_as(bool switching, uint32_t routine, uint32_t a0 = 0, uint32_t a1 = 0, uint32_t a2 = 0,
                    uint32_t a3 = 0) {
        if (!switching) return call_routine(routine, a0, a1, a2, a3);
        const SwitchedCall s = switching_call(routine, a0, a1, a2, a3);
        EXPECT_TRUE(s.returned) << std::hex << routine << " " << s.fatal;
        switches += s.switches.size();
        return ctx.gpr[PSX_REG_V0];
    }

    // ---- Pictures -------------------------------------------------------------

    // The builders' pictures, the text page cleared and the strips' palette
    // (0x3DDF: x 496, row 247): 1 the cell's frame, 15 the glyph's ink.
    void prepare_menu_vram() {
        prepare_vram();
        auto gp0 = [](uint32_t w) { psx_write_word(kGp0Port, w); };
        gp0(0x01000000u);
        gp0(0xA0000000u);
        gp0(0x0100u << 16 | 0x380u);
        gp0(0x0100u << 16 | 0x40u);
        for (uint32_t i = 0; i < 64 * 256 / 2; ++i) gp0(0);
        gp0(0xA0000000u);
        gp0(247u << 16 | 496u);
        gp0(1u << 16 | 16u);
        for (uint32_t i = 0; i < 16; i += 2) {
            auto c = [](uint32_t k) -> uint32_t { return k == 0 ? 0u : k == 1 ? 0x2D6Bu : k == 15 ? 0x7FFFu : 0x3DEFu; };
            gp0(c(i) | c(i + 1) << 16);
        }
        // The raw boxes' palette (0x3E9E: x 480, row 250): yellow ink.
        gp0(0xA0000000u);
        gp0(250u << 16 | 480u);
        gp0(1u << 16 | 16u);
        for (uint32_t i = 0; i < 16; i += 2) {
            auto c = [](uint32_t k) -> uint32_t { return k == 0 ? 0u : k == 1 ? 0x0C63u : k == 15 ? 0x03FFu : 0x1CE7u; };
            gp0(c(i) | c(i + 1) << 16);
        }
    }

    size_t switches = 0;  // interrupt checks switched away at in run_as
    std::vector<uint32_t> audio;
    std::vector<Render> renders;
    std::vector<Strip> strips;
    std::vector<Box> boxes;
    std::vector<PanelCall> panels;

private:
    // One 16 x 16 cell of 4-bit texels per character, from (x, y) in VRAM
    // words: a frame, and the character's eight bits as a 4 x 2 grid of
    // blocks, so each character has its own picture.
    void fake_render(CPUState& c) {
        const std::string s = guest_string(c.gpr[PSX_REG_A0]);
        renders.push_back({s, c.gpr[PSX_REG_A1], c.gpr[PSX_REG_A2]});
        uint32_t x = c.gpr[PSX_REG_A1], y = c.gpr[PSX_REG_A2];
        for (char ch : s) {
            const uint8_t code = static_cast<uint8_t>(ch);
            psx_write_word(kGp0Port, 0xA0000000u);
            psx_write_word(kGp0Port, (y & 0x1FFu) << 16 | (x & 0x3FFu));
            psx_write_word(kGp0Port, 16u << 16 | 4u);
            for (uint32_t row = 0; row < 16; ++row) {
                uint32_t words[2] = {0, 0};
                for (uint32_t col = 0; col < 16; ++col) {
                    uint32_t t = 0;
                    if (row == 0 || row == 15 || col == 0 || col == 15) {
                        t = 1;
                    } else if (row >= 3 && row < 13 && col >= 2 && col < 14) {
                        const uint32_t bit = (col - 2) / 3 + 4 * ((row - 3) / 5);
                        t = (code >> bit) & 1u ? 15u : 0u;
                    }
                    words[col / 8] |= t << (4 * (col % 8));
                }
                psx_write_word(kGp0Port, words[0]);
                psx_write_word(kGp0Port, words[1]);
            }
            x += 4;
            if (x % 64 == 0) {
                x -= 64;
                y += 16;
            }
        }
        c.gpr[PSX_REG_V0] = 0;
    }
    // Segments of 256 pixels (the last one shorter) of texture page 0x1E,
    // grey 0x50, rows (a3 & 0xFF) + 16 k, each linked into entry 0 of table A.
    void fake_strip(CPUState& c) {
        const uint32_t cells = c.gpr[PSX_REG_A0], x = c.gpr[PSX_REG_A1], y = c.gpr[PSX_REG_A2];
        const uint32_t row = c.gpr[PSX_REG_A3];
        strips.push_back({cells, x, y, row});
        const uint32_t segments = (cells + 15) / 16;
        for (uint32_t k = 0; k < segments && k < 64; ++k) {
            const uint32_t w = k + 1 == segments && ((cells * 16) & 0xFFu) ? (cells * 16) & 0xFFu : 256u;
            textured_quad(x + 256 * k, y, w, 0, (row & 0xFFu) + 16 * k, 0x2C505050u, 0x3DDFu);
        }
    }
    // One quad of a0 cells from (u, v) of page 0x1E: modulated by the colour
    // with palette 0x3DDF, or raw with palette 0x3E9E when it is black.
    void fake_box(CPUState& c) {
        const uint32_t sp = c.gpr[PSX_REG_SP];
        const Box b{c.gpr[PSX_REG_A0], c.gpr[PSX_REG_A1], c.gpr[PSX_REG_A2], c.gpr[PSX_REG_A3],
                    word(sp + 0x10),   word(sp + 0x14),   word(sp + 0x18),   word(sp + 0x1C)};
        boxes.push_back(b);
        const bool lit = ((b.red | b.green | b.blue) & 0xFFu) != 0;
        const uint32_t colour = (b.blue & 0xFFu) << 16 | (b.green & 0xFFu) << 8 | (b.red & 0xFFu);
        textured_quad(b.x, b.y, (b.cells * 16) & 0x3FFu, b.u, b.v, lit ? 0x2C000000u | colour : 0x2D808080u,
                      lit ? 0x3DDFu : 0x3E9Eu);
    }
    // A 40-byte textured quad w x 16 at the free-packet pointer, linked into
    // entry 0 of table A.
    void textured_quad(uint32_t x, uint32_t y, uint32_t w, uint32_t u, uint32_t v, uint32_t command, uint32_t clut) {
        const uint32_t entry = word(0x8010E9CCu + 20 * word(kBufferWord));
        const uint32_t p = word(kFreePacketWord);
        const uint32_t x0 = x & 0xFFFFu, x1 = (x + w) & 0xFFFFu, y0 = y & 0xFFFFu, y1 = (y + 16) & 0xFFFFu;
        const uint32_t u0 = u & 0xFFu, u1 = std::min(u0 + w, 255u), v0 = v & 0xFFu, v1 = std::min(v0 + 16, 255u);
        set_word(p + 4, command);
        set_word(p + 8, y0 << 16 | x0);
        set_word(p + 12, clut << 16 | v0 << 8 | u0);
        set_word(p + 16, y0 << 16 | x1);
        set_word(p + 20, 0x1Eu << 16 | v0 << 8 | u1);
        set_word(p + 24, y1 << 16 | x0);
        set_word(p + 28, v1 << 8 | u0);
        set_word(p + 32, y1 << 16 | x1);
        set_word(p + 36, v1 << 8 | u1);
        set_word(p, 9u << 24 | (word(entry) & 0xFFFFFFu));
        set_word(entry, (word(entry) & 0xFF000000u) | (p & 0xFFFFFFu));
        set_word(kFreePacketWord, p + 40);
    }
};

}  // namespace Tamarind::test
