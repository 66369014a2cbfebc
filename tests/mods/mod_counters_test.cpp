// The named statistics counters: their clock, the slot limit and names
// that outlive their callers' strings.
#include "mods/mod_counters.h"
#include "mods/mod_debug.h"
#include "mods/mod_hooks.h"
#include "mods/mod_runtime.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

TEST(ModCounters, CountAtTheVblankOfTheirLatestAddition) {
    psx_mod_counters_reset();
    psx_mod_counter_add("gte.flag", 1);
    mod_runtime_on_vblank();
    mod_runtime_on_vblank();
    psx_mod_counter_add("gte.flag", -1);  // an unsigned amount
    const char* names[2] = {};
    uint64_t totals[2] = {}, last[2] = {}, overflow = 9;
    ASSERT_EQ(psx_mod_counters_snapshot(names, totals, last, 2, &overflow), 1);
    EXPECT_STREQ(names[0], "gte.flag");
    EXPECT_EQ(totals[0], 0x100000000ull);
    EXPECT_EQ(last[0], 2u);
    EXPECT_EQ(overflow, 0u);
    psx_mod_counters_reset();
}

// A caller may count under a name it frees afterwards: the table keeps its
// own copy, so reading it later is sound (the sanitizer build checks).
TEST(ModCounters, NamesOutliveTheCallersString) {
    psx_mod_counters_reset();
    auto name = std::make_unique<std::string>("plugin.freed.name");
    psx_mod_counter_add(name->c_str(), 4);
    name.reset();
    const std::string again = "plugin.freed.name";
    psx_mod_counter_add(again.c_str(), 1);
    const char* names[1] = {};
    uint64_t totals[1] = {};
    ASSERT_EQ(psx_mod_counters_snapshot(names, totals, nullptr, 1, nullptr), 1);
    EXPECT_STREQ(names[0], "plugin.freed.name");
    EXPECT_EQ(totals[0], 5u);
    psx_mod_counters_reset();
}

}  // namespace
