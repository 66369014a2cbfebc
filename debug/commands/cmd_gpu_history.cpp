// The GPU's VRAM transfer histories: the first uploads since start and the
// newest read-backs, each with the guest context of its set-up.
#include "debug/commands/debug_commands.h"
#include "debug/reply_text.h"
#include "runtime/gpu/gpu_transfer_history.h"

void cmd_a0_history(uint32_t id, const char*) {
    const int count = gpu_get_a0_count();
    ReplyText r(id);
    if (!r.reserve(64u << 10, "OOM")) return r.send();
    r.add(",\"count\":%d,\"uploads\":[", count);
    bool first = true;
    for (int i = 0; i < count; ++i) {
        int x = 0, y = 0, w = 0, h = 0;
        uint32_t fw0 = 0, fw1 = 0, words = 0, func = 0, sp = 0, ra = 0, s1 = 0, s2 = 0, a0 = 0, a1 = 0, frame = 0;
        uint32_t stack[10] = {};
        if (!gpu_get_a0_history(i, &x, &y, &w, &h, &fw0, &fw1, &words)) continue;
        gpu_get_a0_extra(i, &func, &sp, &ra, &s1, stack);
        gpu_get_a0_src(i, &s2, &a0, &a1, &frame);
        r.item(first).add("{\"i\":%d,\"x\":%d,\"y\":%d,\"w\":%d,\"h\":%d,\"fw0\":\"0x%08X\",\"fw1\":\"0x%08X\","
                          "\"words\":%u,\"func\":\"0x%08X\",\"sp\":\"0x%08X\",\"ra\":\"0x%08X\",\"s1\":\"0x%08X\","
                          "\"s2\":\"0x%08X\",\"a0\":\"0x%08X\",\"a1\":\"0x%08X\",\"frame\":%u,\"stk\":[",
                          i, x, y, w, h, fw0, fw1, words, func, sp, ra, s1, s2, a0, a1, frame);
        for (int k = 0; k < 10; ++k) r.add("%s\"0x%08X\"", k ? "," : "", stack[k]);
        r.add("]}");
    }
    r.add("]}").send();
}

void cmd_c0_history(uint32_t id, const char*) {
    const int count = gpu_get_c0_count();
    ReplyText r(id);
    r.add(",\"count\":%d,\"total\":%llu,\"reads\":[", count, static_cast<unsigned long long>(gpu_get_c0_total()));
    bool first = true;
    for (int i = 0; i < count; ++i) {
        int x = 0, y = 0, w = 0, h = 0;
        uint32_t func = 0, sp = 0, s1 = 0, fw0 = 0, fw1 = 0, reads = 0;
        if (!gpu_get_c0_history(i, &x, &y, &w, &h, &func, &sp, &s1, &fw0, &fw1, &reads)) continue;
        r.item(first).add("{\"i\":%d,\"frame\":%u,\"x\":%d,\"y\":%d,\"w\":%d,\"h\":%d,\"func\":\"0x%08X\","
                          "\"sp\":\"0x%08X\",\"s1\":\"0x%08X\",\"fw0\":\"0x%08X\",\"fw1\":\"0x%08X\",\"reads\":%u}",
                          i, gpu_get_c0_frame(i), x, y, w, h, func, sp, s1, fw0, fw1, reads);
    }
    r.add("]}").send();
}
