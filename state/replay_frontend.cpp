// The replay front end: starts playback or a recording at the right frame,
// hands the live pad to playback and the applied pad to recording, keeps
// fast forward on while playing fast, counts a recording's frame limit and
// ends the process when a run made for one replay is over.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include "config/c_number.h"
#include "runtime/core/switches.h"
#include "state/host_frame_state.h"
#include "state/replay_session.h"
#include "state/session_services.h"

namespace {

struct FrontEnd {
    std::string play_path, record_file, record_path;
    bool play_pending = false;
    bool configured = false;
    bool power_on_recording = false;
    bool exit_at_end = false;
    bool fast = false;
    int64_t record_at = -1;
    int64_t frame_limit = 0, limit_counted = 0;
    int64_t frame = -1;
    int prev_state = 0;
    int saved_fast_forward = -1;
};
FrontEnd s_fe;
int s_recording_requested = 0;

const ReplaySessionHost& host() { return *replay_session_host(); }

void host_exit(int status, const char* reason) {
    if (host().exit) host().exit(status, reason);
}

void restore_fast_forward() {
    if (s_fe.saved_fast_forward >= 0 && host().set_fast_forward) host().set_fast_forward(s_fe.saved_fast_forward);
    s_fe.saved_fast_forward = -1;
}

// A whole decimal number (optionally negative) that fits 64 bits, or
// fallback when the text is not one; a value given but not taken is named,
// since the recording it was meant for then starts, or stops, otherwise.
int64_t decimal(const char* name, const char* text, int64_t fallback) {
    if (!text || !*text) return fallback;
    long long v = 0;
    const std::string why = TamarindV4::c_integer_in_range(text, INT64_MIN, INT64_MAX, v);
    if (why.empty()) return static_cast<int64_t>(v);
    std::fprintf(stderr, "tamarind: %s=\"%s\" ignored (%s)\n", name, text, why.c_str());
    std::fflush(stderr);
    return fallback;
}

bool exactly(const char* text, const char* want) { return text && std::strcmp(text, want) == 0; }

void start_recording_at_frame() {
    if (!s_fe.power_on_recording) {
        if (s_fe.record_file.empty() || s_fe.record_at != s_fe.frame) return;
        s_fe.record_path = s_fe.record_file;
        if (replay_session_record_to(s_fe.record_path.c_str())) return;
        s_fe.record_path.clear();
        if (s_fe.exit_at_end) host_exit(5, "replay_not_recorded");
        return;
    }
    if (s_fe.frame != 0) return;
    s_fe.record_path = s_fe.record_file;
    if (s_fe.record_path.empty()) {
        char path[4352] = "";  // any folder the system takes, and the replay's name
        if (host().boot_path) host().boot_path(path, sizeof path);
        s_fe.record_path = path;
    }
    bool started = false;
    if (s_fe.record_path.empty()) {
        if (host().osd) host().osd("Replay not recorded: no save folder for this game", 2600);
    } else {
        started = replay_session_record_power_on(s_fe.record_path.c_str()) != 0;
    }
    if (started) return;
    s_fe.record_path.clear();
    if (s_fe.exit_at_end) host_exit(5, "replay_not_recorded");
}

bool playing(int state) { return state == REPLAY_STATE_ANCHOR_LOADING || state == REPLAY_STATE_PLAYING; }
bool recording(int state) { return state == REPLAY_STATE_ARMING || state == REPLAY_STATE_RECORDING; }

}  // namespace

extern "C" {

const char* g_replay_cli_path = nullptr;
const char* g_replay_cli_verdict = nullptr;
int g_replay_cli_fast = 0;

void replay_frontend_config_from_switches(ReplayFrontendConfig* out) {
    if (!out) return;
    *out = ReplayFrontendConfig{};
    out->play_path = g_replay_cli_path ? g_replay_cli_path : psx_switch(PSX_SW_REPLAY_FILE);
    out->verdict_path = g_replay_cli_verdict ? g_replay_cli_verdict : psx_switch(PSX_SW_REPLAY_VERDICT);
    out->record_file = psx_switch(PSX_SW_REPLAY_RECORD_FILE);
    const char* boot = psx_switch(PSX_SW_REPLAY_RECORD_BOOT);
    if (exactly(boot, "0")) out->record_power_on = 0;
    else if (!boot) out->record_power_on = s_recording_requested;
    else out->record_power_on = s_recording_requested || exactly(boot, "1");
    out->exit_at_end = exactly(psx_switch(PSX_SW_REPLAY_EXIT_AT_END), "1");
    out->fast = g_replay_cli_fast || exactly(psx_switch(PSX_SW_REPLAY_FAST), "1");
    out->record_at = decimal("PSX_REPLAY_RECORD_AT", psx_switch(PSX_SW_REPLAY_RECORD_AT), -1);
    out->frame_limit = decimal("PSX_REPLAY_RECORD_FRAMES", psx_switch(PSX_SW_REPLAY_RECORD_FRAMES), 0);
}

int replay_frontend_configure(const ReplayFrontendConfig* c) {
    if (s_fe.configured || !c) return 1;
    s_fe.configured = true;
    s_fe.play_path = c->play_path ? c->play_path : "";
    s_fe.play_pending = !s_fe.play_path.empty();
    s_fe.record_file = c->record_file ? c->record_file : "";
    replay_session_clear_leftovers(c->record_file, 0);
    // An empty name is no file, here as for playback: a relaunch empties the
    // replay's name and must still record from power-on when asked.
    s_fe.power_on_recording =
        s_fe.play_path.empty() && c->record_power_on && (s_fe.record_file.empty() || c->record_at < 0);
    s_fe.record_at = c->record_at;
    s_fe.frame_limit = c->frame_limit;
    s_fe.exit_at_end = c->exit_at_end != 0;
    s_fe.fast = c->fast != 0;
    replay_session_set_verdict_path(c->verdict_path);
    return 0;
}

int replay_frontend_configured(void) { return s_fe.configured ? 1 : 0; }

int replay_frontend_wants_live_pad(void) {
    return s_fe.configured && (s_fe.play_pending || playing(replay_session_state())) ? 1 : 0;
}

int replay_frontend_prepare(int16_t live_buttons, const uint8_t live_sticks[4], int16_t* out_buttons,
                            uint8_t out_sticks[4]) {
    if (!s_fe.configured) return 0;
    ++s_fe.frame;
    if (s_fe.play_pending) {
        s_fe.play_pending = false;
        const std::string path = s_fe.play_path;
        s_fe.play_path.clear();
        if (!replay_session_play_file(path.c_str()) && s_fe.exit_at_end) host_exit(4, "replay_not_played");
    }
    start_recording_at_frame();
    const int state = replay_session_state();
    if (playing(state)) return replay_session_boundary(live_buttons, live_sticks, out_buttons, out_sticks);
    if (recording(state)) {
        if (s_fe.prev_state == 0) s_fe.prev_state = state;
        replay_session_prepare_record_boundary();
    }
    return 0;
}

void replay_frontend_observe(int16_t buttons, const uint8_t sticks[4]) {
    if (!s_fe.configured) return;
    int state = replay_session_state();
    if (recording(state)) {
        replay_session_boundary(buttons, sticks, nullptr, nullptr);
        state = replay_session_state();
        // Only frames the file holds count: an anchored recording records
        // nothing while it waits for its anchor.
        if (state == REPLAY_STATE_RECORDING && s_fe.frame_limit > 0 && ++s_fe.limit_counted >= s_fe.frame_limit) {
            replay_session_stop_record();
        }
    }
    if (s_fe.fast) {
        if (playing(state)) {
            if (s_fe.saved_fast_forward < 0 && host().fast_forward && host().set_fast_forward) {
                s_fe.saved_fast_forward = host().fast_forward() ? 1 : 0;
                host().set_fast_forward(1);
            }
            s_fe.prev_state = state;
            return;
        }
        restore_fast_forward();
    }
    if (s_fe.exit_at_end && state == REPLAY_STATE_IDLE && s_fe.prev_state != REPLAY_STATE_IDLE) {
        int code = 0;
        if (playing(s_fe.prev_state)) {
            const int result = replay_session_last_result();
            code = result == REPLAY_RESULT_IN_SYNC ? 0 : result == REPLAY_RESULT_DIVERGED ? 3 : 4;
        } else {
            struct stat st;
            code = !s_fe.record_path.empty() && ::stat(s_fe.record_path.c_str(), &st) == 0 ? 0 : 5;
        }
        s_fe.prev_state = state;
        host_exit(code, "replay_end");
        return;
    }
    s_fe.prev_state = state;
}

void replay_frontend_reset(void) {
    replay_session_shutdown();
    restore_fast_forward();
    s_fe = FrontEnd{};
    replay_session_set_verdict_path(nullptr);
}

void replay_frontend_shutdown(void) {
    replay_session_shutdown();
    restore_fast_forward();
    s_fe.play_path.clear();
    s_fe.play_pending = false;
    s_fe.record_file.clear();
    s_fe.record_path.clear();
    s_fe.power_on_recording = false;
    s_fe.prev_state = 0;
    s_fe.configured = true;
    replay_session_set_verdict_path(nullptr);
}

int64_t replay_frontend_frame_signed(void) { return s_fe.frame; }
uint64_t replay_frontend_frame(void) { return static_cast<uint64_t>(s_fe.frame); }

int replay_recording_request(int on) { return s_recording_requested = on ? 1 : 0; }
int replay_recording_requested(void) { return s_recording_requested; }

}  // extern "C"
