/* Streamed transfers: MDEC in and out and CD-ROM to RAM move their words as
 * the device gets ready, paced by a budget of system cycles that grows while
 * it is ready. The CD-ROM channel also tells overlay capture about loads and
 * keeps a log of them. */
#include <string.h>
#include "psx_cycles.h"
#include "runtime/core/bus_modes.h"

#include "psx_memory.h"
#include "runtime/cdrom/cdrom.h"
#include "runtime/dma/dma_internal.h"
#include "runtime/mdec/mdec.h"
#include "runtime/core/ring_clear.h"

#define CD_LOG_SIZE 65536u
/* Loads into this stretch of RAM (the kernel's and BIOS's buffers) are not
 * game code and are not reported. */
#define UNREPORTED_LO 0x1C0000u
#define UNREPORTED_HI 0x1FFFFFu
#define MDEC_CHUNK 32u

DmaStream dma_mdec_async[2];
DmaStream dma_cdrom_async;

typedef struct CdLogEntry {
    int32_t lba;
    uint32_t addr;
    uint32_t len;
} CdLogEntry;

static CdLogEntry cd_dma_log[CD_LOG_SIZE];
static uint32_t cd_dma_log_head;
static uint32_t cd_dma_log_total;

static const uint32_t k_word_cost[2] = {1u, 14u}; /* MDEC in, MDEC out */

void dma_stream_init(void) {
    memset(dma_mdec_async, 0, sizeof dma_mdec_async);
    memset(&dma_cdrom_async, 0, sizeof dma_cdrom_async);
}

static void (*s_mark_executable)(uint32_t, uint32_t);
static DmaLoadObserver s_load_observer;

void dma_set_code_marker(void (*fn)(uint32_t address, uint32_t length)) { s_mark_executable = fn; }

void dma_set_load_observer(const DmaLoadObserver* observer) {
    if (observer) {
        s_load_observer = *observer;
    } else {
        memset(&s_load_observer, 0, sizeof s_load_observer);
    }
}

static void mark_executable(uint32_t p, uint32_t length) {
    if (s_mark_executable) s_mark_executable(p, length);
}
static void before_load(uint32_t p, uint32_t length) {
    if (s_load_observer.before) s_load_observer.before(p, length);
}
static void loaded(uint32_t p, uint32_t length, const uint8_t* data) {
    if (s_load_observer.loaded) s_load_observer.loaded(p, length, data);
}

void dma_stream_reset_for_test(void) {
    dma_stream_init();
    s_mark_executable = 0;
    memset(&s_load_observer, 0, sizeof s_load_observer);
    psx_clear_pages(cd_dma_log, sizeof cd_dma_log);
    cd_dma_log_head = 0;
    cd_dma_log_total = 0;
}

static DmaStream* stream_of(uint32_t n) { return n == DMA_CDROM ? &dma_cdrom_async : &dma_mdec_async[n]; }

static int unreported(uint32_t p) { return p >= UNREPORTED_LO && p <= UNREPORTED_HI; }

static void cd_log_append(int32_t lba, uint32_t addr, uint32_t len) {
    cd_dma_log[cd_dma_log_head] = (CdLogEntry){lba, addr, len};
    cd_dma_log_head = (cd_dma_log_head + 1u) % CD_LOG_SIZE;
    cd_dma_log_total++;
}

uint32_t cd_dma_log_get_total(void) { return cd_dma_log_total; }

void cd_dma_log_get_entry(uint32_t n, int32_t* lba, uint32_t* addr, uint32_t* len) {
    int held = n < cd_dma_log_total && (cd_dma_log_total <= CD_LOG_SIZE || n >= cd_dma_log_total - CD_LOG_SIZE);
    if (!held) {
        if (lba) *lba = -1;
        return;
    }
    const CdLogEntry* e = &cd_dma_log[n % CD_LOG_SIZE];
    if (lba) *lba = e->lba;
    if (addr) *addr = e->addr;
    if (len) *len = e->len;
}

void dma_stream_arm(uint32_t n, uint32_t length) {
    DmaStream* s = stream_of(n);
    s->active = 1;
    s->armed = 0;
    s->requested_words = s->remaining_words = length;
    s->cycles_accum = 0;
    if (n == DMA_CDROM) {
        s->start_addr = dma_ram_start(dma_channels[DMA_CDROM].madr);
        dma_cdrom_history_open(length);
        if (length == 0) {
            dma_cdrom_history_close(1, s->start_addr);
            memset(s, 0, sizeof *s);
            dma_complete_transfer(DMA_CDROM);
        }
        return;
    }
    s->start_addr = 0;
    uint32_t a = dma_ram_start(dma_channels[n].madr);
    if (n == DMA_MDEC_IN) dma_dev->mdec_debug_dma_in_start(a);
    else dma_dev->mdec_debug_dma_out_start(a);
    s->armed = 1;
}

void dma_stream_cancel(uint32_t n) {
    DmaStream* s = stream_of(n);
    if (n == DMA_CDROM && s->active) dma_cdrom_history_close(0, dma_ram_start(dma_channels[DMA_CDROM].madr));
    memset(s, 0, sizeof *s);
    memset(&dma_delayed[n], 0, sizeof dma_delayed[n]);
}

static int mdec_ready(uint32_t n) { return n == DMA_MDEC_IN ? dma_dev->mdec_dma_write_ready() : dma_dev->mdec_dma_read_ready(); }
static int mdec_wrong_direction(uint32_t n, uint32_t chcr) {
    return n == DMA_MDEC_IN ? !(chcr & CHCR_FROM_RAM) : (chcr & CHCR_FROM_RAM) != 0;
}
static void mdec_end_hook(uint32_t n, uint32_t address, uint32_t words) {
    if (n == DMA_MDEC_IN) dma_dev->mdec_debug_dma_in_end(address, words);
    else dma_dev->mdec_debug_dma_out_end(address, words);
}

static void mdec_finish(uint32_t n, uint32_t address) {
    mdec_end_hook(n, address, dma_mdec_async[n].requested_words);
    dma_stream_cancel(n);
    dma_complete_transfer(n);
}

static uint32_t accumulate(DmaStream* s, uint32_t cycles) {
    uint64_t sum = (uint64_t)s->cycles_accum + cycles;
    s->cycles_accum = sum > 0xFFFFFFFFu ? 0xFFFFFFFFu : (uint32_t)sum;
    return s->cycles_accum;
}

/* MDEC out: word by word into RAM through the bus. */
static uint32_t mdec_out_words(DmaStream* s, uint32_t* a, uint32_t allowed, uint32_t chcr) {
    uint32_t moved = 0;
    int32_t saved_ch = g_dma_cur_ch;
    g_dma_cur_ch = DMA_MDEC_OUT;
    g_dma_cur_bcr = dma_channels[DMA_MDEC_OUT].bcr;
    g_dma_initiator_pc = s_dma_ch_initiator_pc[DMA_MDEC_OUT];
    g_dma_exec_depth++;
    psx_watch_note(PSX_WATCH_DMA_EXEC, g_dma_exec_depth != 0);
    while (s->remaining_words && moved < allowed && dma_dev->mdec_dma_read_ready()) {
        g_dma_cur_madr = *a;
        psx_write_word(*a, dma_dev->mdec_dma_read_word());
        *a = dma_ram_step(*a, chcr);
        s->remaining_words--;
        moved++;
    }
    g_dma_exec_depth--;
    psx_watch_note(PSX_WATCH_DMA_EXEC, g_dma_exec_depth != 0);
    g_dma_cur_ch = saved_ch;
    return moved;
}

/* MDEC in, stepping forward: whole runs straight from guest RAM. */
static uint32_t mdec_in_runs(DmaStream* s, uint32_t* a, uint32_t allowed) {
    uint32_t moved = 0;
    while (dma_dev->mdec_dma_write_ready() && s->remaining_words && moved < allowed) {
        if (*a + 4u > g_psx_ram_size) break;
        uint32_t k = s->remaining_words;
        if (allowed - moved < k) k = allowed - moved;
        uint32_t room = (g_psx_ram_size - *a) / 4u;
        if (room < k) k = room;
        uint32_t took = dma_dev->mdec_dma_write_words((const uint32_t*)(ram + *a), k);
        if (took == 0) break;
        if (took > k) took = k;
        *a += 4u * took;
        s->remaining_words -= took;
        moved += took;
    }
    return moved;
}

/* MDEC in, stepping backward: word by word through the bus. */
static uint32_t mdec_in_words(DmaStream* s, uint32_t* a, uint32_t allowed, uint32_t chcr) {
    uint32_t moved = 0;
    while (s->remaining_words && moved < allowed && dma_dev->mdec_dma_write_ready()) {
        dma_dev->mdec_dma_write_word(psx_read_word(*a));
        *a = dma_ram_step(*a, chcr);
        s->remaining_words--;
        moved++;
    }
    return moved;
}

void dma_mdec_step(uint32_t n, uint32_t cycles) {
    DmaStream* s = &dma_mdec_async[n];
    DmaChannelRegs* c = &dma_channels[n];
    if (!(c->chcr & CHCR_BUSY) || !dma_channel_enabled(n)) return;
    if (mdec_wrong_direction(n, c->chcr)) {
        mdec_finish(n, dma_ram_start(c->madr));
        return;
    }
    if (!mdec_ready(n)) return;
    uint32_t allowed = accumulate(s, cycles) / k_word_cost[n];
    uint32_t chunk = s->remaining_words < MDEC_CHUNK ? s->remaining_words : MDEC_CHUNK;
    if (allowed < chunk) return;
    uint32_t a = dma_ram_start(c->madr);
    uint32_t moved;
    if (n == DMA_MDEC_OUT) moved = mdec_out_words(s, &a, allowed, c->chcr);
    else if (!(c->chcr & CHCR_STEP_BACK)) moved = mdec_in_runs(s, &a, allowed);
    else moved = mdec_in_words(s, &a, allowed, c->chcr);
    if (moved == 0) return;
    s->cycles_accum -= moved * k_word_cost[n];
    c->madr = a;
    if (s->remaining_words == 0) mdec_finish(n, a);
}

uint32_t dma_mdec_cycles_to_event(uint32_t n) {
    const DmaStream* s = &dma_mdec_async[n];
    const DmaChannelRegs* c = &dma_channels[n];
    if (!s->active || !s->remaining_words || !(c->chcr & CHCR_BUSY) || !dma_channel_enabled(n)) return 0xFFFFFFFFu;
    if (mdec_wrong_direction(n, c->chcr)) return 1;
    if (!mdec_ready(n)) return 0xFFFFFFFFu;
    uint32_t chunk = s->remaining_words < MDEC_CHUNK ? s->remaining_words : MDEC_CHUNK;
    uint64_t needed = (uint64_t)chunk * k_word_cost[n];
    if (needed <= s->cycles_accum) return 1;
    uint64_t missing = needed - s->cycles_accum;
    return missing > 0xFFFFFFFFu ? 0xFFFFFFFFu : (uint32_t)missing;
}

static uint32_t loaded_length(uint32_t start, uint32_t words) {
    uint64_t bytes = (uint64_t)words * 4u;
    uint32_t room = start < g_psx_ram_size ? g_psx_ram_size - start : 0u;
    return bytes < room ? (uint32_t)bytes : room;
}

static void cdrom_finished(DmaStream* s, uint32_t a, uint32_t chcr) {
    dma_cdrom_history_close(1, a);
    if (!(chcr & CHCR_STEP_BACK) && s->requested_words > 0 && !unreported(s->start_addr)) {
        uint32_t len = loaded_length(s->start_addr, s->requested_words);
        int lba = dma_dev->cdrom_get_setloc_lba();
        if (lba >= 0) cd_log_append(lba, s->start_addr, len);
        loaded(s->start_addr, len, memory_get_ram_ptr() + s->start_addr);
    }
    memset(s, 0, sizeof *s);
    memset(&dma_delayed[DMA_CDROM], 0, sizeof dma_delayed[DMA_CDROM]);
    dma_complete_transfer(DMA_CDROM);
}

void dma_cdrom_step(uint32_t cycles) {
    DmaStream* s = &dma_cdrom_async;
    DmaChannelRegs* c = &dma_channels[DMA_CDROM];
    if (!(c->chcr & CHCR_BUSY) || !dma_channel_enabled(DMA_CDROM) || (c->chcr & CHCR_FROM_RAM)) return;
    if (!dma_dev->cdrom_dma_ready()) return;
    uint32_t a = dma_ram_start(c->madr);
    uint32_t budget = accumulate(s, cycles);
    g_dma_cur_ch = DMA_CDROM;
    g_dma_cur_bcr = c->bcr;
    g_dma_initiator_pc = s_dma_ch_initiator_pc[DMA_CDROM];
    if (s->remaining_words == s->requested_words && budget > 0 && !unreported(a))
        before_load(a, loaded_length(a, s->requested_words));
    uint32_t moved = 0;
    while (s->remaining_words && moved < budget && dma_dev->cdrom_dma_ready()) {
        uint32_t w = dma_dev->cdrom_dma_read();
        g_dma_cur_madr = a;
        psx_write_word(a, w);
        dma_cdrom_history_word(w);
        /* Code loaded here no longer runs from the static translation. */
        mark_executable(a, 4);
        a = dma_ram_step(a, c->chcr);
        s->remaining_words--;
        moved++;
    }
    if (moved == 0) return;
    s->cycles_accum -= moved;
    c->madr = a;
    if (s->remaining_words == 0) cdrom_finished(s, a, c->chcr);
}

int dma_host_cdrom_write(uint32_t address, const void* data, uint32_t length, int32_t lba) {
    psx_devices_note_change();
    if ((address & 3u) || (length & 3u)) return 0;
    if (!data && length) return 0;
    uint32_t p = address & g_psx_ram_mask & 0x7FFFFCu;
    if (p >= g_psx_ram_size || g_psx_ram_size - p < length) return 0;
    int32_t saved_ch = g_dma_cur_ch;
    uint32_t saved_madr = g_dma_cur_madr, saved_bcr = g_dma_cur_bcr;
    g_dma_exec_depth++;
    psx_watch_note(PSX_WATCH_DMA_EXEC, g_dma_exec_depth != 0);
    g_dma_cur_ch = DMA_CDROM;
    g_dma_cur_bcr = length / 4u;
    if (!unreported(p)) before_load(p, length);
    const uint8_t* bytes = (const uint8_t*)data;
    for (uint32_t i = 0; i < length; i += 4) {
        uint32_t w = (uint32_t)bytes[i] | ((uint32_t)bytes[i + 1] << 8) | ((uint32_t)bytes[i + 2] << 16) |
                     ((uint32_t)bytes[i + 3] << 24);
        g_dma_cur_madr = p + i;
        psx_write_word(p + i, w);
    }
    mark_executable(p, length);
    if (!unreported(p)) {
        if (lba >= 0) cd_log_append(lba, p, length);
        loaded(p, length, memory_get_ram_ptr() + p);
    }
    g_dma_exec_depth--;
    psx_watch_note(PSX_WATCH_DMA_EXEC, g_dma_exec_depth != 0);
    g_dma_cur_ch = saved_ch;
    g_dma_cur_madr = saved_madr;
    g_dma_cur_bcr = saved_bcr;
    return 1;
}
