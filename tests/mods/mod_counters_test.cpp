// The named statistics counters: their clock, the slot limit and names
// that outlive their callers' strings.
#include "mods/mod_counters.h"
#include "mods/mod_debug.h"
#include "mods/mod_hooks.h"
#include "mods/mod_runtime.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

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

// A name beyond the table's 128 slots does not fail: what it adds goes to
// the overflow total, and the count stays that of the slots in use.
TEST(ModCounters, NamesBeyondTheTableAddToTheOverflow) {
    psx_mod_counters_reset();
    for (int i = 0; i < 128; ++i) psx_mod_counter_add(("slot." + std::to_string(i)).c_str(), 1);
    psx_mod_counter_add("one.too.many", 7);
    psx_mod_counter_add("slot.5", 2);
    const char* names[4] = {};
    uint64_t totals[4] = {}, overflow = 0;
    EXPECT_EQ(psx_mod_counters_snapshot(names, totals, nullptr, 4, &overflow), 128);
    EXPECT_EQ(overflow, 7u);
    EXPECT_STREQ(names[0], "slot.0");
    EXPECT_EQ(totals[3], 1u);
    const char* all[128] = {};
    uint64_t all_totals[128] = {};
    ASSERT_EQ(psx_mod_counters_snapshot(all, all_totals, nullptr, 128, nullptr), 128);
    EXPECT_EQ(all_totals[5], 3u);
    for (const char* n : all) EXPECT_STRNE(n, "one.too.many");
    psx_mod_counters_reset();
}

// A caller may ask for only some columns: each array not given is left
// out, and the ones given are filled as they would be with all three.
TEST(ModCounters, ASnapshotFillsOnlyTheColumnsItIsGiven) {
    psx_mod_counters_reset();
    psx_mod_counter_add("first", 3);
    mod_runtime_on_vblank();
    psx_mod_counter_add("second", 5);
    struct Case {
        bool names, totals, last;
    };
    for (const Case c : {Case{false, true, true}, Case{true, false, true}, Case{true, true, false},
                         Case{false, false, false}}) {
        SCOPED_TRACE(std::to_string(c.names) + std::to_string(c.totals) + std::to_string(c.last));
        const char* names[2] = {};
        uint64_t totals[2] = {}, last[2] = {};
        ASSERT_EQ(psx_mod_counters_snapshot(c.names ? names : nullptr, c.totals ? totals : nullptr,
                                            c.last ? last : nullptr, 2, nullptr),
                  2);
        if (c.names) {
            EXPECT_STREQ(names[0], "first");
            EXPECT_STREQ(names[1], "second");
        }
        if (c.totals) EXPECT_EQ(totals[1], 5u);
        if (c.last) {
            EXPECT_EQ(last[0], 0u);
            EXPECT_EQ(last[1], 1u);
        }
    }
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

// A counter is its name's text: a buffer reused for another name starts
// another counter, and long names that share a beginning stay apart.
TEST(ModCounters, TheTextNotThePointerNamesACounter) {
    psx_mod_counters_reset();
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%s", "pack.hits");
    psx_mod_counter_add(buffer, 1);
    std::snprintf(buffer, sizeof buffer, "%s", "pack.misses");
    psx_mod_counter_add(buffer, 5);
    const std::string long_a = std::string(120, 'n') + ".a", long_b = std::string(120, 'n') + ".b";
    psx_mod_counter_add(long_a.c_str(), 2);
    psx_mod_counter_add(long_b.c_str(), 3);
    const char* names[4] = {};
    uint64_t totals[4] = {};
    ASSERT_EQ(psx_mod_counters_snapshot(names, totals, nullptr, 4, nullptr), 4);
    const std::vector<std::string> got(names, names + 4);
    EXPECT_EQ(got, (std::vector<std::string>{"pack.hits", "pack.misses", long_a, long_b}));
    EXPECT_EQ(std::vector<uint64_t>(totals, totals + 4), (std::vector<uint64_t>{1, 5, 2, 3}));
    psx_mod_counters_reset();
}

}  // namespace
