// The start hand-over through the switches record: what a choice sets, what
// a later run removes, and what the player set stays.
#include "launcher/model/handover.h"

#include "runtime/core/switches.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class StartHandover : public ::testing::Test {
protected:
    void SetUp() override {
        psx_switches_clear();
        psx_start_handover_reset_for_test();
    }
    void TearDown() override {
        psx_switches_clear();
        psx_start_handover_reset_for_test();
    }
    static std::string value(PsxSwitchId id) {
        const char* v = psx_switch(id);
        return v ? v : "<unset>";
    }
};

TEST_F(StartHandover, SlotThenReplayThenPowerOn) {
    const PsxStartChoice power_on{PSX_START_POWER_ON, 0, nullptr};
    psx_start_choice_apply(&power_on, 0);
    EXPECT_EQ(value(PSX_SW_LOAD_SLOT), "<unset>");
    EXPECT_EQ(value(PSX_SW_REPLAY_FILE), "<unset>");

    const PsxStartChoice slot{PSX_START_SLOT, 3, nullptr};
    psx_start_choice_apply(&slot, 0);
    EXPECT_EQ(value(PSX_SW_LOAD_SLOT), "3");
    EXPECT_EQ(value(PSX_SW_REPLAY_FILE), "<unset>");

    const PsxStartChoice replay{PSX_START_REPLAY, 0, "/saves/replays/a-boot-20260101-120000Z.psxrpl"};
    psx_start_choice_apply(&replay, 0);
    EXPECT_EQ(value(PSX_SW_LOAD_SLOT), "<unset>") << "an earlier hand-over's slot is removed";
    EXPECT_EQ(value(PSX_SW_REPLAY_FILE), "/saves/replays/a-boot-20260101-120000Z.psxrpl");

    psx_start_choice_apply(&slot, 1);
    EXPECT_EQ(value(PSX_SW_LOAD_SLOT), "<unset>") << "a netplay launch or an end without play clears";
    EXPECT_EQ(value(PSX_SW_REPLAY_FILE), "<unset>");
}

TEST_F(StartHandover, PlayersValueStaysUnlessReplaced) {
    psx_switch_set(PSX_SW_LOAD_SLOT, "7");
    const PsxStartChoice power_on{PSX_START_POWER_ON, 0, nullptr};
    psx_start_choice_apply(&power_on, 0);
    EXPECT_EQ(value(PSX_SW_LOAD_SLOT), "7");
    psx_start_choice_apply(nullptr, 1);
    EXPECT_EQ(value(PSX_SW_LOAD_SLOT), "7");
    const PsxStartChoice slot{PSX_START_SLOT, 2, nullptr};
    psx_start_choice_apply(&slot, 0);
    EXPECT_EQ(value(PSX_SW_LOAD_SLOT), "2");
    psx_start_choice_apply(&power_on, 0);
    EXPECT_EQ(value(PSX_SW_LOAD_SLOT), "<unset>") << "once replaced it counts as the launcher's";
}

TEST_F(StartHandover, ValuesWithoutTouchingTheRecord) {
    PsxStartVars vars;
    const std::string long_path(520, 'p');
    const PsxStartChoice too_long{PSX_START_REPLAY, 0, long_path.c_str()};
    psx_start_choice_vars(&too_long, 0, &vars);
    EXPECT_STREQ(vars.load_slot.name, "PSX_LOAD_SLOT");
    EXPECT_STREQ(vars.replay_file.name, "PSX_REPLAY_FILE");
    EXPECT_STREQ(vars.replay_file.value, "") << "a path of 520 bytes is not handed over";
    const std::string fits(519, 'p');
    const PsxStartChoice ok{PSX_START_REPLAY, 0, fits.c_str()};
    psx_start_choice_vars(&ok, 0, &vars);
    EXPECT_EQ(std::string(vars.replay_file.value), fits);
    const PsxStartChoice slot{PSX_START_SLOT, 11, nullptr};
    psx_start_choice_vars(&slot, 0, &vars);
    EXPECT_STREQ(vars.load_slot.value, "11");
    EXPECT_STREQ(vars.replay_file.value, "");
    psx_start_choice_vars(&slot, 1, &vars);
    EXPECT_STREQ(vars.load_slot.value, "");
    EXPECT_EQ(value(PSX_SW_LOAD_SLOT), "<unset>");
}

}  // namespace

namespace {

TEST_F(StartHandover, OnlyPlayOutsideNetplayHandsTheChoiceOver) {
    EXPECT_EQ(psx_start_from_close_clears(PSX_LAUNCHER_END_PLAY, 0), 0);
    EXPECT_EQ(psx_start_from_close_clears(PSX_LAUNCHER_END_PLAY, 1), 1) << "a netplay session starts from power-on";
    EXPECT_EQ(psx_start_from_close_clears(PSX_LAUNCHER_END_RELAUNCH, 0), 1) << "a relaunch clears";
    EXPECT_EQ(psx_start_from_close_clears(PSX_LAUNCHER_END_OTHER, 0), 1) << "an end without play clears";
}

}  // namespace
