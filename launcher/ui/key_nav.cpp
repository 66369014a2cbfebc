#include "launcher/ui/key_nav.h"

#include "cmake/imgui_item_hook.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <vector>

namespace {

struct Item {
    ImGuiID id;
    ImGuiWindow* window;
    ImGuiItemFlags flags;
    ImGuiID focus_scope;
    ImRect rect_rel;  // in its window's content units, as the nav keeps it
};

struct Order {
    ImGuiContext* ctx = nullptr;
    ImGuiItemHook hook{};
    int frame = -1;
    std::vector<Item> drawing, last;  // this frame's controls, the last frame's
};
Order s;

void item_added(void*, ImGuiContext* ctx, const ImRect& bb, unsigned int id) {
    ImGuiContext& g = *ctx;
    ImGuiWindow* w = g.CurrentWindow;
    // Only controls: not a window's title bar, nor a button behaviour with
    // no item of its own (borders, grips).
    if (!w || id == 0 || id == w->MoveId || g.LastItemData.ID != id) return;
    if (w->DC.NavLayerCurrent != ImGuiNavLayer_Main) return;
    if (g.FrameCount != s.frame) {
        s.frame = g.FrameCount;
        s.last.swap(s.drawing);
        s.drawing.clear();
    }
    s.drawing.push_back(Item{id, w, g.LastItemData.InFlags, w->DC.NavFocusScopeIdCurrent,
                             ImGui::WindowRectAbsToRel(w, bb)});
}

// A child window stands in its parent as an item of its own; the focus goes
// to the controls inside it instead.
bool is_child_window(const ImGuiContext& g, ImGuiID id) {
    for (const ImGuiWindow* w : g.Windows)
        if ((w->Flags & ImGuiWindowFlags_ChildWindow) && w->ChildId == id) return true;
    return false;
}

// The controls of the window tree that has the focus, in drawing order.
std::vector<const Item*> stops(const ImGuiContext& g, const std::vector<Item>& items) {
    std::vector<const Item*> out;
    const ImGuiWindow* root = g.NavWindow->RootWindow;
    for (const Item& it : items) {
        if (it.window->RootWindow != root || !it.window->WasActive) continue;
        if (it.flags & (ImGuiItemFlags_Disabled | ImGuiItemFlags_NoNav | ImGuiItemFlags_NoTabStop)) continue;
        if (is_child_window(g, it.id)) continue;
        bool seen = false;
        for (const Item* o : out) seen = seen || o->id == it.id;
        if (!seen) out.push_back(&it);
    }
    return out;
}

}  // namespace

void key_nav_attach(ImGuiContext* ctx) {
    if (!ctx) return;
    s = Order{};
    s.ctx = ctx;
    s.hook.item_added = item_added;
    ctx->TestEngine = &s.hook;
    ctx->TestEngineHookItems = true;
}

void key_nav_detach(ImGuiContext* ctx) {
    if (!ctx || ctx != s.ctx) return;
    ctx->TestEngineHookItems = false;
    ctx->TestEngine = nullptr;
    s = Order{};
}

bool key_nav_new_frame() {
    if (!s.ctx || GImGui != s.ctx) return false;
    ImGuiContext& g = *GImGui;
    // The items of the frame before this one: this frame has drawn none yet.
    if (g.FrameCount != s.frame) {
        s.frame = g.FrameCount;
        s.last.swap(s.drawing);
        s.drawing.clear();
    }
    if (!(g.IO.ConfigFlags & ImGuiConfigFlags_NavEnableKeyboard)) return false;
    if (!g.NavWindow || g.NavWindowingTarget || (g.NavWindow->Flags & ImGuiWindowFlags_NoNavInputs)) return false;
    if (!ImGui::IsKeyPressedMap(ImGuiKey_Tab, true) || ImGui::IsActiveIdUsingKey(ImGuiKey_Tab) || g.IO.KeyCtrl ||
        g.IO.KeyAlt)
        return false;
    const std::vector<const Item*> order = stops(g, s.last);
    if (order.empty()) return false;
    // The library's own request would look for text fields alone.
    if (g.NavMoveScoringItems && (g.NavMoveFlags & ImGuiNavMoveFlags_Tabbing) &&
        !(g.NavMoveFlags & ImGuiNavMoveFlags_FocusApi))
        ImGui::NavMoveRequestCancel();

    const int n = static_cast<int>(order.size());
    int at = -1;
    for (int i = 0; i < n && at < 0; ++i)
        if (order[i]->id == g.NavId) at = i;
    const bool back = g.IO.KeyShift;
    const int next = at < 0 ? (back ? n - 1 : 0) : (at + (back ? n - 1 : 1)) % n;
    const Item& to = *order[next];

    if (g.ActiveId != 0 && g.ActiveId != to.id) ImGui::ClearActiveID();
    g.NavWindow = to.window;
    ImGui::SetNavID(to.id, ImGuiNavLayer_Main, to.focus_scope, to.rect_rel);
    g.NavJustMovedToId = to.id;
    g.NavJustMovedToFocusScopeId = to.focus_scope;
    g.NavJustMovedToKeyMods = ImGuiKeyModFlags_None;  // Shift here is no selection key
    ImGui::ScrollToRectEx(to.window, ImGui::WindowRectRelToAbs(to.window, to.rect_rel),
                          ImGuiScrollFlags_KeepVisibleEdgeX | ImGuiScrollFlags_KeepVisibleEdgeY);
    if (to.flags & ImGuiItemFlags_Inputable) {
        // As the library's Tab does: a field takes the typing at once.
        g.NavActivateInputId = to.id;
        g.NavActivateFlags = ImGuiActivateFlags_PreferInput | ImGuiActivateFlags_TryToPreserveState;
    }
    g.NavDisableHighlight = false;
    g.NavDisableMouseHover = g.NavMousePosDirty = true;
    return true;
}

void key_nav_end_frame() {
    if (!s.ctx || GImGui != s.ctx) return;
    ImGuiContext& g = *GImGui;
    if (!g.NavMoveScoringItems || g.NavMoveDir == ImGuiDir_None || (g.NavMoveFlags & ImGuiNavMoveFlags_Tabbing))
        return;
    // The library takes a control of the focused panel before any nearer
    // one in another panel (a panel's own, its parent's or a sibling's).
    ImGuiNavItemData& local = g.NavMoveResultLocal;
    const ImGuiNavItemData& other = g.NavMoveResultOther;
    if (local.ID == 0 || other.ID == 0) return;
    if (other.DistBox < local.DistBox || (other.DistBox == local.DistBox && other.DistCenter < local.DistCenter))
        local = other;
}
