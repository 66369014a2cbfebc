// Raw CD sectors for disc images made at test time.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace Tamarind::test {

// Sync pattern and the BCD address header of the sector at `lba`, with its
// mode byte.
void put_sector_header(uint8_t* sector, uint32_t lba, uint8_t mode);

// A raw Mode 2 Form 1 sector holding `user` (2048 bytes) at LBA `lba`, with
// sync, BCD header, sub-header and correct parity.
std::vector<uint8_t> mode2_form1_sector(uint32_t lba, const uint8_t* user);

// An ISO9660 image (2048-byte sectors) framed as one Mode 2 data track:
// writes `bin` and a cue sheet naming it, returns the cue sheet's path.
std::filesystem::path frame_iso_as_mode2(const std::vector<uint8_t>& iso, const std::filesystem::path& bin,
                                         const std::filesystem::path& cue);

}  // namespace Tamarind::test
