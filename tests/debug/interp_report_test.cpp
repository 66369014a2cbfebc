// The interpreter miss report written from a record of its own: the phases
// split at the game's entry, the per-address table read by the record's
// ranges, and a buffer too small giving no text rather than a cut one.
#include "debug/interp_report.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using json = nlohmann::json;

PsxInterpReportInput record_with(std::vector<DirtyPcEntry>& table) {
    PsxInterpReportInput rec{};
    rec.kernel_end = 0x10000u;
    rec.text_lo = 0x20000u;
    rec.text_hi = 0x30000u;
    for (int i = 0; i < 5; ++i) rec.totals[i] = 100 + i;
    for (int i = 0; i < 20; ++i) rec.misses[i] = 10 + i;
    rec.table = table.data();
    rec.table_size = static_cast<uint32_t>(table.size());
    return rec;
}

json report(const PsxInterpReportInput& rec) {
    std::vector<char> buf(32768, 'x');
    const int n = psx_interp_report_json(buf.data(), static_cast<int>(buf.size()), &rec);
    EXPECT_GT(n, 0);
    EXPECT_EQ(std::strlen(buf.data()), static_cast<size_t>(n));
    return json::parse(std::string(buf.data(), static_cast<size_t>(n > 0 ? n : 0)));
}

TEST(InterpReport, BeforeTheGameEntryTheAfterSectionsAreZeroAndThePreloadShowsNow) {
    std::vector<DirtyPcEntry> table(4);
    const PsxInterpReportInput rec = record_with(table);
    const json r = report(rec);
    EXPECT_EQ(r["interpreter"]["insns_run"], 101);
    for (const char* key : {"blocks_run", "insns_run", "aborts", "guard_yields", "native_handoffs"})
        EXPECT_EQ(r["interpreter_after_game_entry"][key], 0) << key;
    EXPECT_EQ(r["per_address"]["preload"]["game_started"], 0);
    EXPECT_EQ(r["per_address"]["preload"]["interpreter"], r["interpreter"]);
    EXPECT_EQ(r["loader_miss"]["kernel"]["rank"], 10 + 17);
    EXPECT_EQ(r["loader_miss_preload"], r["loader_miss"]);
    EXPECT_EQ(r["loader_miss_after_game_entry"]["above_kernel"]["no_unit"], 0);
    EXPECT_EQ(r["loader_miss_after_game_entry"]["kernel"]["mod_entry_hook"], 0);
}

TEST(InterpReport, AfterTheEntryEachCountIsSplitAndASmallerOneIsZero) {
    std::vector<DirtyPcEntry> table(4);
    PsxInterpReportInput rec = record_with(table);
    rec.preload.v[0] = 1;
    rec.preload.v[1] = 77;
    rec.preload.v[DIRTY_PRELOAD_TOTALS + 1] = 90;
    rec.preload.v[DIRTY_PRELOAD_TOTALS + 2] = 500;  // above the current total
    rec.preload.v[DIRTY_PRELOAD_MISSES + 0] = 4;
    const json r = report(rec);
    EXPECT_EQ(r["per_address"]["preload"]["frame"], 77);
    EXPECT_EQ(r["per_address"]["preload"]["interpreter"]["insns_run"], 90);
    EXPECT_EQ(r["interpreter_after_game_entry"]["insns_run"], 101 - 90);
    EXPECT_EQ(r["interpreter_after_game_entry"]["aborts"], 0);
    EXPECT_EQ(r["loader_miss_preload"]["above_kernel"]["miss_cached"], 4);
    EXPECT_EQ(r["loader_miss_after_game_entry"]["above_kernel"]["miss_cached"], 10 - 4);
}

// Places come from the record's ranges; an entry without a pc is no address
// anywhere, whatever its hits; the hottest list holds 32, ties lower pc first.
TEST(InterpReport, TheTableIsReadByTheRecordsRangesAndAnEntryWithoutAPcIsIgnored) {
    std::vector<DirtyPcEntry> table;
    table.push_back(DirtyPcEntry{0, 1000, 5, 5, 0, 0, 0});
    table.push_back(DirtyPcEntry{0x80001000u, 3, 30, 1, 0xABCDu, 1, 0x80040010u});
    for (uint32_t i = 0; i < 40; ++i) table.push_back(DirtyPcEntry{0x00020000u + 4 * i, 2, 1, 1, 0, 0, 0});
    table.push_back(DirtyPcEntry{0xA0030000u, 2, 1, 1, 0, 0, 0});
    table.push_back(DirtyPcEntry{0x00025000u, 0, 1, 1, 0, 0, 0});  // never entered
    const PsxInterpReportInput rec = record_with(table);
    const json r = report(rec);
    const json& pa = r["per_address"];
    EXPECT_EQ(pa["table_size"], table.size());
    EXPECT_EQ(pa["addresses"], 42);
    EXPECT_EQ(pa["by_place"]["kernel"], json::parse(R"({"addresses":1,"hits":3,"entries":1})"));
    EXPECT_EQ(pa["by_place"]["text"]["addresses"], 40);
    EXPECT_EQ(pa["by_place"]["overlay"]["addresses"], 1) << "0x30000 is the text's end, outside it";
    EXPECT_EQ(r["ranges"]["text_hi"], "0x00030000");
    const json& hot = pa["hottest"];
    ASSERT_EQ(hot.size(), 32u);
    EXPECT_EQ(hot[0]["pc"], "0x80001000");
    EXPECT_EQ(hot[0]["place"], "kernel");
    EXPECT_EQ(hot[0]["last_caller_ra"], 0x80040010u) << "a number, as the other counts";
    EXPECT_EQ(hot[0]["unit_crc"], "0x0000ABCD");
    EXPECT_EQ(hot[0]["unit_valid"], 1);
    EXPECT_EQ(hot[1]["pc"], "0x00020000") << "equal hits: lower pc first";
    EXPECT_EQ(hot[31]["pc"], "0x00020078");
    for (const json& e : hot) EXPECT_NE(e["pc"], "0x00000000");
}

TEST(InterpReport, ABufferTooSmallGivesNoTextAndABadArgumentWritesNothing) {
    std::vector<DirtyPcEntry> table(2);
    const PsxInterpReportInput rec = record_with(table);
    std::vector<char> whole(32768);
    const int n = psx_interp_report_json(whole.data(), static_cast<int>(whole.size()), &rec);
    ASSERT_GT(n, 100);
    std::vector<char> small(static_cast<size_t>(n), 'x');  // one short of the terminator
    EXPECT_EQ(psx_interp_report_json(small.data(), n, &rec), -1);
    EXPECT_EQ(small[0], '\0') << "an empty text, never a cut one";
    std::vector<char> exact(static_cast<size_t>(n) + 1, 'x');
    EXPECT_EQ(psx_interp_report_json(exact.data(), n + 1, &rec), n);
    char untouched[4] = {'a', 'b', 'c', 0};
    EXPECT_EQ(psx_interp_report_json(untouched, 0, &rec), -1);
    EXPECT_EQ(psx_interp_report_json(untouched, -5, &rec), -1);
    EXPECT_EQ(psx_interp_report_json(untouched, 4, nullptr), -1);
    EXPECT_EQ(psx_interp_report_json(nullptr, 4, &rec), -1);
    EXPECT_STREQ(untouched, "abc");
}

// The started flag is the preload record's word, handed on as an int.
static_assert(std::is_same_v<decltype(&psx_interp_after_entry), uint64_t (*)(uint64_t, uint64_t, int)>);

TEST(InterpReport, AfterTheEntryIsTheGrowthSinceAndNeverWraps) {
    struct Case {
        uint64_t total, at_entry;
        int started;
        uint64_t after;
    } cases[] = {{50, 20, 1, 30}, {50, 20, 0, 0}, {20, 50, 1, 0}, {7, 7, 1, 0}, {9, 2, 5, 7},
                 {UINT64_MAX, 0, 1, UINT64_MAX}};
    for (const Case& c : cases)
        EXPECT_EQ(psx_interp_after_entry(c.total, c.at_entry, c.started), c.after) << c.total << "/" << c.at_entry;
    EXPECT_STREQ(psx_interp_miss_reason_name(9), "mod_entry_hook");
    EXPECT_STREQ(psx_interp_miss_reason_name(10), "unknown");
    EXPECT_STREQ(psx_interp_miss_reason_name(0xFFFFFFFFu), "unknown");
}

}  // namespace
