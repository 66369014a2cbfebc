#include "host/media/bios_resolve.h"

#include "config/bios_model.h"
#include "host/startup/remembered_paths.h"
#include "host/startup/runtime_paths.h"
#include "host/startup/start_refusal.h"
#include "host/startup/start_steps.h"
#include "platform/regular_file.h"
#include "runtime/bios/bios_module.h"
#include "runtime/disc/digest.h"

#include <cstdio>
#include <system_error>

namespace fs = std::filesystem;

std::string s_bundled_bios_rel = "bios/Zovirarodu.BIN";
bool s_zovirarodu_allowed = true;
std::string s_bios_exe_dir;

namespace {

// BIOS images are 512 KiB; nothing larger is ever read whole.
constexpr uint64_t kMaxBiosBytes = 64ull << 20;

// The built-in image's SHA-256 as the build's BIOS profile gives it.
std::string s_builtin_sha256;
// The profile itself and the folder its paths are taken from, with why.
fs::path s_profile_path;
fs::path s_profile_root;
std::string s_profile_root_why;

bool is_sha256_text(const std::string& s) {
    if (s.size() != 64) return false;
    for (char c : s) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
    }
    return true;
}

std::string lower(std::string s) {
    for (char& c : s) c = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    return s;
}

// What a file is, for matching it against the backends' images.
struct FileIdentity {
    uint64_t size = 0;
    uint32_t crc = 0;
    std::string sha256;
};

// Reads the file without blocking; false (with why) when it is not a
// readable regular file. A file too large to be a BIOS image gets its size
// only.
bool identify_file(const fs::path& path, FileIdentity& id, std::string* why) {
    std::string bytes;
    uint64_t size = 0;
    if (!Tamarind::platform::read_regular_file(path, bytes, why, kMaxBiosBytes, &size)) {
        id.size = size;
        return size > kMaxBiosBytes;
    }
    id.size = size;
    id.crc = crc32_compute(bytes.data(), bytes.size());
    uint8_t digest[32];
    psx_sha256_compute(bytes.data(), bytes.size(), digest);
    char hex[65];
    psx_digest_hex(digest, sizeof digest, hex);
    id.sha256 = hex;
    return true;
}

bool image_identity_known(const PsxBiosImage* img) { return img->crc32 != 0 || (img->sha256 && img->sha256[0]); }

// Whether the backend was translated from exactly this file.
bool backend_matches(const PsxBiosBackend* b, const FileIdentity& f) {
    const PsxBiosImage* img = b ? b->image : nullptr;
    if (!img || img->size != f.size || f.sha256.empty()) return false;
    if (image_identity_known(img)) {
        if (img->crc32 != 0 && img->crc32 != f.crc) return false;
        if (img->sha256 && img->sha256[0] && lower(img->sha256) != f.sha256) return false;
        return true;
    }
    // No placeholder ever matches: a built-in image without identity is
    // known only through the build's BIOS profile.
    return img->bundled && !s_builtin_sha256.empty() && s_builtin_sha256 == f.sha256;
}

const PsxBiosBackend* backend_for(const FileIdentity& f) {
    for (uint32_t i = 0; i < psx_bios_registry_count; ++i) {
        if (backend_matches(psx_bios_registry[i], f)) return psx_bios_registry[i];
    }
    return nullptr;
}

bool modules_buildable() { return !s_bios_exe_dir.empty() && psx_bios_module_supported(s_bios_exe_dir.c_str()); }

bool on_disk(const fs::path& p) { return TamarindV4::path_entry_exists(p); }

fs::path absolute_or_given(const fs::path& p) {
    std::error_code ec;
    fs::path a = TamarindV4::host_absolute(p, ec);
    return ec ? p : a;
}

// The built-in check: the shipped image, when it is the built-in backend's
// and that backend activates; else the reason and an empty path.
fs::path builtin_bios(const char* argv0) {
    const BuiltinBiosCheck c = check_builtin_bios(argv0);
    if (c.state == BuiltinBiosState::matching) {
        if (psx_bios_activate(psx_bios_bundled())) return c.image;
        const std::string message = "The BIOS image matches its profile but could not be made active:\n" +
                                    c.image.string();
        launcher_warning("BIOS Could Not Be Made Active", message.c_str());
        return {};
    }
    const std::string message = c.reason + "\n\n" + c.fix;
    launcher_warning(c.title.c_str(), message.c_str());
    return {};
}

}  // namespace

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
    FileIdentity f;
    if (!identify_file(path, f, nullptr)) return nullptr;
    if (out_size) *out_size = f.size;
    if (f.size < 1 || f.sha256.empty()) return nullptr;
    if (out_crc) *out_crc = f.crc;
    return backend_for(f);
}

std::string bios_accepted_images() {
    std::string out;
    auto add = [&out](const std::string& entry) {
        if (!out.empty()) out += ", ";
        out += entry;
    };
    for (uint32_t i = 0; i < psx_bios_registry_count; ++i) {
        const PsxBiosImage* img = psx_bios_registry[i] ? psx_bios_registry[i]->image : nullptr;
        if (!img || img->bundled) continue;
        add(std::string(img->image_id ? img->image_id : "") + " (" + std::to_string(img->size / 1024) + " KB)");
    }
    if (modules_buildable()) {
        static const char* const kKnown[] = {"SCPH-1001", "SCPH-5500", "SCPH-5501", "SCPH-5552"};
        for (const char* label : kKnown) {
            if (out.find(label) == std::string::npos) add(std::string(label) + " (512 KB, built on first use)");
        }
    }
    return out.empty() ? "(this build ships its own BIOS)" : out;
}

bool validate_bios_for_launch(const fs::path& path) {
    FileIdentity f;
    std::string why;
    const std::string shown = path.string();
    if (!identify_file(path, f, &why)) {
        const std::string message = "The BIOS image " + shown + " " + why +
                                    ".\n\nSelect the BIOS image file itself (usually named " +
                                    psx_expected_bios_label() + " and exactly 512 KB).";
        launcher_warning("BIOS Image Not Usable", message.c_str());
        return false;
    }
    if (f.size >= 1 && !f.sha256.empty()) {
        if (const PsxBiosBackend* b = backend_for(f)) return psx_bios_activate(b) != 0;
        const char* label = psx_bios_module_known_id(f.crc, uint32_t(f.size));
        if (label && f.size == 512 * 1024 && modules_buildable()) {
            if (!psx_bios_module_is_cached(shown.c_str(), s_bios_exe_dir.c_str())) {
                const std::string text = std::string(label) +
                                         " is not part of this build, so it will be compiled from your own image now. "
                                         "This happens once and can take a minute; the game starts when it finishes.";
                launcher_info("Preparing your BIOS", text.c_str());
            }
            char err[256] = {};
            const PsxBiosBackend* b = psx_bios_module_acquire(shown.c_str(), s_bios_exe_dir.c_str(), 1, err, sizeof err);
            if (b && psx_bios_activate(b)) return true;
            const std::string text = std::string("Could not build a backend for this BIOS: ") + err +
                                     "\n\nSee the log beside the executable. Clear the BIOS field to play on the "
                                     "bundled Zovirarodu.";
            launcher_warning("BIOS Not Prepared", text.c_str());
            return false;
        }
    }
    char text[512];
    std::snprintf(text, sizeof text,
                  "That BIOS (%llu bytes, CRC32 %08X) is not an image this build was compiled from.\n\nThis build "
                  "accepts: %s\n\nThe compiled-in code would execute against mismatched data and crash.",
                  static_cast<unsigned long long>(f.size), f.crc, bios_accepted_images().c_str());
    launcher_warning("BIOS Mismatch", text);
    return false;
}

fs::path resolve_bios_for_runtime(const std::string& requested, const char* argv0, bool use_requested) {
    s_bios_exe_dir = exe_dir_from_argv(argv0).string();
    const PsxBiosBackend* builtin = psx_bios_bundled();
    bool fallback = builtin != nullptr && s_zovirarodu_allowed;
    if (!psx_bios_has_selectable() && !modules_buildable() && fallback) return builtin_bios(argv0);
    if (psx_bios_registry_count == 0) {
        launcher_warning("Setup host \xE2\x80\x94 finish Generate & rebuild",
                         "This executable is the first-run setup host (no game/BIOS code linked).\n\nUse Generate & "
                         "rebuild in the launcher. After that succeeds, open this same shortcut again \xE2\x80\x94 it "
                         "starts the game from build-release/ (where bios/, mods/, and settings live).\n\nOr run "
                         "build-release/<game>.exe directly.");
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
        return builtin_bios(argv0);
    }
    if (fallback) return builtin_bios(argv0);
    const std::string a = bios_accepted_images();
    const std::string& g = s_picker_game_name;
    const std::string e = psx_expected_bios_label();
    launcher_info((g + " \xE2\x80\x94 PlayStation BIOS needed").c_str(),
                  (g + " requires a PlayStation BIOS.\n\nStep 1 of 2 \xE2\x80\x94 PlayStation BIOS\n\nIn the next "
                       "window, select your PlayStation BIOS dump. This build requires the exact image it was "
                       "compiled from: " +
                   a + ". Usually named " + e +
                   " and exactly 512 KB. Dump from your own console or otherwise legally obtain it.\n\n(This is NOT "
                   "the game disc \xE2\x80\x94 that is asked for next.)")
                      .c_str());
    const std::string title = g + " \xE2\x80\x94 Step 1 of 2: select PlayStation BIOS (" + a + ")";
    std::string picked;
    while (pick_runtime_file(title.c_str(), "PlayStation BIOS (*.bin)", picked, "--bios")) {
        if (validate_bios_for_launch(picked)) {
            write_cached_path(argv0, "bios.cfg", picked);
            return picked;
        }
    }
    return {};
}

fs::path discover_retail_bios_near(const char*) { return {}; }

const char* psx_expected_bios_label() { return ".BIN"; }

bool bios_set_builtin_identity(const std::string& sha256) {
    if (!is_sha256_text(sha256)) return false;
    s_builtin_sha256 = lower(sha256);
    return true;
}

bool bios_builtin_identity_known() {
    const PsxBiosBackend* b = psx_bios_bundled();
    return b && b->image && (image_identity_known(b->image) || !s_builtin_sha256.empty());
}

void bios_set_profile_origin(const fs::path& profile, const fs::path& root, const std::string& why) {
    s_profile_path = profile;
    s_profile_root = root;
    s_profile_root_why = why;
}

namespace {

std::string digest_shown(const std::string& d, size_t digits) {
    return d.size() <= digits ? d : d.substr(0, digits) + "...";
}

// Where the profile's rom was taken from, for a message about its image.
std::string image_origin() {
    if (s_profile_root.empty()) return {};
    return "\n\nThe profile's rom is taken from this folder:\n" + s_profile_root.string() + "\n" + s_profile_root_why;
}

std::string profile_line() { return s_profile_path.empty() ? std::string() : ":\n" + s_profile_path.string(); }

}  // namespace

BuiltinBiosCheck check_builtin_bios(const char* argv0, size_t digits) {
    BuiltinBiosCheck c;
    const PsxBiosBackend* builtin = psx_bios_bundled();
    if (!builtin || !bios_builtin_identity_known()) {
        c.state = BuiltinBiosState::no_profile;
        c.title = "BIOS Profile Needed";
        if (!s_profile_path.empty()) {
            c.headline = "The BIOS profile gives no SHA-256 for its image";
            c.reason = "Your BIOS profile gives no SHA-256 for its image, so no BIOS file can be checked against "
                       "it:\n" + s_profile_path.string();
            c.fix = "Write the SHA-256 of your BIOS image (sha256sum prints it) as [program.image] sha256 in the "
                    "profile.";
        } else {
            c.headline = "No BIOS profile, so no BIOS image can be checked";
            c.reason = "The game runs on console BIOS code translated from one BIOS image, and only with a file "
                       "that is that image. A BIOS profile names your image and its SHA-256; this game has none.";
            c.fix = "Write a BIOS profile, bios.toml beside the program, that names your BIOS image and its SHA-256 "
                    "(sha256sum prints it), and add the line bios_config = \"bios.toml\" to the [recompiler] table "
                    "of game.toml. The README shows both.";
        }
        return c;
    }
    c.image = resolve_bios_path(s_bundled_bios_rel.empty() ? nullptr : s_bundled_bios_rel.c_str(), argv0);
    c.wanted_sha256 = !s_builtin_sha256.empty()                              ? s_builtin_sha256
                      : builtin->image->sha256 && builtin->image->sha256[0] ? lower(builtin->image->sha256)
                                                                            : std::string();
    FileIdentity f;
    std::string why;
    const bool there = !c.image.empty() && on_disk(c.image);
    if (!there || !identify_file(c.image, f, &why)) {
        c.state = BuiltinBiosState::file_missing;
        c.title = "BIOS Image Not Found";
        c.headline = there ? "The BIOS image the BIOS profile names cannot be read"
                           : "The BIOS image the BIOS profile names is not there";
        c.reason = (there ? "The BIOS image your BIOS profile names " + why + ":\n"
                          : std::string("The BIOS image your BIOS profile names is not there:\n")) +
                   c.image.string() + image_origin();
        c.fix = "Put your BIOS image at that path, or correct rom in the BIOS profile" + profile_line();
        return c;
    }
    c.file_sha256 = f.sha256;
    if (backend_for(f) == builtin) {
        c.state = BuiltinBiosState::matching;
        c.headline = "BIOS image found; its SHA-256 matches the BIOS profile";
        c.reason = c.image.string();
        return c;
    }
    c.state = BuiltinBiosState::digest_differs;
    c.title = "BIOS Image Does Not Match";
    c.headline = "The BIOS file's SHA-256 differs from the BIOS profile's";
    const uint64_t wanted_size = builtin->image->size;
    c.reason = "The BIOS image your BIOS profile names is there, but it is not the image whose SHA-256 the profile "
               "gives.\n\n" + c.image.string() + "\nSHA-256 of the file:\n" +
               (f.sha256.empty() ? std::string("(not read)") : digest_shown(f.sha256, digits)) +
               "\nSHA-256 the profile gives:\n" + digest_shown(c.wanted_sha256, digits);
    if (f.size != wanted_size) {
        c.reason += "\nThe file is " + std::to_string(f.size) + " bytes; this console's BIOS image is " +
                    std::to_string(wanted_size) + " bytes.";
        c.fix = "Choose the BIOS image itself as rom in the BIOS profile" + profile_line();
    } else {
        c.fix = "If this file is your BIOS image, write its SHA-256 (sha256sum prints it) as [program.image] sha256 "
                "in the BIOS profile; otherwise point rom in the profile at the image whose SHA-256 it gives" +
                profile_line();
    }
    return c;
}

void bios_resolve_reset() {
    s_bundled_bios_rel = "bios/Zovirarodu.BIN";
    s_zovirarodu_allowed = true;
    s_bios_exe_dir.clear();
    s_builtin_sha256.clear();
    s_profile_path.clear();
    s_profile_root.clear();
    s_profile_root_why.clear();
}
