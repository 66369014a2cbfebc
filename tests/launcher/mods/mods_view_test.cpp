// The Mods view over the mod runtime's own provider: option rows that store
// through it, the binding capture, "Disable all" and its roll-back, the
// prompts for a feature's missing files, PLAY's commit, and the page's
// search, sort and link rules.
#include "launcher/model/assets.h"
#include "launcher/mods/commit_job.h"
#include "launcher/ui/draw.h"
#include "launcher/ui/frame_loop.h"
#include "launcher/mods/mod_feature_ops.h"
#include "launcher/mods/mod_features.h"
#include "launcher/mods/mods_view.h"
#include "launcher/model/model_wiring.h"
#include "launcher/mods/option_controls.h"
#include "launcher/ui/progress.h"
#include "launcher/ui/theme.h"

#include "tests/launcher/imgui_frame_fixture.h"
#include "tests/launcher/mods/mods_view_fixture.h"
#include "support/temp_dir.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

using namespace Tamarind::test::mods_view;

class ModsView : public Tamarind::test::ImGuiFrame {
protected:
    void SetUp() override {
        ImGuiFrame::SetUp();
        ImGuiIO& io = ImGui::GetIO();
        io.KeyMap[ImGuiKey_Enter] = 13;
        io.KeyMap[ImGuiKey_Escape] = 27;
        launcher_mods_install_hooks();
        ModOptionHost host;
        host.keyboard_focus = [] { return true; };
        mod_option_controls_set_host(host);
        s_mod_binding_capture = ModBindingCapture();
        launcher_theme_for_game(&theme_, "psx");
    }
    void TearDown() override {
        mod_option_controls_set_host(ModOptionHost());
        s_mod_binding_capture = ModBindingCapture();
        ImGuiFrame::TearDown();
    }
    void frame(const std::function<void()>& body) {
        begin();
        body();
        end();
    }
    // Focuses the first field drawn by body, types text and presses Enter.
    void type_into(const std::function<void()>& body, const char* text) {
        frame([&] {
            ImGui::SetKeyboardFocusHere();
            body();
        });
        frame(body);
        for (const char* c = text; *c; ++c) ImGui::GetIO().AddInputCharacter(static_cast<unsigned>(*c));
        frame(body);
        ImGui::GetIO().KeysDown[13] = true;
        frame(body);
        ImGui::GetIO().KeysDown[13] = false;
        frame(body);
    }

    // The id of an item drawn inside the child region named child, under
    // the given ID scopes, as the last frame drew it; 0 when not drawn.
    static ImGuiID child_item(const char* child, std::initializer_list<const char*> path) {
        for (ImGuiWindow* w : GImGui->Windows) {
            if (!std::strstr(w->Name, child)) continue;
            ImGuiID id = w->ID;
            for (const char* p : path) id = ImHashStr(p, 0, id);
            return id;
        }
        return 0;
    }
    // Presses the item as a click would, then lets the page settle.
    void press(ImGuiID id, const std::function<void()>& body) {
        ASSERT_NE(id, 0u);
        ImGui::ActivateItem(id);
        frame(body);
        frame(body);
    }

    // Two installed packages, a.mod and b.mod, each removable from its own
    // folder.
    void add_removable_packages() {
        for (const char* id : {"a.mod", "b.mod"}) {
            ModPackage p = package(id, id, {feature("f", "F", "G", false)});
            p.directory = world_.dir / "mods" / id / "1.0.0";
            fs::create_directories(p.directory);
            world_.add(p);
        }
    }

    ModsWorld world_;
    LauncherTheme theme_{};
};

// The resource record a provider fills, laid out as the provider table's
// records are: the texts, then required, valid, the kind and importable.
TEST(ModResourceRecord, TheFieldsLieWhereTheProviderWritesThem) {
    EXPECT_EQ(offsetof(RecompLauncherCModResource, path), 736u);
    EXPECT_EQ(offsetof(RecompLauncherCModResource, status), 1760u);
    EXPECT_EQ(offsetof(RecompLauncherCModResource, file_patterns), 2016u);
    EXPECT_EQ(offsetof(RecompLauncherCModResource, file_description), 2144u);
    EXPECT_EQ(offsetof(RecompLauncherCModResource, required), 2272u);
    EXPECT_EQ(offsetof(RecompLauncherCModResource, ready), 2276u);
    EXPECT_EQ(offsetof(RecompLauncherCModResource, format), 2280u);
    EXPECT_EQ(offsetof(RecompLauncherCModResource, reserved), 2344u);
    EXPECT_EQ(sizeof(RecompLauncherCModResource), 2348u);
}

TEST_F(ModsView, IntegerOptionStoresTheValueOnTheStepGrid) {
    ModPackage p = package("demo.speed", "Speed", {feature("pace", "Game pace", "Gameplay")});
    ModOption limit = option("pace", "limit", "Frame limit", kModOptionInteger, "0");
    limit.max = 100;
    limit.step = 10;
    p.options = {limit};
    world_.add(p);

    for (const auto& [typed, stored] : {std::pair{"57", "50"}, std::pair{"250", "100"}, std::pair{"-3", "0"}}) {
        const RecompLauncherCModFeature f = world_.feature_of("demo.speed", "pace");
        auto draw = [&] { draw_mod_feature_option(world_.model.get(), f, world_.option_of("demo.speed", "pace", 0)); };
        type_into(draw, typed);
        EXPECT_STREQ(world_.option_of("demo.speed", "pace", 0).value, stored) << "typed " << typed;
    }
    EXPECT_STREQ(world_.model->mods_status_text, "");
}

// An option's description shows while the pointer is over its field: the
// number field of an integer option, before its step buttons, and the text
// field of a text option with Browse and Clear after it.
TEST_F(ModsView, AnOptionsDescriptionShowsOverItsField) {
    ModPackage p = package("demo.speed", "Speed", {feature("pace", "Game pace", "Gameplay")});
    ModOption limit = option("pace", "limit", "Frame limit", kModOptionInteger, "0");
    limit.max = 100;
    limit.step = 10;
    limit.description = "Frames per second at most.";
    ModOption art = option("pace", "art", "Cover art", kModOptionDecimal, "");
    art.description = "A picture for the box.";
    p.options = {limit, art};
    world_.add(p);
    RecompLauncherCModTextPath browse{};
    std::snprintf(browse.filter_description, sizeof browse.filter_description, "Images");
    browse.pattern_count = 1;
    std::snprintf(browse.patterns[0], sizeof browse.patterns[0], "*.png");
    ASSERT_EQ(recomp_launcher_register_mod_text_path_v1(world_.provider, "demo.speed", "pace", "art", &browse), 1);
    const RecompLauncherCModFeature f = world_.feature_of("demo.speed", "pace");
    for (const int index : {0, 1}) {
        SCOPED_TRACE(index);
        bool tip = false;
        auto draw = [&] {
            draw_mod_feature_option(world_.model.get(), f, world_.option_of("demo.speed", "pace", index));
            const ImGuiWindow* w = ImGui::FindWindowByName("##Tooltip_00");
            tip = w && w->Active;
        };
        // The field starts 260 pixels into the row.
        const ImGuiStyle& style = ImGui::GetStyle();
        ImGui::GetIO().MousePos = ImVec2(style.WindowPadding.x + 300.0f, style.WindowPadding.y + 8.0f);
        for (int i = 0; i < 3; ++i) frame(draw);
        EXPECT_TRUE(tip);
        ImGui::GetIO().MousePos = ImVec2(style.WindowPadding.x + 900.0f, style.WindowPadding.y + 8.0f);
        for (int i = 0; i < 2; ++i) frame(draw);
        EXPECT_FALSE(tip) << "nothing past the control";
    }
    recomp_launcher_unregister_mod_text_paths(world_.provider);
}

// The field of an integer or a text option starts 260 pixels into its row,
// as a choice's does, also now that the row is drawn as one group (whose
// offset must not be added a second time).
TEST_F(ModsView, AnOptionsFieldStartsTheSameDistanceIntoItsRow) {
    ModPackage p = package("demo.place", "Place", {feature("pace", "Game pace", "Gameplay")});
    ModOption limit = option("pace", "limit", "Frame limit", kModOptionInteger, "0");
    limit.max = 100;
    ModOption note = option("pace", "note", "Note", kModOptionDecimal, "");
    p.options = {limit, note};
    world_.add(p);
    const RecompLauncherCModFeature f = world_.feature_of("demo.place", "pace");
    for (const int index : {0, 1}) {
        SCOPED_TRACE(index);
        auto hovered_at = [&](float x) {
            const ImGuiStyle& style = ImGui::GetStyle();
            ImGui::GetIO().MousePos = ImVec2(style.WindowPadding.x + x, style.WindowPadding.y + 8.0f);
            auto draw = [&] {
                draw_mod_feature_option(world_.model.get(), f, world_.option_of("demo.place", "pace", index));
            };
            for (int i = 0; i < 2; ++i) frame(draw);
            return GImGui->HoveredId;
        };
        EXPECT_EQ(hovered_at(254.0f), 0u) << "the gap between the label and the field";
        EXPECT_NE(hovered_at(264.0f), 0u) << "the field's start";
    }
}

TEST_F(ModsView, EscapeDuringABindingCaptureKeepsTheStoredBinding) {
    ModPackage p = package("demo.keys", "Keys", {feature("turbo", "Turbo", "Input")});
    p.options = {option("turbo", "fire", "Fire", kModOptionBinding, "key:4,mouse:1")};
    world_.add(p);
    const RecompLauncherCModFeature f = world_.feature_of("demo.keys", "turbo");
    auto draw = [&] { draw_mod_feature_option(world_.model.get(), f, world_.option_of("demo.keys", "turbo", 0)); };

    frame([&] {
        ImGui::PushID("fire");  // the row's scope, as the option draws it
        s_mod_binding_capture = {ImGui::GetID("##binding"), 1, ImGui::GetFrameCount(), false, ""};
        ImGui::PopID();
        draw();
    });
    ASSERT_NE(s_mod_binding_capture.id, 0u);
    SDL_Event escape{};
    escape.type = SDL_KEYDOWN;
    escape.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
    EXPECT_TRUE(mod_binding_capture_event(escape));
    frame(draw);
    frame(draw);
    EXPECT_EQ(s_mod_binding_capture.id, 0u);
    EXPECT_STREQ(world_.option_of("demo.keys", "turbo", 0).value, "key:4,mouse:1");

    // A key taken by the same capture is stored through the provider.
    frame([&] {
        ImGui::PushID("fire");
        s_mod_binding_capture = {ImGui::GetID("##binding"), 1, ImGui::GetFrameCount(), false, ""};
        ImGui::PopID();
        draw();
    });
    SDL_Event key = escape;
    key.key.keysym.scancode = SDL_SCANCODE_B;
    EXPECT_TRUE(mod_binding_capture_event(key));
    frame(draw);
    EXPECT_STREQ(world_.option_of("demo.keys", "turbo", 0).value, "key:4,key:5");
}

// The real provider underneath, its options reported as their condition is unmet.
RecompLauncherCModProvider* g_options_of = nullptr;
int disabled_option_get(void* user, const char* package, const char* feature, int index,
                        RecompLauncherCModOption* out) {
    const int r = g_options_of->feature_option_get(user, package, feature, index, out);
    if (r) out->disabled = 1;
    return r;
}

TEST_F(ModsView, ADisabledOptionRowStoresNothing) {
    ModPackage p = package("demo.hud", "HUD", {feature("hud", "HUD", "Video")});
    p.options = {option("hud", "big", "Large HUD", kModOptionBoolean, "false")};
    world_.add(p);
    RecompLauncherCModProvider wrapped = *world_.provider;
    g_options_of = world_.provider;
    wrapped.feature_option_get = disabled_option_get;
    LauncherModel* m = world_.model.get();
    m->mod_provider = &wrapped;
    const RecompLauncherCModFeature f = world_.feature_of("demo.hud", "hud");
    auto draw = [&] {
        RecompLauncherCModOption o{};
        wrapped.feature_option_get(nullptr, "demo.hud", "hud", 0, &o);
        draw_mod_feature_option(m, f, o);
    };
    frame(draw);
    press(child_item("test", {"big", "Large HUD"}), draw);
    EXPECT_STREQ(world_.option_of("demo.hud", "hud", 0).value, "false");

    m->mod_provider = world_.provider;  // the same row, enabled, takes the press
    auto enabled_draw = [&] { draw_mod_feature_option(m, f, world_.option_of("demo.hud", "hud", 0)); };
    frame(enabled_draw);
    press(child_item("test", {"big", "Large HUD"}), enabled_draw);
    EXPECT_STREQ(world_.option_of("demo.hud", "hud", 0).value, "true");
}

// The real provider underneath, with one feature's switch-off refused.
RecompLauncherCModProvider* g_real = nullptr;
std::string g_refused;
std::vector<std::string> g_switches;  // "feature on|off", in call order
int refusing_enable(void* user, const char* package, const char* feature, int enabled) {
    g_switches.push_back(std::string(feature) + (enabled ? " on" : " off"));
    if (!enabled && g_refused == feature) return 0;
    return g_real->feature_enable(user, package, feature, enabled);
}
const char* refusing_error(void*) { return "The pack folder is busy."; }
const char* silent_error(void*) { return ""; }

TEST_F(ModsView, DisableAllIsAllOrNothing) {
    world_.add(package("a.mod", "A", {feature("one", "One", "G"), feature("two", "Two", "G")}));
    world_.add(package("b.mod", "B", {feature("three", "Three", "G")}));
    world_.add(package("psx.runtime.settings", "Runtime", {feature("core", "Core", "G")}));
    RecompLauncherCModProvider wrapped = *world_.provider;
    g_real = world_.provider;
    wrapped.feature_enable = refusing_enable;
    wrapped.error = refusing_error;
    world_.model->mod_provider = &wrapped;
    auto enabled = [&](const char* p, const char* f) { return world_.feature_of(p, f).enabled; };

    g_refused = "three";
    mod_disable_all_features(world_.model.get());
    EXPECT_EQ(enabled("a.mod", "one"), 1);
    EXPECT_EQ(enabled("a.mod", "two"), 1);
    EXPECT_EQ(enabled("b.mod", "three"), 1);
    EXPECT_STREQ(world_.model->mods_status_text, "The pack folder is busy.");

    g_refused.clear();
    mod_disable_all_features(world_.model.get());
    EXPECT_EQ(enabled("a.mod", "one"), 0);
    EXPECT_EQ(enabled("a.mod", "two"), 0);
    EXPECT_EQ(enabled("b.mod", "three"), 0);
    EXPECT_EQ(enabled("psx.runtime.settings", "core"), 1) << "the settings pages' own features stay";
    EXPECT_STREQ(world_.model->mods_status_text, "All mod features disabled. Changes apply on PLAY.");
}

// The roll-back switches back on, newest first, exactly what "Disable all"
// had switched off; a refusal without words is named as a failed operation.
TEST_F(ModsView, DisableAllRollsBackInReverseOrderAndNamesASilentRefusal) {
    world_.add(package("a.mod", "A", {feature("one", "One", "G"), feature("two", "Two", "G", false),
                                      feature("three", "Three", "G")}));
    world_.add(package("b.mod", "B", {feature("four", "Four", "G")}));
    RecompLauncherCModProvider wrapped = *world_.provider;
    g_real = world_.provider;
    wrapped.feature_enable = refusing_enable;
    wrapped.error = silent_error;
    world_.model->mod_provider = &wrapped;
    g_refused = "four";
    g_switches.clear();
    mod_disable_all_features(world_.model.get());
    EXPECT_EQ(g_switches, (std::vector<std::string>{"one off", "three off", "four off", "three on", "one on"}));
    EXPECT_STREQ(world_.model->mods_status_text, "The mod operation failed.");
    EXPECT_EQ(world_.feature_of("a.mod", "one").enabled, 1);
    EXPECT_EQ(world_.feature_of("a.mod", "two").enabled, 0) << "never touched";
    EXPECT_EQ(world_.feature_of("a.mod", "three").enabled, 1);
    g_refused.clear();
}

TEST_F(ModsView, SwitchingOnAsksForEachMissingRequiredFileInTurn) {
    ModPackage p = package("demo.music", "Music", {feature("cd", "CD soundtrack", "Audio", false)});
    p.resources = {resource("cd", "key", "Disc key", true, "*.bin,,*.key"),
                   resource("cd", "cover", "Cover art", false), resource("cd", "tracks", "Soundtrack", true)};
    world_.add(p);
    const fs::path key = world_.dir / "disc.key";
    Tamarind::test::write_file(key, "k");

    change_mod_feature(world_.model.get(), world_.feature_of("demo.music", "cd"), true);
    ASSERT_EQ(world_.asked.size(), 1u) << "one picker at a time";
    EXPECT_EQ(world_.asked[0].title, "Disc key");
    EXPECT_EQ(world_.asked[0].patterns, (std::vector<std::string>{"*.bin", "*.key"}));
    EXPECT_EQ(world_.asked[0].description, "Data files");
    world_.answer(key.string().c_str());
    EXPECT_STREQ(world_.model->mods_status_text, "Disc key verified. Changes apply on PLAY.");
    ASSERT_EQ(world_.asked.size(), 1u) << "the optional cover is skipped";
    EXPECT_EQ(world_.asked[0].title, "Soundtrack");
    world_.answer(nullptr);
    EXPECT_STREQ(world_.model->mods_status_text, "Soundtrack not selected. Select it under Files before PLAY.");
    EXPECT_TRUE(world_.asked.empty());

    // A path the provider refuses shows its error and ends the walk.
    change_mod_feature(world_.model.get(), world_.feature_of("demo.music", "cd"), false);
    EXPECT_TRUE(world_.asked.empty()) << "switching off never asks";
    change_mod_feature(world_.model.get(), world_.feature_of("demo.music", "cd"), true);
    ASSERT_EQ(world_.asked.size(), 1u);
    EXPECT_EQ(world_.asked[0].title, "Soundtrack");
    world_.answer((world_.dir / "missing.bin").string().c_str());
    EXPECT_STREQ(world_.model->mods_status_text, "selected resource path is not a file");
    EXPECT_TRUE(world_.asked.empty());
}

TEST_F(ModsView, FolderResourcesOpenTheFolderPicker) {
    struct Row {
        const char* kind;
        bool folder;
    };
    for (const Row& row : {Row{"directory", true}, Row{"folder", true}, Row{"file-or-directory", false},
                           Row{"file", false}}) {
        RecompLauncherCModResource r{};
        std::snprintf(r.id, sizeof r.id, "r");
        std::snprintf(r.label, sizeof r.label, "Pack");
        std::snprintf(r.format, sizeof r.format, "%s", row.kind);
        pick_mod_feature_resource(world_.model.get(), "p", "f", r, {});
        ASSERT_EQ(world_.asked.size(), 1u) << row.kind;
        EXPECT_EQ(world_.asked[0].folder, row.folder) << row.kind;
        world_.asked.clear();
    }
    RecompLauncherCModResource managed{};
    std::snprintf(managed.format, sizeof managed.format, "managed");
    pick_mod_feature_resource(world_.model.get(), "p", "f", managed, {});
    EXPECT_TRUE(world_.asked.empty()) << "managed files are the runtime's own";
    EXPECT_EQ(mod_resource_patterns("*.a,,*.b"), (std::vector<std::string>{"*.a", "*.b"}));
    EXPECT_EQ(mod_resource_patterns("*.a, *.b"), (std::vector<std::string>{"*.a", " *.b"}));
    EXPECT_TRUE(mod_resource_patterns("").empty());
}

// PLAY commits through the provider, synchronously, for the effective path.
std::vector<std::string> g_commits;
bool g_commit_ok = true;
int counting_commit(void*, const char* path) {
    g_commits.push_back(path ? path : "(null)");
    return g_commit_ok ? 1 : 0;
}
const char* commit_error(void*) { return "The overlay range did not verify."; }

TEST_F(ModsView, PlayCommitsTheChosenMods) {
    RecompLauncherCModProvider wrapped = *world_.provider;
    wrapped.commit = counting_commit;
    wrapped.error = commit_error;
    world_.model->mod_provider = &wrapped;
    LauncherModPreparation prep;
    launcher_set_launch_commit(&prep);
    g_commits.clear();
    g_commit_ok = true;
    EXPECT_TRUE(launch_play_now(world_.model.get()));
    EXPECT_EQ(g_commits, (std::vector<std::string>{"/games/ruckus.cue"}));
    EXPECT_EQ(world_.model->exit_request, 1);

    world_.model->exit_request = 0;
    g_commit_ok = false;
    EXPECT_FALSE(launch_play_now(world_.model.get()));
    EXPECT_EQ(g_commits.size(), 2u);
    EXPECT_EQ(world_.model->view, 4);
    EXPECT_STREQ(world_.model->mods_status_text, "The overlay range did not verify.");
    launcher_set_launch_commit(nullptr);
}

TEST_F(ModsView, PagesDrawOverTheRealProviderAndRepairTheirSelections) {
    world_.add(package("a.mod", "Alpha", {feature("one", "One", "Gameplay")}));
    world_.add(package("b.mod", "Beta", {feature("two", "Two", "Audio")}));
    world_.add(package("psx.feature.rewind", "Rewind", {feature("rewind", "Rewind", "General")}));
    LauncherModel* m = world_.model.get();
    m->mods_tab = 1;
    m->mod_package_selected = 2;  // the settings page's package is never listed
    frame([&] { draw_mods(m, theme_); });
    EXPECT_EQ(m->mod_package_selected, 0);
    // Filtered out by the search but still listed: the selection stays.
    m->mod_package_selected = 1;
    std::snprintf(m->mods_search, sizeof m->mods_search, "ALPHA");
    frame([&] { draw_mods(m, theme_); });
    EXPECT_EQ(m->mod_package_selected, 1);

    m->mods_tab = 0;
    m->mods_search[0] = '\0';
    m->mod_selected = 99;
    frame([&] { draw_mods(m, theme_); });
    // Sorted by group: "Audio" (b.mod/two) comes first.
    EXPECT_EQ(m->mod_selected, world_.index_of("b.mod", "two"));
}

// The provider underneath, with one feature's label and group rewritten.
const RecompLauncherCModProvider* g_label_base = nullptr;
const char* g_label_pair = "xx";
int relabelled_feature_get(void* user, int index, RecompLauncherCModFeature* out) {
    const int ok = g_label_base->feature_get(user, index, out);
    if (ok) {
        std::snprintf(out->name, sizeof out->name, "Turbo%sFire", g_label_pair);
        std::snprintf(out->group, sizeof out->group, "Input%sPads", g_label_pair);
    }
    return ok;
}

// One package whose feature's label and group hold g_label_pair, for the
// tests of texts a manifest gives.
class RelabelledModsView : public ModsView {
protected:
    void SetUp() override {
        ModsView::SetUp();
        world_.add(package("a.mod", "Alpha", {feature("one", "One", "Gameplay")}));
        wrapped_ = *world_.provider;
        g_label_base = world_.provider;
        wrapped_.feature_get = relabelled_feature_get;
        world_.model->mod_provider = &wrapped_;
        world_.model->mods_tab = 0;
    }
    void TearDown() override {
        world_.model->mod_provider = world_.provider;
        ModsView::TearDown();
    }
    RecompLauncherCModProvider wrapped_{};
};

// A label or group holding "##" is drawn whole in the feature list, as one
// holding any other two characters is (the interface library would take
// everything from "##" on for an id and show the rest cut).
TEST_F(RelabelledModsView, LabelsAndGroupsHoldingTwoHashesAreShownWhole) {
    LauncherModel* m = world_.model.get();
    auto list_vertices = [&](const char* pair) {
        g_label_pair = pair;
        frame([&] { draw_mod_features(m, theme_); });
        frame([&] { draw_mod_features(m, theme_); });
        for (ImGuiWindow* w : GImGui->Windows)
            if (std::strstr(w->Name, "##mod_feature_list")) return w->DrawList->VtxBuffer.Size;
        return -1;
    };
    const int plain = list_vertices("xx");
    ASSERT_GT(plain, 0);
    EXPECT_EQ(list_vertices("##"), plain) << "as many glyphs drawn as with two other characters";
}

// The feature list's texts also reach a text log whole: the group with the
// header's marks, the label as its row's text.
TEST_F(RelabelledModsView, TheFeatureListsTextsReachATextLogWhole) {
    LauncherModel* m = world_.model.get();
    g_label_pair = "##";
    frame([&] { draw_mod_features(m, theme_); });
    std::string log;
    frame([&] {
        ImGui::LogToBuffer();
        draw_mod_features(m, theme_);
        log = GImGui->LogBuffer.c_str();
        ImGui::LogFinish();
    });
    EXPECT_NE(log.find("### Input##Pads ###"), std::string::npos) << log;
    int labels = 0;
    for (size_t at = log.find("Turbo##Fire"); at != std::string::npos; at = log.find("Turbo##Fire", at + 1)) ++labels;
    EXPECT_EQ(labels, 2) << "the list's row and the detail pane's heading\n" << log;
}

// A feature that brings a 3D camera says so in its detail pane, and while
// it is on sends the player to the camera bindings.
const RecompLauncherCModProvider* g_camera_base = nullptr;
int camera_feature_get(void* user, int index, RecompLauncherCModFeature* out) {
    const int ok = g_camera_base->feature_get(user, index, out);
    if (ok) out->camera_3d = 1;
    return ok;
}

TEST_F(ModsView, ACameraFeatureHasItsCameraControlsSection) {
    world_.add(package("cam.mod", "Camera", {feature("free", "Free camera", "View", false)}));
    g_camera_base = world_.provider;
    RecompLauncherCModProvider with_camera = *world_.provider;
    with_camera.feature_get = camera_feature_get;
    LauncherModel* m = world_.model.get();
    m->mod_provider = &with_camera;
    m->mods_tab = 0;
    g_text_dump_on = true;
    auto page = [&] { return logged([&] { draw_mods(m, theme_); }); };
    page();
    std::string text = page();
    EXPECT_NE(text.find("3D camera controls"), std::string::npos) << text;
    EXPECT_NE(text.find("Enable this feature to expose its camera bindings on the Controller page."),
              std::string::npos)
        << text;
    ASSERT_TRUE(world_.provider->feature_enable(nullptr, "cam.mod", "free", 1));
    text = page();
    EXPECT_NE(text.find("Review Camera Bindings"), std::string::npos) << text;
    EXPECT_EQ(text.find("Enable this feature"), std::string::npos) << text;
    g_text_dump_on = false;
}

TEST_F(ModsView, RomPatchSectionAsksForAPatchBeforeItSwitchesOn) {
    LauncherModel* m = world_.model.get();
    m->rom_patches_offered = true;
    m->mod_provider = nullptr;  // the section alone, as for a host without mods
    auto draw = [&] { draw_mods(m, theme_); };
    frame(draw);
    const ImGuiID checkbox = child_item("##rom_patch", {"Enable ROM patch"});
    const ImGuiID browse = child_item("##rom_patch", {"Browse..."});
    const ImGuiID clear = child_item("##rom_patch", {"Clear"});

    press(clear, draw);  // greyed out without a patch: nothing happens
    press(checkbox, draw);
    EXPECT_EQ(m->settings.rom_patch_enabled, 0);
    EXPECT_STREQ(launcher_model_rom_patch_status(m), "Select a patch file first.");

    press(browse, draw);
    ASSERT_EQ(world_.asked.size(), 1u);
    EXPECT_EQ(world_.asked[0].title, "Select ROM patch");
    EXPECT_EQ(world_.asked[0].patterns, (std::vector<std::string>{"*.ips", "*.ips32", "*.bps"}));
    EXPECT_EQ(world_.asked[0].description, "ROM patches");
    world_.answer("/patches/ruckus-fix.bps");
    EXPECT_STREQ(m->settings.rom_patch_path, "/patches/ruckus-fix.bps");
    EXPECT_EQ(m->settings.rom_patch_enabled, 1) << "a chosen patch switches patching on";
    EXPECT_STREQ(launcher_model_rom_patch_status(m), "");

    press(checkbox, draw);
    EXPECT_EQ(m->settings.rom_patch_enabled, 0) << "with a patch the box flips";
    EXPECT_STREQ(m->settings.rom_patch_path, "/patches/ruckus-fix.bps");
    press(clear, draw);
    EXPECT_STREQ(m->settings.rom_patch_path, "");
}

// What the section shows: its caption, the path (its end when it is long) or
// "No patch selected", the host's note and the model's message; a picker
// closed without a choice keeps the patch. With a mod provider it stands
// above the mod lists.
TEST_F(ModsView, RomPatchSectionShowsThePathsEndTheNoteAndTheMessage) {
    LauncherModel* m = world_.model.get();
    ASSERT_EQ(m->host, &world_.game);
    world_.game.rom_patch_texts[0] = "Patches made for the cartridge release only.";
    m->rom_patches_offered = true;
    m->mods_tab = 1;
    struct Dump {
        Dump() { g_text_dump_on = true; }
        ~Dump() { g_text_dump_on = false; }
    } dump;
    auto page = [&] { return logged([&] { draw_mods(m, theme_); }); };
    page();
    std::string text = page();
    const size_t caption = text.find("ROM PATCH");
    ASSERT_NE(caption, std::string::npos) << text;
    EXPECT_NE(text.find("No patch selected"), std::string::npos) << text;
    EXPECT_NE(text.find("Patches made for the cartridge release only."), std::string::npos) << text;
    EXPECT_EQ(text.find("Select a patch file first."), std::string::npos) << text;
    EXPECT_LT(caption, text.find("Enable ROM patch")) << text;
    EXPECT_LT(text.find("No patch selected"), text.find("Installed packages")) << "above the mod lists\n" << text;

    auto draw = [&] { draw_mods(m, theme_); };
    press(child_item("##rom_patch", {"Enable ROM patch"}), draw);
    text = page();
    EXPECT_NE(text.find("Select a patch file first."), std::string::npos) << text;
    // "Clear" ends at the section's right edge and is greyed out without a
    // patch: the pointer over it finds a disabled item, and a click there
    // keeps the message that a clear would drop.
    ImVec2 clear_at(-1.0f, -1.0f);
    for (ImGuiWindow* w : GImGui->Windows) {
        if (!std::strstr(w->Name, "##rom_patch")) continue;
        const float x = w->ContentRegionRect.Max.x - 35.0f;
        for (float y = w->Pos.y; y < w->Pos.y + 120.0f && clear_at.x < 0.0f; y += 2.0f) {
            ImGui::GetIO().MousePos = ImVec2(x, y);
            frame(draw);
            if (GImGui->HoveredIdDisabled) clear_at = ImVec2(x, y);
        }
    }
    ASSERT_GE(clear_at.x, 0.0f) << "no greyed item at the right edge";
    click_at(clear_at, [&] {
        draw();
        return 0;
    });
    EXPECT_STREQ(launcher_model_rom_patch_status(m), "Select a patch file first.");

    std::string deep = "/start-of-the-path";
    while (deep.size() < 600) deep += "/folder";
    deep += "/the-end-of-it.ips";
    press(child_item("##rom_patch", {"Browse..."}), draw);
    world_.answer(deep.c_str());
    text = page();
    EXPECT_EQ(text.find("No patch selected"), std::string::npos) << text;
    EXPECT_EQ(text.find("/start-of-the-path"), std::string::npos) << "a long path shows its end\n" << text;
    const size_t tail = text.find("/the-end-of-it.ips");
    ASSERT_NE(tail, std::string::npos) << text;
    EXPECT_NE(text.rfind("\xE2\x80\xA6", tail), std::string::npos) << "led by an ellipsis\n" << text;
    EXPECT_EQ(text.find("Select a patch file first."), std::string::npos) << "a chosen patch drops the message";

    press(child_item("##rom_patch", {"Browse..."}), draw);
    world_.answer(nullptr);
    EXPECT_EQ(std::string(m->settings.rom_patch_path), deep) << "a closed picker changes nothing";
    EXPECT_EQ(m->settings.rom_patch_enabled, 1);
    // With a patch the same place clears it.
    click_at(clear_at, [&] {
        draw();
        return 0;
    });
    EXPECT_STREQ(m->settings.rom_patch_path, "");
    EXPECT_EQ(m->settings.rom_patch_enabled, 0);
}

// A package name holding "##" is listed whole, with its version after it,
// as one holding two other characters is.
TEST_F(ModsView, APackageNameHoldingTwoHashesIsListedWhole) {
    LauncherModel* m = world_.model.get();
    m->mods_tab = 1;
    auto list_vertices = [&](const char* name) {
        world_.add(package("a.mod", name, {feature("one", "One", "G")}));
        frame([&] { draw_mods(m, theme_); });
        frame([&] { draw_mods(m, theme_); });
        for (ImGuiWindow* w : GImGui->Windows)
            if (std::strstr(w->Name, "##mod_list")) return w->DrawList->VtxBuffer.Size;
        return -1;
    };
    const int plain = list_vertices("Alxxpha");
    ASSERT_GT(plain, 0);
    EXPECT_EQ(list_vertices("Al##pha"), plain) << "as many glyphs drawn as with two other characters";
    g_text_dump_on = true;
    const std::string text = logged([&] { draw_mods(m, theme_); });
    g_text_dump_on = false;
    EXPECT_NE(text.find("Al##pha\n1.0.0\n"), std::string::npos) << text;
}

TEST_F(ModsView, ProviderWithoutFeaturesShowsOnlyThePackagesTab) {
    world_.add(package("a.mod", "Alpha", {feature("one", "One", "G")}));
    RecompLauncherCModProvider packages_only = *world_.provider;
    packages_only.feature_set_option = nullptr;
    LauncherModel* m = world_.model.get();
    m->mod_provider = &packages_only;
    m->mods_tab = 0;
    frame([&] { draw_mods(m, theme_); });
    EXPECT_EQ(m->mods_tab, 1);
}

TEST_F(ModsView, QuickModsListsTheMarkedFeaturesAndLocksWithTheMods) {
    ModPackage a = package("a.mod", "A", {feature("one", "One", "G"), feature("two", "Two", "G")});
    a.features[0].quick = true;
    world_.add(a);
    ModPackage rt = package("psx.runtime.settings", "Runtime", {feature("core", "Core", "G")});
    rt.features[0].quick = true;
    world_.add(rt);
    LauncherModel* m = world_.model.get();
    auto draw = [&] { draw_quick_mods(m, theme_); };
    frame(draw);
    const ImGuiID first = child_item("##quick_mod_list", {"a.mod", "one", "##enabled"});

    m->disc_verdict = 0;  // no usable disc: the mods may not change
    press(first, draw);
    EXPECT_EQ(world_.feature_of("a.mod", "one").enabled, 1);
    m->disc_verdict = 1;
    press(first, draw);
    EXPECT_EQ(world_.feature_of("a.mod", "one").enabled, 0);
    // The settings pages' own feature has no row to press.
    press(child_item("##quick_mod_list", {"psx.runtime.settings", "core", "##enabled"}), draw);
    EXPECT_EQ(world_.feature_of("psx.runtime.settings", "core").enabled, 1);
}

TEST_F(ModsView, FilesSectionPicksClearsAndOffersBothPickersWhereAsked) {
    ModPackage p = package("demo.tex", "Textures", {feature("hd", "HD textures", "Video")});
    ModResource either = resource("hd", "pack", "Texture pack", false);
    either.format = "file-or-directory";
    p.resources = {either, resource("hd", "font", "Font", false)};
    world_.add(p);
    const fs::path font = world_.dir / "font.bin";
    Tamarind::test::write_file(font, "f");
    ASSERT_EQ(world_.provider->feature_resource_set_path(nullptr, "demo.tex", "hd", "font", font.string().c_str()), 1);
    LauncherModel* m = world_.model.get();
    m->mod_selected = world_.index_of("demo.tex", "hd");
    auto draw = [&] { draw_mods(m, theme_); };
    frame(draw);

    press(child_item("##mod_feature_detail", {"pack", "Select file"}), draw);
    ASSERT_EQ(world_.asked.size(), 1u);
    EXPECT_FALSE(world_.asked[0].folder);
    EXPECT_EQ(world_.asked[0].title, "Texture pack");
    world_.asked.clear();
    press(child_item("##mod_feature_detail", {"pack", "Select folder##as_folder"}), draw);
    ASSERT_EQ(world_.asked.size(), 1u);
    EXPECT_TRUE(world_.asked[0].folder);
    world_.asked.clear();

    press(child_item("##mod_feature_detail", {"font", "Clear selection"}), draw);
    EXPECT_STREQ(m->mods_status_text, "Font selection cleared. Changes apply on PLAY.");
    RecompLauncherCModResource r{};
    ASSERT_EQ(world_.provider->feature_resource_get(nullptr, "demo.tex", "hd", 1, &r), 1);
    EXPECT_STREQ(r.path, "");
}

// The features tab's search: a feature found only by its package's name is
// listed under its group even when that group's header was closed, and a
// selected feature the search hides stays selected while it is listed.
TEST_F(ModsView, TheSearchOpensEveryGroupAndKeepsAListedSelection) {
    world_.add(package("a.mod", "Arcade Pack", {feature("one", "One", "Gameplay")}));
    world_.add(package("b.mod", "Beta", {feature("two", "Two", "Audio")}));
    LauncherModel* m = world_.model.get();
    m->mods_tab = 0;
    m->mod_selected = world_.index_of("b.mod", "two");
    auto draw = [&] { draw_mod_features(m, theme_); };
    auto log_of = [&] { return logged(draw); };
    frame(draw);
    // The player closes the "Gameplay" header.
    ImGuiWindow* list = nullptr;
    for (ImGuiWindow* w : GImGui->Windows)
        if (std::strstr(w->Name, "##mod_feature_list")) list = w;
    ASSERT_NE(list, nullptr);
    list->StateStorage.SetInt(ImHashStr("Gameplay", 0, list->ID), 0);
    std::string log = log_of();
    ASSERT_NE(log.find("Gameplay"), std::string::npos) << log;
    EXPECT_EQ(log.find("One\n"), std::string::npos) << "the closed header hides its row\n" << log;

    std::snprintf(m->mods_search, sizeof m->mods_search, "ARCADE");
    log = log_of();
    EXPECT_NE(log.find("One\nArcade Pack"), std::string::npos) << "found by its package name, its header open\n" << log;
    EXPECT_EQ(log.find("### Audio ###"), std::string::npos) << "the other group has no match\n" << log;
    EXPECT_EQ(m->mod_selected, world_.index_of("b.mod", "two")) << "hidden by the search, still listed";
}

// A file a feature needs that has not been chosen is a warning when the
// feature requires it and a quiet note when it is optional.
TEST_F(ModsView, AMissingRequiredFileIsAWarningAndAnOptionalOneIsNot) {
    for (const char* id : {"demo.needs", "demo.may"}) {
        ModPackage p = package(id, id, {feature("cd", "CD soundtrack", "Audio", false)});
        p.resources = {resource("cd", "tracks", "Soundtrack", std::strcmp(id, "demo.needs") == 0)};
        world_.add(p);
    }
    const ImU32 warn = ImGui::ColorConvertFloat4ToU32(theme_vec4(theme_.warn));
    LauncherModel* m = world_.model.get();
    m->mods_tab = 0;
    auto warned = [&](const char* package) {
        m->mod_selected = world_.index_of(package, "cd");
        frame([&] { draw_mod_features(m, theme_); });
        frame([&] { draw_mod_features(m, theme_); });
        EXPECT_EQ(m->mod_selected, world_.index_of(package, "cd"));
        for (ImGuiWindow* w : GImGui->Windows) {
            if (!std::strstr(w->Name, "##mod_feature_detail")) continue;
            for (const ImDrawVert& v : w->DrawList->VtxBuffer)
                if (v.col == warn) return true;
        }
        return false;
    };
    EXPECT_TRUE(warned("demo.needs"));
    EXPECT_FALSE(warned("demo.may"));
}

// The detail pane offers "Show in Quick Mods" only when the host shows Quick
// Mods; ticking it marks the feature through the provider, and a refusal
// shows the provider's error.
int refusing_quick(void*, const char*, const char*, int) { return 0; }
const char* quick_error(void*) { return "The selection file is read-only."; }

TEST_F(ModsView, TheQuickModsMarkIsOfferedOnlyWhenTheHostShowsQuickMods) {
    world_.add(package("a.mod", "Alpha", {feature("one", "One", "Gameplay")}));
    LauncherModel* m = world_.model.get();
    m->mods_tab = 0;
    m->mod_selected = world_.index_of("a.mod", "one");
    auto draw = [&] { draw_mod_features(m, theme_); };
    auto log_of = [&] { return logged(draw); };
    m->quick_controls = false;
    frame(draw);
    EXPECT_EQ(log_of().find("Show in Quick Mods"), std::string::npos);

    m->quick_controls = true;
    EXPECT_NE(log_of().find("Show in Quick Mods"), std::string::npos);
    press(child_item("##mod_feature_detail", {"Show in Quick Mods"}), draw);
    EXPECT_EQ(world_.feature_of("a.mod", "one").quick, 1);

    RecompLauncherCModProvider wrapped = *world_.provider;
    wrapped.feature_set_quick = refusing_quick;
    wrapped.error = quick_error;
    m->mod_provider = &wrapped;
    frame(draw);
    press(child_item("##mod_feature_detail", {"Show in Quick Mods"}), draw);
    EXPECT_STREQ(m->mods_status_text, "The selection file is read-only.");
    m->mod_provider = world_.provider;
}

// A chosen folder gets "Open folder" beside its buttons; a folder that has
// gone since is named as the reason. A texture pack's button says what it
// asks for.
TEST_F(ModsView, AChosenFolderCanBeOpenedAndATexturePackAsksForItsFolder) {
    ModPackage p = package("demo.tex", "Textures", {feature("hd", "HD textures", "Video")});
    ModResource folder = resource("hd", "shots", "Screenshots", false);
    folder.format = "directory";
    ModResource pack = resource("hd", "pack", "Texture pack", false);
    pack.format = "directory";
    pack.file_description = "HD texture pack";
    p.resources = {folder, pack};
    world_.add(p);
    const fs::path shots = world_.dir / "shots";
    fs::create_directories(shots);
    ASSERT_EQ(world_.provider->feature_resource_set_path(nullptr, "demo.tex", "hd", "shots", shots.string().c_str()), 1);
    LauncherModel* m = world_.model.get();
    m->mods_tab = 0;
    m->mod_selected = world_.index_of("demo.tex", "hd");
    auto draw = [&] { draw_mod_features(m, theme_); };
    std::string log;
    frame(draw);
    frame([&] {
        ImGui::LogToBuffer();
        draw();
        log = GImGui->LogBuffer.c_str();
        ImGui::LogFinish();
    });
    EXPECT_NE(log.find("[ Change folder ] [ Clear selection ] [ Open folder ]"), std::string::npos) << log;
    EXPECT_NE(log.find("[ Select Texture Pack Folder ]"), std::string::npos) << log;

    fs::remove(shots);
    press(child_item("##mod_feature_detail", {"shots", "Open folder"}), draw);
    EXPECT_STREQ(m->mods_status_text, "Could not open folder: The selected folder does not exist.");
}

TEST_F(ModsView, RemovingAPackageMovesTheSelectionUp) {
    add_removable_packages();
    LauncherModel* m = world_.model.get();
    m->mods_tab = 1;
    m->mod_package_selected = 1;
    auto draw = [&] { draw_mods(m, theme_); };
    frame(draw);
    press(child_item("##mod_detail", {"Remove"}), draw);
    press(child_item("Remove mod package?", {"Remove"}), draw);
    EXPECT_EQ(m->mod_package_selected, 0);
    EXPECT_EQ(world_.provider->package_count(nullptr), 1);
    RecompLauncherCModPackage left{};
    ASSERT_EQ(world_.provider->package_get(nullptr, 0, &left), 1);
    EXPECT_STREQ(left.id, "a.mod");
    EXPECT_STREQ(m->mods_status_text, "");
}

// A provider may attach a note to a package; the list shows it under the
// package's row only while the record says it has one.
const RecompLauncherCModProvider* g_note_base = nullptr;
int noted_package_get(void* user, int index, RecompLauncherCModPackage* out) {
    const int ok = g_note_base->package_get(user, index, out);
    if (ok) std::snprintf(out->note, sizeof out->note, "Note for %s", out->id);
    if (ok) out->has_note = std::strcmp(out->id, "a.mod") == 0 ? 1 : 0;
    return ok;
}

TEST_F(ModsView, APackageNoteFollowsItsRowOnlyWhenTheRecordHasOne) {
    static_assert(sizeof(RecompLauncherCModPackage) == 4148, "the provider's package record");
    world_.add(package("a.mod", "Alpha", {feature("one", "One", "G")}));
    world_.add(package("b.mod", "Beta", {feature("two", "Two", "G")}));
    g_note_base = world_.provider;
    RecompLauncherCModProvider noted = *world_.provider;
    noted.package_get = noted_package_get;
    LauncherModel* m = world_.model.get();
    m->mod_provider = &noted;
    m->mods_tab = 1;
    const std::string text = logged([&] { draw_mods(m, theme_); });
    EXPECT_NE(text.find("Note for a.mod"), std::string::npos) << text;
    EXPECT_EQ(text.find("Note for b.mod"), std::string::npos) << text;
    const size_t beta = text.find("Beta");
    ASSERT_NE(beta, std::string::npos) << text;
    EXPECT_LT(text.find("Note for a.mod"), beta) << "the note sits under its own row";
}

// With a host that checks the BIOS, installing, removing or choosing a
// version of a package asks the host to judge the BIOS again, as every other
// mod change does.
int g_bios_checks = 0;
int count_bios_check(const char*, RecompLauncherCBiosVerify* out) {
    ++g_bios_checks;
    out->usable = 1;
    return 1;
}

// The model's host, copied into host, with a BIOS check that counts.
void count_bios_checks(LauncherModel* m, RecompLauncherCGameInfo& host) {
    host = *m->host;
    host.bios_verify = count_bios_check;
    host.bios_verify_ex = nullptr;
    m->host = &host;
    m->bios_applies = true;
}

TEST_F(ModsView, PackageChangesReCheckTheBios) {
    add_removable_packages();
    LauncherModel* m = world_.model.get();
    RecompLauncherCGameInfo host{};
    count_bios_checks(m, host);
    m->mods_tab = 1;
    m->mod_package_selected = 1;
    auto draw = [&] { draw_mods(m, theme_); };
    frame(draw);

    g_bios_checks = 0;
    ImGuiWindow* page = ImGui::FindWindowByName("test");
    ASSERT_NE(page, nullptr);
    press(ImHashStr("Install .psxmod", 0, page->ID), draw);
    ASSERT_EQ(world_.asked.size(), 1u);
    world_.asked.back().done((world_.dir / "not-a-package.psxmod").string().c_str());
    EXPECT_GT(g_bios_checks, 0) << "after an install attempt";

    g_bios_checks = 0;
    press(child_item("##mod_detail", {"Remove"}), draw);
    press(child_item("Remove mod package?", {"Remove"}), draw);
    ASSERT_EQ(world_.provider->package_count(nullptr), 1);
    EXPECT_GT(g_bios_checks, 0) << "after a removal";
}

TEST_F(ModsView, ChoosingAnotherVersionReChecksTheBios) {
    for (const char* version : {"1.0.0", "1.1.0"}) {
        ModPackage p = package("a.mod", "Alpha", {feature("f", "F", "G", false)});
        p.version = version;
        world_.add(p);
    }
    LauncherModel* m = world_.model.get();
    RecompLauncherCGameInfo host{};
    count_bios_checks(m, host);
    m->mods_tab = 1;
    m->mod_package_selected = 0;
    auto draw = [&] { draw_mods(m, theme_); };
    frame(draw);
    RecompLauncherCModPackage before{};
    ASSERT_EQ(world_.provider->package_get(nullptr, 0, &before), 1);

    press(child_item("##mod_detail", {"##mod_version"}), draw);
    ImGuiWindow* list = ImGui::FindWindowByName("##Combo_00");
    ASSERT_NE(list, nullptr) << "the version list is open";
    const char* other = std::strcmp(before.version, "1.0.0") == 0 ? "1.1.0" : "1.0.0";
    const int index = std::strcmp(other, "1.0.0") == 0 ? 0 : 1;
    g_bios_checks = 0;
    press(ImHashStr("##version", 0, ImHashData(&index, sizeof index, list->ID)), draw);
    RecompLauncherCModPackage after{};
    ASSERT_EQ(world_.provider->package_get(nullptr, 0, &after), 1);
    EXPECT_STREQ(after.version, other);
    EXPECT_GT(g_bios_checks, 0) << "after choosing a version";
}

// A version holding "##" is shown whole, in the chooser and in its list,
// as one holding two other characters is, and choosing it still works.
TEST_F(ModsView, AVersionHoldingTwoHashesIsShownWholeAndCanBeChosen) {
    LauncherModel* m = world_.model.get();
    m->mods_tab = 1;
    auto draw = [&] { draw_mods(m, theme_); };
    // Package `index` (id `id`) with versions 1.0.0 and 2<pair>0: the
    // vertices of the detail pane (the chooser) and of the open list; then
    // the version that is not current is chosen from the list.
    struct Drawn {
        int pane = -1, list = -1;
        std::string other, after;
    };
    auto run = [&](const char* id, int index, const char* pair) {
        for (const std::string& version : {std::string("1.0.0"), std::string("2") + pair + "0"}) {
            ModPackage p = package(id, "Alpha", {feature("f", "F", "G", false)});
            p.version = version;
            world_.add(p);
        }
        m->mod_package_selected = index;
        frame(draw);
        frame(draw);
        Drawn d;
        RecompLauncherCModPackage pkg{};
        if (!world_.provider->package_get(nullptr, index, &pkg) || std::strcmp(pkg.id, id) != 0) return d;
        int other = -1;
        for (int i = 0; i < world_.provider->version_count(nullptr, id); ++i) {
            RecompLauncherCModVersion v{};
            if (world_.provider->version_get(nullptr, id, i, &v) && !v.selected) {
                other = i;
                d.other = v.version;
            }
        }
        for (ImGuiWindow* w : GImGui->Windows)
            if (std::strstr(w->Name, "##mod_detail")) d.pane = w->DrawList->VtxBuffer.Size;
        press(child_item("##mod_detail", {"##mod_version"}), draw);
        if (ImGuiWindow* list = ImGui::FindWindowByName("##Combo_00")) {
            d.list = list->DrawList->VtxBuffer.Size;
            press(ImHashStr("##version", 0, ImHashData(&other, sizeof other, list->ID)), draw);
        }
        if (world_.provider->package_get(nullptr, index, &pkg)) d.after = pkg.version;
        return d;
    };
    const Drawn plain = run("a.mod", 0, "xx");
    ASSERT_GT(plain.pane, 0);
    ASSERT_GT(plain.list, 0) << "the version list is open";
    EXPECT_EQ(plain.after, plain.other);
    const Drawn hashes = run("b.mod", 1, "##");
    EXPECT_EQ(hashes.pane, plain.pane) << "the current version, glyph for glyph";
    EXPECT_EQ(hashes.list, plain.list) << "the listed versions, glyph for glyph";
    EXPECT_FALSE(hashes.other.empty());
    EXPECT_EQ(hashes.after, hashes.other) << "chosen from the list";
}

TEST(ModsViewRules, PackageAndFeatureSearch) {
    RecompLauncherCModPackage p{};
    std::snprintf(p.name, sizeof p.name, "Widescreen Fix");
    std::snprintf(p.id, sizeof p.id, "psx.ws");
    std::snprintf(p.author, sizeof p.author, "marta k");
    struct Case {
        const char* query;
        bool match;
    };
    for (const Case& c : {Case{"", true}, Case{"MARTA", true}, Case{"fix psx", true}, Case{"widescreen marta", false},
                          Case{"fix  psx", false}})
        EXPECT_EQ(mod_text_matches(c.query, p), c.match) << c.query;

    RecompLauncherCModFeature f{};
    std::snprintf(f.name, sizeof f.name, "Turbo");
    std::snprintf(f.package_name, sizeof f.package_name, "Arcade Pack");
    f.channel = 1;
    EXPECT_TRUE(mod_feature_text_matches("arcade", f));
    EXPECT_TRUE(mod_feature_text_matches("experimental", f));
    EXPECT_FALSE(mod_feature_text_matches("developer", f));
}

TEST(ModsViewRules, FeaturesSortByGroupLabelPackageThenId) {
    auto item = [](const char* group, const char* label, const char* package, const char* id) {
        ModFeatureListItem i{};
        std::snprintf(i.feature.group, sizeof i.feature.group, "%s", group);
        std::snprintf(i.feature.name, sizeof i.feature.name, "%s", label);
        std::snprintf(i.feature.package_id, sizeof i.feature.package_id, "%s", package);
        std::snprintf(i.feature.id, sizeof i.feature.id, "%s", id);
        return i;
    };
    EXPECT_TRUE(mod_feature_less(item("Audio", "Z", "z", "z"), item("Video", "A", "a", "a")));
    EXPECT_TRUE(mod_feature_less(item("G", "Same", "a.mod", "z"), item("G", "Same", "b.mod", "a")));
    EXPECT_TRUE(mod_feature_less(item("G", "Same", "p", "a"), item("G", "Same", "p", "b")));
    EXPECT_FALSE(mod_feature_less(item("G", "Same", "p", "a"), item("G", "Same", "p", "a")));
}

TEST(ModsViewRules, AuthorLinksFollowTheTextAndOnlyWebAddressesOpen) {
    RecompLauncherCModAuthorLink links[3]{};
    std::snprintf(links[0].name, sizeof links[0].name, "Bo");
    std::snprintf(links[0].url, sizeof links[0].url, "https://bo.example");
    std::snprintf(links[1].name, sizeof links[1].name, "Ann");
    std::snprintf(links[1].url, sizeof links[1].url, "https://ann.example");
    std::snprintf(links[2].name, sizeof links[2].name, "and");  // no url: never a link
    const char* text = "Ann and Bo";
    const std::vector<ModAuthorPiece> pieces = mod_author_pieces(text, links, 3);
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[0].link, 1);
    EXPECT_EQ(std::string(text + pieces[1].start, static_cast<size_t>(pieces[1].length)), " and ");
    EXPECT_EQ(pieces[1].link, -1);
    EXPECT_EQ(pieces[2].link, 0);
    EXPECT_EQ(mod_author_pieces(text, links, 0).size(), 1u);

    for (const char* ok : {"https://example.org", "HTTP://example.org"}) EXPECT_TRUE(mod_link_url_allowed(ok)) << ok;
    for (const char* bad : {"file:///etc/passwd", "javascript:alert(1)", "", "ftp://x", "/usr/bin/xterm"})
        EXPECT_FALSE(mod_link_url_allowed(bad)) << bad;
}

}  // namespace
