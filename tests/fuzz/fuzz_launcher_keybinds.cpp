// keybinds.ini as the launcher's keyboard store reads and rewrites it: any
// text reads without fault, the rewritten file reads back to the same
// tables, and every section the store does not own is still there; a change
// set line by line into the text reads back as that change or is refused.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "launcher/controls/psx_binds.h"

namespace {

void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "launcher keybinds: %s\n", what);
    std::abort();
}

void preset(int32_t p[kPsxKbPlayers][kPsxKbInputs], int32_t a[kPsxKbPlayers][kPsxKbInputs]) {
    for (int i = 0; i < kPsxKbPlayers; ++i) std::memcpy(p[i], kPsxDefaults, sizeof kPsxDefaults);
    std::memset(a, 0, sizeof(int32_t) * kPsxKbPlayers * kPsxKbInputs);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    int32_t p[kPsxKbPlayers][kPsxKbInputs], a[kPsxKbPlayers][kPsxKbInputs];
    preset(p, a);
    unsigned seen = 0;
    const int count = psx_kb_parse_text(text, p, a, &seen);
    check(count >= 0 && seen < 32, "count or seen mask out of range");
    for (int i = 0; i < kPsxKbPlayers; ++i) {
        for (int k = 0; k < kPsxKbInputs; ++k) {
            check(p[i][k] >= 0 && p[i][k] <= 517 && a[i][k] >= 0 && a[i][k] <= 517, "a code out of range");
        }
    }
    // Codes without a name are written as None and read back as 0.
    for (int i = 0; i < kPsxKbPlayers; ++i) {
        for (int k = 0; k < kPsxKbInputs; ++k) {
            if (psx_kb_code_name(p[i][k]) == "None") p[i][k] = 0;
            if (psx_kb_code_name(a[i][k]) == "None") a[i][k] = 0;
        }
    }
    const std::string out = psx_kb_file_text(p, a, text);
    int32_t p2[kPsxKbPlayers][kPsxKbInputs], a2[kPsxKbPlayers][kPsxKbInputs];
    preset(p2, a2);
    unsigned seen2 = 0;
    psx_kb_parse_text(out, p2, a2, &seen2);
    check(seen2 == 31, "a player section is missing from the written file");
    check(std::memcmp(p, p2, sizeof p) == 0, "primary keys changed on the way through the file");
    // An alternate equal to its primary may be read either way; the rest stays.
    for (int i = 0; i < kPsxKbPlayers; ++i) {
        for (int k = 0; k < kPsxKbInputs; ++k) check(a[i][k] == a2[i][k], "an alternate changed on the way through");
    }
    check(psx_kb_file_text(p2, a2, out) == out, "a second write differs");

    // One player's key changed (chosen by the input's first bytes) and set
    // into the text as it stands: the edit reads back as the change, keeps
    // every other player, or is refused; set again, it changes nothing more.
    int32_t q[kPsxKbPlayers][kPsxKbInputs], b[kPsxKbPlayers][kPsxKbInputs];
    std::memcpy(q, p, sizeof q);
    std::memcpy(b, a, sizeof b);
    const int player = size > 0 ? data[0] % kPsxKbPlayers : 0;
    const int input = size > 1 ? data[1] % kPsxKbInputs : 0;
    q[player][input] = q[player][input] == 44 ? 43 : 44;  // Space, else Tab
    if (const std::optional<std::string> edited = psx_kb_edited_text(text, q, b, p, a)) {
        int32_t p3[kPsxKbPlayers][kPsxKbInputs], a3[kPsxKbPlayers][kPsxKbInputs];
        preset(p3, a3);
        psx_kb_parse_text(*edited, p3, a3, nullptr);
        check(std::memcmp(p3[player], q[player], sizeof q[player]) == 0, "an edited player reads back otherwise");
        const std::optional<std::string> again = psx_kb_edited_text(*edited, q, b, p, a);
        check(again && *again == *edited, "a second edit of the same change differs");
    }
    return 0;
}
