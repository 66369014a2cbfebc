#include "support/cd_image.h"

#include <cstring>
#include <fstream>
#include <stdexcept>

#include "runtime/disc/cd_ecc.h"
#include "support/temp_dir.h"

namespace Tamarind::test {

namespace {

uint8_t bcd(uint32_t v) { return uint8_t((v / 10) * 16 + v % 10); }

}  // namespace

void put_sector_header(uint8_t* s, uint32_t lba, uint8_t mode) {
    std::memcpy(s, PS1::kCdSync, 12);
    const uint32_t a = lba + 150;
    s[12] = bcd(a / 4500);
    s[13] = bcd(a / 75 % 60);
    s[14] = bcd(a % 75);
    s[15] = mode;
}

std::vector<uint8_t> mode2_form1_sector(uint32_t lba, const uint8_t* user) {
    std::vector<uint8_t> s(2352, 0);
    put_sector_header(s.data(), lba, 2);
    s[16] = s[20] = 0;     // file
    s[17] = s[21] = 0;     // channel
    s[18] = s[22] = 0x08;  // submode: data
    std::memcpy(&s[24], user, 2048);
    // Mode 2 parity is computed with the header taken as zero.
    uint8_t header[4];
    std::memcpy(header, &s[12], 4);
    std::memset(&s[12], 0, 4);
    PS1::cd_ecc_generate(s.data());
    std::memcpy(&s[12], header, 4);
    return s;
}

std::filesystem::path frame_iso_as_mode2(const std::vector<uint8_t>& iso, const std::filesystem::path& bin,
                                         const std::filesystem::path& cue) {
    std::ofstream out(bin, std::ios::binary | std::ios::trunc);
    uint8_t user[2048];
    for (size_t lba = 0; lba * 2048 < iso.size(); ++lba) {
        std::memset(user, 0, sizeof user);
        std::memcpy(user, &iso[lba * 2048], std::min<size_t>(2048, iso.size() - lba * 2048));
        const std::vector<uint8_t> s = mode2_form1_sector(uint32_t(lba), user);
        out.write(reinterpret_cast<const char*>(s.data()), std::streamsize(s.size()));
    }
    if (!out) throw std::runtime_error("cannot write " + bin.string());
    write_file(cue, "FILE \"" + bin.filename().string() + "\" BINARY\r\n  TRACK 01 MODE2/2352\r\n    INDEX 01 00:00:00\r\n");
    return cue;
}

}  // namespace Tamarind::test
