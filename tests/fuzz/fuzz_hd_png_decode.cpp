// The native pack's image decoding: any file bytes, decoded under a small
// pixel budget, give either nothing or exactly width x height RGBA pixels
// within it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "runtime/gpu/textures/hd_pack_native_internal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);
    constexpr uint64_t kBudget = 4u << 20;
    const auto img = hdpack::decode_rgba(bytes, kBudget);
    if (img && (img->width == 0 || img->height == 0 ||
                img->rgba.size() != static_cast<size_t>(img->width) * img->height * 4 || img->rgba.size() > kBudget)) {
        std::fprintf(stderr, "a decoded image breaks its own size\n");
        std::abort();
    }
    return 0;
}
