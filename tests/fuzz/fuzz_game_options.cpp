// game_options.toml and the values file of the last run: the declarations
// reader, from the bytes to a list or one refusal, then the persistence
// table over a values file made of the rest of the input, its store hook and
// its debug view. The input's first two bytes give the length of the
// declarations; the values file is what follows them.
#include <cstdint>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "config/game_options.h"
#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Tamarind::fuzz::Cursor in(data, size);
    const size_t declared = in.u16();
    const size_t toml_size = declared < in.left() ? declared : in.left();
    const std::filesystem::path toml = Tamarind::fuzz::put("game_options.toml", in.here(), toml_size);
    const uint8_t* values_data = in.here() + toml_size;
    const std::filesystem::path values =
        Tamarind::fuzz::put("SLUS-99999.options", values_data, in.left() - toml_size);
    std::vector<TamarindV4::GameOption> options;
    try {
        options = TamarindV4::load_game_options(toml);
    } catch (const std::exception&) {
        // A refusal, with its message: the reader's answer to a bad file.
    }
    std::vector<uint32_t> addrs;
    std::vector<uint8_t> sizes;
    std::vector<const char*> names;
    std::vector<int32_t> mins;
    std::vector<int32_t> maxs;
    for (const TamarindV4::GameOption& o : options) {
        // The view reads the current values from guest RAM: keep them there.
        addrs.push_back(0x80000000u | (o.addr & 0x1FFFFEu));
        sizes.push_back(static_cast<uint8_t>(o.size));
        names.push_back(o.name.c_str());
        mins.push_back(o.ranged ? static_cast<int32_t>(o.min) : INT32_MIN);
        maxs.push_back(o.ranged ? static_cast<int32_t>(o.max) : INT32_MAX);
    }
    const std::string path = values.string();
    game_options_configure(path.c_str(), addrs.data(), sizes.data(), names.data(), mins.data(), maxs.data(),
                           static_cast<int>(options.size()));
    for (uint32_t a : addrs) (void)psx_game_option_store(a, 0);
    char view[512];
    (void)game_options_debug_json(view, sizeof view);
    game_options_configure(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0);
    return 0;
}
