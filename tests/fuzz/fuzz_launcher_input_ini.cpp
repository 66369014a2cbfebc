// input.ini as the launcher's gamepad mapping store reads and rewrites it,
// with the PlayStation pad's inputs and with the GAME BOY ADVANCE pad's: any
// file loads without fault into at most sixteen pads with bounded texts,
// and the file it writes loads back to the same pads and names.
#include <algorithm>
#include <compare>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "harness.h"
#include "launcher/controls/family_pad_binds.h"
#include "launcher/controls/ini_kv.h"
#include "launcher/controls/pad_binds.h"

namespace {

void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "launcher input.ini: %s\n", what);
    std::abort();
}

struct Pad {
    std::string key, name;
    int deadzone;
    auto operator<=>(const Pad&) const = default;
};

std::vector<Pad> pads(const RuiPadFamily* family, const char* path) {
    std::vector<Pad> out;
    const int n = rui_pad_binds_known_count(family, path);
    check(n >= 0 && n <= kRuiPadMaxPads, "more pads than the store holds");
    for (int i = 0; i < n; ++i) {
        char key[40], label[64], name[64];
        check(rui_pad_binds_known_at(family, path, i, key, sizeof key, label, sizeof label) == 1,
              "a listed pad is missing");
        check(std::strlen(key) <= kRuiPadKeyLimit && std::strlen(label) < sizeof label, "an unbounded text");
        rui_pad_binds_name(family, path, key, name, sizeof name);
        char source[32];
        for (int input = 0; input < family->count; ++input) {
            check(rui_pad_binds_label(family, path, key, input, source, sizeof source) < 32, "an unbounded label");
        }
        out.push_back({key, name, rui_pad_binds_deadzone(family, path, key)});
    }
    // A pad without a name is listed after the named ones once written.
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (const RuiPadFamily* family : {&kPsxPadFamily, &kRuiGbaPadSpec}) {
        const std::string path = Tamarind::fuzz::put("input.ini", data, size).string();
        rui_pad_binds_forget();
        rui_pad_binds_init(family, path.c_str());
        const std::vector<Pad> first = pads(family, path.c_str());
        std::string written;
        check(launcher_ini_read_whole(path.c_str(), &written) == LauncherFileRead::ok, "the store left no file");
        const std::string again = rui_pad_binds_file_text(family, path.c_str(), written);
        Tamarind::fuzz::put("input.ini", again);
        rui_pad_binds_forget();
        rui_pad_binds_init(family, path.c_str());
        // Pads the store could not hold may take a free place on the second
        // read; below the limit nothing moves.
        if (first.size() < kRuiPadMaxPads) {
            check(pads(family, path.c_str()) == first, "the pads changed on the way through");
        }
        rui_pad_binds_forget();
    }
    return 0;
}
