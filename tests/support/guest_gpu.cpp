#include "support/guest_gpu.h"

#include "psx_memory.h"

namespace Tamarind::test {

namespace {

constexpr uint32_t kGp0 = 0x1F801810u;
constexpr uint32_t kGp1 = 0x1F801814u;

uint32_t xy(int x, int y) { return (static_cast<uint32_t>(x) & 0xFFFF) | (static_cast<uint32_t>(y) << 16); }
uint32_t rgb(int r, int g, int b) { return static_cast<uint32_t>(r | g << 8 | b << 16); }
uint16_t c15(int r, int g, int b) { return static_cast<uint16_t>(r | g << 5 | b << 10); }

}  // namespace

void guest_gp0(std::initializer_list<uint32_t> words) {
    for (uint32_t w : words) psx_write_word(kGp0, w);
}

void guest_gp1(uint32_t word) { psx_write_word(kGp1, word); }

void guest_set_display(uint32_t mode, uint32_t y) {
    guest_gp1(0x00000000u);
    guest_gp1(0x08000000u | mode);
    guest_gp1(0x06000000u | 0x260u | (0xC60u << 12));
    guest_gp1(0x07000000u | 16u | (256u << 10));
    guest_gp1(0x05000000u | (y << 10));
    guest_gp1(0x03000000u);
}

void guest_draw_first_frame() {
    // The displayed buffer is the lower half of VRAM; drawing goes there too.
    guest_set_display(0x01, 256);
    guest_gp0({0xE1000000u | 0x10Au,               // 15-bit texture page at x 640
               0xE3000000u | (256u << 10),         // draw area top left (0, 256)
               0xE4000000u | 319u | (495u << 10),  // bottom right (319, 495)
               0xE5000000u | (256u << 11),         // offset (0, 256)
               0xE6000000u});
    guest_gp0({0x02000000u | rgb(16, 32, 96), xy(0, 256), xy(320, 240)});
    guest_gp0({0x30000000u | rgb(255, 0, 0), xy(40, 200), rgb(0, 255, 0), xy(160, 20), rgb(0, 0, 255),
               xy(280, 200)});
    guest_gp0({0x2A000000u | rgb(255, 255, 0), xy(100, 150), xy(220, 150), xy(100, 230), xy(220, 230)});
    guest_gp0({0x40000000u | rgb(255, 255, 255), xy(0, 0), xy(319, 239)});
    // A 16 x 16 checker sprite uploaded to the texture page, then drawn twice.
    guest_gp0({0xA0000000u, xy(640, 0), xy(16, 16)});
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; x += 2) {
            const uint16_t a = ((x / 4 + y / 4) & 1) ? c15(31, 31, 31) : c15(31, 0, 31);
            psx_write_word(kGp0, a | static_cast<uint32_t>(a) << 16);
        }
    }
    guest_gp0({0x65000000u, xy(8, 8), 0, xy(16, 16)});
    guest_gp0({0x65000000u, xy(296, 216), 0, xy(16, 16)});
}

}  // namespace Tamarind::test
