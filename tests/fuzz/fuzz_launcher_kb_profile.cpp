// A keyboard profile file as the generic reader takes it (a file the player
// may pick from anywhere): any text reads without fault into scancodes,
// mouse codes or unbound, and what the writer makes of those keys reads
// back to the same keys.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/controls/kb_profiles.h"

namespace {

void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "launcher kb profile: %s\n", what);
    std::abort();
}

constexpr int kInputs = 12;
constexpr int kSlots = 2;
const char* const kIds[kInputs] = {"up", "down", "left", "right", "a", "b", "x", "y", "l", "r", "start", "select"};
int32_t s_keys[kInputs * kSlots];

int32_t get(const RuiKbpAdapter*, const char*, int, int input, int slot) { return s_keys[input * kSlots + slot]; }
int32_t default_key(const RuiKbpAdapter*, int, int input, int slot) { return slot == 0 ? 4 + input : 0; }
void apply(const RuiKbpAdapter*, const char*, int, const int32_t* keys) {
    std::memcpy(s_keys, keys, sizeof s_keys);
}

// The one family whose files may also name mouse buttons.
const RuiKbpAdapter kAdapter = {"snes", nullptr, nullptr, nullptr, 2, kInputs, kSlots, kIds, get, default_key,
                                apply, nullptr, nullptr, nullptr, nullptr, nullptr};

bool sane(int32_t c) { return (c >= 0 && c <= 511) || (c >= 513 && c <= 517); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (int player = 0; player < 2; ++player) {
        std::vector<int32_t> keys;
        if (!rui_kbp_read_profile_text(&kAdapter, player, text, &keys)) continue;
        check(keys.size() == sizeof s_keys / sizeof s_keys[0], "a row of the wrong size");
        for (const int32_t c : keys) check(sane(c), "a code out of range");
        apply(&kAdapter, nullptr, player, keys.data());
        const std::string written = rui_kbp_profile_text(&kAdapter, nullptr, player);
        std::vector<int32_t> again;
        check(rui_kbp_read_profile_text(&kAdapter, 0, written, &again), "the written profile does not read");
        apply(&kAdapter, nullptr, 0, again.data());
        check(rui_kbp_profile_text(&kAdapter, nullptr, 0) == written, "a second write differs");
    }
    return 0;
}
