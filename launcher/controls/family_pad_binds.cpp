#include "launcher/controls/family_pad_binds.h"

#include <cstring>
#include <string>

namespace {

const char* const kN64PadKeys[18] = {"a",        "b",         "z",         "start",      "dpad_up",  "dpad_down",
                                     "dpad_left", "dpad_right", "l",         "r",          "c_up",     "c_down",
                                     "c_left",   "c_right",   "stick_up",  "stick_down", "stick_left", "stick_right"};
const char* const kN64PadDefaults[18] = {"a",       "b",        "lefttrigger+", "start",         "dpup",     "dpdown",
                                         "dpleft",  "dpright",  "leftshoulder", "rightshoulder", "righty-",  "righty+",
                                         "rightx-", "rightx+",  "lefty-",       "lefty+",        "leftx-",   "leftx+"};
const char* const kSnesPadKeys[12] = {"up", "down", "left", "right", "select", "start", "a", "b", "x", "y", "l", "r"};
const char* const kSnesPadDefaults[12] = {"dpup", "dpdown", "dpleft", "dpright", "back",         "start",
                                          "b",    "a",      "y",      "x",       "leftshoulder", "rightshoulder"};
const char* const kGbaPadKeys[20] = {"up",     "down",     "left",   "right",   "a",       "b",      "l",
                                     "r",      "start",    "select", "up_alt",  "down_alt", "left_alt", "right_alt",
                                     "a_alt",  "b_alt",    "l_alt",  "r_alt",   "start_alt", "select_alt"};
const char* const kGbaPadDefaults[20] = {"dpup",  "dpdown", "dpleft", "dpright", "a", "b", "leftshoulder",
                                         "rightshoulder", "start", "back", "", "", "", "", "", "", "", "", "", ""};

constexpr const char* kN64Header =
    "; N64 input mapping. An N64 input is active when any listed source is\n"
    "; pressed. Per-device overrides live in [mapping.<guid>], keyed by the SDL\n"
    "; joystick GUID; [gamepads] lists previously used pads (guid = display name).\n"
    "; Keyboard binds are not kept here but in the runner's own input.cfg.\n"
    "\n";
constexpr const char* kSnesHeader =
    "; SNES input mapping. A SNES button is active when any listed source is\n"
    "; pressed. Per-device overrides live in [mapping.<guid>], keyed by the SDL\n"
    "; joystick GUID; [gamepads] lists previously used pads (guid = display name).\n"
    "\n";

}  // namespace

const RuiPadFamily kN64PadFamily = {kN64PadKeys, kN64PadDefaults, 18, 4, 15, 0, kN64Header, nullptr, 4};
const RuiPadFamily kSnesPadFamily = {kSnesPadKeys, kSnesPadDefaults, 12, 4, 10, 0, kSnesHeader, nullptr, 0};
const RuiPadFamily kRuiGbaPadSpec = {kGbaPadKeys, kGbaPadDefaults, 20, 4, 20, 0, nullptr, nullptr, 0};

// Each family's operations are the store's, bound to its description.
#define RUI_FAMILY_PAD_BINDS(prefix, family)                                                                       \
    void prefix##_init(const char* path) { rui_pad_binds_init(&family, path); }                                    \
    void prefix##_set(const char* path, const char* key, int input, int kind, int code, int direction) {          \
        rui_pad_binds_set(&family, path, key, input, kind, code, direction);                                       \
    }                                                                                                              \
    void prefix##_reset(const char* path, const char* key) { rui_pad_binds_reset(&family, path, key); }            \
    void prefix##_remember(const char* path, const char* key, const char* name, int deadzone) {                   \
        rui_pad_binds_remember(&family, path, key, name, deadzone);                                                \
    }                                                                                                              \
    void prefix##_save_profile(const char* path, const char* key, const char* name, int custom, int deadzone) {   \
        rui_pad_binds_save_profile(&family, path, key, name, custom, deadzone);                                    \
    }                                                                                                              \
    void prefix##_rename(const char* path, const char* key, const char* name) {                                   \
        rui_pad_binds_rename(&family, path, key, name);                                                            \
    }                                                                                                              \
    void prefix##_delete(const char* path, const char* key) { rui_pad_binds_delete(&family, path, key); }          \
    int prefix##_known_count(const char* path) { return rui_pad_binds_known_count(&family, path); }                \
    int prefix##_known_at(const char* path, int index, char* key_out, int key_size, char* label_out,              \
                          int label_size) {                                                                        \
        return rui_pad_binds_known_at(&family, path, index, key_out, key_size, label_out, label_size);            \
    }                                                                                                              \
    void prefix##_name(const char* path, const char* key, char* out, int size) {                                  \
        rui_pad_binds_name(&family, path, key, out, size);                                                         \
    }                                                                                                              \
    int prefix##_name_is_custom(const char* path, const char* key) {                                              \
        return rui_pad_binds_name_is_custom(&family, path, key);                                                   \
    }                                                                                                              \
    int prefix##_deadzone(const char* path, const char* key) { return rui_pad_binds_deadzone(&family, path, key); }

extern "C" {

RUI_FAMILY_PAD_BINDS(rui_n64_pad_binds, kN64PadFamily)
RUI_FAMILY_PAD_BINDS(rui_snes_pad_binds, kSnesPadFamily)

void rui_n64_pad_binds_path(const char* bindings_path, char* out, int size) {
    rui_pad_binds_sibling_path(bindings_path, "input.ini", out, size);
}

int rui_n64_pad_binds_source(const char* path, const char* key, int input, char* out, int size) {
    return rui_pad_binds_label(&kN64PadFamily, path, key, input, out, size);
}

int rui_snes_pad_binds_label(const char* path, const char* key, int input, char* out, int size) {
    return rui_pad_binds_label(&kSnesPadFamily, path, key, input, out, size);
}

const char* rui_snes_pad_binds_legacy_token(const char* token) {
    if (!token || std::strlen(token) > 23) return nullptr;
    std::string t(token);
    for (char& c : t) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    static const struct {
        const char* old_token;
        const char* token;
    } kTokens[] = {{"dpadup", "dpup"},     {"dpaddown", "dpdown"}, {"dpadleft", "dpleft"}, {"dpadright", "dpright"},
                   {"a", "a"},             {"b", "b"},             {"x", "x"},             {"y", "y"},
                   {"back", "back"},       {"start", "start"},     {"guide", "guide"},     {"l1", "leftshoulder"},
                   {"lb", "leftshoulder"}, {"r1", "rightshoulder"}, {"rb", "rightshoulder"}, {"l2", "lefttrigger"},
                   {"r2", "righttrigger"}, {"l3", "leftstick"},    {"r3", "rightstick"}};
    for (const auto& k : kTokens) {
        if (t == k.old_token) return k.token;
    }
    return nullptr;
}

int rui_snes_pad_binds_index_from_ui(int button) {
    static constexpr int kUiToStore[12] = {0, 1, 2, 3, 6, 7, 8, 9, 10, 11, 5, 4};
    return button >= 0 && button < 12 ? kUiToStore[button] : -1;
}

}  // extern "C"
