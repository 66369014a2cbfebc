// BIOS resolution and validation in the form this build can use: the
// requested, remembered or shipped image is found (by exact name, by the same
// name in another letter case, or by its console model token), matched by
// size and CRC-32 against the registered backends and activated. BIOS
// modules built from a retail dump are not available yet.
#include "host/start_steps.h"

#include "host/runtime_paths.h"
#include "host/start_refusal.h"
#include "host/start_seams.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

std::string s_bundled_bios_rel = "bios/Zovirarodu.BIN";
bool s_zovirarodu_allowed = true;

namespace {

std::string s_bios_exe_dir;

std::string upper_ascii(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool is_rom_extension(const fs::path& p) {
    const std::string ext = upper_ascii(p.extension().string());
    return ext == ".BIN" || ext == ".ROM";
}

// First regular file in folder whose name equals name ignoring letter case,
// else the first .bin/.rom file with the given model token.
fs::path scan_folder(const fs::path& folder, const std::string& name, const std::string& token) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return {};
    fs::path by_token;
    const std::string wanted = upper_ascii(name);
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code fe;
        if (!it->is_regular_file(fe)) continue;
        const fs::path& p = it->path();
        if (!wanted.empty() && upper_ascii(p.filename().string()) == wanted) return p;
        if (by_token.empty() && !token.empty() && is_rom_extension(p) && bios_model_token(p) == token) by_token = p;
    }
    return by_token;
}

bool on_disk(const fs::path& p) { return TamarindV4::path_entry_exists(p); }

fs::path absolute_or_given(const fs::path& p) {
    std::error_code ec;
    fs::path a = TamarindV4::host_absolute(p, ec);
    return ec ? p : a;
}

// The shipped image when it is the built-in backend's and that backend
// activates; else an empty path.
fs::path builtin_bios(const char* argv0) {
    const PsxBiosBackend* builtin = psx_bios_bundled();
    fs::path path = s_bundled_bios_rel.empty() ? fs::path() : resolve_bios_path(s_bundled_bios_rel.c_str(), argv0);
    if (builtin && !path.empty() && on_disk(path) && bios_backend_for_file(path, nullptr, nullptr) == builtin &&
        psx_bios_activate(builtin)) {
        return path;
    }
    return {};
}

}  // namespace

std::string bios_model_token(const fs::path& path) {
    std::string stem = path.stem().string();
    const size_t dash = stem.rfind('-');
    if (dash != std::string::npos) stem = stem.substr(dash + 1);
    return upper_ascii(stem);
}

fs::path TamarindV4::resolve_bios_rom(const fs::path& path) {
    std::error_code ec;
    if (path.empty() || (on_disk(path) && !fs::is_directory(path, ec))) return path;
    const std::string name = path.filename().string();
    const std::string token = bios_model_token(path);
    const fs::path parent = path.parent_path();
    fs::path found = scan_folder(parent.empty() ? fs::path(".") : parent, name, token);
    if (found.empty()) found = scan_folder(parent.empty() ? fs::path("bios") : parent / "bios", name, token);
    return found.empty() ? path : found;
}

fs::path resolve_bios_path(const char* requested, const char* argv0) {
    if (!requested || !requested[0]) return {};
    const fs::path req(requested);
    if (on_disk(req)) return absolute_or_given(req);
    const fs::path rom = TamarindV4::resolve_bios_rom(req);
    if (rom != req) return absolute_or_given(rom);
    if (TamarindV4::host_path_is_absolute(req)) return req;
    const fs::path exe_dir = exe_dir_from_argv(argv0);
    if (fs::path up = find_upward(exe_dir, req); !up.empty()) return up / req;
    for (fs::path folder = absolute_or_given(exe_dir);; folder = folder.parent_path()) {
        const fs::path candidate = folder / req;
        const fs::path r = TamarindV4::resolve_bios_rom(candidate);
        if (r != candidate && on_disk(r)) return r;
        if (folder.parent_path() == folder || folder.parent_path().empty()) break;
    }
    if (fs::path up = find_upward(exe_dir, fs::path("tamarind-v4") / req); !up.empty()) {
        return up / "tamarind-v4" / req;
    }
    return req;
}

const PsxBiosBackend* bios_backend_for_file(const fs::path& path, uint32_t* out_crc, uint64_t* out_size) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return nullptr;
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (out_size) *out_size = bytes.size();
    if (bytes.empty() || in.bad()) return nullptr;
    const uint32_t crc = crc32_compute(bytes.data(), bytes.size());
    if (out_crc) *out_crc = crc;
    for (uint32_t i = 0; i < psx_bios_registry_count; ++i) {
        const PsxBiosImage* img = psx_bios_registry[i]->image;
        if (img && img->size == bytes.size() && img->crc32 == crc) return psx_bios_registry[i];
    }
    return nullptr;
}

std::string bios_accepted_images() {
    std::string out;
    for (uint32_t i = 0; i < psx_bios_registry_count; ++i) {
        const PsxBiosImage* img = psx_bios_registry[i]->image;
        if (!img || img->bundled) continue;
        if (!out.empty()) out += ", ";
        out += std::string(img->image_id ? img->image_id : "") + " (" + std::to_string(img->size / 1024) + " KB)";
    }
    return out.empty() ? "(this build ships its own BIOS)" : out;
}

bool validate_bios_for_launch(const fs::path& path) {
    uint32_t crc = 0;
    uint64_t size = 0;
    if (const PsxBiosBackend* b = bios_backend_for_file(path, &crc, &size)) return psx_bios_activate(b) != 0;
    char text[512];
    std::snprintf(text, sizeof text,
                  "That BIOS (%llu bytes, CRC32 %08X) is not an image this build was compiled from.\n\nThis build "
                  "accepts: %s\n\nThe compiled-in code would execute against mismatched data and crash.",
                  static_cast<unsigned long long>(size), crc, bios_accepted_images().c_str());
    launcher_warning("BIOS Mismatch", text);
    return false;
}

fs::path resolve_bios_for_runtime(const std::string& requested, const char* argv0, bool use_requested) {
    s_bios_exe_dir = exe_dir_from_argv(argv0).string();
    const PsxBiosBackend* builtin = psx_bios_bundled();
    bool fallback = builtin != nullptr && s_zovirarodu_allowed;
    // No BIOS modules can be built in this build, so only registered
    // backends can ever match.
    bool builtin_check = !psx_bios_has_selectable() && fallback;
    if (!builtin_check) {
        if (psx_bios_registry_count == 0) {
            launcher_warning("Setup host \xE2\x80\x94 finish Generate & rebuild",
                             "This executable is the first-run setup host (no game/BIOS code linked).\n\nUse "
                             "Generate & rebuild in the launcher. After that succeeds, open this same shortcut "
                             "again \xE2\x80\x94 it starts the game from build-release/ (where bios/, mods/, and "
                             "settings live).\n\nOr run build-release/<game>.exe directly.");
            return {};
        }
        fs::path candidate;
        if (use_requested && !requested.empty()) {
            candidate = resolve_bios_path(requested.c_str(), argv0);
        } else if (fs::path cached = read_cached_path(argv0, "bios.cfg"); !cached.empty() && on_disk(cached)) {
            candidate = cached;
        }
        if (!candidate.empty() && on_disk(candidate)) {
            if (validate_bios_for_launch(candidate)) return candidate;
            if (!fallback) return {};
            builtin_check = true;
        } else {
            builtin_check = fallback;
        }
    }
    if (builtin_check) {
        if (fs::path shipped = builtin_bios(argv0); !shipped.empty()) return shipped;
        const std::string message = std::string("This build ships its own BIOS (") +
                                    (builtin && builtin->image->image_id ? builtin->image->image_id : "") +
                                    "), but the bundled image is missing or does not match.\n\nExpected next to the "
                                    "executable:\n" +
                                    (s_bundled_bios_rel.empty() ? "(default path)" : s_bundled_bios_rel) +
                                    "\n\nReinstall or rebuild.";
        launcher_warning("Bundled BIOS Missing", message.c_str());
        return {};
    }
    const std::string a = bios_accepted_images();
    const std::string& g = s_picker_game_name;
    launcher_info((g + " \xE2\x80\x94 PlayStation BIOS needed").c_str(),
                  (g + " requires a PlayStation BIOS.\n\nStep 1 of 2 \xE2\x80\x94 PlayStation BIOS\n\nIn the next "
                       "window, select your PlayStation BIOS dump. This build requires the exact image it was "
                       "compiled from: " +
                   a +
                   ". Usually named .BIN and exactly 512 KB. Dump from your own console or otherwise legally obtain "
                   "it.\n\n(This is NOT the game disc \xE2\x80\x94 that is asked for next.)")
                      .c_str());
    const std::string title = g + " \xE2\x80\x94 Step 1 of 2: select PlayStation BIOS (" + a + ")";
    std::string picked;
    while (pick_runtime_file(title.c_str(), "PlayStation BIOS (*.bin)", picked, "--bios")) {
        if (validate_bios_for_launch(picked)) return picked;
    }
    return {};
}
