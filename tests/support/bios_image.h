// Synthetic BIOS images for tests: 512 KiB of patterned bytes whose CRC-32
// can be forced to any value (the last four bytes are chosen for it), and a
// test backend for such an image that runs the built-in translation.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/bios/psx_bios.h"

namespace Tamarind::test {

// Makes the CRC-32 of data (at least 4 bytes) equal target by choosing its
// last four bytes.
void force_crc(std::vector<uint8_t>& data, uint32_t target);

// 512 KiB of bytes that depend on seed.
std::vector<uint8_t> synthetic_bios_image(uint32_t seed);

// SHA-256 of the bytes, 64 lower-case hexadecimal digits.
std::string sha256_hex(const std::vector<uint8_t>& bytes);

// A backend translated "from" the image: the built-in dispatcher with an
// image record naming the image's size and CRC-32 (not built in). Lives until
// the next call; register it with psx_bios_register.
const PsxBiosBackend* test_bios_backend(const std::vector<uint8_t>& image, const char* id = "TESTBIOS");

}  // namespace Tamarind::test
