// The start hand-over goes through the switches record rather than the
// process environment: the cover worker and SDL's threads may be running,
// and setenv while another thread reads the environment is a glibc race.
#include "launcher/model/handover.h"

#include "platform/regular_file.h"
#include "runtime/core/switches.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace fs = std::filesystem;

namespace {

constexpr const char* kName = "PSX_OVERLAY_CODEGEN_HASH";
constexpr size_t kExamined = 2047;

// Which switch values this module put there, so that a later run of the
// launcher in the same process removes only those.
bool g_set_by_us[2] = {false, false};

void hand_over(PsxSwitchId id, const char* value, bool& ours) {
    if (value[0]) {
        psx_switch_set(id, value);
        ours = true;
    } else if (ours) {
        psx_switch_set(id, nullptr);
        ours = false;
    }
}

}  // namespace

bool codegen_hash_in(const fs::path& file, uint32_t* out) {
    const int fd = Tamarind::platform::open_regular_file(file, nullptr);
    if (fd < 0) return false;
    char text[kExamined + 1];
    size_t got = 0;
    while (got < kExamined) {
        const ssize_t n = ::read(fd, text + got, kExamined - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    text[got] = '\0';
    const size_t name_len = std::strlen(kName);
    // A NUL inside the bytes ends the text the search sees, as it would a
    // C string.
    for (const char* at = std::strstr(text, kName); at; at = std::strstr(at + 1, kName)) {
        const char* sep = at + name_len;
        if (*sep != ' ' && *sep != '\t') continue;
        char* end = nullptr;
        errno = 0;
        unsigned long long v = std::strtoull(sep, &end, 16);
        if (end - sep <= 2) continue;
        if (errno == ERANGE || v > 0xFFFFFFFFull) v = 0xFFFFFFFFull;
        *out = static_cast<uint32_t>(v);
        return true;
    }
    return false;
}

extern "C" {

int psx_start_codegen_hash(const char* root, uint32_t* out) {
    if (!root || !out) return 0;
    const fs::path base = fs::u8path(root);
    if (codegen_hash_in(base / "overlay_toolchain" / "include" / "overlay_codegen_hash.h", out)) return 1;
    return codegen_hash_in(base / "overlay_codegen_hash.h", out) ? 1 : 0;
}

void psx_start_choice_vars(const PsxStartChoice* choice, int clear_only, PsxStartVars* out) {
    if (!out) return;
    out->load_slot.name = "PSX_LOAD_SLOT";
    out->load_slot.value[0] = '\0';
    out->replay_file.name = "PSX_REPLAY_FILE";
    out->replay_file.value[0] = '\0';
    if (clear_only || !choice) return;
    if (choice->kind == PSX_START_SLOT) {
        std::snprintf(out->load_slot.value, sizeof out->load_slot.value, "%d", choice->slot);
    } else if (choice->kind == PSX_START_REPLAY && choice->path && choice->path[0] &&
               std::strlen(choice->path) < PSX_START_VALUE_BYTES) {
        std::snprintf(out->replay_file.value, sizeof out->replay_file.value, "%s", choice->path);
    }
}

int psx_start_choice_apply(const PsxStartChoice* choice, int clear_only) {
    PsxStartVars vars;
    psx_start_choice_vars(choice, clear_only, &vars);
    hand_over(PSX_SW_LOAD_SLOT, vars.load_slot.value, g_set_by_us[0]);
    hand_over(PSX_SW_REPLAY_FILE, vars.replay_file.value, g_set_by_us[1]);
    return 1;
}

int psx_start_from_close_clears(int end, int netplay_session) {
    return end != PSX_LAUNCHER_END_PLAY || netplay_session ? 1 : 0;
}

void psx_start_handover_reset_for_test(void) { g_set_by_us[0] = g_set_by_us[1] = false; }

}  // extern "C"
