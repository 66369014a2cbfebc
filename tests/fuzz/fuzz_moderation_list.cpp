// The ignore and block list's file: whatever it holds, the list stays within
// its bounds, and what is saved reads back as the same entries.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "harness.h"
#include "launcher/netplay/moderation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto path = Tamarind::fuzz::put("moderation.ini", data, size);
    const std::string folder = path.parent_path().string();
    recomp_moderation_load(folder.c_str());
    const int n = recomp_moderation_count();
    if (n < 0 || n > 512) __builtin_trap();
    struct E {
        std::string id, label;
        int kind;
    };
    std::vector<E> before;
    for (int i = 0; i < n; ++i) {
        char id[40], label[64];
        int kind = 0;
        if (!recomp_moderation_get(i, id, sizeof id, label, sizeof label, &kind)) __builtin_trap();
        if ((kind != 1 && kind != 2) || std::strlen(id) == 0 || std::strlen(id) > 39) __builtin_trap();
        before.push_back({id, label, kind});
    }
    char list[64];
    const unsigned total = recomp_moderation_blocked_list(list, sizeof list);
    if (std::strlen(list) > total) __builtin_trap();
    if (recomp_moderation_save() != 0) return 0;
    recomp_moderation_load(folder.c_str());
    // Saving groups the ignored before the blocked: compare kind by kind.
    size_t at = 0;
    for (int kind : {1, 2}) {
        for (const E& e : before) {
            if (e.kind != kind) continue;
            char id[40], label[64];
            int k = 0;
            if (!recomp_moderation_get(static_cast<int>(at++), id, sizeof id, label, sizeof label, &k)) __builtin_trap();
            if (k != kind || e.id != id || e.label != label) __builtin_trap();
        }
    }
    return 0;
}
