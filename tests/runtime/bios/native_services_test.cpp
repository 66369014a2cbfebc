// The native kernel's services one by one on the kernel of a booted disc:
// heaps, the C library, threads, chains, events, console output, the
// program loader, the legacy pad buttons and the CD event blocks.
#include "runtime/boot/native_machine.h"

#include <cstring>
#include <vector>

#include "psx_cycles.h"
#include "runtime/bios/native_kernel_internal.h"
#include "runtime/cdrom/cdrom.h"
#include "runtime/dispatch/guest_calls.h"

namespace Tamarind::test {
namespace {

class NativeServices : public NativeKernel {
protected:
    static constexpr uint32_t kHeap = 0x80100000u;
    uint32_t malloc_(uint32_t n) { return v0_of(0xA0, 0x33, {n}); }
    void free_(uint32_t p) { v0_of(0xA0, 0x34, {p}); }
    uint32_t block_size(uint32_t p) { return word(p - 4); }
    uint32_t head() { return word(native_user_heap.head); }
};

TEST_F(NativeServices, UserHeapAllocatesMergesAndReallocates) {
    std::memset(ram + (kHeap & 0x1FFFFFu), 0xEE, 0x1000);
    v0_of(0xA0, 0x39, {kHeap, 0x1000});
    EXPECT_EQ(head(), kHeap);
    EXPECT_EQ(word(kHeap + 4), 0xFF8u);
    const uint32_t one = malloc_(1), none = malloc_(0);
    EXPECT_EQ(one, kHeap + 8);
    EXPECT_EQ(block_size(one), 16u);
    EXPECT_NE(none, 0u);
    EXPECT_EQ(block_size(none), 8u);
    // Freeing the middle one of three, then the first: one merged block.
    const uint32_t a = malloc_(24), b = malloc_(24), c = malloc_(24);
    free_(b);
    free_(a);
    EXPECT_EQ(head(), a - 8);
    EXPECT_EQ(word(a - 4), 64u);
    EXPECT_EQ(word(a - 8), c + 32 - 8);  // the next free block follows c
    // Growing into the free block that follows keeps the pointer.
    const uint32_t d = malloc_(24);
    EXPECT_EQ(d, a);
    EXPECT_EQ(v0_of(0xA0, 0x38, {d, 40}), d);
    EXPECT_EQ(block_size(d), 48u);
    // Growing past a used block moves the bytes.
    for (uint32_t i = 0; i < 40; i += 4) set_word(d + i, 0x1000 + i);
    const uint32_t e = v0_of(0xA0, 0x38, {d, 400});
    EXPECT_NE(e, d);
    for (uint32_t i = 0; i < 40; i += 4) EXPECT_EQ(word(e + i), 0x1000 + i);
    // calloc zeroes; a product of 2^32 or more gives nothing.
    const uint32_t z = v0_of(0xA0, 0x37, {4, 8});
    for (uint32_t i = 0; i < 32; i += 4) EXPECT_EQ(word(z + i), 0u);
    EXPECT_EQ(v0_of(0xA0, 0x37, {0x10000, 0x10000}), 0u);
    // A heap of 15 bytes is empty.
    v0_of(0xA0, 0x39, {kHeap, 15});
    EXPECT_EQ(malloc_(1), 0u);
}

// Growing into a following free block that it fills exactly takes that
// block out of the list; a freed block merges with the free block after it
// and into the free block that ends where it begins.
TEST_F(NativeServices, ReallocTakesAFollowingBlockWholeAndFreedNeighboursMerge) {
    v0_of(0xA0, 0x39, {kHeap, 0x1000});
    const uint32_t a = malloc_(24), b = malloc_(24), c = malloc_(24);
    const uint32_t rest = head();
    ASSERT_EQ(rest, c + 24);
    free_(b);
    ASSERT_EQ(head(), b - 8);
    EXPECT_EQ(v0_of(0xA0, 0x38, {a, 56}), a);
    EXPECT_EQ(block_size(a), 64u);
    EXPECT_EQ(head(), rest) << "the free block after a is gone from the list";
    // Freeing c next to the free rest merges forwards, and so does a, whose
    // block now ends where c's begins.
    const uint32_t rest_size = word(rest + 4);
    free_(c);
    EXPECT_EQ(head(), c - 8);
    EXPECT_EQ(word(c - 4), 32u + rest_size);
    free_(a);
    EXPECT_EQ(head(), a - 8);
    EXPECT_EQ(word(a - 4), 64u + 32u + rest_size) << "a's block, c's block and the rest are one";
    EXPECT_EQ(word(a - 8), native_user_heap.sentinel);
    // Backwards: the second of two neighbours freed joins the first.
    const uint32_t x = malloc_(24), y = malloc_(24);
    malloc_(24);
    const uint32_t after = head();
    free_(x);
    free_(y);
    EXPECT_EQ(head(), x - 8);
    EXPECT_EQ(word(x - 4), 64u);
    EXPECT_EQ(word(x - 8), after);
}

// The guest owns its heap's links: a free block that names itself as the
// next one must not keep a growing realloc walking the list. Reads of that
// link are counted, and after many of them the link is cut so that a walk
// that runs away still ends and the test can tell.
namespace looping_link {
PsxReadFn bus_read = nullptr;
uint32_t address = 0;
uint32_t reads = 0;
bool cut = false;
uint32_t read(uint32_t a) {
    if (a == address && ++reads > 10000 && !cut) {
        cut = true;
        const uint32_t sentinel = native_user_heap.sentinel;
        std::memcpy(ram + (a & 0x1FFFFCu), &sentinel, 4);
    }
    return bus_read(a);
}
}  // namespace looping_link

TEST_F(NativeServices, ReallocOverAFreeBlockLinkedToItselfEndsWithNothing) {
    v0_of(0xA0, 0x39, {kHeap, 0x1000});
    const uint32_t a = malloc_(24);
    malloc_(24);  // a used block after a: no room to grow in place
    const uint32_t rest = head();
    ASSERT_EQ(rest, kHeap + 64);
    set_word(rest, rest);
    looping_link::bus_read = ctx.read_word;
    looping_link::address = rest;
    looping_link::reads = 0;
    looping_link::cut = false;
    ctx.read_word = looping_link::read;
    const uint32_t grown = v0_of(0xA0, 0x38, {a, 40});
    ctx.read_word = looping_link::bus_read;
    EXPECT_FALSE(looping_link::cut) << "the walk went round the looping link";
    EXPECT_EQ(grown, 0u);
    EXPECT_EQ(block_size(a), 32u) << "the old block is kept";
}

TEST_F(NativeServices, CLibrary) {
    set_bytes(0x80100000u, "abcdef", 7);
    EXPECT_EQ(v0_of(0xA0, 0x1A, {0x80100100u, 0x80100000u, 3}), 0x80100100u);
    EXPECT_EQ(text(0x80100100u).substr(0, 3), "abc");
    set_bytes(0x80100200u, "xy\0\xEE\xEE\xEE", 6);
    v0_of(0xA0, 0x1A, {0x80100200u, 0x80100000u + 4, 6});  // "ef", then zeros to 6
    EXPECT_EQ(std::memcmp(ram + 0x100200, "ef\0\0\0\0", 6), 0);
    // memmove with the source below the destination.
    v0_of(0xA0, 0x2C, {0x80100001u, 0x80100000u, 5});
    EXPECT_EQ(std::memcmp(ram + 0x100000, "aabcde", 6), 0);
    EXPECT_EQ(v0_of(0xA0, 0x2E, {0x80100000u, 'c', 0}), 0u);
    EXPECT_EQ(v0_of(0xA0, 0x2E, {0x80100000u, 'c', 6}), 0x80100003u);
    EXPECT_EQ(v0_of(0xA0, 0x28, {0x80100000u, 0}), 0u);
    EXPECT_EQ(v0_of(0xA0, 0x18, {0x80100000u, 0x80100001u, 0}), 0u);
    EXPECT_EQ(static_cast<int32_t>(v0_of(0xA0, 0x17, {0x80100000u, 0x80100001u})), 'a' - 'b');
    EXPECT_EQ(v0_of(0xA0, 0x0E, {static_cast<uint32_t>(-7)}), 7u);
    v0_of(0xA0, 0x30, {1});
    EXPECT_EQ(v0_of(0xA0, 0x2F), 0x41C6u);
    EXPECT_EQ(v0_of(0xA0, 0x9D, {0}), 0x20260101u);
    EXPECT_EQ(v0_of(0xA0, 0x9D, {2}), 0xB0B0u);
    EXPECT_EQ(v0_of(0xB0, 0x51, {0x8140}), 0xBFC66000u);
    EXPECT_EQ(v0_of(0xB0, 0x51, {0x8141}), 0xBFC66000u + 30);
    EXPECT_EQ(v0_of(0xB0, 0x51, {0x84BF}), 0xFFFFFFFFu);
    EXPECT_EQ(v0_of(0xB0, 0x51, {0x889F}), 0xBFC66000u + 0x3D68);
    EXPECT_EQ(v0_of(0xB0, 0x56), 0x680u);
    EXPECT_EQ(v0_of(0xB0, 0x57), 0x500u);
}

// The C library's corners: signed counts that are not positive do nothing,
// a missing pointer compares equal, bytes compare unsigned, a count bounds
// strncmp and strncpy.
TEST_F(NativeServices, CLibraryCorners) {
    const uint32_t a = 0x80100000u, b = 0x80100100u;
    set_bytes(a, "\xFF" "abcX", 6);
    set_bytes(b, "\x01" "abcY", 6);
    EXPECT_EQ(v0_of(0xA0, 0x27, {a, b + 0x10, 0x80000000u}), a) << "bcopy of a negative count";
    EXPECT_EQ(word(b + 0x10), 0u);
    EXPECT_EQ(v0_of(0xA0, 0x28, {b, 0xFFFFFFFFu}), 0u) << "bzero of a negative count";
    EXPECT_EQ(v0_of(0xA0, 0x28, {0, 4}), 0u) << "bzero of no pointer";
    EXPECT_EQ(word(b) & 0xFFu, 1u);
    EXPECT_EQ(v0_of(0xA0, 0x29, {0, b, 4}), 0u);
    EXPECT_EQ(v0_of(0xA0, 0x2D, {a, 0, 4}), 0u);
    EXPECT_EQ(v0_of(0xA0, 0x2D, {a, b, 4}), 0xFEu) << "0xFF - 0x01, unsigned";
    EXPECT_EQ(v0_of(0xA0, 0x17, {a, b}), 0xFEu);
    EXPECT_EQ(v0_of(0xA0, 0x18, {a + 1, b + 1, 3}), 0u) << "the difference lies past n";
    EXPECT_EQ(static_cast<int32_t>(v0_of(0xA0, 0x18, {a + 1, b + 1, 4})), 'X' - 'Y');
    EXPECT_EQ(v0_of(0xA0, 0x0F, {0x80000000u}), 0x80000000u);
    EXPECT_EQ(v0_of(0xA0, 0x1A, {b + 0x20, a, 0}), b + 0x20);
    EXPECT_EQ(word(b + 0x20), 0u) << "strncpy of 0 bytes writes nothing";
    EXPECT_EQ(v0_of(0xA0, 0x19, {b + 0x20, a + 1}), b + 0x20);
    EXPECT_EQ(text(b + 0x20), "abcX");
}

// memcpy copies forwards whatever the overlap (a source just below the
// destination repeats its first word); memmove keeps the source's bytes.
TEST_F(NativeServices, MemcpyCopiesForwardsAndMemmoveKeepsTheSource) {
    const uint32_t a = 0x80100000u;
    for (uint32_t fn : {0x2Au, 0x2Cu}) {
        set_word(a, 0x11111111u);
        set_word(a + 4, 0x22222222u);
        set_word(a + 8, 0x33333333u);
        EXPECT_EQ(v0_of(0xA0, fn, {a + 4, a, 8}), a + 4);
        EXPECT_EQ(word(a + 4), 0x11111111u) << fn;
        EXPECT_EQ(word(a + 8), fn == 0x2A ? 0x11111111u : 0x22222222u) << fn;
    }
}

// A guest string with no NUL anywhere in RAM: the scans stop after one RAM's
// worth of bytes instead of walking the bus through its mirrors.
TEST_F(NativeServices, StringsWithoutANulStopAfterOneRamOfBytes) {
    std::memset(ram, 'A', g_psx_ram_size);
    ctx.gpr[PSX_REG_A0] = 0x80000000u;
    ASSERT_EQ(psx_native_bios_service(&ctx, 0xA0, 0x1B), 1);  // strlen
    EXPECT_EQ(ctx.gpr[PSX_REG_V0], g_psx_ram_size);
    ctx.gpr[PSX_REG_A0] = 0x80000000u;
    ctx.gpr[PSX_REG_A1] = 0x80000010u;
    ctx.gpr[PSX_REG_V0] = 0xDEADBEEFu;
    ASSERT_EQ(psx_native_bios_service(&ctx, 0xA0, 0x17), 1);  // strcmp of two equal runs
    EXPECT_EQ(ctx.gpr[PSX_REG_V0], 0u);
}

TEST_F(NativeServices, JumpBuffer) {
    const uint32_t buf = 0x80100000u;
    for (int r = 16; r <= 23; ++r) ctx.gpr[r] = 0x100u + r;
    ctx.gpr[PSX_REG_GP] = 0x8001F000u;
    ctx.gpr[PSX_REG_SP] = 0x801FFE00u;
    ctx.gpr[PSX_REG_FP] = 0x801FFE10u;
    EXPECT_EQ(v0_of(0xA0, 0x13, {buf}), 0u);
    EXPECT_EQ(word(buf), kReturn);
    for (int r = 16; r <= 23; ++r) ctx.gpr[r] = 0;
    ctx.gpr[PSX_REG_SP] = ctx.gpr[PSX_REG_RA] = 0;
    ctx.gpr[PSX_REG_A0] = buf;
    ctx.gpr[PSX_REG_A1] = 5;
    EXPECT_EQ(psx_native_bios_service(&ctx, 0xA0, 0x14), 2);
    EXPECT_EQ(ctx.pc, kReturn);
    EXPECT_EQ(ctx.gpr[PSX_REG_V0], 5u);
    EXPECT_EQ(ctx.gpr[PSX_REG_SP], 0x801FFE00u);
    EXPECT_EQ(ctx.gpr[PSX_REG_FP], 0x801FFE10u);
    EXPECT_EQ(ctx.gpr[PSX_REG_GP], 0x8001F000u);
    for (int r = 16; r <= 23; ++r) EXPECT_EQ(ctx.gpr[r], 0x100u + r);
}

// The timer and vertical-blank set-up pushes its four nodes in order onto
// the chain, masks the vertical blank and the three counters' interrupts,
// stops the counters and sets their auto-clear words; the default handler
// set-up clears the eleven auto-acknowledge words.
TEST_F(NativeServices, TheBuiltInHandlerSetUpsChainTheirNodesAndResetTheirWords) {
    const uint32_t table = word(0x100), chain3 = table + 8 * 3;
    set_word(chain3, 0x80100000u);
    psx_write_word(0x1F801074u, 0x7FFu);
    psx_write_half(0x1F801108u, 0x1234u);  // counter 0's target
    for (uint32_t w = 0xB008; w <= 0xB014; w += 4) set_word(w, 0);
    EXPECT_EQ(v0_of(0xC0, 0x00, {3}), 0u);
    EXPECT_EQ(word(chain3), 0xB530u);
    EXPECT_EQ(word(0xB530), 0xB520u);
    EXPECT_EQ(word(0xB520), 0xB510u);
    EXPECT_EQ(word(0xB510), 0xB500u);
    EXPECT_EQ(word(0xB500), 0x80100000u);
    EXPECT_EQ(psx_read_word(0x1F801074u) & 0x7FFu, 0x7FFu & 0xFFFFFF8Eu);
    EXPECT_EQ(psx_read_half(0x1F801108u), 0u);
    for (uint32_t w = 0xB008; w <= 0xB014; w += 4) EXPECT_EQ(word(w), 1u) << std::hex << w;
    for (uint32_t w = 0xB01C; w <= 0xB044; w += 4) set_word(w, 7);
    set_word(0xB048, 7);
    EXPECT_EQ(v0_of(0xC0, 0x0C, {2}), 0u);
    EXPECT_EQ(word(table + 16), 0xB540u);
    for (uint32_t w = 0xB01C; w <= 0xB044; w += 4) EXPECT_EQ(word(w), 0u) << std::hex << w;
    EXPECT_EQ(word(0xB048), 7u) << "the word after the eleven stays";
}

// The system information table, every index it names and the zero of the
// others.
TEST_F(NativeServices, SystemInformationByIndex) {
    ctx.cop0[15] = 0x00000002u;
    set_word(0x60, 2048);
    const struct {
        uint32_t index, value;
    } cases[] = {{0, 0x20260101u}, {1, 3},       {2, 0xB0B0u}, {3, 2},  {4, 0}, {5, 2048u << 10}, {6, 0},
                 {7, 0x400},       {8, 0},       {9, 0x200},   {10, 0}, {14, 1}, {15, 0}, {0xFFFFFFFFu, 0}};
    for (const auto& c : cases) EXPECT_EQ(v0_of(0xA0, 0x9D, {c.index}), c.value) << c.index;
}

// FlushCache leaves the cache control word as the kernel sets it.
TEST_F(NativeServices, FlushCacheSetsTheCacheControlWord) {
    cache_ctrl = 0x804u;
    call(0xA0, 0x44);
    EXPECT_EQ(cache_ctrl, 0x1E988u);
}

// The kernel variables the services set: the custom exit buffer, the pad
// acknowledge flag (its previous value answered), a counter's auto-clear
// word (its previous value answered) and an interrupt's auto-acknowledge
// word; srand and the calls that keep v0 leave it alone.
TEST_F(NativeServices, KernelVariablesAreSetWhereTheServicesKeepThem) {
    const auto kept = [&](uint32_t vector, uint32_t fn, std::initializer_list<uint32_t> args) {
        ctx.gpr[PSX_REG_V0] = 0xDEADBEEFu;
        return v0_of(vector, fn, args);
    };
    EXPECT_EQ(kept(0xB0, 0x19, {0x80123450u}), 0xDEADBEEFu);
    EXPECT_EQ(word(0xB000), 0x80123450u);
    EXPECT_EQ(kept(0xB0, 0x18, {}), 0xDEADBEEFu);
    EXPECT_EQ(word(0xB000), 0u);
    set_word(0xB004, 5);
    EXPECT_EQ(v0_of(0xB0, 0x5B, {1}), 5u);
    EXPECT_EQ(word(0xB004), 1u);
    set_word(0xB014, 9);
    EXPECT_EQ(v0_of(0xC0, 0x0A, {3, 4}), 9u);
    EXPECT_EQ(word(0xB014), 4u);
    EXPECT_EQ(kept(0xC0, 0x0D, {10, 6}), 0xDEADBEEFu);
    EXPECT_EQ(word(0xB01C + 40), 6u);
    EXPECT_EQ(kept(0xA0, 0x30, {77}), 0xDEADBEEFu);
    EXPECT_EQ(word(0xB050), 77u);
}

// Changing to the thread that runs is answered 1 and charged, with no
// system call: the context stays.
TEST_F(NativeServices, ChangingToTheRunningThreadKeepsTheContext) {
    const uint32_t base = word(0x110), current = word(word(0x108) & 0x1FFFFFu);
    ASSERT_NE(base, 0u);
    const uint32_t index = (current - base) / 192;
    ASSERT_EQ(word(base + 192 * index), 0x4000u) << "the running thread's block is in use";
    ctx.gpr[PSX_REG_A0] = 0xFF000000u | index;
    ctx.gpr[PSX_REG_SP] = 0x801FFE00u;
    ctx.pc = 0;
    const uint64_t before = psx_get_cycle_count();
    EXPECT_EQ(psx_native_bios_service(&ctx, 0xB0, 0x10), 1);
    EXPECT_EQ(ctx.gpr[PSX_REG_V0], 1u);
    EXPECT_EQ(psx_get_cycle_count() - before, 36u);
    EXPECT_EQ(ctx.gpr[PSX_REG_SP], 0x801FFE00u);
    EXPECT_EQ(ctx.pc, 0u);
}

// The arguments the kernel refuses make the whole call unavailable (the
// caller stops the run): a priority above 3, a counter above 3, an
// interrupt above 10, an unusable priority or thread table, a bad chain
// node, a number that is no service here, another vector.
TEST_F(NativeServices, RefusedArgumentsMakeTheCallUnavailable) {
    const uint32_t priority_table = word(0x100), tcb_size = word(0x114);
    const struct {
        const char* what;
        uint32_t vector, fn;
        std::vector<uint32_t> args;
        uint32_t priority_table, tcb_size;
    } cases[] = {
        {"EnqueueTimerAndVblankIrqs priority 4", 0xC0, 0x00, {4}, priority_table, tcb_size},
        {"EnqueueSyscallHandler priority 4", 0xC0, 0x01, {4}, priority_table, tcb_size},
        {"InitDefInt without a priority table", 0xC0, 0x0C, {0}, 0, tcb_size},
        {"SysEnqIntRP priority 4", 0xC0, 0x02, {4, 0x80100000u}, priority_table, tcb_size},
        {"SysEnqIntRP node 0", 0xC0, 0x02, {1, 0}, priority_table, tcb_size},
        {"SysEnqIntRP unaligned node", 0xC0, 0x02, {1, 0x80100002u}, priority_table, tcb_size},
        {"SysDeqIntRP node outside RAM", 0xC0, 0x03, {1, 0x1F800000u}, priority_table, tcb_size},
        {"ChangeClearRCnt counter 4", 0xC0, 0x0A, {4, 0}, priority_table, tcb_size},
        {"SetIrqAutoAck interrupt 11", 0xC0, 0x0D, {11, 0}, priority_table, tcb_size},
        {"OpenThread, table size not of whole blocks", 0xB0, 0x0E, {0x80010000u, 0, 0}, priority_table, 100},
        {"get free thread slot without a table", 0xC0, 0x05, {}, priority_table, 0},
        {"A0 0x10, no service", 0xA0, 0x10, {}, priority_table, tcb_size},
        {"A0 0x45, no service", 0xA0, 0x45, {}, priority_table, tcb_size},
        {"B0 0x11, no service", 0xB0, 0x11, {}, priority_table, tcb_size},
        {"C0 0x1F, no service", 0xC0, 0x1F, {}, priority_table, tcb_size},
        {"vector D0", 0xD0, 0x00, {}, priority_table, tcb_size},
    };
    for (const auto& c : cases) {
        set_word(0x100, c.priority_table);
        set_word(0x114, c.tcb_size);
        int i = 0;
        for (uint32_t a : c.args) ctx.gpr[PSX_REG_A0 + i++] = a;
        ctx.gpr[PSX_REG_RA] = kReturn;
        const uint64_t before = psx_get_cycle_count();
        EXPECT_EQ(psx_native_bios_service(&ctx, c.vector, c.fn), 0) << c.what;
        EXPECT_EQ(psx_get_cycle_count(), before) << c.what;
    }
    set_word(0x100, priority_table);
    set_word(0x114, tcb_size);
    // A chain whose second node lies outside RAM stops the removal walk.
    const uint32_t chain1 = priority_table + 8, node = 0x80100000u;
    set_word(chain1, node);
    set_word(node, 0x1F800000u);
    ctx.gpr[PSX_REG_A0] = 1;
    ctx.gpr[PSX_REG_A1] = 0x80100100u;
    EXPECT_EQ(psx_native_bios_service(&ctx, 0xC0, 0x03), 0);
}

// Each service charges its fixed cycles; a thread change that is refused
// charges none.
TEST_F(NativeServices, EachServiceChargesItsCycles) {
    v0_of(0xA0, 0x39, {kHeap, 0x1000});
    v0_of(0xC0, 0x08, {kHeap + 0x2000, 0x1000});
    set_bytes(0x80100000u + 0x3000, "abc", 4);
    const uint32_t s = 0x80103000u;
    const struct {
        uint32_t vector, fn;
        std::vector<uint32_t> args;
        uint64_t cycles;
    } cases[] = {
        {0xA0, 0x0E, {5}, 24},          {0xA0, 0x13, {s + 0x100}, 36},     {0xA0, 0x17, {s, s}, 24},
        {0xA0, 0x1B, {s}, 24},          {0xA0, 0x2B, {s + 0x200, 0, 8}, 24}, {0xA0, 0x2F, {}, 24},
        {0xA0, 0x30, {1}, 24},          {0xA0, 0x33, {8}, 24},            {0xA0, 0x34, {0}, 32},
        {0xA0, 0x37, {1, 8}, 24},       {0xA0, 0x38, {0, 8}, 24},         {0xA0, 0x44, {}, 40},
        {0xA0, 0x9D, {0}, 24},          {0xB0, 0x00, {8}, 32},            {0xB0, 0x01, {0}, 32},
        {0xB0, 0x0E, {0x80010000u, 0, 0}, 36}, {0xB0, 0x10, {0xFF00FFFFu}, 0}, {0xB0, 0x18, {}, 24},
        {0xB0, 0x51, {0x8140}, 64},     {0xB0, 0x56, {}, 24},             {0xB0, 0x5B, {0}, 24},
        {0xC0, 0x05, {}, 36},           {0xC0, 0x0A, {1, 0}, 24},         {0xC0, 0x0D, {1, 0}, 24},
    };
    for (const auto& c : cases) {
        int i = 0;
        for (uint32_t a : c.args) ctx.gpr[PSX_REG_A0 + i++] = a;
        ctx.gpr[PSX_REG_RA] = kReturn;
        const uint64_t before = psx_get_cycle_count();
        EXPECT_EQ(psx_native_bios_service(&ctx, c.vector, c.fn), 1) << std::hex << c.vector << ":" << c.fn;
        EXPECT_EQ(psx_get_cycle_count() - before, c.cycles) << std::hex << c.vector << ":" << c.fn;
    }
}

// The ROM font's two code ranges end where their tables end; a code takes
// the last row that starts at or before it.
TEST_F(NativeServices, FontAddressesAtTheEdgesOfTheirTables) {
    const struct {
        uint32_t code, address;
    } cases[] = {
        {0x813F, 0xFFFFFFFFu}, {0x8140, 0xBFC66000u},          {0x81AC, 0xBFC66000u + 0x762 + 44 * 30},
        {0x84BE, 0xBFC66000u + 0x39A8 + 31 * 30},            {0x84BF, 0xFFFFFFFFu},
        {0x889E, 0xFFFFFFFFu}, {0x9872, 0xBFC66000u + 0x18B64 + 0x72 * 30}, {0x9873, 0xFFFFFFFFu},
        {0x18140, 0xFFFFFFFFu},
    };
    for (const auto& c : cases) EXPECT_EQ(v0_of(0xB0, 0x51, {c.code}), c.address) << std::hex << c.code;
}

// The heap keeps to its bounds and its links whatever it is handed: an
// unaligned start is rounded up, sizes past the limit, pointers outside the
// heap, unaligned ones, a block freed twice and a link that goes back
// change nothing and allocate nothing.
TEST_F(NativeServices, TheHeapRefusesWhatItWasNotGiven) {
    v0_of(0xA0, 0x39, {kHeap + 3, 0x100});
    EXPECT_EQ(word(native_user_heap.start), kHeap + 8);
    EXPECT_EQ(word(native_user_heap.end), kHeap + 8 + 0xF0);
    EXPECT_EQ(head(), kHeap + 8);
    EXPECT_EQ(word(kHeap + 12), 0xF0u);
    EXPECT_EQ(malloc_(0xFFFFFFF1u), 0u);
    EXPECT_EQ(malloc_(0xFFFFFFF0u), 0u);
    const uint32_t a = malloc_(16), b = malloc_(16);
    ASSERT_EQ(a, kHeap + 16);
    ASSERT_EQ(b, kHeap + 40);
    const uint32_t free_head = head(), free_size = word(head() + 4);
    free_(a + 4);          // not a block's pointer
    free_(0x80180000u);    // outside the heap
    free_(kHeap + 0x200);  // past its end
    EXPECT_EQ(head(), free_head);
    EXPECT_EQ(word(free_head + 4), free_size);
    free_(a);
    EXPECT_EQ(head(), a - 8);
    free_(a);  // twice
    EXPECT_EQ(head(), a - 8);
    EXPECT_EQ(word(a - 4), 24u);
    EXPECT_EQ(word(a - 8), free_head);
    // Shrinking gives the tail back, merged with the free block after it.
    const uint32_t c = v0_of(0xA0, 0x38, {b, 1});
    EXPECT_EQ(c, b);
    EXPECT_EQ(block_size(b), 16u);
    EXPECT_EQ(word(a - 8), b - 8 + 16) << "the tail follows the first free block";
    EXPECT_EQ(word(b - 8 + 16 + 4), 8u + free_size);
    // A free block whose link goes back: nothing is allocated.
    set_word(b - 8 + 16, a - 8);
    EXPECT_EQ(malloc_(0x80), 0u);
}

// The stack pointer the devices see when the cycles a service charges
// bring their next service: a root-counter double that is due at once.
struct ChargeWatch {
    static inline const CPUState* cpu = nullptr;
    static inline uint32_t due = 0, sp_seen = 0, at_buffer = 0;
    static void advance(uint32_t n) {
        if (cpu && cpu->gpr[PSX_REG_SP] == 0x801FFE00u) at_buffer += n;
        if (due == 0) return;
        if (n >= due) {
            due = 0;
            sp_seen = cpu->gpr[PSX_REG_SP];
        } else {
            due -= n;
        }
    }
    static uint32_t to_irq(uint32_t) { return due ? due : 0xFFFFFFFFu; }
};

// The jump's cycles are charged once its registers are back, as every
// service charges after its work: the devices served by that charge see
// the context the jump made.
TEST_F(NativeServices, TheJumpIsChargedAfterItsRegistersAreBack) {
    const uint32_t buf = 0x80100000u;
    ctx.gpr[PSX_REG_SP] = 0x801FFE00u;
    v0_of(0xA0, 0x13, {buf});
    ctx.gpr[PSX_REG_SP] = 0x801F0000u;
    install_timers_double<ChargeWatch::advance, ChargeWatch::to_irq>();
    ChargeWatch::cpu = &ctx;
    ChargeWatch::sp_seen = 0;
    ChargeWatch::due = 1;
    psx_devices_recompute_deadline();
    ctx.gpr[PSX_REG_A0] = buf;
    ctx.gpr[PSX_REG_A1] = 5;
    EXPECT_EQ(psx_native_bios_service(&ctx, 0xA0, 0x14), 2);
    ChargeWatch::due = 0;
    install_devices(machine_devices());
    EXPECT_EQ(ChargeWatch::sp_seen, 0x801FFE00u);
    EXPECT_EQ(ctx.gpr[PSX_REG_SP], 0x801FFE00u);
}

// The exception's custom exit runs the kernel's long jump as the service
// does: its cycles are charged once the jump buffer's registers are back.
TEST_F(NativeServices, TheCustomExceptionExitChargesTheJumpAfterItsRegistersAreBack) {
    const uint32_t buf = 0x80100000u;
    ctx.gpr[PSX_REG_SP] = 0x801FFE00u;
    ctx.gpr[PSX_REG_RA] = 0x80010040u;
    v0_of(0xA0, 0x13, {buf});
    // The jump lands on "jr zero", which ends the run the exception resumes.
    set_word(buf, 0x80010100u);
    set_word(0x80010100u, 0x00000008u);
    set_word(0x80010104u, 0);
    v0_of(0xB0, 0x19, {buf});
    ASSERT_EQ(word(0xB000), buf) << "the custom exit is set";
    // No handler on any chain: the exit is all the exception does.
    const uint32_t table = word(0x100);
    ASSERT_NE(table, 0u);
    for (uint32_t p = 0; p < 4; ++p) set_word(table + 8 * p, 0);
    ctx.write_word(0x1F801074u, 0x20u);
    ctx.write_word(0x1F801070u, 0u);
    psx_irq_raise(5, 0);
    ctx.cop0[PSX_COP0_SR] = 0x401u;
    ctx.gpr[PSX_REG_SP] = 0x801F0000u;
    ctx.pc = 0x80010000u;
    install_timers_double<ChargeWatch::advance, ChargeWatch::to_irq>();
    ChargeWatch::cpu = &ctx;
    ChargeWatch::sp_seen = 0;
    ChargeWatch::due = 1;
    ChargeWatch::at_buffer = 0;
    psx_devices_recompute_deadline();
    psx_check_interrupts_at(&ctx, 0x80010000u);
    ChargeWatch::due = 0;
    install_devices(machine_devices());
    EXPECT_EQ(ctx.gpr[PSX_REG_SP], 0x801FFE00u) << "the jump buffer's context";
    EXPECT_EQ(ctx.gpr[PSX_REG_V0], 1u);
    EXPECT_GE(ChargeWatch::at_buffer, 36u) << "the jump's cycles, with its registers back";
}

TEST_F(NativeServices, ThreadsAndChains) {
    EXPECT_EQ(v0_of(0xC0, 0x05), 1u);
    EXPECT_EQ(v0_of(0xB0, 0x0E, {0x80010000u, 0x801F0000u, 0x8001F000u}), 0xFF000001u);
    EXPECT_EQ(word(0xE024 + 192 + 8 + 4 * PSX_REG_SP), 0x801F0000u);
    EXPECT_EQ(word(0xE024 + 192 + PSX_TCB_RESUME_PC), 0x80010000u);
    v0_of(0xB0, 0x0E, {0x80010000u, 0, 0});
    v0_of(0xB0, 0x0E, {0x80010000u, 0, 0});
    EXPECT_EQ(v0_of(0xB0, 0x0E, {0x80010000u, 0, 0}), 0xFFFFFFFFu);
    EXPECT_EQ(v0_of(0xB0, 0x0F, {0xFF000003u}), 1u);
    EXPECT_EQ(v0_of(0xB0, 0x10, {0xFF000003u}), 0u);  // a free block: no switch
    ctx.gpr[PSX_REG_A0] = 4;
    EXPECT_EQ(psx_native_bios_service(&ctx, 0xB0, 0x0F), 0);  // beyond the table
    // A node that is not chained is not found and the chain stays.
    const uint32_t node = 0x80100000u, chain2 = 0xE000 + 16;
    set_word(chain2, 0);
    EXPECT_EQ(v0_of(0xC0, 0x03, {2, node}), 0u);
    EXPECT_EQ(v0_of(0xC0, 0x02, {2, node}), 0u);
    EXPECT_EQ(word(chain2), node);
    EXPECT_EQ(v0_of(0xC0, 0x03, {0, node}), 0u);
    EXPECT_EQ(word(0xE000), 0xB550u);
    EXPECT_EQ(v0_of(0xC0, 0x03, {2, node}), node);
    EXPECT_EQ(word(chain2), 0u);
    EXPECT_EQ(v0_of(0xC0, 0x0A, {2, 0}), 1u);
    EXPECT_EQ(word(0xB010), 0u);
}

TEST_F(NativeServices, EventsAreMarkedOrCallTheirHandler) {
    counting_function(0x80100000u, 0);
    const uint32_t marked = v0_of(0xB0, 0x08, {0xF4000100u, 1, 0x2000, 0});
    const uint32_t called = v0_of(0xB0, 0x08, {0xF4000100u, 1, 0x1000, 0x80100000u});
    EXPECT_EQ(marked, 0xF1000005u);  // the boot's CD blocks come first
    v0_of(0xB0, 0x0C, {marked});
    v0_of(0xB0, 0x0C, {called});
    EXPECT_EQ(v0_of(0xB0, 0x07, {0xF4000100u, 1}), 0u);
    EXPECT_EQ(word(0x80100100u), 1u);
    EXPECT_EQ(ctx.pc, kReturn);
    EXPECT_EQ(v0_of(0xB0, 0x0B, {marked}), 1u);
    EXPECT_EQ(v0_of(0xB0, 0x0B, {marked}), 0u);
    // Undelivered events become enabled again.
    v0_of(0xB0, 0x07, {0xF4000100u, 1});
    v0_of(0xB0, 0x20, {0xF4000100u, 1});
    EXPECT_EQ(v0_of(0xB0, 0x0B, {marked}), 0u);
    // Waiting on a disabled event returns at once.
    v0_of(0xB0, 0x0D, {marked});
    EXPECT_EQ(v0_of(0xB0, 0x0A, {marked}), 0u);
    EXPECT_EQ(ctx.pc, kReturn);
    // A full table: every free block taken, then the refusal.
    while (v0_of(0xB0, 0x08, {0xF4000200u, 1, 0x2000, 0}) != 0xFFFFFFFFu) {
    }
    const uint64_t before = psx_get_cycle_count();
    EXPECT_EQ(v0_of(0xB0, 0x08, {0xF4000200u, 1, 0x2000, 0}), 0xFFFFFFFFu);
    EXPECT_EQ(psx_get_cycle_count() - before, 40u + 6u * 16u);
}

// The native kernel delivers with the caller's return address whatever it
// is: a zero return address is no reason to refuse the delivery (only the
// BIOS-assisted mode, which may have neither return address, declines).
TEST_F(NativeServices, DeliveryWithAZeroReturnAddressIsStillServed) {
    const uint32_t marked = v0_of(0xB0, 0x08, {0xF4000300u, 1, 0x2000, 0});
    v0_of(0xB0, 0x0C, {marked});
    ctx.gpr[PSX_REG_A0] = 0xF4000300u;
    ctx.gpr[PSX_REG_A1] = 1;
    ctx.gpr[PSX_REG_RA] = 0;
    ctx.gpr[PSX_REG_V0] = 0xDEADBEEFu;
    EXPECT_EQ(hle_service_b0(&ctx, 0x07), 1);
    EXPECT_EQ(ctx.gpr[PSX_REG_V0], 0u);
    EXPECT_EQ(v0_of(0xB0, 0x0B, {marked}), 1u) << "the block was delivered";
}

// The built-in interrupt handlers' first functions: the vertical blank's
// counter handler delivers its counter event only while the blank is
// pending, and the interrupt-event handler delivers timer 2 under timer 1's
// class, acknowledging the bit when its auto-acknowledge word is set.
TEST_F(NativeServices, BuiltInHandlersDeliverTheirEventsWhilePending) {
    auto enabled_block = [&](uint32_t cls, uint32_t kind) {
        const uint32_t h = v0_of(0xB0, 0x08, {cls, kind, 0x2000, 0});
        v0_of(0xB0, 0x0C, {h});
        return h;
    };
    const uint32_t vblank = enabled_block(0xF2000003u, 2);
    const uint32_t timer2 = enabled_block(0xF0000006u, 0x1000);
    const uint32_t timer2_own_class = enabled_block(0xF0000007u, 0x1000);
    ctx.write_word(0x1F801074u, 0x41u);  // vertical blank and timer 2
    ctx.write_word(0x1F801070u, 0u);

    EXPECT_EQ(native_builtin_irq_call(&ctx, 3, 1), 0u) << "nothing pending";
    EXPECT_EQ(v0_of(0xB0, 0x0B, {vblank}), 0u);

    psx_irq_raise(0, 0);
    psx_irq_raise(6, 0);
    EXPECT_EQ(native_builtin_irq_call(&ctx, 3, 1), 1u);
    EXPECT_EQ(v0_of(0xB0, 0x0B, {vblank}), 1u);

    set_word(0xB01Cu + 4u * 6u, 1);
    set_word(0xB01Cu, 0);
    EXPECT_EQ(native_builtin_irq_call(&ctx, 4, 1), 0u);
    EXPECT_EQ(v0_of(0xB0, 0x0B, {timer2}), 1u);
    EXPECT_EQ(v0_of(0xB0, 0x0B, {timer2_own_class}), 0u);
    EXPECT_EQ(psx_irq_read_istat() & 0x41u, 0x01u) << "only timer 2 is acknowledged";
}

TEST_F(NativeServices, LoaderStartsAProgramFromTheDisc) {
    set_bytes(0x80100000u, "cdrom:\\TEST_000.01;1", 21);
    ctx.gpr[PSX_REG_A0] = 0x80100000u;
    ctx.gpr[PSX_REG_A1] = 0x801FFF00u;
    ctx.gpr[PSX_REG_A2] = 0;
    std::memset(ram + 0x10000, 0, 0x1000);
    EXPECT_EQ(psx_native_bios_service(&ctx, 0xA0, 0x51), 2);
    const NativeBootDisc& disc = native_boot_disc("hello");
    EXPECT_EQ(ctx.pc, disc.program.entry);
    EXPECT_EQ(ctx.gpr[PSX_REG_SP], 0x801FFF00u);
    EXPECT_EQ(ctx.gpr[PSX_REG_FP], 0x801FFF00u);
    EXPECT_EQ(ctx.gpr[PSX_REG_A0], 1u);
    EXPECT_EQ(ctx.gpr[PSX_REG_A1], 0u);
    EXPECT_EQ(ctx.gpr[PSX_REG_RA], 0x8000A104u);
    EXPECT_EQ(std::memcmp(ram + 0x10000, disc.exe.data() + 2048, 0x100), 0);
    for (const char* name : {"cdrom0:\\TEST_000.01;1", "cdrom:\\TEST_000.01;2", "cdrom:\\", "cd:\\TEST_000.01",
                             "cdrom:\\NONE.EXE;1"}) {
        set_bytes(0x80100000u, name, std::strlen(name) + 1);
        ctx.gpr[PSX_REG_A0] = 0x80100000u;
        EXPECT_EQ(psx_native_bios_service(&ctx, 0xA0, 0x51), 0) << name;
    }
}

// A program file served by the test in place of the disc.
std::vector<uint8_t> s_served;

int serve_file(const char*, void* buffer, uint32_t size, uint32_t* out_size) {
    *out_size = static_cast<uint32_t>(s_served.size());
    if (!buffer) return 1;
    if (size < s_served.size()) return 0;
    std::memcpy(buffer, s_served.data(), s_served.size());
    return 1;
}

std::vector<uint8_t> program(uint32_t pc, uint32_t text, uint32_t text_size, uint32_t bss, uint32_t bss_size) {
    std::vector<uint8_t> exe(0x800 + 0x100, 0);
    std::memcpy(exe.data(), "PS-X EXE", 8);
    const auto put = [&](size_t at, uint32_t v) { std::memcpy(exe.data() + at, &v, 4); };
    put(0x10, pc);
    put(0x18, text);
    put(0x1C, text_size);
    put(0x28, bss);
    put(0x2C, bss_size);
    return exe;
}

// The loader's header checks: each refused header leaves the call declined;
// the same header with the one field put right starts the program.
TEST_F(NativeServices, LoaderRefusesHeadersOutsideTheUserArea) {
    const struct {
        const char* what;
        uint32_t pc, text, size, bss, bss_size, stack;
        int result;
    } cases[] = {
        {"user text", 0x80010000u, 0x80010000u, 0x100, 0, 0, 0x801FFF00u, 2},
        {"text in the kernel's 64 KiB", 0x80008000u, 0x80008000u, 0x100, 0, 0, 0x801FFF00u, 0},
        {"pc not aligned", 0x80010002u, 0x80010000u, 0x100, 0, 0, 0x801FFF00u, 0},
        {"pc in the last word's place", 0x800100FCu, 0x80010000u, 0x100, 0, 0, 0x801FFF00u, 2},
        {"pc past the text", 0x80010100u, 0x80010000u, 0x100, 0, 0, 0x801FFF00u, 0},
        {"text below four bytes", 0x80010000u, 0x80010000u, 3, 0, 0, 0x801FFF00u, 0},
        {"text longer than the file", 0x80010000u, 0x80010000u, 0x104, 0, 0, 0x801FFF00u, 0},
        {"BSS in the kernel's 64 KiB", 0x80010000u, 0x80010000u, 0x100, 0x8000F000u, 0x100, 0x801FFF00u, 0},
        {"stack top not aligned", 0x80010000u, 0x80010000u, 0x100, 0, 0, 0x801FFF02u, 0},
        {"stack top in the kernel's 64 KiB", 0x80010000u, 0x80010000u, 0x100, 0, 0, 0x80001000u, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        s_served = program(c.pc, c.text, c.size, c.bss, c.bss_size);
        psx_native_bios_set_disc_file_reader(serve_file);
        set_bytes(0x80100000u, "cdrom:\\GAME.EXE;1", 18);
        ctx.gpr[PSX_REG_A0] = 0x80100000u;
        ctx.gpr[PSX_REG_A1] = c.stack;
        ctx.gpr[PSX_REG_A2] = 0;
        ctx.pc = 0x1234;
        EXPECT_EQ(psx_native_bios_service(&ctx, 0xA0, 0x51), c.result);
        EXPECT_EQ(ctx.pc, c.result == 2 ? c.pc : 0x1234u);
    }
    s_served.clear();
    psx_native_bios_set_disc_file_reader(nullptr);
}

TEST_F(NativeServices, LegacyPadButtons) {
    EXPECT_EQ(v0_of(0xB0, 0x15, {0x20000001u, 0x80100000u}), 2u);
    EXPECT_EQ(word(0xB0E0), 0xB600u);
    const uint8_t digital[4] = {0x00, 0x41, 0xFE, 0xBF};
    set_bytes(0xB600, digital, 4);
    ram[0xB640] = 0xFF;
    EXPECT_EQ(v0_of(0xB0, 0x16), 0xFFFF0000u | 0xFEBFu);
    EXPECT_EQ(word(0x80100000u), 0xFFFF0000u | 0xFEBFu);
    EXPECT_EQ(v0_of(0xB0, 0x15, {0x30000000u, 0x80100000u}), 0u);
}

// A pad of id 0x23 reports its buttons with the fixed bits its two analog
// bytes choose: 0x07C7 (0x0787 and bit 6 cleared above 16 on byte 5), and
// bit 7 cleared when byte 6 is above 16.
TEST_F(NativeServices, LegacyPadButtonsOfTheSecondPadKind) {
    ASSERT_EQ(v0_of(0xB0, 0x15, {0x20000000u, 0x80100000u}), 2u);
    const struct {
        uint8_t hi, lo, r, t;
        uint32_t buttons;
    } cases[] = {
        {0x00, 0x00, 16, 16, 0x07C7}, {0x00, 0x00, 17, 16, 0x0787}, {0x00, 0x00, 16, 17, 0x0747},
        {0x00, 0x00, 200, 200, 0x0707}, {0xA0, 0x40, 17, 0, 0xA787}, {0x00, 0x80, 0, 17, 0x0747},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.r) << " " << int(c.t));
        const uint8_t packet[7] = {0x00, 0x23, c.hi, c.lo, 0x00, c.r, c.t};
        set_bytes(0xB600, packet, 7);
        ram[0xB640] = 0xFF;  // nothing on port 2
        EXPECT_EQ(v0_of(0xB0, 0x16), 0xFFFF0000u | c.buttons);
    }
}

// The GPU services: the status word and GP1 pass through; a block write
// whose area passes 0x7FFFFFFF or whose source is not RAM, and a command
// list longer than 0x3FFFFFFF words or outside RAM, are declined.
TEST_F(NativeServices, GpuServicesPassCommandsAndDeclineBadBlocks) {
    const auto status = [&] { return ctx.read_word(0x1F801814u); };
    ctx.gpr[PSX_REG_V0] = 0x5A5Au;
    uint32_t v0 = 0;
    EXPECT_EQ(call(0xA0, 0x48, {0x03000001u}, &v0), 1);
    EXPECT_EQ(v0, 0x5A5Au) << "v0 kept";
    EXPECT_EQ(status() & (1u << 23), 1u << 23) << "display off";
    EXPECT_EQ(v0_of(0xA0, 0x4D), status());
    v0_of(0xA0, 0x48, {0x03000000u});
    EXPECT_EQ(status() & (1u << 23), 0u);
    EXPECT_EQ(v0_of(0xA0, 0x4D), status());

    ctx.gpr[PSX_REG_SP] = 0x801FF000u;
    const struct {
        uint32_t fn, a0, a1, a2, a3, fifth;
        int result;
    } cases[] = {
        {0x46, 0, 0, 0x10000, 0x8000, 0x80100000u, 0},  // area 0x80000000
        {0x47, 0, 0, 0x10000, 0x8000, 0x80100000u, 0},
        {0x46, 0, 0, 2, 2, 0x1F800000u, 0},  // source not RAM
        {0x47, 0, 0, 2, 2, 0x1F800000u, 0},
        {0x4A, 0x80100000u, 0x40000000u, 0, 0, 0, 0},
        {0x4A, 0x1F800000u, 2, 0, 0, 0, 0},
        {0x4A, 0x1F800000u, 0, 0, 0, 0, 1},  // nothing to send
        {0x4E, 0, 0, 0, 0, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.fn << " " << c.a0 << " " << c.a1 << " " << c.a2);
        ctx.gpr[PSX_REG_A0] = c.a0;
        ctx.gpr[PSX_REG_A1] = c.a1;
        ctx.gpr[PSX_REG_A2] = c.a2;
        ctx.gpr[PSX_REG_A3] = c.a3;
        set_word(0x801FF010u, c.fifth);
        EXPECT_EQ(psx_native_bios_service(&ctx, 0xA0, c.fn), c.result);
    }
}

TEST_F(NativeServices, CdEventBlocksNeedADiscAndFiveFreeBlocks) {
    ctx.gpr[PSX_REG_A0] = 0;
    EXPECT_EQ(psx_native_bios_service(&ctx, 0xA0, 0x56), 1);  // removal of the boot's blocks
    EXPECT_EQ(word(0xB018), 0u);
    EXPECT_EQ(psx_native_bios_service(&ctx, 0xA0, 0x54), 0);  // no disc in the drive
    cdrom_init(native_boot_disc("hello").cue.string().c_str());
    ASSERT_EQ(cdrom_has_disc(), 1);
    EXPECT_EQ(psx_native_bios_service(&ctx, 0xA0, 0x54), 1);
    EXPECT_EQ(word(0xB680), 0xF1000000u);
    EXPECT_EQ(word(0xB018), 1u);
    EXPECT_EQ(ctx.cop0[PSX_COP0_SR] & 0x401u, 0x401u);
    for (int i = 0; i < 7; ++i) v0_of(0xB0, 0x08, {0xF4000200u, 1, 0x2000, 0});  // leaves four free
    EXPECT_EQ(psx_native_bios_service(&ctx, 0xA0, 0x71), 0);
}

// Console output, with the service's result: -1 unavailable.
class NativeConsole : public NativeServices {
protected:
    std::string printf_(const char* format, const std::vector<uint32_t>& args, int* result) {
        set_bytes(0x80100000u, format, std::strlen(format) + 1);
        set_bytes(0x80100100u, "ab", 3);
        set_bytes(0x80100110u, "cd", 3);
        set_bytes(0x80100120u, "abcdef", 7);
        uint32_t k = 1;
        ctx.gpr[PSX_REG_SP] = 0x801FF000u;
        for (uint32_t a : args) {
            if (k < 4) ctx.gpr[PSX_REG_A0 + k] = a;
            else set_word(0x801FF000u + 4 * k, a);
            ++k;
        }
        ctx.gpr[PSX_REG_A0] = 0x80100000u;
        testing::internal::CaptureStdout();
        const int r = psx_native_bios_service(&ctx, 0xA0, 0x3F);
        std::string out = testing::internal::GetCapturedStdout();
        *result = r ? static_cast<int>(ctx.gpr[PSX_REG_V0]) : -1;
        return out;
    }
};

TEST_F(NativeConsole, FormattedPrint) {
    const struct {
        const char* format;
        std::vector<uint32_t> args;
        const char* out;
    } cases[] = {
        {"%5s|%-5s|", {0x80100100u, 0x80100110u}, "   ab|cd   |"},
        {"%p", {0x1234}, "00001234"},
        {"%hhd %hd %d", {0x1FF, 0x18000, 0xFFFFFFFFu}, "-1 -32768 -1"},
        {"%hhu %x %X %o %i%%", {0x1FF, 0xBEEF, 0xBEEF, 8, 7}, "255 beef BEEF 10 7%"},
        {"%*d|%-*d|", {static_cast<uint32_t>(-5), 42, 4, 7}, "42   |7   |"},
        {"%.*d|%.*s|", {static_cast<uint32_t>(-1), 42, 0x80000000u, 0x80100120u}, "42|abcdef|"},
        {"%.3s|%.*s|%08.3x", {0x80100120u, 2, 0x80100120u, 0x1F}, "abc|ab|     01f"},
        {"%s %.3s", {0, 0}, "<NULL> <NU"},
        {"%c%c", {'o', 0x16B}, "ok"},
        {"%+d % d %#x %lu", {5, 6, 255, 9}, "+5  6 0xff 9"},
        {"a%d%d%d%d%d", {1, 2, 3, 4, 5}, "a12345"},
        {"", {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        int result = 0;
        const std::string out = printf_(c.format, c.args, &result);
        EXPECT_EQ(out, c.out);
        EXPECT_EQ(result, static_cast<int>(std::strlen(c.out)));
    }
    for (const char* bad : {"lone %", "%q", "%9000000d", "%-+ #0-+ #d", "%*d"}) {
        SCOPED_TRACE(bad);
        int result = 0;
        printf_(bad, {std::strcmp(bad, "%*d") == 0 ? 0x80000000u : 1u}, &result);
        EXPECT_EQ(result, -1);
    }
}

TEST_F(NativeConsole, OtherPrintServices) {
    set_bytes(0x80100000u, "line\n", 6);
    testing::internal::CaptureStdout();
    EXPECT_EQ(v0_of(0xB0, 0x3F, {0}), 0u);
    v0_of(0xB0, 0x3F, {0x80100000u});
    v0_of(0xB0, 0x3D, {'!'});
    v0_of(0xB0, 0x3B, {'?', 1});
    EXPECT_EQ(v0_of(0xA0, 0x03, {1, 0x80100000u, 3}), 3u);
    EXPECT_EQ(v0_of(0xB0, 0x35, {1, 0x80100000u, 0}), 0u);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "<NULL>line\n!?lin");
    // A buffer outside RAM goes to the file services, which have no console.
    EXPECT_EQ(v0_of(0xA0, 0x03, {1, 0x1F800000u, 4}), 0xFFFFFFFFu);
}

// puts of a string outside RAM, or of one without a NUL before the end of
// RAM, is declined (the run stops); nothing of it is written.
TEST_F(NativeConsole, PutsOfAStringItCannotReadIsDeclined) {
    ASSERT_EQ(g_psx_ram_size, 0x200000u);  // the fixture's RAM
    const uint32_t last = 0x801FFFFCu;
    set_bytes(last, "abcd", 4);
    for (const uint32_t str : {0x1F800000u, last}) {
        SCOPED_TRACE(testing::Message() << std::hex << str);
        ctx.gpr[PSX_REG_A0] = str;
        testing::internal::CaptureStdout();
        EXPECT_EQ(psx_native_bios_service(&ctx, 0xB0, 0x3F), 0);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    }
    set_bytes(last, "abc", 4);
    ctx.gpr[PSX_REG_A0] = last;
    testing::internal::CaptureStdout();
    EXPECT_EQ(psx_native_bios_service(&ctx, 0xB0, 0x3F), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "abc");
}

// An interrupt taken through the native kernel walks the priority chains:
// a first function that answers 0 leaves its second function uncalled, and
// one that answers non-zero hands that value to its second function.
TEST_F(NativeServices, TheChainWalkCallsASecondFunctionOnlyForANonZeroAnswer) {
    constexpr uint32_t kZeroFirst = 0x80100000u, kZeroSecond = 0x80100200u;
    constexpr uint32_t kOneFirst = 0x80100400u, kOneSecond = 0x80100600u;
    constexpr uint32_t kNodes = 0x80101000u;
    counting_function(kZeroFirst, 0);
    counting_function(kZeroSecond, 0);
    counting_function(kOneFirst, 1);
    counting_function(kOneSecond, 0);
    for (uint32_t f : {kZeroFirst, kZeroSecond, kOneFirst, kOneSecond}) set_word(f + 0x100, 0);
    const uint32_t table = word(0x100);
    ASSERT_NE(table, 0u);
    const uint32_t old_head = word(table);
    // Node A (first answers 0) then node B (first answers 1), at the head of priority 0.
    set_word(kNodes, kNodes + 16);
    set_word(kNodes + 4, kZeroSecond);
    set_word(kNodes + 8, kZeroFirst);
    set_word(kNodes + 16, old_head);
    set_word(kNodes + 20, kOneSecond);
    set_word(kNodes + 24, kOneFirst);
    set_word(table, kNodes);
    ctx.write_word(0x1F801074u, 0x20u);  // root counter 1 only
    ctx.write_word(0x1F801070u, 0u);
    psx_irq_raise(5, 0);
    ctx.cop0[PSX_COP0_SR] = 0x401u;
    ctx.pc = 0x80010000u;
    psx_check_interrupts_at(&ctx, 0x80010000u);
    EXPECT_EQ(word(kZeroFirst + 0x100), 1u) << "the first function ran";
    EXPECT_EQ(word(kZeroSecond + 0x100), 0u) << "its answer 0 leaves the second uncalled";
    EXPECT_EQ(word(kOneFirst + 0x100), 1u);
    EXPECT_EQ(word(kOneSecond + 0x100), 1u) << "a non-zero answer calls the second";
}

// The vertical blank through the built-in counter-3 node with its
// auto-clear word set: the first function delivers the counter's event, the
// second acknowledges the blank and ends the exception, so nodes further
// down the chain are not visited.
TEST_F(NativeServices, TheVerticalBlankWithAutoClearEndsTheWalkAtItsNode) {
    constexpr uint32_t kLater = 0x80100800u, kNode = 0x80101100u, kCounter3Node = 0x8000B530u;
    counting_function(kLater, 1);
    set_word(kLater + 0x100, 0);
    const uint32_t blank = v0_of(0xB0, 0x08, {0xF2000003u, 2, 0x2000, 0});
    v0_of(0xB0, 0x0C, {blank});
    const uint32_t table = word(0x100);
    ASSERT_NE(table, 0u);
    ASSERT_EQ(word(kCounter3Node + 8), 0x8000A13Cu) << "the native boot's counter-3 node";
    set_word(kNode + 8, kLater);
    set_word(kNode + 4, 0);
    set_word(kNode, 0);
    set_word(kCounter3Node, kNode);
    set_word(table, kCounter3Node);
    set_word(0xB008u + 4u * 3u, 1);  // counter 3 clears its own interrupt
    ctx.write_word(0x1F801074u, 0x01u);
    ctx.write_word(0x1F801070u, 0u);
    psx_irq_raise(0, 0);
    ctx.cop0[PSX_COP0_SR] = 0x401u;
    ctx.pc = 0x80010000u;
    psx_check_interrupts_at(&ctx, 0x80010000u);
    EXPECT_EQ(psx_irq_read_istat() & 1u, 0u) << "the blank was acknowledged";
    EXPECT_EQ(v0_of(0xB0, 0x0B, {blank}), 1u) << "the counter's event was delivered";
    EXPECT_EQ(word(kLater + 0x100), 0u) << "the walk ended at the counter's node";
}

using NativeServicesDeath = NativeServices;

TEST_F(NativeServicesDeath, SystemCallToAThreadOutsideRamStops) {
    const uint32_t tcb = 0xE024;
    set_word(tcb + PSX_TCB_CAUSE, 0x20);
    set_word(tcb + 8 + 4 * PSX_REG_A0, 3);
    set_word(tcb + 8 + 4 * PSX_REG_A1, 0x1F800000u);
    EXPECT_EXIT(native_builtin_irq_call(&ctx, 5, 1), ::testing::ExitedWithCode(1),
                "native syscall verifier: invalid thread target");
}

}  // namespace
}  // namespace Tamarind::test
