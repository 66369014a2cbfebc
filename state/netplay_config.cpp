// The netplay configuration record and its switches, and the Start-button
// diagnostic logs used to compare what each side sampled and what the game
// saw.
#include "state/netplay_config.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/c_locale_number.h"
#include "runtime/core/switches.h"
#include "state/netplay_title_profile.h"

namespace {

void copy_address(char (&dst)[64], const char* src) {
    std::snprintf(dst, sizeof dst, "%.63s", src);
}

const char* non_empty(PsxSwitchId id) {
    const char* v = psx_switch(id);
    return v && *v ? v : nullptr;
}

// Past an int's range a number stands at the range's end, never at its low
// bits ("4294967297" is no seat 1).
int32_t decimal(const char* text) { return Tamarind::platform::c_locale_atoi(text); }

// An unsigned decimal read as C reads one: a minus sign negates within 32
// bits ("-1" is the largest session). A number past 32 bits, either way,
// stands at the largest: cut to its low bits "4294967297" would join
// session 1.
uint32_t session_number(const char* text) {
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    uint64_t magnitude = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        magnitude = magnitude * 10 + uint64_t(*p - '0');
        if (magnitude > 0xFFFFFFFFull) return 0xFFFFFFFFu;
    }
    const uint32_t value = static_cast<uint32_t>(magnitude);
    return negative ? 0u - value : value;
}

// 1 unless the text begins with '0'.
int32_t yes_unless_zero(const char* text) { return text[0] == '0' ? 0 : 1; }

uint32_t wall_ms() {
    using namespace std::chrono;
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// A cached "exactly 1" switch, announced on standard error the first time it
// is found on.
struct Diag {
    PsxSwitchId id;
    const char* announcement;  // null: none
    int state;                 // -1 unknown, 0 off, 1 on
};

Diag s_diags[] = {
    {PSX_SW_START_BISECT,
     "tamarind: start-bisect ON (PSX_START_BISECT=1 \u2014 every SDL/cap/stage/sio Start sample; hold Start 1s "
     "offline + online; compare streams)\n",
     -1},
    {PSX_SW_START_BISECT_NO_GC_UPDATE_IN_ADMIT, "tamarind: start-bisect NO GameControllerUpdate in admit spin\n", -1},
    {PSX_SW_START_BISECT_NO_TIPHOLD_CAPTURE, "tamarind: start-bisect NO TipHold capture refresh\n", -1},
    {PSX_SW_START_BISECT_NO_CATCHUP, "tamarind: start-bisect NO catch-up budget\n", -1},
    {PSX_SW_START_BISECT_NO_REPLAY_PRODUCE, "tamarind: start-bisect NO Replay tip produce\n", -1},
    {PSX_SW_START_BISECT_SPIN, nullptr, -1},
    {PSX_SW_START_CONSUMER,
     "tamarind: start-consumer ON (PSX_START_CONSUMER=1 \u2014 per-sim Start bit at SIO apply; hold Start offline + "
     "online; compare game-visible timelines)\n",
     -1},
};

int diag_on(size_t index) {
    Diag& d = s_diags[index];
    if (d.state < 0) {
        const char* v = psx_switch(d.id);
        d.state = v && std::strcmp(v, "1") == 0 ? 1 : 0;
        if (d.state && d.announcement) {
            std::fputs(d.announcement, stderr);
            std::fflush(stderr);
        }
    }
    return d.state;
}

enum : size_t { kBisect, kNoGcUpdate, kNoTipHold, kNoCatchup, kNoReplayProduce, kSpin, kConsumer };

uint32_t s_bisect_lines = 0;
uint32_t s_consumer_lines = 0;
uint32_t s_offline_frame = 0;

struct SlotMemory {
    bool seen;
    uint32_t sim;
    int start;
};
SlotMemory s_slots[6];

const char* sample(int v) { return v < 0 ? "na" : v ? "1" : "0"; }

}  // namespace

extern "C" {

void psx_netplay_config_defaults(PsxNetplayConfig* config) {
    if (!config) return;
    std::memset(config, 0, sizeof *config);
    config->slots = 2;
    config->input_player = -1;
    config->input_delay = 2;
    config->prediction = 4;
    config->session_id = 1;
    copy_address(config->bind, "0.0.0.0:7777");
}

void psx_netplay_apply_env(PsxNetplayConfig* config) {
    if (!config) return;
    if (const char* v = non_empty(PSX_SW_NETPLAY); v && v[0] != '0') config->enabled = 1;
    if (const char* v = non_empty(PSX_SW_NET_SLOT)) config->slot = decimal(v);
    if (const char* v = non_empty(PSX_SW_NET_SLOTS)) config->slots = decimal(v);
    if (const char* v = non_empty(PSX_SW_NET_INPUT_PLAYER)) config->input_player = decimal(v);
    if (const char* v = non_empty(PSX_SW_NET_DELAY)) config->input_delay = decimal(v);
    if (const char* v = non_empty(PSX_SW_NET_PREDICTION)) config->prediction = decimal(v);
    if (const char* v = non_empty(PSX_SW_NET_SESSION_ID)) config->session_id = session_number(v);
    if (const char* v = non_empty(PSX_SW_NET_BIND)) copy_address(config->bind, v);
    if (const char* v = non_empty(PSX_SW_NET_PEER)) copy_address(config->peer, v);
    if (const char* v = psx_switch(PSX_SW_NET_TRANSPORT)) {
        if (!std::strcmp(v, "ice") || !std::strcmp(v, "ICE")) config->transport = PSX_NET_TRANSPORT_ICE;
        if (!std::strcmp(v, "lan") || !std::strcmp(v, "LAN")) config->transport = PSX_NET_TRANSPORT_LAN;
    }
    if (const char* v = non_empty(PSX_SW_NET_FORCE_TURN); v && v[0] != '0') config->force_turn = 1;
    if (const char* v = psx_switch(PSX_SW_NET_MODE)) {
        if (!std::strcmp(v, "rollback") || !std::strcmp(v, "rb")) config->mode = 1;
        if (!std::strcmp(v, "delay") || !std::strcmp(v, "delay-sync")) config->mode = 0;
    }
    if (const char* v = non_empty(PSX_SW_NET_GUEST_MEMCARD)) config->guest_memcard = yes_unless_zero(v);
    if (const char* v = non_empty(PSX_SW_NET_HOST_SPECTATES)) config->host_spectates = yes_unless_zero(v);
    if (!psx_mod_netplay_rollback_supported()) config->mode = 0;
}

int psx_start_bisect_enabled(void) { return diag_on(kBisect); }
int psx_start_bisect_no_gc_update_in_admit(void) { return diag_on(kNoGcUpdate); }
int psx_start_bisect_no_tiphold_capture(void) { return diag_on(kNoTipHold); }
int psx_start_bisect_no_catchup(void) { return diag_on(kNoCatchup); }
int psx_start_bisect_no_replay_produce(void) { return diag_on(kNoReplayProduce); }
int psx_start_bisect_spin_log(void) { return diag_on(kSpin); }

void psx_start_bisect_log(const char* path, uint32_t sim, int sdl, int cap, int deb, int sio, int latch,
                          int tip_hold, int resim) {
    if (!psx_start_bisect_enabled()) return;
    ++s_bisect_lines;
    std::fprintf(stderr,
                 "tamarind: start-bisect n=%u mode=%s path=%s wall_ms=%u sim=%u sdl=%s cap=%s deb=%s sio=%s latch=%d "
                 "tip_hold=%d resim=%d\n",
                 s_bisect_lines, "offline", path ? path : "?", wall_ms(), sim, sample(sdl), sample(cap), sample(deb),
                 sample(sio), latch ? 1 : 0, tip_hold ? 1 : 0, resim ? 1 : 0);
    std::fflush(stderr);
}

int psx_start_consumer_enabled(void) { return diag_on(kConsumer); }

uint32_t psx_start_consumer_offline_frame(void) { return psx_start_consumer_enabled() ? ++s_offline_frame : 0; }

void psx_start_consumer_note(int slot, uint32_t sim, uint16_t buttons) {
    if (!psx_start_consumer_enabled() || slot < 0 || slot >= 6) return;
    SlotMemory& m = s_slots[slot];
    const int start = (buttons & 0x0008) ? 0 : 1;
    if (m.seen && m.sim == sim && m.start == start) return;
    const char* edge = !m.seen || m.start == start ? "-" : start ? "\u2193" : "\u2191";
    ++s_consumer_lines;
    std::fprintf(stderr,
                 "tamarind: start-consumer n=%u mode=%s sim=%u slot=%d start=%d edge=%s buttons=%04x wall_ms=%u "
                 "resim=%d\n",
                 s_consumer_lines, "offline", sim, slot, start, edge, buttons, wall_ms(), 0);
    std::fflush(stderr);
    m = {true, sim, start};
}

void psx_start_diagnostics_reset(void) {
    for (Diag& d : s_diags) d.state = -1;
    s_bisect_lines = s_consumer_lines = s_offline_frame = 0;
    std::memset(s_slots, 0, sizeof s_slots);
}

}  // extern "C"
