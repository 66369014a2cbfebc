// Dear ImGui is built with its item hooks on (IMGUI_ENABLE_TEST_ENGINE): a
// context whose TestEngine pointer holds an ImGuiItemHook hands every item
// that has an id to it as the item is added, before clipping. The launcher
// keeps its keyboard order with it.
#pragma once

struct ImGuiContext;
struct ImRect;

struct ImGuiItemHook {
    void (*item_added)(void* user, ImGuiContext* ctx, const ImRect& bb, unsigned int id);
    void* user;
};
