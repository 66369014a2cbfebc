// The overlay worker: the start-up step that sets up capture of code the
// game loads at run time and its live compilation into shard libraries. It
// runs on its own thread, started before the launcher opens (its file work
// overlaps the launcher) and joined before the game starts; an error inside
// it travels to the join and becomes the "overlay_cache" start refusal.
#pragma once

#include <cstdint>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

struct OverlayWorkerInputs {
    std::string argv0;
    std::filesystem::path project_root;
    std::string game_id;
    bool history_on = false;
    std::string history_dir;  // relative to the project root
    uint32_t config_hash = 0;
    std::vector<uint32_t> native_block;
    std::string backend;  // empty: not set
    std::filesystem::path game_config;  // empty: none
    bool compile_cmd_set = false;
    std::string compile_cmd;  // text; run as its words, never through a shell
    bool tcc_cmd_set = false;
    std::string tcc_cmd;
    bool cps_mode = false;
};

namespace TamarindV4 {
struct GameConfig;
}
// The worker's inputs from the game configuration as read at start.
OverlayWorkerInputs overlay_worker_inputs(const TamarindV4::GameConfig& config, const char* argv0);

// The toolchain folder beside the program and its files.
struct OverlayToolchain {
    std::filesystem::path dir;  // "overlay_toolchain"
    std::filesystem::path interpreter() const { return dir / "python" / "python3"; }
    std::filesystem::path driver() const { return dir / "compile_overlays.py"; }
    std::filesystem::path recompiler() const { return dir / "tamarind-game"; }
    std::filesystem::path include() const { return dir / "include"; }
    std::filesystem::path tcc() const { return dir / "tcc" / "tcc"; }
};

// The capture store path, its folder created: PSX_OVERLAY_CAPTURES, else
// PSX_OVERLAY_CAPTURE_ROOT/<game id>/overlay_captures.json, else the same
// keys from ".tamarind.env" or ".env" files, else beside the program.
std::filesystem::path resolve_overlay_capture_path(const std::filesystem::path& project_root,
                                                   const std::filesystem::path& exe_dir, const std::string& game_id);

// The compile command for compiler "gcc" or "tcc" as an argument vector.
std::vector<std::string> overlay_compile_command(const OverlayToolchain& t, const std::filesystem::path& exe_dir,
                                                 const std::string& store,
                                                 const std::filesystem::path& game_config, bool cps_mode,
                                                 const std::string& compiler_name, const std::string& compiler);

// The worker's body; throws on the errors that end the worker.
void overlay_worker_run(const OverlayWorkerInputs& in);

// Starts the worker thread (once). join answers the error it stored, or
// null; joining a worker never started answers null.
void overlay_worker_start(const OverlayWorkerInputs& in);
bool overlay_worker_started();
std::exception_ptr overlay_worker_join();
