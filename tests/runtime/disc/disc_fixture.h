// Disc images made at test time: a Mode 2 cue/bin with a data track (an
// ISO9660 file system made by xorriso) and two audio tracks, CHDs made from
// it by chdman, and a small CHD writer for the zstd codec that chdman lacks.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/process.h"
#include "support/temp_dir.h"

namespace Tamarind::disc_test {

namespace fs = std::filesystem;

using Tamarind::platform::describe;
using Tamarind::platform::run_process;

std::vector<uint8_t> read_bytes(const fs::path& p);
void write_bytes(const fs::path& p, const std::vector<uint8_t>& bytes);

// A raw Mode 2 Form 1 sector holding `user` (2048 bytes) at LBA `lba`, with
// sync, BCD header, sub-header and correct parity.
std::vector<uint8_t> mode2_form1_sector(uint32_t lba, const uint8_t* user);
// Raw Mode 2 Form 1 sectors from LBA 0 holding `user` (whole 2048-byte
// sectors).
std::vector<uint8_t> mode2_form1_track(const std::vector<uint8_t>& user);
// A raw Mode 1 sector with correct parity.
std::vector<uint8_t> mode1_sector(uint32_t lba, const uint8_t* user);
// `count` sectors of smooth 16-bit stereo audio (compressible, not constant).
std::vector<uint8_t> audio_sectors(uint32_t count, uint32_t seed);

// The 2352 bytes a CHD frame holds for each 2048-byte sector of `cooked`:
// the sector's data followed by zeros.
std::vector<uint8_t> chd_frames_of_cooked(const std::vector<uint8_t>& cooked);

// The file tree put on the data track.
void write_game_tree(const fs::path& root);

struct GameDisc {
    fs::path dir;
    fs::path iso;     // the ISO9660 image, 2048-byte sectors
    fs::path cue;     // game.cue naming track01.bin .. track03.bin
    fs::path data_bin;
    uint32_t data_sectors = 0;
    // Expected layout: track 2 has 10 stored pregap sectors (INDEX 00), track 3
    // a 5-sector PREGAP that is not stored.
    uint32_t audio2_sectors = 0;
    uint32_t audio3_sectors = 0;
};

// Builds the cue/bin (and the ISO it wraps) in `dir`.
GameDisc make_game_disc(const fs::path& dir);

// chdman createcd; answers the output path (empty on failure).
fs::path make_chd(const fs::path& input, const fs::path& out, const std::string& codec);

// Rewrites a CHD's hunks with the cdzs codec. `map_first` places the map
// before the hunk data (so truncation hits data, not the map); `self_refs`
// stores repeated hunks as references to their first copy.
bool write_zstd_chd(const fs::path& source_chd, const fs::path& out, bool map_first, bool self_refs);

}  // namespace Tamarind::disc_test
