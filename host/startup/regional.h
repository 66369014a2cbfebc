// The regional program set: several executables of this program, each built
// for one regional release of the disc, installed together with a catalog
// "regional-launch.toml" that names every executable and the exact image it
// serves (boot serial, byte size, SHA-256). The first step of the process
// entry decides which disc the player wants and, when it belongs to another
// executable of the set, starts that one with the same disc and flags. The
// last choice is remembered in "europe-selection.toml". Without a catalog
// every entry point reports that it does not apply. Main thread only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace TamarindV4::regional {

struct Profile {
    std::string id;      // boot serial
    std::string sha256;  // of the image's data file, lower-case hex
    uint64_t size = 0;   // of the image's data file
    std::filesystem::path backend;
};

// 0 or more: the process exit status, decided here; negative: the start
// goes on (and may use selected_disc()).
int startup(int argc, char** argv);
// Finds and reads the catalog; throws std::runtime_error with the first
// violated rule.
void load(const char* argv0);
// The entry whose image is the one at disc, or null.
const Profile* identify(const std::filesystem::path& disc, bool require_backend);
// Launcher-time classification: 0 no catalog or this executable's disc
// (remembered), 1 another executable's (kept for handoff), -1 unsupported
// or an error.
int picked(const char* disc);
// Starts the backend picked in the launcher: 0 started, 1 otherwise.
int handoff();
// Starts a backend with "--disc" disc and the forwarded flags, without
// waiting: 0 started (the choice is remembered), 1 not.
int spawn(const Profile& profile, const std::string& disc);
// Writes "europe-selection.toml" through a temporary file; throws on failure.
void remember(const Profile& profile, const std::string& disc);

std::string selected_disc();
bool has_profiles();
bool disc_selection_locked();
// The catalog's folder; empty without a catalog.
std::filesystem::path root();
// The running executable, weakly canonical; empty before load.
std::filesystem::path self();
const std::vector<Profile>& profiles();
const std::vector<std::string>& launch_flags();

// Forgets everything load and startup set (tests run several catalogs in
// one process).
void reset_for_test();

}  // namespace TamarindV4::regional
