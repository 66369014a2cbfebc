// CHD images: the container (header, hunk map, metadata chain, every hunk
// kind and codec), then the disc it holds, opened and read.
#include <cstdint>
#include <string>
#include <vector>

#include "harness.h"
#include "runtime/disc/chd_file.h"
#include "runtime/disc/disc_identity.h"
#include "runtime/disc/iso_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto path = Tamarind::fuzz::put("image.chd", data, size);
    PS1::ChdFile chd;
    std::string why;
    if (chd.Open(path.string(), &why)) {
        std::vector<uint8_t> hunk(chd.HunkBytes());
        const uint32_t hunks = chd.HunkCount();
        for (uint32_t h : {0u, 1u, 2u, hunks / 2, hunks - 1, hunks})
            chd.ReadHunk(h, hunk.data(), &why);
        std::string text;
        for (uint32_t i = 0; i < 4; ++i) chd.FindMetadata(PS1::kChdMetaCdTrack2, i, &text, &why);
    }
    PS1::ISOReader reader;
    if (reader.Open(path.string())) Tamarind::fuzz::read_around(reader);
    (void)TamarindV4::identify_disc(path, "SLUS_999.99", 0, false, false);  // no check value: it reads every sector
    return 0;
}
