// Start-up of the dynamic execution layer: what it is handed of the mod
// runtime, the diagnostics and the session, and the overlay loader with its
// cache beside the program.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

// Hands the layer its services (mod hooks, diagnostics words, netplay), and
// the coprocessor what it asks of the same layers (mod counters, the overlay
// shadow run, netplay).
void dynamic_services_install();

// Installs the services, reads the precise-slice switch and, when the game
// uses the overlay cache, starts the overlay loader on exe_dir/"cache". The
// compiler back end is the compile tier's to choose (the overlay worker and
// its code provider), not the machine's.
void dynamic_layer_start(const std::filesystem::path& exe_dir, const std::string& game_id, bool overlay_cache,
                         uint32_t config_hash);
