/* The overlay shard cache: where shard libraries and their manifests live
 * (root/game/tier/arch/cg-tag[/seg-...]), how their names are formed and
 * checked, the scan of the tree into the cache index with its ABI
 * preflight, and the path helpers of the loader. The loader finds libraries
 * only through the index; it never lists folders during dispatch. */
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "platform/files.h"
#include "runtime/core/switches.h"
#include "runtime/dynamic/overlay_internal.h"

static const char* const TIER_NAME[3] = {"", "tcc", "gcc"};
static const char* const SEG_FOLDER[3] = {"", "seg-kuseg", "seg-kseg1"};

void loader_log(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(s_ol.last_msg, sizeof s_ol.last_msg, fmt, ap);
    va_end(ap);
}

const char* overlay_loader_last_msg(void) { return s_ol.last_msg; }
const char* overlay_loader_arch_abi(void) { return PSX_DYNLIB_ARCH_TAG; }
uint32_t overlay_loader_codegen_hash(void) { return PSX_OVERLAY_CODEGEN_HASH; }

void overlay_loader_cg_tag(char* out, size_t size) {
    if (!out || !size) return;
    snprintf(out, size, "cg%d_%08x_gc%08x_f%u", 19, PSX_OVERLAY_CODEGEN_HASH, s_ol.config_hash, 4u);
}

/* ---------------------------------------------------------------- names */

static int all_hex(const char* s, int n) {
    for (int i = 0; i < n; i++) {
        char c = s[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return 0;
    }
    return 1;
}

static uint32_t hex8(const char* s) {
    uint32_t v = 0;
    for (int i = 0; i < 8; i++) {
        char c = s[i];
        v = v << 4 | (uint32_t)(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
    }
    return v;
}

int ovl_export_entry(const char* name, uint32_t* entry) {
    if (!name || strncmp(name, "func_", 5) != 0 || strlen(name) != 13 || !all_hex(name + 5, 8)) return 0;
    const uint32_t a = hex8(name + 5);
    if (a == 0) return 0;
    if (entry) *entry = a;
    return 1;
}

int psx_overlay_cache_name_parse(const char* name, uint32_t* region, uint32_t* tag) {
    if (!name) return 0;
    const size_t ext = sizeof PSX_DYNLIB_EXTENSION - 1, n = strlen(name);
    if (n != 17 + ext && n != 26 + ext) return 0;
    if (name[8] != '_' || !all_hex(name, 8) || !all_hex(name + 9, 8)) return 0;
    if (n == 26 + ext && (name[17] != '_' || !all_hex(name + 18, 8))) return 0;
    if (strcmp(name + n - ext, PSX_DYNLIB_EXTENSION) != 0) return 0;
    if (region) *region = hex8(name);
    if (tag) *tag = hex8(name + 9);
    return 1;
}

const char* ovl_file_name(const char* path) {
    const char* s = path;
    for (const char* p = path; *p; p++)
        if (*p == '/' || *p == '\\') s = p + 1;
    return s;
}

int ovl_manifest_path(const char* lib_path, char* out, int size) {
    const size_t ext = sizeof PSX_DYNLIB_EXTENSION - 1, n = strlen(lib_path);
    if (n < ext || strcmp(lib_path + n - ext, PSX_DYNLIB_EXTENSION) != 0) return 0;
    int w = snprintf(out, (size_t)size, "%.*s.ranges", (int)(n - ext), lib_path);
    return w > 0 && w < size;
}

/* ---------------------------------------------------------------- paths */

int overlay_path_canonicalize(const char* path, char* out, size_t size) {
    if (!path || !out || size < 2) return 0;
    return psx_path_canonical(path, out, size);
}

int overlay_path_canonicalize_handle(int fd, char* out, size_t size) {
    if (fd < 0 || !out || size < 2) return 0;
    return psx_fd_canonical(fd, out, size);
}

static int is_sep(char c) { return c == '/' || c == '\\'; }
static int lower(int c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

/* Whole paths are compared as this platform names files: letter case
 * counts, so a root check cannot be passed by a folder that only differs in
 * case. Component names of the cache layout are matched in any case. */
int cache_path_equal(const char* a, const char* b) {
    if (!a || !b) return 0;
    for (; *a && *b; a++, b++) {
        if (is_sep(*a) && is_sep(*b)) continue;
        if (*a != *b) return 0;
    }
    return *a == *b;
}

int cache_path_has_root(const char* path, const char* root) {
    if (!path || !root) return 0;
    size_t n = strlen(root);
    while (n > 0 && is_sep(root[n - 1])) n--;
    for (size_t i = 0; i < n; i++) {
        if (is_sep(path[i]) && is_sep(root[i])) continue;
        if (path[i] != root[i]) return 0;
    }
    return is_sep(path[n]);
}

int path_component_eq(const char* path, const char* name) {
    if (!path || !name) return 0;
    size_t nl = strlen(name);
    const char* p = path;
    while (*p) {
        while (is_sep(*p)) p++;
        const char* s = p;
        while (*p && !is_sep(*p)) p++;
        if ((size_t)(p - s) == nl) {
            size_t i = 0;
            while (i < nl && lower((unsigned char)s[i]) == lower((unsigned char)name[i])) i++;
            if (i == nl) return 1;
        }
    }
    return 0;
}

static int ieq_n(const char* a, const char* b, size_t n) {
    for (size_t i = 0; i < n; i++)
        if (lower((unsigned char)a[i]) != lower((unsigned char)b[i])) return 0;
    return 1;
}

uint32_t cache_seg_from_path(const char* path) {
    if (!path) return SEG_KSEG0;
    const char* name = ovl_file_name(path);
    if (name == path) return SEG_KSEG0;
    const char* end = name - 1; /* the separator before the file name */
    const char* s = end;
    while (s > path && !is_sep(s[-1])) s--;
    size_t n = (size_t)(end - s);
    if (n == 9 && ieq_n(s, "seg-kuseg", 9)) return SEG_KUSEG;
    if (n == 9 && ieq_n(s, "seg-kseg1", 9)) return SEG_KSEG1;
    return SEG_KSEG0;
}

void unit_line(const char* path, char* out, int size) {
    if (!out || size <= 0) return;
    const char* from = path;
    size_t gl = strlen(s_ol.game_id);
    if (gl) {
        for (const char* p = path; *p; p++) {
            if (is_sep(*p) && !strncmp(p + 1, s_ol.game_id, gl) && is_sep(p[1 + gl])) from = p + 2 + gl;
        }
    }
    int cap = size - 1 < OVL_PATH_MAX - 1 ? size - 1 : OVL_PATH_MAX - 1, i = 0;
    for (; from[i] && i < cap; i++) out[i] = from[i] == '\\' ? '/' : from[i];
    out[i] = '\0';
}

int overlay_loader_unit_local(const char* unit, char* out, size_t size) {
    if (!unit || !out || size == 0) return 0;
    const char* a = unit;
    while (*a && *a != '/') a++;
    const char *comp2 = *a ? a + 1 : NULL, *b = comp2;
    while (b && *b && *b != '/') b++;
    size_t l2 = comp2 ? (size_t)(b - comp2) : 0;
    int foreign = comp2 && l2 > 4 &&
                  (!strncmp(comp2, "win-", 4) || (l2 >= 7 && (!strncmp(comp2, "linux-", 6) || !strncmp(comp2, "macos-", 6))));
    size_t n = strlen(unit), ext = 0;
    if (n > 4 && !strcmp(unit + n - 4, ".dll")) ext = 4;
    else if (n > 3 && !strcmp(unit + n - 3, ".so")) ext = 3;
    int w;
    if (foreign && ext) {
        /* With the extension inside the second component there is no rest. */
        const size_t done = (size_t)(b - unit), rest = n - ext > done ? n - ext - done : 0;
        w = snprintf(out, size, "%.*s/%s%.*s%s", (int)(a - unit), unit, PSX_DYNLIB_ARCH_TAG, (int)rest, b,
                     PSX_DYNLIB_EXTENSION);
    } else {
        w = snprintf(out, size, "%s", unit);
    }
    return w >= 0 && (size_t)w < size;
}

int ovl_cache_find(const char* path) {
    for (int32_t i = 0; i < s_ol.cache_n; i++)
        if (cache_path_equal(s_ol.cache[i].path, path)) return i;
    return -1;
}

int ovl_path_loaded(const char* path) {
    for (int32_t i = 0; i < s_ol.nloaded_paths; i++)
        if (cache_path_equal(s_ol.loaded_paths[i], path)) return 1;
    return 0;
}

int ovl_cache_entry_loaded(int32_t ci) {
    OvlCacheEntry* ce = &s_ol.cache[ci];
    if (ce->loaded_chk_count != s_ol.nloaded_paths) {
        ce->loaded_flag = ovl_path_loaded(ce->path);
        ce->loaded_chk_count = s_ol.nloaded_paths;
    }
    return ce->loaded_flag;
}

/* --------------------------------------------------- opening a shard file */

static int canonical_root(void) {
    if (!s_ol.canonical_root_done) {
        if (!overlay_path_canonicalize(s_ol.cache_root, s_ol.canonical_root, sizeof s_ol.canonical_root)) return 0;
        s_ol.canonical_root_done = 1;
    }
    return 1;
}

int ovl_open_shard_file(const char* path) {
    PsxDynlibFileCheck why;
    int fd = psx_dynlib_open_file(path, &why);
    if (fd < 0) {
        loader_log("unsafe shard file %s: it %s -- DLL left to interpreter", path, psx_dynlib_file_check_text(why));
        return -1;
    }
    char real[OVL_PATH_MAX];
    if (!canonical_root() || !overlay_path_canonicalize_handle(fd, real, sizeof real) ||
        !cache_path_has_root(real, s_ol.canonical_root)) {
        loader_log("unsafe shard file %s: it lies outside the cache folder -- DLL left to interpreter", path);
        psx_dynlib_file_close(fd);
        return -1;
    }
    return fd;
}

/* ------------------------------------------------------------- scanning */

typedef struct ScanCtx {
    const char* folder;
    int tier;
    uint32_t segment;
    int full;
} ScanCtx;

static int read_resident_marker(const char* lib_path) {
    char mpath[OVL_NAME_MAX];
    const size_t ext = sizeof PSX_DYNLIB_EXTENSION - 1, n = strlen(lib_path);
    if (n < ext) return 0;
    snprintf(mpath, sizeof mpath, "%.*s.resident", (int)(n - ext), lib_path);
    FILE* f = psx_file_open_read(mpath, NULL, 0);
    if (!f) return 0;
    char buf[256];
    size_t got = fread(buf, 1, 255, f);
    fclose(f);
    buf[got] = '\0';
    for (size_t i = 0; i < got; i++)
        if (buf[i] == '\0') buf[i] = ' ';
    return strstr(buf, "tamarind bios resident shard v1") != NULL;
}

static int scan_entry(void* user, const char* name, uint64_t mtime, int is_folder) {
    ScanCtx* sc = user;
    uint32_t region, tag;
    if (is_folder || !psx_overlay_cache_name_parse(name, &region, &tag)) return 0;
    if (s_ol.cache_n >= CACHE_IDX_CAP) {
        if (!sc->full)
            loader_log("*** CACHE INDEX FULL (%d): further DLLs in %s are being IGNORED \xE2\x80\x94 their regions will "
                       "run interpreted. Raise CACHE_IDX_CAP.",
                       CACHE_IDX_CAP, sc->folder);
        sc->full = 1;
        return 1;
    }
    char path[OVL_PATH_MAX];
    snprintf(path, sizeof path, "%s/%s", sc->folder, name);
    if (ovl_cache_find(path) >= 0) return 0;
    OvlCacheEntry* ce = &s_ol.cache[s_ol.cache_n++];
    memset(ce, 0, sizeof *ce);
    ce->region = region;
    ce->tag = tag;
    ce->segment = sc->segment;
    ce->mtime = mtime;
    ce->tier = (uint8_t)sc->tier;
    ce->loaded_chk_count = -1;
    ce->fresh = 1;
    snprintf(ce->path, sizeof ce->path, "%s", path);
    ce->resident = read_resident_marker(path);
    return 0;
}

static void cache_remove(int32_t ci) {
    s_ol.cache[ci] = s_ol.cache[--s_ol.cache_n];
    s_ol.warm[ci] = s_ol.warm[s_ol.cache_n];
    memset(&s_ol.warm[s_ol.cache_n], 0, sizeof s_ol.warm[0]);
}

/* Loads each library of the folder once to ask its ABI value, unless the
 * folder's marker says that was done. A library is loaded here only after
 * its file and its manifest passed their checks. */
static void abi_preflight_sweep(const char* folder) {
    char marker[OVL_NAME_MAX];
    snprintf(marker, sizeof marker, "%s/.abi_%08x.ok", folder, PSX_OVERLAY_ABI);
    if (psx_path_exists(marker)) return;
    int rejected = 0, kept = 0, unchecked = 0;
    for (int32_t ci = 0; ci < s_ol.cache_n;) {
        OvlCacheEntry* ce = &s_ol.cache[ci];
        const char* name = ovl_file_name(ce->path);
        size_t fl = (size_t)(name - ce->path);
        if (fl == 0 || fl - 1 != strlen(folder) || strncmp(ce->path, folder, fl - 1) != 0) {
            ci++;
            continue;
        }
        char mpath[OVL_NAME_MAX];
        int n = 0;
        uint32_t seg = SEG_KSEG0;
        OvlManEntry* man = ovl_manifest_path(ce->path, mpath, sizeof mpath)
                               ? parse_manifest(mpath, &n, NULL, NULL, NULL, &seg)
                               : NULL;
        free(man);
        int fd = (man && seg == ce->segment) ? ovl_open_shard_file(ce->path) : -1;
        if (fd < 0) {
            unchecked++;
            ci++;
            continue;
        }
        uint32_t abi = 0;
        PsxDynlib* lib = psx_dynlib_load_fd(fd);
        psx_dynlib_file_close(fd);
        if (lib) {
            uint32_t (*fn)(void) = (uint32_t (*)(void))psx_dynlib_symbol(lib, "overlay_abi");
            if (fn) abi = fn();
            psx_dynlib_close(lib);
        }
        if (abi == PSX_OVERLAY_ABI) {
            kept++;
            ci++;
        } else {
            rejected++;
            cache_remove(ci);
        }
    }
    if (rejected) {
        loader_log("abi preflight: rejected %d stale DLL(s), kept %d in %s", rejected, kept, folder);
    } else if (!unchecked) {
        psx_file_create_empty(marker);
    }
}

static void scan_one_cache_dir(const char* folder, int tier, uint32_t segment) {
    char pattern[16];
    snprintf(pattern, sizeof pattern, "*_*%s", PSX_DYNLIB_EXTENSION);
    ScanCtx sc = {folder, tier, segment, 0};
    if (psx_folder_list(folder, pattern, scan_entry, &sc) < 0) return;
    abi_preflight_sweep(folder);
}

typedef struct MismatchCtx {
    const char* tier_dir;
    const char* tier;
    const char* own;
} MismatchCtx;

static int count_entry(void* user, const char* name, uint64_t mtime, int is_folder) {
    (void)mtime;
    (void)name;
    if (!is_folder) (*(int*)user)++;
    return 0;
}

static int mismatch_entry(void* user, const char* name, uint64_t mtime, int is_folder) {
    (void)mtime;
    MismatchCtx* m = user;
    if (!is_folder || !strcmp(name, m->own)) return 0;
    char folder[OVL_FOLDER_MAX], pattern[16];
    snprintf(folder, sizeof folder, "%s/%s", m->tier_dir, name);
    snprintf(pattern, sizeof pattern, "*_*%s", PSX_DYNLIB_EXTENSION);
    int libs = 0;
    psx_folder_list(folder, pattern, count_entry, &libs);
    if (libs > 0)
        loader_log("*** OVERLAY CACHE HASH MISMATCH: this build reads %s/%s but shards exist under %s/%s. The "
                   "autocompile is writing to a DIFFERENT codegen/config hash than this runtime reads -> ALL overlays "
                   "run INTERPRETED (slow). Fix overlay_autocompile_cmd's --recompiler/--runtime-include to match "
                   "THIS build's framework.",
                   m->tier, m->own, m->tier, name);
    return 0;
}

void scan_cache_dir(void) {
    if (!s_ol.cache) return;
    char cg[64];
    overlay_loader_cg_tag(cg, sizeof cg);
    for (int tier = 2; tier >= 1; tier--) {
        char base[OVL_FOLDER_MAX];
        snprintf(base, sizeof base, "%s/%s/%s/%s/%s", s_ol.cache_root, s_ol.game_id, TIER_NAME[tier],
                 PSX_DYNLIB_ARCH_TAG, cg);
        static const uint32_t segs[3] = {SEG_KSEG0, SEG_KUSEG, SEG_KSEG1};
        for (int f = 0; f < 3; f++) {
            char folder[OVL_FOLDER_MAX];
            int w = snprintf(folder, sizeof folder, "%s%s%s", base, f ? "/" : "", SEG_FOLDER[f]);
            if (w > 0 && (size_t)w < sizeof folder) scan_one_cache_dir(folder, tier, segs[f]);
        }
    }
    for (int32_t i = 0; i < s_ol.cache_n; i++) s_ol.cache[i].resident = read_resident_marker(s_ol.cache[i].path);
    rebuild_lazy_manifest_index();
    if (s_ol.cache_n == 0) {
        for (int tier = 2; tier >= 1; tier--) {
            char tier_dir[OVL_FOLDER_MAX];
            snprintf(tier_dir, sizeof tier_dir, "%s/%s/%s/%s", s_ol.cache_root, s_ol.game_id, TIER_NAME[tier],
                     PSX_DYNLIB_ARCH_TAG);
            MismatchCtx m = {tier_dir, TIER_NAME[tier], cg};
            psx_folder_list(tier_dir, "cg*", mismatch_entry, &m);
        }
    }
    const char* inv = psx_switch(PSX_SW_OVERLAY_CACHE_INVENTORY);
    if (inv && *inv && strcmp(inv, "0") != 0) {
        fprintf(stderr, "overlay cache scan: %d shared library file(s) indexed [arch=%s]\n", s_ol.cache_n,
                PSX_DYNLIB_ARCH_TAG);
        for (int32_t i = 0; i < s_ol.cache_n; i++)
            fprintf(stderr, "  [%d] %s (region=0x%08X, functions=%d%s)\n", i, ovl_file_name(s_ol.cache[i].path),
                    s_ol.cache[i].region, s_ol.cache[i].indexed, s_ol.cache[i].resident ? ", BIOS-resident" : "");
        fflush(stderr);
    }
}

int overlay_loader_has_cached_crc(uint32_t region, uint32_t tag) {
    for (int32_t ci = 0; ci < s_ol.cache_n; ci++) {
        OvlCacheEntry* ce = &s_ol.cache[ci];
        if (ce->region != region || ce->tag != tag || !ce->man_ok || ce->load_failed) continue;
        if (ce->indexed != ce->man_entries || ce->indexed == 0) continue;
        int all = 1;
        for (int32_t row = s_ol.lazy_bundle_head[ci]; row >= 0 && all; row = s_ol.lazy[row].next_lib)
            all = lazy_man_matches(row);
        if (all) return 1;
    }
    return 0;
}
