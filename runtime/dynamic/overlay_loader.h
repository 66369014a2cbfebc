/* The overlay loader: compiled overlay shards (shared libraries made from
 * code the game loads into RAM at run time) found in the cache folder,
 * checked against their manifests, loaded, and run natively while the guest
 * bytes they were compiled from are still in RAM. Everything that cannot
 * run natively is left to the interpreter. Emulation thread only, except
 * overlay_loader_prepare_published and the two path helpers marked below. */
#ifndef TAMARIND_DYNAMIC_OVERLAY_LOADER_H
#define TAMARIND_DYNAMIC_OVERLAY_LOADER_H

#include <stddef.h>
#include <stdint.h>

#include "cpu_state.h"
#include "runtime/dynamic/overlay_abi.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Start-up and the cache ---- */

/* Starts the loader on a cache root ("cache" beside the program), the game
 * identifier and the code-generation configuration hash: scans the cache,
 * loads the BIOS-resident shards and reads the loader's switches. Refused
 * while the session is sealed interpreted-only or a dispatch runs. */
void overlay_loader_init(const char* cache_root, const char* game_id, uint32_t config_hash);
int overlay_loader_is_active(void);
const char* overlay_loader_arch_abi(void);
uint32_t overlay_loader_codegen_hash(void);
/* The code-generation folder name of this build ("cg19_..."). */
void overlay_loader_cg_tag(char* out, size_t size);
/* 1 when name is a shard library file name; region and tag may be null.
 * Any thread. */
int psx_overlay_cache_name_parse(const char* name, uint32_t* region, uint32_t* tag);
/* The canonical path of a file or folder; 1 when it fit. Any thread. */
int overlay_path_canonicalize(const char* path, char* out, size_t size);
int overlay_path_canonicalize_handle(int fd, char* out, size_t size);
/* A unit name recorded on another platform in this platform's form. */
int overlay_loader_unit_local(const char* unit, char* out, size_t size);
int overlay_loader_has_cached_crc(uint32_t region, uint32_t tag);
/* 1 when the address has a lazy manifest row or a registered candidate. */
int overlay_loader_is_candidate(uint32_t address);
int overlay_loader_lazy_manifest_count(void);
int overlay_loader_lazy_manifest_overflow(void);

/* ---- The callback table ---- */

const OverlayCallbacks* overlay_loader_callbacks(void);
void overlay_loader_get_irq_suppress(int* on, uint32_t* rate_limit, uint64_t* suppressed);
int overlay_loader_set_irq_suppress(int on, uint32_t rate_limit);
void overlay_loader_get_ci_skip_diag(uint64_t* skip_unit, uint64_t* skip_suppressed, uint64_t* skip_none,
                                     uint64_t* skip_status, uint64_t* skip_delivery, uint64_t* entered);
void overlay_loader_bad_entry_stats(uint32_t* owner, uint32_t* pc, uint64_t* count);
/* The entry points the table hands out that the loader itself provides. */
void overlay_dispatch_call_probed(CPUState* ctx, uint32_t target, uint32_t return_pc);
void overlay_ci_wrapper(CPUState* ctx);
void overlay_ci_at_wrapper(CPUState* ctx, uint32_t target);
void overlay_cpu_charge(uint32_t cycles);
void psx_native_bad_entry(CPUState* ctx, uint32_t owner, uint32_t pc);

/* ---- Dispatch ---- */

/* 1 when address ran natively (ctx->pc holds the next guest PC); 0 when the
 * caller must interpret it. */
int overlay_loader_dispatch(CPUState* ctx, uint32_t address);
/* A call from interpreted code: 1 when the callee ran natively. */
int overlay_loader_call_native(CPUState* ctx, uint32_t address);
void overlay_loader_clear_lazy_miss(void);
int overlay_loader_set_native_exec(int on);
int overlay_loader_get_native_exec(void);
int overlay_loader_native_block_add(uint32_t address);
void overlay_loader_native_block_clear(void);
int overlay_loader_native_block_list(uint32_t* out, int n);
uint64_t overlay_loader_native_block_hits(void);
uint32_t overlay_loader_native_inprogress(void);
uint32_t overlay_loader_get_inprogress(void);
void overlay_loader_native_nesting(int* depth, uint32_t* inprogress);
void overlay_loader_set_native_nesting(int depth, uint32_t inprogress);
uint32_t overlay_loader_call_unit_depth(void);
/* Libraries the read-ahead thread has mapped ahead of need, and its jobs
 * still pending. */
uint64_t overlay_loader_image_warm_loaded(void);
uint32_t overlay_loader_image_warm_pending(void);
/* The niceness the read-ahead thread ran at, INT32_MIN before it ran. */
int overlay_loader_image_warm_niceness(void);
int overlay_unit_defer_enabled(void);

/* ---- Publishing, admission and session control ---- */

typedef struct OverlayPrepared OverlayPrepared;
/* Opens and loads a freshly published library on the publisher's thread;
 * null when it is refused. */
OverlayPrepared* overlay_loader_prepare_published(const char* path);
/* Registers a prepared library: candidates (above 0), 0 when refused, -1 for
 * a duplicate pair, -2 while admission keeps it out. */
int overlay_loader_commit_published(OverlayPrepared* prepared);
void overlay_loader_discard_prepared(OverlayPrepared* prepared);
void overlay_loader_rescan(void);
void overlay_loader_admit_rescan(void);
void overlay_loader_check_cache(void);
int overlay_loader_session_interpreted_sealed(void);
int overlay_loader_session_can_seal_interpreted(void);
int overlay_loader_session_set_interpreted(int on);
void overlay_loader_set_load_freeze(int on);
int overlay_loader_load_frozen(void);
void overlay_loader_admit_begin(void);
void overlay_loader_admit_end(void);
int overlay_loader_admit(const char* unit);
int overlay_loader_unit_present(const char* unit);
int overlay_loader_load_unit(const char* unit);
/* kind: 'L' loaded, 'I' indexed by a rescan, 'R' a rescan ended. */
typedef void (*OverlayCodeObserver)(char kind, const char* unit);
void overlay_loader_set_code_observer(OverlayCodeObserver observer);
/* One unit name per line, allocated (free it); null when inactive. */
char* overlay_loader_code_set_lines(int* count);

/* ---- Compiler back end ---- */

enum { OVERLAY_BACKEND_AUTO = 0, OVERLAY_BACKEND_GCC = 1, OVERLAY_BACKEND_TCC = 3, OVERLAY_BACKEND_AUTO_NO_GCC = 4 };
int overlay_backend_resolve(const char* requested, int gcc_present);
const char* overlay_backend_name(int code);
int overlay_backend_active(void);

/* ---- Shadow diff ---- */

int overlay_loader_set_diff_mode(int on);
void overlay_loader_get_shadow_summary(uint64_t* calls, uint64_t* divergences, uint32_t* detail_address);

/* ---- Status and diagnostics ---- */

const char* overlay_loader_last_msg(void);
void overlay_loader_get_counters(int* loaded, uint64_t* invalidations, uint64_t* no_manifest, uint64_t* native,
                                 uint64_t* interpreted, uint64_t* stale_blocked, uint32_t* selfmod_pc,
                                 uint32_t* selfmod_addr, uint32_t* selfmod_size, int* loaded_again,
                                 uint64_t* revalidations);
void overlay_loader_get_miss_reasons(uint64_t row0[10], uint64_t row1[10]);
void overlay_loader_get_load_timing(uint64_t* total_us, uint64_t* max_us, uint64_t* last_us);
void overlay_loader_get_reload_debug(int* valid, uint64_t* self_mods, int* candidates, int* loaded,
                                     uint32_t* last_crc, uint64_t* rehashes, uint64_t* rehash_misses,
                                     uint32_t* last_crc_again);
void overlay_loader_get_status(int* active, int* valid, int* checked, char* root, size_t root_size, char* game,
                               size_t game_size, uint32_t* regions, int max_regions, int* region_count,
                               uint32_t* last_crc, int* last_file_found);
int overlay_loader_registered_count(void);
uint64_t overlay_loader_gen_fastpath(void);
int overlay_loader_range_link_count(void);
int overlay_loader_range_index_overflow(void);
uint64_t overlay_loader_candidate_overflow(void);
uint64_t overlay_loader_pair_aliases(void);
uint64_t overlay_loader_segment_alias_interp(void);
uint64_t overlay_loader_segment_native(void);
void overlay_loader_take_hot_native(uint32_t* address, uint64_t* calls);
void overlay_loader_cps_probe_set(uint32_t address);
void overlay_loader_cps_probe_get(uint32_t* address, uint64_t* hits, uint32_t* found_entry, int* cand,
                                  int* nranges, int* matched, int* outcome, int* in_range);
uint32_t psx_overlay_resident_crc_at(uint32_t address, uint8_t* flag);
int overlay_loader_dump_candidates(char* buf, int size);
int overlay_loader_dump_candidates_at(uint32_t address, char* buf, int size);
int overlay_loader_dump_lazy_at(uint32_t address, char* buf, int size);
int overlay_loader_dump_native_ring(char* buf, int size);
int overlay_loader_dump_shadow(char* buf, int size);
int overlay_loader_dump_shadow_detail(char* buf, int size);

/* Register fingerprint log. */
typedef struct OverlayRegSnap {
    uint32_t r[34]; /* r0..r31, hi, lo */
} OverlayRegSnap;
int overlay_fp_enabled(void);
void overlay_regs_snap(OverlayRegSnap* snap, const CPUState* ctx);
void overlay_fp_log(uint32_t address, const OverlayRegSnap* before, const CPUState* after, int native);
uint32_t overlay_regs_crc(const CPUState* ctx);
int overlay_loader_write_fp_file(const char* path);

/* Everything here back to program start: libraries stay mapped (they may be
 * running), the tables are released. */
void overlay_loader_reset(void);
/* Tests: what the read-ahead thread does with each file (NULL: the system
 * read-ahead), and how many read-ahead threads have finished. */
void overlay_loader_set_prefetch_for_test(int (*fn)(const char*));
int overlay_loader_image_warm_runs_done(void);
/* Tests: the allocator the tables are taken from (NULL: calloc). */
void overlay_loader_set_calloc_for_test(void* (*fn)(size_t, size_t));

#ifdef __cplusplus
}
#endif

#endif
