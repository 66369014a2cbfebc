// A one-track Mode 2 disc of form 1 sectors in a private temporary folder:
// sector n's user data is a pattern of n, its header the right address.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

namespace Tamarind::bench {

struct OneTrackDisc {
    std::filesystem::path dir, cue;
    explicit OneTrackDisc(uint32_t sectors) {
        char tmpl[] = "/tmp/tamarind-bench-cd-XXXXXX";
        if (!mkdtemp(tmpl)) return;
        dir = tmpl;
        std::ofstream bin(dir / "d.bin", std::ios::binary);
        std::vector<uint8_t> s(2352, 0);
        for (uint32_t lba = 0; lba < sectors; ++lba) {
            const uint32_t a = lba + 150;
            s[12] = uint8_t((a / 4500 / 10) << 4 | (a / 4500 % 10));
            s[13] = uint8_t((a / 75 % 60 / 10) << 4 | (a / 75 % 60 % 10));
            s[14] = uint8_t((a % 75 / 10) << 4 | (a % 75 % 10));
            s[15] = 2;
            s[18] = s[22] = 8;
            for (int i = 0; i < 2048; ++i) s[24 + size_t(i)] = uint8_t(lba * 31 + uint32_t(i));
            bin.write(reinterpret_cast<const char*>(s.data()), 2352);
        }
        cue = dir / "d.cue";
        std::ofstream(cue) << "FILE \"d.bin\" BINARY\n TRACK 01 MODE2/2352\n  INDEX 01 00:00:00\n";
    }
    ~OneTrackDisc() {
        std::error_code ec;
        if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    }
};

}  // namespace Tamarind::bench
