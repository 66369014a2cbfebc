#include "host/replay/replay_host.h"

#include "codegen/autocapture.h"
#include "codegen/codegen_services.h"
#include "debug/crash_trace.h"
#include "host/frame/frame_turbo.h"
#include "host/frame/host_frame.h"
#include "host/frame/host_mod_settings.h"
#include "host/input/host_hotkeys.h"
#include "host/input/host_input.h"
#include "host/input/pad_input.h"
#include "host/startup/runtime_paths.h"
#include "host/video/host_osd.h"
#include "mods/mod_services.h"
#include "platform/c_locale_number.h"
#include "psx_cycles.h"
#include "psx_memory.h"
#include "runtime/bios/native_kernel.h"
#include "runtime/cdrom/cdrom.h"
#include "runtime/core/switches.h"
#include "runtime/core/trace_context.h"
#include "runtime/disc/digest.h"
#include "runtime/dispatch/idle_skip.h"
#include "runtime/dynamic/overlay_loader.h"
#include "runtime/gpu/gpu_render.h"
#include "runtime/sio/memcard.h"
#include "runtime/sio/sio.h"
#include "runtime/sio/sio_pads.h"
#include "state/host_frame_state.h"
#include "state/replay_services.h"
#include "state/replay_session.h"
#include "state/session_services.h"
#include "state/state_hooks.h"
#include "platform/regular_file.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string s_replay_serial;
std::string s_replay_bios_file;
uint32_t s_codegen_hash = 0;
std::string s_replay_saved_settings;
int s_load_slot_set = -1;
bool s_digests_done = false;
std::string s_exe_sha256;  // "" when the program could not be read
bool s_bios_crc_ok = false;
uint32_t s_bios_crc = 0;

constexpr size_t kCardBytes = 0x20000;

// One setting of the text: its name, how to read it, how to apply it.
struct Setting {
    const char* name;
    long (*get)();
    void (*set)(long value);
};

long pad_connected(int port) { return sio_get_pad_connected(static_cast<unsigned>(port)); }
long pad_capable(int port) { return sio_get_pad_config_capable(port); }
long pad_analog(int port) { return sio_get_pad_analog(port); }
void set_pad_analog(int port, long v) {
    if (sio_get_pad_analog(port) != v) sio_set_pad_type(port, static_cast<unsigned>(v), 128, 128, 128, 128);
}

// In the order of the text; "mods" follows p1_config_capable.
const Setting kSettings[] = {
    {"cd_speed", [] { return static_cast<long>(cdrom_get_speed()); },
     [](long v) { cdrom_set_speed(static_cast<int>(v)); }},
    // A rate of 0 was never a rate: the run keeps its own.
    {"cd_instant_rate", [] { return static_cast<long>(cdrom_get_instant_rate()); },
     [](long v) {
         if (v > 0) cdrom_set_instant_rate(static_cast<int>(v));
     }},
    {"turbo_loads", [] { return static_cast<long>(g_turbo_loads_enabled); },
     [](long v) { g_turbo_loads_enabled = v != 0 ? 1 : 0; }},
    {"turbo_load_wall", [] { return static_cast<long>(g_turbo_load_wall_multiplier); },
     [](long v) { g_turbo_load_wall_multiplier = static_cast<int>(v); }},
    {"p1_connected", [] { return pad_connected(0); }, [](long v) { sio_set_pad_connected(0, v != 0); }},
    {"p1_config_capable", [] { return pad_capable(0); }, [](long v) { sio_set_pad_config_capable(0, v != 0); }},
    {"cd_game_speed", [] { return static_cast<long>(cdrom_get_game_speed()); },
     [](long v) { cdrom_set_game_speed(static_cast<int>(v)); }},
    {"auto_skip_fmv", [] { return static_cast<long>(g_auto_skip_fmv); }, [](long v) { g_auto_skip_fmv = v != 0; }},
    {"idle_skip", [] { return static_cast<long>(psx_idle_skip_setting()); },
     [](long v) { psx_idle_skip_set_enabled(v != 0); }},
    {"p1_analog", [] { return pad_analog(0); }, [](long v) { set_pad_analog(0, v); }},
    {"p2_connected", [] { return pad_connected(1); }, [](long v) { sio_set_pad_connected(1, v != 0); }},
    {"p2_config_capable", [] { return pad_capable(1); }, [](long v) { sio_set_pad_config_capable(1, v != 0); }},
    {"p2_analog", [] { return pad_analog(1); }, [](long v) { set_pad_analog(1, v); }},
};

// The committed mod plan's fingerprint, printable characters only and at
// most 200 of them; "none" without one.
std::string mods_fingerprint() {
    std::string out;
    for (const char c : TamarindV4::mod_runtime_fingerprint()) {
        if (c >= 33 && c <= 126 && out.size() < 200) out += c;
    }
    return out.empty() ? "none" : out;
}

void append(char* buf, size_t size, const char* text) {
    if (!buf || size == 0) return;
    const size_t used = std::strlen(buf);
    if (used + 1 >= size) return;
    std::snprintf(buf + used, size - used, "%s", text);
}

void add_mismatch(char* buf, size_t size, const char* name) {
    if (!buf || size == 0) return;
    const size_t used = std::strlen(buf);
    std::snprintf(buf + used, size - used, "%s%s", used ? ", " : "", name);
}

void compute_digests() {
    if (s_digests_done) return;
    s_digests_done = true;
    uint8_t digest[32];
    const std::string exe = running_executable_path();
    if (!exe.empty() && psx_sha256_file(std::filesystem::path(exe), digest) == PsxFileHashResult::ok) {
        char hex[65];
        for (int i = 0; i < 32; ++i) std::snprintf(hex + i * 2, 3, "%02x", digest[i]);
        s_exe_sha256 = hex;
    }
    if (s_replay_bios_file.empty()) return;
    // Opened without blocking and only as a regular file; then streamed.
    std::FILE* file = Tamarind::platform::open_regular_stream(s_replay_bios_file, nullptr);
    if (!file) return;
    std::vector<char> block(1 << 20);
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t got; (got = std::fread(block.data(), 1, block.size(), file)) > 0;) {
        crc = crc32_update(crc, block.data(), static_cast<uint64_t>(got));
    }
    const bool whole = std::feof(file) && !std::ferror(file);
    std::fclose(file);
    if (!whole) return;
    s_bios_crc = ~crc;
    s_bios_crc_ok = true;
}

}  // namespace

void replay_host_set_run_identity(const char* serial, const char* bios_path, uint32_t codegen_hash) {
    s_replay_serial = serial ? serial : "";
    s_replay_bios_file = bios_path ? bios_path : "";
    s_codegen_hash = codegen_hash;
    s_digests_done = false;
}

void replay_host_osd(const char* text, int duration_ms) {
    std::printf("replay_osd: %s\n", text ? text : "");
    std::fflush(stdout);
    host_osd_push(text, duration_ms);
}

void replay_host_product(char* buf, size_t size) {
    if (!buf || size == 0) return;
    buf[0] = '\0';
    compute_digests();
    char line[128];
    if (!s_exe_sha256.empty()) {
        std::snprintf(line, sizeof line, "exe_sha256=%s\n", s_exe_sha256.c_str());
        append(buf, size, line);
    }
    std::snprintf(line, sizeof line, "codegen=%08x\n", s_codegen_hash);
    append(buf, size, line);
    if (s_bios_crc_ok) {
        std::snprintf(line, sizeof line, "bios_crc32=%08x\n", s_bios_crc);
        append(buf, size, line);
    }
    // The renderer that draws this run, not the one asked for: a headless
    // run, or one whose OpenGL context could not be made, draws in software
    // whatever the settings name.
    const int backend = gr_backend();
    const char* renderer = backend == 2 ? "vulkan" : backend == 1 ? "opengl" : "software";
    std::snprintf(line, sizeof line, "renderer=%s\n", renderer);
    append(buf, size, line);
#if defined(_WIN32)
    append(buf, size, "platform=windows-x64\n");
#else
    append(buf, size, "platform=linux-x64\n");
#endif
}

void replay_host_boot_path(char* buf, size_t size) {
    namespace fs = std::filesystem;
    if (!buf || size == 0) return;
    buf[0] = '\0';
    const char* root = savestate_root_dir();
    if (!root || !*root) return;
    const fs::path dir = fs::path(root) / "replays";
    std::error_code ec;
    fs::create_directories(dir, ec);
    std::string serial = s_replay_serial.empty() ? "game" : s_replay_serial;
    for (char& c : serial) {
        if (!std::isalnum(static_cast<unsigned char>(c)) || static_cast<unsigned char>(c) > 127) c = '_';
    }
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%SZ", &utc);
    const std::string base = serial + "-boot-" + stamp;
    for (int n = 0; n < 100; ++n) {
        const std::string name = n == 0 ? base + ".psxrpl" : base + "-" + std::to_string(n) + ".psxrpl";
        const fs::path p = dir / name;
        if (fs::exists(p, ec)) continue;
        // Whole or not at all: a cut name would be written in another folder.
        if (p.string().size() < size) std::snprintf(buf, size, "%s", p.string().c_str());
        return;
    }
}

int replay_host_at_power_on(void) {
    if (s_load_slot_set < 0) s_load_slot_set = psx_switch(PSX_SW_LOAD_SLOT) ? 1 : 0;
    return replay_frontend_frame() == 0 && !s_load_slot_set && !savestate_restored_into_guest() ? 1 : 0;
}

void replay_host_settings_capture(char* buf, size_t size) {
    if (!buf || size == 0) return;
    buf[0] = '\0';
    char line[256];
    bool mods_written = false;
    for (const Setting& s : kSettings) {
        std::snprintf(line, sizeof line, "%s=%ld\n", s.name, s.get());
        append(buf, size, line);
        if (!mods_written && std::strcmp(s.name, "p1_config_capable") == 0) {
            std::snprintf(line, sizeof line, "mods=%s\n", mods_fingerprint().c_str());
            append(buf, size, line);
            mods_written = true;
        }
    }
}

void replay_settings_apply_text(const char* text, char* mismatch, size_t size) {
    if (mismatch && size > 0) mismatch[0] = '\0';
    if (!text) return;
    const char* p = text;
    while (*p) {
        const char* end = std::strchr(p, '\n');
        const std::string line = end ? std::string(p, end) : std::string(p);
        p = end ? end + 1 : p + line.size();
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string name = line.substr(0, eq), value = line.substr(eq + 1);
        if (name == "mods") {
            if (value != mods_fingerprint()) add_mismatch(mismatch, size, "enabled mods");
            continue;
        }
        const Setting* known = nullptr;
        for (const Setting& s : kSettings) {
            if (name == s.name) known = &s;
        }
        if (!known) {
            add_mismatch(mismatch, size, name.c_str());
            continue;
        }
        // Past an int's range a value stands at the range's end: the
        // settings are ints, and cut to its low bits "cd_speed=4294967298"
        // would be speed 2.
        known->set(Tamarind::platform::c_locale_atoi(value.c_str()));
    }
}

void replay_host_settings_apply(const char* text, char* mismatch, size_t size) {
    char saved[1024];
    replay_host_settings_capture(saved, sizeof saved);
    s_replay_saved_settings = saved;
    replay_settings_apply_text(text, mismatch, size);
}

void replay_host_settings_restore(void) { replay_settings_apply_text(s_replay_saved_settings.c_str(), nullptr, 0); }

int replay_host_cards_capture(uint8_t* buffer, ReplayCardRecord* record) {
    if (record) record->flags = 0;
    if (!buffer) return 1;
    for (int card = 0; card < 2; ++card) {
        if (memcard_export_raw(card, buffer + card * kCardBytes) == 0 && record) record->flags |= 1u << card;
    }
    return 1;
}

int replay_host_cards_install(const uint8_t* images, unsigned count) {
    if (memcard_replay_begin(images, count) != 0) return 0;
    sio_cards_replaced();
    return 1;
}

void replay_host_cards_restore(void) {
    sio_cards_replaced();
    memcard_replay_end();
}

int replay_host_can_record(char* reason, size_t size) {
    const char* why = nullptr;
    if (psx_netplay_active()) why = "netplay is active";
    else if (sio_get_multitap() || g_offline_pad_count > 2) why = "a multitap is attached";
    else if (psx_selfcheck_input_locked()) why = "a self-check owns input";
    else if (!memcard_replay_supported()) why = "these memory cards cannot be stored in a replay";
    else if (!savestate_root_dir() || !*savestate_root_dir()) why = "save states are not available for this game";
    if (!why) return 1;
    if (reason && size > 0) std::snprintf(reason, size, "%s", why);
    return 0;
}

int replay_host_request_anchor(void) { return savestate_request_anchor(); }

int replay_host_take_anchor(uint8_t** blob, size_t* size, uint8_t* cards, uint32_t* cards_mask) {
    return savestate_take_anchor(blob, size, cards, cards_mask);
}

int replay_host_load_anchor(const uint8_t* blob, size_t size) {
    return savestate_request_load_blob_quiet(blob, size);
}

int replay_host_take_load_result(void) {
    // Both flags are taken, whichever is set.
    const int failed = savestate_take_load_failed();
    const int completed = savestate_take_load_completed();
    return failed ? -1 : completed ? 1 : 0;
}

int replay_host_recording_input_contract(uint64_t* profile, char* reason, size_t size) {
    if (psx_netplay_active()) {
        if (reason && size > 0) std::snprintf(reason, size, "%s", "netplay is active");
        return 0;
    }
    return replay_sio_input_contract(profile, reason, size);
}

int replay_host_identity(ReplayIdentity* out, char* reason, size_t size) {
    return replay_identity_current(out, psx_bios_hle_enabled(), psx_bios_hle_boot_skip_enabled(), reason, size);
}

int replay_host_state_digest(ReplayStateDigest* out) {
    if (!out || !debug_cpu_ptr) return 0;
    out->core = netplay_core_digest(debug_cpu_ptr);
    out->av = netplay_av_digest();
    out->aux = netplay_aux_digest();
    out->ext = netplay_baseline_ext_digest();
    return 1;
}

namespace {

ReplayCodeObserver s_code_observer = nullptr;

// Autocapture tells of a capture write starting as a code event of its own.
void capture_started() {
    if (s_code_observer) s_code_observer('C', nullptr);
}

// Runs the automatic capture and the active code provider once; true while
// either still has work (a capture to write, a compile running).
bool pump_code_producers() {
    overlay_autocapture_tick();
    const CodeProviderOps* provider = code_provider_active();
    if (provider && provider->frame_poll) provider->frame_poll();
    const bool busy = provider && provider->busy && provider->busy();
    return busy || overlay_autocapture_replay_has_work();
}

}  // namespace

void replay_host_code_watch(ReplayCodeObserver observer) {
    s_code_observer = observer;
    overlay_loader_set_code_observer(observer);
    overlay_autocapture_watch(observer ? capture_started : nullptr);
}

void replay_host_code_admit(int on) {
    if (on) overlay_loader_admit_begin();
    else overlay_loader_admit_end();
}

int replay_host_code_admit_unit(const char* unit) { return overlay_loader_admit(unit); }
void replay_host_code_rescan(void) { overlay_loader_admit_rescan(); }
char* replay_host_code_set(int* count) { return overlay_loader_code_set_lines(count); }

void replay_host_code_capture_schedule(int mode) { overlay_autocapture_replay_set(mode == 2 ? 2 : mode ? 1 : 0); }

int replay_host_code_capture(void) {
    while (pump_code_producers()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return overlay_autocapture_replay_capture();
}

int replay_host_code_unit(const char* unit, int load, int wait) {
    if (!overlay_loader_unit_present(unit)) {
        if (!wait) return 0;
        const auto start = std::chrono::steady_clock::now();
        while (!overlay_loader_unit_present(unit)) {
            if (!pump_code_producers()) return 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        std::printf("replay_code_wait: unit=%s ms=%llu\n", unit, static_cast<unsigned long long>(waited.count()));
    }
    return load ? overlay_loader_load_unit(unit) : 1;
}

uint8_t* replay_host_ram(void) { return ram; }
uint64_t replay_host_cycle(void) { return psx_cycle_count; }
int replay_host_fast_forward(void) { return g_manual_turbo_latched; }
void replay_host_set_fast_forward(int on) { g_manual_turbo_latched = on; }
void replay_host_exit(int status, const char* reason) { replay_exit(status, reason); }

void replay_exit(int status, const char* reason) {
    psx_capture_finish();
    // A run whose pictures or sound could not be written did not succeed.
    if (status == 0 && psx_capture_failed()) {
        status = 2;
        reason = "capture-output-failed";
    }
    std::fflush(stdout);
    psx_crash_trace_set_exit_origin(reason ? reason : "");
    std::exit(status);
}

namespace {

int session_cards_capture(uint8_t* images, uint32_t* mask) {
    ReplayCardRecord record{};
    const int ok = replay_host_cards_capture(images, &record);
    if (mask) *mask = record.flags;
    return ok;
}

int session_state_digest(uint32_t out[4]) {
    ReplayStateDigest d{};
    if (!replay_host_state_digest(&d)) return 0;
    out[0] = d.core;
    out[1] = d.av;
    out[2] = d.aux;
    out[3] = d.ext;
    return 1;
}

const uint8_t* session_ram() { return replay_host_ram(); }

}  // namespace

void replay_host_install_session(void) {
    ReplaySessionHost host{};
    host.osd = replay_host_osd;
    host.identity = replay_host_identity;
    host.product = replay_host_product;
    host.at_power_on = replay_host_at_power_on;
    host.can_record = replay_host_can_record;
    host.input_contract = replay_host_recording_input_contract;
    host.request_anchor = replay_host_request_anchor;
    host.take_anchor = replay_host_take_anchor;
    host.load_anchor = replay_host_load_anchor;
    host.take_load_result = replay_host_take_load_result;
    host.settings_capture = replay_host_settings_capture;
    host.settings_apply = replay_host_settings_apply;
    host.settings_restore = replay_host_settings_restore;
    host.cards_capture = session_cards_capture;
    host.cards_install = replay_host_cards_install;
    host.cards_restore = replay_host_cards_restore;
    host.ram = session_ram;
    host.cycle = replay_host_cycle;
    host.state_digest = session_state_digest;
    host.code_set = replay_host_code_set;
    host.code_watch = replay_host_code_watch;
    host.code_admit = replay_host_code_admit;
    host.code_admit_unit = replay_host_code_admit_unit;
    host.code_rescan = replay_host_code_rescan;
    host.code_unit = replay_host_code_unit;
    host.code_capture_schedule = replay_host_code_capture_schedule;
    host.code_capture = replay_host_code_capture;
    host.fast_forward = replay_host_fast_forward;
    host.set_fast_forward = replay_host_set_fast_forward;
    host.boot_path = replay_host_boot_path;
    host.exit = replay_host_exit;
    replay_session_set_host(&host);
    replay_set_terminal_boundary_source(host_frame_replay_boundary_pending);
}

void replay_host_live_pad(int live_override, int16_t* buttons, uint8_t sticks[4]) {
    *buttons = -1;
    std::memset(sticks, 128, 4);
    if (live_override >= 0) {
        *buttons = static_cast<int16_t>(static_cast<uint16_t>(live_override));
        return;
    }
    PsxNetPad pad;
    if (!capture_pad_slot_view(0, &pad, false, true)) return;
    *buttons = static_cast<int16_t>(pad.buttons);
    std::memcpy(sticks, pad.axis, 4);
}

void replay_host_frame_prepare(int live_override) {
    if (!replay_frontend_configured()) {
        // What a killed run's replay writes left in the recordings folder.
        const char* root = savestate_root_dir();
        if (root && *root) replay_session_clear_leftovers((std::filesystem::path(root) / "replays").c_str(), 1);
        ReplayFrontendConfig config;
        replay_frontend_config_from_switches(&config);
        replay_frontend_configure(&config);
    }
    // Only playback looks at the live pad, for its take-over test (from the
    // frame that starts it: a button held then must not arm the take-over).
    int16_t live = -1;
    uint8_t live_sticks[4] = {128, 128, 128, 128};
    if (replay_frontend_wants_live_pad()) replay_host_live_pad(live_override, &live, live_sticks);
    int16_t buttons = -1;
    uint8_t sticks[4] = {128, 128, 128, 128};
    if (replay_frontend_prepare(live, live_sticks, &buttons, sticks)) {
        g_replay_p1_buttons = static_cast<uint16_t>(buttons);
        std::memcpy(g_replay_p1_sticks, sticks, sizeof sticks);
    }
}

void replay_host_frame_observe(void) {
    put_replay_pads();
    uint8_t sticks[4] = {128, 128, 128, 128};
    sio_get_pad_sticks(0, sticks);
    replay_frontend_observe(static_cast<int16_t>(sio_get_pad_buttons_slot(0)), sticks);
}

void replay_host_reset(void) {
    s_replay_serial.clear();
    s_replay_bios_file.clear();
    s_codegen_hash = 0;
    s_replay_saved_settings.clear();
    s_load_slot_set = -1;
    s_digests_done = false;
    s_exe_sha256.clear();
    s_bios_crc_ok = false;
    s_bios_crc = 0;
}
