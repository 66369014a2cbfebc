// Netplay texts and agreements that keep no state. Addresses and peer texts
// only ever fill "%s" fields.
#include "state/netplay_start.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

struct Reason {
    const char* code;
    const char* text;
};
const Reason kExitReasons[] = {
    {"netplay_boot_mismatch",
     "The match ended: the players' consoles started differently (different BIOS image or boot settings)."},
    {"netplay_peer_disconnect", "The match ended: the other player left or stopped responding."},
    {"netplay_load_failed", "The match ended: a player could not load the shared save state."},
    {"netplay_load_stall", "The match ended: loading the shared save state timed out."},
    {"netplay_link_stall", "The match ended: could not connect to the other player in time."},
    {"netplay_admit_stall", "The match ended: the players' games stopped running in step."},
};

struct KnownBios {
    uint32_t crc;
    const char* model;
};
const KnownBios kKnownBios[] = {
    {0x37157331u, "SCPH-1001"}, {0x8D8CB7E4u, "SCPH-5501"}, {0xD786F0B9u, "SCPH-5552"}, {0xFF3EEB8Cu, "SCPH-5500"}};

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_trailing(char c) { return is_blank(c) || c == '\r' || c == '\n'; }

std::string trimmed(const char* text) {
    if (!text) return {};
    const char* b = text;
    while (is_blank(*b)) ++b;
    const char* e = b + std::strlen(b);
    while (e > b && is_trailing(e[-1])) --e;
    return std::string(b, e);
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The line after the nth LF, with bytes the keep test refuses made '?'.
void announcement_line(const char* text, int n, bool (*keep)(unsigned char), char* out, uint64_t size) {
    if (!out || !size) return;
    out[0] = '\0';
    if (!text) return;
    const char* at = text;
    for (int i = 0; i < n; ++i) {
        at = std::strchr(at, '\n');
        if (!at) return;
        ++at;
    }
    uint64_t len = 0;
    while (at[len] && at[len] != '\r' && at[len] != '\n' && len + 1 < size) {
        const unsigned char c = static_cast<unsigned char>(at[len]);
        out[len] = keep(c) ? static_cast<char>(c) : '?';
        ++len;
    }
    out[len] = '\0';
}

bool printable(unsigned char c) { return c >= 0x20 && c <= 0x7E; }
bool name_byte(unsigned char c) { return c >= 0x20 && c != 0x7F; }

}  // namespace

extern "C" {

const char* netplay_exit_reason_text(const char* code) {
    if (!code) return nullptr;
    for (const Reason& r : kExitReasons) {
        if (std::strcmp(r.code, code) == 0) return r.text;
    }
    return nullptr;
}

void netplay_start_failure_text(int code, int netplay_built, const char* bind, const char* peer, int site,
                                int system_error, const char* system_text, char* out, uint64_t size) {
    if (!out || !size) return;
    out[0] = '\0';
    const char* bind_text = bind ? bind : "";
    std::string host, port;
    if (const char* colon = std::strrchr(bind_text, ':'); colon && colon - bind_text < 64) {
        host.assign(bind_text, colon);
        port = colon + 1;
        if (host.empty()) host = "0.0.0.0";
    }
    const char* peer_text = peer ? peer : "";
    char detail[128];
    bool plain = system_text && *system_text && std::strlen(system_text) <= 80;
    for (const char* c = system_text; plain && *c; ++c) plain = printable(static_cast<unsigned char>(*c));
    if (plain) {
        std::snprintf(detail, sizeof detail, "(system error %d: %s)", system_error, system_text);
    } else {
        std::snprintf(detail, sizeof detail, "(system error %d)", system_error);
    }
    const char* p = port.c_str();
    const char* h = host.c_str();
    if (!netplay_built) {
        std::snprintf(out, size, "%s", "This build has no netplay: it was built without the netplay library.");
    } else if (code == -3) {
        const int e = system_error;
        if (site == 1 && (e == 13 || e == 10013)) {
            std::snprintf(out, size,
                "Netplay could not open UDP port %.5s on %.15s (system error %d). The operating system does not allow "
                "this port. Choose another port and start again.",
                p, h, e);
        } else if (site == 1 && (e == 48 || e == 98 || e == 10048)) {
            std::snprintf(out, size,
                "Netplay could not open UDP port %.5s on %.15s (system error %d). Another program or the operating "
                "system holds that port. Choose another port and start again.",
                p, h, e);
        } else if (site == 1 && (e == 49 || e == 99 || e == 10049)) {
            std::snprintf(out, size,
                "Netplay could not listen on %.15s (system error %d). That address is not one of this computer's "
                "addresses. Check the listen address and start again.",
                h, e);
        } else if (site == 1) {
            std::snprintf(out, size, "Netplay could not open UDP port %.5s on %.15s %s.", p, h, detail);
        } else if (site == 3) {
            std::snprintf(out, size, "Netplay could not open a network socket %s.", detail);
        } else if (site == 2) {
            std::snprintf(out, size, "Netplay could not start: \"%.60s\" is not an address and a port to listen on.", bind_text);
        } else if (site == 4) {
            std::snprintf(out, size, "Netplay could not start: the other player's address \"%.60s\" could not be used.",
                peer_text);
        } else {
            std::snprintf(out, size, "Netplay could not start its connection on %.60s.", bind_text);
        }
    } else if (code == -4) {
        std::snprintf(out, size, "%s", "Netplay could not start the online connection.");
    } else {
        std::snprintf(out, size, "Netplay could not start (code %d).", code);
    }
}

NetplayBiosSettlement* netplay_bios_settle(NetplayBiosSettlement* out, const NetplayBiosSeat seats[], int count) {
    if (!out) return out;
    *out = {NETPLAY_BIOS_ZOVIRARODU, 0, -1, -1};
    if (!seats || count <= 0) return out;
    int reference = -1;
    int seat_a = -1, seat_b = -1;
    bool qualified = true;
    bool chose_zovirarodu = false, chose_dump = false, all_have_zovirarodu = true;
    for (int i = 0; i < count; ++i) {
        const NetplayBiosSeat& s = seats[i];
        if (s.present && !s.has_zovirarodu) all_have_zovirarodu = false;
        if (s.zovirarodu_selected) chose_zovirarodu = true;
        else if (s.dump_selected) chose_dump = true;
        if (!qualified) continue;
        if (!s.present || !s.has_dump || !s.crc) {
            qualified = false;
            seat_a = i;
        } else if (reference < 0) {
            reference = i;
        } else if (s.crc != seats[reference].crc) {
            qualified = false;
            seat_a = reference;
            seat_b = i;
        }
    }
    if (qualified) {
        if (chose_zovirarodu && !chose_dump && all_have_zovirarodu) return out;
        out->mode = NETPLAY_BIOS_DUMP;
        out->crc = seats[reference].crc;
        return out;
    }
    if (all_have_zovirarodu) return out;
    out->mode = NETPLAY_BIOS_REFUSED;
    out->seat_a = seat_a;
    out->seat_b = seat_b;
    return out;
}

const char* netplay_bios_token(int mode) {
    return mode == NETPLAY_BIOS_ZOVIRARODU ? "zovirarodu" : mode == NETPLAY_BIOS_DUMP ? "scph1001" : "";
}

void netplay_bios_format_crc(uint32_t crc, char* out, uint64_t size) {
    if (!out || !size) return;
    out[0] = '\0';
    if (crc) std::snprintf(out, size, "%08x", crc);
}

uint32_t netplay_bios_parse_crc(const char* text) {
    if (!text) return 0;
    while (is_blank(*text)) ++text;
    uint32_t value = 0;
    for (int i = 0; i < 8; ++i) {
        const int d = hex_digit(text[i]);
        if (d < 0) return 0;
        value = value << 4 | static_cast<uint32_t>(d);
    }
    for (const char* c = text + 8; *c; ++c) {
        if (!is_trailing(*c)) return 0;
    }
    return value;
}

void netplay_bios_describe_crc(uint32_t crc, char* out, uint64_t size) {
    if (!out || !size) return;
    for (const KnownBios& b : kKnownBios) {
        if (b.crc == crc) {
            std::snprintf(out, size, "%s", b.model);
            return;
        }
    }
    std::snprintf(out, size, "BIOS %08x", crc);
}

void netplay_bios_describe_refusal(const NetplayBiosSettlement* settlement, const NetplayBiosSeat seats[], int count,
                                   char* out, uint64_t size) {
    if (!out || !size) return;
    out[0] = '\0';
    if (!settlement || settlement->mode != NETPLAY_BIOS_REFUSED) return;
    const int a = settlement->seat_a, b = settlement->seat_b;
    if (seats && a >= 0 && b >= 0 && a < count && b < count) {
        char first[32], second[32];
        netplay_bios_describe_crc(seats[a].crc, first, sizeof first);
        netplay_bios_describe_crc(seats[b].crc, second, sizeof second);
        std::snprintf(out, size,
            "Players use different BIOS images (%s and %s), and not everyone has Zovirarodu. Use the same BIOS dump.",
            first, second);
    } else {
        std::snprintf(out, size, "%s",
            "A player has no usable BIOS dump for this game (or an older build), and not everyone has Zovirarodu.");
    }
}

int netplay_boot_mode_settle(const NetplayBootMode* local, NetplayBootMode* settled) {
    if (!local || !settled) return 0;
    int differs = 0;
    for (int i = 0; i < 3; ++i) {
        if ((local->settings[i] != 0) != (settled->settings[i] != 0)) differs = 1;
    }
    if (differs) {
        for (int i = 0; i < 3; ++i) settled->settings[i] = local->settings[i] ? 1 : 0;
    }
    return differs;
}

int netplay_boot_mismatch_final(uint32_t since_ms, uint32_t now_ms, uint32_t grace_ms) {
    return since_ms != 0 && now_ms - since_ms >= grace_ms ? 1 : 0;
}

void netplay_lan_join_version(const char* announcement, char* out, uint64_t size) {
    announcement_line(announcement, 6, printable, out, size);
}

void netplay_lan_join_game(const char* announcement, char* out, uint64_t size) {
    announcement_line(announcement, 7, name_byte, out, size);
}

int netplay_lan_version_ok(const char* a, const char* b) {
    std::string x = trimmed(a), y = trimmed(b);
    if (x.empty()) x = "dev";
    if (y.empty()) y = "dev";
    return x == y ? 1 : 0;
}

int netplay_lan_game_ok(const char* a, const char* b) {
    const std::string x = trimmed(a), y = trimmed(b);
    return !x.empty() && x == y ? 1 : 0;
}

int psx_transport_decide(int transport, int p1, int p2, int p3, int p4, int p5, int p6) {
    if (p1 && p6 && transport != 2) return 2;
    if (p1) return -1;
    if (p2 || transport == 2) return 0;
    if (p3 || p4) return p5 ? 0 : -1;
    return p6 && transport == 1 ? 1 : 0;
}

const char* psx_ice_hub_map_error_text(int code) {
    switch (code) {
        case 0: return "ok";
        case 1: return "bad arguments";
        case 2: return "a connected seat holds no session slot";
        case 3: return "two connections for one seat";
        case 4: return "a session slot has no connection";
        default: return "unknown";
    }
}

int psx_ice_hub_map_seats(const int32_t* slot_ids, int by_id, int slot_count, int offset,
                          const int32_t* connection_seats, int connection_count, int32_t* out_slots, int32_t* error) {
    auto fail = [error](int32_t code) {
        if (error) *error = code;
        return -1;
    };
    if (error) *error = 0;
    if (!connection_seats || !out_slots || connection_count < 1 || connection_count > 8 || slot_count < 2 ||
        slot_count > 32 || (by_id && !slot_ids)) {
        return fail(1);
    }
    bool taken[32] = {};
    for (int c = 0; c < connection_count; ++c) {
        const int32_t seat = connection_seats[c];
        if (seat < 0) return fail(2);
        for (int e = 0; e < c; ++e) {
            if (connection_seats[e] == seat) return fail(3);
        }
        int slot = -1;
        if (by_id) {
            for (int i = 1; i < slot_count && slot < 0; ++i) {
                if (slot_ids[i] == seat) slot = i;
            }
            if (slot < 0) return fail(2);
        } else {
            const int64_t s = static_cast<int64_t>(seat) + (offset ? 1 : 0);
            if (s < 1 || s > slot_count - 1) return fail(2);
            slot = static_cast<int>(s);
        }
        if (taken[slot]) return fail(3);
        taken[slot] = true;
        out_slots[c] = slot;
    }
    for (int s = 1; s < slot_count; ++s) {
        if (!taken[s]) return fail(4);
    }
    return 0;
}

}  // extern "C"
