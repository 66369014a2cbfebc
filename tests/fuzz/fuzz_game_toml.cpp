// game.toml: the whole reader, from the bytes to a configuration or one
// refusal. The file lies in a project folder that holds the executable it
// names, so header detection runs too. The same bytes go through the
// [controller] line edit the launcher makes to the file.
#include <cstdint>
#include <exception>
#include <filesystem>

#include "config/game_toml_edit.h"
#include "config/game_toml_fixture.h"
#include "harness.h"

namespace {

const std::filesystem::path& project() {
    static const std::filesystem::path root = [] {
        const std::filesystem::path p = Tamarind::fuzz::scratch() / "project";
        std::filesystem::create_directories(p / ".git");
        Tamarind::test::write_exe(p / "SLUS_999.99", 0x80010000u, 0x80010000u, 0x800u, 0x801FFFF0u);
        return p;
    }();
    return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::filesystem::path path = project() / "game.toml";
    const std::string text(reinterpret_cast<const char*>(data), size);
    Tamarind::test::write_file(path, text);
    (void)TamarindV4::upsert_controller_bool_text(text, "multitap_analog", true);
    try {
        (void)TamarindV4::load_game_config(path);
    } catch (const std::exception&) {
        // A refusal, with its message: the reader's answer to a bad file.
    }
    return 0;
}
