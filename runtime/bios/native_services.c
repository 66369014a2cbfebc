/* The native kernel's service table and the services that are the kernel's
 * own: its C library, its two heaps, the thread table, the interrupt handler
 * chains and a few kernel variables. Device and host services (console, GPU,
 * pads, CD events, the program loader) and the memory-card file services
 * live beside this file; the table routes to them. */
#include "psx_irq.h"
#include "runtime/bios/native_kernel_internal.h"
#include "runtime/core/icache.h"
#include "runtime/dispatch/guest_calls.h"
#include "runtime/dispatch/guest_threads.h"

enum { NOT_MINE = -1 };

const NkHeap native_kernel_heap = {0xB070u, 0xB074u, 0xB078u, 0xB080u};
const NkHeap native_user_heap = {0xB054u, 0xB058u, 0xB05Cu, 0xB060u};

/* ------------------------------------------------------------ guest copy */

static uint32_t ram_offset(uint32_t a) { return a & g_psx_ram_mask & 0x1FFFFFFFu; }

void copy_bytes(CPUState* ctx, uint32_t dst, uint32_t src, uint32_t count, int overlap) {
    if (count == 0) return;
    if (overlap && nk_in_ram(dst, count) && nk_in_ram(src, count)) {
        const uint32_t s = ram_offset(src), d = ram_offset(dst);
        if (s < d && d - s < count) {
            for (uint32_t i = count; i-- > 0;) nk_wb(ctx, dst + i, nk_rb(ctx, src + i));
            return;
        }
    }
    while (count && ((dst | src) & 3u)) {
        nk_wb(ctx, dst++, nk_rb(ctx, src++));
        --count;
    }
    for (; count >= 4; count -= 4, dst += 4, src += 4) nk_ww(ctx, dst, nk_rw(ctx, src));
    while (count--) nk_wb(ctx, dst++, nk_rb(ctx, src++));
}

static void fill_bytes(CPUState* ctx, uint32_t dst, uint32_t value, uint32_t count) {
    value &= 0xFFu;
    const uint32_t word = value * 0x01010101u;
    while (count && (dst & 3u)) {
        nk_wb(ctx, dst++, value);
        --count;
    }
    for (; count >= 4; count -= 4, dst += 4) nk_ww(ctx, dst, word);
    while (count--) nk_wb(ctx, dst++, value);
}

/* ----------------------------------------------------------------- heaps */

void heap_init(CPUState* ctx, const NkHeap* h, uint32_t addr, uint32_t size) {
    nk_ww(ctx, h->head, h->sentinel);
    nk_ww(ctx, h->start, 0);
    nk_ww(ctx, h->end, 0);
    nk_ww(ctx, h->sentinel, 0);
    nk_ww(ctx, h->sentinel + 4, 0);
    if (size < 16 || addr > 0xFFFFFFF8u || !nk_in_ram(addr, size)) return;
    const uint32_t first = (addr + 7u) & ~7u;
    const uint32_t usable = (addr + size - first - 8u) & ~7u;
    if (usable == 0) return;
    nk_ww(ctx, h->start, first);
    nk_ww(ctx, h->end, first + usable);
    nk_ww(ctx, h->head, first);
    nk_ww(ctx, first, h->sentinel);
    nk_ww(ctx, first + 4, usable);
}

int heap_valid_block(CPUState* ctx, const NkHeap* h, uint32_t block, uint32_t size) {
    const uint32_t start = nk_rw(ctx, h->start), end = nk_rw(ctx, h->end);
    return start != 0 && start < end && block >= start && block < end && size > 7 && end - block >= size &&
           (block & 7u) == 0 && (size & 7u) == 0 && nk_in_ram(block, size);
}

/* A free block as the list walks find it: checked as a block of 8 bytes and
 * of its size. */
static int free_block_ok(CPUState* ctx, const NkHeap* h, uint32_t b) {
    return heap_valid_block(ctx, h, b, 8) && heap_valid_block(ctx, h, b, nk_rw(ctx, b + 4));
}

/* The link after b must end the list or lie at or beyond b's end. */
static int link_ok(CPUState* ctx, const NkHeap* h, uint32_t b) {
    const uint32_t next = nk_rw(ctx, b);
    return next == 0 || next == h->sentinel || next >= b + nk_rw(ctx, b + 4);
}

static int list_end(const NkHeap* h, uint32_t b) { return b == 0 || b == h->sentinel; }

uint32_t heap_malloc(CPUState* ctx, const NkHeap* h, uint32_t n) {
    if (n > 0xFFFFFFF0u || nk_rw(ctx, h->head) == 0) return 0;
    const uint32_t need = (n + 15u) & ~7u;
    uint32_t link = h->head, best = 0, best_link = 0, best_size = 0;
    for (uint32_t b = nk_rw(ctx, link); !list_end(h, b); link = b, b = nk_rw(ctx, b)) {
        if (!free_block_ok(ctx, h, b) || !link_ok(ctx, h, b)) return 0;
        const uint32_t size = nk_rw(ctx, b + 4);
        if (size == need) {
            best = b;
            best_link = link;
            best_size = size;
            break;
        }
        if (size > need && (best == 0 || size < best_size)) {
            best = b;
            best_link = link;
            best_size = size;
        }
    }
    if (best == 0) return 0;
    if (best_size > need) {
        const uint32_t rest = best + need;
        nk_ww(ctx, rest, nk_rw(ctx, best));
        nk_ww(ctx, rest + 4, best_size - need);
        nk_ww(ctx, best_link, rest);
    } else {
        nk_ww(ctx, best_link, nk_rw(ctx, best));
    }
    nk_ww(ctx, best + 4, need);
    return best + 8;
}

void heap_free(CPUState* ctx, const NkHeap* h, uint32_t ptr) {
    const uint32_t block = ptr - 8u;
    if (!heap_valid_block(ctx, h, block, 8)) return;
    const uint32_t size = nk_rw(ctx, block + 4);
    if (!heap_valid_block(ctx, h, block, size) || nk_rw(ctx, h->head) == 0) return;
    uint32_t prev = 0, cur = nk_rw(ctx, h->head);
    while (!list_end(h, cur) && cur < block) {
        if (!free_block_ok(ctx, h, cur) || !link_ok(ctx, h, cur)) return;
        if (cur + nk_rw(ctx, cur + 4) > block) return; /* overlaps the freed block */
        prev = cur;
        cur = nk_rw(ctx, cur);
    }
    uint32_t next = cur, total = size;
    if (!list_end(h, cur)) {
        if (!free_block_ok(ctx, h, cur) || cur < block + size) return;
        if (cur == block + size) {
            next = nk_rw(ctx, cur);
            total += nk_rw(ctx, cur + 4);
        }
    }
    if (prev != 0 && prev + nk_rw(ctx, prev + 4) == block) {
        nk_ww(ctx, prev + 4, nk_rw(ctx, prev + 4) + total);
        nk_ww(ctx, prev, next);
        return;
    }
    nk_ww(ctx, block, next);
    nk_ww(ctx, block + 4, total);
    nk_ww(ctx, prev != 0 ? prev : h->head, block);
}

static uint32_t heap_realloc(CPUState* ctx, const NkHeap* h, uint32_t ptr, uint32_t n) {
    if (ptr == 0) return heap_malloc(ctx, h, n);
    if (n == 0) {
        if (ptr > 7) heap_free(ctx, h, ptr);
        return 0;
    }
    if (n >= 0xFFFFFFF1u || ptr <= 7) return 0;
    const uint32_t block = ptr - 8u;
    if (!heap_valid_block(ctx, h, block, 8)) return 0;
    const uint32_t cur = nk_rw(ctx, block + 4);
    if (!heap_valid_block(ctx, h, block, cur)) return 0;
    const uint32_t want = (n + 15u) & ~7u;
    if (want == cur) return ptr;
    if (want < cur) {
        nk_ww(ctx, block + 4, want);
        const uint32_t tail = block + want;
        nk_ww(ctx, tail + 4, cur - want);
        heap_free(ctx, h, tail + 8);
        return ptr;
    }
    /* Grow into the free block that starts where this one ends. The walk
     * checks each block and link as the other walks do: a link that goes
     * back (a loop the guest wrote) ends it, and the allocation below then
     * finds the same broken link and gives 0. */
    uint32_t link = h->head;
    for (uint32_t b = nk_rw(ctx, link); !list_end(h, b); link = b, b = nk_rw(ctx, b)) {
        if (!free_block_ok(ctx, h, b)) break;
        if (b != block + cur) {
            if (!link_ok(ctx, h, b)) break;
            continue;
        }
        const uint32_t fsize = nk_rw(ctx, b + 4);
        if (fsize < want - cur) break;
        const uint32_t rest = fsize - (want - cur);
        if (rest > 0) {
            const uint32_t nb = block + want;
            nk_ww(ctx, nb, nk_rw(ctx, b));
            nk_ww(ctx, nb + 4, rest);
            nk_ww(ctx, link, nb);
        } else {
            nk_ww(ctx, link, nk_rw(ctx, b));
        }
        nk_ww(ctx, block + 4, want);
        return ptr;
    }
    const uint32_t fresh = heap_malloc(ctx, h, n);
    if (fresh == 0) return 0;
    copy_bytes(ctx, fresh, ptr, cur - 8u, 0);
    heap_free(ctx, h, ptr);
    return fresh;
}

/* ---------------------------------------------------------- C library */

/* The first difference of two guest byte runs (unsigned), or 0. */
static uint32_t compare_bytes(CPUState* ctx, uint32_t a, uint32_t b, uint32_t n, int stop_at_nul) {
    if (stop_at_nul && n > nk_string_bound()) n = nk_string_bound();
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t x = nk_rb(ctx, a + i), y = nk_rb(ctx, b + i);
        if (x != y) return (uint32_t)((int32_t)x - (int32_t)y);
        if (stop_at_nul && x == 0) break;
    }
    return 0;
}

static uint32_t guest_strlen(CPUState* ctx, uint32_t s) {
    const uint32_t bound = nk_string_bound();
    uint32_t n = 0;
    while (n < bound && nk_rb(ctx, s + n) != 0) ++n;
    return n;
}

int nk_longjmp(CPUState* ctx) {
    static const int regs[12] = {PSX_REG_RA, PSX_REG_SP, PSX_REG_FP, 16, 17, 18, 19, 20, 21, 22, 23, PSX_REG_GP};
    const uint32_t buf = NK_A0(ctx), value = NK_A1(ctx);
    for (int i = 0; i < 12; ++i) ctx->gpr[regs[i]] = nk_rw(ctx, buf + 4u * (uint32_t)i);
    NK_V0(ctx) = value;
    ctx->pc = NK_RA(ctx);
    /* Charged after the registers are back, as every service charges after
     * its work; the exception's custom exit pays them too. */
    nk_charge(36);
    return 2;
}

static void setjmp_service(CPUState* ctx) {
    static const int regs[12] = {PSX_REG_RA, PSX_REG_SP, PSX_REG_FP, 16, 17, 18, 19, 20, 21, 22, 23, PSX_REG_GP};
    const uint32_t buf = NK_A0(ctx);
    for (int i = 0; i < 12; ++i) nk_ww(ctx, buf + 4u * (uint32_t)i, ctx->gpr[regs[i]]);
    NK_V0(ctx) = 0;
}

static uint32_t system_info(CPUState* ctx, uint32_t index) {
    switch (index) {
    case 0: return 0x20260101u;
    case 1: return 3;
    case 2: return PSX_NKV_VERSION_TEXT;
    case 3: return ctx->cop0[15];
    case 5: return nk_rw(ctx, PSX_NK_RAM_SIZE_WORD) << 10;
    case 7: return 0x400;
    case 9: return 0x200;
    case 14: return 1;
    default: return 0;
    }
}

/* A0 functions of this file; NOT_MINE for the others. */
static int service_a0(CPUState* ctx, uint32_t fn) {
    const uint32_t a0 = NK_A0(ctx), a1 = NK_A1(ctx), a2 = NK_A2(ctx);
    uint32_t cycles = 24;
    switch (fn) {
    case 0x0E:
    case 0x0F:
        NK_V0(ctx) = (int32_t)a0 < 0 ? 0u - a0 : a0;
        break;
    case 0x13:
        setjmp_service(ctx);
        nk_charge(36);
        return 1;
    case 0x14:
        return nk_longjmp(ctx);
    case 0x17:
        NK_V0(ctx) = compare_bytes(ctx, a0, a1, 0xFFFFFFFFu, 1);
        break;
    case 0x18:
        NK_V0(ctx) = compare_bytes(ctx, a0, a1, a2, 1);
        break;
    case 0x19: {
        const uint32_t n = guest_strlen(ctx, a1);
        copy_bytes(ctx, a0, a1, n, 0);
        nk_wb(ctx, a0 + n, 0);
        NK_V0(ctx) = a0;
        break;
    }
    case 0x1A: {
        uint32_t i = 0;
        for (; i < a2; ++i) {
            const uint32_t c = nk_rb(ctx, a1 + i);
            nk_wb(ctx, a0 + i, c);
            if (c == 0) break;
        }
        if (i < a2) fill_bytes(ctx, a0 + i, 0, a2 - i);
        NK_V0(ctx) = a0;
        break;
    }
    case 0x1B:
        NK_V0(ctx) = guest_strlen(ctx, a0);
        break;
    case 0x27:
        if (a0 != 0 && (int32_t)a2 > 0) copy_bytes(ctx, a1, a0, a2, 0);
        NK_V0(ctx) = a0;
        break;
    case 0x28:
        if (a0 != 0 && (int32_t)a1 > 0) {
            fill_bytes(ctx, a0, 0, a1);
            NK_V0(ctx) = a0;
        } else {
            NK_V0(ctx) = 0;
        }
        break;
    case 0x29:
    case 0x2D:
        NK_V0(ctx) = (a0 == 0 || a1 == 0) ? 0u : compare_bytes(ctx, a0, a1, a2, 0);
        break;
    case 0x2A:
    case 0x2C:
        copy_bytes(ctx, a0, a1, a2, fn == 0x2C);
        NK_V0(ctx) = a0;
        break;
    case 0x2B:
        fill_bytes(ctx, a0, a1, a2);
        NK_V0(ctx) = a0;
        break;
    case 0x2E: {
        uint32_t found = 0;
        for (uint32_t i = 0; i < a2; ++i) {
            if (nk_rb(ctx, a0 + i) == (a1 & 0xFFu)) {
                found = a0 + i;
                break;
            }
        }
        NK_V0(ctx) = found;
        break;
    }
    case 0x2F: {
        const uint32_t seed = nk_rw(ctx, PSX_NKV_RAND_SEED) * 0x41C64E6Du + 0x3039u;
        nk_ww(ctx, PSX_NKV_RAND_SEED, seed);
        NK_V0(ctx) = (seed >> 16) & 0x7FFFu;
        break;
    }
    case 0x30:
        nk_ww(ctx, PSX_NKV_RAND_SEED, a0);
        break;
    case 0x33:
        NK_V0(ctx) = heap_malloc(ctx, &native_user_heap, a0);
        break;
    case 0x34:
        if (a0 > 7) heap_free(ctx, &native_user_heap, a0);
        cycles = 32;
        break;
    case 0x37: {
        const uint64_t total = (uint64_t)a0 * a1;
        uint32_t p = 0;
        if (total < 0x100000000ull) {
            p = heap_malloc(ctx, &native_user_heap, (uint32_t)total);
            if (p) fill_bytes(ctx, p, 0, (uint32_t)total);
        }
        NK_V0(ctx) = p;
        break;
    }
    case 0x38:
        NK_V0(ctx) = heap_realloc(ctx, &native_user_heap, a0, a1);
        break;
    case 0x39:
        heap_init(ctx, &native_user_heap, a0, a1);
        cycles = 32;
        break;
    case 0x44:
        psx_icache_reset();
        nk_ww(ctx, PSX_CACHE_CTRL_ADDR, 0x1E988u);
        cycles = 40;
        break;
    case 0x9D:
        NK_V0(ctx) = system_info(ctx, a0);
        break;
    default:
        return NOT_MINE;
    }
    nk_charge(cycles);
    return 1;
}

/* ------------------------------------------------------------- threads */

static int thread_table(CPUState* ctx, uint32_t* base, uint32_t* count) {
    const uint32_t t = nk_rw(ctx, PSX_NK_TCB_TABLE_WORD), size = nk_rw(ctx, PSX_NK_TCB_SIZE_WORD);
    if (t == 0 || size == 0 || size % PSX_TCB_SIZE != 0 || !nk_in_ram(t, size)) return 0;
    *base = t;
    *count = size / PSX_TCB_SIZE;
    return 1;
}

static int service_threads(CPUState* ctx, uint32_t fn) {
    uint32_t base, count;
    if (!thread_table(ctx, &base, &count)) return 0;
    switch (fn) {
    case 0x0E:
        NK_V0(ctx) = 0xFFFFFFFFu;
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t t = base + PSX_TCB_SIZE * i;
            if (nk_rw(ctx, t) != PSX_TCB_STATUS_FREE) continue;
            nk_ww(ctx, t, PSX_TCB_STATUS_IN_USE);
            nk_ww(ctx, t + 4, 0x1000u);
            nk_ww(ctx, t + 8 + 4 * PSX_REG_GP, NK_A2(ctx));
            nk_ww(ctx, t + 8 + 4 * PSX_REG_SP, NK_A1(ctx));
            nk_ww(ctx, t + 8 + 4 * PSX_REG_FP, NK_A1(ctx));
            nk_ww(ctx, t + PSX_TCB_RESUME_PC, NK_A0(ctx));
            NK_V0(ctx) = 0xFF000000u | i;
            break;
        }
        nk_charge(36);
        return 1;
    case 0x0F: {
        const uint32_t i = NK_A0(ctx) & 0xFFFFu;
        if (i >= count) return 0;
        nk_ww(ctx, base + PSX_TCB_SIZE * i, PSX_TCB_STATUS_FREE);
        NK_V0(ctx) = 1;
        nk_charge(36);
        return 1;
    }
    case 0x10: {
        NK_V0(ctx) = 0;
        const uint32_t i = NK_A0(ctx) & 0xFFFFu;
        if (i >= count) return 1;
        const uint32_t t = base + PSX_TCB_SIZE * i;
        if (nk_rw(ctx, t) != PSX_TCB_STATUS_IN_USE) return 1;
        NK_V0(ctx) = 1;
        nk_charge(36);
        if (t == psx_sched_current_tcb(ctx)) return 1;
        NK_A0(ctx) = 3;
        NK_A1(ctx) = t;
        return psx_syscall(ctx, 0) ? 2 : 1;
    }
    default:
        return 0;
    }
}

/* ---------------------------------------------------- interrupt chains */

static int priority_table(CPUState* ctx, uint32_t priority, uint32_t* table) {
    const uint32_t t = nk_rw(ctx, PSX_NK_PRIORITY_TABLE_WORD);
    if (priority > 3 || t == 0 || !nk_in_ram(t, 32)) return 0;
    *table = t;
    return 1;
}

static int enqueue_builtin(CPUState* ctx, const uint32_t* nodes, int count) {
    uint32_t table;
    if (!priority_table(ctx, NK_A0(ctx), &table)) return 0;
    const uint32_t head = table + 8u * NK_A0(ctx);
    for (int i = 0; i < count; ++i) {
        nk_ww(ctx, nodes[i], nk_rw(ctx, head));
        nk_ww(ctx, head, nodes[i]);
    }
    return 1;
}

int service_irq_chain(CPUState* ctx, int op) {
    uint32_t table;
    const uint32_t node = NK_A1(ctx);
    if (!priority_table(ctx, NK_A0(ctx), &table) || node == 0 || !nk_in_ram_aligned(node, 12)) return 0;
    const uint32_t head = table + 8u * NK_A0(ctx);
    if (op == 2) {
        nk_ww(ctx, node, nk_rw(ctx, head));
        nk_ww(ctx, head, node);
        NK_V0(ctx) = 0;
        return 1;
    }
    const uint32_t first = nk_rw(ctx, head);
    NK_V0(ctx) = 0;
    if (first == node) {
        nk_ww(ctx, head, nk_rw(ctx, node));
        NK_V0(ctx) = node;
        return 1;
    }
    if (first == 0) return 1;
    const uint32_t limit = g_psx_ram_size / 4u;
    uint32_t prev = first;
    for (uint32_t k = 0; k < limit; ++k) {
        if (!nk_in_ram_aligned(prev, 12)) return 0;
        const uint32_t cur = nk_rw(ctx, prev);
        if (cur == 0) return 1;
        if (!nk_in_ram_aligned(cur, 12)) return 0;
        if (cur == node) {
            nk_ww(ctx, prev, nk_rw(ctx, node));
            NK_V0(ctx) = node;
            return 1;
        }
        prev = cur;
    }
    return 1;
}

static int service_c0(CPUState* ctx, uint32_t fn) {
    switch (fn) {
    case 0x00: {
        static const uint32_t nodes[4] = {0xB500u, 0xB510u, 0xB520u, 0xB530u};
        if (!enqueue_builtin(ctx, nodes, 4)) return 0;
        nk_ww(ctx, 0x1F801074u, nk_rw(ctx, 0x1F801074u) & 0xFFFFFF8Eu);
        for (uint32_t n = 0; n < 3; ++n) {
            nk_ww(ctx, 0x1F801100u + 16u * n, 0);
            nk_ww(ctx, 0x1F801104u + 16u * n, 0);
            nk_ww(ctx, 0x1F801108u + 16u * n, 0);
        }
        for (uint32_t n = 0; n < 4; ++n) nk_ww(ctx, PSX_NKV_RCNT_AUTOCLEAR + 4u * n, 1);
        NK_V0(ctx) = 0;
        nk_charge(36);
        return 1;
    }
    case 0x01: {
        static const uint32_t node = 0xB550u;
        if (!enqueue_builtin(ctx, &node, 1)) return 0;
        NK_V0(ctx) = 0;
        nk_charge(36);
        return 1;
    }
    case 0x02:
    case 0x03:
        if (!service_irq_chain(ctx, (int)fn)) return 0;
        nk_charge(36);
        return 1;
    case 0x08:
        heap_init(ctx, &native_kernel_heap, NK_A0(ctx), NK_A1(ctx));
        nk_charge(32);
        return 1;
    case 0x0C: {
        static const uint32_t node = 0xB540u;
        if (!enqueue_builtin(ctx, &node, 1)) return 0;
        for (uint32_t b = 0; b < 11; ++b) nk_ww(ctx, PSX_NKV_IRQ_AUTOACK + 4u * b, 0);
        NK_V0(ctx) = 0;
        nk_charge(36);
        return 1;
    }
    case 0x0D:
        if (NK_A0(ctx) > 10) return 0;
        nk_ww(ctx, PSX_NKV_IRQ_AUTOACK + 4u * NK_A0(ctx), NK_A1(ctx));
        nk_charge(24);
        return 1;
    default:
        return NOT_MINE;
    }
}

static int service_c0_late(CPUState* ctx, uint32_t fn) {
    if (fn == 0x0A) {
        if (NK_A0(ctx) > 3) return 0;
        const uint32_t word = PSX_NKV_RCNT_AUTOCLEAR + 4u * NK_A0(ctx);
        NK_V0(ctx) = nk_rw(ctx, word);
        nk_ww(ctx, word, NK_A1(ctx));
        nk_charge(24);
        return 1;
    }
    if (fn == 0x05) {
        uint32_t base, count;
        if (!thread_table(ctx, &base, &count)) return 0;
        NK_V0(ctx) = 0xFFFFFFFFu;
        for (uint32_t i = 0; i < count; ++i) {
            if (nk_rw(ctx, base + PSX_TCB_SIZE * i) == PSX_TCB_STATUS_FREE) {
                NK_V0(ctx) = i;
                break;
            }
        }
        nk_charge(36);
        return 1;
    }
    return 0;
}

/* ---------------------------------------------------------- ROM font */

typedef struct FontRow {
    uint16_t first;
    uint32_t offset;
} FontRow;

static const FontRow k_symbol_rows[36] = {
    {0x8140, 0x0},    {0x8180, 0x762},  {0x81AD, 0xCC6},  {0x81B8, 0xCA8},  {0x81C0, 0xF00},  {0x81C8, 0xD98},
    {0x81CF, 0x10C2}, {0x81DA, 0xE6A},  {0x81E9, 0x13CE}, {0x81F0, 0x102C}, {0x81F8, 0x1590}, {0x81FC, 0x111C},
    {0x81FD, 0x1626}, {0x824F, 0x113A}, {0x8259, 0x20EE}, {0x8260, 0x1266}, {0x827A, 0x24CC}, {0x8281, 0x1572},
    {0x829B, 0x28AA}, {0x829F, 0x187E}, {0x82F2, 0x32DC}, {0x8340, 0x2238}, {0x837F, 0x4362}, {0x8380, 0x299A},
    {0x8397, 0x4632}, {0x839F, 0x2C4C}, {0x83B7, 0x49F2}, {0x83BF, 0x2F1C}, {0x83D7, 0x4DB2}, {0x8440, 0x31EC},
    {0x8461, 0x5DDE}, {0x8470, 0x35CA}, {0x847F, 0x6162}, {0x8480, 0x378C}, {0x8492, 0x639C}, {0x849F, 0x39A8},
};

static const FontRow k_kanji_rows[32] = {
    {0x889F, 0x3D68},  {0x8900, 0x40EC},  {0x897F, 0x4FB0},  {0x8A00, 0x56F4},  {0x8A7F, 0x65B8},  {0x8B00, 0x6CFC},
    {0x8B7F, 0x7BC0},  {0x8C00, 0x8304},  {0x8C7F, 0x91C8},  {0x8D00, 0x990C},  {0x8D7F, 0xA7D0},  {0x8E00, 0xAF14},
    {0x8E7F, 0xBDD8},  {0x8F00, 0xC51C},  {0x8F7F, 0xD3E0},  {0x9000, 0xDB24},  {0x907F, 0xE9E8},  {0x9100, 0xF12C},
    {0x917F, 0xFFF0},  {0x9200, 0x10734}, {0x927F, 0x115F8}, {0x9300, 0x11D3C}, {0x937F, 0x12C00}, {0x9400, 0x13344},
    {0x947F, 0x14208}, {0x9500, 0x1494C}, {0x957F, 0x15810}, {0x9600, 0x15F54}, {0x967F, 0x16E18}, {0x9700, 0x1755C},
    {0x977F, 0x18420}, {0x9800, 0x18B64},
};

static uint32_t font_address(uint32_t code) {
    const FontRow* rows;
    int count;
    if (code >= 0x8140u && code <= 0x84BEu) {
        rows = k_symbol_rows;
        count = 36;
    } else if (code >= 0x889Fu && code <= 0x9872u) {
        rows = k_kanji_rows;
        count = 32;
    } else {
        return 0xFFFFFFFFu;
    }
    int r = 0;
    for (int i = 0; i < count; ++i)
        if (rows[i].first <= code) r = i;
    return 0xBFC66000u + rows[r].offset + (code - rows[r].first) * 30u;
}

/* ------------------------------------------------------------- routing */

static int service_b0_low(CPUState* ctx, uint32_t fn) {
    switch (fn) {
    case 0x00:
        NK_V0(ctx) = heap_malloc(ctx, &native_kernel_heap, NK_A0(ctx));
        nk_charge(32);
        return 1;
    case 0x01:
        if (NK_A0(ctx) > 7) heap_free(ctx, &native_kernel_heap, NK_A0(ctx));
        nk_charge(32);
        return 1;
    default:
        return NOT_MINE;
    }
}

static int service_b0_high(CPUState* ctx, uint32_t fn) {
    switch (fn) {
    case 0x18:
        nk_ww(ctx, PSX_NKV_CUSTOM_EXIT, 0);
        break;
    case 0x19:
        nk_ww(ctx, PSX_NKV_CUSTOM_EXIT, NK_A0(ctx));
        break;
    case 0x56:
        NK_V0(ctx) = psx_native_bios_tables.rows[2].table;
        break;
    case 0x57:
        NK_V0(ctx) = psx_native_bios_tables.rows[1].table;
        break;
    default:
        return NOT_MINE;
    }
    nk_charge(24);
    return 1;
}

int psx_native_bios_service(CPUState* ctx, uint32_t vector, uint32_t fn) {
    int r;
    if (vector == 0xB0u && fn == 0x51u) {
        NK_V0(ctx) = font_address(NK_A0(ctx));
        nk_charge(64);
        return 1;
    }
    switch (vector) {
    case 0xA0u:
        if (fn == 0x9Du) return service_a0(ctx, fn);
        if ((r = nk_service_devices(ctx, vector, fn)) != NOT_MINE) return r;
        if ((r = psx_native_card_service(ctx, vector, fn)) != 0) return r;
        r = service_a0(ctx, fn);
        return r == NOT_MINE ? 0 : r;
    case 0xB0u:
        if (fn >= 0x12u) {
            if ((r = nk_service_devices(ctx, vector, fn)) != NOT_MINE) return r;
            if ((r = service_b0_high(ctx, fn)) != NOT_MINE) return r;
            if ((r = psx_native_card_service(ctx, vector, fn)) != 0) return r;
            if (fn == 0x5Bu) {
                NK_V0(ctx) = nk_rw(ctx, PSX_NKV_PAD_ACK);
                nk_ww(ctx, PSX_NKV_PAD_ACK, NK_A0(ctx));
                nk_charge(24);
                return 1;
            }
            return 0;
        }
        if ((r = service_b0_low(ctx, fn)) != NOT_MINE) return r;
        if ((r = psx_native_card_service(ctx, vector, fn)) != 0) return r;
        if (fn >= 0x0Eu && fn <= 0x10u) return service_threads(ctx, fn);
        return 0;
    case 0xC0u:
        if ((r = service_c0(ctx, fn)) != NOT_MINE) return r;
        if ((r = psx_native_card_service(ctx, vector, fn)) != 0) return r;
        return service_c0_late(ctx, fn);
    default:
        return 0;
    }
}
