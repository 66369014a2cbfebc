/* The loader's side of the compile tier's hand-over (a new library is
 * prepared on the publisher's thread and committed on the emulation
 * thread), the session controls (sealed interpreted-only, frozen loads,
 * admission lists of units), rescans, the unit listing, and the choice of
 * the compiler back end. */
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include "runtime/core/switches.h"
#include "runtime/dynamic/dynamic_services.h"
#include "runtime/dynamic/overlay_internal.h"
#include "platform/files.h"

struct OverlayPrepared {
    PsxDynlib* handle;
    int fd;
    char path[OVL_PATH_MAX];
};

static atomic_uint* gate(void) { return (atomic_uint*)&s_ol.session_gate; }

/* The canonical cache root, made once (the publisher thread may be first). */
static int canonical_root(int log) {
    if (s_ol.canonical_root_done) return 1;
    char root[OVL_PATH_MAX];
    if (!overlay_path_canonicalize(s_ol.cache_root, root, sizeof root)) {
        if (log) loader_log("publication rejected: cache root %s does not canonicalize", s_ol.cache_root);
        return 0;
    }
    memcpy(s_ol.canonical_root, root, sizeof root);
    s_ol.canonical_root_done = 1;
    return 1;
}

/* The path in canonical form when it is a shard file inside the cache. */
static int canonical_shard_path(const char* path, char* out, size_t size, int log) {
    if (!canonical_root(log) || !overlay_path_canonicalize(path, out, size)) return 0;
    return cache_path_has_root(out, s_ol.canonical_root) && psx_overlay_cache_name_parse(ovl_file_name(out), NULL, NULL);
}

typedef struct ExportCheck {
    const OvlManEntry* man;
    int n;
    int found_abi, found_init, found_flush, found_pair;
    uint8_t* found_func;
} ExportCheck;

static void export_check(void* user, const char* name) {
    ExportCheck* x = user;
    if (!strcmp(name, "overlay_abi")) x->found_abi = 1;
    else if (!strcmp(name, "overlay_init")) x->found_init = 1;
    else if (!strcmp(name, "overlay_flush_cycles")) x->found_flush = 1;
    else if (!strcmp(name, "overlay_pair_id")) x->found_pair = 1;
    else if (!strncmp(name, "func_", 5) && strlen(name) == 13) {
        unsigned long a = strtoul(name + 5, NULL, 16);
        for (int i = 0; i < x->n; i++)
            if (x->man[i].entry == (uint32_t)a) x->found_func[i] = 1;
    }
}

/* What the loader checks of the file before loading it, without messages:
 * the publisher's thread must not touch the loader's state. */
static int file_passes_preload_checks(const char* path, int fd) {
    char mpath[OVL_NAME_MAX];
    int n = 0, has_pair = 0;
    uint32_t seg = SEG_KSEG0;
    OvlManEntry* man =
        ovl_manifest_path(path, mpath, sizeof mpath) ? parse_manifest(mpath, &n, NULL, &has_pair, NULL, &seg) : NULL;
    if (!man || seg != cache_seg_from_path(path)) {
        free(man);
        return 0;
    }
    ExportCheck x = {man, n, 0, 0, 0, 0, calloc((size_t)n, 1)};
    int ok = x.found_func && psx_dynlib_read_exports(fd, export_check, &x) >= 0 && x.found_abi && x.found_init &&
             x.found_flush && x.found_pair == has_pair;
    for (int i = 0; ok && i < n; i++) ok = x.found_func[i];
    free(x.found_func);
    free(man);
    return ok;
}

OverlayPrepared* overlay_loader_prepare_published(const char* path) {
    if (!s_ol.active || !path || !*path) return NULL;
    unsigned g = atomic_load(gate());
    do {
        if (g & 1u) return NULL;
    } while (!atomic_compare_exchange_weak(gate(), &g, g + 2u));
    OverlayPrepared* p = calloc(1, sizeof *p);
    int ok = p != NULL;
    if (p) p->fd = -1;
    char real[OVL_PATH_MAX];
    if (ok) ok = canonical_shard_path(path, p->path, sizeof p->path, 1);
    if (ok) {
        p->fd = psx_dynlib_open_file(p->path, NULL);
        ok = p->fd >= 0 && overlay_path_canonicalize_handle(p->fd, real, sizeof real) &&
             cache_path_has_root(real, s_ol.canonical_root) && file_passes_preload_checks(p->path, p->fd);
    }
    if (ok) ok = (p->handle = psx_dynlib_load_fd(p->fd)) != NULL;
    atomic_fetch_sub(gate(), 2u);
    if (!ok && p) {
        psx_dynlib_file_close(p->fd);
        free(p);
        p = NULL;
    }
    return p;
}

void overlay_loader_discard_prepared(OverlayPrepared* p) {
    if (!p) return;
    psx_dynlib_close(p->handle);
    psx_dynlib_file_close(p->fd);
    free(p);
}

int ovl_unit_admitted(const char* path) {
    char unit[OVL_PATH_MAX];
    unit_line(path, unit, sizeof unit);
    for (int32_t i = 0; i < s_ol.admit_n; i++)
        if (!strcasecmp(s_ol.admit_list[i], unit)) return 1;
    return 0;
}

static void observe(char kind, const char* path) {
    if (!s_ol.observer) return;
    char unit[OVL_PATH_MAX];
    unit_line(path, unit, sizeof unit);
    s_ol.observer(kind, unit);
}

/* A netplay session replaying frames must see the code it saw the first time. */
static int resimulating(void) {
    const PsxDynamicHostServices* h = psx_dynamic_host_services();
    return h->netplay_resimulating && h->netplay_resimulating();
}

/* The host span kinds of a commit as a whole and of the library load in it. */
enum { SPAN_COMMIT = 3, SPAN_LIBRARY_LOAD = 5 };

static int commit_published_impl(OverlayPrepared* p, int unit_load) {
    PsxDynlib* handle = p->handle;
    int fd = p->fd;
    char path[OVL_PATH_MAX], real[OVL_PATH_MAX];
    memcpy(path, p->path, sizeof path);
    free(p);
    int r = 0;
    if (!s_ol.active || !path[0] || s_ol.load_freeze || (s_ol.session_gate & 1u) || resimulating() ||
        !canonical_shard_path(path, real, sizeof real, 1)) {
        r = 0;
    } else if (ovl_path_loaded(real)) {
        r = s_ol.admission ? -2 : 0;
    } else if (!s_ol.admission || (unit_load && ovl_unit_admitted(real))) {
        const PsxDynamicHostServices* h = psx_dynamic_host_services();
        uint64_t t = h->host_span_begin ? h->host_span_begin() : 0;
        r = load_one_dll_impl(real, handle, fd);
        if (h->host_span_end) h->host_span_end(SPAN_LIBRARY_LOAD, t, r);
        psx_dynlib_file_close(fd);
        if (r > 0) observe('L', real);
        return r;
    } else {
        r = -2;
    }
    psx_dynlib_close(handle);
    psx_dynlib_file_close(fd);
    return r;
}

/* Every call is timed, one given nothing (a failed preparation) too. */
static int commit_published(OverlayPrepared* p, int unit_load) {
    const PsxDynamicHostServices* h = psx_dynamic_host_services();
    uint64_t t = h->host_span_begin ? h->host_span_begin() : 0;
    const int r = p ? commit_published_impl(p, unit_load) : 0;
    if (h->host_span_end) h->host_span_end(SPAN_COMMIT, t, r);
    return r;
}

int overlay_loader_commit_published(OverlayPrepared* prepared) { return commit_published(prepared, 0); }

static void rescan(void) {
    if (!s_ol.active || s_ol.load_freeze || (s_ol.session_gate & 1u) || resimulating()) return;
    if (s_ol.admission && !s_ol.admit_rescan) return;
    const PsxDynamicHostServices* h = psx_dynamic_host_services();
    uint64_t t = h->host_span_begin ? h->host_span_begin() : 0;
    /* New entries are told by their mark, not by their place: a stale
     * library the scan drops hands its slot to the last entry. */
    for (int32_t i = 0; i < s_ol.cache_n; i++) s_ol.cache[i].fresh = 0;
    scan_cache_dir();
    for (int32_t i = 0; i < s_ol.cache_n; i++)
        if (s_ol.cache[i].fresh) observe('I', s_ol.cache[i].path);
    if (s_ol.observer) s_ol.observer('R', NULL);
    load_bios_resident_shards();
    s_ol.nchecked = 0;
    ovl_loader_gen_advance();
    if (h->host_span_end) h->host_span_end(4, t, s_ol.cache_n);
}

void overlay_loader_rescan(void) { rescan(); }

void overlay_loader_admit_rescan(void) {
    s_ol.admit_rescan = 1;
    rescan();
    s_ol.admit_rescan = 0;
}

void overlay_loader_check_cache(void) {}

/* ------------------------------------------------------- session control */

int overlay_loader_session_interpreted_sealed(void) { return (int)(atomic_load(gate()) & 1u); }

int overlay_loader_session_can_seal_interpreted(void) {
    return !s_ol.dispatch_seen && s_ol.dispatch_depth == 0 && atomic_load(gate()) == 0;
}

int overlay_loader_session_set_interpreted(int on) {
    unsigned expected;
    if (on) {
        if (atomic_load(gate()) & 1u) return 1;
        if (s_ol.dispatch_seen || s_ol.dispatch_depth > 0) return 0;
        expected = 0;
        return atomic_compare_exchange_strong(gate(), &expected, 1u);
    }
    if (s_ol.dispatch_depth > 0) return 0;
    if (atomic_load(gate()) == 0) return 1;
    expected = 1;
    if (!atomic_compare_exchange_strong(gate(), &expected, 0u)) return 0;
    s_ol.dispatch_seen = 0;
    return 1;
}

void overlay_loader_set_load_freeze(int on) { s_ol.load_freeze = on ? 1 : 0; }
int overlay_loader_load_frozen(void) { return s_ol.load_freeze; }

/* ------------------------------------------------------------- admission */

void overlay_loader_admit_begin(void) {
    overlay_loader_admit_end();
    s_ol.admission = 1;
}

void overlay_loader_admit_end(void) {
    for (int32_t i = 0; i < s_ol.admit_n; i++) free(s_ol.admit_list[i]);
    free(s_ol.admit_list);
    s_ol.admit_list = NULL;
    s_ol.admit_n = s_ol.admit_cap = 0;
    s_ol.admission = 0;
}

int overlay_loader_admit(const char* unit) {
    char local[OVL_PATH_MAX];
    if (!s_ol.admission || !unit || !*unit || !overlay_loader_unit_local(unit, local, sizeof local)) return 0;
    for (int32_t i = 0; i < s_ol.admit_n; i++)
        if (!strcasecmp(s_ol.admit_list[i], local)) return 1;
    if (s_ol.admit_n == s_ol.admit_cap) {
        int32_t cap = s_ol.admit_cap ? s_ol.admit_cap * 2 : 256;
        char** grown = realloc(s_ol.admit_list, (size_t)cap * sizeof *grown);
        if (!grown) return 0;
        s_ol.admit_list = grown;
        s_ol.admit_cap = cap;
    }
    char* copy = strdup(local);
    if (!copy) return 0;
    s_ol.admit_list[s_ol.admit_n++] = copy;
    return 1;
}

/* The unit's file: root/game/unit, for a unit that names a file inside the
 * game's folder of the cache. */
static int unit_path(const char* unit, char* local, size_t lsize, char* path, size_t psize) {
    if (!s_ol.active || !unit || !*unit || strstr(unit, "..") || unit[0] == '/' || unit[0] == '\\') return 0;
    if (!overlay_loader_unit_local(unit, local, lsize)) return 0;
    int w = snprintf(path, psize, "%s/%s/%s", s_ol.cache_root, s_ol.game_id, local);
    return w > 0 && (size_t)w < psize;
}

static int unit_loaded(const char* local) {
    char u[OVL_PATH_MAX];
    for (int32_t i = 0; i < s_ol.nloaded_paths; i++) {
        unit_line(s_ol.loaded_paths[i], u, sizeof u);
        if (!strcasecmp(u, local)) return 1;
    }
    return 0;
}

int overlay_loader_unit_present(const char* unit) {
    char local[OVL_PATH_MAX], path[OVL_NAME_MAX];
    if (!unit_path(unit, local, sizeof local, path, sizeof path)) return 0;
    if (unit_loaded(local)) return 1;
    FILE* f = psx_file_open_read(path, NULL, 0);
    if (!f) return 0;
    fclose(f);
    return 1;
}

int overlay_loader_load_unit(const char* unit) {
    if (s_ol.load_freeze || (s_ol.session_gate & 1u) || resimulating()) return -1;
    char local[OVL_PATH_MAX], path[OVL_NAME_MAX];
    if (!overlay_loader_unit_present(unit) || !unit_path(unit, local, sizeof local, path, sizeof path)) return 0;
    if (unit_loaded(local)) return 1;
    OverlayPrepared* p = overlay_loader_prepare_published(path);
    if (!p) return -1;
    return commit_published(p, 1) > 0 ? 1 : -1;
}

void overlay_loader_set_code_observer(OverlayCodeObserver observer) { s_ol.observer = observer; }

char* overlay_loader_code_set_lines(int* count) {
    if (count) *count = 0;
    if (!s_ol.active) return NULL;
    size_t cap = 1, used = 0;
    int n = 0;
    char** units = ovl_calloc((size_t)(s_ol.cache_n + s_ol.nloaded_paths) + 1, sizeof *units);
    if (!units) return NULL;
    char u[OVL_PATH_MAX];
    int short_of_memory = 0;
    for (int32_t i = 0; i < s_ol.cache_n + s_ol.nloaded_paths && !short_of_memory; i++) {
        const char* path = i < s_ol.cache_n ? s_ol.cache[i].path : s_ol.loaded_paths[i - s_ol.cache_n];
        unit_line(path, u, sizeof u);
        int dup = 0;
        for (int k = 0; k < n && !dup && i >= s_ol.cache_n; k++) dup = !strcasecmp(units[k], u);
        if (dup) continue;
        const size_t len = strlen(u) + 1;
        /* A listing missing a unit would pass for the whole set. */
        if (!(units[n] = ovl_calloc(len, 1))) {
            short_of_memory = 1;
            break;
        }
        memcpy(units[n], u, len);
        cap += len;
        n++;
    }
    char* text = short_of_memory ? NULL : ovl_calloc(cap, 1);
    if (text) {
        for (int k = 0; k < n; k++) used += (size_t)sprintf(text + used, "%s\n", units[k]);
        text[used] = '\0';
        if (count) *count = n;
    }
    for (int k = 0; k < n; k++) free(units[k]);
    free(units);
    return text;
}

void overlay_publish_reset(void) {}

/* ------------------------------------------------------- compiler back end */

static int backend_of(const char* name) {
    if (!name) return OVERLAY_BACKEND_AUTO;
    if (!strcmp(name, "gcc")) return OVERLAY_BACKEND_GCC;
    if (!strcmp(name, "tcc")) return OVERLAY_BACKEND_TCC;
    if (!strcmp(name, "auto-no-gcc")) return OVERLAY_BACKEND_AUTO_NO_GCC;
    return OVERLAY_BACKEND_AUTO;
}

int overlay_backend_resolve(const char* requested, int gcc_present) {
    int code = backend_of(requested);
    const char* env = psx_switch(PSX_SW_OVERLAY_BACKEND);
    if (env && *env && (backend_of(env) != OVERLAY_BACKEND_AUTO || !strcmp(env, "auto"))) code = backend_of(env);
    int effective = code == OVERLAY_BACKEND_GCC                                   ? OVERLAY_BACKEND_GCC
                    : code == OVERLAY_BACKEND_AUTO && gcc_present                 ? OVERLAY_BACKEND_GCC
                                                                                  : OVERLAY_BACKEND_TCC;
    s_ol.backend_active = effective;
    return effective;
}

const char* overlay_backend_name(int code) {
    switch (code) {
    case OVERLAY_BACKEND_GCC: return "gcc";
    case OVERLAY_BACKEND_TCC: return "tcc";
    case OVERLAY_BACKEND_AUTO_NO_GCC: return "auto-no-gcc";
    default: return "auto";
    }
}

int overlay_backend_active(void) { return s_ol.backend_active; }
