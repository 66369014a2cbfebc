// CD-ROM sector error correction (the P and Q Reed-Solomon parity of a
// 2352-byte sector, computed over the header and everything after it).
// Compressed CD images drop sync and parity of sectors that they can
// regenerate; the reader puts them back with these routines.
#pragma once

#include <cstdint>

namespace PS1 {

inline constexpr uint8_t kCdSync[12] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
inline constexpr uint32_t kCdEccPOffset = 0x81C;  // 172 bytes of P parity
inline constexpr uint32_t kCdEccQOffset = 0x8C8;  // 104 bytes of Q parity

// Fills the P and Q parity of `sector` from bytes 12 to 0x81B (header included).
void cd_ecc_generate(uint8_t* sector);
// True when the stored P and Q parity equal what cd_ecc_generate would write.
bool cd_ecc_verify(const uint8_t* sector);
// Zeroes the P and Q parity.
void cd_ecc_clear(uint8_t* sector);

}  // namespace PS1
