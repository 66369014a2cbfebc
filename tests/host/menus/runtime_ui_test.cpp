// The in-game menu model: sections, pages and folders, navigation with wrap
// and disabled rows, value changes through the owner's callbacks, press-twice
// confirmations, status and toast, text entry, and the standard item set.
#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <string>
#include <vector>

#include "host/menus/recomp_runtime_ui.h"

namespace {

// An owner that keeps every value in a map and records its callbacks.
struct Owner {
    std::map<std::string, int> values;
    std::map<std::string, bool> disabled;
    std::map<std::string, std::string> texts;
    std::vector<std::string> actions;
    std::vector<int> visibility;
    int changed = 0;
    bool refuse = false;
    bool action_result = true;

    static Owner& of(void* user) { return *static_cast<Owner*>(user); }
    static std::string id(const RecompRuntimeUiItem* item) { return item && item->id ? item->id : ""; }

    RecompRuntimeUiDesc desc(const RecompRuntimeUiItem* items, size_t count) {
        RecompRuntimeUiDesc d{};
        d.title = "Game menu";
        d.items = items;
        d.item_count = count;
        d.user = this;
        d.get_value = [](void* u, const RecompRuntimeUiItem* item, int* out) {
            auto& v = of(u).values;
            auto it = v.find(id(item));
            if (it == v.end()) return 0;
            *out = it->second;
            return 1;
        };
        d.set_value = [](void* u, const RecompRuntimeUiItem* item, int value) {
            if (of(u).refuse) return 0;
            of(u).values[id(item)] = value;
            return 1;
        };
        d.action = [](void* u, const RecompRuntimeUiItem* item) {
            of(u).actions.push_back(id(item));
            return of(u).action_result ? 1 : 0;
        };
        d.enabled = [](void* u, const RecompRuntimeUiItem* item) { return of(u).disabled[id(item)] ? 0 : 1; };
        d.changed = [](void* u) { ++of(u).changed; };
        d.visibility = [](void* u, int open) { of(u).visibility.push_back(open); };
        d.get_text = [](void* u, const RecompRuntimeUiItem* item, char* buf, size_t size) {
            auto& t = of(u).texts;
            auto it = t.find(id(item));
            if (it == t.end()) return 0;
            snprintf(buf, size, "%s", it->second.c_str());
            return 1;
        };
        d.set_text = [](void* u, const RecompRuntimeUiItem* item, const char* text) {
            if (of(u).refuse) return 0;
            of(u).texts[id(item)] = text;
            return 1;
        };
        return d;
    }
};

RecompRuntimeUiItem item(const char* id, const char* section, uint32_t kind, int min = 0, int max = 1, int step = 1,
                         const char* const* choices = nullptr, size_t count = 0, const int32_t* values = nullptr) {
    return RecompRuntimeUiItem{id, section, id, nullptr, kind, min, max, step, choices, count, values};
}

std::vector<std::string> row_labels(RecompRuntimeUi* ui) {
    std::vector<std::string> out;
    for (size_t i = 0; i < recomp_runtime_ui_view_row_count(ui); ++i) {
        RecompRuntimeUiRow r{};
        EXPECT_EQ(recomp_runtime_ui_view_row(ui, i, &r), 1);
        out.push_back(r.item ? std::string("item:") + r.label : std::string("folder:") + r.label);
    }
    return out;
}

std::vector<std::string> sections(RecompRuntimeUi* ui) {
    return std::vector<std::string>(ui->sections, ui->sections + ui->section_count);
}

struct Model {
    explicit Model(std::vector<RecompRuntimeUiItem> items, uint8_t nav = 0) : items_(std::move(items)) {
        RecompRuntimeUiDesc d = owner.desc(items_.data(), items_.size());
        d.nav_flags = nav;
        ui = recomp_runtime_ui_create(&d);
    }
    ~Model() { recomp_runtime_ui_destroy(ui); }
    void press(uint32_t kind, uint32_t repeat = 0) { recomp_runtime_ui_handle_input(ui, kind, 1, repeat); }
    Owner owner;
    std::vector<RecompRuntimeUiItem> items_;
    RecompRuntimeUi* ui = nullptr;
};

TEST(RuntimeUiModel, SectionsFoldersAndInvalidPaths) {
    Model m({item("a", "Display", RUI_ITEM_TOGGLE), item("b", "Audio", RUI_ITEM_TOGGLE),
             item("c", "Display/Advanced", RUI_ITEM_TOGGLE), item("d", "Display", RUI_ITEM_TOGGLE),
             item("e", "Display/Advanced/More", RUI_ITEM_TOGGLE), item("f", "/Bad", RUI_ITEM_TOGGLE),
             item("g", "Bad//Path", RUI_ITEM_TOGGLE), item("h", "Bad/", RUI_ITEM_TOGGLE), item("i", nullptr, RUI_ITEM_TOGGLE),
             item("j", "", RUI_ITEM_TOGGLE)});
    ASSERT_NE(m.ui, nullptr);
    EXPECT_EQ(sections(m.ui), (std::vector<std::string>{"Display", "Audio", "Settings"}));
    EXPECT_EQ(row_labels(m.ui), (std::vector<std::string>{"folder:Display", "folder:Audio", "folder:Settings"}))
        << "the section list shows the section names";
    recomp_runtime_ui_enter_section(m.ui, 0);
    EXPECT_EQ(row_labels(m.ui), (std::vector<std::string>{"item:a", "folder:Advanced", "item:d"}));
    EXPECT_EQ(recomp_runtime_ui_section_item_count(m.ui, 0), 2u) << "folder items are not the section's own";
    EXPECT_STREQ(recomp_runtime_ui_section_item(m.ui, 0, 1)->id, "d");
    EXPECT_EQ(recomp_runtime_ui_section_item(m.ui, 0, 2), nullptr);
    char name[16];
    EXPECT_EQ(recomp_runtime_ui_page_entry(m.ui, 1, name, sizeof name), nullptr);
    EXPECT_STREQ(name, "Advanced");
    EXPECT_EQ(recomp_runtime_ui_page_entry(m.ui, 9, name, sizeof name), nullptr);
    EXPECT_STREQ(name, "");
    recomp_runtime_ui_enter_section(m.ui, 2);
    EXPECT_EQ(row_labels(m.ui), (std::vector<std::string>{"item:i", "item:j"})) << "no section means Settings";
    EXPECT_EQ(recomp_runtime_ui_create(nullptr), nullptr);
    RecompRuntimeUiDesc empty{};
    EXPECT_EQ(recomp_runtime_ui_create(&empty), nullptr);
}

TEST(RuntimeUiModel, FoldersNestAndComeBackToTheirRow) {
    std::vector<RecompRuntimeUiItem> items = {item("x", "Graphics", RUI_ITEM_TOGGLE), item("y", "Graphics", RUI_ITEM_TOGGLE),
                                              item("z", "Graphics/Advanced/More", RUI_ITEM_TOGGLE)};
    Model m(items);
    recomp_runtime_ui_enter_section(m.ui, 0);
    ASSERT_EQ(recomp_runtime_ui_enter_folder(m.ui, 2), 1);
    EXPECT_EQ(recomp_runtime_ui_enter_folder(m.ui, 5), 0) << "no such row";
    ASSERT_EQ(recomp_runtime_ui_enter_folder(m.ui, 0), 1);
    char title[64];
    recomp_runtime_ui_page_title(m.ui, title, sizeof title);
    EXPECT_STREQ(title, "Graphics > Advanced > More");
    recomp_runtime_ui_page_title(m.ui, title, 10);
    EXPECT_STREQ(title, "Graphi");
    recomp_runtime_ui_page_title(m.ui, title, 4);
    EXPECT_STREQ(title, "");
    m.ui->row = 0;
    EXPECT_EQ(recomp_runtime_ui_leave_folder(m.ui), 1);
    EXPECT_STREQ(m.ui->folder_path, "Advanced");
    EXPECT_EQ(m.ui->row, 0u);
    EXPECT_EQ(recomp_runtime_ui_leave_folder(m.ui), 1);
    EXPECT_EQ(m.ui->row, 2u) << "the folder entry it was entered from";
    EXPECT_EQ(recomp_runtime_ui_leave_folder(m.ui), 0) << "already at the page root";
}

TEST(RuntimeUiModel, FolderDepthAndPathLimits) {
    // Nine nested folders: the ninth cannot be entered.
    const std::string deep = "S/1/2/3/4/5/6/7/8/9";
    // A path that reaches 192 characters below the section.
    const std::string long_path = "L/" + std::string(100, 'a') + "/" + std::string(91, 'b');
    std::vector<RecompRuntimeUiItem> items = {item("d", deep.c_str(), RUI_ITEM_TOGGLE),
                                              item("l", long_path.c_str(), RUI_ITEM_TOGGLE)};
    Model m(items);
    recomp_runtime_ui_enter_section(m.ui, 0);
    for (int i = 0; i < 8; ++i) ASSERT_EQ(recomp_runtime_ui_enter_folder(m.ui, 0), 1) << i;
    EXPECT_EQ(recomp_runtime_ui_enter_folder(m.ui, 0), 0);
    EXPECT_STREQ(m.ui->folder_path, "1/2/3/4/5/6/7/8");
    recomp_runtime_ui_enter_section(m.ui, 1);
    ASSERT_EQ(recomp_runtime_ui_enter_folder(m.ui, 0), 1);
    EXPECT_EQ(recomp_runtime_ui_enter_folder(m.ui, 0), 0) << "100 + 1 + 91 = 192 characters";
    EXPECT_EQ(strlen(m.ui->folder_path), 100u);
}

TEST(RuntimeUiModel, NavigationByTable) {
    const char* const sizes[] = {"1x", "2x", "3x"};
    struct Step {
        uint32_t kind;
        uint32_t repeat;
        int open;
        int in_page;
        size_t section, row;
    };
    struct Case {
        const char* name;
        uint8_t nav;
        std::vector<std::string> disabled;
        std::vector<Step> steps;
    };
    const std::vector<Case> cases = {
        {"menu opens; any other input while closed is not taken",
         0,
         {},
         {{RUI_INPUT_DOWN, 0, 0, 0, 0, 0}, {RUI_INPUT_MENU, 1, 0, 0, 0, 0}, {RUI_INPUT_MENU, 0, 1, 0, 0, 0}}},
        {"sections wrap both ways",
         0,
         {},
         {{RUI_INPUT_MENU, 0, 1, 0, 0, 0},
          {RUI_INPUT_UP, 0, 1, 0, 2, 0},
          {RUI_INPUT_DOWN, 0, 1, 0, 0, 0},
          {RUI_INPUT_DOWN, 0, 1, 0, 1, 0}}},
        {"rows wrap; back returns to the same section, then closes",
         0,
         {},
         {{RUI_INPUT_MENU, 0, 1, 0, 0, 0},
          {RUI_INPUT_ACCEPT, 0, 1, 1, 0, 0},
          {RUI_INPUT_UP, 0, 1, 1, 0, 3},
          {RUI_INPUT_DOWN, 0, 1, 1, 0, 0},
          {RUI_INPUT_BACK, 1, 1, 1, 0, 0},
          {RUI_INPUT_BACK, 0, 1, 0, 0, 0},
          {RUI_INPUT_BACK, 0, 0, 0, 0, 0}}},
        {"accept on the section list ignores repeats",
         0,
         {},
         {{RUI_INPUT_MENU, 0, 1, 0, 0, 0}, {RUI_INPUT_ACCEPT, 1, 1, 0, 0, 0}}},
        {"disabled rows are skipped with the flag",
         RUI_NAV_SKIP_DISABLED,
         {"b", "c"},
         {{RUI_INPUT_MENU, 0, 1, 0, 0, 0}, {RUI_INPUT_ACCEPT, 0, 1, 1, 0, 0}, {RUI_INPUT_DOWN, 0, 1, 1, 0, 3},
          {RUI_INPUT_UP, 0, 1, 1, 0, 0}}},
        {"the first row skips disabled items",
         RUI_NAV_SKIP_DISABLED,
         {"a"},
         {{RUI_INPUT_MENU, 0, 1, 0, 0, 0}, {RUI_INPUT_ACCEPT, 0, 1, 1, 0, 1}}},
        {"every item disabled: the first row is 0 and up/down stay",
         RUI_NAV_SKIP_DISABLED,
         {"a", "b", "c", "d"},
         {{RUI_INPUT_MENU, 0, 1, 0, 0, 0}, {RUI_INPUT_ACCEPT, 0, 1, 1, 0, 0}, {RUI_INPUT_DOWN, 0, 1, 1, 0, 0}}},
        {"without the flag disabled rows are selectable",
         0,
         {"b"},
         {{RUI_INPUT_MENU, 0, 1, 0, 0, 0}, {RUI_INPUT_ACCEPT, 0, 1, 1, 0, 0}, {RUI_INPUT_DOWN, 0, 1, 1, 0, 1}}},
        {"menu while open closes, not on a repeat",
         0,
         {},
         {{RUI_INPUT_MENU, 0, 1, 0, 0, 0}, {RUI_INPUT_MENU, 1, 1, 0, 0, 0}, {RUI_INPUT_MENU, 0, 0, 0, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Model m({item("a", "One", RUI_ITEM_TOGGLE), item("b", "One", RUI_ITEM_TOGGLE),
                 item("c", "One", RUI_ITEM_CHOICE, 0, 2, 1, sizes, 3), item("d", "One", RUI_ITEM_RANGE, 0, 9),
                 item("e", "Two", RUI_ITEM_TOGGLE), item("f", "Three", RUI_ITEM_TOGGLE)},
                c.nav);
        for (const std::string& d : c.disabled) m.owner.disabled[d] = true;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            SCOPED_TRACE(i);
            recomp_runtime_ui_handle_input(m.ui, s.kind, 1, s.repeat);
            EXPECT_EQ(static_cast<int>(m.ui->open), s.open);
            EXPECT_EQ(static_cast<int>(m.ui->in_page), s.in_page);
            EXPECT_EQ(m.ui->section, s.section);
            EXPECT_EQ(recomp_runtime_ui_view_selected_row(m.ui), s.in_page ? s.row : s.section);
        }
    }
}

TEST(RuntimeUiModel, InputResultsAndVisibility) {
    Model m({item("a", "One", RUI_ITEM_TOGGLE)});
    EXPECT_EQ(recomp_runtime_ui_handle_input(m.ui, RUI_INPUT_DOWN, 1, 0), 0) << "closed: not taken";
    EXPECT_EQ(recomp_runtime_ui_handle_input(m.ui, RUI_INPUT_MENU, 1, 1), 0) << "closed: a repeat does not open";
    EXPECT_EQ(recomp_runtime_ui_handle_input(m.ui, RUI_INPUT_MENU, 1, 0), 1);
    EXPECT_EQ(recomp_runtime_ui_handle_input(m.ui, RUI_INPUT_DOWN, 0, 0), 1) << "a release while open is taken";
    EXPECT_EQ(recomp_runtime_ui_handle_input(m.ui, 9, 1, 0), 1);
    recomp_runtime_ui_open(m.ui);  // already open: no second notice
    recomp_runtime_ui_close(m.ui);
    recomp_runtime_ui_close(m.ui);
    EXPECT_EQ(m.owner.visibility, (std::vector<int>{1, 0}));
    EXPECT_EQ(recomp_runtime_ui_open_section(m.ui, "Nope"), 0);
    EXPECT_EQ(recomp_runtime_ui_open_section(m.ui, "One"), 1);
    EXPECT_EQ(m.ui->in_page, 1u);
    EXPECT_EQ(m.owner.visibility.back(), 1);
    recomp_runtime_ui_destroy(m.ui);
    m.ui = nullptr;
    EXPECT_EQ(m.owner.visibility.back(), 0) << "destroying an open menu tells the owner";
    // Every function takes a null model.
    recomp_runtime_ui_open(nullptr);
    EXPECT_EQ(recomp_runtime_ui_handle_input(nullptr, RUI_INPUT_MENU, 1, 0), 0);
    EXPECT_EQ(recomp_runtime_ui_view_row_count(nullptr), 0u);
    recomp_runtime_ui_set_status(nullptr, "x");
}

TEST(RuntimeUiModel, ValueEditsByTable) {
    const char* const labels3[] = {"Zero", "One", "Minus"};
    const int32_t values3[] = {0, 1, -1};
    const char* const sizes[] = {"Small", "Large"};
    const int32_t lone_value[] = {7};
    struct Case {
        const char* name;
        RecompRuntimeUiItem it;
        int start;
        uint32_t kind;
        uint32_t repeat;
        int want;
        bool saved;
    };
    const std::vector<Case> cases = {
        {"range right at the top stays", item("v", "S", RUI_ITEM_RANGE, 1, 4, 1), 4, RUI_INPUT_RIGHT, 0, 4, false},
        {"range left steps", item("v", "S", RUI_ITEM_RANGE, 1, 4, 1), 4, RUI_INPUT_LEFT, 0, 3, true},
        {"range step clamps", item("v", "S", RUI_ITEM_RANGE, 0, 100, 5), 98, RUI_INPUT_RIGHT, 0, 100, true},
        {"range step below 1 acts as 1", item("v", "S", RUI_ITEM_RANGE, 0, 9, 0), 3, RUI_INPUT_RIGHT, 1, 4, true},
        {"range accept increases", item("v", "S", RUI_ITEM_RANGE, 0, 9, 2), 3, RUI_INPUT_ACCEPT, 0, 5, true},
        {"choice values wrap right", item("v", "S", RUI_ITEM_CHOICE, 0, 2, 1, labels3, 3, values3), -1, RUI_INPUT_RIGHT,
         0, 0, true},
        {"choice values go left", item("v", "S", RUI_ITEM_CHOICE, 0, 2, 1, labels3, 3, values3), -1, RUI_INPUT_LEFT, 0,
         1, true},
        {"choice value missing: right gives values[1]", item("v", "S", RUI_ITEM_CHOICE, 0, 2, 1, labels3, 3, values3),
         7, RUI_INPUT_RIGHT, 0, 1, true},
        {"choice value missing: left gives values[n-1]", item("v", "S", RUI_ITEM_CHOICE, 0, 2, 1, labels3, 3, values3),
         7, RUI_INPUT_LEFT, 0, -1, true},
        {"choice by index wraps left", item("v", "S", RUI_ITEM_CHOICE, 5, 6, 1, sizes, 2), 5, RUI_INPUT_LEFT, 0, 6, true},
        {"choice without labels counts max - min + 1", item("v", "S", RUI_ITEM_CHOICE, 1, 3), 3, RUI_INPUT_RIGHT, 1, 1,
         true},
        {"toggle repeat does nothing", item("v", "S", RUI_ITEM_TOGGLE), 0, RUI_INPUT_RIGHT, 1, 0, false},
        {"toggle left flips", item("v", "S", RUI_ITEM_TOGGLE), 0, RUI_INPUT_LEFT, 0, 1, true},
        {"toggle accept flips back", item("v", "S", RUI_ITEM_TOGGLE), 5, RUI_INPUT_ACCEPT, 0, 0, true},
        // Malformed items: a values array given without its count is not read
        // past; a range whose max lies below its min holds at its min.
        {"values without a count step by index", item("v", "S", RUI_ITEM_CHOICE, 0, 2, 1, nullptr, 0, lone_value), 1,
         RUI_INPUT_RIGHT, 0, 2, true},
        {"range with max below min holds at min", item("v", "S", RUI_ITEM_RANGE, 5, 3, 1), 5, RUI_INPUT_RIGHT, 0, 5,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Model m({c.it});
        m.owner.values["v"] = c.start;
        recomp_runtime_ui_open_section(m.ui, "S");
        m.press(c.kind, c.repeat);
        EXPECT_EQ(m.owner.values["v"], c.want);
        EXPECT_STREQ(m.ui->status, c.saved ? "Saved" : "");
        EXPECT_EQ(m.ui->status_frames, c.saved ? 90u : 0u);
        EXPECT_EQ(m.owner.changed, c.saved ? 1 : 0);
    }
}

TEST(RuntimeUiModel, RefusedDisabledAndUnreadableChangesDoNothing) {
    Model m({item("v", "S", RUI_ITEM_RANGE, 0, 9), item("w", "S", RUI_ITEM_RANGE, 0, 9)});
    m.owner.values["v"] = 2;
    recomp_runtime_ui_open_section(m.ui, "S");
    m.owner.refuse = true;
    m.press(RUI_INPUT_RIGHT);
    EXPECT_EQ(m.owner.values["v"], 2);
    m.owner.refuse = false;
    m.owner.disabled["v"] = true;
    m.press(RUI_INPUT_RIGHT);
    EXPECT_EQ(m.owner.values["v"], 2);
    m.press(RUI_INPUT_DOWN);
    m.press(RUI_INPUT_RIGHT);  // "w" has no value: unreadable
    EXPECT_EQ(m.owner.values.count("w"), 0u);
    EXPECT_EQ(m.owner.changed, 0);
    EXPECT_STREQ(m.ui->status, "");
}

TEST(RuntimeUiModel, ValueTextAndEnabledRules) {
    const char* const labels3[] = {"Zero", "One", "Minus"};
    const int32_t values3[] = {0, 1, -1};
    const char* const modes[] = {"Windowed", "Borderless"};
    Model m({item("display.fullscreen", "D", RUI_ITEM_CHOICE, 0, 1, 1, modes, 2),
             item("display.window_scale", "D", RUI_ITEM_RANGE, 1, 4), item("c", "D", RUI_ITEM_CHOICE, 0, 2, 1, labels3, 3,
                                                                             values3),
             item("t", "D", RUI_ITEM_TEXT), item("a", "D", RUI_ITEM_ACTION), item("u", "D", RUI_ITEM_TOGGLE),
             item("n", "D", RUI_ITEM_RANGE, 0, 9)});
    m.owner.values = {{"display.fullscreen", 1}, {"display.window_scale", 2}, {"c", 7}, {"u", 3}};
    m.owner.texts["t"] = "hello";
    recomp_runtime_ui_open_section(m.ui, "D");
    const std::vector<std::pair<std::string, int>> want = {{"Borderless", 1}, {"2", 0}, {"?", 1}, {"hello", 1},
                                                           {">", 1},          {"On", 1}, {"?", 1}};
    for (size_t i = 0; i < want.size(); ++i) {
        RecompRuntimeUiRow r{};
        ASSERT_EQ(recomp_runtime_ui_view_row(m.ui, i, &r), 1);
        EXPECT_EQ(r.value, want[i].first) << i;
        EXPECT_EQ(r.enabled, want[i].second) << i << ": the window scale is off while fullscreen reads non-zero";
    }
    m.owner.values["display.fullscreen"] = 0;
    EXPECT_EQ(recomp_runtime_ui_item_enabled(m.ui, &m.items_[1]), 1);
    m.owner.disabled["display.window_scale"] = true;
    EXPECT_EQ(recomp_runtime_ui_item_enabled(m.ui, &m.items_[1]), 0);
}

// Without a values array a choice's labels stand for min, min + 1, ...; a
// value outside them shows "?", and a label the owner left null shows empty.
TEST(RuntimeUiModel, AChoiceWithoutValuesIsShownByItsIndexFromMin) {
    const char* const speeds[] = {"Slow", nullptr, "Fast"};
    Model m({item("s", "D", RUI_ITEM_CHOICE, 5, 7, 1, speeds, 3)});
    ASSERT_NE(m.ui, nullptr);
    const std::vector<std::pair<int, std::string>> cases = {
        {5, "Slow"}, {6, ""}, {7, "Fast"}, {4, "?"}, {8, "?"}, {std::numeric_limits<int>::min(), "?"},
        {std::numeric_limits<int>::max(), "?"}};
    for (const auto& [value, want] : cases) {
        m.owner.values["s"] = value;
        char text[RUI_ROW_TEXT_BYTES];
        recomp_runtime_ui_value_text(m.ui, &m.items_[0], text, sizeof text);
        EXPECT_EQ(std::string(text), want) << value;
    }
}

TEST(RuntimeUiModel, AModelStartsClosedAtTheSectionListWithItsBackdrop) {
    Model m({item("a", "One", RUI_ITEM_TOGGLE), item("b", "Two", RUI_ITEM_TOGGLE)});
    ASSERT_NE(m.ui, nullptr);
    EXPECT_EQ(recomp_runtime_ui_is_open(m.ui), 0);
    EXPECT_EQ(m.ui->in_page, 0u);
    EXPECT_EQ(m.ui->section, 0u);
    EXPECT_EQ(m.ui->row, 0u);
    EXPECT_FLOAT_EQ(m.ui->dim, 150.0f / 255.0f);
    EXPECT_FLOAT_EQ(m.ui->opacity, 1.0f);
    EXPECT_TRUE(m.owner.visibility.empty()) << "creating a model opens nothing";
}

TEST(RuntimeUiModel, ConfirmedActionsRunOnTheSecondPress) {
    RecompRuntimeUiStandardDesc d{};
    Owner owner;
    d.head = owner.desc(nullptr, 0);
    d.item_mask = 1ull << RUI_STD_QUIT | 1ull << RUI_STD_RETURN_TO_LAUNCHER | 1ull << RUI_STD_RESUME;
    RecompRuntimeUi* ui = recomp_runtime_ui_create_standard(&d);
    ASSERT_NE(ui, nullptr);
    recomp_runtime_ui_open_section(ui, "System");
    // Rows: resume, return to launcher, quit.
    ui->row = 2;
    recomp_runtime_ui_handle_input(ui, RUI_INPUT_ACCEPT, 1, 0);
    EXPECT_STREQ(ui->status, "Press again to quit");
    EXPECT_TRUE(owner.actions.empty());
    recomp_runtime_ui_handle_input(ui, RUI_INPUT_ACCEPT, 1, 1);
    EXPECT_TRUE(owner.actions.empty()) << "a repeat is not a second press";
    recomp_runtime_ui_handle_input(ui, RUI_INPUT_ACCEPT, 1, 0);
    EXPECT_EQ(owner.actions, (std::vector<std::string>{"system.quit"}));
    EXPECT_STREQ(ui->status, "Done");
    // The prompt runs out after 180 frames.
    recomp_runtime_ui_handle_input(ui, RUI_INPUT_ACCEPT, 1, 0);
    ui->status_frames = 0;
    recomp_runtime_ui_handle_input(ui, RUI_INPUT_ACCEPT, 1, 0);
    EXPECT_EQ(owner.actions.size(), 1u);
    EXPECT_STREQ(ui->status, "Press again to quit");
    // A second prompted action arms itself instead.
    ui->row = 1;
    recomp_runtime_ui_handle_input(ui, RUI_INPUT_ACCEPT, 1, 0);
    EXPECT_STREQ(ui->status, "Press again for the launcher");
    ui->row = 2;
    recomp_runtime_ui_handle_input(ui, RUI_INPUT_ACCEPT, 1, 0);
    EXPECT_STREQ(ui->status, "Press again to quit");
    EXPECT_EQ(owner.actions.size(), 1u);
    // Closing drops a pending prompt; resume has none and runs at once.
    recomp_runtime_ui_close(ui);
    EXPECT_STREQ(ui->status, "");
    EXPECT_EQ(ui->pending_confirm, nullptr);
    recomp_runtime_ui_open_section(ui, "System");
    owner.action_result = false;
    recomp_runtime_ui_handle_input(ui, RUI_INPUT_ACCEPT, 1, 0);
    EXPECT_EQ(owner.actions.back(), "system.resume");
    EXPECT_STREQ(ui->status, "") << "an action answering 0 shows no Done";
    recomp_runtime_ui_destroy(ui);
}

TEST(RuntimeUiModel, OwnerConfirmationStatusToastAndBackdrop) {
    Model m({item("a", "S", RUI_ITEM_ACTION), item("b", "S", RUI_ITEM_ACTION)});
    EXPECT_EQ(recomp_runtime_ui_confirm(m.ui, &m.items_[0], nullptr), 0);
    EXPECT_STREQ(m.ui->status, "Press again to confirm");
    EXPECT_EQ(m.ui->status_frames, 180u);
    EXPECT_EQ(recomp_runtime_ui_confirm(m.ui, &m.items_[0], "x"), 1);
    EXPECT_EQ(recomp_runtime_ui_confirm(m.ui, &m.items_[0], "Sure?"), 0);
    recomp_runtime_ui_set_status(m.ui, "Other");
    EXPECT_EQ(recomp_runtime_ui_confirm(m.ui, &m.items_[0], "Sure?"), 0) << "another status cancels it";
    recomp_runtime_ui_set_status(m.ui, "");
    EXPECT_EQ(m.ui->status_frames, 0u);
    const std::string long_text(200, 'x');
    recomp_runtime_ui_set_status(m.ui, long_text.c_str());
    EXPECT_EQ(strlen(m.ui->status), RUI_STATUS_BYTES - 1u);
    EXPECT_EQ(recomp_runtime_ui_toast_visible(m.ui), 0);
    recomp_runtime_ui_set_toast(m.ui, nullptr, "body");
    EXPECT_EQ(recomp_runtime_ui_toast_visible(m.ui), 1);
    recomp_runtime_ui_set_toast(m.ui, "", nullptr);
    EXPECT_EQ(recomp_runtime_ui_toast_visible(m.ui), 0);
    recomp_runtime_ui_set_backdrop(m.ui, -1, 2);
    EXPECT_EQ(m.ui->dim, 0.0f);
    EXPECT_EQ(m.ui->opacity, 1.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    recomp_runtime_ui_set_backdrop(m.ui, nan, nan);
    EXPECT_EQ(m.ui->dim, 0.0f) << "no number is no dimming";
    EXPECT_EQ(m.ui->opacity, 0.0f);
}

// An owner's prompt is shown for its full time even when it is empty: the
// confirmation stays armed for that time and the second press confirms.
TEST(RuntimeUiModel, AnEmptyOwnerPromptStillArmsTheConfirmation) {
    Model m({item("a", "S", RUI_ITEM_ACTION)});
    EXPECT_EQ(recomp_runtime_ui_confirm(m.ui, &m.items_[0], ""), 0);
    EXPECT_STREQ(m.ui->status, "");
    EXPECT_EQ(m.ui->status_frames, 180u);
    EXPECT_EQ(m.ui->pending_confirm, &m.items_[0]);
    EXPECT_EQ(recomp_runtime_ui_confirm(m.ui, &m.items_[0], ""), 1) << "the second press confirms";
    EXPECT_EQ(m.ui->pending_confirm, nullptr);
}

TEST(RuntimeUiModel, TextEntry) {
    Model m({item("name", "S", RUI_ITEM_TEXT)});
    m.owner.texts["name"] = "Ann";
    recomp_runtime_ui_open_section(m.ui, "S");
    EXPECT_EQ(recomp_runtime_ui_wants_text_input(m.ui), 0);
    m.press(RUI_INPUT_ACCEPT, 1);
    EXPECT_EQ(m.ui->text_editing, 0u) << "repeats do not start entry";
    m.press(RUI_INPUT_ACCEPT);
    EXPECT_EQ(recomp_runtime_ui_wants_text_input(m.ui), 1);
    EXPECT_STREQ(m.ui->edit_buffer, "Ann");
    EXPECT_EQ(recomp_runtime_ui_commit_text(m.ui, &m.items_[0], "Bob"), 1);
    EXPECT_EQ(m.owner.texts["name"], "Bob");
    EXPECT_STREQ(m.ui->status, "Saved");
    m.owner.refuse = true;
    EXPECT_EQ(recomp_runtime_ui_commit_text(m.ui, &m.items_[0], "Cy"), 0);
    EXPECT_EQ(recomp_runtime_ui_commit_text(m.ui, &m.items_[0], nullptr), 0);
    recomp_runtime_ui_close(m.ui);
    EXPECT_EQ(m.ui->text_editing, 0u);
}

TEST(RuntimeUiStandard, ItemSetsByMask) {
    struct Case {
        uint64_t mask;
        int32_t window_max, slots;
        uint32_t view_options;
        size_t extras;
        std::vector<std::string> ids;
    };
    const RecompRuntimeUiItem extra = item("extra.one", "Extra", RUI_ITEM_TOGGLE);
    const std::vector<Case> cases = {
        {0x161001, 0, 0, 0, 0,
         {"display.fullscreen", "system.resume", "system.pause_in_menu", "system.return_to_launcher", "system.quit"}},
        {1ull << 19, 0, 0, 0, 0, {"display.menu_dim", "display.menu_opacity"}},
        {0, 0, 0, 0, 1, {"extra.one"}},
        {(1ull << 1) | (1ull << 21) | (1ull << 40), 0, -3, 0, 1, {"display.window_scale", "system.state_slot", "extra.one"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        Owner owner;
        RecompRuntimeUiStandardDesc d{};
        d.head = owner.desc(nullptr, 0);
        d.item_mask = c.mask;
        d.window_scale_max = c.window_max;
        d.state_slots = c.slots;
        d.extra_items = &extra;
        d.extra_count = c.extras;
        RecompRuntimeUi* ui = recomp_runtime_ui_create_standard(&d);
        ASSERT_NE(ui, nullptr);
        std::vector<std::string> ids;
        for (size_t i = 0; i < ui->item_count; ++i) ids.push_back(ui->items[i].id);
        EXPECT_EQ(ids, c.ids);
        for (size_t i = 0; i < ui->item_count; ++i) {
            const RecompRuntimeUiItem& it = ui->items[i];
            if (ids[i] == "display.window_scale") {
                EXPECT_EQ(it.max, 8);
            }
            if (ids[i] == "system.state_slot") {
                EXPECT_EQ(it.max, 10);
            }
            if (ids[i] == "display.menu_dim" || ids[i] == "display.menu_opacity") {
                EXPECT_EQ(it.min, 0);
                EXPECT_EQ(it.max, 100);
                EXPECT_EQ(it.step, 10);
            }
        }
        if (c.mask == 0x161001) {
            EXPECT_EQ(sections(ui), (std::vector<std::string>{"Display", "System"}));
        }
        recomp_runtime_ui_destroy(ui);
    }
    Owner owner;
    RecompRuntimeUiStandardDesc none{};
    none.head = owner.desc(nullptr, 0);
    EXPECT_EQ(recomp_runtime_ui_create_standard(&none), nullptr);
    EXPECT_EQ(recomp_runtime_ui_create_standard(nullptr), nullptr);
}

// Every standard item with its fixed id, section, label, help, kind and
// range: the ids are what the owner's callbacks key on, so a changed row is
// a broken owner.
TEST(RuntimeUiStandard, EveryItemHasItsFixedRow) {
    struct Row {
        const char* id;
        const char* section;
        const char* label;
        const char* help;
        uint32_t kind;
        int32_t min, max, step;
        std::vector<std::string> choices;
        std::vector<int32_t> values;
        const char* prompt;
    };
    const std::vector<Row> want = {
        {"display.fullscreen", "Display", "Fullscreen", "Choose windowed or fullscreen output.", RUI_ITEM_CHOICE, 0, 2,
         1, {"Windowed", "Borderless", "Exclusive"}, {0, 1, 2}, nullptr},
        {"display.window_scale", "Display", "Window scale", "Resize the window in native-size steps.", RUI_ITEM_RANGE,
         1, 5, 1, {}, {}, nullptr},
        {"display.view_mode", "Display", "View mode", "Native, fixed widescreen, or live window aspect.",
         RUI_ITEM_CHOICE, 0, 2, 1, {"Native", "16:9 fixed", "Adaptive"}, {0, 1, 2}, nullptr},
        {"display.widescreen_hud", "Display", "Edge HUD", "Anchor status groups to widescreen edges.", RUI_ITEM_TOGGLE,
         0, 1, 1, {}, {}, nullptr},
        {"display.menu_dim", "Display", "Game dimming", "How dark the game gets behind a menu.", RUI_ITEM_RANGE, 0,
         100, 10, {}, {}, nullptr},
        {"display.menu_opacity", "Display", "Menu opacity", "How solid the menus' backgrounds are.", RUI_ITEM_RANGE, 0,
         100, 10, {}, {}, nullptr},
        {"graphics.integer_scale", "Graphics", "Integer scaling", "Snap output to whole native-pixel multiples.",
         RUI_ITEM_TOGGLE, 0, 1, 1, {}, {}, nullptr},
        {"graphics.linear_filter", "Graphics", "Linear filter", "Smooth the final game image.", RUI_ITEM_TOGGLE, 0, 1,
         1, {}, {}, nullptr},
        {"graphics.texture_filter", "Graphics", "Texture filtering", "Choose nearest or linear sampling.",
         RUI_ITEM_CHOICE, 0, 1, 1, {"Nearest", "Linear"}, {}, nullptr},
        {"graphics.fmv_filter", "Graphics", "FMV filtering", "Choose how full-motion video is scaled up.",
         RUI_ITEM_CHOICE, 0, 3, 1, {"Nearest", "Bilinear", "Sharp", "Bicubic"}, {}, nullptr},
        {"graphics.resolution_scale", "Graphics", "Resolution scale", "Set the internal rendering resolution.",
         RUI_ITEM_RANGE, 1, 6, 1, {}, {}, nullptr},
        {"graphics.color_correction", "Graphics", "Color correction", "Use display-aware handheld color correction.",
         RUI_ITEM_TOGGLE, 0, 1, 1, {}, {}, nullptr},
        {"graphics.lcd_ghosting", "Graphics", "LCD ghosting", "Simulate the original LCD response.", RUI_ITEM_TOGGLE, 0,
         1, 1, {}, {}, nullptr},
        {"audio.enabled", "Audio", "Audio", "Enable or mute game audio output.", RUI_ITEM_TOGGLE, 0, 1, 1, {}, {},
         nullptr},
        {"audio.volume", "Audio", "Volume", "Set the in-game mixer volume.", RUI_ITEM_RANGE, 0, 100, 5, {}, {}, nullptr},
        {"system.resume", "System", "Resume game", "Close settings and return to the game.", RUI_ITEM_ACTION, 0, 0, 0,
         {}, {}, nullptr},
        {"system.state_slot", "System", "State slot", "The slot Save state and Load state use.", RUI_ITEM_RANGE, 1, 7,
         1, {}, {}, nullptr},
        {"system.save_state", "System", "Save state", "Save the current state.", RUI_ITEM_ACTION, 0, 0, 0, {}, {},
         nullptr},
        {"system.load_state", "System", "Load state", "Load the current state slot.", RUI_ITEM_ACTION, 0, 0, 0, {}, {},
         nullptr},
        {"system.pause_in_menu", "System", "Pause in menu", "Hold the game while a menu is open.", RUI_ITEM_TOGGLE, 0,
         1, 1, {}, {}, nullptr},
        {"system.reset", "System", "Reset game", "Reset the emulated machine.", RUI_ITEM_ACTION, 0, 0, 0, {}, {},
         nullptr},
        {"system.return_to_launcher", "System", "Return to launcher", "Close the game, open the launcher. Press twice.",
         RUI_ITEM_ACTION, 0, 0, 0, {}, {}, "Press again for the launcher"},
        {"system.quit", "System", "Quit game", "Close the game. Press twice.", RUI_ITEM_ACTION, 0, 0, 0, {}, {},
         "Press again to quit"},
    };
    const RecompRuntimeUiItem extra = item("extra.one", "Extra", RUI_ITEM_TOGGLE);
    Owner owner;
    RecompRuntimeUiStandardDesc d{};
    d.head = owner.desc(nullptr, 0);
    d.item_mask = ~0ull;  // the bits past the table select nothing
    d.view_mode_options = 6;
    d.window_scale_max = 5;
    d.resolution_scale_max = 6;
    d.state_slots = 7;
    d.extra_items = &extra;
    d.extra_count = 1;
    RecompRuntimeUi* ui = recomp_runtime_ui_create_standard(&d);
    ASSERT_NE(ui, nullptr);
    ASSERT_EQ(ui->item_count, want.size() + 1);
    for (size_t i = 0; i < want.size(); ++i) {
        const Row& w = want[i];
        const RecompRuntimeUiItem& it = ui->items[i];
        SCOPED_TRACE(w.id);
        EXPECT_STREQ(it.id, w.id);
        EXPECT_STREQ(it.section, w.section);
        EXPECT_STREQ(it.label, w.label);
        EXPECT_STREQ(it.help, w.help);
        EXPECT_EQ(it.kind, w.kind);
        EXPECT_EQ(it.min, w.min);
        EXPECT_EQ(it.max, w.max);
        EXPECT_EQ(it.step, w.step);
        ASSERT_EQ(it.choice_count, w.choices.size());
        for (size_t c = 0; c < w.choices.size(); ++c) EXPECT_STREQ(it.choices[c], w.choices[c].c_str());
        if (w.values.empty()) {
            EXPECT_EQ(it.values, nullptr) << "label i stands for min + i";
        } else {
            ASSERT_NE(it.values, nullptr);
            for (size_t c = 0; c < w.values.size(); ++c) EXPECT_EQ(it.values[c], w.values[c]);
        }
        ASSERT_NE(ui->confirm_texts, nullptr);
        if (w.prompt) {
            EXPECT_STREQ(ui->confirm_texts[i], w.prompt);
        } else {
            EXPECT_EQ(ui->confirm_texts[i], nullptr);
        }
    }
    EXPECT_STREQ(ui->items[want.size()].id, "extra.one");
    EXPECT_EQ(ui->confirm_texts[want.size()], nullptr);
    EXPECT_EQ(sections(ui), (std::vector<std::string>{"Display", "Graphics", "Audio", "System", "Extra"}));
    recomp_runtime_ui_destroy(ui);

    // Without return to launcher and quit there is no prompt table; a mask
    // past the table with no extras places nothing and builds no model.
    d.item_mask = 1ull << RUI_STD_RESOLUTION_SCALE;
    d.resolution_scale_max = 0;
    ui = recomp_runtime_ui_create_standard(&d);
    ASSERT_NE(ui, nullptr);
    EXPECT_EQ(ui->confirm_texts, nullptr);
    EXPECT_EQ(ui->items[0].max, 8) << "0 or less means 8";
    recomp_runtime_ui_destroy(ui);
    d.item_mask = 1ull << 40 | 1ull << 63;
    d.extra_count = 0;
    EXPECT_EQ(recomp_runtime_ui_create_standard(&d), nullptr);
}

// Any mask places exactly the selected rows, in table order, then the
// extras; each press-again prompt sits beside its own item.
TEST(RuntimeUiStandard, AnyMaskPlacesItsRowsInTableOrder) {
    // Bit of each row, in the order rows are placed (bit 19 has two rows).
    const int bits[] = {0, 1, 2, 3, 19, 19, 4, 5, 6, 16, 7, 8, 9, 10, 11, 12, 21, 13, 14, 20, 15, 17, 18};
    RecompRuntimeUiStandardDesc all{};
    Owner owner;
    all.head = owner.desc(nullptr, 0);
    all.item_mask = (1ull << 22) - 1;
    RecompRuntimeUi* full = recomp_runtime_ui_create_standard(&all);
    ASSERT_NE(full, nullptr);
    ASSERT_EQ(full->item_count, std::size(bits));
    const RecompRuntimeUiItem extras[2] = {item("extra.a", "Extra", RUI_ITEM_TOGGLE),
                                           item("extra.b", "System", RUI_ITEM_ACTION)};
    uint64_t state = 0x9E3779B97F4A7C15ull;
    for (int round = 0; round < 2000; ++round) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        const uint64_t mask = state ^ (state >> 29);
        SCOPED_TRACE(mask);
        RecompRuntimeUiStandardDesc d = all;
        d.item_mask = mask;
        d.extra_items = extras;
        d.extra_count = round % 3;
        std::vector<std::string> want;
        std::vector<const char*> prompts;
        for (size_t i = 0; i < std::size(bits); ++i) {
            if ((mask >> bits[i]) & 1) {
                want.push_back(full->items[i].id);
                prompts.push_back(full->confirm_texts[i]);
            }
        }
        for (size_t i = 0; i < d.extra_count; ++i) {
            want.push_back(extras[i].id);
            prompts.push_back(nullptr);
        }
        RecompRuntimeUi* ui = recomp_runtime_ui_create_standard(&d);
        if (want.empty()) {
            EXPECT_EQ(ui, nullptr);
            continue;
        }
        ASSERT_NE(ui, nullptr);
        std::vector<std::string> ids;
        for (size_t i = 0; i < ui->item_count; ++i) ids.push_back(ui->items[i].id);
        EXPECT_EQ(ids, want);
        const bool has_prompts = ((mask >> RUI_STD_RETURN_TO_LAUNCHER) & 1) || ((mask >> RUI_STD_QUIT) & 1);
        ASSERT_EQ(ui->confirm_texts != nullptr, has_prompts);
        for (size_t i = 0; has_prompts && i < ui->item_count; ++i) {
            EXPECT_EQ(ui->confirm_texts[i] ? std::string(ui->confirm_texts[i]) : std::string(),
                      prompts[i] ? std::string(prompts[i]) : std::string())
                << ids[i];
        }
        recomp_runtime_ui_destroy(ui);
    }
    recomp_runtime_ui_destroy(full);
}

TEST(RuntimeUiStandard, ACountOfExtrasWithoutTheirArrayAddsNone) {
    Owner owner;
    RecompRuntimeUiStandardDesc d{};
    d.head = owner.desc(nullptr, 0);
    d.item_mask = 1ull << RUI_STD_FULLSCREEN;
    d.extra_items = nullptr;
    d.extra_count = 2;
    RecompRuntimeUi* ui = recomp_runtime_ui_create_standard(&d);
    ASSERT_NE(ui, nullptr);
    ASSERT_EQ(ui->item_count, 1u);
    EXPECT_STREQ(ui->items[0].id, "display.fullscreen");
    recomp_runtime_ui_destroy(ui);
    d.item_mask = 0;
    EXPECT_EQ(recomp_runtime_ui_create_standard(&d), nullptr) << "no standard item and no extras";
}

TEST(RuntimeUiStandard, ViewModeLabels) {
    Owner owner;
    RecompRuntimeUiStandardDesc d{};
    d.head = owner.desc(nullptr, 0);
    d.item_mask = 1ull << RUI_STD_VIEW_MODE;
    d.view_mode_options = 4;
    RecompRuntimeUi* ui = recomp_runtime_ui_create_standard(&d);
    ASSERT_NE(ui, nullptr);
    const RecompRuntimeUiItem& v = ui->items[0];
    ASSERT_EQ(v.choice_count, 2u);
    EXPECT_STREQ(v.choices[0], "Native");
    EXPECT_STREQ(v.choices[1], "Adaptive");
    EXPECT_EQ(v.values[0], 0);
    EXPECT_EQ(v.values[1], 2);
    recomp_runtime_ui_destroy(ui);
    d.view_mode_options = 6;
    d.fixed_label = "Wide";
    ui = recomp_runtime_ui_create_standard(&d);
    ASSERT_EQ(ui->items[0].choice_count, 3u);
    EXPECT_STREQ(ui->items[0].choices[1], "Wide");
    EXPECT_EQ(ui->items[0].values[2], 2);
    recomp_runtime_ui_destroy(ui);
}

}  // namespace
