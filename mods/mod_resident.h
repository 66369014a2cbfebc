/* Resident packs: a named set of disc files, held in memory as the committed
 * mod plan delivers them, with the blobs a deriving callback computes from
 * them, cached on disk between runs ("PSXRES01" files). A plain C interface:
 * caller-owned records, no exception crosses it. */
#ifndef TAMARIND_MODS_MOD_RESIDENT_H
#define TAMARIND_MODS_MOD_RESIDENT_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct PSXResidentPack PSXResidentPack;
typedef struct PSXResidentSink PSXResidentSink;

/* One wanted file: its disc path, the expected size (0 for any) and the
 * expected SHA-256 of its bytes rounded up to whole sectors (64 lowercase
 * hex digits, or null). */
typedef struct PSXResidentFile {
    const char* name;
    uint32_t size;
    const char* sha256;
} PSXResidentFile;

/* Called once per file after its bytes are stored; may emit derived blobs
 * for file_index only. Nonzero on success. */
typedef int (*PSXResidentDeriveFn)(PSXResidentSink* sink, uint32_t file_index, const uint8_t* data, uint32_t length,
                                   int stock, void* user);

typedef struct PSXResidentSpec {
    uint32_t size; /* sizeof(PSXResidentSpec) as the caller knows it */
    const char* title;  /* cache folder; no '.', '/', ':' or '\' */
    const char* format; /* cache file prefix: letters, digits, '_', '-', '.' */
    const PSXResidentFile* files;
    uint32_t file_count;
    uint32_t strict;         /* 1: a listed digest that differs is an error */
    uint32_t max_file_bytes; /* 0: 737,280,000 */
    PSXResidentDeriveFn derive;
    void* derive_user;
    uint32_t keep; /* older cache files of the format kept; 0: 3 */
} PSXResidentSpec;

/* A range of guest addresses, end exclusive. */
typedef struct PSXResidentGuestRange {
    uint32_t begin;
    uint32_t end;
} PSXResidentGuestRange;

/* From the deriving callback: adds a derived blob for file_index (param:
 * 16 bytes or null for zeros). 1 when added. */
int psx_resident_emit(PSXResidentSink* sink, uint32_t file_index, uint32_t tag, const uint8_t* param,
                      const uint8_t* data, uint32_t length);

/* The pack for the request: the verified cache file, else built from the disc
 * and cached. Owned by the pack's status record and valid until the next
 * preparation of the same title and format; null on failure. */
const PSXResidentPack* psx_resident_prepare(const PSXResidentSpec* request);

/* Reads of a pack; a null pack or an index past the end gives 0 or null and
 * leaves the outputs alone. */
uint32_t psx_resident_file_count(const PSXResidentPack* pack);
const uint8_t* psx_resident_file(const PSXResidentPack* pack, uint32_t index, uint32_t* size_out,
                                 uint32_t* stored_size_out);
uint32_t psx_resident_file_lba(const PSXResidentPack* pack, uint32_t index);
uint32_t psx_resident_file_stock(const PSXResidentPack* pack, uint32_t index);
uint32_t psx_resident_modified_files(const PSXResidentPack* pack);
/* The bytes at sector lba of the file holding it when bytes more follow
 * inside its stored sectors; *index_out gets the file. */
const uint8_t* psx_resident_find_lba(const PSXResidentPack* pack, uint32_t lba, uint32_t bytes, uint32_t* index_out);
uint32_t psx_resident_derived_count(const PSXResidentPack* pack);
const uint8_t* psx_resident_derived(const PSXResidentPack* pack, uint32_t index, uint32_t* file_out,
                                    uint32_t* tag_out, uint8_t* param_out, uint32_t* size_out);
/* 1 when the guest bytes of the ranges, in order, hash to hex exactly. */
int psx_resident_guest_ranges_match(const PSXResidentGuestRange* ranges, uint32_t count, const char* hex);
/* Records a served (or refused) read in the event ring; op must live as
 * long as the process. Returns served as 0 or 1. */
int psx_resident_record(const char* op, int32_t file, uint32_t lba, uint32_t bytes, uint32_t served);

#ifdef __cplusplus
}
#endif

#endif
