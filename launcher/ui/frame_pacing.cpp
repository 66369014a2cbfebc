#include "launcher/ui/frame_pacing.h"

#include <imgui.h>

#include <cstring>

namespace {

bool settling(const LauncherFramePacing& p, uint64_t now_ms) {
    return !p.presented || now_ms - p.last_motion_ms < kLauncherSettleMs;
}

// FNV-1a over bytes.
struct Hash {
    uint64_t h = 0xCBF29CE484222325ull;
    void add(const void* data, size_t size) {
        const auto* b = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i) h = (h ^ b[i]) * 0x100000001B3ull;
    }
    template <typename T>
    void value(const T& v) {
        add(&v, sizeof v);
    }
};

}  // namespace

int launcher_pacing_wait_ms(const LauncherFramePacing& pacing, uint64_t now_ms, bool busy) {
    return busy || settling(pacing, now_ms) ? kLauncherFrameMs : kLauncherIdleFrameMs;
}

bool launcher_pacing_present(LauncherFramePacing& pacing, uint64_t now_ms, bool events, bool busy, uint64_t picture) {
    const bool moved = events || busy || !pacing.presented || picture != pacing.picture;
    if (moved) pacing.last_motion_ms = now_ms;
    if (!moved && !settling(pacing, now_ms)) return false;
    pacing.picture = picture;
    pacing.presented = true;
    return true;
}

uint64_t launcher_picture_hash(const ImDrawData* data) {
    Hash h;
    if (!data || !data->Valid) return h.h;
    h.value(data->DisplayPos);
    h.value(data->DisplaySize);
    h.value(data->FramebufferScale);
    h.value(data->CmdListsCount);
    for (int i = 0; i < data->CmdListsCount; ++i) {
        const ImDrawList* list = data->CmdLists[i];
        h.add(list->VtxBuffer.Data, static_cast<size_t>(list->VtxBuffer.Size) * sizeof(ImDrawVert));
        h.add(list->IdxBuffer.Data, static_cast<size_t>(list->IdxBuffer.Size) * sizeof(ImDrawIdx));
        for (const ImDrawCmd& cmd : list->CmdBuffer) {
            h.value(cmd.ClipRect);
            h.value(cmd.TextureId);
            h.value(cmd.VtxOffset);
            h.value(cmd.IdxOffset);
            h.value(cmd.ElemCount);
            h.value(cmd.UserCallback != nullptr);
        }
    }
    return h.h;
}
