// Replacement images: the probe and the decoder agree, and a decoded image
// is exactly width x height RGBA within the budget.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "runtime/gpu/textures/hdpack_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr size_t kBudget = 4u << 20;  // keeps a run quick; the caps are the same code
    TextureImageProbe probe{};
    std::string error;
    const bool probed = texture_image_probe(data, size, kBudget, probe, error);
    if (!probed && error.empty()) std::abort();
    DecodedTextureImage image;
    const bool decoded = texture_image_decode(data, size, kBudget, image, error);
    if (decoded) {
        if (!probed || image.width != static_cast<uint32_t>(probe.width) ||
            image.height != static_cast<uint32_t>(probe.height) ||
            image.pixels.size() != size_t{image.width} * image.height * 4 || image.pixels.size() > kBudget)
            std::abort();
    } else if (!image.pixels.empty() || error.empty()) {
        std::abort();
    }
    return 0;
}
