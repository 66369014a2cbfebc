/* Native kernel services that touch devices or the host: the guest's print
 * functions (to the host's standard output, flushed after every service so
 * guest text and host log lines stay in order), the GPU functions, the pad
 * driver, the kernel's CD-ROM event blocks and the program loader. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include "runtime/bios/native_kernel_internal.h"
#include "runtime/cdrom/cdrom.h"
#include "runtime/core/icache.h"
#include "runtime/dma/dma.h"

enum { NOT_MINE = -1 };

enum {
    GP0 = 0x1F801810u, GP1 = 0x1F801814u,
    DMA2_BASE = 0x1F8010A0u, DMA2_BLOCK = 0x1F8010A4u, DMA2_CHCR = 0x1F8010A8u,
    DMA_DPCR = 0x1F8010F0u, DMA_DICR = 0x1F8010F4u,
    I_STAT_ADDR = 0x1F801070u, I_MASK_ADDR = 0x1F801074u,
    SIO_MODE = 0x1F801048u, SIO_CTRL = 0x1F80104Au, SIO_BAUD = 0x1F80104Eu
};

static PsxNativeDiscFileReader s_disc_reader;

void psx_native_bios_set_disc_file_reader(PsxNativeDiscFileReader reader) { s_disc_reader = reader; }

void nk_devices_reset(void) { s_disc_reader = NULL; }

/* Bytes of RAM from the address to the end of RAM (0 outside RAM). */
static uint32_t ram_left(uint32_t a) {
    if (!nk_in_ram(a, 1)) return 0;
    return g_psx_ram_size - (a & g_psx_ram_mask & 0x1FFFFFFFu);
}

/* ------------------------------------------------------------ console */

/* Host output in chunks read from guest memory through the bus. */
typedef struct Out {
    char buf[256];
    uint32_t used;
    int failed;
} Out;

static void out_flush(Out* o) {
    if (o->used && fwrite(o->buf, 1, o->used, stdout) != o->used) o->failed = 1;
    o->used = 0;
}

static void out_char(Out* o, char c) {
    if (o->used == sizeof o->buf) out_flush(o);
    o->buf[o->used++] = c;
}

static int64_t console_string_to(CPUState* ctx, Out* o, uint32_t str, uint32_t width, int64_t precision, int left) {
    uint32_t len;
    if (str == 0) {
        len = (precision >= 0 && precision < 6) ? (uint32_t)precision : 6u;
    } else {
        const uint32_t left_in_ram = ram_left(str);
        if (left_in_ram == 0) return -1;
        const uint32_t limit = precision >= 0 && (uint64_t)precision < left_in_ram ? (uint32_t)precision : left_in_ram;
        len = 0;
        while (len < limit && nk_rb(ctx, str + len) != 0) ++len;
        if (len == left_in_ram && precision < 0) return -1;
    }
    const uint32_t pad = width > len ? width - len : 0;
    if (!left)
        for (uint32_t i = 0; i < pad; ++i) out_char(o, ' ');
    for (uint32_t i = 0; i < len; ++i) out_char(o, str == 0 ? "<NULL>"[i] : (char)nk_rb(ctx, str + i));
    if (left)
        for (uint32_t i = 0; i < pad; ++i) out_char(o, ' ');
    return (int64_t)len + pad;
}

static int64_t console_string(CPUState* ctx, uint32_t str, uint32_t width, int64_t precision, int left) {
    Out o = {{0}, 0, 0};
    const int64_t n = console_string_to(ctx, &o, str, width, precision, left);
    out_flush(&o);
    fflush(stdout);
    return (n < 0 || o.failed) ? -1 : n;
}

/* A decimal run of the format; -1 beyond the width and precision limit. */
static int64_t format_number(CPUState* ctx, uint32_t* at) {
    int64_t v = 0;
    for (uint32_t c = nk_rb(ctx, *at); c >= '0' && c <= '9'; c = nk_rb(ctx, ++*at)) {
        v = v * 10 + (c - '0');
        if (v > 0x800000) return -1;
    }
    return v;
}

static int64_t console_printf(CPUState* ctx) {
    const uint32_t fmt = NK_A0(ctx);
    const uint32_t room = ram_left(fmt);
    uint32_t n = 0;
    while (n < room && nk_rb(ctx, fmt + n) != 0) ++n;
    if (room == 0 || n == room) return -1;
    Out o = {{0}, 0, 0};
    uint32_t next_arg = 1;
    int64_t total = 0;
    const uint32_t end = fmt + n;
    for (uint32_t at = fmt; at < end;) {
        uint32_t c = nk_rb(ctx, at++);
        if (c != '%') {
            out_char(&o, (char)c);
            ++total;
            continue;
        }
        if (at < end && nk_rb(ctx, at) == '%') {
            ++at;
            out_char(&o, '%');
            ++total;
            continue;
        }
        char flags[10];
        int nflags = 0, left = 0;
        while (at < end && strchr("-+ #0", (int)nk_rb(ctx, at)) && nk_rb(ctx, at) != 0) {
            if (nflags == 7) return -1;
            flags[nflags] = (char)nk_rb(ctx, at++);
            if (flags[nflags] == '-') left = 1;
            ++nflags;
        }
        int64_t width = 0, precision = -1;
        if (at < end && nk_rb(ctx, at) == '*') {
            ++at;
            uint32_t w = nk_arg(ctx, next_arg++);
            if (w == 0x80000000u) return -1;
            if ((int32_t)w < 0) {
                flags[nflags++] = '-';
                left = 1;
                w = 0u - w;
            }
            width = w;
        } else {
            width = format_number(ctx, &at);
        }
        if (at < end && nk_rb(ctx, at) == '.') {
            ++at;
            if (at < end && nk_rb(ctx, at) == '*') {
                ++at;
                const int32_t p = (int32_t)nk_arg(ctx, next_arg++);
                precision = p < 0 ? -1 : p;
            } else {
                precision = format_number(ctx, &at);
                if (precision < 0) return -1;
            }
        }
        if (width < 0 || width > 0x800000 || precision > 0x800000) return -1;
        int length = 0; /* 1 h, 2 hh */
        if (at < end && nk_rb(ctx, at) == 'h') {
            ++at;
            length = 1;
            if (at < end && nk_rb(ctx, at) == 'h') {
                ++at;
                length = 2;
            }
        } else if (at < end && nk_rb(ctx, at) == 'l') {
            ++at;
        }
        if (at >= end) return -1;
        char conv = (char)nk_rb(ctx, at++);
        if (conv == 's') {
            const int64_t w = console_string_to(ctx, &o, nk_arg(ctx, next_arg++), (uint32_t)width, precision, left);
            if (w < 0) return -1;
            total += w;
        } else {
            if (!strchr("diuoxXcp", conv) || conv == 0) return -1;
            if (conv == 'p') {
                flags[nflags++] = '0';
                if (width == 0) width = 8;
                conv = 'x';
            }
            char host[40];
            int h = 0;
            host[h++] = '%';
            for (int i = 0; i < nflags; ++i) host[h++] = flags[i];
            if (width) h += snprintf(host + h, sizeof host - (size_t)h, "%u", (unsigned)width);
            if (precision >= 0) h += snprintf(host + h, sizeof host - (size_t)h, ".%u", (unsigned)precision);
            host[h++] = conv;
            host[h] = '\0';
            const uint32_t arg = nk_arg(ctx, next_arg++);
            out_flush(&o);
            int written;
            if (conv == 'c') {
                written = fprintf(stdout, host, (int)(arg & 0xFFu));
            } else if (conv == 'd' || conv == 'i') {
                const int32_t v = length == 2 ? (int8_t)arg : length == 1 ? (int16_t)arg : (int32_t)arg;
                written = fprintf(stdout, host, v);
            } else {
                const uint32_t v = length == 2 ? (arg & 0xFFu) : length == 1 ? (arg & 0xFFFFu) : arg;
                written = fprintf(stdout, host, v);
            }
            if (written < 0) return -1;
            total += written;
        }
        if (total > 0x7FFFFFFF) return -1;
    }
    out_flush(&o);
    fflush(stdout);
    if (o.failed || total > 0x7FFFFFFF) return -1;
    return total;
}

/* write(1, buf, n): NOT_MINE when the buffer is not in RAM (the file
 * services answer it). */
static int console_write(CPUState* ctx) {
    const uint32_t buf = NK_A1(ctx), n = NK_A2(ctx);
    if (n != 0 && !nk_in_ram(buf, n)) return NOT_MINE;
    uint32_t done = 0;
    char chunk[256];
    while (done < n) {
        const uint32_t piece = n - done < sizeof chunk ? n - done : (uint32_t)sizeof chunk;
        for (uint32_t i = 0; i < piece; ++i) chunk[i] = (char)nk_rb(ctx, buf + done + i);
        const size_t w = fwrite(chunk, 1, piece, stdout);
        done += (uint32_t)w;
        if (w != piece) break;
    }
    fflush(stdout);
    NK_V0(ctx) = done;
    if (done == 0 && n > 0) NK_V0(ctx) = ferror(stdout) ? 0xFFFFFFFFu : 0u;
    nk_charge(32);
    return 1;
}

static int service_console(CPUState* ctx, uint32_t vector, uint32_t fn) {
    if ((vector == 0xA0u && fn == 0x03u) || (vector == 0xB0u && fn == 0x35u)) {
        if (NK_A0(ctx) != 1) return NOT_MINE;
        return console_write(ctx);
    }
    if (vector == 0xA0u && fn == 0x3Fu) {
        const int64_t n = console_printf(ctx);
        if (n < 0) return 0;
        NK_V0(ctx) = (uint32_t)n;
        nk_charge(32);
        return 1;
    }
    if (vector != 0xB0u) return NOT_MINE;
    if (fn == 0x3Du || (fn == 0x3Bu && NK_A1(ctx) == 1)) {
        fputc((int)(NK_A0(ctx) & 0xFFu), stdout);
        fflush(stdout);
        nk_charge(32);
        return 1;
    }
    if (fn == 0x3Fu) {
        if (console_string(ctx, NK_A0(ctx), 0, -1, 0) < 0) return 0;
        nk_charge(32);
        return 1;
    }
    return NOT_MINE;
}

/* ---------------------------------------------------------------- GPU */

static uint32_t gpu_status(CPUState* ctx) { return nk_rw(ctx, GP1); }

static int native_gpu_sync(CPUState* ctx) {
    const uint32_t status = gpu_status(ctx);
    if ((status & 0x60000000u) == 0) return (status >> 28) & 1u;
    while (nk_rw(ctx, DMA2_CHCR) & 0x01000000u) {
        const uint32_t step = dma_cycles_to_internal_event();
        if (step == 0xFFFFFFFFu) return 0;
        psx_advance_cycles(step ? step : 1u);
    }
    if (!(gpu_status(ctx) & (1u << 26))) return 0;
    nk_ww(ctx, GP1, 0x04000000u);
    return 1;
}

static int service_gpu(CPUState* ctx, uint32_t fn) {
    const uint32_t a0 = NK_A0(ctx), a1 = NK_A1(ctx), a2 = NK_A2(ctx), a3 = NK_A3(ctx);
    switch (fn) {
    case 0x46:
    case 0x47: {
        const uint64_t area = (uint64_t)a2 * a3;
        if (area > 0x7FFFFFFFu) return 0;
        const uint32_t src = nk_arg(ctx, 4), words = (uint32_t)(area / 2);
        if (area > 1 && !nk_in_ram(src, 4u * words)) return 0;
        if (fn == 0x46 && !(gpu_status(ctx) & (1u << 26))) return 0;
        if (fn == 0x47 && !native_gpu_sync(ctx)) return 0;
        nk_ww(ctx, GP0, 0xA0000000u);
        nk_ww(ctx, GP0, (a1 << 16) | (a0 & 0xFFFFu));
        nk_ww(ctx, GP0, (a3 << 16) | (a2 & 0xFFFFu));
        if (fn == 0x46) {
            for (uint32_t i = 0; i < words; ++i) nk_ww(ctx, GP0, nk_rw(ctx, src + 4u * i));
        } else {
            nk_ww(ctx, GP1, 0x04000002u);
            nk_ww(ctx, DMA_DPCR, nk_rw(ctx, DMA_DPCR) | 0x800u);
            nk_ww(ctx, DMA2_BASE, src);
            nk_ww(ctx, DMA2_BLOCK, ((uint32_t)(area >> 5) << 16) | 0x10u);
            nk_ww(ctx, DMA2_CHCR, 0x01000201u);
        }
        break;
    }
    case 0x48:
        nk_ww(ctx, GP1, a0);
        break;
    case 0x49:
        if (!native_gpu_sync(ctx)) return 0;
        nk_ww(ctx, GP0, a0);
        NK_V0(ctx) = 0;
        break;
    case 0x4A:
        if (!native_gpu_sync(ctx)) return 0;
        if (a1 > 0x3FFFFFFFu || (a1 > 0 && !nk_in_ram(a0, 4u * a1))) return 0;
        for (uint32_t i = 0; i < a1; ++i) nk_ww(ctx, GP0, nk_rw(ctx, a0 + 4u * i));
        break;
    case 0x4B:
        if (!native_gpu_sync(ctx)) return 0;
        nk_ww(ctx, GP1, 0x04000002u);
        nk_ww(ctx, DMA_DICR, 0);
        nk_ww(ctx, DMA_DPCR, nk_rw(ctx, DMA_DPCR) | 0x800u);
        nk_ww(ctx, DMA2_BASE, a0);
        nk_ww(ctx, DMA2_BLOCK, 0);
        nk_ww(ctx, DMA2_CHCR, 0x01000401u);
        break;
    case 0x4C:
        nk_ww(ctx, DMA2_CHCR, 0x401u);
        nk_ww(ctx, GP1, 0x04000000u);
        nk_ww(ctx, GP1, 0x02000000u);
        nk_ww(ctx, GP1, 0x01000000u);
        break;
    case 0x4D:
        NK_V0(ctx) = gpu_status(ctx);
        break;
    case 0x4E:
        if (!native_gpu_sync(ctx)) return 0;
        NK_V0(ctx) = 0;
        break;
    default:
        return 0;
    }
    nk_charge(32);
    return 1;
}

/* ------------------------------------------------------ program loader */

static int user_span(uint32_t addr, uint32_t len) {
    const uint32_t seg = addr & 0xE0000000u;
    if (seg != 0 && seg != 0x80000000u && seg != 0xA0000000u) return 0;
    return len != 0 && (addr & g_psx_ram_mask & 0x1FFF0000u) != 0 && nk_in_ram(addr, len);
}

static uint32_t le32(const uint8_t* p) { return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24; }

/* The loader's checks on the header read from the disc. */
static int exe_acceptable(const uint8_t* h, uint32_t file_size, uint32_t top, int has_stack) {
    const uint32_t pc = le32(h + 0x10), addr = le32(h + 0x18), size = le32(h + 0x1C);
    const uint32_t bss = le32(h + 0x28), bss_size = le32(h + 0x2C);
    if ((addr & 3u) || (pc & 3u)) return 0;
    if (size < 4 || size > file_size - 0x800u) return 0;
    if (!user_span(addr, size) || !user_span(pc, 4)) return 0;
    if (pc < addr || (uint64_t)pc + 4 > (uint64_t)addr + size) return 0;
    if (bss_size != 0 && !user_span(bss, bss_size)) return 0;
    if (has_stack && ((top & 3u) || !user_span(top - 4u, 4))) return 0;
    return 1;
}

static int service_loadexec(CPUState* ctx) {
    char name[256];
    uint32_t n = 0;
    for (;; ++n) {
        if (n == sizeof name || !nk_in_ram(NK_A0(ctx) + n, 1)) return 0;
        name[n] = (char)nk_rb(ctx, NK_A0(ctx) + n);
        if (name[n] == 0) break;
    }
    if (n < 6 || strncasecmp(name, "cdrom", 5) != 0 || name[5] != ':') return 0;
    const char* p = name + 6;
    while (*p == '\\' || *p == '/') ++p;
    if (*p == 0) return 0;
    char path[256];
    size_t len = 0;
    for (; *p; ++p) {
        if (*p == ';') {
            if (strcmp(p, ";1") != 0) return 0;
            break;
        }
        path[len++] = *p == '\\' ? '/' : *p;
    }
    path[len] = 0;
    if (len == 0) return 0;

    uint32_t size = 0;
    if (!s_disc_reader || !s_disc_reader(path, NULL, 0, &size)) return 0;
    if (size < 0x800u || size - 0x800u > g_psx_ram_size) return 0;
    uint8_t* file = (uint8_t*)malloc(size);
    if (!file) return 0;
    uint32_t got = 0;
    const uint32_t a1 = NK_A1(ctx), a2 = NK_A2(ctx);
    const uint64_t top64 = (uint64_t)a1 + a2;
    const int has_stack = a1 != 0;
    if (!s_disc_reader(path, file, size, &got) || got != size || memcmp(file, "PS-X EXE", 8) != 0 ||
        (has_stack && (top64 < 4 || top64 > 0xFFFFFFFFull)) ||
        !exe_acceptable(file, size, (uint32_t)top64, has_stack)) {
        free(file);
        return 0;
    }
    const uint32_t pc = le32(file + 0x10), gp = le32(file + 0x14), addr = le32(file + 0x18),
                   text = le32(file + 0x1C), bss = le32(file + 0x28), bss_size = le32(file + 0x2C);
    uint32_t i = 0;
    for (; i + 4 <= text; i += 4) nk_ww(ctx, addr + i, le32(file + 0x800 + i));
    for (; i < text; ++i) nk_wb(ctx, addr + i, file[0x800 + i]);
    free(file);
    if (bss_size != 0) {
        uint32_t b = bss, left = bss_size;
        while (left && (b & 3u)) {
            nk_wb(ctx, b++, 0);
            --left;
        }
        for (; left >= 4; left -= 4, b += 4) nk_ww(ctx, b, 0);
        while (left--) nk_wb(ctx, b++, 0);
    }
    psx_icache_reset();
    NK_A0(ctx) = 1;
    NK_A1(ctx) = 0;
    ctx->gpr[PSX_REG_GP] = gp;
    if (has_stack) ctx->gpr[PSX_REG_SP] = ctx->gpr[PSX_REG_FP] = (uint32_t)top64;
    ctx->cop0[PSX_COP0_SR] |= 0x401u;
    NK_RA(ctx) = 0x80000000u | PSX_NK_PROGRAM_RETURN;
    ctx->pc = pc;
    nk_charge(100);
    return 2;
}

/* ---------------------------------------------------------- CD events */

static int cd_event_table(CPUState* ctx, uint32_t* table, uint32_t* count) {
    const uint32_t t = nk_rw(ctx, PSX_NK_EVCB_TABLE_WORD), size = nk_rw(ctx, PSX_NK_EVCB_SIZE_WORD);
    if (t == 0 || size < 1 || size > 0x1C001Bu || size % 28u != 0 || !nk_in_ram_aligned(t, size)) return 0;
    *table = t;
    *count = size / 28u;
    return 1;
}

static int service_cd_events(CPUState* ctx, int setup) {
    uint32_t table, count;
    if (!cd_event_table(ctx, &table, &count)) return 0;
    if (setup) {
        if (!cdrom_has_disc()) return 0;
        uint32_t blocks[5], found = 0;
        for (uint32_t i = 0; i < count && found < 5; ++i)
            if (nk_rw(ctx, table + 28u * i + 4) == 0) blocks[found++] = i;
        if (found < 5) return 0;
        for (uint32_t k = 0; k < 5; ++k) {
            const uint32_t b = table + 28u * blocks[k];
            nk_ww(ctx, b, 0xF0000003u);
            nk_ww(ctx, b + 4, 0x2000u);
            nk_ww(ctx, b + 8, psx_native_bios_tables.cd_event_specs[k]);
            nk_ww(ctx, b + 12, 0x2000u);
            nk_ww(ctx, b + 16, 0);
            nk_ww(ctx, PSX_NKV_CD_EVENT_HANDLES + 4u * k, 0xF1000000u | blocks[k]);
        }
        nk_ww(ctx, PSX_NKV_CD_HANDLERS, 1);
        ctx->cop0[PSX_COP0_SR] |= 0x401u;
    } else {
        uint32_t handles[5];
        for (uint32_t k = 0; k < 5; ++k) {
            handles[k] = nk_rw(ctx, PSX_NKV_CD_EVENT_HANDLES + 4u * k);
            if (handles[k] != 0 && ((handles[k] & 0xFFFF0000u) != 0xF1000000u || (handles[k] & 0xFFFFu) >= count))
                return 0;
        }
        ctx->cop0[PSX_COP0_SR] &= ~1u;
        for (uint32_t k = 0; k < 5; ++k)
            if (handles[k]) nk_ww(ctx, table + 28u * (handles[k] & 0xFFFFu) + 4, 0);
        nk_ww(ctx, PSX_NKV_CD_HANDLERS, 0);
    }
    nk_charge(100);
    return 1;
}

/* --------------------------------------------------------------- pads */

static void write_padcard_node(CPUState* ctx) {
    nk_ww(ctx, PSX_NK_PADCARD_NODE, 0);
    nk_ww(ctx, PSX_NK_PADCARD_NODE + 4, 0x80000000u | (PSX_NK_BUILTIN_HANDLERS + 0x30u));
    nk_ww(ctx, PSX_NK_PADCARD_NODE + 8, 0x80000000u | (PSX_NK_BUILTIN_HANDLERS + 0x34u));
    nk_ww(ctx, PSX_NK_PADCARD_NODE + 12, 0);
}

int psx_native_padcard_init(CPUState* ctx) {
    write_padcard_node(ctx);
    return 1;
}

static int init_pad(CPUState* ctx, const uint32_t bufs[2], const uint32_t sizes[2]) {
    for (int i = 0; i < 2; ++i)
        if ((int32_t)sizes[i] > 0 && !nk_in_ram(bufs[i], sizes[i])) return 0;
    for (int i = 0; i < 2; ++i)
        for (uint32_t k = 0; (int32_t)sizes[i] > 0 && k < sizes[i]; ++k) nk_wb(ctx, bufs[i] + k, 0);
    nk_ww(ctx, PSX_NKV_PAD_BUF1, bufs[0]);
    nk_ww(ctx, PSX_NKV_PAD_BUF2, bufs[1]);
    nk_ww(ctx, PSX_NKV_PAD_READY, 1);
    nk_ww(ctx, PSX_NKV_PAD_LEGACY_DEST, 0);
    nk_ww(ctx, PSX_NKV_PAD_POLL, 1);
    write_padcard_node(ctx);
    return 1;
}

/* Runs a chain operation on the pad and card node at priority 2 with a0,
 * a1 and v0 of the guest kept. */
static int padcard_chain(CPUState* ctx, int op) {
    const uint32_t a0 = NK_A0(ctx), a1 = NK_A1(ctx), v0 = NK_V0(ctx);
    NK_A0(ctx) = 2;
    NK_A1(ctx) = PSX_NK_PADCARD_NODE;
    const int ok = service_irq_chain(ctx, op);
    NK_A0(ctx) = a0;
    NK_A1(ctx) = a1;
    NK_V0(ctx) = v0;
    return ok;
}

void nk_serial_port_reset(CPUState* ctx) {
    nk_wh(ctx, SIO_CTRL, 0x40u);
    nk_wh(ctx, SIO_BAUD, 0x88u);
    nk_wh(ctx, SIO_MODE, 0x0Du);
    nk_wh(ctx, SIO_CTRL, 0);
}

static int start_pad(CPUState* ctx) {
    if (nk_rw(ctx, PSX_NKV_PAD_READY) != 1) return 0;
    if (!padcard_chain(ctx, 3) || !padcard_chain(ctx, 2)) return 0;
    nk_serial_port_reset(ctx);
    nk_ww(ctx, I_STAT_ADDR, 0xFFFFFFFEu);
    nk_ww(ctx, I_MASK_ADDR, nk_rw(ctx, I_MASK_ADDR) | 1u);
    nk_ww(ctx, PSX_NKV_PAD_ACK, 1);
    nk_ww(ctx, PSX_NKV_RCNT_AUTOCLEAR + 12u, 0);
    ctx->cop0[PSX_COP0_SR] |= 0x401u;
    return 1;
}

int psx_native_padcard_set_active(CPUState* ctx, int active) {
    if (!padcard_chain(ctx, 3)) return 0;
    nk_charge(36);
    if (active && !padcard_chain(ctx, 2)) return 0;
    return 1;
}

int psx_native_pad_read_legacy(CPUState* ctx, uint32_t* out) {
    const uint32_t dest = nk_rw(ctx, PSX_NKV_PAD_LEGACY_DEST);
    if (nk_rw(ctx, PSX_NKV_PAD_READY) != 1 || !nk_in_ram_aligned(dest, 4)) return 0;
    uint32_t word = 0xFFFFFFFFu;
    for (uint32_t port = 0; port < 2; ++port) {
        const uint32_t buf = nk_rw(ctx, PSX_NKV_PAD_BUF1 + 4u * port);
        if (!nk_in_ram(buf, 4)) return 0;
        const uint32_t id = nk_rb(ctx, buf + 1);
        if (nk_rb(ctx, buf) != 0 || (id != 0x41u && id != 0x23u)) continue;
        uint32_t buttons = nk_rb(ctx, buf + 2) << 8 | nk_rb(ctx, buf + 3);
        if (id == 0x23u) {
            if (!nk_in_ram(buf, 7)) return 0;
            const uint32_t r = nk_rb(ctx, buf + 5), t = nk_rb(ctx, buf + 6);
            const uint32_t u = r <= 16 ? buttons | 0x07C7u : (buttons & ~0x40u) | 0x0787u;
            buttons = t > 16 ? u & ~0x80u : u;
        }
        const uint32_t shift = 16u * port;
        word = (word & ~(0xFFFFu << shift)) | ((buttons & 0xFFFFu) << shift);
    }
    nk_ww(ctx, dest, word);
    if (out) *out = word;
    return 1;
}

static int service_pads(CPUState* ctx, uint32_t fn) {
    switch (fn) {
    case 0x12: {
        const uint32_t bufs[2] = {NK_A0(ctx), NK_A2(ctx)}, sizes[2] = {NK_A1(ctx), NK_A3(ctx)};
        if (!init_pad(ctx, bufs, sizes)) return 0;
        NK_V0(ctx) = 1;
        break;
    }
    case 0x13:
        if (!start_pad(ctx)) return 0;
        NK_V0(ctx) = 1;
        break;
    case 0x14:
        if (!psx_native_padcard_set_active(ctx, 0)) return 0;
        nk_ww(ctx, PSX_NKV_RCNT_AUTOCLEAR + 12u, 1);
        ctx->cop0[PSX_COP0_SR] |= 0x401u;
        NK_V0(ctx) = 1;
        break;
    case 0x15: {
        const uint32_t sp = NK_SP(ctx);
        if (!nk_in_ram_aligned(sp, 16)) return 0;
        nk_ww(ctx, sp + 4, NK_A1(ctx));
        nk_ww(ctx, sp + 8, NK_A2(ctx));
        nk_ww(ctx, sp + 12, NK_A3(ctx));
        if (NK_A0(ctx) == 0x20000000u || NK_A0(ctx) == 0x20000001u) {
            if (!nk_in_ram_aligned(NK_A1(ctx), 4)) return 0;
            const uint32_t bufs[2] = {PSX_NKV_LEGACY_PAD1, PSX_NKV_LEGACY_PAD2}, sizes[2] = {0x22, 0x22};
            init_pad(ctx, bufs, sizes);
            nk_ww(ctx, PSX_NKV_PAD_LEGACY_DEST, NK_A1(ctx));
            if (!start_pad(ctx)) return 0;
            NK_V0(ctx) = 2;
        } else {
            NK_V0(ctx) = 0;
        }
        break;
    }
    case 0x16: {
        uint32_t word = 0;
        if (!psx_native_pad_read_legacy(ctx, &word)) return 0;
        NK_V0(ctx) = word;
        break;
    }
    default:
        return NOT_MINE;
    }
    nk_charge(32);
    return 1;
}

/* ------------------------------------------------------------- routing */

int nk_service_devices(CPUState* ctx, uint32_t vector, uint32_t fn) {
    const int r = service_console(ctx, vector, fn);
    if (r != NOT_MINE) return r;
    if (vector == 0xA0u) {
        switch (fn) {
        case 0x51: return service_loadexec(ctx);
        case 0x54:
        case 0x71: return service_cd_events(ctx, 1);
        case 0x56:
        case 0x72: return service_cd_events(ctx, 0);
        default: break;
        }
        if (fn >= 0x46u && fn <= 0x4Eu) return service_gpu(ctx, fn);
        return NOT_MINE;
    }
    if (vector == 0xB0u && fn >= 0x12u && fn <= 0x16u) return service_pads(ctx, fn);
    return NOT_MINE;
}
