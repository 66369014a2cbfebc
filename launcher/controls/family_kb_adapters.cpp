#include "launcher/controls/family_kb_adapters.h"

#include "launcher/controls/gb_binds.h"
#include "launcher/controls/genesis_binds.h"
#include "launcher/controls/keybinds.h"
#include "launcher/controls/n64_binds.h"
#include "launcher/controls/nes_binds.h"
#include "launcher/model/system_profiles.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

const int kKbIndexSnes[12] = {8, 9, 10, 11, 0, 1, 2, 3, 4, 5, 6, 7};
const int k3doKbIndex[11] = {8, 9, 10, 11, 0, 1, 2, 4, 5, 6, 7};
const int kGbaKbIndex[10] = {8, 9, 10, 11, 0, 1, 4, 5, 6, 7};

namespace {

// The profile-file keys: each store's own names.
const char* const kNesIds[kRuiNesButtons] = {"up", "down", "left", "right", "a", "b", "start", "select"};
const char* const kGenesisIds[kRuiGenesisButtons] = {"Up", "Down", "Left", "Right", "A", "B",
                                                     "C",  "Start", "X", "Y",    "Z", "Mode"};
const char* const kGbIds[kRuiGbActions] = {"up", "down", "left", "right", "a", "b", "start", "select"};

int32_t nes_get(const RuiKbpAdapter*, const char* host, int player, int input, int) {
    return rui_nes_binds_get(host, player, input);
}
int32_t nes_default(const RuiKbpAdapter*, int player, int input, int) { return rui_nes_binds_default(player, input); }
void nes_apply(const RuiKbpAdapter* a, const char* host, int player, const int32_t* keys) {
    for (int i = 0; i < a->inputs; ++i) rui_nes_binds_set(host, player, i, keys[i]);
}

int32_t genesis_get(const RuiKbpAdapter*, const char* host, int player, int input, int) {
    return rui_genesis_binds_get_key(host, player, input);
}
int32_t genesis_default(const RuiKbpAdapter*, int player, int input, int) {
    return rui_genesis_binds_default_key(player, input);
}
void genesis_apply(const RuiKbpAdapter* a, const char* host, int player, const int32_t* keys) {
    for (int i = 0; i < a->inputs; ++i) rui_genesis_binds_set_key(host, player, i, keys[i]);
}

int32_t gb_get(const RuiKbpAdapter*, const char* host, int, int input, int slot) {
    return rui_gb_binds_get_slot(host, input, slot);
}
int32_t gb_default(const RuiKbpAdapter*, int, int input, int slot) { return rui_gb_binds_default(input, slot); }
// The store holds a key in one place only: everything is cleared first so
// that a key moving between places is not dropped on the way.
void gb_apply(const RuiKbpAdapter* a, const char* host, int, const int32_t* keys) {
    for (int i = 0; i < a->inputs; ++i) {
        for (int s = 0; s < a->slots; ++s) rui_gb_binds_set_slot(host, i, s, 0);
    }
    for (int i = 0; i < a->inputs; ++i) {
        for (int s = 0; s < a->slots; ++s) {
            if (keys[i * a->slots + s] > 0) rui_gb_binds_set_slot(host, i, s, keys[i * a->slots + s]);
        }
    }
}

int32_t key_of(int32_t kind, int32_t value) { return kind == 1 && value > 0 ? value : 0; }

// The N64 store's keyboard device.
int32_t n64_get(const RuiKbpAdapter*, const char* host, int, int input, int slot) {
    int32_t kind = 0, value = -1;
    rui_n64_binds_get(host, 0, input, slot, &kind, &value);
    return key_of(kind, value);
}
int32_t n64_default(const RuiKbpAdapter*, int, int input, int slot) {
    int32_t kind = 0, value = -1;
    rui_n64_binds_default(0, input, slot, &kind, &value);
    return key_of(kind, value);
}
void n64_apply(const RuiKbpAdapter* a, const char* host, int, const int32_t* keys) {
    for (int i = 0; i < a->inputs; ++i) {
        for (int s = 0; s < a->slots; ++s) {
            const int32_t code = keys[i * a->slots + s];
            rui_n64_binds_set(host, 0, i, s, code > 0 ? 1 : 0, code > 0 ? code : -1);
        }
    }
}

// The generic store numbers players from 1.
const int* index_table(const RuiKbpAdapter* a) { return static_cast<const int*>(a->context); }
int32_t generic_get(const RuiKbpAdapter* a, const char*, int player, int input, int) {
    return tamui_keybinds_get_button(player + 1, index_table(a)[input]);
}
int32_t generic_default(const RuiKbpAdapter* a, int player, int input, int) {
    return tamui_keybinds_default_button(player + 1, index_table(a)[input]);
}
void generic_apply(const RuiKbpAdapter* a, const char*, int player, const int32_t* keys) {
    for (int i = 0; i < a->inputs; ++i) tamui_keybinds_set_button(player + 1, index_table(a)[i], keys[i]);
    tamui_keybinds_save();
}

// Profile-file keys named after a profile's buttons: letters and digits
// lower-cased, everything else "_", at most 23 characters; "button<i>"
// where the profile has no such button or it has no name.
struct LabelIds {
    const LauncherSystemProfile* profile = nullptr;
    bool built = false;
    char text[32][24] = {};
    const char* ids[32] = {};
};

const char* const* kb_label_ids(LabelIds& cache, const LauncherSystemProfile* profile) {
    if (cache.built && cache.profile == profile) return cache.ids;
    for (int i = 0; i < 32; ++i) {
        const char* name = profile && profile->buttons && i < profile->button_count ? profile->buttons[i].label : nullptr;
        char* out = cache.text[i];
        if (!name || !name[0]) {
            std::snprintf(out, sizeof cache.text[i], "button%d", i);
        } else {
            size_t n = 0;
            for (; name[n] && n < sizeof cache.text[i] - 1; ++n) {
                const unsigned char c = static_cast<unsigned char>(name[n]);
                const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
                out[n] = alnum ? static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c) : '_';
            }
            out[n] = '\0';
        }
        cache.ids[i] = out;
    }
    cache.profile = profile;
    cache.built = true;
    return cache.ids;
}

// Earlier releases named these families' inputs after the leading rows of
// the generic button table whatever the button was; their profile files are
// read by those names.
const char* const kFormerIds[18] = {"up", "down", "left", "right", "a",     "b",      "x",      "y",       "l",
                                    "r",  "start", "select", "z", "c_up", "c_down", "c_left", "c_right", "mode"};

LabelIds s_n64_ids;
LabelIds s_generic_ids;
RuiKbpAdapter s_n64_adapter;
RuiKbpAdapter s_generic_adapter;

bool is(const char* key, const char* name) { return key && std::strcmp(key, name) == 0; }

}  // namespace

const RuiKbpAdapter kKbNes = {"nes",     nullptr,     nullptr,  nullptr, kRuiNesPlayers, kRuiNesButtons, 1, kNesIds,
                              nes_get,   nes_default, nes_apply, nullptr, nullptr,        nullptr,        nullptr,
                              nullptr};
const RuiKbpAdapter kKbGenesis = {"genesis",       nullptr,         nullptr, nullptr, 2,       kRuiGenesisButtons,
                                  1,               kGenesisIds,     genesis_get, genesis_default, genesis_apply,
                                  nullptr,         nullptr,         nullptr, nullptr, nullptr};
const RuiKbpAdapter kKbGb = {"gb",    nullptr,    nullptr,  nullptr, 1,       kRuiGbActions, kRuiGbSlots, kGbIds,
                             gb_get,  gb_default, gb_apply, nullptr, nullptr, nullptr,       nullptr,     nullptr};
const RuiKbpAdapter kKbGbc = {"gbc",   nullptr,    nullptr,  nullptr, 1,       kRuiGbActions, kRuiGbSlots, kGbIds,
                              gb_get,  gb_default, gb_apply, nullptr, nullptr, nullptr,       nullptr,     nullptr};

const int* launcher_generic_kb_index(const char* key, int* count) {
    if (is(key, "3do")) {
        *count = 11;
        return k3doKbIndex;
    }
    if (is(key, "gba")) {
        *count = 10;
        return kGbaKbIndex;
    }
    *count = 12;
    return kKbIndexSnes;
}

const RuiKbpAdapter* launcher_family_kb_adapter(const LauncherSystemProfile* profile) {
    const char* key = profile ? profile->key : nullptr;
    if (!key || is(key, "psx") || is(key, "ps2")) return nullptr;
    if (is(key, "nes")) return &kKbNes;
    if (is(key, "genesis")) return &kKbGenesis;
    if (is(key, "gb")) return &kKbGb;
    if (is(key, "gbc")) return &kKbGbc;
    if (is(key, "n64")) {
        s_n64_adapter = {"n64",   nullptr,     nullptr,   nullptr, 4,       kRuiN64Inputs, kRuiN64Slots,
                         kb_label_ids(s_n64_ids, profile), n64_get, n64_default, n64_apply, nullptr,
                         nullptr, nullptr, nullptr, nullptr, kFormerIds};
        return &s_n64_adapter;
    }
    int limit = 0;
    const int* table = launcher_generic_kb_index(key, &limit);
    const int inputs = std::min(profile->buttons ? profile->button_count : 0, limit);
    if (inputs <= 0) return nullptr;
    s_generic_adapter = {key,          nullptr,         nullptr,       table,   kTamuiPlayers, inputs,  1,
                         kb_label_ids(s_generic_ids, profile), generic_get, generic_default, generic_apply,
                         nullptr, nullptr, nullptr, nullptr, nullptr,
                         is(key, "gba") || is(key, "3do") ? kFormerIds : nullptr};
    return &s_generic_adapter;
}

const char* launcher_family_bindings_file(const char* key, const char* path) {
    if (path && path[0]) return path;
    if (is(key, "genesis")) return "settings.ini";
    if (is(key, "gb") || is(key, "gbc")) return "runtime_prefs.ini";
    if (is(key, "n64")) return "input.cfg";
    return "keybinds.ini";
}
