// The lit stage scene's backdrop drawn by the real SDK packet routines and
// the software rasteriser, compared with its expected picture.
#include "generated/game/builders/builders_machine.h"
#include "support/golden_image.h"

namespace Tamarind::test {
namespace {

using ScenePicture = BuilderMachine;

TEST_F(ScenePicture, BackdropAtFullFade) {
    prepare_vram();
    set_byte(kFadeByte, 0x80);
    set_word(0x800CE634u, 2);  // any state but 4: the overlay too
    call_routine(0x8004F3C4u, 0x80);
    const std::vector<uint32_t> drawn = draw_frame();
    // Black at the top, (0xC0, 0xB8, 0xC0) at the bottom.
    EXPECT_EQ(drawn[5 * 320 + 10] & 0xFFFFFF, 0x000000u);
    const uint32_t bottom = drawn[239 * 320 + 10] & 0xFFFFFF;
    EXPECT_GE(bottom >> 16, 0xB0u);
    expect_matches_golden(drawn.data(), 320, 240, 320 * 4, "tests/data/game/scene_backdrop_fade80.png", 0, 0.0);
}

}  // namespace
}  // namespace Tamarind::test
