// Diagnostics of the dynamic layer: segment misses, the static validity
// cache, the interpreter debugger's entry points, the boundary probe and the
// call/return watch.
#include "runtime/dynamic/exec_probes.h"
#include "runtime/dynamic/ls_shadow.h"
#include "runtime/dynamic/segment_miss.h"
#include "runtime/interp/interp_debugger.h"
#include "runtime/validity/static_validity.h"
#include "tests/runtime/dynamic/shard_fixture.h"

#include <climits>
#include <vector>

namespace Tamarind::test {
namespace {

using namespace mips;

int is_home(uint32_t a) { return a == 0x80011A0Cu || a == 0x80011A00u || a == 0x80011B00u; }

TEST(SegmentMiss, NotingRankingAndTheLog) {
    psx_segment_miss_reset();
    EXPECT_EQ(psx_segment_miss_note(0xA0011A0Cu, is_home, 1, 2, 3), 0x80011A0Cu);
    PsxSegmentMiss m = psx_segment_miss_get(0);
    EXPECT_EQ(m.pc, 0xA0011A0Cu);
    EXPECT_EQ(m.home, 0x80011A0Cu);
    EXPECT_EQ(m.kind, 0u);
    EXPECT_STREQ(psx_segment_miss_kind_name(m.kind), "game");
    EXPECT_EQ(psx_segment_miss_note(0x80011A0Cu, is_home, 0, 0, 0), 0u) << "its own home";
    EXPECT_EQ(psx_segment_miss_note(0xA0011A0Cu, nullptr, 0, 0, 0), 0u);

    psx_segment_miss_reset();
    for (int i = 0; i < 5; i++) psx_segment_miss_record(0x00011B00u, 0x80011B00u, 0, 0, 0);
    for (int i = 0; i < 5; i++) psx_segment_miss_record(0x00011A00u, 0x80011A00u, 0, 0, 0);
    for (int i = 0; i < 7; i++) psx_segment_miss_record_kind(0xBFC00100u, 0x9FC00100u, 0, 0, 0, 1);
    uint32_t pcs[4] = {}, kinds[4] = {};
    uint64_t counts[4] = {};
    ASSERT_EQ(psx_segment_miss_summary(pcs, nullptr, counts, kinds, 4), 3u);
    EXPECT_EQ(pcs[0], 0xBFC00100u);
    EXPECT_EQ(counts[0], 7u);
    EXPECT_EQ(kinds[0], 1u);
    EXPECT_EQ(pcs[1], 0x00011A00u) << "equal counts rank by address";
    EXPECT_EQ(pcs[2], 0x00011B00u);

    psx_segment_miss_reset();
    for (uint32_t i = 0; i < 1024; i++) psx_segment_miss_record(0x00100000u + 4 * i, 0, 0, 0, 0);
    for (uint32_t i = 0; i < 4096 - 1024 + 1; i++) psx_segment_miss_record(0x00200000u, 0, 0, 0, 0);
    EXPECT_EQ(psx_segment_miss_unique(), 1024u) << "a full table only logs";
    EXPECT_EQ(psx_segment_miss_total(), 4097u);
    EXPECT_EQ(psx_segment_miss_get(0).seq, 4096u) << "the 4097th overwrote the first";
    psx_segment_miss_reset();
}

class StaticValidity : public InterpTest {};

TEST_F(StaticValidity, ACachedAnswerStandsUntilAWriteIntoItsPages) {
    static const uint32_t ranges[2] = {0x80100000u, 0x100};
    PsxStaticValidityCache cache{};
    PsxStaticCallStats st{};
    int first = psx_static_code_valid(&cache, ranges, 1);
    EXPECT_EQ(psx_static_code_valid(&cache, ranges, 1), first);
    psx_static_call_get_stats(&st);
    EXPECT_EQ(st.calls, 2u);
    EXPECT_EQ(st.hits, 1u);
    ctx().write_word(0x80100010u, 1);
    psx_static_code_valid(&cache, ranges, 1);
    psx_static_call_get_stats(&st);
    EXPECT_EQ(st.slow_checks, 2u) << "the store made the next call a slow check";

    static const uint32_t scratch[2] = {0x1F800000u, 4};
    psx_static_code_valid(&cache, scratch, 1);
    psx_static_code_valid(&cache, scratch, 1);
    std::vector<uint32_t> many(2 * 4097, 4);
    psx_static_code_valid(&cache, many.data(), 4097);
    psx_static_call_get_stats(&st);
    EXPECT_EQ(st.hits, 1u) << "scratchpad ranges and 4097 ranges are never cached";
    psx_static_call_note_entry(1);
    psx_static_call_note_entry(0);
    psx_static_call_get_stats(&st);
    EXPECT_EQ(st.entries_flagged, 1u);
    EXPECT_EQ(st.entries_clear, 1u);
}

// Ranges the cache cannot hold are checked at every call, however often the
// same list comes: each of these, asked twice, is two slow checks and no hit.
TEST_F(StaticValidity, RangesTheCacheCannotHoldAreCheckedEveryTime) {
    static const uint32_t empty_range[2] = {0x80100000u, 0};
    static const uint32_t past_ram[2] = {0x801FFF00u, 0x200};
    static const uint32_t second_scratch[4] = {0x80100000u, 0x100, 0x1F800000u, 4};
    std::vector<uint32_t> many(2 * 4097, 4);
    const struct {
        const char* name;
        const uint32_t* ranges;
        uint32_t count;
    } cases[] = {{"a range of no length", empty_range, 1},
                 {"a range past the end of RAM", past_ram, 1},
                 {"a scratchpad range after a RAM one", second_scratch, 2},
                 {"4,097 ranges", many.data(), 4097},
                 {"no ranges", empty_range, 0}};
    for (const auto& c : cases) {
        PsxStaticValidityCache cache{};
        PsxStaticCallStats before{}, after{};
        psx_static_call_get_stats(&before);
        psx_static_code_valid(&cache, c.ranges, c.count);
        psx_static_code_valid(&cache, c.ranges, c.count);
        psx_static_call_get_stats(&after);
        EXPECT_EQ(after.hits, before.hits) << c.name;
        EXPECT_EQ(after.slow_checks - before.slow_checks, 2u) << c.name;
        EXPECT_EQ(cache.ranges, nullptr) << c.name << ": the cache was written";
    }
}

// A cached answer holds only for the RAM mask it was found under.
TEST_F(StaticValidity, ANewRamMaskAsksAgain) {
    static const uint32_t ranges[2] = {0x80100000u, 0x100};
    PsxStaticValidityCache cache{};
    psx_static_code_valid(&cache, ranges, 1);
    PsxStaticCallStats before{}, after{};
    psx_static_call_get_stats(&before);
    const uint32_t mask = g_psx_ram_mask;
    g_psx_ram_mask = mask == 0x7FFFFFu ? 0x1FFFFFu : 0x7FFFFFu;
    psx_static_code_valid(&cache, ranges, 1);
    const uint32_t cached_mask = cache.ram_mask;
    g_psx_ram_mask = mask;
    psx_static_call_get_stats(&after);
    EXPECT_EQ(after.hits, before.hits);
    EXPECT_EQ(after.slow_checks - before.slow_checks, 1u);
    EXPECT_NE(cached_mask, mask) << "the cache keeps the mask of its last check";
}

// Nor past a new text validation revision (a watch taken away gives one),
// though no page of the ranges was written.
TEST_F(StaticValidity, ANewValidationRevisionAsksAgain) {
    static const uint32_t ranges[2] = {0x80100000u, 0x100};
    PsxStaticValidityCache cache{};
    psx_static_code_valid(&cache, ranges, 1);
    PsxStaticCallStats before{}, after{};
    psx_static_call_get_stats(&before);
    const uint64_t revision = dirty_ram_text_validation_revision();
    overlay_watch_clear_range(0x00150000u, 0x1000);
    ASSERT_NE(dirty_ram_text_validation_revision(), revision);
    psx_static_code_valid(&cache, ranges, 1);
    psx_static_call_get_stats(&after);
    EXPECT_EQ(after.hits, before.hits);
    EXPECT_EQ(after.slow_checks - before.slow_checks, 1u);
    EXPECT_EQ(cache.revision, dirty_ram_text_validation_revision());
}

// This program has no interpreter debugger: its entry points answer as
// callers written against one expect of an empty one.
TEST(InterpDebugger, EntryPointsDoNothingAndGiveTheirFixedAnswers) {
    interp_init();
    interp_break_clear_all();
    interp_trace_enable();
    EXPECT_EQ(interp_step(), 0);
    EXPECT_EQ(interp_run(), 0);
    EXPECT_EQ(interp_hit_breakpoint(), 0);
    EXPECT_EQ(interp_break_add(), 0xFFFFFFFFu) << "no breakpoint slot";
    EXPECT_EQ(interp_break_remove(), 0);
    EXPECT_EQ(interp_trace_count(), 0u);
    EXPECT_EQ(interp_trace_get(), 0u);
}

class Probes : public InterpTest {};

TEST_F(Probes, WatchListParsing) {
    dirty_ram_xprobe_watch_set("0x80011A0C; 0x8001A954,word");
    ASSERT_EQ(dirty_ram_xprobe_watch_count(), 2);
    uint32_t a = 0;
    EXPECT_EQ(dirty_ram_xprobe_watch_get(0, &a), 1);
    EXPECT_EQ(a, 0x00011A0Cu);
    EXPECT_EQ(dirty_ram_xprobe_watch_get(1, &a), 1);
    EXPECT_EQ(a, 0x0001A954u);
    EXPECT_EQ(dirty_ram_xprobe_watch_get(2, &a), 0);
    std::string forty;
    for (int i = 0; i < 40; i++) forty += std::to_string(i + 1) + " ";
    dirty_ram_xprobe_watch_set(forty.c_str());
    EXPECT_EQ(dirty_ram_xprobe_watch_count(), 32);
}

// An address past 32 bits names none: cut to its low bits, 0x180011A0C
// would watch 0x80011A0C. Nor does a negative one (-4 would watch
// 0x1FFFFFFC).
TEST_F(Probes, AWatchedAddressPastThirtyTwoBitsIsSkipped) {
    dirty_ram_xprobe_watch_set("0x180011A0C, 0x8001A954 99999999999999999999999 -4 0x80011A0C");
    ASSERT_EQ(dirty_ram_xprobe_watch_count(), 2);
    uint32_t a = 0;
    EXPECT_EQ(dirty_ram_xprobe_watch_get(0, &a), 1);
    EXPECT_EQ(a, 0x0001A954u);
    EXPECT_EQ(dirty_ram_xprobe_watch_get(1, &a), 1);
    EXPECT_EQ(a, 0x00011A0Cu);
}

TEST(XprobeSwitches, ATripCountPastAnIntStandsAtItsEnd) {
    const struct {
        const char* text;
        int want;
    } cases[] = {{nullptr, 7},          {"", 7},
                 {"12", 12},            {"-3", -3},
                 {"4294967297", INT_MAX}, {"-4294967297", INT_MIN},
                 {"99999999999999999999999", INT_MAX}};
    for (const auto& c : cases)
        EXPECT_EQ(dirty_ram_xprobe_switch_int(c.text, 7), c.want) << (c.text ? c.text : "(null)");
}

TEST_F(Probes, CrossingsAreCountedAndOnlyAnArmedThresholdTrips) {
    static char buf[1 << 16];
    dirty_ram_xprobe_json(buf, sizeof buf);
    EXPECT_NE(std::string(buf).find("\"trip_frame\": 4294967295"), std::string::npos) << buf;
    EXPECT_NE(std::string(buf).find("\"watched\": [],"), std::string::npos) << buf;

    dirty_ram_xprobe_watch_set("0x8001A954");
    dirty_ram_xprobe_arm(0, 0, 0);
    for (int i = 0; i < 100; i++) dirty_ram_xprobe_call_note(&ctx(), 0x8001A954u, 0x80100000u, 0);
    dirty_ram_xprobe_call_note(&ctx(), 0x80020000u, 0x80100000u, 0);  // not watched
    int n = dirty_ram_xprobe_json(buf, sizeof buf);
    EXPECT_EQ(static_cast<size_t>(n), strlen(buf));
    EXPECT_NE(std::string(buf).find("\"tripped\": 0"), std::string::npos);
    EXPECT_NE(std::string(buf).find("\"cr\":100,\"a954\":100"), std::string::npos) << buf;
    EXPECT_NE(std::string(buf).find("\"op\":\"RES\""), std::string::npos);
    EXPECT_EQ(std::string(buf).substr(n - 5), "]\n  }");
    char small[300];
    n = dirty_ram_xprobe_json(small, sizeof small);
    EXPECT_EQ(static_cast<size_t>(n), strlen(small));
    EXPECT_EQ(std::string(small).substr(n - 5), "]\n  }") << "every section is closed";
}

// The probes' and locksteps' reports into no room (size 0, negative, no
// buffer) write nothing and answer 0.
TEST_F(Probes, ReportsIntoNoRoomWriteNothing) {
    using Report = int (*)(char*, int);
    const Report reports[] = {dirty_ram_xprobe_json, dirty_ram_re954_json, ls_get_func_json, ls_get_diverge_json};
    for (size_t i = 0; i < sizeof reports / sizeof reports[0]; ++i) {
        for (int size : {0, -1, -4096}) {
            char buf[8] = "xxxxxxx";
            EXPECT_EQ(reports[i](buf, size), 0) << "report " << i << " size " << size;
            EXPECT_STREQ(buf, "xxxxxxx") << "report " << i << " size " << size;
        }
        EXPECT_EQ(reports[i](nullptr, 64), 0) << "report " << i;
    }
}

TEST_F(Probes, TheCallReturnWatchRecordsInterpretedCalls) {
    const uint32_t code_at = 0x80100000u, fn = 0x80100100u;
    InterpTest::code({addiu(2, 0, 9), jr(31), NOP}, fn);
    InterpTest::code({addu(16, 31, 0), lui(8, 0x8010), ori(8, 8, 0x100), 0x0100F809u /* jalr t0 */, NOP,
                      addu(31, 16, 0), jr(31), NOP},
                     code_at);
    dirty_ram_bitmap[0x100 >> 5] |= 1u << (0x100 & 31);  // the page is run-time code
    g_callret_lo = code_at;
    g_callret_hi = code_at + 0x20;
    ctx().gpr[PSX_REG_RA] = 0x80001000u;
    ASSERT_EQ(dirty_ram_dispatch(&ctx(), code_at, 0), 1);
    ASSERT_EQ(g_callret_seq, 1u);
    const CallRetRecord& r = g_callret_ring[0];
    EXPECT_EQ(r.site, code_at + 12);
    EXPECT_EQ(r.target, fn);
    EXPECT_EQ(r.exit_code, 14u) << "a target in local run-time code continues interpreted";
    EXPECT_EQ(r.ra, code_at + 20);
    EXPECT_EQ(ctx().gpr[2], 9u);
}

// A JALR inside the run span stays interpreted (exit code 1), and a JALR
// that does not link r31 continues interpreted (14) wherever its target is.
TEST_F(Probes, TheCallReturnWatchTellsWhyACallStayedInterpreted) {
    const uint32_t code_at = 0x80100000u, fn = 0x80100100u;
    InterpTest::code({addiu(2, 0, 9), jr(31), NOP}, fn);
    InterpTest::code({addu(16, 31, 0), lui(8, 0x8010), ori(8, 8, 0x100), 0x0100F809u /* jalr t0 */, NOP,
                      addu(31, 16, 0), jr(31), NOP},
                     code_at);
    g_callret_lo = code_at;
    g_callret_hi = code_at + 0x20;
    ctx().gpr[PSX_REG_RA] = 0x80001000u;
    dirty_ram_span_set(code_at & 0x1FFFFFFFu, (code_at & 0x1FFFFFFFu) + 0x200);
    ASSERT_EQ(dirty_ram_dispatch(&ctx(), code_at, 0), 1);
    dirty_ram_span_set(0, 0);
    ASSERT_EQ(g_callret_seq, 1u);
    EXPECT_EQ(g_callret_ring[0].exit_code, 1u) << "inside the run span";
    EXPECT_EQ(g_callret_ring[0].site, code_at + 12);

    // jalr t1, t0 links r9, not r31; the callee returns through r9.
    InterpTest::code({lui(8, 0x8010), ori(8, 8, 0x140), 0x01004809u /* jalr t1, t0 */, NOP, jr(31), NOP},
                     code_at + 0x40);
    InterpTest::code({jr(9), NOP}, fn + 0x40);
    g_callret_lo = code_at + 0x40;
    g_callret_hi = code_at + 0x60;
    g_callret_seq = 0;
    ctx().gpr[PSX_REG_RA] = 0x80001000u;
    ASSERT_EQ(dirty_ram_dispatch(&ctx(), code_at + 0x40, 0), 1);
    ASSERT_EQ(g_callret_seq, 1u);
    EXPECT_EQ(g_callret_ring[0].exit_code, 14u) << "no link to r31";
    EXPECT_EQ(g_callret_ring[0].target, fn + 0x40);
}

}  // namespace
}  // namespace Tamarind::test
