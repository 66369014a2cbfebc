// Compiled overlay shards end to end: guest code loaded into RAM at run
// time with a matching shard in the cache runs natively, falls back to the
// interpreter while its bytes differ and goes native again when they are
// back; libraries that fail a check are refused with their message.
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "tests/runtime/dynamic/shard_fixture.h"

#include "debug/debug_server.h"
#include "tests/debug/debug_reply.h"
#include "tests/support/wait.h"
#include "platform/thread_traits.h"
#include "runtime/dynamic/dynamic_services.h"
#include "runtime/dynamic/overlay_loader.h"

namespace Tamarind::test {
namespace {

using namespace mips;

constexpr uint32_t kReturn = 0x80001000u;  // clean kernel RAM: the interpreter stops there

class OverlayLoader : public ShardTest {
protected:
    void SetUp() override {
        ShardTest::SetUp();
        if (!have_compiler()) GTEST_SKIP() << "no system C compiler";
        place(add_one_code(), kFnAddr);
        ctx().gpr[PSX_REG_RA] = kReturn;
    }
    // v0 = a0 + 2 in two steps, compiled for its second step only (a resume
    // point inside its range), loaded and run natively once from there.
    void start_interior_only_function() {
        code({addiu(2, 4, 1), addiu(2, 2, 1), jr(31), NOP}, kFnAddr);
        ShardFn fn{kFnAddr, {{kFnAddr, 0x1000}},
                   "  if (c->pc != 0x80100004u) { cb->native_bad_entry(c, 0x80100000u, c->pc); return; }\n"
                   "  c->gpr[2] = c->gpr[2] + 1;\n"
                   "  c->pc = c->gpr[31];"};
        build(folder(), "00100000_00000001.so", spec_of({fn}));
        start_loader();
        r()[2] = 7;
        ASSERT_EQ(overlay_loader_dispatch(&ctx(), kFnAddr + 4), 1);
    }
    // Runs the guest function at kFnAddr with a0 = 41 and returns v0.
    uint32_t call_fn() {
        r()[4] = 41;
        r()[2] = 0;
        ctx().gpr[PSX_REG_RA] = kReturn;
        EXPECT_EQ(dirty_ram_dispatch(&ctx(), kFnAddr, 0), 1);
        EXPECT_EQ(ctx().pc, kReturn);
        return r()[2];
    }
};

TEST_F(OverlayLoader, RunsNativelyWhileItsBytesMatchAndInterpretsWhileTheyDoNot) {
    build(folder(), "00100000_0000ABCD.so", spec_of({add_one_fn()}));
    start_loader();
    ASSERT_TRUE(overlay_loader_is_active());
    ASSERT_TRUE(overlay_loader_is_candidate(kFnAddr));

    const uint64_t insns = g_dirty_ram_insns_run;
    EXPECT_EQ(call_fn(), 42u);
    EXPECT_EQ(native_count(), 1u);
    EXPECT_EQ(g_dirty_ram_insns_run, insns) << "nothing was interpreted";

    // One byte of the immediate changes: the shard no longer matches RAM and
    // the interpreter runs the code as it now is.
    ctx().write_byte(kFnAddr, 2);
    EXPECT_EQ(call_fn(), 43u);
    EXPECT_EQ(native_count(), 1u);
    EXPECT_GT(g_dirty_ram_insns_run, insns);
    EXPECT_EQ(miss(0, 2), 1u) << "candidate present, none valid";

    // The bytes are back: native again.
    ctx().write_byte(kFnAddr, 1);
    EXPECT_EQ(call_fn(), 42u);
    EXPECT_EQ(native_count(), 2u);
    uint64_t invalidations = 0, revalidations = 0;
    overlay_loader_get_counters(nullptr, &invalidations, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                nullptr, nullptr, &revalidations);
    EXPECT_EQ(invalidations, 1u);
    EXPECT_EQ(revalidations, 1u);
}

// A small library of the game's own text is mapped ahead of need by the
// read-ahead thread (a few seconds after start-up); the debug server's loader
// status counts the job while it is pending and the image once it is mapped.
TEST_F(OverlayLoader, TheReadAheadOfGameTextLibrariesShowsInTheLoaderStatus) {
    constexpr uint32_t kTextFn = 0x80010100u;
    place(add_one_code(), kTextFn);
    build(folder(), "00010000_0000ABCD.so", spec_of({add_one_fn(kTextFn)}));
    auto status = [] { return run_debug_command(R"({"cmd":"overlay_loader_status"})"); };
    const uint64_t loaded_before = status()["image_warm_loaded"].get<uint64_t>();
    start_loader();
    ASSERT_TRUE(overlay_loader_is_active());
    // The thread counts the image before it lets go of the job.
    const nlohmann::json now = status();
    EXPECT_GE(now["image_warm_pending"].get<uint64_t>() + now["image_warm_loaded"].get<uint64_t>(), loaded_before + 1);
    EXPECT_TRUE(wait_until([&] {
        const nlohmann::json s = status();
        return s["image_warm_loaded"].get<uint64_t>() == loaded_before + 1 && s["image_warm_pending"] == 0;
    })) << status().dump();
}

// Every small library of the game's text is read ahead, however many
// there are (here one more than a manifest of a read-ahead file may list).
TEST_F(OverlayLoader, TheReadAheadTakesEverySmallGameTextLibrary) {
    constexpr int kLibs = 9;
    auto status = [] { return run_debug_command(R"({"cmd":"overlay_loader_status"})"); };
    const uint64_t loaded_before = status()["image_warm_loaded"].get<uint64_t>();
    for (int i = 0; i < kLibs; i++) {
        const uint32_t at = 0x80010100u + 0x100u * static_cast<uint32_t>(i);
        place(add_one_code(), at);
        char name[40];
        std::snprintf(name, sizeof name, "00010000_%08X.so", 0x100u + static_cast<unsigned>(i));
        build(folder(), name, spec_of({add_one_fn(at)}));
    }
    start_loader();
    ASSERT_TRUE(overlay_loader_is_active());
    EXPECT_TRUE(wait_until([&] {
        const nlohmann::json s = status();
        return s["image_warm_pending"] == 0 && s["image_warm_loaded"].get<uint64_t>() != loaded_before;
    })) << status().dump();
    EXPECT_EQ(status()["image_warm_loaded"].get<uint64_t>(), loaded_before + kLibs);
    // It reads ahead below the emulation thread's priority (unless the
    // whole run is already at the lowest).
    const int base = platform_this_thread_niceness();
    if (base < 19) {
        EXPECT_GT(overlay_loader_image_warm_niceness(), base);
    }
}

// The read-ahead only brings a library's file into the page cache: no
// library is loaded for it, so none of its code (here an initialiser that
// would leave a mark) runs before the loader has checked it.
TEST_F(OverlayLoader, TheReadAheadRunsNothingOfTheLibrary) {
    constexpr uint32_t kTextFn = 0x80010100u;
    place(add_one_code(), kTextFn);
    const fs::path mark = tmp_.path() / "initialiser-ran";
    ShardSpec spec = spec_of({add_one_fn(kTextFn)});
    spec.extra_source = "#include <stdio.h>\n"
                        "__attribute__((constructor)) static void leave_mark(void) {\n"
                        "  FILE* f = fopen(\"" + mark.string() + "\", \"w\");\n"
                        "  if (f) fclose(f);\n"
                        "}\n";
    build(folder(), "00010000_0000ABCD.so", spec);
    // The folder's libraries count as checked, so the scan loads none.
    write_file(folder() / ".abi_00040028.ok", "");
    auto status = [] { return run_debug_command(R"({"cmd":"overlay_loader_status"})"); };
    const uint64_t loaded_before = status()["image_warm_loaded"].get<uint64_t>();
    start_loader();
    ASSERT_TRUE(overlay_loader_is_active());
    ASSERT_FALSE(fs::exists(mark)) << "the scan loaded the library";
    ASSERT_TRUE(wait_until([&] {
        const nlohmann::json s = status();
        return s["image_warm_loaded"].get<uint64_t>() == loaded_before + 1 && s["image_warm_pending"] == 0;
    })) << status().dump();
    EXPECT_FALSE(fs::exists(mark)) << "the read-ahead loaded the library";
}

// A reset while a read-ahead job is in flight: that job must leave the next
// start-up's job list and counters alone (it once took the pending count
// below zero and moved the new job's slot).
TEST_F(OverlayLoader, AReadAheadJobInFlightAtAResetLeavesTheNextStartAlone) {
    constexpr uint32_t kTextFn = 0x80010100u;
    place(add_one_code(), kTextFn);
    build(folder(), "00010000_0000ABCD.so", spec_of({add_one_fn(kTextFn)}));
    static std::mutex mu;
    static std::condition_variable cv;
    static int calls;
    static bool release;
    calls = 0;
    release = false;
    // The first read-ahead waits until the test lets it go.
    overlay_loader_set_prefetch_for_test([](const char*) -> int {
        std::unique_lock<std::mutex> lock(mu);
        const bool first = calls++ == 0;
        cv.notify_all();
        if (first) cv.wait(lock, [] { return release; });
        return 1;
    });
    struct Restore {
        ~Restore() {
            {
                std::lock_guard<std::mutex> lock(mu);
                release = true;
            }
            cv.notify_all();
            overlay_loader_set_prefetch_for_test(nullptr);
        }
    } restore;
    const int done_before = overlay_loader_image_warm_runs_done();
    start_loader();
    {
        std::unique_lock<std::mutex> lock(mu);
        ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(60), [] { return calls == 1; }));
    }
    overlay_loader_reset();
    start_loader();  // seeds the same library again, for a new thread
    ASSERT_EQ(overlay_loader_image_warm_pending(), 1u);
    {
        std::lock_guard<std::mutex> lock(mu);
        release = true;
    }
    cv.notify_all();
    ASSERT_TRUE(wait_until([&] { return overlay_loader_image_warm_runs_done() == done_before + 2; }));
    EXPECT_EQ(calls, 2) << "the new start-up's job was read ahead by its own thread";
    EXPECT_EQ(overlay_loader_image_warm_pending(), 0u);
    EXPECT_EQ(overlay_loader_image_warm_loaded(), 1u);
}

TEST_F(OverlayLoader, CallFromInterpretedCodeRunsTheShardAsACallUnit) {
    build(folder(), "00100000_0000ABCD.so", spec_of({add_one_fn()}));
    start_loader();
    const uint32_t caller = 0x80120000u;
    code({addu(16, 31, 0), addiu(4, 0, 9), jal(kFnAddr), NOP, addu(5, 2, 0), addu(31, 16, 0), jr(31), NOP}, caller);
    EXPECT_EQ(dirty_ram_dispatch(&ctx(), caller, 0), 1);
    EXPECT_EQ(r()[5], 10u);
    EXPECT_EQ(native_count(), 1u);
    EXPECT_EQ(ctx().pc, kReturn);
    EXPECT_EQ(g_call_unit_depth, 0u);
}

TEST_F(OverlayLoader, AnInteriorAddressLoadsTheLibraryWhoseRangeCoversIt) {
    // v0 = a0 + 2 in two steps; the second step is a resume point.
    code({addiu(2, 4, 1), addiu(2, 2, 1), jr(31), NOP}, kFnAddr);
    ShardFn fn{kFnAddr, {{kFnAddr, 0x1000}},
               "  if (c->pc == 0x80100000u) c->gpr[2] = c->gpr[4] + 2;\n"
               "  else if (c->pc == 0x80100004u) c->gpr[2] = c->gpr[2] + 1;\n"
               "  else { cb->native_bad_entry(c, 0x80100000u, c->pc); return; }\n"
               "  c->pc = c->gpr[31];"};
    build(folder(), "00100000_00000001.so", spec_of({fn}));
    start_loader();
    int loaded = -1;
    overlay_loader_get_counters(&loaded, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                nullptr, nullptr);
    EXPECT_EQ(loaded, 0) << "nothing is loaded before it is needed";
    r()[2] = 7;
    EXPECT_EQ(overlay_loader_dispatch(&ctx(), kFnAddr + 4), 1);
    EXPECT_EQ(r()[2], 8u);
    EXPECT_EQ(ctx().pc, kReturn);
}

// An interior address whose function went stale is looked up again once its
// bytes are back: the range lookup's remembered "none" does not outlive a
// write into watched code.
TEST_F(OverlayLoader, AnInteriorAddressRunsNativelyAgainWhenItsBytesAreBack) {
    start_interior_only_function();
    if (HasFatalFailure()) return;
    const int valid = overlay_loader_registered_count();
    ctx().write_byte(kFnAddr + 8, 0x09);  // the bytes differ: interpreted
    EXPECT_EQ(overlay_loader_dispatch(&ctx(), kFnAddr + 4), 0);
    EXPECT_EQ(overlay_loader_registered_count(), valid - 1) << "stale, though only its interior was dispatched";
    ctx().write_byte(kFnAddr + 8, 0x08);  // back as compiled
    r()[2] = 7;
    EXPECT_EQ(overlay_loader_dispatch(&ctx(), kFnAddr + 4), 1);
    EXPECT_EQ(r()[2], 8u);
    // A candidate found by the range lookup goes stale and comes back with
    // the same counts as one found at its entry, so the valid count holds.
    uint64_t invalidations = 0, revalidations = 0;
    overlay_loader_get_counters(nullptr, &invalidations, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                nullptr, nullptr, &revalidations);
    EXPECT_EQ(invalidations, 1u);
    EXPECT_EQ(revalidations, 1u);
    EXPECT_EQ(overlay_loader_registered_count(), valid);
}

// Below the overlay floor an interior address runs only from a library
// already loaded; the range candidate found there is checked against RAM once
// more before it runs, as above the floor: two checks per dispatch.
TEST_F(OverlayLoader, ARangeCandidateBelowTheFloorIsCheckedAgainBeforeItRuns) {
    constexpr uint32_t kClean = 0x80050000u;
    code({addiu(2, 4, 1), addiu(2, 2, 1), jr(31), NOP}, kClean);
    ShardFn fn{kClean, {{kClean, 0x1000}},
               "  if (c->pc != 0x80050004u) { cb->native_bad_entry(c, 0x80050000u, c->pc); return; }\n"
               "  c->gpr[2] = c->gpr[2] + 1;\n"
               "  c->pc = c->gpr[31];"};
    build(folder(), "00050000_00000001.so", spec_of({fn}));
    start_loader();
    const std::string unit = std::string("gcc/") + PSX_DYNLIB_ARCH_TAG + "/" + cg_tag() + "/00050000_00000001" +
                             PSX_DYNLIB_EXTENSION;
    ASSERT_EQ(overlay_loader_load_unit(unit.c_str()), 1);
    r()[2] = 7;
    ASSERT_EQ(overlay_loader_dispatch(&ctx(), kClean + 4), 1);
    EXPECT_EQ(r()[2], 8u);
    const uint64_t checks = overlay_loader_gen_fastpath();
    ASSERT_EQ(overlay_loader_dispatch(&ctx(), kClean + 4), 1);
    EXPECT_EQ(r()[2], 9u);
    EXPECT_EQ(overlay_loader_gen_fastpath(), checks + 2) << "found by the range lookup, then checked again";
}

// However many writes into watched code came between: the remembered "none"
// is not taken for current again when that count reaches a multiple of
// 65,536, nor when the write count wraps round to the one it was kept at.
TEST_F(OverlayLoader, AnInteriorAddressRunsNativelyAgainHoweverManyWritesCameBetween) {
    start_interior_only_function();
    if (HasFatalFailure()) return;
    ctx().write_byte(kFnAddr + 8, 0x09);
    EXPECT_EQ(overlay_loader_dispatch(&ctx(), kFnAddr + 4), 0);
    s_ol.watched_code_gen += 65535;  // as after that many writes elsewhere in watched code
    ctx().write_byte(kFnAddr + 8, 0x08);
    r()[2] = 7;
    EXPECT_EQ(overlay_loader_dispatch(&ctx(), kFnAddr + 4), 1);
    EXPECT_EQ(r()[2], 8u);

    s_ol.watched_code_gen = 0;  // the spoiling write is the first after a wrap
    ctx().write_byte(kFnAddr + 8, 0x09);
    EXPECT_EQ(overlay_loader_dispatch(&ctx(), kFnAddr + 4), 0);
    s_ol.watched_code_gen = 0xFFFFFFFFu;  // the restoring write wraps round again
    ctx().write_byte(kFnAddr + 8, 0x08);
    r()[2] = 7;
    EXPECT_EQ(overlay_loader_dispatch(&ctx(), kFnAddr + 4), 1);
    EXPECT_EQ(r()[2], 8u);
}

// A lazy load at an interior address takes only libraries compiled for the
// region the address lies in: a library of another region whose range covers
// the address stays unloaded, even from a higher tier.
TEST_F(OverlayLoader, AnInteriorAddressLoadsOnlyALibraryOfItsOwnRegion) {
    code({addiu(2, 4, 1), addiu(2, 2, 1), jr(31), NOP}, kFnAddr);
    auto interior = [](const char* step) {
        return ShardFn{kFnAddr, {{kFnAddr, 0x1000}},
                       std::string("  if (c->pc != 0x80100004u) { cb->native_bad_entry(c, 0x80100000u, c->pc); return; }\n"
                                   "  c->gpr[2] = ") + step + ";\n  c->pc = c->gpr[31];"};
    };
    build(folder("gcc"), "000FF000_00000002.so", spec_of({interior("99")}));
    start_loader();
    r()[2] = 7;
    EXPECT_EQ(overlay_loader_dispatch(&ctx(), kFnAddr + 4), 0) << "the other region's library is not taken";
    int loaded = -1;
    overlay_loader_get_counters(&loaded, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                nullptr, nullptr);
    EXPECT_EQ(loaded, 0);

    // With a library of the address's own region beside it (a lower tier),
    // that one is loaded and runs.
    overlay_loader_reset();
    build(folder("tcc"), "00100000_00000001.so", spec_of({interior("c->gpr[2] + 1")}));
    start_loader();
    r()[2] = 7;
    EXPECT_EQ(overlay_loader_dispatch(&ctx(), kFnAddr + 4), 1);
    EXPECT_EQ(r()[2], 8u);
}

TEST_F(OverlayLoader, ChangedBytesAtLoadTimeRegisterTheCandidateStaleAndTheMissIsRemembered) {
    build(folder(), "00100000_0000ABCD.so", spec_of({add_one_fn()}));
    ctx().write_byte(kFnAddr, 5);
    start_loader();
    EXPECT_EQ(overlay_loader_dispatch(&ctx(), kFnAddr), 0);
    EXPECT_EQ(miss(0, 1), 1u) << "the lazy row does not match RAM, so nothing loads";
    EXPECT_EQ(overlay_loader_dispatch(&ctx(), kFnAddr), 0);
    EXPECT_EQ(miss(0, 0), 1u) << "the second miss comes from the memo";
    ctx().write_byte(kFnAddr, 1);  // a write to the watched page forgets the memo
    EXPECT_EQ(overlay_loader_dispatch(&ctx(), kFnAddr), 1);
}

TEST_F(OverlayLoader, ABadEntryIsInterpretedFromTheSameAddress) {
    code({addiu(2, 4, 1), addiu(2, 2, 1), jr(31), NOP}, kFnAddr);
    ShardFn fn = add_one_fn();
    fn.ranges = {{kFnAddr, 16}};
    build(folder(), "00100000_0000ABCD.so", spec_of({fn}));
    start_loader();
    r()[2] = 7;
    EXPECT_EQ(overlay_loader_dispatch(&ctx(), kFnAddr + 4), 0);
    EXPECT_EQ(miss(0, 8), 1u);
    uint32_t owner = 0, pc = 0;
    uint64_t count = 0;
    overlay_loader_bad_entry_stats(&owner, &pc, &count);
    EXPECT_EQ(owner, kFnAddr);
    EXPECT_EQ(pc, kFnAddr + 4);
    EXPECT_EQ(count, 1u);
}

TEST_F(OverlayLoader, AStoreIntoTheRunningFunctionBlacklistsIt) {
    ShardFn fn = add_one_fn();
    fn.body = "  cb->write_byte(0x80100008u, 0);\n  c->pc = c->gpr[31];";
    build(folder(), "00100000_0000ABCD.so", spec_of({fn}));
    start_loader();
    EXPECT_EQ(overlay_loader_dispatch(&ctx(), kFnAddr), 1);
    uint32_t pc = 1, addr = 0, size = 0;
    overlay_loader_get_counters(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &pc, &addr, &size, nullptr,
                                nullptr);
    EXPECT_EQ(addr, 0x100008u);
    EXPECT_EQ(size, 1u);
    EXPECT_NE(last_msg().find("blacklist self-mod entry 0x80100000"), std::string::npos) << last_msg();
    EXPECT_EQ(overlay_loader_dispatch(&ctx(), kFnAddr), 0);
    EXPECT_EQ(miss(0, 2), 1u);
}

// A running candidate that is no longer among the valid ones (a nested
// validation found it stale) leaves the valid count alone when a store into
// its code blacklists it: the count stays the number of valid candidates.
TEST_F(OverlayLoader, BlacklistingARunningCandidateThatIsStaleKeepsTheValidCount) {
    build(folder(), "00100000_0000ABCD.so", spec_of({add_one_fn()}));
    start_loader();
    ASSERT_EQ(overlay_loader_dispatch(&ctx(), kFnAddr), 1);
    ASSERT_EQ(s_ol.cand_n, 1);
    ASSERT_EQ(s_ol.cand[0].state, CAND_VALID);
    s_ol.cand[0].state = CAND_STALE;
    s_ol.valid_n--;
    const int32_t valid = s_ol.valid_n;
    s_ol.active_stack[0] = 0;
    s_ol.active_depth = 1;
    ctx().write_byte(kFnAddr + 8, 0);
    s_ol.active_depth = 0;
    EXPECT_EQ(s_ol.cand[0].state, CAND_BLACKLISTED);
    EXPECT_EQ(s_ol.valid_n, valid);
    EXPECT_NE(last_msg().find("blacklist self-mod entry 0x80100000"), std::string::npos) << last_msg();
}

// A call deeper than the active stack holds still runs natively, and leaves
// the stack as it found it: the 64 enclosing calls keep their entries.
TEST_F(OverlayLoader, ACallDeeperThanTheActiveStackRunsAndLeavesItWhole) {
    build(folder(), "00100000_0000ABCD.so", spec_of({add_one_fn()}));
    start_loader();
    overlay_loader_set_native_nesting(64, 0x80200000u);
    EXPECT_EQ(overlay_loader_dispatch(&ctx(), kFnAddr), 1);
    int depth = -1;
    uint32_t inprogress = 0;
    overlay_loader_native_nesting(&depth, &inprogress);
    EXPECT_EQ(depth, 64);
    EXPECT_EQ(inprogress, 0x80200000u);
    overlay_loader_set_native_nesting(0, 0);
}

// A mod's function-entry hook owns its address: a valid shard there is not
// run (the hook must see the call), and the miss is counted as the hook's.
TEST_F(OverlayLoader, AnAddressAModHooksIsNeverRunNatively) {
    build(folder(), "00100000_0000ABCD.so", spec_of({add_one_fn()}));
    start_loader();
    ASSERT_TRUE(overlay_loader_is_candidate(kFnAddr));
    const PsxDynamicHostServices before = *psx_dynamic_host_services();
    PsxDynamicHostServices hooked = before;
    hooked.mod_function_entry_has_hook = [](uint32_t address) { return address == kFnAddr ? 1 : 0; };
    psx_dynamic_set_host_services(&hooked);
    EXPECT_EQ(overlay_loader_dispatch(&ctx(), kFnAddr), 0);
    EXPECT_EQ(overlay_loader_call_native(&ctx(), kFnAddr), 0);
    psx_dynamic_set_host_services(&before);
    EXPECT_EQ(native_count(), 0u);
    EXPECT_EQ(miss(0, 9), 2u);
    EXPECT_EQ(overlay_loader_dispatch(&ctx(), kFnAddr), 1) << "without the hook it runs";
}

TEST_F(OverlayLoader, NativeExecutionOffCountsWhatWouldHaveRun) {
    build(folder(), "00100000_0000ABCD.so", spec_of({add_one_fn()}));
    psx_switch_set(PSX_SW_OVERLAY_NATIVE_OFF, "1");
    start_loader();
    EXPECT_EQ(overlay_loader_dispatch(&ctx(), kFnAddr), 0);
    EXPECT_EQ(miss(0, 5), 1u);
    char buf[256];
    overlay_loader_dump_native_ring(buf, sizeof buf);
    EXPECT_NE(std::string(buf).find("\"would_run\":1"), std::string::npos) << buf;
}

// Each row: a library that fails one check, and the start of the message it
// is refused with.
struct Refusal {
    const char* name;
    void (*spoil)(ShardSpec&);
    int manifest;  // 0 none, 1 written, 2 malformed
    const char* message;
    const char* also = "";  // further text the message holds
};

TEST_F(OverlayLoader, ALibraryThatFailsACheckIsRefusedWithItsMessage) {
    const Refusal rows[] = {
        {"no manifest", [](ShardSpec&) {}, 0, "no/empty manifest"},
        {"malformed manifest", [](ShardSpec&) {}, 2, "no/empty manifest"},
        {"wrong ABI", [](ShardSpec& s) { s.abi = 0x40027; }, 1,
         "ABI/flavor mismatch: dll=0x40027 runtime=0x40028"},
        {"no ABI export", [](ShardSpec& s) { s.abi_export = false; }, 1,
         "ABI/flavor mismatch: dll=0x0 runtime=0x40028"},
        {"no start-up export", [](ShardSpec& s) { s.init_export = false; }, 1, "no overlay_init in"},
        {"no cycle flush export", [](ShardSpec& s) { s.flush_export = false; }, 1,
         "no ABI-v11 cycle flush export in"},
        {"manifest of another segment",
         [](ShardSpec& s) {
             s.segment_line = "S A0000000";
             for (ShardFn& f : s.fns) f.entry = (f.entry & 0x1FFFFFFFu) | 0xA0000000u;
         },
         1, "manifest ", " names segment 0xA0000000, not its directory's 0x80000000 -- DLL left to interpreter"},
        {"pair export, no P line", [](ShardSpec& s) { s.pair_export = true; s.pair_id = 7; }, 1,
         "DLL/manifest pair mismatch"},
        {"missing function", [](ShardSpec& s) { s.fns[0].exported = false; }, 1,
         "manifest/export mismatch in"},
        {"a symbol the system's loader cannot bind",
         [](ShardSpec& s) {
             s.extra_source = "extern void tamarind_no_such_symbol(void);\n"
                              "void use_it(void) { tamarind_no_such_symbol(); }\n";
         },
         1, "LoadLibrary(", ") failed: "},
    };
    for (const Refusal& row : rows) {
        SCOPED_TRACE(row.name);
        psx_runtime_reset_all();
        g_psx_icache_active = 0;
        place(add_one_code(), kFnAddr);
        fs::remove_all(root_);
        fs::path dir = folder();
        // The folder marker lets the load itself meet the ABI check.
        write_file(dir / ".abi_00040028.ok", "");
        ShardSpec spec = spec_of({add_one_fn()});
        row.spoil(spec);
        fs::path so = build(dir, "00100000_0000ABCD.so", spec, row.manifest == 1);
        if (row.manifest == 2) write_file(fs::path(so).replace_extension(".ranges"), "F 80100000\n");
        start_loader();
        EXPECT_EQ(load_one_dll_impl(so.c_str(), nullptr, -1), 0);
        EXPECT_EQ(last_msg().rfind(row.message, 0), 0u) << last_msg();
        EXPECT_NE(last_msg().find(row.also), std::string::npos) << last_msg();
        EXPECT_EQ(overlay_loader_dispatch(&ctx(), kFnAddr), 0);
        EXPECT_EQ(native_count(), 0u);
    }
}

// A library that cannot have all its candidates is refused whole, and its
// file is not tried again for the rest of the run, even once room is made.
TEST_F(OverlayLoader, ALibraryTooBigForTheFreeCandidateSlotsIsSuppressed) {
    std::vector<ShardFn> fns;
    for (uint32_t i = 0; i < 9; i++) fns.push_back(add_one_fn(kFnAddr + 0x100u * i));
    const fs::path so = build(folder(), "00100000_0000ABCD.so", spec_of(fns));
    start_loader();
    const int32_t before = s_ol.cand_n;
    s_ol.cand_n = CAND_CAP - 8;
    EXPECT_EQ(load_one_dll_impl(so.c_str(), nullptr, -1), 0);
    const std::string message = last_msg();
    // The loader keeps 255 characters of a message: a deep temporary folder cuts its end.
    const auto kept = [](const std::string& text) { return text.substr(0, 255); };
    EXPECT_EQ(message, kept("*** CANDIDATE TABLE SHORTFALL (32768): suppressing " + so.string() +
                            " (9 manifest candidates, 8 slots remain); native coverage is falling back to the "
                            "interpreter"));
    EXPECT_EQ(s_ol.cand_n, CAND_CAP - 8);
    s_ol.cand_n = before;
    EXPECT_EQ(load_one_dll_impl(so.c_str(), nullptr, -1), 0);
    EXPECT_EQ(last_msg(), message);  // refused without a word
    EXPECT_EQ(s_ol.cand_n, before);
    EXPECT_EQ(overlay_loader_dispatch(&ctx(), kFnAddr), 0);

    // A library the cache index does not hold has no entry to mark: it is
    // refused whole at the load.
    const fs::path later = build(folder(), "00110000_0000ABCD.so", spec_of({add_one_fn(kFnAddr + 0x10000u)}));
    s_ol.cand_n = CAND_CAP;
    EXPECT_EQ(load_one_dll_impl(later.c_str(), nullptr, -1), 0);
    EXPECT_EQ(last_msg(), kept("*** CANDIDATE TABLE SHORTFALL (32768): rejecting complete " + later.string() +
                               " pair (1 manifest candidates); native coverage is falling back to the interpreter"));
    s_ol.cand_n = before;
    EXPECT_EQ(load_one_dll_impl(later.c_str(), nullptr, -1), 1) << last_msg();
}

// A library marked BIOS-resident is loaded at start-up, before any address
// of it is asked for; an unmarked one waits for its first use.
TEST_F(OverlayLoader, BiosResidentLibrariesAreLoadedAtStartUp) {
    const fs::path dir = folder();
    const fs::path resident = build(dir, "00100000_0000ABCD.so", spec_of({add_one_fn()}));
    write_file(dir / "00100000_0000ABCD.resident", "tamarind bios resident shard v1\n");
    place(add_one_code(), kFnAddr + 0x10000u);
    build(dir, "00110000_0000ABCD.so", spec_of({add_one_fn(kFnAddr + 0x10000u)}));
    start_loader();
    EXPECT_EQ(last_msg(), "preloaded 1 exact-guarded BIOS resident shard(s), 1 candidates");
    EXPECT_EQ(s_ol.cand_n, 1);
    ASSERT_EQ(s_ol.nloaded_paths, 1);
    EXPECT_EQ(std::string(s_ol.loaded_paths[0]), resident.string());
    EXPECT_GE(ovl_exact_head(kFnAddr & 0x1FFFFFFFu), 0);
    EXPECT_LT(ovl_exact_head((kFnAddr + 0x10000u) & 0x1FFFFFFFu), 0);
}

// Candidates of one entry are kept highest tier first; a new one goes
// before those of its own tier and below.
TEST_F(OverlayLoader, CandidatesOfOneEntryAreOrderedByTierNewestFirst) {
    const fs::path tcc = build(folder("tcc"), "00100000_0000ABCD.so", spec_of({add_one_fn()}));
    const fs::path gcc1 = build(folder("gcc"), "00100000_0000ABCD.so", spec_of({add_one_fn()}));
    const fs::path gcc2 = build(folder("gcc"), "00100000_0000ABCE.so", spec_of({add_one_fn()}));
    start_loader();
    std::vector<std::pair<int32_t, int>> chain;  // candidate, tier
    for (const fs::path& so : {gcc1, tcc, gcc2}) {
        ASSERT_EQ(load_one_dll_impl(so.c_str(), nullptr, -1), 1) << last_msg();
        chain.clear();
        for (int32_t c = ovl_exact_head(kFnAddr & 0x1FFFFFFFu); c >= 0; c = s_ol.cand[c].next)
            chain.push_back({c, s_ol.cand[c].tier});
    }
    const std::vector<std::pair<int32_t, int>> expected = {{2, 2}, {0, 2}, {1, 1}};
    EXPECT_EQ(chain, expected);
}

TEST_F(OverlayLoader, AFileOthersCouldReplaceIsNeverLoaded) {
    ShardSpec spec = spec_of({add_one_fn()});
    fs::path dir = folder();
    fs::path so = build(dir, "00100000_0000ABCD.so", spec);
    fs::permissions(so, fs::perms::group_write, fs::perm_options::add);
    start_loader();
    EXPECT_EQ(overlay_loader_dispatch(&ctx(), kFnAddr), 0);
    EXPECT_NE(last_msg().find("is writable by its group or other users"), std::string::npos) << last_msg();

    // A link in the cache to a library elsewhere is refused as well.
    fs::permissions(so, fs::perms::group_write, fs::perm_options::remove);
    fs::path elsewhere = tmp_.path() / "elsewhere.so";
    fs::rename(so, elsewhere);
    fs::create_symlink(elsewhere, so);
    EXPECT_EQ(load_one_dll_impl(so.c_str(), nullptr, -1), 0);
    EXPECT_NE(last_msg().find("is a symbolic link"), std::string::npos) << last_msg();
    EXPECT_EQ(native_count(), 0u);
}

// A cache folder that is a link to a folder outside the cache: its library
// resolves outside the cache's real path and is never loaded, not even to
// ask its ABI value, and the folder gets no marker.
TEST_F(OverlayLoader, ALibraryReachedThroughAFolderLinkOutOfTheCacheIsNeverLoaded) {
    const fs::path outside = tmp_.path() / "outside";
    fs::create_directories(outside);
    build(outside, "00100000_0000ABCD.so", spec_of({add_one_fn()}));
    const fs::path linked = folder();
    fs::remove_all(linked);
    fs::create_directory_symlink(outside, linked);
    start_loader();
    EXPECT_NE(last_msg().find("it lies outside the cache folder -- DLL left to interpreter"), std::string::npos)
        << last_msg();
    EXPECT_FALSE(fs::exists(outside / ".abi_00040028.ok"));
    EXPECT_EQ(native_count(), 0u);
}

TEST_F(OverlayLoader, AnExportTheManifestDoesNotListIsCountedAndNotRegistered) {
    ShardFn extra = add_one_fn(0x80100010u);
    extra.listed = false;
    build(folder(), "00100000_0000ABCD.so", spec_of({add_one_fn(), extra}));
    start_loader();
    ASSERT_EQ(overlay_loader_dispatch(&ctx(), kFnAddr), 1);
    uint64_t no_manifest = 0;
    overlay_loader_get_counters(nullptr, nullptr, &no_manifest, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                nullptr, nullptr);
    EXPECT_EQ(no_manifest, 1u);
    EXPECT_EQ(overlay_loader_registered_count(), 1);
}

TEST_F(OverlayLoader, TheSamePairLoadedTwiceRegistersItsCandidatesOnce) {
    ShardSpec spec = spec_of({add_one_fn()});
    spec.pair_export = spec.pair_line = true;
    spec.pair_id = 0x1122334455667788ull;
    fs::path a = build(folder(), "00100000_0000ABCD.so", spec);
    fs::path b = build(folder("gcc", "x"), "00100000_0000ABCD.so", spec);
    start_loader();
    EXPECT_EQ(load_one_dll_impl(a.c_str(), nullptr, -1), 1);
    EXPECT_EQ(load_one_dll_impl(b.c_str(), nullptr, -1), -1);
    EXPECT_EQ(overlay_loader_pair_aliases(), 1u);
    EXPECT_EQ(overlay_loader_registered_count(), 1);
}

TEST_F(OverlayLoader, AStaleLibraryIsDroppedFromTheIndexAtEveryScanAndKeepsNoMarker) {
    ShardSpec spec = spec_of({add_one_fn()});
    spec.abi = 0x40027;
    fs::path dir = folder();
    build(dir, "00100000_0000ABCD.so", spec);
    start_loader();
    EXPECT_EQ(last_msg().rfind("abi preflight: rejected 1 stale DLL(s), kept 0 in ", 0), 0u) << last_msg();
    EXPECT_FALSE(fs::exists(dir / ".abi_00040028.ok"));
    EXPECT_EQ(overlay_loader_lazy_manifest_count(), 0);
    overlay_loader_rescan();
    EXPECT_EQ(last_msg().rfind("abi preflight: rejected 1", 0), 0u) << last_msg();
    EXPECT_EQ(overlay_loader_dispatch(&ctx(), kFnAddr), 0);
}

TEST_F(OverlayLoader, AGoodFolderGetsItsMarkerAndARescanAddsNothing) {
    fs::path dir = folder();
    build(dir, "00100000_0000ABCD.so", spec_of({add_one_fn()}));
    start_loader();
    EXPECT_TRUE(fs::exists(dir / ".abi_00040028.ok"));
    EXPECT_EQ(overlay_loader_lazy_manifest_count(), 1);
    int lines = 0;
    char* text = overlay_loader_code_set_lines(&lines);
    overlay_loader_rescan();
    int again = 0;
    char* text2 = overlay_loader_code_set_lines(&again);
    EXPECT_EQ(lines, 1);
    EXPECT_EQ(again, 1);
    EXPECT_STREQ(text, (std::string("gcc/" PSX_DYNLIB_ARCH_TAG "/") + cg_tag() + "/00100000_0000ABCD.so\n").c_str());
    free(text);
    free(text2);
}

TEST_F(OverlayLoader, ShardsOfAnotherCodeGeneratorAreReportedWhenTheCacheIsEmpty) {
    fs::path other = root_ / kGame / "gcc" / PSX_DYNLIB_ARCH_TAG / "cg18_00000000_gc00000000_f4";
    fs::create_directories(other);
    write_file(other / "00100000_0000ABCD.so", "");
    start_loader();
    EXPECT_EQ(last_msg().rfind("*** OVERLAY CACHE HASH MISMATCH: this build reads gcc/" + cg_tag(), 0), 0u)
        << last_msg();
}

// The loader's tables are allocated when it starts; when the system cannot
// give them, the loader says so and stays off, so every overlay address is
// interpreted. Each table in turn is the one refused.
TEST(OverlayLoaderStart, TablesTheSystemCannotGiveLeaveTheLoaderOff) {
    static int s_calls = 0;
    static int s_refuse_at = 0;
    auto refusing = [](size_t count, size_t size) -> void* {
        return ++s_calls == s_refuse_at ? nullptr : calloc(count, size);
    };
    int tables = 0;
    overlay_loader_reset();
    s_calls = 0;
    s_refuse_at = -1;
    overlay_loader_set_calloc_for_test(refusing);
    overlay_loader_init("/nonexistent-cache", "GAME", 0);
    tables = s_calls;
    overlay_loader_reset();
    ASSERT_GT(tables, 1);
    for (int refuse = 1; refuse <= tables; refuse++) {
        s_calls = 0;
        s_refuse_at = refuse;
        overlay_loader_init("/nonexistent-cache", "GAME", 0);
        EXPECT_EQ(overlay_loader_is_active(), 0) << "table " << refuse;
        EXPECT_STREQ(overlay_loader_last_msg(), "overlay loader: out of memory for its tables") << "table " << refuse;
        overlay_loader_reset();
    }
    overlay_loader_set_calloc_for_test(nullptr);
    s_calls = 0;
    s_refuse_at = -1;
    overlay_loader_init("/nonexistent-cache", "GAME", 0);
    EXPECT_EQ(overlay_loader_is_active(), 1);
    overlay_loader_reset();
}

// A cache folder or game id the loader cannot keep whole stays unused: cut,
// it would name another folder and run the libraries found there.
TEST(OverlayLoaderStart, ACacheFolderOrGameIdTooLongLeavesTheLoaderOff) {
    TempDir tmp;
    const std::string base = (tmp.path() / "").string();
    ASSERT_LT(base.size(), 400u);
    const std::string root511 = base + std::string(511 - base.size(), 'c'), root512 = root511 + "c";
    const std::string id63(63, 'G'), id64(64, 'G');
    const struct {
        const std::string* root;
        const std::string* id;
        int active;
    } rows[] = {{&root511, &id63, 1}, {&root512, &id63, 0}, {&root511, &id64, 0}};
    for (const auto& row : rows) {
        overlay_loader_reset();
        overlay_loader_init(row.root->c_str(), row.id->c_str(), 0);
        EXPECT_EQ(overlay_loader_is_active(), row.active) << row.root->size() << " " << row.id->size();
        if (!row.active) {
            EXPECT_EQ(std::string(overlay_loader_last_msg()).rfind("overlay loader: cache folder or game id too long", 0),
                      0u)
                << overlay_loader_last_msg();
        }
    }
    overlay_loader_reset();
}

// Start-up resolves the compiler back end and then starts the loader; a loader
// whose tables the system cannot give leaves the resolved back end active.
TEST(OverlayLoaderStart, ALoaderThatCannotStartKeepsTheResolvedBackEnd) {
    overlay_loader_reset();
    psx_switch_set(PSX_SW_OVERLAY_BACKEND, nullptr);
    for (const int gcc : {0, 1}) {
        const int resolved = overlay_backend_resolve("auto", gcc);
        ASSERT_EQ(resolved, gcc ? 1 : 3);
        overlay_loader_set_calloc_for_test([](size_t, size_t) -> void* { return nullptr; });
        overlay_loader_init("/nonexistent-cache", "GAME", 0);
        overlay_loader_set_calloc_for_test(nullptr);
        EXPECT_EQ(overlay_loader_is_active(), 0);
        EXPECT_EQ(overlay_backend_active(), resolved) << "gcc " << gcc;
        overlay_loader_reset();
    }
}

}  // namespace
}  // namespace Tamarind::test
