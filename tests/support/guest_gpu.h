// GPU port writes as guest code makes them, through the bus (GP0 at
// 0x1F801810, GP1 at 0x1F801814), and the frame the GPU and window tests
// share: its scan-out is tests/runtime/gpu/expected/first_frame.png.
#pragma once

#include <cstdint>
#include <initializer_list>

namespace Tamarind::test {

void guest_gp0(std::initializer_list<uint32_t> words);
void guest_gp1(uint32_t word);
// 320 x 240 display of the VRAM area at (0, y) in display mode `mode`, on.
void guest_set_display(uint32_t mode, uint32_t y);
// An NTSC display of the lower half of VRAM with a fill, a shaded triangle,
// a blended quad, a line and a checker sprite drawn twice.
void guest_draw_first_frame();

}  // namespace Tamarind::test
