/* Data shards: recording one guest call's inputs and outputs, keeping them
 * in files, and replaying them. */
#include "runtime/dynamic/data_shards.h"
#include "runtime/core/bus_modes.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "psx_cycle_charge.h"
#include "psx_cycles.h"
#include "psx_memory.h"
#include "platform/files.h"
#include "runtime/disc/digest.h"
#include "runtime/dispatch/guest_calls.h"
#include "runtime/dynamic/dynamic_hooks.h"
#include "runtime/validity/dirty_ram.h"

enum { HEADER_SIZE = 124, BUCKETS = 64, PAGES = DS_POSITIONS / 4096 + 1, CHARGE_CHUNK = 2048 };

/* The 19 return registers: at, v0, v1, a0..a3, t0..t9 are these general
 * registers; hi and lo follow. */
static const uint8_t RET_REGS[17] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 24, 25};

static struct {
    int enabled;
    uint8_t *rd_flag, *wr_flag, *rd_orig;
    uint8_t page_touched[PAGES];
    uint32_t pages[PAGES];
    uint32_t npages;
    uint32_t bytes_touched;
    int poisoned;
    uint32_t arm_key;
    CPUState* arm_cpu;
    uint32_t arm_args[4], arm_sp, arm_ra;
    uint64_t arm_cyc0;
    DsShard* buckets[BUCKETS];
    uint32_t loaded_keys[DS_MAX_KEYS];
    uint32_t loaded_n;
    /* Keys beyond the remembered ones, each loaded once too. */
    uint32_t* more_keys;
    uint32_t more_n, more_cap;
    char dir[1024];
    int have_dir;
    struct {
        uint64_t enters, replays, captures_armed, captures_ok, captures_poisoned, verify_fail, bytes_replayed,
            cyc_credited;
        uint32_t shards, last_key, last_poison_key, poison_mmio, poison_dma, poison_thread, poison_budget,
            poison_stale;
    } st;
} s_ds;

/* ---------------------------------------------------------------- files */

static uint32_t le32(const uint8_t* p) { return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24; }

void ds_shard_free(DsShard* s) {
    if (!s) return;
    free(s->in);
    free(s->in_bytes);
    free(s->out);
    free(s->out_bytes);
    memset(s, 0, sizeof *s);
}

/* Ranges ascending, not touching, inside the position space, their lengths
 * adding up to the byte count given. */
static int ranges_ok(const DsRange* r, uint32_t n, uint32_t bytes) {
    uint64_t sum = 0, end = 0;
    for (uint32_t i = 0; i < n; i++) {
        if (r[i].len == 0 || r[i].pos >= DS_POSITIONS || r[i].len > DS_POSITIONS - r[i].pos) return 0;
        if (i && r[i].pos <= end) return 0;
        end = (uint64_t)r[i].pos + r[i].len;
        sum += r[i].len;
    }
    return sum == bytes;
}

static int read_ranges(const uint8_t* data, size_t size, size_t* off, uint32_t n, DsRange** out) {
    if ((uint64_t)n * 8u > size - *off) return 0;
    *out = n ? malloc((size_t)n * sizeof **out) : NULL;
    if (n && !*out) return 0;
    for (uint32_t i = 0; i < n; i++) {
        (*out)[i].pos = le32(data + *off + i * 8u);
        (*out)[i].len = le32(data + *off + i * 8u + 4u);
    }
    *off += (size_t)n * 8u;
    return 1;
}

static int read_bytes(const uint8_t* data, size_t size, size_t* off, uint32_t n, uint8_t** out) {
    if (n > size - *off) return 0;
    *out = malloc(n ? n : 1);
    if (!*out) return 0;
    memcpy(*out, data + *off, n);
    *off += n;
    return 1;
}

int ds_shard_parse(const uint8_t* data, size_t size, uint32_t key, DsShard* s) {
    memset(s, 0, sizeof *s);
    if (!data || size < HEADER_SIZE || le32(data) != 0x31534450u || le32(data + 4) != key) return 0;
    s->key = key;
    s->cycles = le32(data + 8) | (uint64_t)le32(data + 12) << 32;
    s->n_in = le32(data + 16);
    s->n_out = le32(data + 20);
    s->len_in = le32(data + 24);
    s->len_out = le32(data + 28);
    for (int i = 0; i < 4; i++) s->args[i] = le32(data + 32 + 4 * i);
    for (int i = 0; i < 19; i++) s->regs[i] = le32(data + 48 + 4 * i);
    size_t off = HEADER_SIZE;
    if (!read_ranges(data, size, &off, s->n_in, &s->in) || !read_bytes(data, size, &off, s->len_in, &s->in_bytes) ||
        !read_ranges(data, size, &off, s->n_out, &s->out) || !read_bytes(data, size, &off, s->len_out, &s->out_bytes) ||
        !ranges_ok(s->in, s->n_in, s->len_in) || !ranges_ok(s->out, s->n_out, s->len_out)) {
        ds_shard_free(s);
        return 0;
    }
    s->crc = crc32_compute(s->in_bytes, s->len_in);
    return 1;
}

static void bucket_push(DsShard* s) {
    DsShard** b = &s_ds.buckets[(s->key >> 2) & (BUCKETS - 1)];
    s->next = *b;
    *b = s;
    s_ds.st.shards++;
}

typedef struct LoadCtx {
    uint32_t key;
} LoadCtx;

static int load_file(void* user, const char* name, uint64_t mtime, int is_folder) {
    (void)mtime;
    LoadCtx* lc = user;
    if (is_folder) return 0;
    char path[1300];
    snprintf(path, sizeof path, "%s/%s", s_ds.dir, name);
    FILE* f = psx_file_open_read(path, NULL, 0);
    if (!f) return 0;
    uint8_t* data = NULL;
    size_t size = 0, cap = 0, got;
    uint8_t chunk[65536];
    while ((got = fread(chunk, 1, sizeof chunk, f)) > 0) {
        if (size + got > cap) {
            size_t ncap = (size + got) * 2;
            uint8_t* grown = realloc(data, ncap);
            if (!grown) break;
            data = grown;
            cap = ncap;
        }
        memcpy(data + size, chunk, got);
        size += got;
        if (size > (size_t)4 * DS_POSITIONS + 4096u) break; /* no whole shard is this large */
    }
    fclose(f);
    DsShard* s = malloc(sizeof *s);
    if (s && data && ds_shard_parse(data, size, lc->key, s)) bucket_push(s);
    else free(s);
    free(data);
    return 0;
}

static int key_loaded(uint32_t key) {
    for (uint32_t i = 0; i < s_ds.loaded_n; i++)
        if (s_ds.loaded_keys[i] == key) return 1;
    for (uint32_t i = 0; i < s_ds.more_n; i++)
        if (s_ds.more_keys[i] == key) return 1;
    return 0;
}

void ds_load_key(uint32_t key) {
    if (key_loaded(key)) return;
    if (s_ds.loaded_n < DS_MAX_KEYS) {
        s_ds.loaded_keys[s_ds.loaded_n++] = key;
    } else {
        if (s_ds.more_n == s_ds.more_cap) {
            uint32_t cap = s_ds.more_cap ? s_ds.more_cap * 2 : 64;
            uint32_t* grown = realloc(s_ds.more_keys, cap * sizeof *grown);
            if (!grown) return;
            s_ds.more_keys = grown;
            s_ds.more_cap = cap;
        }
        s_ds.more_keys[s_ds.more_n++] = key;
    }
    if (!s_ds.have_dir) return;
    char pattern[32];
    snprintf(pattern, sizeof pattern, "%08X_*.dss", key);
    LoadCtx lc = {key};
    psx_folder_list(s_ds.dir, pattern, load_file, &lc);
}

static void put32(uint8_t* p, uint32_t v) {
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
    p[2] = (uint8_t)(v >> 16);
    p[3] = (uint8_t)(v >> 24);
}

static void ds_persist(const DsShard* s) {
    if (!s_ds.have_dir) return;
    size_t size = HEADER_SIZE + (size_t)s->n_in * 8 + s->len_in + (size_t)s->n_out * 8 + s->len_out;
    uint8_t* b = malloc(size);
    if (!b) return;
    put32(b, 0x31534450u);
    put32(b + 4, s->key);
    put32(b + 8, (uint32_t)s->cycles);
    put32(b + 12, (uint32_t)(s->cycles >> 32));
    put32(b + 16, s->n_in);
    put32(b + 20, s->n_out);
    put32(b + 24, s->len_in);
    put32(b + 28, s->len_out);
    for (int i = 0; i < 4; i++) put32(b + 32 + 4 * i, s->args[i]);
    for (int i = 0; i < 19; i++) put32(b + 48 + 4 * i, s->regs[i]);
    size_t off = HEADER_SIZE;
    for (uint32_t i = 0; i < s->n_in; i++, off += 8) {
        put32(b + off, s->in[i].pos);
        put32(b + off + 4, s->in[i].len);
    }
    memcpy(b + off, s->in_bytes, s->len_in);
    off += s->len_in;
    for (uint32_t i = 0; i < s->n_out; i++, off += 8) {
        put32(b + off, s->out[i].pos);
        put32(b + off + 4, s->out[i].len);
    }
    memcpy(b + off, s->out_bytes, s->len_out);
    char path[1300];
    snprintf(path, sizeof path, "%s/%08X_%08X.dss", s_ds.dir, s->key, s->crc);
    /* Through a fresh temporary renamed over the file: a link or a pipe left
     * in the cache folder is replaced, never written through or waited on. */
    psx_file_replace(path, b, size);
    free(b);
}

void ds_init(const char* cache_folder, const char* game_id) {
    if (!cache_folder || !game_id) return;
    int w = snprintf(s_ds.dir, sizeof s_ds.dir, "%s/%s/datashards", cache_folder, game_id);
    s_ds.have_dir = w > 0 && (size_t)w < sizeof s_ds.dir;
    if (!s_ds.have_dir) return;
    psx_folder_create_all(s_ds.dir);
    /* Each shard write has a temporary name of its own: the ones a killed
     * run left would pile up in the folder, one more at every such kill. */
    psx_file_clear_stale(s_ds.dir, ".dss");
}

void ds_set_enabled(int on) { s_ds.enabled = on ? 1 : 0; }

/* ------------------------------------------------------------ recording */

static void poison(uint32_t* reason) {
    if (s_ds.poisoned) return;
    s_ds.poisoned = 1;
    s_ds.st.captures_poisoned++;
    (*reason)++;
    s_ds.st.last_poison_key = s_ds.arm_key;
}

/* The position of a physical byte address; -1 ignored, -2 an I/O access. */
static int64_t position_of(uint32_t address) {
    uint32_t a = address & 0x1FFFFFFFu;
    if ((a & 0x1F800000u) == 0) return a & 0x7FFFFFu & g_psx_ram_mask;
    if (a >= 0x1F800000u && a < 0x1F800400u) return (int64_t)a - 0x1F000000;
    if (a < 0x1FC00000u) return -2;
    return -1;
}

static uint8_t byte_at(uint32_t pos) { return pos < 0x800000u ? ram[pos] : scratchpad[pos - 0x800000u]; }

static void touch_page(uint32_t pos) {
    uint32_t pg = pos >> 12;
    if (!s_ds.page_touched[pg]) {
        s_ds.page_touched[pg] = 1;
        s_ds.pages[s_ds.npages++] = pg;
    }
}

static void count_byte(void) {
    if (++s_ds.bytes_touched > DS_BUDGET) poison(&s_ds.st.poison_budget);
}

/* Flags each byte of one access: a read of a byte neither written nor
 * captured yet is an input (its value now is kept), a write flags the byte
 * as an output. */
static void note_access(uint32_t address, int size, int write) {
    if (!g_ds_recording || s_ds.poisoned) return;
    for (int i = 0; i < size && !s_ds.poisoned; i++) {
        int64_t p = position_of(address + (uint32_t)i);
        if (p == -2) poison(&s_ds.st.poison_mmio);
        if (p < 0) continue;
        uint32_t pos = (uint32_t)p;
        if (s_ds.wr_flag[pos] || (!write && s_ds.rd_flag[pos])) continue;
        if (write) {
            s_ds.wr_flag[pos] = 1;
        } else {
            s_ds.rd_flag[pos] = 1;
            s_ds.rd_orig[pos] = byte_at(pos);
        }
        touch_page(pos);
        count_byte();
    }
}

void ds_note_read(uint32_t address, int size) { note_access(address, size, 0); }
void ds_note_write(uint32_t address, int size) { note_access(address, size, 1); }

void ds_note_dma_write(void) {
    if (g_ds_recording) poison(&s_ds.st.poison_dma);
}
void ds_note_thread_switch(void) {
    if (g_ds_recording) poison(&s_ds.st.poison_thread);
}
void ds_note_mmio(void) {
    if (g_ds_recording) poison(&s_ds.st.poison_mmio);
}

static void clear_recording(void) {
    for (uint32_t i = 0; i < s_ds.npages; i++) {
        uint32_t base = s_ds.pages[i] << 12, n = base + 4096u <= DS_POSITIONS ? 4096u : DS_POSITIONS - base;
        memset(s_ds.rd_flag + base, 0, n);
        memset(s_ds.wr_flag + base, 0, n);
        s_ds.page_touched[s_ds.pages[i]] = 0;
    }
    s_ds.npages = 0;
    s_ds.bytes_touched = 0;
    s_ds.poisoned = 0;
}

static int inputs_match(const DsShard* s) {
    uint32_t off = 0;
    for (uint32_t i = 0; i < s->n_in; i++) {
        for (uint32_t k = 0; k < s->in[i].len; k++)
            if (byte_at(s->in[i].pos + k) != s->in_bytes[off + k]) return 0;
        off += s->in[i].len;
    }
    return 1;
}

static void replay(CPUState* ctx, DsShard* s) {
    s_ds.st.replays++;
    s->replays++;
    uint32_t off = 0;
    for (uint32_t i = 0; i < s->n_out; i++) {
        const DsRange* r = &s->out[i];
        for (uint32_t k = 0; k < r->len; k++) {
            uint32_t pos = r->pos + k;
            uint32_t addr = pos < 0x800000u ? 0x80000000u + pos : 0x1F000000u + pos;
            ctx->write_byte(addr, s->out_bytes[off + k]);
        }
        if (r->pos < 0x800000u) dirty_ram_mark_executable_range(r->pos, r->len);
        off += r->len;
    }
    for (int i = 0; i < 17; i++) ctx->gpr[RET_REGS[i]] = s->regs[i];
    ctx->hi = s->regs[17];
    ctx->lo = s->regs[18];
    ctx->gpr[0] = 0;
    s_ds.st.bytes_replayed += s->len_out;
    uint32_t ra = ctx->gpr[PSX_REG_RA];
    for (uint64_t left = s->cycles; left > 0;) {
        uint32_t n = left > CHARGE_CHUNK ? CHARGE_CHUNK : (uint32_t)left;
        psx_advance_cycles(n);
        left -= n;
        psx_check_interrupts_at(ctx, ra);
    }
    s_ds.st.cyc_credited += s->cycles;
    ctx->pc = ra;
}

int psx_datashard_enter(CPUState* ctx, uint32_t key) {
    if (!s_ds.enabled) return 0;
    s_ds.st.enters++;
    s_ds.st.last_key = key;
    if (g_ds_recording) {
        if (ctx == s_ds.arm_cpu && key != s_ds.arm_key) return 0;
        poison(&s_ds.st.poison_stale);
        return 0;
    }
    ds_load_key(key);
    for (DsShard* s = s_ds.buckets[(key >> 2) & (BUCKETS - 1)]; s; s = s->next) {
        if (s->key != key || memcmp(s->args, &ctx->gpr[4], sizeof s->args) != 0) continue;
        if (!inputs_match(s)) {
            s_ds.st.verify_fail++;
            continue;
        }
        replay(ctx, s);
        return 1;
    }
    if (!s_ds.rd_flag) {
        s_ds.rd_flag = calloc(DS_POSITIONS, 1);
        s_ds.wr_flag = calloc(DS_POSITIONS, 1);
        s_ds.rd_orig = malloc(DS_POSITIONS);
        if (!s_ds.rd_flag || !s_ds.wr_flag || !s_ds.rd_orig) {
            free(s_ds.rd_flag);
            free(s_ds.wr_flag);
            free(s_ds.rd_orig);
            s_ds.rd_flag = s_ds.wr_flag = s_ds.rd_orig = NULL;
            return 0;
        }
    }
    clear_recording();
    s_ds.arm_key = key;
    s_ds.arm_cpu = ctx;
    memcpy(s_ds.arm_args, &ctx->gpr[4], sizeof s_ds.arm_args);
    s_ds.arm_sp = ctx->gpr[PSX_REG_SP];
    s_ds.arm_ra = ctx->gpr[PSX_REG_RA];
    s_ds.arm_cyc0 = psx_get_cycle_count();
    s_ds.st.captures_armed++;
    g_ds_recording = 1;
    psx_watch_refresh_core();
    return 0;
}

static int cmp_u32(const void* a, const void* b) {
    uint32_t x = *(const uint32_t*)a, y = *(const uint32_t*)b;
    return x < y ? -1 : x > y;
}

/* The runs of flagged positions over the sorted touched pages. */
static void collect(const uint8_t* flag, DsRange* ranges, uint8_t* bytes, int from_orig, uint32_t* runs,
                    uint32_t* count) {
    uint32_t n = 0, total = 0;
    int open = 0;
    uint32_t prev_page = 0xFFFFFFFFu;
    for (uint32_t i = 0; i < s_ds.npages; i++) {
        uint32_t pg = s_ds.pages[i], base = pg << 12;
        if (pg != prev_page + 1) open = 0;
        prev_page = pg;
        for (uint32_t k = 0; k < 4096u && base + k < DS_POSITIONS; k++) {
            uint32_t pos = base + k;
            if (!flag[pos]) {
                open = 0;
                continue;
            }
            if (!open) {
                if (ranges) ranges[n] = (DsRange){pos, 0};
                n++;
                open = 1;
            }
            if (ranges) ranges[n - 1].len++;
            if (bytes) bytes[total] = from_orig ? s_ds.rd_orig[pos] : byte_at(pos);
            total++;
        }
    }
    *runs = n;
    *count = total;
}

void psx_datashard_ret(CPUState* ctx) {
    if (!g_ds_recording || ctx != s_ds.arm_cpu || ctx->gpr[PSX_REG_SP] != s_ds.arm_sp ||
        ctx->gpr[PSX_REG_RA] != s_ds.arm_ra)
        return;
    g_ds_recording = 0;
    psx_watch_refresh_core();
    if (!s_ds.poisoned) {
        qsort(s_ds.pages, s_ds.npages, sizeof s_ds.pages[0], cmp_u32);
        DsShard* s = calloc(1, sizeof *s);
        if (s) {
            collect(s_ds.rd_flag, NULL, NULL, 1, &s->n_in, &s->len_in);
            collect(s_ds.wr_flag, NULL, NULL, 0, &s->n_out, &s->len_out);
            s->in = calloc(s->n_in + 1u, sizeof *s->in);
            s->out = calloc(s->n_out + 1u, sizeof *s->out);
            s->in_bytes = malloc(s->len_in + 1u);
            s->out_bytes = malloc(s->len_out + 1u);
            if (s->in && s->out && s->in_bytes && s->out_bytes) {
                collect(s_ds.rd_flag, s->in, s->in_bytes, 1, &s->n_in, &s->len_in);
                collect(s_ds.wr_flag, s->out, s->out_bytes, 0, &s->n_out, &s->len_out);
                s->crc = crc32_compute(s->in_bytes, s->len_in);
                s->key = s_ds.arm_key;
                memcpy(s->args, s_ds.arm_args, sizeof s->args);
                for (int i = 0; i < 17; i++) s->regs[i] = ctx->gpr[RET_REGS[i]];
                s->regs[17] = ctx->hi;
                s->regs[18] = ctx->lo;
                s->cycles = psx_get_cycle_count() - s_ds.arm_cyc0;
                s_ds.st.captures_ok++;
                bucket_push(s);
                ds_persist(s);
            } else {
                ds_shard_free(s);
                free(s);
            }
        }
    }
    clear_recording();
}

/* The length of the whole text, also when the buffer held only its start:
 * a caller sees a cut copy by a result of its buffer's size or more. */
int ds_stats_json(char* buf, int size) {
    if (!buf || size < 0) size = 0;
    return snprintf(buf, (size_t)size,
                    "\"enabled\":%d,\"enters\":%llu,\"replays\":%llu,\"captures_armed\":%llu,\"captures_ok\":%llu,"
                    "\"captures_poisoned\":%llu,\"verify_fail\":%llu,\"shards\":%u,\"bytes_replayed\":%llu,"
                    "\"cyc_credited\":%llu,\"recording\":%d,\"last_key\":\"0x%08X\",\"last_poison_key\":\"0x%08X\","
                    "\"poison_mmio\":%u,\"poison_dma\":%u,\"poison_thread\":%u,\"poison_budget\":%u,\"poison_stale\":%u",
                    s_ds.enabled, (unsigned long long)s_ds.st.enters, (unsigned long long)s_ds.st.replays,
                    (unsigned long long)s_ds.st.captures_armed, (unsigned long long)s_ds.st.captures_ok,
                    (unsigned long long)s_ds.st.captures_poisoned, (unsigned long long)s_ds.st.verify_fail,
                    s_ds.st.shards,
                    (unsigned long long)s_ds.st.bytes_replayed, (unsigned long long)s_ds.st.cyc_credited,
                    g_ds_recording ? 1 : 0, s_ds.st.last_key, s_ds.st.last_poison_key, s_ds.st.poison_mmio,
                    s_ds.st.poison_dma, s_ds.st.poison_thread, s_ds.st.poison_budget, s_ds.st.poison_stale);
}

void ds_reset(void) {
    for (int b = 0; b < BUCKETS; b++) {
        for (DsShard* s = s_ds.buckets[b]; s;) {
            DsShard* next = s->next;
            ds_shard_free(s);
            free(s);
            s = next;
        }
    }
    free(s_ds.rd_flag);
    free(s_ds.wr_flag);
    free(s_ds.rd_orig);
    free(s_ds.more_keys);
    memset(&s_ds, 0, sizeof s_ds);
    g_ds_recording = 0;
    psx_watch_refresh_core();
}
