// A store of translated code (psx_guest_store_*) leaves what the bus's own
// store leaves, besides its count as a translated store by region: the same bytes, access counts, code-validity marks, kernel
// verdicts, store-rule records and write-trace calls, for every kind of
// address and with the watchers that send it off the plain path. So does
// the interpreter's store, the plain one taken inline and the rest handed
// to the bus, without the translated count. The one
// page test in front of code validity follows the writers of what it stands
// for: a page they make watched is watched from the next store on.
#include "guest_machine.h"

#include <array>
#include <vector>

#include "psx_mem_access.h"
#include "runtime/dispatch/guest_calls.h"
#include "runtime/dispatch/store_bookkeeping.h"

namespace Tamarind::test {
namespace {

struct TraceCall {
    uint32_t p, old_value, new_value;
    int w;
    bool operator==(const TraceCall& o) const {
        return p == o.p && old_value == o.old_value && new_value == o.new_value && w == o.w;
    }
};
std::vector<TraceCall> g_traced;

// FNV-1a over guest RAM: the runs are compared without keeping copies.
uint64_t ram_digest() {
    uint64_t h = 1469598103934665603ull;
    for (uint32_t i = 0; i < 0x200000u; ++i) h = (h ^ ram[i]) * 1099511628211ull;
    return h;
}

struct After {
    uint64_t ram_hash = 0;
    uint32_t probe = 0;
    std::vector<uint8_t> scratch;
    PsxMemoryWidthStats widths{};
    PsxDirectMemoryStats direct{};
    uint64_t stores = 0, watched_seq = 0, kseg2 = 0, code_gen = 0;
    std::array<uint32_t, 64> dirty{}, exec{}, text_modified{};
    std::array<uint64_t, 8> bless{};
    uint64_t overlay_gens = 0;
    uint32_t cache_ctrl_word = 0;
    std::vector<TraceCall> traced;
};

enum Watch { kNone, kWriteTrace, kIsolated, kTrackLast, kExecutedPage, kOverlayPage, kKernelPageMarked };

struct Case {
    const char* name;
    uint32_t address, value;
    unsigned width;
    Watch watch;
};

constexpr Case kCases[] = {
    {"RAM word", 0x80123450u, 0xA1B2C3D4u, 4, kNone},
    {"RAM half", 0x80123452u, 0x1234BEEFu, 2, kNone},
    {"RAM byte", 0x00123453u, 0xFFFFFF5Au, 1, kNone},
    {"mirrored RAM word", 0xA0723450u, 7, 4, kNone},
    {"misaligned word", 0x80123451u, 0x01020304u, 4, kNone},
    {"misaligned half", 0x80123453u, 0x0506u, 2, kNone},
    {"address 0", 0x80000000u, 0x12345678u, 4, kNone},
    {"watched word", 0x80079D44u, 0xCAFEu, 4, kNone},
    {"kernel page word", 0x80002B30u, 0x12345678u, 4, kNone},
    {"kernel page byte", 0x80006201u, 0x99u, 1, kNone},
    {"text image word", TP_MAIN + 8u, 0u, 4, kNone},
    {"scratchpad word", 0x1F800010u, 0x77u, 4, kNone},
    {"I/O word", 0x1F801070u, 0u, 4, kNone},
    {"ROM word", 0xBFC00100u, 1u, 4, kNone},
    {"cache control", 0xFFFE0130u, 0x804u, 4, kNone},
    {"KSEG2 word", 0xC0000000u, 5u, 4, kNone},
    {"RAM word, write trace on", 0x80123450u, 0xA1B2C3D4u, 4, kWriteTrace},
    {"RAM byte, write trace on", 0x80123451u, 0x42u, 1, kWriteTrace},
    {"RAM word, cache isolated", 0x80123450u, 0xA1B2C3D4u, 4, kIsolated},
    {"RAM half, last store tracked", 0x80123450u, 0x4321u, 2, kTrackLast},
    {"RAM word, page run by the interpreter", 0x80123450u, 0xA1B2C3D4u, 4, kExecutedPage},
    {"RAM byte, page run by the interpreter", 0x80123457u, 0x42u, 1, kExecutedPage},
    {"RAM half, overlay page watched", 0x80123452u, 0xBEEFu, 2, kOverlayPage},
    {"kernel page word, page marked", 0x80002B30u, 0x12345678u, 4, kKernelPageMarked},
    {"kernel page word outside the bodies, page marked", 0x8000F000u, 0x1234u, 4, kKernelPageMarked},
    {"text image byte", TP_MAIN + 0x11u, 0x5Au, 1, kNone},
};

// How the store is made: by the bus, as translated code makes it, or as the
// interpreter makes it through the bus's own callbacks.
enum class Road { bus, translated, interpreted };

class GuestStore : public GuestMachine {
protected:
    After run(const Case& c, bool guest) { return run(c, guest ? Road::translated : Road::bus); }
    After run(const Case& c, Road road) {
        const bool guest = road == Road::translated;
        reset_machine();
        g_traced.clear();
        set_word(0x80123450u, 0x11223344u);
        set_word(0x80079D44u, 0x5555u);
        switch (c.watch) {
        case kWriteTrace:
            psx_set_write_trace([](uint32_t p, uint32_t o, uint32_t n, int w) { g_traced.push_back({p, o, n, w}); });
            break;
        case kIsolated: ctx.cop0[PSX_COP0_SR] = 0x10000u; break;
        case kTrackLast: g_psx_track_last_store = 1; break;
        // The interpreter marks the pages it runs by writing the bit itself.
        case kExecutedPage: g_dirty_ram_exec_page_bitmap[0x123450u >> 17] |= 1u << ((0x123450u >> 12) & 31); break;
        case kOverlayPage: overlay_watch_set_range(0x123000u, 0x1000u); break;
        case kKernelPageMarked: psx_write_word(c.address, 0); break;
        case kNone: break;
        }
        g_psx_dispatch_fast = 1;
        psx_watch_refresh_for_test();
        g_debug_last_store_pc = 0x80020000u;
        if (road == Road::interpreted) {
            const uint32_t v = c.width == 4 ? c.value : c.value & ((1u << (8u * c.width)) - 1u);
            if (!psx_store_plain_quiet(c.address, v, c.width)) {
                if (c.width == 4) psx_write_word(c.address, v);
                else if (c.width == 2) psx_write_half(c.address, v);
                else psx_write_byte(c.address, v);
            }
        } else if (guest) {
            if (c.width == 4) psx_guest_store_word(c.address, c.value);
            else if (c.width == 2) psx_guest_store_half(c.address, c.value & 0xFFFFu);
            else psx_guest_store_byte(c.address, c.value & 0xFFu);
        } else {
            // What a translated store counts before it reaches the bus.
            (&g_psx_direct_memory_stats.store_helper_ram)[psx_mem_region(c.address)]++;
            if (c.width == 4) psx_write_word(c.address, c.value);
            else if (c.width == 2) psx_write_half(c.address, c.value & 0xFFFFu);
            else psx_write_byte(c.address, c.value & 0xFFu);
        }
        After a;
        a.ram_hash = ram_digest();
        std::memcpy(&a.probe, ram + 0x123450u, 4);
        a.scratch.assign(scratchpad, scratchpad + sizeof scratchpad);
        a.widths = g_psx_memory_width_stats;
        a.direct = g_psx_direct_memory_stats;
        a.stores = g_guest_store_count;
        a.watched_seq = g_d44_seq;
        a.kseg2 = g_kseg2_ignored_writes;
        a.code_gen = g_dirty_ram_code_gen;
        std::copy(dirty_ram_bitmap, dirty_ram_bitmap + 64, a.dirty.begin());
        std::copy(g_dirty_ram_exec_page_bitmap, g_dirty_ram_exec_page_bitmap + 64, a.exec.begin());
        std::copy(text_modified_bitmap, text_modified_bitmap + 64, a.text_modified.begin());
        a.overlay_gens = overlay_watch_pagegen_sum64(0, 0x200000u);
        psx_kernel_bless_stats(a.bless.data());
        a.cache_ctrl_word = cache_ctrl;
        a.traced = g_traced;
        psx_set_write_trace(nullptr);
        g_psx_track_last_store = 0;
        psx_watch_refresh_for_test();
        ctx.cop0[PSX_COP0_SR] = 0;
        return a;
    }
};

TEST_F(GuestStore, LeavesWhatTheBusStoreLeaves) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const After bus = run(c, false);
        const After guest = run(c, true);
        After interpreted = run(c, Road::interpreted);
        // What a translated store counts, which the bus road adds for the
        // comparison with translated code.
        (&interpreted.direct.store_helper_ram)[psx_mem_region(c.address)]++;
        EXPECT_EQ(bus.ram_hash, interpreted.ram_hash) << "RAM, interpreted";
        EXPECT_EQ(std::memcmp(&bus.widths, &interpreted.widths, sizeof bus.widths), 0) << "widths, interpreted";
        EXPECT_EQ(std::memcmp(&bus.direct, &interpreted.direct, sizeof bus.direct), 0) << "direct, interpreted";
        EXPECT_EQ(bus.stores, interpreted.stores);
        EXPECT_EQ(bus.watched_seq, interpreted.watched_seq);
        EXPECT_EQ(bus.code_gen, interpreted.code_gen);
        EXPECT_EQ(bus.dirty, interpreted.dirty);
        EXPECT_EQ(bus.exec, interpreted.exec);
        EXPECT_EQ(bus.text_modified, interpreted.text_modified);
        EXPECT_EQ(bus.overlay_gens, interpreted.overlay_gens);
        EXPECT_EQ(bus.bless, interpreted.bless);
        EXPECT_TRUE(bus.traced == interpreted.traced) << "write trace calls, interpreted";
        EXPECT_GT(bus.stores + bus.kseg2 + (bus.cache_ctrl_word != 0), 0u) << "the store reached the bus";
        EXPECT_EQ(bus.ram_hash, guest.ram_hash) << "RAM";
        EXPECT_TRUE(bus.scratch == guest.scratch) << "scratchpad";
        EXPECT_EQ(std::memcmp(&bus.widths, &guest.widths, sizeof bus.widths), 0) << "access counts by width";
        EXPECT_EQ(std::memcmp(&bus.direct, &guest.direct, sizeof bus.direct), 0) << "direct access counts";
        EXPECT_EQ(bus.stores, guest.stores);
        EXPECT_EQ(bus.watched_seq, guest.watched_seq);
        EXPECT_EQ(bus.kseg2, guest.kseg2);
        EXPECT_EQ(bus.code_gen, guest.code_gen);
        EXPECT_EQ(bus.dirty, guest.dirty);
        EXPECT_EQ(bus.exec, guest.exec) << "pages run by the interpreter";
        EXPECT_EQ(bus.text_modified, guest.text_modified) << "text image pages modified";
        EXPECT_EQ(bus.overlay_gens, guest.overlay_gens) << "overlay page generations";
        EXPECT_EQ(bus.bless, guest.bless);
        EXPECT_EQ(bus.cache_ctrl_word, guest.cache_ctrl_word);
        EXPECT_TRUE(bus.traced == guest.traced) << "write trace calls";
    }
}

// The cases reach what they name: the plain store writes, the store rules
// see the watched word, a kernel page and the text image are marked, the
// write trace and the isolation hold the store back from RAM.
TEST_F(GuestStore, CasesReachWhatTheyName) {
    EXPECT_EQ(run(kCases[0], true).probe, 0xA1B2C3D4u);
    EXPECT_EQ(run(kCases[7], true).watched_seq, 1u);
    const After kernel = run(kCases[8], true);
    EXPECT_NE(kernel.dirty[0] & (1u << 2), 0u) << "the kernel page (page 2) is marked";
    const After traced = run(kCases[16], true);
    ASSERT_EQ(traced.traced.size(), 1u);
    EXPECT_EQ(traced.traced[0].old_value, 0x11223344u);
    const After isolated = run(kCases[18], true);
    EXPECT_EQ(isolated.probe, 0x11223344u) << "an isolated store does not reach RAM";
    // Both store roads, each of which tests the page first.
    ASSERT_NE((tp_code_word(TP_MAIN + 0x10u) >> 8) & 0xFFu, kCases[25].value) << "the case changes the image";
    for (const bool guest : {false, true}) {
        SCOPED_TRACE(guest ? "translated store" : "bus store");
        EXPECT_EQ(run(kCases[20], guest).exec[0x123450u >> 17] & (1u << ((0x123450u >> 12) & 31)), 0u)
            << "a store into a page the interpreter ran forgets the page's code";
        EXPECT_EQ(run(kCases[22], guest).overlay_gens, 1u) << "a store into a watched overlay page moves its generation";
        const After text = run(kCases[25], guest);
        EXPECT_NE(text.text_modified[(TP_MAIN & 0x1FFFFFu) >> 17] & (1u << (((TP_MAIN + 0x11u) >> 12) & 31)), 0u)
            << "a changed byte of the text image marks its page";
    }
}

// Each writer of what the page test stands for keeps it: after each, the
// test agrees with its rules, and a store that the rules give work gets it.
TEST_F(GuestStore, ThePageTestFollowsItsRules) {
    reset_machine();
    g_psx_dispatch_fast = 1;
    psx_watch_refresh_for_test();
    EXPECT_TRUE(dirty_ram_store_rules_agree()) << "after the reset";
    psx_guest_store_word(0x80003000u, 1);
    EXPECT_NE(dirty_ram_bitmap[0] & (1u << 3), 0u) << "an unmarked kernel page is marked by its first store";
    EXPECT_TRUE(dirty_ram_store_rules_agree()) << "after a kernel page was marked";
    uint64_t bless[8];
    psx_kernel_bless_stats(bless);
    EXPECT_TRUE(dirty_ram_store_rules_agree()) << "after the kernel-body window was latched";

    // A restore that clears the marks makes the pages watched again.
    const uint32_t none[64] = {};
    dirty_ram_set_bitmap_words(none, 64);
    EXPECT_TRUE(dirty_ram_store_rules_agree()) << "after the marks were restored";
    psx_guest_store_word(0x80003004u, 2);
    EXPECT_NE(dirty_ram_bitmap[0] & (1u << 3), 0u) << "the restored page is marked again by its next store";
    dirty_ram_set_bitmap_words(none, 64);
    psx_write_word(0x80003008u, 3);
    EXPECT_NE(dirty_ram_bitmap[0] & (1u << 3), 0u) << "and by the bus's store";

    dirty_ram_mark_executable_range(0x4000u, 0x2000u);
    EXPECT_TRUE(dirty_ram_store_rules_agree()) << "after a range was marked executable";

    // A text image registered over other pages moves the watched pages.
    const uint8_t image[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    dirty_ram_register_text_image(0x150FFCu, image, sizeof image);
    EXPECT_TRUE(dirty_ram_store_rules_agree()) << "after a text image was registered";
    psx_guest_store_word(0x80151000u, 0x0D0C0B0Au);
    EXPECT_NE(text_modified_bitmap[0x151000u >> 17] & (1u << ((0x151000u >> 12) & 31)), 0u)
        << "a changed word in the image's second page marks it";
    psx_guest_store_word(0x80150FFCu, 0x04030201u);
    EXPECT_EQ(text_modified_bitmap[0x150000u >> 17] & (1u << ((0x150000u >> 12) & 31)), 0u)
        << "a word stored as the image holds it marks nothing";
}

}  // namespace
}  // namespace Tamarind::test
