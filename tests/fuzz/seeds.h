// The seed maker's shared pieces (tests/fuzz/make_seeds.cpp): the output
// folder, how one seed is written, and each part's seed writers.
#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fuzz_seeds {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// <out>, the folder every corpus goes under.
extern fs::path g_out;

// Writes <out>/<target>/<name>.
void seed(const std::string& target, const std::string& name, const Bytes& bytes);
void seed(const std::string& target, const std::string& name, const std::string& text);
template <typename T>
void put(Bytes& b, T v) {
    const size_t at = b.size();
    b.resize(at + sizeof v);
    std::memcpy(&b[at], &v, sizeof v);
}

// seeds_machine.cpp
void disc_seeds(const fs::path& dir);
void config_seeds(const fs::path& dir);
void dma_seeds();
void mdec_seeds();
void record_seeds();
void serial_seeds(const fs::path& dir);
void device_seeds();

// seeds_game_data.cpp
void input_seeds();
void host_seeds();
void fmv_hd_seeds();
void boot_seeds(const fs::path& dir);
void dynamic_seeds(const fs::path& dir);
void audio_seeds();
void sound_seeds();
void movie_seeds();
void sequence_seeds();
void sound_bank_seeds();
void stream_header_seeds();
void mod_memory_seeds();
void mod_snapshot_seeds();
void image_unpacker_seeds();
void model_data_seeds();
void texture_pack_seeds(const fs::path& dir);
void gpu_seeds();
void boot_state_seeds();
void card_service_seeds();

// seeds_packages.cpp
void text_xlate_seeds();
void mod_package_seeds();
void card_collection_seeds();
void savestate_thumb_seeds();
void disc_range_seeds();
void disc_view_seeds();
void resident_pack_seeds(const fs::path& dir);
void netplay_plan_seeds();
void host_caps_seeds();
void gate_packet_seeds();
void lan_line_seeds();
void duck_pack_seeds(const fs::path& dir);
void pfx_preset_seeds();
void theme_game_seeds();
void launcher_window_size_seeds();
void last_refusal_seeds();
void launcher_config_ini_seeds();
void launcher_binding_file_seeds();
void launcher_script_seeds();
void launcher_extras_seeds();
void replay_file_seeds();
void launcher_service_seeds();
void card_icon_seeds();
void launcher_seeds();
void save_import_seeds();
void hostile_toml_seeds();

}  // namespace fuzz_seeds
