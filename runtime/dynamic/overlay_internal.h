/* The overlay loader's shared state and the helpers its files share: the
 * cache index, the manifests and the lazy manifest index, the candidates
 * with their entry and page indexes, the loaded libraries, the dispatch
 * bookkeeping and the diagnostics. Emulation thread only, except where a
 * field says otherwise. */
#ifndef TAMARIND_DYNAMIC_OVERLAY_INTERNAL_H
#define TAMARIND_DYNAMIC_OVERLAY_INTERNAL_H

#include <stddef.h>
#include <stdint.h>

#include "cpu_state.h"
#include "platform/dynlib.h"
#include "runtime/dynamic/overlay_abi.h"
#include "runtime/dynamic/overlay_loader.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
    OVL_PATH_MAX = 768,        /* paths of the index and the loaded list, terminator included */
    OVL_FOLDER_MAX = 768,
    OVL_NAME_MAX = 800,
    CACHE_IDX_CAP = 4096,
    CAND_CAP = 32768,
    MAX_LOADED_DLLS = 4096,
    MAX_PAIRS = 4096,
    LAZY_CAP = 65536,
    LAZY_LINK_CAP = 0x80000,
    RANGE_LINK_CAP = 0x40000,
    ENTRY_IDX_SLOTS = 65536,
    RAM_PAGES = 2048,
    LAZY_MISS_SLOTS = 16384,
    RANGE_CACHE_SLOTS = 16384,
    MAX_CHECKED = 256,
    ACTIVE_STACK_MAX = 64,
    NATIVE_RING = 16384,
    HOT_SLOTS = 256,
    NATIVE_BLOCK_MAX = 64,
    MISS_REASONS = 10,
    FP_RING = 65536,
    SDIV_CAP = 512,
    SDIV_PER_ENTRY = 16,
    SHADOW_PASS_TRUST = 32,
    MAN_RANGES = 16
};

#define SEG_KUSEG 0x00000000u
#define SEG_KSEG0 0x80000000u
#define SEG_KSEG1 0xA0000000u

/* One F line of a manifest with its R lines. */
typedef struct OvlManEntry {
    uint32_t entry;
    uint32_t crc;
    uint32_t present;
    uint32_t start[MAN_RANGES];
    uint32_t len[MAN_RANGES];
    int32_t nranges;
} OvlManEntry;

typedef struct OvlCacheEntry {
    uint32_t region;
    uint32_t tag;
    uint32_t segment;
    uint64_t mtime;
    int32_t man_entries;
    int32_t indexed;
    uint8_t tier;
    uint8_t man_ok;
    uint8_t load_failed;
    int32_t resident;
    int32_t suppressed;
    int32_t loaded_chk_count;
    int32_t loaded_flag;
    uint8_t fresh; /* indexed by the scan in progress */
    char path[OVL_PATH_MAX];
} OvlCacheEntry;

typedef struct OvlLazyRow {
    int32_t ci;
    OvlManEntry e;
    int32_t gen_sum;
    uint8_t state; /* 255 unchecked, 0 matched, 1 did not match */
    int32_t next_hash;
    int32_t next_lib;
} OvlLazyRow;

typedef struct OvlLink {
    int32_t item;
    int32_t next;
} OvlLink;

/* Per-page lists of items (lazy rows or candidates) over one link table. */
typedef struct OvlPageLists {
    int32_t* head;
    int32_t* tail;
    OvlLink* links;
    int32_t* count;
    int32_t cap;
} OvlPageLists;
/* Appends item to the page's list (once per page); 0 when the links ran out. */
int ovl_page_link(OvlPageLists* lists, uint32_t page, int32_t item);

typedef void (*OvlNativeFn)(CPUState* ctx);

enum { CAND_VALID = 0, CAND_STALE = 1, CAND_BLACKLISTED = 2 };

typedef struct OvlCand {
    uint32_t entry;   /* physical */
    uint32_t segment; /* top three bits */
    OvlNativeFn fn;
    uint32_t start[MAN_RANGES]; /* physical */
    uint32_t len[MAN_RANGES];
    int32_t nranges;
    uint32_t crc;
    int32_t gen_sum;
    int32_t state;
    int32_t lib;
    uint8_t tier;
    int32_t next;
    uint32_t shadow_passes;
    int32_t device_touch;
} OvlCand;

typedef struct OvlPair {
    uint64_t id;
    OvlManEntry* entries;
    int32_t count;
    int32_t tier;
    int32_t kind;
} OvlPair;

typedef struct OvlIdxSlot {
    uint32_t entry; /* 0 = empty */
    int32_t head;
} OvlIdxSlot;

typedef struct OvlMissMemo {
    uint32_t addr, dirty_gen, watched_gen, loader_gen;
} OvlMissMemo;

typedef struct OvlRangeCache {
    uint32_t key;
    int32_t gen;         /* range-candidate generation of the answer */
    uint32_t watched_gen; /* watched-code generation of the answer */
    int32_t cand;
} OvlRangeCache;

typedef struct OvlRingRec {
    uint32_t addr;
    uint32_t crc;
    uint64_t frame;
    uint64_t seq;
    int32_t returned;
} OvlRingRec;

typedef struct OvlHot {
    uint32_t entry;
    uint64_t calls;
} OvlHot;

typedef struct OvlWarm {
    int32_t state; /* 0 idle, 1 queued, 2 prefetched, 3 cancelled, -1 failed */
} OvlWarm;

typedef struct OvlFpRec {
    uint64_t seq, cycle;
    uint32_t addr, in_hash, out_hash;
    int32_t native;
    uint32_t in_regs[34], out_regs[34];
} OvlFpRec;

typedef struct OvlShadowDiv {
    uint64_t seq;
    uint32_t addr;
    uint32_t kind;
    int32_t index;
    uint64_t cyc_native, cyc_interp;
    uint32_t trace_ops, replay_ops;
    uint32_t trace_kind, trace_pc, trace_addr, trace_expected, trace_actual;
    int32_t reg;
    uint32_t reg_native, reg_interp;
    int32_t hi, lo;
    int64_t ram_off;
    uint32_t ram_native, ram_interp;
} OvlShadowDiv;

/* An interrupt check from native code in progress: what it changed for its
 * call, so that a long jump out of it (a thread switch, a state load, a
 * lobby request) can put that back. */
typedef struct OvlCiFrame {
    uint32_t serial;     /* never 0 */
    uint32_t nest;       /* exception nesting when the check began */
    uint32_t hidden;     /* the CD-ROM interrupt bit hidden from the check */
    uint32_t idle_quiet; /* idle-loop detection suspended for the check */
} OvlCiFrame;

enum { OVL_CI_FRAMES = 32 };

/* Everything the loader keeps. The big tables are allocated at start-up
 * and freed by the reset. */
typedef struct OverlayLoaderState {
    int active;
    int perf_diag;
    char cache_root[512];
    char game_id[64];
    uint32_t config_hash;
    char canonical_root[OVL_PATH_MAX];
    int canonical_root_done;
    char last_msg[256];

    /* cache index */
    OvlCacheEntry* cache; /* CACHE_IDX_CAP */
    int32_t cache_n;

    /* lazy manifest index */
    OvlLazyRow* lazy; /* LAZY_CAP */
    int32_t lazy_n;
    int32_t* lazy_entry_head; /* ENTRY_IDX_SLOTS */
    int32_t* lazy_entry_tail;
    int32_t* lazy_bundle_head; /* CACHE_IDX_CAP */
    int32_t lazy_page_head[RAM_PAGES];
    int32_t lazy_page_tail[RAM_PAGES];
    OvlLink* lazy_links; /* LAZY_LINK_CAP */
    int32_t lazy_links_n;
    uint8_t* exact_bitmap; /* 0x800000 / 4 / 8 bytes */
    int lazy_overflow;
    uint32_t last_crc;

    /* candidates */
    OvlCand* cand; /* CAND_CAP */
    int32_t cand_n;
    int32_t valid_n;
    OvlIdxSlot* idx; /* ENTRY_IDX_SLOTS */
    int32_t range_page_head[RAM_PAGES];
    int32_t range_page_tail[RAM_PAGES];
    OvlLink* range_links; /* RANGE_LINK_CAP */
    int32_t range_links_n;
    int range_overflow;
    int32_t range_gen;

    /* libraries */
    void (*dll_flush[MAX_LOADED_DLLS])(void);
    PsxDynlib* dll_handle[MAX_LOADED_DLLS];
    int32_t ndlls;
    char (*loaded_paths)[OVL_PATH_MAX]; /* MAX_LOADED_DLLS */
    int32_t nloaded_paths;
    OvlPair pairs[MAX_PAIRS];
    int32_t npairs;
    OvlWarm warm[CACHE_IDX_CAP];
    int warm_enabled;
    int warm_released_all;
    uint64_t load_us_total, load_us_max, load_us_last;

    /* dispatch */
    OvlMissMemo* miss_memo;  /* LAZY_MISS_SLOTS */
    OvlRangeCache* range_cache; /* RANGE_CACHE_SLOTS */
    uint32_t watched_code_gen;
    uint32_t loader_gen;
    uint32_t checked[MAX_CHECKED];
    int32_t nchecked;
    uint32_t inprogress;
    int32_t active_stack[ACTIVE_STACK_MAX];
    int32_t active_depth;
    OvlRingRec* nring; /* NATIVE_RING */
    uint64_t nring_seq;
    OvlHot hot[HOT_SLOTS];
    int native_exec;
    uint32_t native_block[NATIVE_BLOCK_MAX];
    int32_t native_block_n;
    uint64_t native_block_hits;
    uint64_t disp_miss[2][MISS_REASONS];
    int last_file_found;
    int unit_defer; /* -1 unread */
    uint32_t bad_entry_owner, bad_entry_pc;
    uint64_t bad_entry_count;

    /* counters */
    uint64_t native_dispatches, interp_dispatches, gen_fastpath, rehashes, rehash_misses, revalidations,
        invalidations, stale_blocked, would_run, native_calls, diff_gated, seg_native, seg_interp, no_manifest,
        cand_overflow, pair_aliases, self_mods;
    uint32_t selfmod_pc, selfmod_addr, selfmod_size;

    /* interrupt checks from native code */
    int irq_suppress;
    uint32_t irq_ratelimit;
    uint32_t irq_budget;
    int irq_no_cdrom, irq_defer_cdrom, irq_post_pump, unit_irq_defer;
    uint64_t irq_last_cycle;
    int irq_last_valid;
    uint64_t ci_enter, ci_skip_unit, ci_skip_supp, ci_skip_none, ci_skip_sr, ci_skip_deliv, irq_suppressed;
    uint32_t irq_callcount;
    OvlCiFrame ci_frames[OVL_CI_FRAMES];
    int32_t ci_depth;
    uint32_t ci_serial;

    /* publishing, admission, session */
    uint32_t session_gate; /* changed by compare-and-swap only */
    int dispatch_seen;
    int32_t dispatch_depth;
    int load_freeze;
    int admission;
    int admit_rescan;
    char** admit_list;
    int32_t admit_n, admit_cap;
    void (*observer)(char kind, const char* unit);

    /* backend */
    int backend_active;

    /* shadow diff */
    int diff_mode;
    uint32_t diff_addr;
    int in_shadow;
    int32_t shadowed;
    uint64_t shadow_epoch;
    int shadow_sched_bail;
    uint64_t shadow_calls, divergences, skipped_device;
    uint32_t escapes, escapes_native;
    OvlShadowDiv sdiv[SDIV_CAP];
    int32_t sdiv_n;
    int detail_captured;
    uint32_t detail_addr;
    uint32_t detail_native[34], detail_interp[34];
    struct {
        int irq_suppress;
        int native_exec;
        int32_t mmio_watch;
        uint32_t exec_phase, call_bail, func_addr, irq_callcount;
        uint64_t irq_suppressed;
    } shadow_saved;

    /* diagnostics */
    int fp_enabled; /* -1 unread */
    OvlFpRec* fp;    /* FP_RING */
    uint64_t fp_seq;
    struct {
        uint32_t addr;
        uint64_t hits;
        uint32_t found_entry;
        int32_t cand;
        int32_t nranges;
        int32_t matched;
        int32_t outcome;
        int32_t in_range;
    } probe;
} OverlayLoaderState;

extern OverlayLoaderState s_ol;
/* Set by psx_native_bad_entry while a native call runs. */
extern uint32_t g_native_bad_entry;

/* Records text as the loader's last message. */
void loader_log(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
/* The loader's own allocations (its tables, the unit listing), through the
 * allocator a test may replace. */
void* ovl_calloc(size_t count, size_t size);

/* Manifests. */
OvlManEntry* parse_manifest(const char* path, int* out_count, uint64_t* out_pair_id, int* out_has_pair,
                            int* out_kind, uint32_t* out_segment);
/* The same for a manifest's bytes in memory. */
OvlManEntry* parse_manifest_bytes(const uint8_t* data, size_t size, int* out_count, uint64_t* out_pair_id,
                                  int* out_has_pair, int* out_kind, uint32_t* out_segment);
int man_structurally_valid(const OvlManEntry* e);
/* Steps the calling thread's last parse's duplicate-address check took
 * (comparisons). */
uint64_t ovl_manifest_duplicate_steps_for_test(void);
/* The entry address a shard export names: "func_" and eight hexadecimal
 * digits, not all zero. 0 for any other name. */
int ovl_export_entry(const char* name, uint32_t* entry);
int ranges_delay_slots_hashed(const uint32_t* starts, const uint32_t* lengths, int count);
/* CRC-32 of the ranges' RAM bytes; 0 with *ok = 0 when a range is outside RAM. */
uint32_t ovl_ranges_crc(const uint32_t* starts, const uint32_t* lengths, int count, int* ok);
uint32_t ovl_ranges_gen_sum(const uint32_t* starts, const uint32_t* lengths, int count);
int lazy_man_matches(int32_t row);
void rebuild_lazy_manifest_index(void);
void ovl_exact_bit_set(uint32_t address);
uint32_t ovl_entry_hash(uint32_t address);

/* Cache. */
void scan_cache_dir(void);
uint32_t cache_seg_from_path(const char* path);
int cache_path_equal(const char* a, const char* b);
int cache_path_has_root(const char* path, const char* root);
int path_component_eq(const char* path, const char* name);
void unit_line(const char* path, char* out, int size);
int ovl_manifest_path(const char* lib_path, char* out, int size);
const char* ovl_file_name(const char* path);
int ovl_cache_find(const char* path);
int ovl_path_loaded(const char* path);
int ovl_cache_entry_loaded(int32_t ci);
int ovl_unit_admitted(const char* path);
/* A shard file opened for loading after the file checks: the descriptor,
 * or -1 with the loader's message recorded. */
int ovl_open_shard_file(const char* path);

/* Loading. */
int load_one_dll_impl(const char* path, PsxDynlib* handle, int fd);
void load_bios_resident_shards(void);
int cache_entry_suppress_for_shortfall(int32_t ci, int32_t needed);
void ovl_warm_cancel(int32_t ci);
void ovl_loader_gen_advance(void);

/* Dispatch. */
int32_t ovl_exact_head(uint32_t phys);
int ovl_validate(int32_t c, int exact);
int32_t overlay_find_by_range(uint32_t segment, uint32_t phys);
int range_candidate_matches(int32_t c, uint32_t segment, uint32_t phys);
int try_load_region_impl(uint32_t segment, uint32_t phys);
uint32_t ovl_region_base(uint32_t phys);
int ovl_run_native(CPUState* ctx, int32_t c, uint32_t address);
int ovl_segment_of(uint32_t address, uint32_t* segment);
void ovl_ranges_of(int32_t c, uint32_t* starts);

/* Shadow diff. */
int cand_selected_for_diff(int32_t c);
int run_shadow_diff(CPUState* ctx, int32_t c, uint32_t address);

/* Interrupt checks from native code left by a long jump: puts back what
 * each unwound check changed (all of them, or those begun inside the
 * innermost exception handler, which the jump returns to). */
void ovl_ci_escape(int all);

/* Environment switches the loader reads at start-up. */
void ovl_read_irq_settings(void);
void ovl_read_dispatch_settings(void);
void ovl_read_diff_settings(void);

/* Numbers in C's base-0 form (decimal, 0x hexadecimal, leading-0 octal). */
uint32_t ovl_parse_number(const char* text);

/* Per-file resets, called by the loader's. */
void overlay_publish_reset(void);

#ifdef __cplusplus
}
#endif

#endif
