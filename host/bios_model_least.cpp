#include "host/bios_model.h"

namespace TamarindV4 {

std::string bios_model_token(const std::filesystem::path& path) {
    std::string stem = path.stem().string();
    const size_t dash = stem.rfind('-');
    if (dash != std::string::npos) stem.erase(0, dash + 1);
    for (char& c : stem) c = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
    return stem;
}

}  // namespace TamarindV4
