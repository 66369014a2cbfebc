/* Loading one shard library into candidates (native functions registered
 * with the guest address they implement, the RAM ranges they came from and
 * the CRC of those bytes), the checks a library passes before it is loaded
 * and before any of its code is trusted, the loader's start-up and reset,
 * the BIOS-resident shards and the read-ahead of small libraries. */
#include <stdatomic.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <threads.h>
#include <time.h>

#include "psx_memory.h"
#include "runtime/core/switches.h"
#include "runtime/dynamic/data_shards.h"
#include "runtime/dynamic/dynamic_services.h"
#include "runtime/dynamic/overlay_internal.h"
#include "runtime/validity/dirty_ram.h"
#include "runtime/core/ring_clear.h"
#include "platform/thread_traits.h"

/* The values at program start; the reset puts the same back. */
#define OVL_INITIAL_FIELDS                                                                                            \
    .watched_code_gen = 1, .loader_gen = 1, .range_gen = 1, .native_exec = 1, .unit_defer = -1, .fp_enabled = -1, \
    .shadowed = -1, .probe = {.cand = -2, .nranges = -1, .matched = -1, .outcome = -1 }
OverlayLoaderState s_ol = {OVL_INITIAL_FIELDS};
uint32_t g_native_bad_entry;

static uint64_t now_us(void) {
    struct timespec ts;
    timespec_get(&ts, TIME_UTC);
    return (uint64_t)ts.tv_sec * 1000000ull + (uint64_t)ts.tv_nsec / 1000u;
}

uint32_t ovl_parse_number(const char* text) {
    if (!text) return 0;
    /* One past 32 bits stands at the largest, never at its low bits:
     * "0x100000000" would otherwise be 0, which means "every function" or
     * "no budget". */
    const unsigned long long v = strtoull(text, NULL, 0);
    return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : (uint32_t)v;
}

void ovl_loader_gen_advance(void) {
    if (++s_ol.loader_gen == 0) {
        if (s_ol.miss_memo) memset(s_ol.miss_memo, 0, LAZY_MISS_SLOTS * sizeof *s_ol.miss_memo);
        s_ol.loader_gen = 1;
    }
}

/* ------------------------------------------------------ export checking */

typedef struct Exports {
    char** names;
    int n, cap;
} Exports;

static void exports_add(void* user, const char* name) {
    Exports* x = user;
    if (x->n == x->cap) {
        int cap = x->cap ? x->cap * 2 : 64;
        char** grown = realloc(x->names, (size_t)cap * sizeof *grown);
        if (!grown) return;
        x->names = grown;
        x->cap = cap;
    }
    char* copy = strdup(name);
    if (copy) x->names[x->n++] = copy;
}

static int exports_has(const Exports* x, const char* name) {
    for (int i = 0; i < x->n; i++)
        if (!strcmp(x->names[i], name)) return 1;
    return 0;
}

static void exports_free(Exports* x) {
    for (int i = 0; i < x->n; i++) free(x->names[i]);
    free(x->names);
    memset(x, 0, sizeof *x);
}

/* ----------------------------------------------------------- candidates */

int cache_entry_suppress_for_shortfall(int32_t ci, int32_t needed) {
    OvlCacheEntry* ce = &s_ol.cache[ci];
    if (ce->suppressed) return 1;
    int32_t free_slots = CAND_CAP - s_ol.cand_n;
    if (free_slots >= needed) return 0;
    if (free_slots == 0 && !s_ol.warm_released_all) {
        s_ol.warm_released_all = 1;
        for (int32_t i = 0; i < s_ol.cache_n; i++) ovl_warm_cancel(i);
    } else {
        ovl_warm_cancel(ci);
    }
    s_ol.cand_overflow += (uint64_t)needed;
    ce->suppressed = 1;
    loader_log("*** CANDIDATE TABLE SHORTFALL (%d): suppressing %s (%d manifest candidates, %d slots remain); native "
               "coverage is falling back to the interpreter",
               CAND_CAP, ce->path, needed, free_slots);
    return 1;
}

static int32_t idx_slot(uint32_t entry, int claim) {
    uint32_t h = ovl_entry_hash(entry);
    for (uint32_t k = 0; k < ENTRY_IDX_SLOTS; k++) {
        OvlIdxSlot* s = &s_ol.idx[(h + k) & (ENTRY_IDX_SLOTS - 1)];
        if (s->entry == entry) return (int32_t)((h + k) & (ENTRY_IDX_SLOTS - 1));
        if (s->entry == 0) {
            if (!claim) return -1;
            s->entry = entry;
            s->head = -1;
            return (int32_t)((h + k) & (ENTRY_IDX_SLOTS - 1));
        }
    }
    return -1;
}

int32_t ovl_exact_head(uint32_t phys) {
    int32_t s = s_ol.idx ? idx_slot(phys, 0) : -1;
    return s < 0 ? -1 : s_ol.idx[s].head;
}

static void idx_insert(int32_t c) {
    int32_t s = idx_slot(s_ol.cand[c].entry, 1);
    if (s < 0) return;
    int32_t prev = -1, cur = s_ol.idx[s].head;
    while (cur >= 0 && s_ol.cand[cur].tier > s_ol.cand[c].tier) {
        prev = cur;
        cur = s_ol.cand[cur].next;
    }
    s_ol.cand[c].next = cur;
    if (prev < 0) s_ol.idx[s].head = c;
    else s_ol.cand[prev].next = c;
}

static int range_link_page(uint32_t page, int32_t c) {
    OvlPageLists l = {s_ol.range_page_head, s_ol.range_page_tail, s_ol.range_links, &s_ol.range_links_n,
                      RANGE_LINK_CAP};
    return ovl_page_link(&l, page, c);
}

static void register_candidate(const OvlManEntry* e, OvlNativeFn fn, int tier, int32_t lib) {
    int32_t c = s_ol.cand_n++;
    OvlCand* k = &s_ol.cand[c];
    memset(k, 0, sizeof *k);
    k->entry = e->entry & 0x1FFFFFFFu;
    k->segment = e->entry & 0xE0000000u;
    k->fn = fn;
    k->nranges = e->nranges;
    for (int r = 0; r < e->nranges; r++) {
        k->start[r] = e->start[r] & 0x1FFFFFFFu;
        k->len[r] = e->len[r];
        if ((uint64_t)k->start[r] + k->len[r] <= g_psx_ram_size) overlay_watch_set_range(k->start[r], k->len[r]);
    }
    k->crc = e->crc;
    k->tier = (uint8_t)tier;
    k->lib = lib;
    k->next = -1;
    k->gen_sum = (int32_t)ovl_ranges_gen_sum(k->start, k->len, k->nranges);
    int ok;
    uint32_t crc = ovl_ranges_crc(k->start, k->len, k->nranges, &ok);
    s_ol.last_crc = crc;
    int stale = !ok || crc != k->crc || !ranges_delay_slots_hashed(k->start, k->len, k->nranges);
    k->state = stale ? CAND_STALE : CAND_VALID;
    idx_insert(c);
    ovl_exact_bit_set(k->entry);
    for (int r = 0; r < k->nranges && !s_ol.range_overflow; r++) {
        for (uint32_t pg = k->start[r] >> 12; pg <= (k->start[r] + k->len[r] - 1) >> 12 && pg < RAM_PAGES; pg++) {
            if (!range_link_page(pg, c)) {
                s_ol.range_overflow = 1;
                break;
            }
        }
    }
    if (++s_ol.range_gen == 0) s_ol.range_gen = 1;
    if (!stale) s_ol.valid_n++;
}

/* -------------------------------------------------------------- pairs */

static int same_entries(const OvlManEntry* a, const OvlManEntry* b, int n) {
    for (int i = 0; i < n; i++) {
        if (a[i].entry != b[i].entry || a[i].crc != b[i].crc || a[i].present != b[i].present ||
            a[i].nranges != b[i].nranges)
            return 0;
        for (int r = 0; r < a[i].nranges; r++)
            if (((a[i].start[r] ^ b[i].start[r]) & 0x1FFFFFFFu) || a[i].len[r] != b[i].len[r]) return 0;
    }
    return 1;
}

static int loaded_pair_find(int tier, int kind, uint64_t id, const OvlManEntry* e, int n) {
    if (kind == -1) return -1;
    for (int32_t i = 0; i < s_ol.npairs; i++) {
        const OvlPair* p = &s_ol.pairs[i];
        if (p->tier == tier && p->kind == kind && p->id == id && p->count == n && same_entries(p->entries, e, n))
            return i;
    }
    return -1;
}

/* ---------------------------------------------------------- one library */

static int refuse(PsxDynlib* handle, int fd, int own_fd, Exports* x, OvlManEntry* man) {
    if (handle) psx_dynlib_close(handle);
    if (own_fd && fd >= 0) psx_dynlib_file_close(fd);
    exports_free(x);
    free(man);
    return 0;
}

int load_one_dll_impl(const char* path, PsxDynlib* handle, int fd) {
    Exports x = {0};
    int own_fd = 0;
    if (s_ol.nloaded_paths >= MAX_LOADED_DLLS) {
        loader_log("*** LOADED-DLL TABLE FULL (%d): refusing %s -- its region stays interpreted. Raise MAX_LOADED_DLLS.",
                   MAX_LOADED_DLLS, path);
        return refuse(handle, fd, own_fd, &x, NULL);
    }
    int32_t ci = ovl_cache_find(path);
    int tier = path_component_eq(path, "gcc") ? 2 : path_component_eq(path, "tcc") ? 1 : 0;
    if (ci >= 0) tier = s_ol.cache[ci].tier;
    uint64_t t0 = now_us();

    char mpath[OVL_NAME_MAX];
    int n = 0, has_pair = 0, kind = 0;
    uint64_t pair = 0;
    uint32_t seg = SEG_KSEG0;
    OvlManEntry* man = ovl_manifest_path(path, mpath, sizeof mpath)
                           ? parse_manifest(mpath, &n, &pair, &has_pair, &kind, &seg)
                           : NULL;
    if (!man || n == 0) {
        loader_log("no/empty manifest %s \xE2\x80\x94 DLL left to interpreter", mpath);
        return refuse(handle, fd, own_fd, &x, man);
    }
    uint32_t dir_seg = cache_seg_from_path(path);
    if (seg != dir_seg) {
        loader_log("manifest %s names segment 0x%08X, not its directory's 0x%08X -- DLL left to interpreter", mpath,
                   seg, dir_seg);
        return refuse(handle, fd, own_fd, &x, man);
    }
    int duplicate = has_pair && loaded_pair_find(tier, kind, pair, man, n) >= 0;
    if (!duplicate) {
        int32_t need = n;
        if (ci >= 0) {
            if (s_ol.cand_n >= CAND_CAP && s_ol.cache[ci].suppressed) return refuse(handle, fd, own_fd, &x, man);
            need = s_ol.cache[ci].indexed ? s_ol.cache[ci].indexed
                                          : s_ol.cache[ci].man_entries ? s_ol.cache[ci].man_entries : 1;
            if (cache_entry_suppress_for_shortfall(ci, need)) return refuse(handle, fd, own_fd, &x, man);
        }
    }

    /* Everything the file itself can tell is checked before it is loaded:
     * loading runs the library's initialisers. */
    if (fd < 0) {
        fd = ovl_open_shard_file(path);
        if (fd < 0) return refuse(handle, fd, own_fd, &x, man);
        own_fd = 1;
    }
    if (psx_dynlib_read_exports(fd, exports_add, &x) < 0) {
        loader_log("no export dir in %s", path);
        return refuse(handle, fd, own_fd, &x, man);
    }
    if (!exports_has(&x, "overlay_abi")) {
        loader_log("ABI/flavor mismatch: dll=0x%X runtime=0x%X \xE2\x80\x94 rejecting without pathname deletion: %s", 0u,
                   PSX_OVERLAY_ABI, path);
        return refuse(handle, fd, own_fd, &x, man);
    }
    if (exports_has(&x, "overlay_pair_id") != has_pair) {
        loader_log("DLL/manifest pair mismatch in %s -- rejecting without deleting (publication may be in progress)",
                   path);
        return refuse(handle, fd, own_fd, &x, man);
    }
    if (!exports_has(&x, "overlay_init")) {
        loader_log("no overlay_init in %s", path);
        return refuse(handle, fd, own_fd, &x, man);
    }
    for (int i = 0; i < n; i++) {
        char fname[16];
        snprintf(fname, sizeof fname, "func_%08X", man[i].entry);
        if (!exports_has(&x, fname)) {
            loader_log("manifest/export mismatch in %s: missing %s -- rejecting whole DLL", path, fname);
            return refuse(handle, fd, own_fd, &x, man);
        }
    }
    if (!exports_has(&x, "overlay_flush_cycles")) {
        loader_log("no ABI-v11 cycle flush export in %s", path);
        return refuse(handle, fd, own_fd, &x, man);
    }

    int32_t lib = s_ol.ndlls;
    if (!handle) {
        handle = psx_dynlib_load_fd(fd);
        if (!handle) {
            loader_log("LoadLibrary(%s) failed: %lu", path, psx_dynlib_last_error_code());
            return refuse(handle, fd, own_fd, &x, man);
        }
    }
    if (own_fd) {
        psx_dynlib_file_close(fd);
        own_fd = 0;
        fd = -1;
    }
    uint32_t (*abi_fn)(void) = (uint32_t (*)(void))psx_dynlib_symbol(handle, "overlay_abi");
    uint32_t abi = abi_fn ? abi_fn() : 0;
    if (abi != PSX_OVERLAY_ABI) {
        loader_log("ABI/flavor mismatch: dll=0x%X runtime=0x%X \xE2\x80\x94 rejecting without pathname deletion: %s", abi,
                   PSX_OVERLAY_ABI, path);
        return refuse(handle, fd, own_fd, &x, man);
    }
    if (has_pair) {
        uint64_t (*pair_fn)(void) = (uint64_t (*)(void))psx_dynlib_symbol(handle, "overlay_pair_id");
        if (!pair_fn || pair_fn() != pair) {
            loader_log("DLL/manifest pair mismatch in %s -- rejecting without deleting (publication may be in progress)",
                       path);
            return refuse(handle, fd, own_fd, &x, man);
        }
    }
    void (*init_fn)(const OverlayCallbacks*) = (void (*)(const OverlayCallbacks*))psx_dynlib_symbol(handle, "overlay_init");
    void (*flush_fn)(void) = (void (*)(void))psx_dynlib_symbol(handle, "overlay_flush_cycles");
    if (!init_fn || !flush_fn) {
        loader_log(!init_fn ? "no overlay_init in %s" : "no ABI-v11 cycle flush export in %s", path);
        return refuse(handle, fd, own_fd, &x, man);
    }

    if (duplicate) {
        s_ol.pair_aliases++;
        loader_log("validated duplicate overlay pair in %s -- reusing canonical candidate bundle", path);
        psx_dynlib_close(handle);
        exports_free(&x);
        free(man);
        ovl_loader_gen_advance();
        snprintf(s_ol.loaded_paths[s_ol.nloaded_paths++], OVL_PATH_MAX, "%s", path);
        return -1;
    }
    if (lib >= MAX_LOADED_DLLS) {
        loader_log("overlay DLL owner table full for %s", path);
        return refuse(handle, fd, own_fd, &x, man);
    }
    if (CAND_CAP - s_ol.cand_n < n) {
        s_ol.cand_overflow += (uint64_t)n;
        loader_log("*** CANDIDATE TABLE SHORTFALL (%d): rejecting complete %s pair (%d manifest candidates); native "
                   "coverage is falling back to the interpreter",
                   CAND_CAP, path, n);
        return refuse(handle, fd, own_fd, &x, man);
    }

    init_fn(overlay_loader_callbacks());
    s_ol.dll_flush[lib] = flush_fn;

    int registered = 0, became = 0;
    uint64_t no_manifest = 0, dropped = 0;
    for (int i = 0; i < x.n; i++) {
        const char* name = x.names[i];
        uint32_t a;
        if (!ovl_export_entry(name, &a)) continue;
        const OvlManEntry* e = NULL;
        for (int k = 0; k < n && !e; k++)
            if (man[k].entry == (uint32_t)a) e = &man[k];
        if (!e || e->nranges == 0) {
            no_manifest++;
            continue;
        }
        if (s_ol.cand_n >= CAND_CAP) {
            dropped++;
            continue;
        }
        if (!man_structurally_valid(e)) continue;
        OvlNativeFn fn = (OvlNativeFn)psx_dynlib_symbol(handle, name);
        if (!fn) continue;
        register_candidate(e, fn, tier, lib);
        registered++;
        became++;
    }
    s_ol.no_manifest += no_manifest;
    s_ol.cand_overflow += dropped;
    if (has_pair && became == n && kind != -1 && s_ol.npairs < MAX_PAIRS &&
        loaded_pair_find(tier, kind, pair, man, n) < 0) {
        OvlPair* p = &s_ol.pairs[s_ol.npairs];
        p->entries = malloc((size_t)n * sizeof *man);
        if (p->entries) {
            memcpy(p->entries, man, (size_t)n * sizeof *man);
            p->id = pair;
            p->count = n;
            p->tier = tier;
            p->kind = kind;
            s_ol.npairs++;
        }
    }
    if (dropped)
        loader_log("*** CANDIDATE TABLE FULL (%d): loaded %s -> %d registered, %llu dropped; native coverage is falling "
                   "back to the interpreter. Raise CAND_CAP.",
                   CAND_CAP, path, registered, (unsigned long long)dropped);
    else
        loader_log("loaded %s -> %d candidates (%u no-manifest)", path, registered, (unsigned)no_manifest);
    exports_free(&x);
    free(man);
    if (registered == 0) {
        s_ol.dll_flush[lib] = NULL;
        psx_dynlib_close(handle);
        return 0;
    }
    uint64_t us = now_us() - t0;
    s_ol.load_us_total += us;
    s_ol.load_us_last = us;
    if (us > s_ol.load_us_max) s_ol.load_us_max = us;
    ovl_loader_gen_advance();
    snprintf(s_ol.loaded_paths[s_ol.nloaded_paths++], OVL_PATH_MAX, "%s", path);
    s_ol.dll_handle[lib] = handle;
    s_ol.ndlls++;
    return registered;
}

void load_bios_resident_shards(void) {
    int libs = 0, cands = 0;
    for (int32_t ci = 0; ci < s_ol.cache_n; ci++) {
        OvlCacheEntry* ce = &s_ol.cache[ci];
        if (!ce->resident || ce->man_entries < 1 || ce->indexed != ce->man_entries || ce->suppressed) continue;
        if (ovl_cache_entry_loaded(ci)) continue;
        if (s_ol.admission && !ovl_unit_admitted(ce->path)) continue;
        char path[OVL_PATH_MAX];
        snprintf(path, sizeof path, "%s", ce->path);
        int r = load_one_dll_impl(path, NULL, -1);
        if (r > 0) {
            libs++;
            cands += r;
        }
    }
    if (libs) loader_log("preloaded %d exact-guarded BIOS resident shard(s), %d candidates", libs, cands);
}

/* ------------------------------------------------------------ read-ahead */

/* The read-ahead thread owns its job list; it meets the emulation thread
 * only in the slots' state words (compare-and-swap) and the two counters. */
atomic_int g_overlay_image_warm_pending;
atomic_int g_overlay_image_warm_loaded;
/* The niceness the read-ahead thread last ran at (INT32_MIN before it ran). */
static atomic_int g_overlay_image_warm_nice = INT32_MIN;
int overlay_loader_image_warm_niceness(void) { return atomic_load(&g_overlay_image_warm_nice); }

uint64_t overlay_loader_image_warm_loaded(void) { return (uint64_t)atomic_load(&g_overlay_image_warm_loaded); }
uint32_t overlay_loader_image_warm_pending(void) { return (uint32_t)atomic_load(&g_overlay_image_warm_pending); }

/* Shared by the loader and one read-ahead thread; a reset cancels it, and
 * whichever of the two lets go last frees it. The thread touches the slots
 * and the counters only under the lock and only while not cancelled, so a
 * job in flight at a reset leaves the next start-up's state alone. */
typedef struct WarmShared {
    atomic_int cancelled;
    atomic_int refs;
    mtx_t lock;
} WarmShared;
static WarmShared* s_warm_shared;

static void warm_shared_release(WarmShared* w) {
    if (w && atomic_fetch_sub(&w->refs, 1) == 1) {
        mtx_destroy(&w->lock);
        free(w);
    }
}

static WarmShared* warm_shared_new(void) {
    WarmShared* w = calloc(1, sizeof *w);
    if (!w) return NULL;
    if (mtx_init(&w->lock, mtx_plain) != thrd_success) {
        free(w);
        return NULL;
    }
    atomic_store(&w->refs, 1);
    return w;
}

static int (*s_warm_prefetch)(const char*) = psx_dynlib_prefetch;
static atomic_int s_warm_runs_done;

void overlay_loader_set_prefetch_for_test(int (*fn)(const char*)) {
    s_warm_prefetch = fn ? fn : psx_dynlib_prefetch;
}
int overlay_loader_image_warm_runs_done(void) { return atomic_load(&s_warm_runs_done); }

typedef struct WarmJob {
    int32_t ci;
    char path[OVL_PATH_MAX];
} WarmJob;

typedef struct WarmJobs {
    int n;
    WarmShared* shared;
    uint64_t start_us;
    WarmJob job[];
} WarmJobs;

static int warm_cas(int32_t ci, int from, int to) {
    return atomic_compare_exchange_strong((atomic_int*)&s_ol.warm[ci].state, &from, to);
}

void ovl_warm_cancel(int32_t ci) {
    if (ci < 0 || ci >= CACHE_IDX_CAP) return;
    if (!warm_cas(ci, 1, 3)) warm_cas(ci, 2, 0);
}

static int overlay_image_warm_main(void* arg) {
    WarmJobs* jobs = arg;
    /* Reading ahead must never compete with the emulation thread. */
    platform_lower_this_thread(5);
    atomic_store(&g_overlay_image_warm_nice, platform_this_thread_niceness());
    uint64_t now = now_us();
    if (jobs->start_us > now) {
        uint64_t wait = jobs->start_us - now;
        struct timespec ts = {(time_t)(wait / 1000000u), (long)(wait % 1000000u) * 1000};
        thrd_sleep(&ts, NULL);
    }
    WarmShared* w = jobs->shared;
    for (int i = 0; i < jobs->n; i++) {
        const WarmJob* j = &jobs->job[i];
        mtx_lock(&w->lock);
        int go = !atomic_load(&w->cancelled) && warm_cas(j->ci, 1, 1);
        mtx_unlock(&w->lock);
        int ok = go && s_warm_prefetch(j->path);
        mtx_lock(&w->lock);
        const int cancelled = atomic_load(&w->cancelled);
        if (!cancelled) {
            if (go && !warm_cas(j->ci, 1, ok ? 2 : -1)) warm_cas(j->ci, 3, 0);
            else if (ok) atomic_fetch_add(&g_overlay_image_warm_loaded, 1);
            atomic_fetch_sub(&g_overlay_image_warm_pending, 1);
        }
        mtx_unlock(&w->lock);
        if (cancelled) break;
    }
    warm_shared_release(w);
    free(jobs);
    atomic_fetch_add(&s_warm_runs_done, 1);
    return 0;
}

/* The small libraries of the game executable's text: worth mapping early. */
static int warm_selects(const OvlCacheEntry* ce) {
    return ce->region == 0x00010000u && !ce->suppressed && ce->man_entries >= 1 && ce->man_entries <= 8;
}

static void overlay_image_warm_seed_boot_text(uint64_t start_us) {
    if (!s_ol.warm_enabled || s_ol.warm_released_all || s_ol.cand_n >= CAND_CAP) return;
    int selected = 0;
    for (int32_t ci = 0; ci < s_ol.cache_n; ci++) selected += warm_selects(&s_ol.cache[ci]);
    if (selected == 0) return;
    WarmJobs* jobs = calloc(1, sizeof *jobs + (size_t)selected * sizeof(WarmJob));
    if (!jobs) return;
    if (!s_warm_shared) s_warm_shared = warm_shared_new();
    if (!s_warm_shared) {
        free(jobs);
        return;
    }
    jobs->shared = s_warm_shared;
    jobs->start_us = start_us;
    for (int32_t ci = 0; ci < s_ol.cache_n && jobs->n < selected; ci++) {
        OvlCacheEntry* ce = &s_ol.cache[ci];
        if (!warm_selects(ce) || !warm_cas(ci, 0, 1)) continue;
        jobs->job[jobs->n].ci = ci;
        snprintf(jobs->job[jobs->n].path, OVL_PATH_MAX, "%s", ce->path);
        jobs->n++;
        atomic_fetch_add(&g_overlay_image_warm_pending, 1);
    }
    thrd_t t;
    atomic_fetch_add(&s_warm_shared->refs, 1);
    if (jobs->n == 0 || thrd_create(&t, overlay_image_warm_main, jobs) != thrd_success) {
        warm_shared_release(s_warm_shared);
        for (int i = 0; i < jobs->n; i++) {
            warm_cas(jobs->job[i].ci, 1, 0);
            atomic_fetch_sub(&g_overlay_image_warm_pending, 1);
        }
        free(jobs);
        return;
    }
    thrd_detach(t);
}

/* --------------------------------------------------- start-up and reset */

static void* (*s_table_calloc)(size_t, size_t) = calloc;

void overlay_loader_set_calloc_for_test(void* (*fn)(size_t, size_t)) { s_table_calloc = fn ? fn : calloc; }

void* ovl_calloc(size_t count, size_t size) { return s_table_calloc(count, size); }

static void* alloc_table(size_t count, size_t size) { return ovl_calloc(count, size); }

static int alloc_tables(void) {
    if (s_ol.cache) return 1;
    s_ol.cache = alloc_table(CACHE_IDX_CAP, sizeof *s_ol.cache);
    s_ol.lazy = alloc_table(LAZY_CAP, sizeof *s_ol.lazy);
    s_ol.lazy_entry_head = alloc_table(ENTRY_IDX_SLOTS, sizeof(int32_t));
    s_ol.lazy_entry_tail = alloc_table(ENTRY_IDX_SLOTS, sizeof(int32_t));
    s_ol.lazy_bundle_head = alloc_table(CACHE_IDX_CAP, sizeof(int32_t));
    s_ol.lazy_links = alloc_table(LAZY_LINK_CAP, sizeof *s_ol.lazy_links);
    s_ol.exact_bitmap = alloc_table(0x800000 / 32, 1);
    s_ol.cand = alloc_table(CAND_CAP, sizeof *s_ol.cand);
    s_ol.idx = alloc_table(ENTRY_IDX_SLOTS, sizeof *s_ol.idx);
    s_ol.range_links = alloc_table(RANGE_LINK_CAP, sizeof *s_ol.range_links);
    s_ol.loaded_paths = alloc_table(MAX_LOADED_DLLS, OVL_PATH_MAX);
    s_ol.miss_memo = alloc_table(LAZY_MISS_SLOTS, sizeof *s_ol.miss_memo);
    s_ol.range_cache = alloc_table(RANGE_CACHE_SLOTS, sizeof *s_ol.range_cache);
    s_ol.nring = alloc_table(NATIVE_RING, sizeof *s_ol.nring);
    if (s_ol.cache && s_ol.lazy && s_ol.lazy_entry_head && s_ol.lazy_entry_tail && s_ol.lazy_bundle_head &&
        s_ol.lazy_links && s_ol.exact_bitmap && s_ol.cand && s_ol.idx && s_ol.range_links && s_ol.loaded_paths &&
        s_ol.miss_memo && s_ol.range_cache && s_ol.nring)
        return 1;
    /* The compiler back end was resolved before the loader started; a loader
     * that cannot start does not unmake that choice. */
    const int backend = s_ol.backend_active;
    overlay_loader_reset();
    s_ol.backend_active = backend;
    return 0;
}

static void reset_range_index(void) {
    memset(s_ol.range_page_head, 0xFF, sizeof s_ol.range_page_head);
    memset(s_ol.range_page_tail, 0xFF, sizeof s_ol.range_page_tail);
    s_ol.range_links_n = 0;
    s_ol.range_overflow = 0;
    if (s_ol.range_cache) memset(s_ol.range_cache, 0, RANGE_CACHE_SLOTS * sizeof *s_ol.range_cache);
}

void overlay_loader_init(const char* cache_root, const char* game_id, uint32_t config_hash) {
    if ((s_ol.session_gate & 1u) || s_ol.dispatch_depth > 0) return;
    s_ol.dispatch_seen = 0;
    /* A cut folder or game id names another folder, whose libraries would
     * then be loaded and run: the loader stays off instead. */
    if (strlen(cache_root ? cache_root : "") >= sizeof s_ol.cache_root ||
        strlen(game_id ? game_id : "") >= sizeof s_ol.game_id) {
        loader_log("overlay loader: cache folder or game id too long (at most %d and %d characters), all code stays "
                   "interpreted: %s",
                   (int)sizeof s_ol.cache_root - 1, (int)sizeof s_ol.game_id - 1, cache_root ? cache_root : "");
        return;
    }
    if (!alloc_tables()) {
        loader_log("overlay loader: out of memory for its tables");
        return;
    }
    const char* v = psx_switch(PSX_SW_RUNTIME_PERF_DIAG);
    s_ol.perf_diag = v && strcmp(v, "0") != 0;
    reset_range_index();
    snprintf(s_ol.cache_root, sizeof s_ol.cache_root, "%s", cache_root ? cache_root : "");
    snprintf(s_ol.game_id, sizeof s_ol.game_id, "%s", game_id ? game_id : "");
    s_ol.config_hash = config_hash;
    s_ol.canonical_root_done = 0;
    s_ol.canonical_root[0] = '\0';
    ds_init(cache_root, game_id);
    overlay_loader_callbacks();
    scan_cache_dir();
    load_bios_resident_shards();
    v = psx_switch(PSX_SW_OVERLAY_IMAGE_WARM);
    s_ol.warm_enabled = !(v && (v[0] == '0' || v[0] == 'N' || v[0] == 'n'));
    overlay_image_warm_seed_boot_text(now_us() + 5000000u);
    ovl_read_dispatch_settings();
    ovl_read_irq_settings();
    ovl_read_diff_settings();
    s_ol.active = 1;
}

int overlay_loader_is_active(void) { return s_ol.active; }

void overlay_loader_reset(void) {
    if (s_warm_shared) {
        mtx_lock(&s_warm_shared->lock);
        atomic_store(&s_warm_shared->cancelled, 1);
        mtx_unlock(&s_warm_shared->lock);
        warm_shared_release(s_warm_shared);
        s_warm_shared = NULL;
    }
    for (int32_t i = 0; i < s_ol.ndlls && i < MAX_LOADED_DLLS; i++) psx_dynlib_close(s_ol.dll_handle[i]);
    for (int32_t i = 0; i < s_ol.npairs; i++) free(s_ol.pairs[i].entries);
    for (int32_t i = 0; i < s_ol.admit_n; i++) free(s_ol.admit_list[i]);
    free(s_ol.admit_list);
    free(s_ol.cache);
    free(s_ol.lazy);
    free(s_ol.lazy_entry_head);
    free(s_ol.lazy_entry_tail);
    free(s_ol.lazy_bundle_head);
    free(s_ol.lazy_links);
    free(s_ol.exact_bitmap);
    free(s_ol.cand);
    free(s_ol.idx);
    free(s_ol.range_links);
    free(s_ol.loaded_paths);
    free(s_ol.miss_memo);
    free(s_ol.range_cache);
    free(s_ol.nring);
    free(s_ol.fp);
    psx_clear_pages(&s_ol, sizeof s_ol);
    s_ol.watched_code_gen = s_ol.loader_gen = 1;
    s_ol.range_gen = 1;
    s_ol.native_exec = 1;
    s_ol.unit_defer = s_ol.fp_enabled = -1;
    s_ol.shadowed = -1;
    s_ol.probe.cand = -2;
    s_ol.probe.nranges = s_ol.probe.matched = s_ol.probe.outcome = -1;
    atomic_store(&g_overlay_image_warm_pending, 0);
    atomic_store(&g_overlay_image_warm_loaded, 0);
    g_native_bad_entry = 0;
    overlay_publish_reset();
}
