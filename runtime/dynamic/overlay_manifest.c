/* Shard manifests (".ranges" beside each library): the guest functions a
 * library implements, the RAM ranges each was compiled from and their CRC;
 * matching an entry against RAM; and the lazy manifest index over every
 * manifest of the cache, by entry address and by RAM page, from which a
 * dispatch miss finds the library to load. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "psx_memory.h"
#include "runtime/disc/digest.h"
#include "runtime/dynamic/overlay_internal.h"
#include "runtime/validity/dirty_ram.h"
#include "platform/files.h"

enum { MAN_LINE_MAX = 128 };
static const char HEADER[] = "# tamarind overlay provenance ";

uint32_t ovl_entry_hash(uint32_t address) { return (address * 0x9E3779B1u) & 0xFFFFu; }

void ovl_exact_bit_set(uint32_t address) {
    if ((address & 0x1F800003u) != 0 || !s_ol.exact_bitmap) return;
    uint32_t w = (address & 0x7FFFFFu) >> 2;
    s_ol.exact_bitmap[w >> 3] |= (uint8_t)(1u << (w & 7));
}

int overlay_loader_is_candidate(uint32_t address) {
    if (!s_ol.active || (address & 0x1F800003u) != 0 || !s_ol.exact_bitmap) return 0;
    uint32_t w = (address & 0x7FFFFFu) >> 2;
    return (s_ol.exact_bitmap[w >> 3] >> (w & 7)) & 1u;
}

int overlay_loader_lazy_manifest_count(void) { return s_ol.lazy_n; }
int overlay_loader_lazy_manifest_overflow(void) { return s_ol.lazy_overflow; }

/* ------------------------------------------------------------- parsing */

static int is_ws(int c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r'; }

static int hex_digit(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

/* After optional whitespace, 1 to limit hexadecimal digits ended by
 * whitespace or the end of the line. */
static int manifest_hex_field(const char** cursor, int limit, uint64_t* out) {
    const char* p = *cursor;
    while (is_ws(*p)) p++;
    uint64_t v = 0;
    int n = 0, d;
    while ((d = hex_digit(*p)) >= 0) {
        if (++n > limit) return 0;
        v = v << 4 | (uint64_t)d;
        p++;
    }
    if (n == 0 || (*p && !is_ws(*p))) return 0;
    *out = v;
    *cursor = p;
    return 1;
}

static int rest_is_blank(const char* p) {
    while (is_ws(*p)) p++;
    return *p == '\0';
}

static int segment_ok(uint32_t s) { return s == SEG_KUSEG || s == SEG_KSEG0 || s == SEG_KSEG1; }

typedef struct ParseState {
    OvlManEntry* e;
    int n, cap;
    uint32_t segment;
    int seen_s, seen_f, seen_p;
    uint64_t pair;
    int kind, headers;
} ParseState;

/* One line without its end; 0 when it makes the manifest malformed. */
static int parse_line(ParseState* st, const char* line) {
    if (strncmp(line, HEADER, sizeof HEADER - 1) == 0) {
        const char* rest = line + sizeof HEADER - 1;
        if (++st->headers > 1) st->kind = -1;
        else if (!strcmp(rest, "hosted-v1")) st->kind = 1;
        else if (!strcmp(rest, "orphan-v1")) st->kind = 2;
        else st->kind = -1;
        return 1;
    }
    const char* p = line;
    while (is_ws(*p)) p++;
    if (*p == '#' || *p == '\0') return 1;
    char letter = *p++;
    if (*p && !is_ws(*p)) return 1; /* not a record line */
    uint64_t a, b;
    switch (letter) {
    case 'S':
        if (st->seen_s || st->seen_f || !manifest_hex_field(&p, 8, &a) || !rest_is_blank(p)) return 0;
        if (((uint32_t)a & 0x1FFFFFFFu) != 0 || !segment_ok((uint32_t)a)) return 0;
        st->seen_s = 1;
        st->segment = (uint32_t)a;
        return 1;
    case 'P':
        if (st->seen_p || !manifest_hex_field(&p, 16, &a) || !rest_is_blank(p)) return 0;
        st->seen_p = 1;
        st->pair = a;
        return 1;
    case 'F':
        if (!manifest_hex_field(&p, 8, &a) || !manifest_hex_field(&p, 8, &b) || !rest_is_blank(p)) return 0;
        if (((uint32_t)a & 0xE0000000u) != st->segment) return 0;
        if (st->n == st->cap) {
            int cap = st->cap ? st->cap * 2 : 1024;
            OvlManEntry* grown = realloc(st->e, (size_t)cap * sizeof *grown);
            if (!grown) return 0;
            st->e = grown;
            st->cap = cap;
        }
        memset(&st->e[st->n], 0, sizeof st->e[st->n]);
        st->e[st->n].entry = (uint32_t)a;
        st->e[st->n].crc = (uint32_t)b;
        st->e[st->n].present = 1;
        st->n++;
        st->seen_f = 1;
        return 1;
    case 'R': {
        if (!manifest_hex_field(&p, 8, &a) || !manifest_hex_field(&p, 8, &b) || !rest_is_blank(p)) return 0;
        if (st->n == 0) return 1;
        OvlManEntry* e = &st->e[st->n - 1];
        if (e->nranges >= MAN_RANGES || b == 0) return 0;
        e->start[e->nranges] = (uint32_t)a;
        e->len[e->nranges] = (uint32_t)b;
        e->nranges++;
        return 1;
    }
    default:
        return 1;
    }
}

/* Per thread: the publisher's thread parses manifests while the emulation
 * thread scans the cache. */
static _Thread_local uint64_t s_duplicate_steps;

uint64_t ovl_manifest_duplicate_steps_for_test(void) { return s_duplicate_steps; }

static int u32_order(const void* a, const void* b) {
    s_duplicate_steps++;
    const uint32_t x = *(const uint32_t*)a, y = *(const uint32_t*)b;
    return x < y ? -1 : x > y;
}

/* No two entries share a physical entry address. Sorted, so that a large
 * manifest costs n log n steps at each scan, not n squared (200,000 entries
 * took seconds). A copy that cannot be made rejects the manifest, as a full
 * entry array does. */
static int entry_addresses_distinct(const OvlManEntry* e, int n) {
    s_duplicate_steps = 0;
    if (n < 2) return 1;
    uint32_t* phys = malloc((size_t)n * sizeof *phys);
    if (!phys) return 0;
    for (int i = 0; i < n; i++) phys[i] = e[i].entry & 0x1FFFFFFFu;
    qsort(phys, (size_t)n, sizeof *phys, u32_order);
    int distinct = 1;
    for (int i = 1; i < n && distinct; i++) {
        s_duplicate_steps++;
        distinct = phys[i] != phys[i - 1];
    }
    free(phys);
    return distinct;
}

/* The checks every entry of an accepted manifest passes. */
static int entries_set_ok(const OvlManEntry* e, int n) {
    for (int i = 0; i < n; i++) {
        if (e[i].nranges < 1) return 0;
        uint32_t phys = e[i].entry & 0x1FFFFFFFu;
        int inside = 0;
        for (int r = 0; r < e[i].nranges; r++) {
            uint32_t s = e[i].start[r];
            if (s & 0x1F800000u) return 0;
            uint64_t sp = s & 0x1FFFFFFFu;
            if (sp + e[i].len[r] > 0x800000u) return 0;
            if (phys >= sp && phys < sp + e[i].len[r]) inside = 1;
        }
        if (!inside) return 0;
    }
    return entry_addresses_distinct(e, n);
}

typedef int (*ByteSource)(void* src); /* the next byte, or EOF */

static int file_byte(void* src) { return fgetc((FILE*)src); }

typedef struct Bytes {
    const uint8_t* p;
    size_t left;
} Bytes;

static int buffer_byte(void* src) {
    Bytes* b = src;
    if (b->left == 0) return EOF;
    b->left--;
    return *b->p++;
}

static OvlManEntry* parse_source(ByteSource next, void* src, int* out_count, uint64_t* out_pair_id, int* out_has_pair,
                                 int* out_kind, uint32_t* out_segment) {
    ParseState st = {.segment = SEG_KSEG0};
    char line[MAN_LINE_MAX + 2];
    int len = 0, ok = 1, c, cr = 0;
    while (ok && (c = next(src)) != EOF) {
        if (c == 0 || c >= 0x80) {
            ok = 0;
        } else if (c == '\n') {
            line[len] = '\0';
            ok = parse_line(&st, line);
            len = 0;
            cr = 0;
        } else {
            /* A CR is only part of a line when something follows it there. */
            if (cr) {
                if (len >= MAN_LINE_MAX) ok = 0;
                else line[len++] = '\r';
                cr = 0;
            }
            if (c == '\r') cr = 1;
            else if (len >= MAN_LINE_MAX) ok = 0;
            else line[len++] = (char)c;
        }
    }
    if (ok && (len > 0 || cr)) {
        /* No LF follows: a trailing CR is part of the last line and counts. */
        if (cr) {
            if (len >= MAN_LINE_MAX) ok = 0;
            else line[len++] = '\r';
        }
        line[len] = '\0';
        if (ok) ok = parse_line(&st, line);
    }
    if (out_kind) *out_kind = st.kind;
    if (out_segment) *out_segment = st.segment;
    if (out_has_pair) *out_has_pair = st.seen_p;
    if (out_pair_id) *out_pair_id = st.pair;
    if (!ok || st.n == 0 || !man_structurally_valid(&st.e[st.n - 1]) || !entries_set_ok(st.e, st.n)) {
        free(st.e);
        return NULL;
    }
    if (out_count) *out_count = st.n;
    return st.e;
}

static void clear_outputs(int* out_count, uint64_t* out_pair_id, int* out_has_pair, int* out_kind,
                          uint32_t* out_segment) {
    if (out_count) *out_count = 0;
    if (out_pair_id) *out_pair_id = 0;
    if (out_has_pair) *out_has_pair = 0;
    if (out_kind) *out_kind = 0;
    if (out_segment) *out_segment = SEG_KSEG0;
}

OvlManEntry* parse_manifest(const char* path, int* out_count, uint64_t* out_pair_id, int* out_has_pair,
                            int* out_kind, uint32_t* out_segment) {
    clear_outputs(out_count, out_pair_id, out_has_pair, out_kind, out_segment);
    FILE* f = path ? psx_file_open_read(path, NULL, 0) : NULL;
    if (!f) return NULL;
    OvlManEntry* e = parse_source(file_byte, f, out_count, out_pair_id, out_has_pair, out_kind, out_segment);
    fclose(f);
    return e;
}

OvlManEntry* parse_manifest_bytes(const uint8_t* data, size_t size, int* out_count, uint64_t* out_pair_id,
                                  int* out_has_pair, int* out_kind, uint32_t* out_segment) {
    clear_outputs(out_count, out_pair_id, out_has_pair, out_kind, out_segment);
    Bytes b = {data, data ? size : 0};
    return parse_source(buffer_byte, &b, out_count, out_pair_id, out_has_pair, out_kind, out_segment);
}

/* --------------------------------------------------------------- checks */

int man_structurally_valid(const OvlManEntry* e) {
    if (!e || !e->present || e->nranges < 1 || e->nranges > MAN_RANGES) return 0;
    if (!segment_ok(e->entry & 0xE0000000u) || (e->entry & 3u) || (e->entry & 0x1FFFFFFFu) >= 0x800000u) return 0;
    uint32_t phys = e->entry & 0x1FFFFFFFu;
    int inside = 0;
    for (int r = 0; r < e->nranges; r++) {
        uint32_t s = e->start[r], l = e->len[r];
        if (s < 0x80000000u || s > 0x807FFFFFu || (s & 3u) || (l & 3u) || l < 4) return 0;
        uint64_t sp = s & 0x1FFFFFFFu;
        if (sp + l > 0x800000u) return 0;
        for (int q = 0; q < r; q++) {
            uint64_t qs = e->start[q] & 0x1FFFFFFFu;
            if (sp < qs + e->len[q] && qs < sp + l) return 0;
        }
        if (phys >= sp && phys <= sp + l - 4) inside = 1;
    }
    return inside;
}

/* 1 branch or jump, 0 neither, -1 a form the rule refuses. */
static int branch_kind(uint32_t w) {
    uint32_t op = w >> 26, rt = (w >> 16) & 31, rs = (w >> 21) & 31;
    if (op == 0) return ((w & 0x3F) == 8 || (w & 0x3F) == 9) ? 1 : 0;
    if (op == 1) return (rt == 0 || rt == 1 || rt == 16 || rt == 17) ? 1 : -1;
    if (op >= 2 && op <= 7) return 1;
    if (op >= 20 && op <= 23) return -1;
    if (op >= 16 && op <= 19 && rs == 8) return -1;
    return 0;
}

static uint32_t ram_word_at(uint32_t phys) {
    uint32_t v;
    memcpy(&v, ram + (phys & g_psx_ram_mask & ~3u), 4);
    return v;
}

int ranges_delay_slots_hashed(const uint32_t* starts, const uint32_t* lengths, int count) {
    if (!starts || !lengths || count < 1 || count > MAN_RANGES) return 0;
    for (int r = 0; r < count; r++) {
        uint32_t s = starts[r], l = lengths[r];
        uint64_t sp = s & 0x1FFFFFFFu;
        if (l < 4 || (s & 3u) || (l & 3u) || (s & 0x1F800000u) || sp + l > g_psx_ram_size) return 0;
    }
    for (int r = 0; r < count; r++) {
        uint32_t sp = starts[r] & 0x1FFFFFFFu;
        for (uint32_t off = 0; off < lengths[r]; off += 4) {
            int k = branch_kind(ram_word_at(sp + off));
            if (k < 0) return 0;
            if (k == 0) continue;
            uint32_t slot = sp + off + 4;
            if (slot > 0x7FFFFCu) return 0;
            int covered = 0;
            for (int q = 0; q < count && !covered; q++) {
                uint32_t qs = starts[q] & 0x1FFFFFFFu;
                covered = slot >= qs && slot <= qs + lengths[q] - 4;
            }
            if (!covered || branch_kind(ram_word_at(slot)) != 0) return 0;
        }
    }
    return 1;
}

uint32_t ovl_ranges_crc(const uint32_t* starts, const uint32_t* lengths, int count, int* ok) {
    uint32_t crc = 0xFFFFFFFFu;
    *ok = 1;
    for (int r = 0; r < count; r++) {
        uint32_t sp = starts[r] & 0x1FFFFFFFu;
        if ((uint64_t)sp + lengths[r] > g_psx_ram_size) {
            *ok = 0;
            return 0;
        }
        crc = crc32_update(crc, ram + (sp & g_psx_ram_mask), lengths[r]);
    }
    return ~crc;
}

uint32_t ovl_ranges_gen_sum(const uint32_t* starts, const uint32_t* lengths, int count) {
    uint32_t sum = 0;
    for (int r = 0; r < count; r++) sum += overlay_watch_pagegen_sum(starts[r] & 0x1FFFFFFFu, lengths[r]);
    return sum;
}

int lazy_man_matches(int32_t row) {
    if (row < 0 || row >= s_ol.lazy_n) return 0;
    OvlLazyRow* z = &s_ol.lazy[row];
    if (!man_structurally_valid(&z->e)) {
        z->state = 1;
        return 0;
    }
    int32_t sum = (int32_t)ovl_ranges_gen_sum(z->e.start, z->e.len, z->e.nranges);
    if (z->state == 0 && sum == z->gen_sum) return 1;
    if (z->state == 1 && sum == z->gen_sum) return 0;
    int ok;
    uint32_t crc = ovl_ranges_crc(z->e.start, z->e.len, z->e.nranges, &ok);
    z->gen_sum = sum;
    s_ol.last_crc = crc;
    if (!ok || crc != z->e.crc) {
        z->state = 1;
        return 0;
    }
    int hashed = ranges_delay_slots_hashed(z->e.start, z->e.len, z->e.nranges);
    z->state = hashed ? 0 : 1;
    return hashed;
}

/* ------------------------------------------------------------ the index */

int ovl_page_link(OvlPageLists* lists, uint32_t page, int32_t item) {
    /* An item appears at most once per page: it was appended last if at all. */
    int32_t tail = lists->tail[page];
    if (tail >= 0 && lists->links[tail].item == item) return 1;
    if (*lists->count >= lists->cap) return 0;
    int32_t k = (*lists->count)++;
    lists->links[k].item = item;
    lists->links[k].next = -1;
    if (tail >= 0) lists->links[tail].next = k;
    else lists->head[page] = k;
    lists->tail[page] = k;
    return 1;
}

static int lazy_link_page(uint32_t page, int32_t row) {
    OvlPageLists l = {s_ol.lazy_page_head, s_ol.lazy_page_tail, s_ol.lazy_links, &s_ol.lazy_links_n, LAZY_LINK_CAP};
    return ovl_page_link(&l, page, row);
}

void rebuild_lazy_manifest_index(void) {
    if (!s_ol.lazy) return;
    memset(s_ol.exact_bitmap, 0, 0x800000 / 32);
    s_ol.lazy_n = 0;
    s_ol.lazy_links_n = 0;
    s_ol.lazy_overflow = 0;
    memset(s_ol.lazy_entry_head, 0xFF, ENTRY_IDX_SLOTS * sizeof(int32_t));
    memset(s_ol.lazy_entry_tail, 0xFF, ENTRY_IDX_SLOTS * sizeof(int32_t));
    memset(s_ol.lazy_bundle_head, 0xFF, CACHE_IDX_CAP * sizeof(int32_t));
    memset(s_ol.lazy_page_head, 0xFF, sizeof s_ol.lazy_page_head);
    memset(s_ol.lazy_page_tail, 0xFF, sizeof s_ol.lazy_page_tail);

    for (int32_t ci = 0; ci < s_ol.cache_n && !s_ol.lazy_overflow; ci++) {
        OvlCacheEntry* ce = &s_ol.cache[ci];
        ce->man_entries = 0;
        ce->indexed = 0;
        ce->man_ok = 0;
        char mpath[OVL_NAME_MAX];
        if (!ovl_manifest_path(ce->path, mpath, sizeof mpath)) continue;
        int n = 0;
        uint32_t seg = SEG_KSEG0;
        OvlManEntry* e = parse_manifest(mpath, &n, NULL, NULL, NULL, &seg);
        if (!e) continue;
        if (seg != ce->segment) {
            loader_log("manifest %s names segment 0x%08X, its directory 0x%08X -- left to the interpreter", mpath,
                       seg, ce->segment);
            free(e);
            continue;
        }
        ce->man_ok = 1;
        ce->man_entries = n;
        for (int i = 0; i < n && !s_ol.lazy_overflow; i++) {
            if (!e[i].present || e[i].nranges < 1) continue;
            ovl_exact_bit_set(e[i].entry);
            if (s_ol.lazy_n >= LAZY_CAP) {
                s_ol.lazy_overflow = 1;
                break;
            }
            int32_t row = s_ol.lazy_n++;
            OvlLazyRow* z = &s_ol.lazy[row];
            z->ci = ci;
            z->e = e[i];
            z->gen_sum = 0;
            z->state = 255;
            z->next_lib = s_ol.lazy_bundle_head[ci];
            s_ol.lazy_bundle_head[ci] = row;
            uint32_t b = ovl_entry_hash(e[i].entry);
            z->next_hash = s_ol.lazy_entry_head[b];
            if (s_ol.lazy_entry_head[b] < 0) s_ol.lazy_entry_tail[b] = row;
            s_ol.lazy_entry_head[b] = row;
            ce->indexed++;
            for (int r = 0; r < z->e.nranges && !s_ol.lazy_overflow; r++) {
                uint32_t sp = z->e.start[r] & 0x1FFFFFFFu, len = z->e.len[r];
                if ((uint64_t)sp + len <= g_psx_ram_size) overlay_watch_set_range(sp, len);
                if (len == 0) continue;
                for (uint32_t pg = sp >> 12; pg <= (sp + len - 1) >> 12 && pg < RAM_PAGES; pg++) {
                    if (!lazy_link_page(pg, row)) {
                        s_ol.lazy_overflow = 1;
                        break;
                    }
                }
            }
        }
        free(e);
    }
    for (int32_t c = 0; c < s_ol.cand_n; c++) ovl_exact_bit_set(s_ol.cand[c].entry);
}
