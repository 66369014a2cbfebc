// The host's preferences file as the Game Boy binding store reads it: any
// text reads without fault into a table that holds each key once, and the
// file it writes reads back to the same table.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "launcher/controls/gb_binds.h"

namespace {

void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "launcher gb binds: %s\n", what);
    std::abort();
}

struct Table {
    int32_t v[kRuiGbActions][kRuiGbSlots];
    bool operator==(const Table&) const = default;
};

Table table() {
    Table t{};
    for (int a = 0; a < kRuiGbActions; ++a) {
        for (int s = 0; s < kRuiGbSlots; ++s) t.v[a][s] = rui_gb_binds_get_slot(nullptr, a, s);
    }
    for (int i = 0; i < kRuiGbActions * kRuiGbSlots; ++i) {
        for (int j = i + 1; j < kRuiGbActions * kRuiGbSlots; ++j) {
            const int32_t c = t.v[i / kRuiGbSlots][i % kRuiGbSlots];
            check(c == 0 || c != t.v[j / kRuiGbSlots][j % kRuiGbSlots], "a key held twice");
        }
    }
    return t;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    rui_gb_binds_load_text(text);
    const Table first = table();
    const std::string written = rui_gb_binds_file_text(text);
    rui_gb_binds_load_text(written);
    check(table() == first, "a key changed on the way through the file");
    check(rui_gb_binds_file_text(written) == written, "a second write differs");
    rui_gb_binds_forget();
    return 0;
}
