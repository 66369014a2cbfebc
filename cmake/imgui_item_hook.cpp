// The item hooks Dear ImGui calls when built with IMGUI_ENABLE_TEST_ENGINE.
// Only a context that set TestEngineHookItems calls them; the item hook goes
// on to the context's ImGuiItemHook, the others have nothing to do.
#include "imgui_item_hook.h"

#include <imgui.h>
#include <imgui_internal.h>

void ImGuiTestEngineHook_ItemAdd(ImGuiContext* ctx, const ImRect& bb, ImGuiID id) {
    const auto* hook = static_cast<const ImGuiItemHook*>(ctx->TestEngine);
    if (hook && hook->item_added) hook->item_added(hook->user, ctx, bb, id);
}

void ImGuiTestEngineHook_ItemInfo(ImGuiContext*, ImGuiID, const char*, ImGuiItemStatusFlags) {}

void ImGuiTestEngineHook_Log(ImGuiContext*, const char*, ...) {}

const char* ImGuiTestEngine_FindItemDebugLabel(ImGuiContext*, ImGuiID) { return nullptr; }
