// input.cfg as the N64 binding store reads it: any text reads without
// fault, and the file it writes reads back to the same table.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "launcher/controls/n64_binds.h"

namespace {

void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "launcher n64 binds: %s\n", what);
    std::abort();
}

struct Table {
    int32_t v[kRuiN64Devices][kRuiN64Inputs][kRuiN64Slots][2];
    bool operator==(const Table&) const = default;
};

Table table() {
    Table t{};
    for (int d = 0; d < kRuiN64Devices; ++d) {
        for (int i = 0; i < kRuiN64Inputs; ++i) {
            for (int s = 0; s < kRuiN64Slots; ++s) {
                rui_n64_binds_get(nullptr, d, i, s, &t.v[d][i][s][0], &t.v[d][i][s][1]);
                check(t.v[d][i][s][0] >= 0 && t.v[d][i][s][0] <= 7, "a kind out of range");
                char label[16];
                rui_n64_binds_label(t.v[d][i][s][0], t.v[d][i][s][1], label, sizeof label);
            }
        }
    }
    return t;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    rui_n64_binds_load_text(std::string(reinterpret_cast<const char*>(data), size));
    const Table first = table();
    const std::string written = rui_n64_binds_text();
    rui_n64_binds_load_text(written);
    check(table() == first, "a binding changed on the way through the file");
    check(rui_n64_binds_text() == written, "a second write differs");
    rui_n64_binds_forget();
    return 0;
}
