// A machine for the game's primitive builders: the graphics library's
// machine (the real SDK packet routines underneath) with the frame state the
// builders read: the four ordering-table headers with their tables cleared
// as the frame loop clears them, the packet pointer at the buffer's packet
// area, the frame counter and the fade level; a walker that decodes a
// table's chain into its packets in drawing order; the text routine
// recorded; and a frame drawn through the library's submission (table B,
// then table A, as the display flip hands them over) by the software
// rasteriser over synthetic texture pages whose texels encode (u, v).
#pragma once

#include <algorithm>
#include <vector>

#include "generated/game/gpu/gpu_machine.h"

namespace Tamarind::test {

inline constexpr uint32_t kFreePacketWord = 0x800CE6CCu, kBufferWord = 0x800CE644u;
inline constexpr uint32_t kFrameWord = 0x800CE624u, kFadeByte = 0x800CE2B2u, kGameFlag = 0x800DCCDCu;
inline constexpr uint32_t kPacketArea0 = 0x800CEF8Cu, kPacketArea1 = 0x800D4D4Cu;
inline constexpr uint32_t kHeaderA = 0x8010E9C8u, kHeaderB = 0x8010E9F0u;
inline constexpr uint32_t kBaseA[2] = {0x800ED504u, 0x800FD504u}, kBaseB[2] = {0x800CE788u, 0x800CEB88u};
inline constexpr uint32_t kTextRoutine = 0x80024A94u;
inline constexpr uint32_t kStateRecord = 0x800DB090u;

class BuilderMachine : public GameGpu {
protected:
    struct Packet {
        uint32_t at;
        std::vector<uint32_t> words;  // the command words after the tag
        uint8_t code() const { return static_cast<uint8_t>(words[0] >> 24); }
        uint32_t word(size_t i) const { return words[i]; }
        int16_t x(size_t vertex, size_t stride) const { return static_cast<int16_t>(words[1 + vertex * stride]); }
        int16_t y(size_t vertex, size_t stride) const {
            return static_cast<int16_t>(words[1 + vertex * stride] >> 16);
        }
    };
    struct Text {
        uint32_t string, x, y, limit;
        bool operator==(const Text&) const = default;
    };

    void SetUp() override {
        GameGpu::SetUp();
        for (uint32_t k = 0; k < 2; ++k) {
            set_word(kHeaderA + 20 * k, 14);
            set_word(kHeaderA + 20 * k + 4, kBaseA[k]);
            set_word(kHeaderB + 20 * k, 8);
            set_word(kHeaderB + 20 * k + 4, kBaseB[k]);
        }
        start_frame(0);
        set_byte(kFadeByte, 0x80);
        stub(kTextRoutine, [this](CPUState& c) {
            texts.push_back({c.gpr[PSX_REG_A0], c.gpr[PSX_REG_A1], c.gpr[PSX_REG_A2], c.gpr[PSX_REG_A3]});
            c.gpr[PSX_REG_V0] = 1;
        });
    }

    // The frame loop's start of a frame for buffer idx: the packet pointer
    // at the buffer's area, both tables cleared (each entry naming the one
    // below it, entry 0 ending the chain, the tag at the last entry).
    void start_frame(uint32_t idx) {
        set_word(kBufferWord, idx);
        set_word(kFreePacketWord, idx ? kPacketArea1 : kPacketArea0);
        clear_table(kHeaderA + 20 * idx);
        clear_table(kHeaderB + 20 * idx);
    }
    void clear_table(uint32_t header) {
        const uint32_t n = 1u << word(header), base = word(header + 4);
        set_word(header + 8, 0);
        set_word(header + 12, 0);
        set_word(header + 16, base + 4 * (n - 1));
        set_word(base, 0x00FFFFFFu);
        for (uint32_t e = 1; e < n; ++e) set_word(base + 4 * e, (base + 4 * (e - 1)) & 0xFFFFFFu);
    }
    static uint32_t entry_a(uint32_t n, uint32_t idx = 0) { return kBaseA[idx] + 4 * n; }
    static uint32_t entry_b(uint32_t n, uint32_t idx = 0) { return kBaseB[idx] + 4 * n; }

    // The packets linked behind one entry, in the order the GPU gets them
    // (up to the next entry of the table or the chain's end).
    std::vector<Packet> entry_packets(uint32_t entry) const {
        std::vector<Packet> out;
        uint32_t a = entry;
        for (int guard = 0; guard < 4096; ++guard) {
            const uint32_t link = word(a) & 0xFFFFFFu;
            if (link == 0xFFFFFFu) break;
            a = 0x80000000u | link;
            const uint32_t tag = word(a);
            if ((tag >> 24) == 0) break;  // the next table entry
            Packet p{a, {}};
            for (uint32_t i = 0; i < (tag >> 24); ++i) p.words.push_back(word(a + 4 + 4 * i));
            out.push_back(p);
        }
        return out;
    }
    // Every packet of a table from its tag down to entry 0.
    std::vector<Packet> table_packets(uint32_t header) const {
        std::vector<Packet> out;
        uint32_t a = word(header + 16);
        for (int guard = 0; guard < 20000 + 4096; ++guard) {
            const uint32_t tag = word(a);
            if ((tag >> 24) != 0) {
                Packet p{a, {}};
                for (uint32_t i = 0; i < (tag >> 24); ++i) p.words.push_back(word(a + 4 + 4 * i));
                out.push_back(p);
            }
            if ((tag & 0xFFFFFFu) == 0xFFFFFFu) break;
            a = 0x80000000u | (tag & 0xFFFFFFu);
        }
        return out;
    }
    uint32_t packets_built(uint32_t idx = 0) const { return word(kFreePacketWord) - (idx ? kPacketArea1 : kPacketArea0); }

    // A stack argument of the next call (the caller's sp + offset).
    void stack_arg(uint32_t offset, uint32_t v) { set_word(ctx.gpr[PSX_REG_SP] + offset, v); }
    void set_descriptor(uint32_t at, uint16_t tpage, uint16_t clut, uint8_t u, uint8_t v, uint8_t w, uint8_t h) {
        set_half(at, tpage);
        set_half(at + 2, clut);
        set_byte(at + 4, u);
        set_byte(at + 5, v);
        set_byte(at + 6, w);
        set_byte(at + 7, h);
    }
    void set_list_entry(uint32_t at, uint16_t tpage, uint16_t clut, uint16_t x, uint8_t y, uint8_t u, uint8_t v,
                        uint8_t w, uint8_t h, uint8_t flags) {
        set_half(at, tpage);
        set_half(at + 2, clut);
        set_half(at + 4, x);
        set_byte(at + 6, y);
        set_byte(at + 7, u);
        set_byte(at + 8, v);
        set_byte(at + 9, w);
        set_byte(at + 10, h);
        set_byte(at + 11, flags);
    }

    // ---- Pictures -----------------------------------------------------------

    // Texture page words of the synthetic pages: 4-bit pages at VRAM x 512,
    // 768, 832 and 960 (row 0 or 256), and the 8-bit cell pages from x 576.
    static constexpr uint16_t kPage4 = 0x1C;  // x 768, y 256, 4-bit
    // Palette words: 16-colour palettes at x 256 of rows 480..489.
    static constexpr uint16_t clut(uint32_t row) { return static_cast<uint16_t>((480 + row) << 6 | 256 >> 4); }

    // The drawing environment of a 320 x 240 frame at (0, 0) over a dark
    // fill, and the synthetic texture pages and palettes.
    void prepare_vram() {
        constexpr uint32_t kEnv = 0x801E4000u, kRect = 0x801E4100u;
        set_word(ctx.gpr[PSX_REG_SP] + 16, 240);
        call_routine(0x8005CD6Cu, kEnv, 0, 0, 320);
        call_routine(0x8005A2C8u, kEnv);
        set_half(kRect, 0);
        set_half(kRect + 2, 0);
        set_half(kRect + 4, 320);
        set_half(kRect + 6, 240);
        call_routine(0x80059E84u, kRect, 0x18, 0x20, 0x28);
        call_routine(0x80059CF0u, 0);
        auto gp0 = [](uint32_t w) { psx_write_word(kGp0Port, w); };
        auto upload = [&](uint32_t x, uint32_t y, uint32_t w, uint32_t h, auto&& texel) {
            gp0(0x01000000u);
            gp0(0xA0000000u);
            gp0(y << 16 | x);
            gp0(h << 16 | w);
            for (uint32_t row = 0; row < h; ++row)
                for (uint32_t col = 0; col < w; col += 2) gp0(texel(col, row) | texel(col + 1, row) << 16);
        };
        // 4-bit texels: the index tells the 16-texel column and row band, so
        // a misplaced corner shows; index 0 is never used (transparent).
        auto four_bit = [](uint32_t col, uint32_t row) {
            uint32_t h = 0;
            for (uint32_t k = 0; k < 4; ++k) {
                const uint32_t u = 4 * col + k;
                h |= (1 + ((u >> 4) + 5 * (row >> 4)) % 15) << (4 * k);
            }
            return h;
        };
        for (uint32_t x : {512u, 768u, 832u, 960u})
            for (uint32_t y : {0u, 256u}) upload(x, y, 64, 256, four_bit);
        // 8-bit cell texels (pages from x 576): the index from the 32-texel
        // column and row bands of the cell's own 64 x 128 rectangle.
        auto eight_bit = [](uint32_t col, uint32_t row) {
            uint32_t h = 0;
            for (uint32_t k = 0; k < 2; ++k) {
                const uint32_t u = 2 * col + k;
                h |= (1 + ((u & 63) >> 4) + 4 * ((row & 127) >> 5)) << (8 * k);
            }
            return h;
        };
        upload(576, 0, 192, 256, eight_bit);
        // Palettes: rows 480..489 at x 256 (the descriptors'), rows 240..249
        // at x 480 (the fixed builders'), cell rows 495..510 at x 0.
        auto colour = [](uint32_t i, uint32_t tint) {
            return static_cast<uint32_t>(((i * 2 + tint * 3) & 31) | ((31 - i * 2) & 31) << 5 |
                                         ((i * 5 + tint * 7) % 32) << 10 | 0x8000u * (tint & 1));
        };
        for (uint32_t row = 0; row < 10; ++row) {
            upload(256, 480 + row, 16, 1, [&](uint32_t c, uint32_t) { return colour(c, row); });
            upload(480, 240 + row, 16, 1, [&](uint32_t c, uint32_t) { return colour(c, row + 3); });
        }
        for (uint32_t row = 495; row <= 510; ++row)
            upload(0, row, 256, 1, [&](uint32_t c, uint32_t) { return colour(c & 15, row) | 0x21u * (c >> 4); });
    }

    // Table B and then table A of buffer idx through the library's
    // submission, then the 320 x 240 picture.
    std::vector<uint32_t> draw_frame(uint32_t idx = 0) {
        call_routine(0x8005A254u, word(kHeaderB + 20 * idx + 16));
        call_routine(0x80059CF0u, 0);
        call_routine(0x8005A254u, word(kHeaderA + 20 * idx + 16));
        call_routine(0x80059CF0u, 0);
        std::vector<uint32_t> drawn(320 * 240);
        sw_render_display(drawn.data(), 320 * 4, 0, 0, 320, 240);
        return drawn;
    }

    std::vector<Text> texts;
};

}  // namespace Tamarind::test
