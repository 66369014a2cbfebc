// The overlay loader's controls: interrupt checks and cycle charging from
// native code, publishing and admission, session sealing, the compiler back
// end, miss accounting and the diagnostic texts.
#include "psx_cycles.h"
#include "psx_irq.h"
#include "runtime/dynamic/dynamic_services.h"
#include "tests/runtime/dynamic/shard_fixture.h"

#include <utility>
#include <vector>

namespace Tamarind::test {
namespace {

using namespace mips;

class OverlayControl : public ShardTest {};

// Records the host spans (kind, argument) while it lives, with the host
// services it replaced put back at its end.
struct SpanRecorder {
    SpanRecorder() : before(*psx_dynamic_host_services()) {
        s_recorder = this;
        PsxDynamicHostServices timed = before;
        timed.host_span_begin = [] { return uint64_t{0}; };
        timed.host_span_end = [](int kind, uint64_t, int argument) {
            s_recorder->spans.push_back({kind, argument});
        };
        psx_dynamic_set_host_services(&timed);
    }
    ~SpanRecorder() {
        psx_dynamic_set_host_services(&before);
        s_recorder = nullptr;
    }
    SpanRecorder(const SpanRecorder&) = delete;
    SpanRecorder& operator=(const SpanRecorder&) = delete;

    static inline SpanRecorder* s_recorder = nullptr;
    const PsxDynamicHostServices before;
    std::vector<std::pair<int, int>> spans;
};

TEST_F(OverlayControl, InterruptCheckThrottles) {
    psx_switch_set(PSX_SW_OVERLAY_IRQ_RATELIMIT, "3");
    start_loader();
    EXPECT_EQ(last_msg(), "PSX_OVERLAY_IRQ_RATELIMIT set: native overlay IRQ checks every 3 call(s)");
    // Pending but masked by the status register: a check that is made stops
    // there, so the counters tell which checks were made.
    i_stat = 1;
    i_mask = 1;
    ctx().cop0[PSX_COP0_SR] = 0;
    for (int i = 0; i < 9; i++) overlay_ci_wrapper(&ctx());
    uint64_t supp = 0, sr = 0;
    overlay_loader_get_ci_skip_diag(nullptr, &supp, nullptr, &sr, nullptr, nullptr);
    EXPECT_EQ(supp, 6u);
    EXPECT_EQ(sr, 3u) << "only the 3rd, 6th and 9th were made";

    overlay_loader_set_irq_suppress(0, 0);
    s_ol.irq_budget = 1000;
    overlay_ci_wrapper(&ctx());
    psx_cycle_count += 999;
    overlay_ci_wrapper(&ctx());
    psx_cycle_count += 1;
    overlay_ci_wrapper(&ctx());
    overlay_loader_get_ci_skip_diag(nullptr, &supp, nullptr, &sr, nullptr, nullptr);
    EXPECT_EQ(sr, 5u) << "the check 999 cycles after one was not made";
    EXPECT_EQ(supp, 7u);
}

// The block list from the environment: each address once, by its physical
// address; the message counts the entries it seeded.
TEST_F(OverlayControl, TheNativeBlockListCountsEachAddressOnce) {
    psx_switch_set(PSX_SW_NATIVE_BLOCK, "0x80100000, 0x00100000 0 0x80200000");
    start_loader();
    psx_switch_set(PSX_SW_NATIVE_BLOCK, nullptr);
    uint32_t list[4] = {};
    ASSERT_EQ(overlay_loader_native_block_list(list, 4), 2);
    EXPECT_EQ(list[0], 0x00100000u);
    EXPECT_EQ(list[1], 0x00200000u);
    EXPECT_EQ(last_msg(), "PSX_NATIVE_BLOCK seeded 2 native-block entries from '0x80100000, 0x00100000 0 0x80200000'");
}

// A value past 32 bits names no address: cut to its low bits,
// 0x180100000 would block 0x00100000.
TEST_F(OverlayControl, ANativeBlockValuePastThirtyTwoBitsIsNoAddress) {
    psx_switch_set(PSX_SW_NATIVE_BLOCK, "0x180100000 0x80200000 99999999999999999999999");
    start_loader();
    psx_switch_set(PSX_SW_NATIVE_BLOCK, nullptr);
    uint32_t list[4] = {};
    ASSERT_EQ(overlay_loader_native_block_list(list, 4), 1);
    EXPECT_EQ(list[0], 0x00200000u);
}

// A number past 32 bits stands at the largest: cut to its low bits,
// 0x100000000 would be a budget of 0 (every check made) and an address of 0
// (every function diffed).
TEST_F(OverlayControl, NumberSwitchesPastThirtyTwoBitsStandAtTheLargest) {
    const struct {
        const char* text;
        uint32_t want;
    } cases[] = {{"0x100000000", 0xFFFFFFFFu}, {"99999999999999999999999", 0xFFFFFFFFu},
                 {"0x80010000", 0x80010000u}, {"12", 12u},
                 {"-4294967295", 0xFFFFFFFFu}, {"x", 0u}};
    for (const auto& c : cases) EXPECT_EQ(ovl_parse_number(c.text), c.want) << c.text;
    EXPECT_EQ(ovl_parse_number(nullptr), 0u);
}

// A render pass puts back the nesting it saved; a depth the active stack
// cannot hold (below 0 or above 64) leaves the nesting as it was.
TEST_F(OverlayControl, ANestingDepthTheStackCannotHoldIsIgnored) {
    start_loader();
    overlay_loader_set_native_nesting(64, 0x80100000u);
    int depth = -7;
    uint32_t inprogress = 0;
    overlay_loader_native_nesting(&depth, &inprogress);
    EXPECT_EQ(depth, 64);
    EXPECT_EQ(inprogress, 0x80100000u);
    for (int bad : {65, -1}) {
        overlay_loader_set_native_nesting(bad, 0x80200000u);
        overlay_loader_native_nesting(&depth, &inprogress);
        EXPECT_EQ(depth, 64) << bad;
        EXPECT_EQ(inprogress, 0x80100000u) << bad;
    }
    overlay_loader_set_native_nesting(0, 0);
}

TEST_F(OverlayControl, TheAdmissionListStartsWithRoomFor256Units) {
    overlay_loader_admit_begin();
    ASSERT_EQ(overlay_loader_admit("gcc/x/00100000_00000001.dll"), 1);
    EXPECT_EQ(s_ol.admit_cap, 256);
    overlay_loader_admit_end();
}

// The listing of known units is all of them or none: an allocation that
// fails part-way gives no listing, even when every later one succeeds.
int g_allocations_before_failure = 0;
void* failing_calloc(size_t count, size_t size) {
    if (g_allocations_before_failure-- == 0) return nullptr;
    return calloc(count, size);
}

TEST_F(OverlayControl, AUnitListingShortOfMemoryIsNone) {
    const fs::path dir = folder();
    write_file(dir / "00100000_00000001.so", "");
    write_file(dir / "00100000_00000002.so", "");
    write_file(dir / ".abi_00040028.ok", "");  // no library is loaded to check it
    start_loader();
    int n = -1;
    char* all = overlay_loader_code_set_lines(&n);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(n, 2);
    free(all);
    g_allocations_before_failure = 2;  // the list and the first unit, not the second; the text again
    overlay_loader_set_calloc_for_test(failing_calloc);
    n = -1;
    char* part = overlay_loader_code_set_lines(&n);
    overlay_loader_set_calloc_for_test(nullptr);
    EXPECT_EQ(part, nullptr) << part;
    EXPECT_EQ(n, 0);
    free(part);
}

TEST_F(OverlayControl, ChargingCarriesTheScaledFraction) {
    g_psx_gcs_recip_q16 = 0x8000;
    const uint64_t start = psx_cycle_count;
    overlay_cpu_charge(3);
    EXPECT_EQ(psx_cycle_count - start, 1u);
    EXPECT_EQ(g_psx_gcs_frac, 0x8000u);
    overlay_cpu_charge(3);
    EXPECT_EQ(psx_cycle_count - start, 3u);
    g_psx_gcs_recip_q16 = 0x10000;
}

TEST_F(OverlayControl, TheTableHoldsTheRuntimeEntryPointsInTheirSlots) {
    const OverlayCallbacks* t = overlay_loader_callbacks();
    EXPECT_EQ(t, overlay_loader_callbacks());
    const void* const* slot = reinterpret_cast<const void* const*>(t);
    EXPECT_EQ(slot[0], reinterpret_cast<const void*>(&overlay_dispatch_call_probed));
    EXPECT_EQ(slot[3], reinterpret_cast<const void*>(&overlay_cpu_charge));
    EXPECT_EQ(slot[7], nullptr);
    EXPECT_EQ(slot[9], static_cast<const void*>(&g_psx_call_bail));
    EXPECT_EQ(slot[16], reinterpret_cast<const void*>(&psx_native_bad_entry));
    EXPECT_EQ(slot[63], nullptr);
    EXPECT_EQ(slot[66], reinterpret_cast<const void*>(&dirty_ram_ld_delay_end));
}

TEST_F(OverlayControl, MissesAreCountedByReasonAndRow) {
    start_loader();
    EXPECT_EQ(overlay_loader_dispatch(&ctx(), 0xC0101000u), 0);
    EXPECT_EQ(miss(0, 3), 1u);
    EXPECT_EQ(overlay_loader_dispatch(&ctx(), 0x80008000u), 0);
    EXPECT_EQ(miss(1, 1), 1u);
    EXPECT_EQ(overlay_loader_dispatch(&ctx(), 0x80008000u), 0);
    EXPECT_EQ(miss(1, 0), 1u) << "remembered";
    EXPECT_EQ(overlay_loader_dispatch(&ctx(), 0x80050000u), 0);
    EXPECT_EQ(miss(0, 3), 2u) << "clean RAM below the overlay floor";
}

TEST_F(OverlayControl, SealingIsForTheStartOfASession) {
    EXPECT_EQ(overlay_loader_session_can_seal_interpreted(), 1);
    s_ol.session_gate = 2;  // a preparation runs
    EXPECT_EQ(overlay_loader_session_set_interpreted(1), 0);
    s_ol.session_gate = 0;
    EXPECT_EQ(overlay_loader_session_set_interpreted(1), 1);
    EXPECT_EQ(overlay_loader_session_interpreted_sealed(), 1);
    start_loader();
    EXPECT_EQ(overlay_loader_is_active(), 0) << "a sealed session starts no loader";
    EXPECT_EQ(overlay_loader_session_set_interpreted(0), 1);
    start_loader();
    EXPECT_EQ(overlay_loader_dispatch(&ctx(), kFnAddr), 0);
    EXPECT_EQ(overlay_loader_session_can_seal_interpreted(), 0) << "a dispatch was seen";
    EXPECT_EQ(overlay_loader_session_set_interpreted(1), 0);
}

TEST_F(OverlayControl, PublishingAdmissionAndUnits) {
    if (!have_compiler()) GTEST_SKIP() << "no system C compiler";
    place(add_one_code(), kFnAddr);
    fs::path dir = folder();
    fs::path outside = tmp_.path() / "outside";
    fs::create_directories(outside);
    build(outside, "00100000_0000ABCD.so", spec_of({add_one_fn()}));
    start_loader();

    EXPECT_EQ(overlay_loader_prepare_published((outside / "00100000_0000ABCD.so").c_str()), nullptr);
    fs::create_directory_symlink(outside, dir / "seg-kuseg");
    EXPECT_EQ(overlay_loader_prepare_published((dir / "seg-kuseg" / "00100000_0000ABCD.so").c_str()), nullptr)
        << "a link that leads out of the cache";

    fs::path so = build(dir, "00100000_0000ABCD.so", spec_of({add_one_fn()}));
    overlay_loader_admit_begin();
    EXPECT_EQ(overlay_loader_commit_published(overlay_loader_prepare_published(so.c_str())), -2);
    const std::string unit = "gcc/win-x64/" + cg_tag() + "/00100000_0000ABCD.dll";
    EXPECT_EQ(overlay_loader_unit_present(unit.c_str()), 1) << "found in this platform's form";
    EXPECT_EQ(overlay_loader_unit_present("gcc/../../x.so"), 0);
    // A unit is a name inside the game's cache folder: one written as an
    // absolute path is no unit, although the file it would lead to exists.
    const std::string local = std::string("gcc/") + PSX_DYNLIB_ARCH_TAG + "/" + cg_tag() + "/00100000_0000ABCD" +
                              PSX_DYNLIB_EXTENSION;
    EXPECT_EQ(overlay_loader_unit_present(local.c_str()), 1);
    EXPECT_EQ(overlay_loader_unit_present(("/" + local).c_str()), 0);
    EXPECT_EQ(overlay_loader_unit_present(("\\" + local).c_str()), 0);
    EXPECT_EQ(overlay_loader_load_unit(unit.c_str()), -1) << "not admitted";
    EXPECT_EQ(overlay_loader_admit(unit.c_str()), 1);
    EXPECT_EQ(overlay_loader_load_unit(unit.c_str()), 1);
    EXPECT_EQ(overlay_loader_load_unit(unit.c_str()), 1) << "already loaded";
    EXPECT_EQ(overlay_loader_commit_published(overlay_loader_prepare_published(so.c_str())), -2);
    overlay_loader_admit_end();
    EXPECT_EQ(overlay_loader_commit_published(overlay_loader_prepare_published(so.c_str())), 0);
    EXPECT_EQ(overlay_loader_dispatch(&ctx(), kFnAddr), 1);
}

TEST_F(OverlayControl, CommittingAPublishedLibraryRegistersItOnce) {
    if (!have_compiler()) GTEST_SKIP() << "no system C compiler";
    place(add_one_code(), kFnAddr);
    start_loader();
    fs::path so = build(folder(), "00100000_0000ABCD.so", spec_of({add_one_fn()}));
    std::vector<std::string> seen;
    static std::vector<std::string>* s_seen;
    s_seen = &seen;
    overlay_loader_set_code_observer([](char kind, const char* unit) { s_seen->push_back(std::string(1, kind) + unit); });
    EXPECT_EQ(overlay_loader_commit_published(overlay_loader_prepare_published(so.c_str())), 1);
    EXPECT_EQ(overlay_loader_commit_published(overlay_loader_prepare_published(so.c_str())), 0);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], "Lgcc/" PSX_DYNLIB_ARCH_TAG "/" + cg_tag() + "/00100000_0000ABCD.so");
    overlay_loader_set_code_observer(nullptr);
}

// The publisher's thread checks the file's exports before it loads the
// library: loading runs the library's code, and one that lacks a function
// its manifest names would be refused at the commit anyway.
TEST_F(OverlayControl, APublishedLibraryMissingAnExportIsNotPrepared) {
    if (!have_compiler()) GTEST_SKIP() << "no system C compiler";
    start_loader();
    ShardSpec spec = spec_of({add_one_fn()});
    spec.fns[0].exported = false;
    fs::path so = build(folder(), "00100000_0000ABCD.so", spec);
    EXPECT_EQ(overlay_loader_prepare_published(so.c_str()), nullptr);
    EXPECT_EQ(overlay_loader_session_interpreted_sealed(), 0);
    EXPECT_EQ(overlay_loader_session_set_interpreted(1), 1) << "the preparation left the gate raised";
    EXPECT_EQ(overlay_loader_session_set_interpreted(0), 1);
}

// A prepared library keeps its file open until it is committed or
// discarded: the commit checks the exports of the file the preparation
// opened, even when another file has since been put under its name.
TEST_F(OverlayControl, ACommitReadsTheFileItsPreparationOpened) {
    if (!have_compiler()) GTEST_SKIP() << "no system C compiler";
    place(add_one_code(), kFnAddr);
    start_loader();
    fs::path so = build(folder(), "00100000_0000ABCD.so", spec_of({add_one_fn()}));
    OverlayPrepared* prepared = overlay_loader_prepare_published(so.c_str());
    ASSERT_NE(prepared, nullptr);
    const fs::path other = so.parent_path() / "replacement.tmp";
    write_file(other, "not a library");
    fs::rename(other, so);
    EXPECT_EQ(overlay_loader_commit_published(prepared), 1);
}

// Every commit is timed as a host span of its own (kind 3), refused ones
// included; the library load inside it as a library-load span (kind 5).
TEST_F(OverlayControl, ACommitAndItsLibraryLoadAreTimedAsHostSpans) {
    if (!have_compiler()) GTEST_SKIP() << "no system C compiler";
    place(add_one_code(), kFnAddr);
    start_loader();
    fs::path so = build(folder(), "00100000_0000ABCD.so", spec_of({add_one_fn()}));
    SpanRecorder recorder;
    std::vector<std::pair<int, int>>& spans = recorder.spans;
    EXPECT_EQ(overlay_loader_commit_published(overlay_loader_prepare_published(so.c_str())), 1);
    EXPECT_EQ(spans, (std::vector<std::pair<int, int>>{{5, 1}, {3, 1}}));
    spans.clear();
    EXPECT_EQ(overlay_loader_commit_published(overlay_loader_prepare_published(so.c_str())), 0);  // loaded already
    EXPECT_EQ(spans, (std::vector<std::pair<int, int>>{{3, 0}}));
}

// A commit of nothing (a preparation that failed) gives 0 and is timed like
// any other commit.
TEST_F(OverlayControl, ACommitOfNothingIsTimedToo) {
    start_loader();
    SpanRecorder recorder;
    std::vector<std::pair<int, int>>& spans = recorder.spans;
    EXPECT_EQ(overlay_loader_commit_published(nullptr), 0);
    EXPECT_EQ(spans, (std::vector<std::pair<int, int>>{{3, 0}}));
}

// A re-simulating netplay session must not see native code appear in the
// middle of the frames it replays: a commit is refused then, and the same
// library commits once the session runs forward again.
TEST_F(OverlayControl, NothingIsCommittedWhileNetplayResimulates) {
    if (!have_compiler()) GTEST_SKIP() << "no system C compiler";
    place(add_one_code(), kFnAddr);
    start_loader();
    fs::path so = build(folder(), "00100000_0000ABCD.so", spec_of({add_one_fn()}));
    const PsxDynamicHostServices before = *psx_dynamic_host_services();
    PsxDynamicHostServices replaying = before;
    replaying.netplay_resimulating = [] { return 1; };
    psx_dynamic_set_host_services(&replaying);
    EXPECT_EQ(overlay_loader_commit_published(overlay_loader_prepare_published(so.c_str())), 0);
    EXPECT_EQ(s_ol.nloaded_paths, 0);
    psx_dynamic_set_host_services(&before);
    EXPECT_EQ(overlay_loader_commit_published(overlay_loader_prepare_published(so.c_str())), 1);
}

// The end of a rescan is an event without a unit.
TEST_F(OverlayControl, ARescanEndsWithAnEventWithoutAUnit) {
    start_loader();
    static std::vector<std::string>* s_seen;
    std::vector<std::string> seen;
    s_seen = &seen;
    overlay_loader_set_code_observer(
        [](char kind, const char* unit) { s_seen->push_back(std::string(1, kind) + (unit ? unit : "<none>")); });
    overlay_loader_rescan();
    overlay_loader_set_code_observer(nullptr);
    EXPECT_EQ(seen, std::vector<std::string>{"R<none>"});
}

// A rescan that finds a new library while it drops an older one (here one
// indexed unchecked before its manifest was there, which turns out to answer
// another ABI value) still reports the new library as indexed.
TEST_F(OverlayControl, ARescanReportsItsNewLibraryWhenItDropsAnOlderOne) {
    if (!have_compiler()) GTEST_SKIP() << "no system C compiler";
    const fs::path dir = folder();
    ShardSpec stale = spec_of({add_one_fn()});
    stale.abi = PSX_OVERLAY_ABI + 1;
    build(dir, "00100000_0000AAAA.so", stale, false);
    start_loader();
    ASSERT_EQ(s_ol.cache_n, 1) << "indexed unchecked: no manifest yet";
    build(dir, "00100000_0000AAAA.so", stale);
    build(dir, "00100000_0000BBBB.so", spec_of({add_one_fn()}));
    static std::vector<std::string>* s_seen;
    std::vector<std::string> seen;
    s_seen = &seen;
    overlay_loader_set_code_observer(
        [](char kind, const char* unit) { s_seen->push_back(std::string(1, kind) + (unit ? unit : "<none>")); });
    overlay_loader_rescan();
    overlay_loader_set_code_observer(nullptr);
    ASSERT_EQ(s_ol.cache_n, 1) << "the stale library left the index";
    EXPECT_EQ(seen, (std::vector<std::string>{"Igcc/" PSX_DYNLIB_ARCH_TAG "/" + cg_tag() + "/00100000_0000BBBB.so",
                                              "R<none>"}));
}

// A unit is present only as a regular file: a folder of its name is not
// one, and a unit load of it finds nothing to load.
TEST_F(OverlayControl, AUnitThatNamesAFolderIsNotPresent) {
    const fs::path dir = folder();
    fs::create_directories(dir / ("00100000_0000ABCD" PSX_DYNLIB_EXTENSION));
    start_loader();
    const std::string unit = "gcc/" PSX_DYNLIB_ARCH_TAG "/" + cg_tag() + "/00100000_0000ABCD" PSX_DYNLIB_EXTENSION;
    EXPECT_EQ(overlay_loader_unit_present(unit.c_str()), 0);
    EXPECT_EQ(overlay_loader_load_unit(unit.c_str()), 0);
}

// Sealed before any guest code ran, a session with the loader running and a
// library registered interprets every overlay address, prepares and commits
// nothing and loads nothing on demand; unsealed, the function runs natively.
TEST_F(OverlayControl, ASealedSessionInterpretsEveryOverlayAddress) {
    if (!have_compiler()) GTEST_SKIP() << "no system C compiler";
    place(add_one_code(), kFnAddr);
    fs::path so = build(folder(), "00100000_0000ABCD.so", spec_of({add_one_fn()}));
    start_loader();
    OverlayPrepared* before = overlay_loader_prepare_published(so.c_str());
    ASSERT_NE(before, nullptr);
    ASSERT_EQ(overlay_loader_session_set_interpreted(1), 1);
    EXPECT_EQ(overlay_loader_commit_published(before), 0);
    EXPECT_EQ(overlay_loader_prepare_published(so.c_str()), nullptr);
    ctx().gpr[PSX_REG_RA] = 0x80001000u;
    r()[4] = 41;
    EXPECT_EQ(overlay_loader_dispatch(&ctx(), kFnAddr), 0);
    EXPECT_EQ(s_ol.nloaded_paths, 0) << "no lazy load while sealed";
    ASSERT_EQ(overlay_loader_session_set_interpreted(0), 1);
    EXPECT_EQ(overlay_loader_dispatch(&ctx(), kFnAddr), 1);
    EXPECT_EQ(r()[2], 42u);
}

TEST(OverlayBackend, Resolution) {
    struct Case {
        const char* requested;
        const char* env;
        int gcc;
        int effective;
    };
    const Case cases[] = {
        {"auto", nullptr, 0, 3}, {"auto", nullptr, 1, 1},      {"auto", "gcc", 0, 1},
        {"tcc", "bogus", 1, 3},  {nullptr, "auto-no-gcc", 1, 3}, {"gcc", nullptr, 0, 1},
        {"", nullptr, 1, 1},     {"auto-no-gcc", "auto", 1, 1},
    };
    for (const Case& c : cases) {
        psx_switch_set(PSX_SW_OVERLAY_BACKEND, c.env);
        EXPECT_EQ(overlay_backend_resolve(c.requested, c.gcc), c.effective)
            << (c.requested ? c.requested : "null") << " / " << (c.env ? c.env : "unset");
        EXPECT_EQ(overlay_backend_active(), c.effective);
    }
    psx_switch_set(PSX_SW_OVERLAY_BACKEND, nullptr);
    EXPECT_STREQ(overlay_backend_name(2), "auto");
    EXPECT_STREQ(overlay_backend_name(4), "auto-no-gcc");
}

TEST_F(OverlayControl, DiagnosticTextsStayInsideTheirBuffers) {
    start_loader();
    char buf[150];
    EXPECT_EQ(overlay_loader_dump_candidates(buf, sizeof buf), 2);
    EXPECT_STREQ(buf, "[]");
    s_ol.nring_seq = 1;
    s_ol.nring[1] = OvlRingRec{0x80100000u, 1, 2, 1, 1};
    int n = overlay_loader_dump_native_ring(buf, sizeof buf);
    EXPECT_EQ(static_cast<size_t>(n), strlen(buf));
    EXPECT_EQ(std::string(buf).find("\"addr\""), std::string::npos) << "no room for a record";
    EXPECT_EQ(std::string(buf).substr(n - 2), "]}");
    char tiny[20];
    n = overlay_loader_dump_shadow(tiny, sizeof tiny);
    EXPECT_EQ(n, 19);
    EXPECT_EQ(strlen(tiny), 19u);
}

// A buffer of no bytes, a negative size or no buffer at all takes nothing
// and every text answers 0.
TEST_F(OverlayControl, DiagnosticTextsIntoNoRoomWriteNothing) {
    start_loader();
    using Dump = int (*)(char*, int);
    const Dump dumps[] = {
        overlay_loader_dump_candidates,
        [](char* b, int n) { return overlay_loader_dump_candidates_at(0x80100000u, b, n); },
        [](char* b, int n) { return overlay_loader_dump_lazy_at(0x80100000u, b, n); },
        overlay_loader_dump_native_ring,
        overlay_loader_dump_shadow,
        overlay_loader_dump_shadow_detail,
    };
    for (size_t i = 0; i < sizeof dumps / sizeof dumps[0]; ++i) {
        for (int size : {0, -1, -4096}) {
            char buf[8] = "xxxxxxx";
            EXPECT_EQ(dumps[i](buf, size), 0) << "text " << i << " size " << size;
            EXPECT_STREQ(buf, "xxxxxxx") << "text " << i << " size " << size;
        }
        EXPECT_EQ(dumps[i](nullptr, 64), 0) << "text " << i;
    }
    EXPECT_EQ(overlay_loader_write_fp_file(nullptr), -1);
    EXPECT_EQ(overlay_loader_write_fp_file((tmp_.path() / "no-such-folder" / "fp.json").c_str()), -1);
}

TEST_F(OverlayControl, TheFingerprintLogKeepsTheLast65536Calls) {
    OverlayRegSnap before{};
    for (int i = 0; i < 70000; i++) overlay_fp_log(0x80100000u, &before, &ctx(), 1);
    fs::path file = tmp_.path() / "fp.json";
    EXPECT_EQ(overlay_loader_write_fp_file(file.c_str()), 65536);
    std::string text = read_file(file);
    EXPECT_EQ(text.rfind("[{\"seq\":4464,", 0), 0u);
    EXPECT_EQ(text.substr(text.size() - 2), "]\n");
}

// A register hash is the CRC-32 of r1 to r31, HI and LO as little-endian
// words; r0 is left out. The log's records carry the same hashes.
TEST_F(OverlayControl, TheRegisterHashCoversR1ToLoAndTheLogCarriesIt) {
    uint8_t bytes[33 * 4];
    for (uint32_t i = 0; i < 32; i++) ctx().gpr[i] = 0x01020304u * (i + 1);
    ctx().hi = 0xA1B2C3D4u;
    ctx().lo = 0x0F1E2D3Cu;
    for (int i = 0; i < 33; i++) {
        const uint32_t v = i < 31 ? ctx().gpr[i + 1] : i == 31 ? ctx().hi : ctx().lo;
        for (int b = 0; b < 4; b++) bytes[i * 4 + b] = static_cast<uint8_t>(v >> (8 * b));
    }
    const uint32_t want = crc32_compute(bytes, sizeof bytes);
    EXPECT_EQ(overlay_regs_crc(&ctx()), want);
    ctx().gpr[0] = 0xDEADBEEFu;
    EXPECT_EQ(overlay_regs_crc(&ctx()), want) << "r0 is not hashed";

    OverlayRegSnap before{};
    overlay_regs_snap(&before, &ctx());
    EXPECT_EQ(before.r[32], 0xA1B2C3D4u);
    EXPECT_EQ(before.r[33], 0x0F1E2D3Cu);
    overlay_fp_log(0x80100000u, &before, &ctx(), 0);
    fs::path file = tmp_.path() / "fp.json";
    ASSERT_EQ(overlay_loader_write_fp_file(file.c_str()), 1);
    char hashes[64];
    std::snprintf(hashes, sizeof hashes, "\"in\":\"0x%08X\",\"out\":\"0x%08X\",\"native\":0,", want, want);
    EXPECT_NE(read_file(file).find(hashes), std::string::npos) << read_file(file);
}

// The ring is taken at the first record: a call the system gives no room
// goes unlogged, and the log goes on once room is given.
TEST_F(OverlayControl, ACallTheFingerprintRingHasNoRoomForGoesUnlogged) {
    overlay_loader_reset();
    overlay_loader_set_calloc_for_test([](size_t, size_t) -> void* { return nullptr; });
    OverlayRegSnap before{};
    overlay_fp_log(0x80100000u, &before, &ctx(), 1);
    overlay_loader_set_calloc_for_test(nullptr);
    fs::path file = tmp_.path() / "fp.json";
    EXPECT_EQ(overlay_loader_write_fp_file(file.c_str()), 0);
    EXPECT_EQ(read_file(file), "[]\n");
    overlay_fp_log(0x80100004u, &before, &ctx(), 1);
    EXPECT_EQ(overlay_loader_write_fp_file(file.c_str()), 1);
    EXPECT_EQ(read_file(file).rfind("[{\"seq\":0,", 0), 0u) << "the unlogged call took no sequence number";
}

TEST_F(OverlayControl, AFingerprintFileThatCouldNotBeWrittenIsNoCount) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no full device on this host";
    OverlayRegSnap before{};
    for (int i = 0; i < 3; i++) overlay_fp_log(0x80100000u, &before, &ctx(), 1);
    EXPECT_EQ(overlay_loader_write_fp_file("/dev/full"), -1) << "the disk took none of the records";
}

TEST_F(OverlayControl, TheHotTableIsResetWhenRead) {
    if (!have_compiler()) GTEST_SKIP() << "no system C compiler";
    psx_switch_set(PSX_SW_RUNTIME_PERF_DIAG, "1");
    place(add_one_code(), kFnAddr);
    build(folder(), "00100000_0000ABCD.so", spec_of({add_one_fn()}));
    start_loader();
    for (int i = 0; i < 3; i++) ASSERT_EQ(overlay_loader_dispatch(&ctx(), kFnAddr), 1);
    uint32_t addr = 0;
    uint64_t calls = 0;
    overlay_loader_take_hot_native(&addr, &calls);
    EXPECT_EQ(addr, kFnAddr);
    EXPECT_EQ(calls, 3u);
    overlay_loader_take_hot_native(&addr, &calls);
    EXPECT_EQ(calls, 0u);
}

}  // namespace
}  // namespace Tamarind::test
