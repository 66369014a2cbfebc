#include "host/launcher/launcher_host.h"

#include "host/startup/guest_start.h"
#include "host/startup/regional.h"
#include "host/startup/runtime_paths.h"
#include "host/startup/start_refusal.h"
#include "host/startup/start_steps.h"
#include "platform/process.h"
#include "runtime/bios/bios_module.h"
#include "runtime/bios/psx_bios.h"
#include "runtime/disc/digest.h"
#include "runtime/disc/disc_identity.h"
#include "runtime/interp/fntrace.h"
#include "runtime/sio/memcard.h"
#include "platform/regular_file.h"
#include "state/netplay_services.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

std::string g_lnch_argv0;
bool g_lnch_can_regen = false;
std::string g_lnch_expected_serial;
bool g_lnch_has_crc = false;
uint32_t g_lnch_expected_crc = 0;
bool g_lnch_netplay_available = false;
int g_lnch_direct_shortcut = -1;
std::string g_lnch_lobby_url;
std::string g_launcher_disc_path;
bool (*g_lnch_required_disc_check)(const fs::path&, std::string&) = nullptr;
LauncherDiscRoster g_lnch_disc_roster = {nullptr, nullptr};

const char* const kPrepareDiscLabel = "Convert 2448-byte dump\u2026";
const char* const kPrepareDiscHelp =
    "If you have a 2448-byte/sector Quarn ISO dump, convert it to a MODE2/2352 .bin/.cue under quarn/ (same as "
    "tools/prepare_disc.py).";
const char* const kBiosPrepareTexts[5] = {
    "Prepare this BIOS",
    ("This BIOS is not part of the build yet. Preparing it compiles a backend from your own image on this machine, "
     "once (about a minute); no disc or rebuild is needed. Or use Zovirarodu to play now."),
    "Prepare BIOS", "Compiling your BIOS for this build\u2026", "BIOS ready \u2014 continue to the launcher."};

namespace {

constexpr long long kBiosSize = 524288;

template <size_t N>
void put(char (&field)[N], const std::string& text) {
    std::snprintf(field, N, "%s", text.c_str());
}

void put_buffer(char* out, size_t size, const std::string& text) {
    if (out && size) std::snprintf(out, size, "%s", text.c_str());
}

fs::path exe_dir() { return exe_dir_from_argv(g_lnch_argv0.empty() ? nullptr : g_lnch_argv0.c_str()); }

// The BIOS path to open: resolved like the start-up does, or as given.
fs::path resolved_bios(const char* path) {
    const fs::path r = resolve_bios_path(path, g_lnch_argv0.empty() ? nullptr : g_lnch_argv0.c_str());
    return r.empty() ? fs::path(path) : r;
}

bool backend_examinable() {
    const std::string dir = exe_dir().string();
    return g_lnch_can_regen || psx_bios_module_supported(dir.c_str()) || psx_bios_registry_count == 0 ||
           psx_bios_has_selectable();
}

void bios_check(const char* path, RecompLauncherCBiosVerify* v) {
    const std::string expected = psx_expected_bios_label();
    if (!path || !path[0]) {
        if (!s_zovirarodu_allowed) {
            put(v->status, "PlayStation BIOS required (" + expected + ").");
        } else if (psx_bios_bundled()) {
            // The build's own BIOS runs only on the image its profile names:
            // a start sure to be refused is not offered.
            const BuiltinBiosCheck c = check_builtin_bios(g_lnch_argv0.empty() ? nullptr : g_lnch_argv0.c_str(), 16);
            v->usable = c.state == BuiltinBiosState::matching ? 1 : 0;
            v->profile_state = c.state == BuiltinBiosState::matching         ? 1
                               : c.state == BuiltinBiosState::digest_differs ? 2
                               : c.state == BuiltinBiosState::no_profile     ? 3
                                                                             : 4;
            put(v->status, c.headline);
            put(v->detail, c.fix.empty() ? c.reason : c.reason + "\n\n" + c.fix);
            if (c.image.string().size() < sizeof v->image) put(v->image, c.image.string());  // whole or not at all
        } else if (psx_bios_registry_count > 0) {
            put(v->status, "PlayStation BIOS required (" + expected + ").");
        } else {
            v->usable = 1;
            put(v->status, "Zovirarodu will be emitted on Generate & rebuild (optional: pick " + expected +
                             "). Play uses build-release/ after rebuild.");
        }
        return;
    }
    if (!backend_examinable()) {
        // The own BIOS runs on the image its profile names and on no other.
        put(v->status, "This build runs only the BIOS image its BIOS profile names. To use this file, point rom in "
                       "the profile (bios.toml) at it.");
        return;
    }
    try {
        const fs::path file = resolved_bios(path);
        // Opened without blocking and only as a regular file.
        uint64_t measured = 0;
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(
            Tamarind::platform::open_regular_stream(file, nullptr, nullptr, &measured), std::fclose);
        if (!in) {
            put(v->status, "BIOS file not found.");
            return;
        }
        const long long size = static_cast<long long>(measured);
        if (size != kBiosSize) {
            char text[160];
            std::snprintf(text, sizeof text, "BIOS must be exactly %lld bytes (got %lld). Use %s.", kBiosSize, size,
                          expected.c_str());
            put(v->status, text);
            return;
        }
        std::vector<uint8_t> bytes(kBiosSize);
        if (std::fread(bytes.data(), 1, bytes.size(), in.get()) != bytes.size()) {
            put(v->status, "Failed to read BIOS file.");
            return;
        }
        const uint32_t crc = crc32_compute(bytes.data(), bytes.size());
        v->recognised = 1;
        char text[160];
        std::snprintf(text, sizeof text, "CRC32 %08X (this build pins %s, whose identity is not recorded here).", crc,
                      "");
        put(v->status, text);
        if (psx_bios_registry_count == 0 || bios_backend_for_file(file, nullptr, nullptr)) {
            v->usable = 1;
            return;
        }
        const std::string dir = exe_dir().string();
        const char* known = psx_bios_module_known_id(crc, kBiosSize);
        if (psx_bios_module_supported(dir.c_str()) && known) {
            v->recognised = 0;
            const std::string file_text = file.string();
            if (psx_bios_module_is_cached(file_text.c_str(), dir.c_str())) {
                v->usable = 1;
                put(v->status, std::string(known) + " (CRC OK, ready).");
            } else {
                v->needs_preparation = 1;
                put(v->status, std::string(known) +
                                 " (CRC OK). Prepare it once for this build (about a minute); then it is ready every "
                                 "launch.");
            }
        } else if (g_lnch_can_regen) {
            v->needs_preparation = 1;
            put(v->status, "This BIOS is not compiled into the current build. Generate & rebuild to switch (or use "
                         "Zovirarodu).");
        } else {
            put(v->status, "This BIOS is not compiled into this build and cannot be added to it. Use one this build "
                         "accepts, or clear the field for Zovirarodu.");
        }
    } catch (const std::exception& e) {
        put(v->status, e.what()[0] ? std::string("BIOS check failed: ") + e.what() : "BIOS check failed.");
    }
}

}  // namespace

int ae_disc_verify(const char* path, RecompLauncherCDiscVerify* v) {
    if (!path || !path[0] || !v) return 0;
    g_launcher_disc_path = path;
    *v = RecompLauncherCDiscVerify{};
    if (!fntrace_is_game_started()) {
        if (const int r = TamarindV4::regional::picked(path); r != 0) {
            v->verdict = r > 0 ? 1 : 3;
            v->regional_handoff = r > 0 ? 1 : 0;
            return 1;
        }
    }
    const std::string expected = g_lnch_disc_roster.expected_serial
                                     ? g_lnch_disc_roster.expected_serial(path, g_lnch_expected_serial)
                                     : g_lnch_expected_serial;
    // Where netplay checks are wanted the disc is held to what online play
    // needs of it (its track list and fingerprint).
    const TamarindV4::NetplayDiscExpect netplay = netplay_expect_for_disc(path);
    const TamarindV4::DiscIdentity id = TamarindV4::identify_disc(path, expected, g_lnch_expected_crc, g_lnch_has_crc,
                                                                  g_lnch_has_crc, g_lnch_netplay_available ? &netplay : nullptr);
    const bool expected_missing = !expected.empty() && !id.serial_matches;
    put(v->serial, expected_missing ? id.serial : (id.serial.empty() ? expected : id.serial));
    put(v->region, id.region);
    v->iso_header_matches = id.iso_header_found ? 1 : 0;
    std::string shown_expected = expected;
    if (id.image_opened && id.iso_header_found && !expected.empty()) {
        v->roster_match = id.serial_matches ? 1 : 2;
        put(v->expected_serials, expected);
    } else if (id.image_opened && id.iso_header_found && g_lnch_disc_roster.roster_judgement) {
        std::string list;
        bool matches = false;
        if (g_lnch_disc_roster.roster_judgement(path, id.serial, list, matches)) {
            v->roster_match = matches ? 1 : 2;
            put(v->expected_serials, list);
            shown_expected = list;
        }
    }
    if (g_lnch_netplay_available) {
        v->track_count = static_cast<int32_t>(id.track_count);
        v->tracks_as_expected = id.netplay_ok ? 1 : 0;
        put(v->fingerprint, id.toc_fingerprint);
        put(v->note, id.netplay_message);
        g_session_disc_fp = id.toc_fingerprint;
        psx_lobby_set_disc_fp(g_session_disc_fp.c_str());
        g_session_netplay_disc_ok = id.netplay_ok && !id.toc_fingerprint.empty();
    } else {
        v->tracks_as_expected = 1;
        g_session_disc_fp.clear();
        g_session_netplay_disc_ok = false;
    }
    if (!id.image_opened || !id.iso_header_found || expected_missing || v->roster_match == 2) {
        v->verdict = 3;
    } else if (id.crc_check && id.crc_computed && !id.crc_matches) {
        v->verdict = 2;
    } else if (g_lnch_netplay_available) {
        v->verdict = v->tracks_as_expected ? 1 : 2;
    } else {
        v->verdict = 1;
    }
    std::string required_reason;
    if (g_lnch_required_disc_check && !g_lnch_required_disc_check(path, required_reason)) {
        v->verdict = 3;
        v->tracks_as_expected = 0;
        g_session_netplay_disc_ok = false;
        put(v->note, required_reason);
    } else {
        required_reason.clear();
    }
    std::string detail = required_reason;
    if (detail.empty()) detail = id.message;
    if (detail.empty() && (expected_missing || v->roster_match == 2)) {
        detail = "the disc does not carry the expected serial";
    }
    if (detail.empty()) detail = id.netplay_message;
    char line[320];
    std::snprintf(line, sizeof line, "verdict=%s serial=%s expected=%s tracks=%d%s%s",
                  v->verdict == 1 ? "ok" : v->verdict == 2 ? "warning" : "refused", id.serial.c_str(),
                  shown_expected.c_str(), static_cast<int>(id.track_count), detail.empty() ? "" : "; ", detail.c_str());
    psx_start_note_launcher("disc", line);
    return 1;
}

int ae_bios_verify(const char* path, RecompLauncherCBiosVerify* v) {
    if (!v) return 0;
    *v = RecompLauncherCBiosVerify{};
    bios_check(path, v);
    psx_start_note_launcher("bios", v->status);
    return 1;
}

int ae_memcard_inspect(const char* path, RecompLauncherCMemcard* card) {
    if (!path || !path[0] || !card) return 0;
    MemcardSummary s{};
    if (memcard_summary_path(path, &s) < 0) return 0;
    card->valid = s.valid;
    card->used_blocks = s.used_blocks;
    std::memcpy(card->block_used, s.block_used, sizeof card->block_used);
    return 1;
}

namespace {

struct ProgressSink {
    RecompLauncherCProgress progress;
    void* user;
};

void ae_bios_prepare_progress(void* context, float fraction, const char* text) {
    const ProgressSink* sink = static_cast<const ProgressSink*>(context);
    if (sink && sink->progress) sink->progress(sink->user, fraction, text);
}

}  // namespace

int ae_bios_prepare(const char* path, char* error, size_t error_size, RecompLauncherCProgress progress, void* user) {
    put_buffer(error, error_size, "");
    if (!path || !path[0]) {
        put_buffer(error, error_size, "No BIOS selected.");
        return 0;
    }
    const std::string file = resolved_bios(path).string();
    const std::string dir = exe_dir().string();
    ProgressSink sink{progress, user};
    psx_bios_module_set_progress(ae_bios_prepare_progress, &sink);
    char err[256] = {};
    const PsxBiosBackend* backend = psx_bios_module_acquire(file.c_str(), dir.c_str(), 1, err, sizeof err);
    psx_bios_module_set_progress(nullptr, nullptr);
    if (!backend) {
        put_buffer(error, error_size, err);
        return 0;
    }
    if (progress) progress(user, 1.0f, "BIOS ready.");
    return 1;
}

int ae_prepare_disc(const char* source, char* out, size_t out_size, char* error, size_t error_size) {
    if (!source || !out || !out_size) return 0;
    out[0] = '\0';
    put_buffer(error, error_size, "");
    std::error_code ec;
    if (!fs::is_regular_file(source, ec)) {
        put_buffer(error, error_size, "Source dump not found.");
        return 0;
    }
    const fs::path root = find_upward(exe_dir(), "tools/prepare_disc.py");
    if (root.empty()) {
        put_buffer(error, error_size, "tools/prepare_disc.py not found near the executable.");
        return 0;
    }
    const fs::path out_dir = root / "quarn";
    fs::create_directories(out_dir, ec);
    Tamarind::platform::ProcessOptions options;
    options.stdout_to = Tamarind::platform::ProcessOutput::inherit;
    options.stderr_to = Tamarind::platform::ProcessOutput::inherit;
    const auto r = Tamarind::platform::run_process(
        {"python3", (root / "tools" / "prepare_disc.py").string(), source, "--out-dir", out_dir.string()}, options);
    if (!r.succeeded()) {
        char text[160];
        std::snprintf(text, sizeof text, "prepare_disc.py failed (exit %d). Check the dump is 2448 bytes/sector.",
                      r.exit_code);
        put_buffer(error, error_size, text);
        return 0;
    }
    fs::path chosen = out_dir / "Quarn Showdown (USA).cue";
    if (!fs::exists(chosen, ec)) chosen = out_dir / "Quarn Showdown (USA).bin";
    if (!fs::exists(chosen, ec)) {
        put_buffer(error, error_size, "prepare_disc finished but no .cue/.bin was written.");
        return 0;
    }
    put_buffer(out, out_size, normalize_disc_path_for_launch(chosen).string());
    return 1;
}
