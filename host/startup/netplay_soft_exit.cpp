// The soft exit of a netplay match.
#include "host/startup/netplay_soft_exit.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "debug/crash_trace.h"
#include "host/frame/present_cadence.h"
#include "host/startup/teardown.h"
#include "runtime/dispatch/run_loop.h"
#include "state/host_frame_state.h"
#include "state/netplay_services.h"
#include "state/netplay_start.h"
#include "state/session_services.h"

namespace {

bool s_from_lobby = false;
const char* s_reason = nullptr;
std::string s_reason_copy;

}  // namespace

void netplay_set_from_lobby(bool on) { s_from_lobby = on; }
bool netplay_from_lobby() { return s_from_lobby; }
const char* netplay_exit_reason() { return s_reason; }
void netplay_set_exit_reason(const char* text) {
    if (!text) {
        s_reason = nullptr;
        return;
    }
    s_reason_copy = text;
    s_reason = s_reason_copy.c_str();
}

extern "C" void netplay_soft_exit(const char* code) {
    // A peer that vanished while the boot digests disagreed left because the
    // consoles started differently.
    if (code && std::strcmp(code, "netplay_peer_disconnect") == 0 && psx_netplay_rb_boot_dig0_mismatch_since_ms()) {
        code = "netplay_boot_mismatch";
    }
    s_reason = netplay_exit_reason_text(code);
    psx_crash_trace_set_exit_origin(code);
    // Lockstep switched vertical sync off for the match; what follows (the
    // lobby, or the teardown's last frames) presents at the player's cadence.
    if (g_netplay_vsync_forced_off) {
        g_netplay_vsync_forced_off = 0;
        apply_present_cadence();
    }
    psx_netplay_shutdown();
    if (s_from_lobby) {
        std::printf("tamarind: netplay ended (%s) \xE2\x80\x94 returning to lobby\n", code ? code : "");
        std::fflush(stdout);
        psx_request_return_to_lobby();
        return;
    }
    if (s_reason) std::fprintf(stderr, "tamarind: %s\n", s_reason);
    shutdown_runtime();
    std::exit(0);
}
