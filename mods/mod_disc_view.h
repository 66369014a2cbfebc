// The disc as a committed mod plan changes it: guarded disc writes, disc
// overlays and derived-disc byte patches applied to every sector the drive
// reads, data extents plugins append after the stock image, an optional CD
// audio view, file reads through an ISO9660 lookup over the patched sectors,
// and a plugin's request to change discs. The drive-facing half is declared
// in mods/mod_runtime.h (the disc image layer's side of it).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace PS1 {
class ISOReader;
}

namespace TamarindV4 {

// Patches one sector read from the image in place (length bytes of raw or
// user-data space). Runs whether or not the drive-facing view is on.
void patch_committed_disc_sector(uint32_t lba, bool raw, uint8_t* buffer, uint32_t length);
// One effective 2048-byte user sector: an appended extent's, or the image's
// Mode 1 / Mode 2 Form 1 sector, patched. False once a disc guard failed.
bool read_effective_user_sector(PS1::ISOReader& reader, uint32_t lba, uint8_t* out);
// ISO9660 lookup over effective sectors; either separator, components
// matched without case and without a ";n" version. An empty path is the
// root. *record_offset (may be null) is the directory record's byte
// position in user-data space.
bool find_effective_file(PS1::ISOReader& reader, const std::string& path, uint32_t& lba, uint32_t& size,
                         bool& directory, uint64_t* record_offset);
// The image appended extents and stock audio tracks are measured on: the
// derived image when there is one, else the measured stock disc.
std::string view_disc_path();
// A whole disc file as effective sectors (rounded up to 2048 bytes); limit 0
// means the format's largest file. False with "<path>: <reason>" in *error.
bool mod_runtime_read_disc_file_sectors(const std::string& path, uint32_t limit, std::vector<uint8_t>& out,
                                        uint32_t& lba, uint32_t& file_size, std::string* error);

}  // namespace TamarindV4

extern "C" {

// Start-up switches the drive-facing view on once the disc is identified.
void mod_runtime_enable_disc_patches(void);

// The start-up's answer to "which disc is mounted now" (path, roster
// number); null, null removes them.
void mod_runtime_set_mounted_disc_resolver(const char* (*path)(void), int (*index)(void));
// The mounted disc's roster number, 0 without a resolver.
int psx_mod_mounted_disc(void);

// A request for one audio track of the CD audio view: a stock audio track
// (resource null, offset and sector_count 0) or sector_count x 2352 bytes of
// the current plugin's resource from offset (stock_track 0).
typedef struct PSXModCddaTrack {
    const char* resource;
    uint64_t offset;
    uint32_t sector_count;
    uint32_t stock_track;
} PSXModCddaTrack;

// While activation runs: sectors (count x 2336 bytes each: subheader, user
// data, error correction) of the current plugin's resource appended after
// the disc; *first gets their first LBA. 1 on success.
int psx_mod_append_disc_extent(const char* resource, uint64_t offset, uint32_t count, uint32_t* first);
// While activation runs: audio tracks appended to the CD audio view, all or
// none; starts and counts (count entries) get each track's place.
int psx_mod_append_cdda_tracks(const PSXModCddaTrack* tracks, uint32_t count, uint32_t* starts, uint32_t* counts);

// A plugin's disc-change provider, taken only while its activation runs.
void psx_mod_set_disc_request_provider(int (*provider)(int* flag));

// A file of the mounted (effective) disc into buffer; a null buffer with
// size 0 asks for the size only. 1 on success.
int psx_mod_read_disc_file(const char* path, void* buffer, uint32_t size, uint32_t* file_size);
int psx_mod_disc_file_extent(const char* path, uint32_t* lba, uint32_t* file_size);

}
