// Writes every fuzz target's seed corpus, from the tests' own fixtures, into
// <out>/<target>/: make_seeds OUT. Disc images come from the disc fixture
// (xorriso and chdman, as in the disc tests); snapshot blocks are written by
// the modules themselves after the scenarios their tests run. The writers
// live beside it, one file per concern (seeds_*.cpp, declared in seeds.h).
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "seeds.h"
#include "runtime/disc/disc_fixture.h"
#include "support/temp_dir.h"

namespace fuzz_seeds {

fs::path g_out;

void seed(const std::string& target, const std::string& name, const Bytes& bytes) {
    fs::create_directories(g_out / target);
    Tamarind::disc_test::write_bytes(g_out / target / name, bytes);
}
void seed(const std::string& target, const std::string& name, const std::string& text) {
    seed(target, name, Bytes(text.begin(), text.end()));
}

}  // namespace fuzz_seeds

using namespace fuzz_seeds;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT\n", argv[0]);
        return 2;
    }
    g_out = argv[1];
    try {
        Tamarind::test::TempDir dir;
        disc_seeds(dir.path());
        config_seeds(dir.path());
        dma_seeds();
        mdec_seeds();
        record_seeds();
        serial_seeds(dir.path());
        device_seeds();
        input_seeds();
        host_seeds();
        launcher_seeds();
        card_icon_seeds();
        fmv_hd_seeds();
        boot_seeds(dir.path());
        dynamic_seeds(dir.path());
        audio_seeds();
        sound_seeds();
        movie_seeds();
        sequence_seeds();
        sound_bank_seeds();
        stream_header_seeds();
        mod_memory_seeds();
        mod_snapshot_seeds();
        card_service_seeds();
        gpu_seeds();
        texture_pack_seeds(dir.path());
        image_unpacker_seeds();
        model_data_seeds();
        card_collection_seeds();
        boot_state_seeds();
        mod_package_seeds();
        savestate_thumb_seeds();
        replay_file_seeds();
        text_xlate_seeds();
        hostile_toml_seeds();
        disc_range_seeds();
        disc_view_seeds();
        resident_pack_seeds(dir.path());
        netplay_plan_seeds();
        host_caps_seeds();
        gate_packet_seeds();
        lan_line_seeds();
        duck_pack_seeds(dir.path());
        pfx_preset_seeds();
        launcher_service_seeds();
        theme_game_seeds();
        launcher_script_seeds();
        launcher_extras_seeds();
        launcher_window_size_seeds();
        last_refusal_seeds();
        launcher_config_ini_seeds();
        save_import_seeds();
        launcher_binding_file_seeds();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_seeds: %s\n", e.what());
        return 1;
    }
    return 0;
}
