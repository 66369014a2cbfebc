#include <set>
#include <string>

#include <gtest/gtest.h>

#include "machine_fixture.h"
#include "runtime/core/switches.h"

namespace {

using Tamarind::test::MachineCoreTest;

TEST(SwitchesTable, NamesEveryPsxSwitchOnceWithItsDefaultAndMeaning) {
    std::set<std::string> names;
    for (int i = 0; i < PSX_SWITCH_COUNT; ++i) {
        const PsxSwitchInfo* info = psx_switch_info(static_cast<PsxSwitchId>(i));
        ASSERT_NE(info, nullptr);
        const std::string name = info->name;
        EXPECT_EQ(name.rfind("PSX_", 0), 0u) << name;
        EXPECT_TRUE(names.insert(name).second) << name << " twice";
        EXPECT_STRNE(info->when_unset, "") << name;
        EXPECT_STRNE(info->meaning, "") << name;
        EXPECT_EQ(psx_switch_find(info->name), i);
    }
    EXPECT_EQ(psx_switch_find("PSX_NO_SUCH_SWITCH"), -1);
    EXPECT_EQ(psx_switch_find(nullptr), -1);
    EXPECT_EQ(psx_switch_info(PSX_SWITCH_COUNT), nullptr);
}

using SwitchesRecord = MachineCoreTest;

TEST_F(SwitchesRecord, KeepsACopyUntilUnsetAndTheResetClearsIt) {
    EXPECT_EQ(psx_switch(PSX_SW_ICACHE), nullptr);
    std::string text = "0";
    psx_switch_set(PSX_SW_ICACHE, text.c_str());
    text = "1";
    ASSERT_NE(psx_switch(PSX_SW_ICACHE), nullptr);
    EXPECT_STREQ(psx_switch(PSX_SW_ICACHE), "0");
    psx_switch_set(PSX_SW_ICACHE, "");
    EXPECT_STREQ(psx_switch(PSX_SW_ICACHE), "");  // empty is not unset
    psx_switch_set(PSX_SW_ICACHE, nullptr);
    EXPECT_EQ(psx_switch(PSX_SW_ICACHE), nullptr);
    psx_switch_set(PSX_SW_NET_PEER, "127.0.0.1:7000");
    psx_switch_set(PSX_SWITCH_COUNT, "ignored");
    psx_runtime_reset_all();
    EXPECT_EQ(psx_switch(PSX_SW_NET_PEER), nullptr);
    EXPECT_EQ(psx_switch(PSX_SWITCH_COUNT), nullptr);
}

}  // namespace
