// The game's start without a dispatch at its configured entry: once the
// executable's text image is registered, the first dispatch to a game
// function whose translated code is valid there starts the game; one whose
// code was changed in RAM does not.
#include "guest_machine.h"

#include "runtime/interp/fntrace.h"

namespace Tamarind::test {
namespace {

class GameStartRule : public GuestMachine {};

TEST_F(GameStartRule, AValidTranslatedGameFunctionStartsTheGame) {
    for (bool intact : {true, false}) {
        SCOPED_TRACE(intact ? "code intact" : "code changed");
        reset_machine();
        ASSERT_TRUE(dirty_ram_text_image_registered());
        fntrace_set_game_range(0x80090000u);  // an entry never reached
        if (!intact) psx_write_word(TP_MAIN + 4, word(TP_MAIN + 4) + 1);  // a guest store
        fntrace_record(&ctx, 0x80012345u);  // no game function there
        EXPECT_FALSE(fntrace_is_game_started());
        fntrace_record(&ctx, TP_MAIN);
        EXPECT_EQ(fntrace_is_game_started() != 0, intact);
        fntrace_set_game_range(0);
    }
}

}  // namespace
}  // namespace Tamarind::test
