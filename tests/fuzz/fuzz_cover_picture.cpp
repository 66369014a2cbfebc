// The cover picture check: the input as it is, and padded with zeros to the
// smallest size a picture may have. An accepted picture has sides in range;
// a refused one reports no size.
#include <cstdint>
#include <vector>

#include "launcher/model/cover_art.h"

namespace {

void check(const uint8_t* data, size_t size) {
    int w = -1, h = -1;
    const int ok = launcher_cover_check_bytes(data, size, &w, &h);
    if (ok && (size < 1024 || w < 64 || w > 4096 || h < 64 || h > 4096)) __builtin_trap();
    if (!ok && (w != 0 || h != 0)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    check(data, size);
    std::vector<uint8_t> padded(data, data + size);
    if (padded.size() < 1024) padded.resize(1024, 0);
    check(padded.data(), padded.size());
    return 0;
}
