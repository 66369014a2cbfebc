// The start-failure report of a netplay session.
#include "state/netplay_glue.h"
#include "state/host_frame_state.h"
#include "state/state_hooks.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "mods/mod_netplay_commit.h"
#include "mods/mod_netplay_plans.h"
#include "state/netplay_services.h"
#include "state/netplay_start.h"
#include "state/netplay_title_profile.h"

namespace {

void (*s_video_aspect)(int* num, int* den) = nullptr;

}  // namespace

extern "C" const char* netplay_start_failure(int code, const PsxNetplayConfig* config) {
    static char text[192];
    const char* bind = config ? config->bind : "";
    const char* peer = config ? config->peer : "";
    // The netplay library is not part of this build; no socket was opened.
    const char* system_text = "";
    netplay_start_failure_text(code, 0, bind, peer, -1, 0, system_text, text, sizeof text);
    const bool system = system_text[0] != '\0';
    std::fprintf(stderr, "tamarind: netplay start failed (%d) \xE2\x80\x94 %s%s%s%s (slot=%d bind=%s peer=%s)\n", code,
                 text, system ? " [system: " : "", system_text, system ? "]" : "", config ? config->slot : 0, bind,
                 peer);
    return text;
}

// The pause service refuses while a match runs: a paused peer would stall
// every other.
extern "C" int host_pause_refuse_netplay(const char*) { return psx_netplay_active(); }

extern "C" uint32_t netplay_aspect_code(int width, int height) {
    if (width <= 0 || height <= 0) return 0;
    const int64_t w = width, h = height;
    if (h * 21 == w * 9) return 2;
    if (h * 16 == w * 9) return 1;
    return 0;
}

extern "C" void netplay_glue_set_video_aspect_probe(void (*probe)(int* num, int* den)) { s_video_aspect = probe; }

extern "C" void netplay_set_content_negotiation(int config_wants) {
    const PSXModNetplayProfile* profile = psx_mod_netplay_profile();
    TamarindV4::mod_runtime_set_netplay_content_negotiation(config_wants || (profile && profile->settings_package));
}

int netplay_commit_mods(const std::filesystem::path& disc, std::string* error) {
    const PsxLobbyMatchCaps* match = psx_lobby_match_caps();
    const bool lobby = match && match->valid;
    if (psx_mod_netplay_profile()) {
        // A lobby match fixes the aspect for every peer; otherwise it is the
        // video setting's.
        int num = 0, den = 0;
        if (lobby) {
            num = static_cast<int>(std::min<uint32_t>(match->aspect_width, INT32_MAX));
            den = static_cast<int>(std::min<uint32_t>(match->aspect_height, INT32_MAX));
        } else if (s_video_aspect) {
            s_video_aspect(&num, &den);
        }
        if (!psx_mod_netplay_set_aspect(netplay_aspect_code(num, den))) psx_mod_netplay_set_aspect(0);
        return TamarindV4::mod_runtime_commit_netplay(disc, error) ? 1 : 0;
    }
    if (!TamarindV4::mod_runtime_netplay_content_negotiation()) {
        return TamarindV4::mod_runtime_commit_netplay_view(disc, error) ? 1 : 0;
    }
    if (lobby) return TamarindV4::mod_runtime_commit_for_netplay(disc, error) ? 1 : 0;
    return TamarindV4::mod_runtime_commit_for_direct_netplay(disc, error) ? 1 : 0;
}
