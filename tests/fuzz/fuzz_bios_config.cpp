// BIOS profiles: the whole reader, from the bytes to a profile or one
// refusal. The profile lies in a project folder that holds the image it
// names, so the image lookup runs too.
#include <cstdint>
#include <exception>
#include <filesystem>
#include <string>

#include "config/bios_config.h"
#include "config/game_toml_fixture.h"
#include "harness.h"

namespace {

const std::filesystem::path& project() {
    static const std::filesystem::path root = [] {
        const std::filesystem::path p = Tamarind::fuzz::scratch() / "project";
        std::filesystem::create_directories(p / ".git");
        std::filesystem::create_directories(p / "bios");
        Tamarind::test::write_file(p / "bios/test.bin", std::string(4096, '\0'));
        return p;
    }();
    return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::filesystem::path path = project() / "bios.toml";
    Tamarind::test::write_file(path, std::string(reinterpret_cast<const char*>(data), size));
    try {
        (void)TamarindV4::load_bios_config(path);
    } catch (const std::exception&) {
        // A refusal, with its message: the reader's answer to a bad file.
    }
    return 0;
}
