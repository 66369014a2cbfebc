/* Native memory-card file services on the card images, with the kernel's
 * own bookkeeping (file control blocks, the device table, per-port request
 * records and state words) kept in guest RAM where the game's libraries look
 * for it. Low-level requests are queued here and completed by the
 * vertical-blank work, which also copies the pads' replies into the pad
 * buffers. Every card write is flushed to the card's file at once. */
#include <string.h>

#include "runtime/bios/native_kernel_internal.h"
#include "runtime/sio/memcard.h"
#include "runtime/sio/sio.h"
#include "runtime/sio/sio_pads.h"

enum {
    SECTOR = 128, BLOCK_BYTES = 8192, SECTORS_PER_BLOCK = 64,
    FCB_SIZE = 44, FCB_MODE = 0, FCB_DEVICE = 4, FCB_POSITION = 16, FCB_DCB = 28, FCB_FILE_SIZE = 32,
    FCB_FIRST = 36, FCB_DESCRIPTOR = 40,
    REQ_DEVICE = 0, REQ_SECTOR = 4, REQ_BUFFER = 8, REQ_ERROR = 12, REQ_NOTIFY = 16, REQ_FCB = 20, REQ_COUNT = 24,
    ST_IDLE = 1, ST_INFO = 0, ST_READ = 2, ST_WRITE = 4, ST_LOAD = 6, ST_FILE_READ = 8, ST_FILE_WRITE = 10,
    ST_NO_CARD = 0x11, ST_ERROR = 0x21,
    SPEC_DONE = 4, SPEC_ERROR = 0x8000, SPEC_NO_CARD = 0x100, SPEC_NEW_CARD = 0x2000,
    CLASS_CARD = 0xF0000011u, CLASS_CARD_FS = 0xF4000001u,
    ASYNC = 0x8000, CREATE = 0x200,
    DCB_OPEN = 0x14, DCB_CLOSE = 0x1C, DCB_READ = 0x24, DCB_WRITE = 0x28, DCB_FIRST = 0x34, DCB_NEXT = 0x38,
    DCB_FORMAT = 0x3C,
    I_MASK_ADDR = 0x1F801074u
};

static CPUState* bound_cpu;

void nk_card_reset(void) { bound_cpu = NULL; }

static uint32_t state_word(uint32_t port) { return PSX_NKV_CARD_STATE + 4u * port; }
static uint32_t request(uint32_t port) { return PSX_NKV_CARD_REQUEST + 32u * port; }
static uint32_t fcb_of(uint32_t fd) { return PSX_NKV_FCB_TABLE + FCB_SIZE * fd; }
static int port_idle(CPUState* ctx, uint32_t port) { return (nk_rw(ctx, state_word(port)) & 1u) != 0; }

/* ------------------------------------------------------------- frames */

static uint8_t check_byte(const uint8_t* f) {
    uint8_t x = 0;
    for (int i = 0; i < 127; ++i) x ^= f[i];
    return x;
}
static int frame_ok(const uint8_t* f) { return f[127] == check_byte(f); }
static void seal(uint8_t* f) { f[127] = check_byte(f); }
static uint32_t le32(const uint8_t* p) { return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24; }
static void put32(uint8_t* p, uint32_t v) {
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
    p[2] = (uint8_t)(v >> 16);
    p[3] = (uint8_t)(v >> 24);
}
static uint32_t le16(const uint8_t* p) { return (uint32_t)p[0] | (uint32_t)p[1] << 8; }

static int card_header_ok(uint32_t port) {
    uint8_t s[SECTOR];
    return memcard_read_sector((int)port, 0, s) == 0 && s[0] == 'M' && s[1] == 'C';
}

/* Writes the card's file now; 1 when that succeeded. */
static int flush_card(uint32_t port) {
    memcard_flush(port);
    if (memcard_last_flush_result((int)port) != 0) return 0;
    sio_card_mark_written((int)port);
    return 1;
}

/* --------------------------------------------------------- requests */

static int enqueue(CPUState* ctx, uint32_t op, uint32_t notify) {
    const uint32_t device = NK_A0(ctx);
    if (device > 31) return 0;
    const uint32_t port = device / 16;
    if (!port_idle(ctx, port)) return 0;
    const int sector_op = op == ST_READ || op == ST_WRITE;
    if (sector_op && (NK_A1(ctx) > 1023 || !nk_in_ram(NK_A2(ctx), SECTOR))) return 0;
    const uint32_t r = request(port);
    nk_ww(ctx, r + REQ_DEVICE, device);
    nk_ww(ctx, r + REQ_SECTOR, sector_op ? NK_A1(ctx) : 0);
    nk_ww(ctx, r + REQ_BUFFER, sector_op ? NK_A2(ctx) : 0);
    nk_ww(ctx, r + REQ_ERROR, 0);
    nk_ww(ctx, r + REQ_NOTIFY, notify);
    nk_ww(ctx, state_word(port), op);
    return 1;
}

static uint32_t initialize_volume(uint32_t port) {
    uint8_t s[SECTOR];
    if (memcard_read_sector((int)port, 0, s) != 0 || s[0] != 'M' || s[1] != 'C') return 0;
    if (memcard_write_sector((int)port, 63, s) != 0 || !flush_card(port)) return 0;
    for (int k = 1; k <= 35; ++k)
        if (memcard_read_sector((int)port, k, s) != 0 || !frame_ok(s)) return 0;
    return 1;
}

/* ------------------------------------------------------------- files */

/* The file name at name: 1 to 20 characters, none of '/', ':', '\'; its
 * length, or -1. */
static int read_name(CPUState* ctx, uint32_t name, char out[21]) {
    int n = 0;
    for (;; ++n) {
        if (!nk_in_ram(name + (uint32_t)n, 1)) return -1;
        const char c = (char)nk_rb(ctx, name + (uint32_t)n);
        if (c == 0) break;
        if (n == 20 || c == '/' || c == ':' || c == '\\') return -1;
        out[n] = c;
    }
    out[n] = 0;
    return n == 0 ? -1 : n;
}

static int name_matches(const uint8_t* frame, const char* name, int len) {
    for (int i = 0; i < 20; ++i) {
        const char want = i < len ? name[i] : 0;
        if ((char)frame[10 + i] != want) return 0;
        if (want == 0) return 1;
    }
    return 1;
}

static uint32_t open_card_file(CPUState* ctx, uint32_t fcb, uint32_t name_addr, uint32_t mode) {
    const uint32_t device = nk_rw(ctx, fcb + FCB_DEVICE);
    if (device > 31) return 0xFFFFFFFFu;
    const uint32_t port = device / 16;
    if (!memcard_is_present((int)port) || !port_idle(ctx, port) || !card_header_ok(port)) return 0xFFFFFFFFu;
    char name[21];
    const int len = read_name(ctx, name_addr, name);
    if (len < 0) return 0xFFFFFFFFu;
    int file = 0, free_frames[15], nfree = 0;
    uint8_t f[SECTOR];
    for (int k = 1; k <= 15; ++k) {
        if (memcard_read_sector((int)port, k, f) != 0 || !frame_ok(f)) return 0xFFFFFFFFu;
        if (f[0] == 0x51 && name_matches(f, name, len)) file = k;
        if (f[0] >= 0xA0 && f[0] <= 0xAF) free_frames[nfree++] = k;
    }
    if (mode & CREATE) {
        const uint32_t n = mode >> 16;
        if (file != 0 || n == 0 || n > (uint32_t)nfree) return 0xFFFFFFFFu;
        for (uint32_t i = 0; i < n; ++i) {
            memset(f, 0, sizeof f);
            f[0] = i == 0 ? 0x51 : i + 1 == n ? 0x53 : 0x52;
            if (i == 0) {
                put32(f + 4, n * BLOCK_BYTES);
                memcpy(f + 10, name, (size_t)len);
            }
            const uint32_t link = i + 1 < n ? (uint32_t)free_frames[i + 1] - 1u : 0xFFFFu;
            f[8] = (uint8_t)link;
            f[9] = (uint8_t)(link >> 8);
            seal(f);
            if (memcard_write_sector((int)port, free_frames[i], f) != 0) return 0xFFFFFFFFu;
        }
        if (!flush_card(port)) return 0xFFFFFFFFu;
        file = free_frames[0];
    }
    if (file == 0) return 0xFFFFFFFFu;
    if (memcard_read_sector((int)port, file, f) != 0) return 0xFFFFFFFFu;
    nk_ww(ctx, fcb + FCB_POSITION, 0);
    nk_ww(ctx, fcb + FCB_FILE_SIZE, le32(f + 4));
    nk_ww(ctx, fcb + FCB_FIRST, (uint32_t)file * SECTORS_PER_BLOCK);
    return 0;
}

static uint32_t transfer_file_at(CPUState* ctx, uint32_t fcb, uint32_t buf, uint32_t count, int write, uint32_t pos) {
    const uint32_t device = nk_rw(ctx, fcb + FCB_DEVICE);
    if (device > 31) return 0xFFFFFFFFu;
    const uint32_t port = device / 16, size = nk_rw(ctx, fcb + FCB_FILE_SIZE);
    if (!memcard_is_present((int)port) || !port_idle(ctx, port) || !card_header_ok(port) || size < pos ||
        (int32_t)count < 0)
        return 0xFFFFFFFFu;
    if (count > 0) {
        if (!nk_in_ram(buf, count)) return 0xFFFFFFFFu;
        if (count > size - pos) count = size - pos;
    }
    uint32_t chain[15], blocks = 0, seen = 0;
    uint8_t f[SECTOR];
    for (uint32_t b = nk_rw(ctx, fcb + FCB_FIRST) / SECTORS_PER_BLOCK;;) {
        if (b < 1 || b > 15 || (seen & (1u << b))) return 0xFFFFFFFFu;
        seen |= 1u << b;
        if (memcard_read_sector((int)port, (int)b, f) != 0 || !frame_ok(f) || (f[0] & 0xF0) != 0x50) return 0xFFFFFFFFu;
        chain[blocks++] = b;
        const uint32_t link = le16(f + 8);
        if (link == 0xFFFFu) break;
        b = link + 1;
    }
    const uint64_t covered = (uint64_t)blocks * BLOCK_BYTES;
    if (covered < size || covered < (uint64_t)pos + count) return 0xFFFFFFFFu;
    for (uint32_t done = 0; done < count;) {
        const uint32_t o = pos + done;
        const int sector = (int)(chain[o / BLOCK_BYTES] * SECTORS_PER_BLOCK + (o / SECTOR) % SECTORS_PER_BLOCK);
        uint8_t s[SECTOR];
        if (memcard_read_sector((int)port, sector, s) != 0) return 0xFFFFFFFFu;
        uint32_t piece = SECTOR - o % SECTOR;
        if (piece > count - done) piece = count - done;
        for (uint32_t i = 0; i < piece; ++i) {
            if (write) s[o % SECTOR + i] = (uint8_t)nk_rb(ctx, buf + done + i);
            else nk_wb(ctx, buf + done + i, s[o % SECTOR + i]);
        }
        if (write && memcard_write_sector((int)port, sector, s) != 0) return 0xFFFFFFFFu;
        done += piece;
    }
    if (write && count > 0 && !flush_card(port)) return 0xFFFFFFFFu;
    nk_ww(ctx, fcb + FCB_POSITION, nk_rw(ctx, fcb + FCB_POSITION) + count);
    return count;
}

static uint32_t device_transfer(CPUState* ctx, int write) {
    const uint32_t fcb = NK_A0(ctx), buf = NK_A1(ctx), count = NK_A2(ctx);
    const uint32_t mode = nk_rw(ctx, fcb + FCB_MODE), pos = nk_rw(ctx, fcb + FCB_POSITION);
    if (!(mode & ASYNC)) return transfer_file_at(ctx, fcb, buf, count, write, pos);
    const uint32_t device = nk_rw(ctx, fcb + FCB_DEVICE), size = nk_rw(ctx, fcb + FCB_FILE_SIZE);
    const uint32_t port = device / 16;
    if (port > 1 || !port_idle(ctx, port) || pos % SECTOR != 0 || pos >= size || (int32_t)count < 0)
        return 0xFFFFFFFFu;
    uint32_t rounded = 0;
    if (count > 0) {
        if (!nk_in_ram(buf, count)) return 0xFFFFFFFFu;
        rounded = count & ~(uint32_t)(SECTOR - 1);
        if (rounded > size - pos) return 0xFFFFFFFFu;
    }
    if (rounded == 0) {
        psx_native_bios_event(ctx, CLASS_CARD_FS, SPEC_DONE, 1);
        return 0;
    }
    const uint32_t r = request(port);
    nk_ww(ctx, r + REQ_DEVICE, device & ~0xFu);
    nk_ww(ctx, r + REQ_SECTOR, pos / SECTOR);
    nk_ww(ctx, r + REQ_BUFFER, buf);
    nk_ww(ctx, r + REQ_ERROR, 0);
    nk_ww(ctx, r + REQ_NOTIFY, 0);
    nk_ww(ctx, r + REQ_FCB, fcb);
    nk_ww(ctx, r + REQ_COUNT, rounded);
    nk_ww(ctx, state_word(port), write ? ST_FILE_WRITE : ST_FILE_READ);
    return 0;
}

/* The search pattern at 0xB4B0: up to 20 characters, none of '/', ':', '\';
 * its length, or -1. */
static int search_pattern(CPUState* ctx, char out[21]) {
    for (int i = 0; i < 21; ++i) {
        out[i] = (char)nk_rb(ctx, PSX_NKV_SEARCH_PATTERN + (uint32_t)i);
        if (out[i] == 0) return i;
        if (i == 20 || out[i] == '/' || out[i] == ':' || out[i] == '\\') return -1;
    }
    return -1;
}

static int pattern_matches(const char* pattern, int plen, const uint8_t* name) {
    for (int i = 0; i < 20; ++i) {
        const char p = i < plen ? pattern[i] : 0;
        const char c = (char)name[i];
        if (p == '*') return 1;
        if (p == 0) return c == 0;
        if (p == '?' ? c == 0 : p != c) return 0;
    }
    return plen <= 20;
}

static uint32_t find_file(CPUState* ctx, uint32_t fcb, uint32_t dirent, int first) {
    const uint32_t device = nk_rw(ctx, fcb + FCB_DEVICE);
    if (device > 31) return 0;
    const uint32_t port = device / 16;
    if (!nk_in_ram(dirent, 40) || !port_idle(ctx, port)) return 0;
    uint8_t s0[SECTOR];
    const int readable = memcard_is_present((int)port) && memcard_read_sector((int)port, 0, s0) == 0;
    if (first) {
        nk_ww(ctx, PSX_NKV_CARD_LAST_DEVICE, port * 16);
        nk_ww(ctx, state_word(port), readable ? ST_IDLE : ST_ERROR);
        psx_native_bios_event(ctx, CLASS_CARD, readable ? SPEC_DONE : SPEC_ERROR, 1);
    }
    if (!readable || s0[0] != 'M' || s0[1] != 'C') return 0;
    char pattern[21];
    const int plen = search_pattern(ctx, pattern);
    if (plen < 0) return 0;
    for (uint32_t k = nk_rw(ctx, fcb + FCB_POSITION) + 1; k <= 15; ++k) {
        uint8_t f[SECTOR];
        if (memcard_read_sector((int)port, (int)k, f) != 0 || !frame_ok(f)) return 0;
        if (f[0] != 0x51 || !pattern_matches(pattern, plen, f + 10)) continue;
        for (uint32_t i = 0; i < 40; i += 4) nk_ww(ctx, dirent + i, 0);
        for (uint32_t i = 0; i < 20; ++i) nk_wb(ctx, dirent + i, f[10 + i]);
        nk_ww(ctx, dirent + 20, f[0] & 0xF0u);
        nk_ww(ctx, dirent + 24, le32(f + 4));
        nk_ww(ctx, dirent + 32, k * SECTORS_PER_BLOCK);
        nk_ww(ctx, fcb + FCB_POSITION, k);
        return dirent;
    }
    return 0;
}

static uint32_t format_card(CPUState* ctx, uint32_t fcb) {
    const uint32_t device = nk_rw(ctx, fcb + FCB_DEVICE);
    if (device > 31) return 1;
    const uint32_t port = device / 16;
    const int present = memcard_is_present((int)port);
    int ok = 0;
    if (present) {
        ok = 1;
        for (int k = 0; k < SECTORS_PER_BLOCK && ok; ++k) {
            uint8_t s[SECTOR];
            memset(s, 0, sizeof s);
            if (k == 0 || k == 63) {
                s[0] = 'M';
                s[1] = 'C';
            } else if (k <= 15) {
                s[0] = 0xA0;
                s[8] = s[9] = 0xFF;
            } else if (k <= 35) {
                put32(s, 0xFFFFFFFFu);
                s[8] = s[9] = 0xFF;
            }
            seal(s);
            ok = memcard_write_sector((int)port, k, s) == 0;
        }
        ok = ok && flush_card(port);
        nk_ww(ctx, PSX_NKV_CARD_VOLUME + 4u * port, ok ? 1u : 0u);
    }
    if (nk_rw(ctx, PSX_NKV_CARD_POLL) && port_idle(ctx, port)) {
        if (ok) sio_card_mark_written((int)port);
        const uint32_t r = request(port);
        nk_ww(ctx, r + REQ_DEVICE, device & ~0xFu);
        nk_ww(ctx, r + REQ_SECTOR, 0);
        nk_ww(ctx, r + REQ_BUFFER, 0);
        nk_ww(ctx, r + REQ_ERROR, ok ? 0u : present ? 1u : 0u);
        nk_ww(ctx, r + REQ_NOTIFY, 0);
        nk_ww(ctx, state_word(port), ST_INFO);
    }
    return ok ? 0 : 1;
}

/* ------------------------------------------------ the name functions */

static uint32_t free_fcb(CPUState* ctx) {
    for (uint32_t fd = 2; fd < 16; ++fd) {
        const uint32_t fcb = fcb_of(fd);
        if (nk_rw(ctx, fcb + FCB_MODE) != 0) continue;
        for (uint32_t i = 0; i < FCB_SIZE; i += 4) nk_ww(ctx, fcb + i, 0);
        nk_ww(ctx, fcb + FCB_DESCRIPTOR, fd);
        return fcb;
    }
    return 0;
}

static uint32_t call_device(CPUState* ctx, uint32_t fcb, uint32_t slot, uint32_t a1, uint32_t a2, int* missing) {
    const uint32_t fn = nk_rw(ctx, nk_rw(ctx, fcb + FCB_DCB) + slot);
    *missing = fn == 0;
    if (fn == 0) return 0;
    NK_A0(ctx) = fcb;
    NK_A1(ctx) = a1;
    NK_A2(ctx) = a2;
    return nk_call_guest(ctx, fn);
}

enum { NAME_OPEN, NAME_FORMAT, NAME_FIRST };

/* open, format and firstfile by a "buP0:" name; 0 declined. */
static int name_function(CPUState* ctx, int kind) {
    const uint32_t name = NK_A0(ctx), a1 = NK_A1(ctx);
    if (!nk_in_ram(name, 5)) return 0;
    const uint32_t port_char = nk_rb(ctx, name + 2);
    if (nk_rb(ctx, name) != 'b' || nk_rb(ctx, name + 1) != 'u' || (port_char != '0' && port_char != '1') ||
        nk_rb(ctx, name + 3) != '0' || nk_rb(ctx, name + 4) != ':')
        return 0;
    if (kind == NAME_OPEN && a1 == 0) return 0;
    uint32_t fcb = kind == NAME_FIRST ? nk_rw(ctx, PSX_NKV_SEARCH_FCB) : 0;
    if (fcb == 0) fcb = free_fcb(ctx);
    if (fcb == 0) {
        NK_V0(ctx) = kind == NAME_FIRST ? 0u : 0xFFFFFFFFu;
        return 1;
    }
    nk_ww(ctx, fcb + FCB_MODE, kind == NAME_OPEN ? a1 : 1u);
    nk_ww(ctx, fcb + FCB_DEVICE, (port_char - '0') * 16u);
    nk_ww(ctx, fcb + FCB_DCB, PSX_NKV_CARD_DEVICE);
    if (kind == NAME_FIRST) nk_ww(ctx, PSX_NKV_SEARCH_FCB, fcb);
    int missing = 0;
    uint32_t r;
    switch (kind) {
    case NAME_OPEN:
        r = call_device(ctx, fcb, DCB_OPEN, name + 5, a1, &missing);
        if (missing) r = 0xFFFFFFFFu;
        if (r == 0) {
            NK_V0(ctx) = nk_rw(ctx, fcb + FCB_DESCRIPTOR);
        } else {
            nk_ww(ctx, fcb + FCB_MODE, 0);
            NK_V0(ctx) = r;
        }
        break;
    case NAME_FORMAT:
        r = call_device(ctx, fcb, DCB_FORMAT, 0, 0, &missing);
        nk_ww(ctx, fcb + FCB_MODE, 0);
        NK_V0(ctx) = !missing && r == 0 ? 1u : 0u;
        break;
    default:
        r = call_device(ctx, fcb, DCB_FIRST, name + 5, a1, &missing);
        NK_V0(ctx) = missing ? 0xFFFFFFFFu : r;
        break;
    }
    return 1;
}

/* The open card file of a descriptor; 0 when it is none. */
static uint32_t open_fcb(CPUState* ctx, uint32_t fd) {
    if (fd >= 16) return 0;
    const uint32_t fcb = fcb_of(fd);
    return nk_rw(ctx, fcb + FCB_MODE) != 0 && nk_rw(ctx, fcb + FCB_DCB) == PSX_NKV_CARD_DEVICE ? fcb : 0;
}

static uint32_t card_lseek(CPUState* ctx) {
    const uint32_t fcb = open_fcb(ctx, NK_A0(ctx)), offset = NK_A1(ctx), whence = NK_A2(ctx);
    if (fcb == 0) return 0xFFFFFFFFu;
    uint32_t pos;
    if (whence == 0) {
        if ((int32_t)offset < 0) return 0xFFFFFFFFu;
        pos = offset;
    } else if (whence == 1) {
        pos = nk_rw(ctx, fcb + FCB_POSITION) + offset;
    } else if (whence == 2) {
        const int64_t sum = (int64_t)nk_rw(ctx, fcb + FCB_FILE_SIZE) + (int32_t)offset;
        if (sum < 0 || sum > 0xFFFFFFFFll) return 0xFFFFFFFFu;
        pos = (uint32_t)sum;
    } else {
        return 0xFFFFFFFFu;
    }
    nk_ww(ctx, fcb + FCB_POSITION, pos);
    return pos;
}

/* read, write and close through the descriptor's device table. */
static uint32_t descriptor_call(CPUState* ctx, uint32_t slot) {
    const uint32_t fd = NK_A0(ctx);
    if (fd >= 16) return 0xFFFFFFFFu;
    const uint32_t fcb = fcb_of(fd), dcb = nk_rw(ctx, fcb + FCB_DCB);
    if (nk_rw(ctx, fcb + FCB_MODE) == 0 || dcb == 0) return 0xFFFFFFFFu;
    int missing = 0;
    const uint32_t r = call_device(ctx, fcb, slot, NK_A1(ctx), NK_A2(ctx), &missing);
    if (missing) return 0xFFFFFFFFu;
    if (slot != DCB_CLOSE) return r;
    if (r != 0) return 0xFFFFFFFFu;
    nk_ww(ctx, fcb + FCB_MODE, 0);
    return 0;
}

/* ------------------------------------------------------ the table */

static int device_function(CPUState* ctx, uint32_t fn) {
    const uint32_t fcb = NK_A0(ctx);
    if (!nk_in_ram(fcb, FCB_SIZE)) return 0;
    switch (fn) {
    case 0x65:
        NK_V0(ctx) = open_card_file(ctx, fcb, NK_A1(ctx), NK_A2(ctx));
        return 1;
    case 0x66:
    case 0x67:
        NK_V0(ctx) = device_transfer(ctx, fn == 0x67);
        return 1;
    case 0x68: {
        const uint32_t device = nk_rw(ctx, fcb + FCB_DEVICE);
        NK_V0(ctx) = device >= 0x20 ? 1u : port_idle(ctx, device / 16) ? 0u : 1u;
        return 1;
    }
    case 0x69: {
        /* The pattern kept for the search, NUL-padded to 21 bytes. */
        const uint32_t pattern = NK_A1(ctx);
        char text[21];
        int len = 0;
        for (; len <= 20; ++len) {
            text[len] = (char)nk_rb(ctx, pattern + (uint32_t)len);
            if (text[len] == 0) break;
            if (len == 20 || text[len] == '/' || text[len] == ':' || text[len] == '\\') {
                NK_V0(ctx) = 0;
                return 1;
            }
        }
        for (int i = 0; i < 21; ++i) nk_wb(ctx, PSX_NKV_SEARCH_PATTERN + (uint32_t)i, i < len ? (uint32_t)(uint8_t)text[i] : 0u);
        nk_ww(ctx, fcb + FCB_POSITION, 0);
        NK_V0(ctx) = find_file(ctx, fcb, NK_A2(ctx), 1);
        return 1;
    }
    case 0x6A:
        NK_V0(ctx) = find_file(ctx, fcb, NK_A1(ctx), 0);
        return 1;
    case 0x6D:
        NK_V0(ctx) = format_card(ctx, fcb);
        return 1;
    default:
        return 0;
    }
}

static int card_a0(CPUState* ctx, uint32_t fn) {
    switch (fn) {
    case 0x00:
        if (!name_function(ctx, NAME_OPEN)) return 0;
        break;
    case 0x01:
        NK_V0(ctx) = card_lseek(ctx);
        break;
    case 0x02:
        NK_V0(ctx) = descriptor_call(ctx, DCB_READ);
        break;
    case 0x03:
        NK_V0(ctx) = descriptor_call(ctx, DCB_WRITE);
        break;
    case 0x04:
        NK_V0(ctx) = descriptor_call(ctx, DCB_CLOSE);
        break;
    case 0x55:
    case 0x70:
        nk_ww(ctx, PSX_NKV_CARD_VOLUME, initialize_volume(0));
        nk_ww(ctx, PSX_NKV_CARD_VOLUME + 4, initialize_volume(1));
        nk_ww(ctx, PSX_NKV_CARD_ALLOW_NEW, 0);
        NK_V0(ctx) = 0;
        nk_charge(128);
        return 1;
    case 0xAB:
        NK_V0(ctx) = (uint32_t)enqueue(ctx, ST_INFO, 1);
        break;
    case 0xAC:
        NK_V0(ctx) = (uint32_t)enqueue(ctx, ST_LOAD, 1);
        break;
    default:
        if (fn >= 0x65 && fn <= 0x6D) return device_function(ctx, fn);
        return 0;
    }
    nk_charge(32);
    return 1;
}

static int card_b0(CPUState* ctx, uint32_t fn) {
    switch (fn) {
    case 0x32:
        return card_a0(ctx, 0x00);
    case 0x33:
    case 0x34:
    case 0x35:
    case 0x36:
        return card_a0(ctx, fn - 0x32);
    case 0x41:
    case 0x42:
        if (!name_function(ctx, fn == 0x41 ? NAME_FORMAT : NAME_FIRST)) return 0;
        break;
    case 0x43: {
        const uint32_t fcb = nk_rw(ctx, PSX_NKV_SEARCH_FCB);
        if (fcb == 0) {
            NK_V0(ctx) = 0;
            break;
        }
        int missing = 0;
        const uint32_t r = call_device(ctx, fcb, DCB_NEXT, NK_A0(ctx), 0, &missing);
        NK_V0(ctx) = missing ? 0xFFFFFFFFu : r;
        break;
    }
    case 0x4A:
        psx_native_padcard_init(ctx);
        NK_V0(ctx) = nk_rw(ctx, PSX_NKV_CARD_INIT);
        nk_ww(ctx, PSX_NKV_CARD_INIT, 1);
        nk_ww(ctx, PSX_NKV_PAD_POLL, NK_A0(ctx));
        nk_ww(ctx, PSX_NKV_CARD_LAST_PORT, 0);
        nk_ww(ctx, state_word(0), ST_IDLE);
        nk_ww(ctx, state_word(1), ST_IDLE);
        break;
    case 0x4B:
        if (!psx_native_padcard_set_active(ctx, 1)) return 0;
        nk_serial_port_reset(ctx);
        nk_ww(ctx, PSX_NKV_CARD_ALLOW_NEW, 0);
        nk_ww(ctx, PSX_NKV_CARD_POLL, 1);
        nk_ww(ctx, PSX_NKV_PAD_ACK, 1);
        nk_ww(ctx, PSX_NKV_RCNT_AUTOCLEAR + 12u, 0);
        nk_ww(ctx, I_MASK_ADDR, nk_rw(ctx, I_MASK_ADDR) | 1u);
        ctx->cop0[PSX_COP0_SR] |= 0x401u;
        NK_V0(ctx) = 1;
        break;
    case 0x4C:
        if (!psx_native_padcard_set_active(ctx, 0)) return 0;
        nk_ww(ctx, PSX_NKV_CARD_POLL, 0);
        nk_ww(ctx, PSX_NKV_RCNT_AUTOCLEAR + 12u, 1);
        ctx->cop0[PSX_COP0_SR] |= 0x401u;
        NK_V0(ctx) = 1;
        break;
    case 0x4D:
        NK_V0(ctx) = (uint32_t)enqueue(ctx, ST_INFO, 0);
        break;
    case 0x4E:
        NK_V0(ctx) = (uint32_t)enqueue(ctx, ST_WRITE, 0);
        break;
    case 0x4F:
        NK_V0(ctx) = (uint32_t)enqueue(ctx, ST_READ, 0);
        break;
    case 0x50:
        nk_ww(ctx, PSX_NKV_CARD_ALLOW_NEW, 1);
        break;
    case 0x58:
        NK_V0(ctx) = nk_rw(ctx, PSX_NKV_CARD_LAST_DEVICE);
        break;
    case 0x5C:
        if (NK_A0(ctx) > 1) return 0;
        NK_V0(ctx) = nk_rw(ctx, state_word(NK_A0(ctx)));
        break;
    default:
        return 0;
    }
    nk_charge(32);
    return 1;
}

int psx_native_card_service(CPUState* ctx, uint32_t vector, uint32_t fn) {
    /* Services that call the device functions leave the caller's ra as it was. */
    const uint32_t ra = NK_RA(ctx);
    int r = 0;
    if (vector == 0xA0u) r = card_a0(ctx, fn);
    else if (vector == 0xB0u) r = card_b0(ctx, fn);
    NK_RA(ctx) = ra;
    return r;
}

/* ----------------------------------------------------- vertical blank */

static void copy_pads(CPUState* ctx) {
    if (nk_rw(ctx, PSX_NKV_PAD_READY) != 1) trap_crashf("native BIOS PAD provider gap: active driver has no InitPAD buffers");
    for (uint32_t port = 0; port < 2; ++port) {
        uint8_t packet[64];
        const uint32_t n = sio_read_pad_packet(port, packet);
        const uint32_t buf = nk_rw(ctx, PSX_NKV_PAD_BUF1 + 4u * port);
        if (n < 1 || n > 34 || !nk_in_ram(buf, n)) trap_crashf("native BIOS PAD provider gap: invalid packet/buffer on port %u", port);
        for (uint32_t i = 0; i < n; ++i) nk_wb(ctx, buf + i, packet[i]);
    }
    if (nk_rw(ctx, PSX_NKV_PAD_LEGACY_DEST) != 0 && !psx_native_pad_read_legacy(ctx, NULL))
        trap_crashf("native BIOS PAD provider gap: invalid legacy button buffer");
}

/* A file request's control block as the request names it, checked against
 * the descriptor table; 0 when it does not hold. */
static uint32_t request_fcb(CPUState* ctx, uint32_t r) {
    const uint32_t fcb = nk_rw(ctx, r + REQ_FCB);
    if (!nk_in_ram(fcb, FCB_SIZE)) return 0;
    const uint32_t fd = nk_rw(ctx, fcb + FCB_DESCRIPTOR);
    if (fd < 2 || fd > 15) return 0;
    const uint32_t entry = fcb_of(fd);
    if (nk_rw(ctx, entry + FCB_MODE) == 0 || nk_rw(ctx, entry + FCB_DCB) != PSX_NKV_CARD_DEVICE) return 0;
    if ((entry & g_psx_ram_mask & 0x1FFFFFFFu) != (fcb & g_psx_ram_mask & 0x1FFFFFFFu)) return 0;
    const uint32_t mode = nk_rw(ctx, fcb + FCB_MODE);
    if (nk_rw(ctx, fcb + FCB_DEVICE) != nk_rw(ctx, r + REQ_DEVICE) || !(mode & ASYNC)) return 0;
    return fcb;
}

static uint32_t serve_request(CPUState* ctx, uint32_t port, uint32_t state) {
    const uint32_t r = request(port);
    const uint32_t device = nk_rw(ctx, r + REQ_DEVICE);
    if (nk_rw(ctx, r + REQ_ERROR) != 0 || (device & 0xFu) != 0) return SPEC_ERROR;
    if (!memcard_is_present((int)port)) return SPEC_NO_CARD;
    const int flag = sio_card_flag((int)port);
    if (flag >= 0 && (flag & 0x08) && nk_rw(ctx, PSX_NKV_CARD_ALLOW_NEW) == 0) return SPEC_NEW_CARD;
    const uint32_t sector = nk_rw(ctx, r + REQ_SECTOR), buf = nk_rw(ctx, r + REQ_BUFFER);
    switch (state) {
    case ST_FILE_READ:
    case ST_FILE_WRITE: {
        const uint32_t fcb = request_fcb(ctx, r);
        if (fcb == 0) return SPEC_ERROR;
        nk_ww(ctx, state_word(port), ST_IDLE);
        if (sector > 0x1FFFFFFu) return SPEC_ERROR;
        const uint32_t moved = transfer_file_at(ctx, fcb, buf, nk_rw(ctx, r + REQ_COUNT), state == ST_FILE_WRITE,
                                                sector * SECTOR);
        return moved == 0xFFFFFFFFu ? SPEC_ERROR : SPEC_DONE;
    }
    case ST_INFO:
        return SPEC_DONE;
    case ST_LOAD: {
        const uint32_t ok = initialize_volume(port);
        nk_ww(ctx, PSX_NKV_CARD_VOLUME + 4u * port, ok);
        if (ok) return SPEC_DONE;
        uint8_t s[SECTOR];
        return memcard_read_sector((int)port, 0, s) == 0 && !(s[0] == 'M' && s[1] == 'C') ? SPEC_NEW_CARD : SPEC_ERROR;
    }
    case ST_READ:
    case ST_WRITE: {
        if (!nk_in_ram(buf, SECTOR)) return SPEC_ERROR;
        uint8_t s[SECTOR];
        if (state == ST_READ) {
            if (memcard_read_sector((int)port, (int)sector, s) != 0) return SPEC_ERROR;
            for (uint32_t i = 0; i < SECTOR; ++i) nk_wb(ctx, buf + i, s[i]);
            return SPEC_DONE;
        }
        for (uint32_t i = 0; i < SECTOR; ++i) s[i] = (uint8_t)nk_rb(ctx, buf + i);
        if (memcard_write_sector((int)port, (int)sector, s) != 0 || !flush_card(port)) return SPEC_ERROR;
        return SPEC_DONE;
    }
    default:
        return SPEC_ERROR;
    }
}

void psx_native_card_vblank(CPUState* ctx) {
    const int pads = nk_rw(ctx, PSX_NKV_PAD_POLL) == 1;
    if (pads) copy_pads(ctx);
    const int cards = nk_rw(ctx, PSX_NKV_CARD_POLL) != 0;
    if (!pads && !cards) return;
    if (nk_rw(ctx, PSX_NKV_PAD_ACK) == 1) nk_ww(ctx, 0x1F801070u, 0xFFFFFFFEu);
    if (!cards) return;
    static const uint32_t specs[5] = {SPEC_DONE, SPEC_ERROR, SPEC_NO_CARD, 0x200, SPEC_NEW_CARD};
    for (int i = 0; i < 5; ++i) psx_native_bios_event(ctx, CLASS_CARD, specs[i], 0);
    const uint32_t port = ~nk_rw(ctx, PSX_NKV_CARD_LAST_PORT) & 1u;
    nk_ww(ctx, PSX_NKV_CARD_LAST_PORT, port);
    const uint32_t state = nk_rw(ctx, state_word(port));
    if (state & 1u) return;

    const uint32_t r = request(port);
    const uint32_t s = serve_request(ctx, port, state);
    const uint32_t notify = nk_rw(ctx, r + REQ_NOTIFY);
    const int async = state == ST_FILE_READ || state == ST_FILE_WRITE;
    const uint32_t fcb = nk_rw(ctx, r + REQ_FCB);
    const uint32_t descriptor = async && nk_in_ram(fcb, FCB_SIZE) ? nk_rw(ctx, fcb + FCB_DESCRIPTOR) : 0;
    nk_ww(ctx, PSX_NKV_CARD_LAST_DEVICE, nk_rw(ctx, r + REQ_DEVICE));
    nk_ww(ctx, PSX_NKV_CARD_ALLOW_NEW, 0);
    nk_ww(ctx, state_word(port), s == SPEC_DONE || s == SPEC_NEW_CARD ? ST_IDLE : s == SPEC_ERROR ? ST_ERROR : ST_NO_CARD);
    nk_ww(ctx, r + REQ_NOTIFY, 0);
    if (s == SPEC_NEW_CARD) nk_ww(ctx, PSX_NKV_CARD_VOLUME + 4u * port, 0);
    if (state == ST_FILE_WRITE && s == SPEC_DONE) {
        psx_native_bios_event(ctx, descriptor, SPEC_DONE, 1);
        psx_native_bios_event(ctx, CLASS_CARD_FS, SPEC_DONE, 1);
        psx_native_bios_event(ctx, CLASS_CARD, SPEC_DONE, 1);
        return;
    }
    if (async || notify) psx_native_bios_event(ctx, CLASS_CARD_FS, s, 1);
    if (state == ST_FILE_READ && s == SPEC_DONE) psx_native_bios_event(ctx, descriptor, SPEC_DONE, 1);
    psx_native_bios_event(ctx, CLASS_CARD, s, 1);
}

/* ------------------------------------------------------ card exchange */

static void cards_replaced(void) {
    CPUState* ctx = bound_cpu;
    if (!ctx || nk_rw(ctx, PSX_NKV_CARD_INIT) != 1) return;
    for (uint32_t port = 0; port < 2; ++port)
        if (!port_idle(ctx, port)) nk_ww(ctx, request(port) + REQ_ERROR, 1);
    nk_ww(ctx, PSX_NKV_CARD_VOLUME, 0);
    nk_ww(ctx, PSX_NKV_CARD_VOLUME + 4, 0);
    for (uint32_t fd = 2; fd < 16; ++fd) nk_ww(ctx, fcb_of(fd) + FCB_MODE, 0);
    nk_ww(ctx, PSX_NKV_SEARCH_FCB, 0);
}

void psx_native_card_bind(CPUState* ctx) {
    bound_cpu = ctx;
    sio_set_cards_replaced_hook(ctx ? cards_replaced : NULL);
}
