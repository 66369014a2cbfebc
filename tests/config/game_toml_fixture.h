// A game.toml written into a private project folder (marked by a .git
// folder, so relative paths resolve there) and loaded from it.
#pragma once

#include "config/game_config.h"
#include "support/temp_dir.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

namespace Tamarind::test {

// The smallest game.toml the reader accepts: [game] with all four header
// values (so no executable is opened) and [recompiler] with its seeds.
inline std::string minimal_game(const std::string& game_extra = "", const std::string& recompiler_extra = "",
                                const std::string& tail = "") {
    return "[game]\nname = \"Ruckus\"\nexe = \"SLUS_999.99\"\nload_address = \"0x80010000\"\n"
           "entry_pc = \"0x80010000\"\ntext_size = \"0x1000\"\nstack_base = \"0x801FFFF0\"\n" +
           game_extra + "\n[recompiler]\nseeds = \"seeds.toml\"\n" + recompiler_extra + "\n" + tail + "\n";
}

inline std::string full_game_text() {
    return read_file(std::filesystem::path(TAMARIND_SOURCE_DIR) / "tests/config/fixtures/full_game.toml");
}

class GameTomlProject {
public:
    GameTomlProject() { std::filesystem::create_directory(dir_.path() / ".git"); }
    const std::filesystem::path& root() const { return dir_.path(); }
    std::filesystem::path config_path() const { return dir_.path() / "game.toml"; }
    std::string path_text() const { return config_path().string(); }
    TamarindV4::GameConfig load(const std::string& text) const {
        write_file(config_path(), text);
        return TamarindV4::load_game_config(config_path());
    }
    // The message of the refusal, or "(loaded)" when the text was accepted.
    std::string refusal(const std::string& text) const {
        try {
            load(text);
        } catch (const std::exception& e) {
            return e.what();
        }
        return "(loaded)";
    }

private:
    TempDir dir_;
};

// Writes a PS-X EXE with the given header words and a zero-filled program.
inline void write_exe(const std::filesystem::path& p, uint32_t pc, uint32_t load, uint32_t size, uint32_t word38) {
    std::string bytes(2048 + size, '\0');
    std::memcpy(bytes.data(), "PS-X EXE", 8);
    std::memcpy(bytes.data() + 0x10, &pc, 4);
    std::memcpy(bytes.data() + 0x18, &load, 4);
    std::memcpy(bytes.data() + 0x1C, &size, 4);
    std::memcpy(bytes.data() + 0x38, &word38, 4);
    write_file(p, bytes);
}

// "{P}" in expected messages stands for the config path.
inline std::string with_path(std::string text, const std::string& path) {
    for (size_t at = text.find("{P}"); at != std::string::npos; at = text.find("{P}", at + path.size())) {
        text.replace(at, 3, path);
    }
    return text;
}

}  // namespace Tamarind::test
