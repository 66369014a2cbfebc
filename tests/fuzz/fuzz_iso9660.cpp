// The ISO9660 reader: the volume descriptor and the directories and files it
// names. The input is the image from sector 16 on (the descriptor first); the
// sixteen system sectors before it are zeros, so every input byte is file
// system.
#include <cstdint>
#include <vector>

#include "harness.h"
#include "runtime/disc/iso_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> image(16 * 2048, 0);
    image.insert(image.end(), data, data + size);
    image.resize((image.size() + 2047) / 2048 * 2048, 0);
    const auto path = Tamarind::fuzz::put("fs.iso", image.data(), image.size());
    PS1::ISOReader reader;
    if (!reader.Open(path.string())) return 0;
    Tamarind::fuzz::read_around(reader);
    // Paths one and two levels deep, as mods and the start-up name them.
    PS1::ISOFileEntry e;
    for (const char* p : {"DATA/SOUND.BIN", "data\\sub\\x.bin", "/SLUS_999.99", "DATA", ""}) {
        if (reader.FindFile(p, e)) {
            uint8_t buf[4096];
            reader.ReadFile(e, e.size / 2, buf, sizeof buf);
        }
    }
    return 0;
}
