// Mod option controls: the integer rules (shown value, commit clamp and step
// grid, slider decimals) by table and through typed input, the binding
// capture with its event side, the text browser's store order, and the
// panel lookup.
#include <gtest/gtest.h>

#include <SDL.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "launcher/model/assets.h"
#include "launcher/model/model.h"
#include "launcher/mods/mod_feature_ops.h"
#include "launcher/mods/option_controls.h"

namespace {

TEST(ModOptionRules, IntegerShownAndCommittedValues) {
    struct Shown {
        const char* text;
        int64_t min, max, want;
    };
    const Shown shown[] = {
        {"42", 0, 100, 42}, {"abc", 5, 100, 5}, {"12x", 5, 100, 5}, {"", 5, 100, 5},
        {"999", 0, 100, 100}, {"-7", -10, 10, -7}, {" 3", 0, 10, 0}, {nullptr, 2, 9, 2},
        // A range whose end lies below its start holds its start alone.
        {"5", 10, 0, 10},
    };
    for (const Shown& c : shown) {
        EXPECT_EQ(mod_integer_shown_value(c.text, c.min, c.max), c.want) << (c.text ? c.text : "(null)");
    }
    struct Commit {
        int64_t value, min, max, step, want;
    };
    const Commit commits[] = {
        {57, 0, 100, 10, 50},   {250, 0, 100, 10, 100}, {-5, 0, 100, 10, 0}, {57, 3, 100, 10, 53},
        {7, 0, 100, 0, 7},      {7, 0, 100, -4, 7},     {95, 0, 99, 10, 90},
        // The widest range does not overflow the grid arithmetic.
        {INT64_MAX, INT64_MIN, INT64_MAX, 1, INT64_MAX}, {0, INT64_MIN, INT64_MAX, 2, 0},
        {INT64_MIN + 3, INT64_MIN, INT64_MAX, 2, INT64_MIN + 2}, {5, 10, 0, 1, 10},
    };
    for (const Commit& c : commits) {
        EXPECT_EQ(mod_integer_commit_value(c.value, c.min, c.max, c.step), c.want)
            << c.value << " in " << c.min << ".." << c.max << " step " << c.step;
    }
    const std::pair<int64_t, int> decimals[] = {{2, 1}, {10, 1}, {19, 1}, {20, 2}, {100, 2}, {199, 2},
                                                {200, 3}, {1999, 3}, {2000, 4}};
    for (const auto& [divisor, want] : decimals) EXPECT_EQ(mod_slider_decimals(divisor), want) << divisor;
}

TEST(ModOptionRules, BindingTextsAndJoin) {
    const std::pair<const char*, const char*> texts[] = {
        {"none", "Add..."},         {"", "Add..."},          {"wheel:up", "Wheel up"},
        {"wheel:down", "Wheel down"}, {"mouse:1", "Left mouse"}, {"mouse:3", "Right mouse"},
        {"mouse:5", "Mouse X2"},    {"mouse:6", "mouse:6"},  {"key:4", "A"},
        {"key:0", "key:0"},         {"key:512", "key:512"},  {"key:4x", "key:4x"},
        {"pad:1", "pad:1"},
    };
    for (const auto& [token, want] : texts) EXPECT_EQ(mod_binding_token_text(token), want) << token;
    EXPECT_EQ(mod_binding_join("key:4", "none", "none"), "key:4");
    EXPECT_EQ(mod_binding_join("key:4", "none", "mouse:1"), "key:4,none,mouse:1");
    EXPECT_EQ(mod_binding_join("none", "mouse:2", "none"), "none,mouse:2");
    EXPECT_EQ(mod_binding_join("none", "none", "none"), "none");
}

// A scancode SDL gives no name (1 to 3 and many above the named keys) shows
// its token, as an unknown token does: a bound slot is never a blank button.
TEST(ModOptionRules, AKeyWithoutAnSdlNameShowsItsToken) {
    const std::pair<int, const char*> keys[] = {{1, "key:1"}, {3, "key:3"}, {300, "key:300"}, {511, "key:511"}};
    for (const auto& [code, token] : keys) {
        ASSERT_STREQ(SDL_GetScancodeName(static_cast<SDL_Scancode>(code)), "") << token;
        EXPECT_EQ(mod_binding_token_text(token), token);
    }
}

class ModOptionControls : public testing::Test {
protected:
    void SetUp() override {
        previous_ = ImGui::GetCurrentContext();
        ctx_ = ImGui::CreateContext();
        ImGui::SetCurrentContext(ctx_);
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
        io.KeyMap[ImGuiKey_Enter] = 13;
        io.KeyMap[ImGuiKey_Escape] = 27;
        ModOptionHost host;
        host.keyboard_focus = [] { return focus_; };
        mod_option_controls_set_host(host);
        focus_ = true;
        s_mod_binding_capture = ModBindingCapture();
    }
    void TearDown() override {
        mod_option_controls_set_host(ModOptionHost());
        s_mod_binding_capture = ModBindingCapture();
        ImGui::DestroyContext(ctx_);
        ImGui::SetCurrentContext(previous_);
    }
    // One frame with the body inside a fixed window; answers what it answered.
    bool frame(const std::function<bool()>& body) {
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(900, 600);
        io.DeltaTime = 1.0f / 60.0f;
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(900, 600));
        ImGui::Begin("options");
        const bool r = body();
        ImGui::End();
        ImGui::Render();
        return r;
    }
    // Focuses the integer field, types the text and presses Enter; answers
    // the frames' results in order.
    std::vector<bool> type_into_integer(RecompLauncherCModOption& o, char* value, const char* typed) {
        std::vector<bool> results;
        auto draw = [&] { return draw_mod_integer_option(o, value, 128, false); };
        results.push_back(frame([&] {
            ImGui::SetKeyboardFocusHere();
            return draw();
        }));
        results.push_back(frame(draw));
        for (const char* c = typed; *c; ++c) ImGui::GetIO().AddInputCharacter(static_cast<unsigned>(*c));
        results.push_back(frame(draw));
        ImGui::GetIO().KeysDown[13] = true;
        results.push_back(frame(draw));
        ImGui::GetIO().KeysDown[13] = false;
        results.push_back(frame(draw));
        return results;
    }
    static inline bool focus_ = true;
    ImGuiContext* previous_ = nullptr;
    ImGuiContext* ctx_ = nullptr;
};

RecompLauncherCModOption integer_option(const char* value, int64_t min, int64_t max, int64_t step) {
    RecompLauncherCModOption o{};
    std::snprintf(o.id, sizeof o.id, "limit");
    std::snprintf(o.label, sizeof o.label, "Limit");
    std::snprintf(o.value, sizeof o.value, "%s", value);
    o.kind = RECOMP_OPTION_RANGE;
    o.min = min;
    o.max = max;
    o.step = step;
    return o;
}

TEST_F(ModOptionControls, TypedIntegerCommitsOnTheGridWhenTheEditEnds) {
    struct Case {
        const char* typed;
        const char* want;
    };
    for (const Case& c : {Case{"57", "50"}, Case{"250", "100"}}) {
        SCOPED_TRACE(c.typed);
        RecompLauncherCModOption o = integer_option("20", 0, 100, 10);
        char value[128] = "20";
        const std::vector<bool> results = type_into_integer(o, value, c.typed);
        ASSERT_EQ(results.size(), 5u);
        EXPECT_FALSE(results[2]) << "nothing is committed while typing";
        EXPECT_STREQ(value, c.want);
        EXPECT_TRUE(results[3]) << "Enter ends the edit and commits";
        EXPECT_FALSE(results[4]);
        // The stored value is the one the caller now holds: the control
        // keeps showing it when the option comes back with it.
        std::snprintf(o.value, sizeof o.value, "%s", value);
        EXPECT_FALSE(frame([&] { return draw_mod_integer_option(o, value, 128, false); }));
        EXPECT_STREQ(value, c.want);
        // A fresh context for the next case, so the focus starts over.
        TearDown();
        SetUp();
    }
}

TEST_F(ModOptionControls, UnparsableIntegerIsShownAsMinAndNotStored) {
    RecompLauncherCModOption o = integer_option("lots", 5, 100, 1);
    char value[128] = "lots";
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(frame([&] { return draw_mod_integer_option(o, value, 128, false); }));
    EXPECT_STREQ(value, "lots");
    // Sliders, with and without a divisor, draw and store nothing on their own.
    o.slider = 1;
    o.display_divisor = 100;
    o.max = 500;
    EXPECT_FALSE(frame([&] { return draw_mod_integer_option(o, value, 128, false); }));
    o.display_divisor = 0;
    EXPECT_FALSE(frame([&] { return draw_mod_integer_option(o, value, 128, false); }));
    EXPECT_STREQ(value, "lots");
}

// The + button at the top of a range as wide as the type stays at the top.
TEST_F(ModOptionControls, AStepButtonAtTheLimitOfTheTypeStaysThere) {
    RecompLauncherCModOption o = integer_option("9223372036854775807", INT64_MIN, INT64_MAX, 1);
    char value[128] = "9223372036854775807";
    ImVec2 plus;
    auto draw = [&] {
        const bool r = draw_mod_integer_option(o, value, 128, false);
        // The last item drawn is the + button.
        plus = ImVec2((ImGui::GetItemRectMin().x + ImGui::GetItemRectMax().x) * 0.5f,
                      (ImGui::GetItemRectMin().y + ImGui::GetItemRectMax().y) * 0.5f);
        return r;
    };
    EXPECT_FALSE(frame(draw));
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = plus;
    EXPECT_FALSE(frame(draw));
    io.MouseDown[0] = true;
    EXPECT_FALSE(frame(draw));
    io.MouseDown[0] = false;
    EXPECT_TRUE(frame(draw)) << "the press is a change";
    EXPECT_STREQ(value, "9223372036854775807");
}

// A text field edited while another text option is drawn keeps its own
// text, also when the edit is ended from outside the field (as Tab ends it).
TEST_F(ModOptionControls, AnEditedTextKeepsItsOwnTextBesideAnotherTextOption) {
    RecompLauncherCModOption first{}, second{};
    std::snprintf(first.id, sizeof first.id, "folder");
    std::snprintf(first.value, sizeof first.value, "/saves");
    std::snprintf(second.id, sizeof second.id, "speed");
    std::snprintf(second.value, sizeof second.value, "1");
    char first_value[128] = "/saves", second_value[128] = "1";
    auto both = [&](bool focus_first) {
        ImGui::PushID("first");
        if (focus_first) ImGui::SetKeyboardFocusHere();
        draw_mod_text_option(nullptr, "pkg", "feat", first, first_value, sizeof first_value);
        ImGui::PopID();
        ImGui::PushID("second");
        draw_mod_text_option(nullptr, "pkg", "feat", second, second_value, sizeof second_value);
        ImGui::PopID();
        return true;
    };
    frame([&] { return both(true); });
    frame([&] { return both(false); });
    for (const char* c = "/cards"; *c; ++c) ImGui::GetIO().AddInputCharacter(static_cast<unsigned>(*c));
    frame([&] { return both(false); });
    frame([&] { return both(false); });
    ASSERT_NE(ImGui::GetActiveID(), 0u) << "the first field is being edited";
    frame([&] {
        ImGui::ClearActiveID();
        return both(false);
    });
    frame([&] { return both(false); });
    EXPECT_STREQ(first_value, "/cards");
    EXPECT_STREQ(second_value, "1");
}

RecompLauncherCModOption binding_option(const char* value, bool wheel) {
    RecompLauncherCModOption o{};
    std::snprintf(o.id, sizeof o.id, "fire");
    std::snprintf(o.label, sizeof o.label, "Fire");
    std::snprintf(o.value, sizeof o.value, "%s", value);
    std::snprintf(o.default_value, sizeof o.default_value, "key:44");
    o.kind = RECOMP_OPTION_BINDING;
    o.allow_wheel = wheel ? 1 : 0;
    return o;
}

SDL_Event key_event(SDL_Scancode code, bool repeat = false) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = code;
    e.key.repeat = repeat ? 1 : 0;
    return e;
}

TEST_F(ModOptionControls, BindingCaptureTakesAnInputEscapeKeepsTheBinding) {
    RecompLauncherCModOption o = binding_option("key:4,,mouse:1", false);
    char value[128];
    std::snprintf(value, sizeof value, "%s", o.value);
    auto draw = [&] { return draw_mod_binding_option(o, value, 128); };
    auto capture_slot = [&](int slot, bool wheel) {
        return frame([&] {
            s_mod_binding_capture = {ImGui::GetID("##binding"), slot, ImGui::GetFrameCount(), wheel, ""};
            return draw();
        });
    };

    // Escape cancels: nothing changes.
    EXPECT_FALSE(capture_slot(1, false));
    EXPECT_TRUE(mod_binding_capture_event(key_event(SDL_SCANCODE_ESCAPE)));
    EXPECT_EQ(s_mod_binding_capture.id, 0u);
    EXPECT_FALSE(frame(draw));
    EXPECT_STREQ(value, "key:4,,mouse:1");

    // The wheel is not taken without allow_wheel; a repeat is swallowed; a
    // key press fills the slot.
    EXPECT_FALSE(capture_slot(1, false));
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = 1;
    EXPECT_FALSE(mod_binding_capture_event(wheel));
    EXPECT_TRUE(mod_binding_capture_event(key_event(SDL_SCANCODE_B, true)));
    EXPECT_TRUE(s_mod_binding_capture.token.empty());
    EXPECT_TRUE(mod_binding_capture_event(key_event(SDL_SCANCODE_B)));
    EXPECT_TRUE(frame(draw));
    EXPECT_STREQ(value, "key:4,key:5,mouse:1");
    EXPECT_EQ(s_mod_binding_capture.id, 0u);

    // With the wheel allowed, a flipped wheel turns its direction round.
    std::snprintf(o.value, sizeof o.value, "%s", value);
    o.allow_wheel = 1;
    EXPECT_FALSE(capture_slot(2, true));
    wheel.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    EXPECT_TRUE(mod_binding_capture_event(wheel));
    EXPECT_TRUE(frame(draw));
    EXPECT_STREQ(value, "key:4,key:5,wheel:down");
}

// Until the row takes a result at its next draw, the capture is still
// running: a later press takes the result's place, and Escape cancels it.
TEST_F(ModOptionControls, BindingCaptureKeepsTheLastPressBeforeTheRowTakesIt) {
    RecompLauncherCModOption o = binding_option("key:4", false);
    char value[128] = "key:4";
    auto draw = [&] { return draw_mod_binding_option(o, value, 128); };
    auto capture = [&] {
        frame([&] {
            s_mod_binding_capture = {ImGui::GetID("##binding"), 0, ImGui::GetFrameCount(), false, ""};
            return draw();
        });
    };
    capture();
    EXPECT_TRUE(mod_binding_capture_event(key_event(SDL_SCANCODE_B)));
    EXPECT_TRUE(mod_binding_capture_event(key_event(SDL_SCANCODE_C)));
    EXPECT_EQ(s_mod_binding_capture.token, "key:6");
    EXPECT_TRUE(frame(draw));
    EXPECT_STREQ(value, "key:6");

    std::snprintf(o.value, sizeof o.value, "%s", value);
    capture();
    EXPECT_TRUE(mod_binding_capture_event(key_event(SDL_SCANCODE_B)));
    EXPECT_TRUE(mod_binding_capture_event(key_event(SDL_SCANCODE_ESCAPE)));
    EXPECT_EQ(s_mod_binding_capture.id, 0u);
    EXPECT_TRUE(s_mod_binding_capture.token.empty());
    EXPECT_FALSE(frame(draw));
    EXPECT_STREQ(value, "key:6") << "an Escape after a press cancels the capture";
}

TEST_F(ModOptionControls, BindingCaptureEndsWithFocusOrWhenNotDrawn) {
    RecompLauncherCModOption o = binding_option("key:4", false);
    char value[128] = "key:4";
    auto draw = [&] { return draw_mod_binding_option(o, value, 128); };
    frame([&] {
        s_mod_binding_capture = {ImGui::GetID("##binding"), 0, ImGui::GetFrameCount(), false, ""};
        return draw();
    });
    focus_ = false;
    frame(draw);
    EXPECT_EQ(s_mod_binding_capture.id, 0u) << "no keyboard focus cancels";
    EXPECT_FALSE(mod_binding_capture_event(key_event(SDL_SCANCODE_C))) << "no capture takes no event";
    focus_ = true;

    frame([&] {
        s_mod_binding_capture = {ImGui::GetID("##binding"), 0, ImGui::GetFrameCount(), false, ""};
        return draw();
    });
    frame([] { return false; });
    frame([] { return false; });
    mod_binding_capture_event(key_event(SDL_SCANCODE_C));
    EXPECT_FALSE(frame(draw)) << "a capture of a control not drawn for two frames is dropped";
    EXPECT_STREQ(value, "key:4");
}

// A provider that records the option stores, and a picker that answers.
std::vector<std::string> g_stores;
int record_feature_store(void*, const char* package, const char* feature, const char* option, const char* value) {
    g_stores.push_back(std::string(package) + "/" + feature + "/" + option + "=" + value);
    return 1;
}
int record_package_store(void*, const char* package, const char* option, const char* value) {
    g_stores.push_back(std::string(package) + "//" + option + "=" + value);
    return 1;
}

TEST_F(ModOptionControls, BrowseStoresTheTypedTextBeforeThePickerOpens) {
    RecompLauncherCModProvider provider{};
    provider.feature_set_option = record_feature_store;
    provider.set_option = record_package_store;
    RecompLauncherCModTextPath d{};
    std::snprintf(d.filter_description, sizeof d.filter_description, "Images");
    d.pattern_count = 2;
    std::snprintf(d.patterns[0], sizeof d.patterns[0], "*.png");
    std::snprintf(d.patterns[1], sizeof d.patterns[1], "*.jpg");
    ASSERT_EQ(recomp_launcher_register_mod_text_path_v1(&provider, "pkg", "feat", "art", &d), 1);
    ASSERT_EQ(recomp_launcher_register_mod_text_path_v1(&provider, "pkg", "", "cover", &d), 1);

    g_stores.clear();
    std::vector<std::string> seen_patterns;
    std::string answer = "/tmp/picked.png";
    std::vector<bool> after;
    ModFilePicker picker = [&](const char* title, const std::vector<std::string>& patterns, const char* description,
                               std::function<void(const char*)> done) {
        g_stores.push_back(std::string("picker:") + title + ":" + description);
        seen_patterns = patterns;
        done(answer.empty() ? nullptr : answer.c_str());
    };
    ModAfterStore note = [&](bool ok) { after.push_back(ok); };

    rui_mod_text_browse(&provider, "pkg", "feat", "art", "Artwork", picker, note, "/tmp/typed.png");
    const std::vector<std::string> want = {"pkg/feat/art=/tmp/typed.png", "picker:Artwork:Images",
                                           "pkg/feat/art=/tmp/picked.png"};
    EXPECT_EQ(g_stores, want);
    EXPECT_EQ(seen_patterns, (std::vector<std::string>{"*.png", "*.jpg"}));
    EXPECT_EQ(after, (std::vector<bool>{true, true}));

    // A package option stores through the package setter; a cancelled
    // picker stores nothing.
    g_stores.clear();
    answer.clear();
    rui_mod_text_browse(&provider, "pkg", nullptr, "cover", "Cover", picker, note, nullptr);
    EXPECT_EQ(g_stores, (std::vector<std::string>{"picker:Cover:Images"}));
    answer = "/tmp/c.png";
    g_stores.clear();
    rui_mod_text_browse(&provider, "pkg", nullptr, "cover", "Cover", picker, note, nullptr);
    EXPECT_EQ(g_stores, (std::vector<std::string>{"picker:Cover:Images", "pkg//cover=/tmp/c.png"}));

    // Without a descriptor nothing happens at all.
    g_stores.clear();
    rui_mod_text_browse(&provider, "pkg", "feat", "other", "Other", picker, note, "typed");
    EXPECT_TRUE(g_stores.empty());
    recomp_launcher_unregister_mod_text_paths(&provider);
}

// Texts a manifest gives are drawn whole, also when they hold "##" (the
// interface library would show such a label cut there and take the rest
// for an id): a switch's label, a choice's preview and its listed choices
// draw as many glyphs as with two other characters and reach the log
// whole, and a click on the switch's label or on a listed choice still acts.
TEST_F(ModOptionControls, ManifestTextsHoldingTwoHashesAreShownWhole) {
    struct Drawn {
        int window = 0, list = 0;
        std::string log, list_log;
        std::string switched, chosen;
    };
    auto run = [&](const char* pair) {
        RecompLauncherCModOption sw{}, ch{};
        std::snprintf(sw.id, sizeof sw.id, "turbo");
        std::snprintf(sw.label, sizeof sw.label, "Turbo%sFire", pair);
        std::snprintf(sw.value, sizeof sw.value, "false");
        sw.kind = RECOMP_OPTION_SWITCH;
        std::snprintf(ch.id, sizeof ch.id, "speed");
        std::snprintf(ch.label, sizeof ch.label, "Speed");
        std::snprintf(ch.value, sizeof ch.value, "fast");
        ch.kind = RECOMP_OPTION_CHOICE;
        ch.choice_count = 2;
        auto choice = [&](int i, RecompLauncherCModChoice* out) {
            std::snprintf(out->value, sizeof out->value, "%s", i == 0 ? "fast" : "slow");
            std::snprintf(out->label, sizeof out->label, "%s%sMode", i == 0 ? "Fast" : "Slow", pair);
            return true;
        };
        char sw_value[128] = "false", ch_value[128] = "fast";
        ImRect box, combo;
        auto draw = [&] {
            ImGui::PushID("turbo");
            bool changed = draw_mod_option_control(nullptr, "pkg", "feat", sw, sw_value, false, choice);
            box = ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
            ImGui::PopID();
            ImGui::PushID("speed");
            changed |= draw_mod_option_control(nullptr, "pkg", "feat", ch, ch_value, false, choice);
            combo = ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
            ImGui::PopID();
            return changed;
        };
        auto list_window = [] {
            for (ImGuiWindow* w : GImGui->Windows)
                if (std::strncmp(w->Name, "##Combo_", 8) == 0 && w->Active) return w;
            return static_cast<ImGuiWindow*>(nullptr);
        };
        auto click = [&](ImVec2 at) {
            ImGuiIO& io = ImGui::GetIO();
            io.MousePos = at;
            frame(draw);
            io.MouseDown[0] = true;
            frame(draw);
            io.MouseDown[0] = false;
            return frame(draw);
        };
        Drawn d;
        frame(draw);
        frame([&] {
            ImGui::LogToBuffer();
            const bool r = draw();
            d.window = ImGui::GetCurrentWindow()->DrawList->VtxBuffer.Size;
            d.log = GImGui->LogBuffer.c_str();
            ImGui::LogFinish();
            return r;
        });
        click(ImVec2(combo.Min.x + 10.0f, combo.GetCenter().y));
        if (ImGuiWindow* w = list_window()) {
            d.list = w->DrawList->VtxBuffer.Size;
            // The second listed choice, one line below the first.
            const float line = ImGui::GetTextLineHeightWithSpacing();
            const ImVec2 second(w->DC.CursorStartPos.x + 10.0f, w->DC.CursorStartPos.y + line * 1.5f);
            EXPECT_TRUE(click(second)) << pair;
        }
        d.chosen = ch_value;
        EXPECT_TRUE(click(ImVec2(box.Max.x - 2.0f, box.GetCenter().y))) << "the label is part of the switch";
        d.switched = sw_value;
        return d;
    };
    const Drawn plain = run("xx");
    ASSERT_GT(plain.window, 0);
    ASSERT_GT(plain.list, 0) << "the choice list opened";
    EXPECT_EQ(plain.chosen, "slow");
    EXPECT_EQ(plain.switched, "true");
    const Drawn hashes = run("##");
    EXPECT_EQ(hashes.window, plain.window) << "the switch's label and the preview, glyph for glyph";
    EXPECT_EQ(hashes.list, plain.list) << "the listed choices, glyph for glyph";
    EXPECT_EQ(hashes.chosen, "slow");
    EXPECT_EQ(hashes.switched, "true");
    EXPECT_NE(hashes.log.find("Turbo##Fire"), std::string::npos) << hashes.log;
    EXPECT_NE(hashes.log.find("{ Fast##Mode }"), std::string::npos) << hashes.log;
}

// An option's description shows while the pointer rests on any part of its
// control, also where a label or preview holding "##" is drawn by hand: at
// the far end of the switch's label and on the choice's arrow, well past its
// preview text. Nothing shows with the pointer away from both.
TEST_F(ModOptionControls, TheDescriptionShowsOverTheWholeSwitchAndChoice) {
    RecompLauncherCModOption sw{}, ch{};
    std::snprintf(sw.id, sizeof sw.id, "turbo");
    std::snprintf(sw.label, sizeof sw.label, "Turbo##Fire");
    std::snprintf(sw.description, sizeof sw.description, "Fires");
    std::snprintf(sw.value, sizeof sw.value, "false");
    sw.kind = RECOMP_OPTION_SWITCH;
    std::snprintf(ch.id, sizeof ch.id, "speed");
    std::snprintf(ch.label, sizeof ch.label, "Speed");
    std::snprintf(ch.description, sizeof ch.description, "How fast the whole game runs");
    std::snprintf(ch.value, sizeof ch.value, "fast");
    ch.kind = RECOMP_OPTION_CHOICE;
    ch.choice_count = 1;
    auto choice = [](int, RecompLauncherCModChoice* out) {
        std::snprintf(out->value, sizeof out->value, "fast");
        std::snprintf(out->label, sizeof out->label, "F##t");
        return true;
    };
    char sw_value[128] = "false", ch_value[128] = "fast";
    ImRect sw_row, ch_row;
    auto draw = [&] {
        const std::pair<const RecompLauncherCModOption*, ImRect*> rows[] = {{&sw, &sw_row}, {&ch, &ch_row}};
        for (const auto& [option, row] : rows) {
            ImGui::PushID(option->id);
            ImGui::BeginGroup();
            draw_mod_option_control(nullptr, "pkg", "feat", *option, option == &sw ? sw_value : ch_value, false,
                                    choice);
            ImGui::EndGroup();
            *row = ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
            ImGui::PopID();
        }
        return false;
    };
    // The width of the text the tooltip shows (a tooltip fits its text);
    // 0 when none shows.
    auto shown_at = [&](ImVec2 at) {
        ImGui::GetIO().MousePos = at;
        frame(draw);
        frame(draw);
        float width = 0.0f;
        for (const ImGuiWindow* w : GImGui->Windows)
            if (std::strncmp(w->Name, "##Tooltip_", 10) == 0 && w->Active) width = w->ContentSize.x;
        return width;
    };
    frame(draw);
    ASSERT_GT(ch_row.GetWidth(), 150.0f);
    const float fires = ImGui::CalcTextSize("Fires").x, how = ImGui::CalcTextSize(ch.description).x;
    ASSERT_GT(how, fires + 20.0f);
    // The far end of the whole label, measured apart from the drawn switch.
    const float label_end = sw_row.Min.x + ImGui::GetFrameHeight() + ImGui::GetStyle().ItemInnerSpacing.x +
                            ImGui::CalcTextSize(sw.label, nullptr, false).x;
    EXPECT_FLOAT_EQ(shown_at(ImVec2(label_end - 2.0f, sw_row.GetCenter().y)), fires) << "over the label's end";
    EXPECT_FLOAT_EQ(shown_at(ImVec2(ch_row.Max.x - 3.0f, ch_row.GetCenter().y)), how) << "over the choice's arrow";
    EXPECT_EQ(shown_at(ImVec2(880.0f, 580.0f)), 0.0f) << "away from both";
}

TEST(ModPanels, FindComposedNeedsTheListAndTheAvailabilityTest) {
    const char* const names[] = {"game", "tpak", "video", nullptr};
    LauncherModel* model = nullptr;
    const LauncherPanel* game = find_composed(names, "game", model);
    ASSERT_NE(game, nullptr);
    EXPECT_STREQ(game->id, "game");
    EXPECT_EQ(find_composed(names, "tpak", model), nullptr) << "its availability test fails";
    EXPECT_EQ(find_composed(names, "audio", model), nullptr) << "not in the list";
    EXPECT_EQ(find_composed(names, "nosuch", model), nullptr);
    EXPECT_EQ(find_composed(nullptr, "game", model), nullptr);
    EXPECT_EQ(find_composed(names, nullptr, model), nullptr);
}

}  // namespace
