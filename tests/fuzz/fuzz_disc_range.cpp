// Disc range digests of the mod runtime: any bytes as a cue sheet naming its
// data file, and as a stock image hashed over a range in either sector space.
#include <cstdint>
#include <string>

#include "harness.h"
#include "mods/mod_disc_digests.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace TamarindV4;
    Tamarind::fuzz::put_track_files();
    Tamarind::fuzz::Pick p;
    if (!Tamarind::fuzz::pick(data, size, 2, p)) return 0;
    Tamarind::fuzz::Cursor in(p.data, p.size);
    const ModPatchTarget target = in.u8() & 1 ? kModTargetDiscUser : kModTargetDiscRaw;
    const uint64_t offset = in.u32() % 80000u;
    const uint64_t length = in.u16();
    const char* name = p.choice == 0 ? "disc.cue" : (in.u8() & 1 ? "image.iso" : "image.bin");
    const std::filesystem::path image = Tamarind::fuzz::put(name, in.here(), in.left());
    std::string error;
    if (p.choice == 0 && raw_image_path(image, &error).empty() && error.empty()) __builtin_trap();
    std::string digest;
    if (sha256_disc_range(image, target, offset, length, digest, &error) && digest.size() != 64) __builtin_trap();
    return 0;
}
