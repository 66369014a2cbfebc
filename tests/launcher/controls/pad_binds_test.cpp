// The gamepad mapping store over input.ini: a new install, reading sources,
// the d-pad heal, the pads it cannot hold kept verbatim, names kept on one
// line, and the file read back by the runtime's reader and configparser.
#include "launcher/controls/pad_binds.h"

#include "host/input/controller_map.h"

#include "tests/launcher/controls/ini_readback.h"
#include "support/temp_dir.h"
#include "platform/regular_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Tamarind::test::read_file;
using Tamarind::test::TempDir;
using Tamarind::test::write_file;

class PadBinds : public ::testing::Test {
protected:
    void SetUp() override { rui_pad_binds_forget(); }
    void TearDown() override {
        rui_pad_binds_forget();
        controller_map_reset();
    }
    const std::string& path() const { return file; }
    std::string label(const char* key, int input) {
        char out[32];
        rui_psx_pad_binds_label(path().c_str(), key, input, out, sizeof out);
        return out;
    }
    TempDir dir;
    const std::string file = (dir / "input.ini").string();
};

TEST_F(PadBinds, ANewInstallGetsTheHeaderAndTheDefaults) {
    EXPECT_EQ(rui_psx_pad_binds_known_count(path().c_str()), 0);
    const std::string text = read_file(path());
    EXPECT_EQ(text.find("; Tamarind input mapping."), 0u);
    EXPECT_NE(text.find("[controller]\nenabled = true\ndevice = 0\ndeadzone = 3277\n\n[mapping]\nup        = dpup\n"),
              std::string::npos);
    EXPECT_NE(text.find("rs_right  = rightx+\n\n"), std::string::npos);
    EXPECT_EQ(text.find("\n[gamepads]\n"), std::string::npos);
}

// When the first use rewrites the file, and what it then holds: an older
// file without the stick inputs gains them; a d-pad direction holding an
// unrelated control is no heal case and leaves a current file untouched; a
// file of nothing but the store's own sections gets the header.
TEST_F(PadBinds, TheFirstUseRewritesOnlyWhatNeedsIt) {
    const std::string sticks = "rs_right = rightx+\n";
    struct Case {
        const char* what;
        std::string text;
        bool rewritten;
        const char* begins;  // the rewritten file's first bytes
        const char* up;      // the up input's source afterwards
    } const cases[] = {
        {"an older file without stick inputs", "[controller]\nenabled = true\n[mapping]\nup = dpup\n", true,
         "[controller]\nenabled = true\n[mapping]\n", "dpup"},
        {"up holds another control, down its own", "# mine\n[mapping]\nup = dpdown\ndown = a\n" + sticks, false, "", "dpdown"},
        {"only the store's sections", "[mapping]\nup = dpup\n[mapping.abc]\nup = dpup\n", true,
         "; Tamarind input mapping.", "dpup"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rui_pad_binds_forget();
        write_file(path(), c.text);
        rui_psx_pad_binds_init(path().c_str());
        const std::string now = read_file(path());
        EXPECT_EQ(now != c.text, c.rewritten);
        if (c.rewritten) {
            EXPECT_EQ(now.find(c.begins), 0u) << now;
            EXPECT_NE(now.find("rs_right  = rightx+\n"), std::string::npos) << now;
        }
        EXPECT_EQ(label(nullptr, 0), c.up);
    }
}

// An input.ini the store cannot read (a pipe in its place) is not its own to
// replace: neither the first use nor a change writes over it.
TEST_F(PadBinds, AFileThatCannotBeReadIsLeftAlone) {
    ASSERT_EQ(::mkfifo(path().c_str(), 0600), 0);
    rui_psx_pad_binds_init(path().c_str());
    rui_psx_pad_binds_set(path().c_str(), "03001111", 6, 1, 0, 0);
    EXPECT_TRUE(std::filesystem::is_fifo(path()));
    EXPECT_EQ(label("03001111", 6), "a");
}

// A file past the largest text file the program reads whole is refused as
// the runtime refuses it: the defaults stand and the file is left alone (one
// larger than memory would otherwise end the launcher).
TEST_F(PadBinds, AFileTooLargeToReadIsLeftAlone) {
    write_file(path(), "[mapping]\ncross = x\n");
    std::filesystem::resize_file(path(), Tamarind::platform::kTextFileLimit + 1);  // sparse
    rui_psx_pad_binds_init(path().c_str());
    rui_psx_pad_binds_set(path().c_str(), "03001111", 5, 1, 0, 0);
    EXPECT_EQ(label(nullptr, 6), "a") << "the defaults, not the file's cross = x";
    EXPECT_EQ(label("03001111", 5), "a") << "the change is kept in memory";
    EXPECT_EQ(std::filesystem::file_size(path()), Tamarind::platform::kTextFileLimit + 1);
    EXPECT_EQ(read_file(path()).substr(0, 20), std::string("[mapping]\ncross = x\n"));
}

TEST_F(PadBinds, SourcesHealAndLabels) {
    write_file(path(),
               "# mine\n[controller]\nenabled = true\n\n[mapping]\nup = dpdown\ndown = dpdown\ncross = a, x\n"
               "circle = DISABLED\nls_up = lefty-\n[mapping.abc]\nname = Old\nsquare = none\n[gamepads]\nabc = Pad A\n");
    const char* p = path().c_str();
    EXPECT_EQ(label(nullptr, 0), "dpup");  // healed
    EXPECT_EQ(label(nullptr, 6), "a");
    EXPECT_EQ(label(nullptr, 5), "b");           // empty source falls back to the default
    EXPECT_EQ(label("abc", 7), "x");             // empty pad source: the [mapping] one, then the default
    char name[64];
    rui_psx_pad_binds_name(p, "abc", name, sizeof name);
    EXPECT_STREQ(name, "Pad A");  // the later [gamepads] line wins over name
    const std::string text = read_file(path());
    EXPECT_EQ(text.find("# mine\n[controller]\nenabled = true\n[gamepads]\n"), 0u);  // kept, blank lines dropped
    EXPECT_NE(text.find("cross     = a\n"), std::string::npos);
    EXPECT_NE(text.find("circle    = none\n"), std::string::npos);

    rui_psx_pad_binds_set(p, "abc", 9, 2, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 1);
    EXPECT_EQ(label("abc", 9), "lefttrigger+");
    rui_psx_pad_binds_set(p, "abc", 10, 2, 77, -1);  // an axis SDL cannot name
    EXPECT_EQ(label("abc", 10), "axis-");
    rui_psx_pad_binds_remember(p, "abc", "Gamepad", -1);
    rui_psx_pad_binds_name(p, "abc", name, sizeof name);
    EXPECT_STREQ(name, "Pad A");
    EXPECT_EQ(rui_psx_pad_binds_deadzone(p, "abc"), 10);
}

TEST_F(PadBinds, PadsItCannotHoldSurviveAnEdit) {
    std::string text = "[controller]\nenabled = true\n[gamepads]\n";
    for (int i = 0; i < 17; ++i) text += "pad" + std::to_string(100 + i) + " = Pad " + std::to_string(i) + "\n";
    const std::string long_key(45, 'f');
    text += long_key + " = Long\n";
    for (int i = 0; i < 17; ++i) text += "[mapping.pad" + std::to_string(100 + i) + "]\ncross = x\n";
    text += "[mapping." + long_key + "]\ncross = y\n";
    text += "[mapping.a]b]\ncross = b\n";  // a key that would not read back as itself
    write_file(path(), text);
    const char* p = path().c_str();
    EXPECT_EQ(rui_psx_pad_binds_known_count(p), 16);
    rui_psx_pad_binds_rename(p, "pad100", "First");
    const std::string after = read_file(path());
    EXPECT_NE(after.find("[mapping.pad116]\ncross = x\n"), std::string::npos);
    EXPECT_NE(after.find("pad116 = Pad 16\n"), std::string::npos);
    EXPECT_NE(after.find("[mapping." + long_key + "]\ncross = y\n"), std::string::npos);
    EXPECT_NE(after.find(long_key + " = Long\n"), std::string::npos);
    EXPECT_NE(after.find("pad100 = First\n"), std::string::npos);
    EXPECT_NE(after.find("[mapping.a]b]\ncross = b\n"), std::string::npos);
    // Deleting a held pad drops its section for good.
    rui_psx_pad_binds_delete(p, "pad101");
    EXPECT_EQ(read_file(path()).find("[mapping.pad101]"), std::string::npos);

    const std::string dump = Tamarind::test::configparser_dump(dir, path());
    if (dump.empty()) GTEST_SKIP() << "python3 configparser not available or refused the file";
    EXPECT_NE(dump.find("mapping.pad116|cross|x\n"), std::string::npos);
    EXPECT_NE(dump.find("gamepads|pad100|First\n"), std::string::npos);
}

// The lines of the sections the store does not own come back as they were,
// however long: a comment or value past the reader's piece width is not
// broken into two lines.
TEST_F(PadBinds, LongLinesOfOtherSectionsAreKeptWhole) {
    const std::string comment = "; " + std::string(300, 'c');
    const std::string note = "note = " + std::string(600, 'v');
    const std::string kept = "[controller]\n" + comment + "\nenabled = true\n" + note + "\n";
    write_file(path(), kept + "[mapping]\ncross = a\n");
    rui_psx_pad_binds_rename(path().c_str(), "abc", "Pad A");
    const std::string after = read_file(path());
    EXPECT_EQ(after.find(kept), 0u) << after;
    EXPECT_NE(after.find("abc = Pad A\n"), std::string::npos) << after;
    EXPECT_NE(after.find("cross     = a\n"), std::string::npos) << after;
}

// The lines the store keeps come back byte for byte: a file written with
// CR LF line ends keeps them, blank CR LF lines included (only lines with
// nothing at all between two line feeds are dropped).
TEST_F(PadBinds, KeptLinesKeepTheirLineEnds) {
    const std::string kept = "; note\r\n\r\n[controller]\r\nenabled = true\r\n";
    write_file(path(), kept + "\n[mapping]\r\ncross = a\r\n");
    rui_psx_pad_binds_rename(path().c_str(), "abc", "Pad A");
    const std::string after = read_file(path());
    EXPECT_EQ(after.find(kept + "[gamepads]\n"), 0u) << after;
    EXPECT_NE(after.find("cross     = a\n"), std::string::npos) << after;
}

// Only a line that begins with "[" starts a section the store drops: a long
// comment whose later part happens to begin with "[mapping" is a comment of
// the section it stands in, and that section's next lines, which the runtime
// reads, stay.
TEST_F(PadBinds, OnlyALineThatBeginsWithABracketStartsASection) {
    const std::string comment = "; " + std::string(253, 'c') + "[mapping.zz]";
    const std::string kept = "[controller]\n" + comment + "\nenabled = false\n";
    write_file(path(), kept + "[mapping]\ncross = a\n");
    rui_psx_pad_binds_rename(path().c_str(), "abc", "Pad A");
    const std::string after = read_file(path());
    EXPECT_EQ(after.find(kept), 0u) << after;
    load_input_config_text(after);
    EXPECT_FALSE(input_config_enabled()) << "the [controller] line after the comment reached the runtime";
}

TEST_F(PadBinds, ANameWithLineBreaksStaysOneLineAndTheRuntimeMapsThePad) {
    const char* p = path().c_str();
    const char* guid = "030000004c050000cc09000011810000";
    rui_psx_pad_binds_save_profile(p, guid, "Evil\n[mapping]\r\nup = a\x07", 0, 25);
    rui_psx_pad_binds_set(p, guid, 6, 1, SDL_CONTROLLER_BUTTON_B, 0);
    rui_psx_pad_binds_set(p, guid, 16, 2, SDL_CONTROLLER_AXIS_RIGHTY, -1);
    const std::string text = read_file(path());
    EXPECT_NE(text.find(std::string(guid) + " = Evil[mapping]up = a\n"), std::string::npos);
    char name[64];
    rui_pad_binds_forget();
    rui_psx_pad_binds_name(p, guid, name, sizeof name);
    EXPECT_STREQ(name, "Evil[mapping]up = a");
    EXPECT_EQ(rui_psx_pad_binds_deadzone(p, guid), 25);
    EXPECT_EQ(label(nullptr, 0), "dpup");  // the name did not become a [mapping] line

    load_input_config_text(read_file(path()));
    ASSERT_EQ(controller_maps_by_guid.count(guid), 1u);
    const ControllerMap& map = controller_maps_by_guid.at(guid);
    auto sources = [&](const ControllerMap& m, const char* name) {
        for (const PsxButtonMap& e : m) {
            if (std::string(e.name) == name) return e.sources;
        }
        return std::vector<ControllerSource>{};
    };
    EXPECT_EQ(sources(map, "cross"), parse_source_list("b"));
    EXPECT_EQ(sources(map, "ls_up"), parse_source_list("righty-"));
    EXPECT_EQ(sources(map, "circle"), parse_source_list("b"));
    EXPECT_EQ(sources(controller_map, "up"), parse_source_list("dpup"));

    const std::string dump = Tamarind::test::configparser_dump(dir, path());
    if (dump.empty()) GTEST_SKIP() << "python3 configparser not available or refused the file";
    EXPECT_NE(dump.find(std::string("mapping.") + guid + "|cross|b\n"), std::string::npos);
    EXPECT_NE(dump.find(std::string("mapping.") + guid + "|ls_up|righty-\n"), std::string::npos);
}

// Names the store cuts to 63 bytes: a blank left at the cut's end was
// written and then trimmed by the next read, so the name changed on its way
// through the file (found by the input.ini fuzz target).
TEST_F(PadBinds, ACutNameReadsBackAsItWasHeld) {
    const std::string x62(62, 'x');
    write_file(path(), "[gamepads]\npad4 = " + x62 + " Pad 4\n[controller]\n[gamepads]\npad8 = Pad 8\npad8 = Pad 8\n"
                       "[mapping.pad9]\nname = " + x62 + "\t\xff\n");
    const char* p = path().c_str();
    rui_psx_pad_binds_rename(p, "pad1", ("  " + x62 + " Two").c_str());
    struct Case {
        const char* key;
        std::string name;
    };
    const Case cases[] = {{"pad4", x62}, {"pad8", "Pad 8"}, {"pad9", x62}, {"pad1", x62}};
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "as held" : "read back");
        for (const Case& c : cases) {
            char name[64];
            rui_psx_pad_binds_name(p, c.key, name, sizeof name);
            EXPECT_EQ(name, c.name) << c.key;
        }
        rui_pad_binds_forget();
    }
    EXPECT_NE(read_file(path()).find("\npad4 = " + x62 + "\n"), std::string::npos);
}

TEST_F(PadBinds, KnownPadsAndSiblingPaths) {
    const char* p = path().c_str();
    const std::string key32(32, 'c');
    rui_psx_pad_binds_remember(p, (key32.substr(0, 24) + "12345678").c_str(), "Gamepad", 5);
    char key[40], lab[64];
    ASSERT_EQ(rui_psx_pad_binds_known_at(p, 0, key, sizeof key, lab, sizeof lab), 1);
    EXPECT_STREQ(lab, "Controller \xE2\x80\xA6" "12345678");
    EXPECT_EQ(rui_psx_pad_binds_known_at(p, 1, key, sizeof key, lab, sizeof lab), 0);

    char out[64];
    rui_pad_binds_sibling_path("/a/b/keybinds.ini", "input.ini", out, sizeof out);
    EXPECT_STREQ(out, "/a/b/input.ini");
    rui_pad_binds_sibling_path("C:\\g\\keybinds.ini", "input.ini", out, sizeof out);
    EXPECT_STREQ(out, "C:\\g\\input.ini");
    rui_pad_binds_sibling_path("keybinds.ini", "input.ini", out, sizeof out);
    EXPECT_STREQ(out, "input.ini");
    rui_pad_binds_sibling_path("/a/", "", out, sizeof out);
    EXPECT_STREQ(out, "");
    // A path that does not fit is left empty, never cut (a cut one names a
    // file in another folder).
    const std::string deep = "/" + std::string(60, 'd') + "/keybinds.ini";
    rui_pad_binds_sibling_path(deep.c_str(), "input.ini", out, sizeof out);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(rui_pad_binds_sibling(deep, "input.ini"), "/" + std::string(60, 'd') + "/input.ini");
}

// Each pad family binds one of the four stores for good; a fifth finds none,
// says so and touches no file.
TEST_F(PadBinds, AFifthFamilyGetsNoStore) {
    RuiPadFamily families[kRuiPadMaxStores + 1];
    for (RuiPadFamily& f : families) f = kPsxPadFamily;
    for (int i = 0; i < kRuiPadMaxStores; ++i)
        rui_pad_binds_init(&families[i], (dir / ("pads" + std::to_string(i) + ".ini")).string().c_str());
    const std::string fifth = (dir / "fifth.ini").string();
    ::testing::internal::CaptureStderr();
    rui_pad_binds_init(&families[kRuiPadMaxStores], fifth.c_str());
    const std::string said = ::testing::internal::GetCapturedStderr();
    char expected[160];
    std::snprintf(expected, sizeof expected, "[pad_binds] no free store for spec %p \xE2\x80\x94 raise RUI_PAD_MAX_STORES\n",
                  static_cast<const void*>(&families[kRuiPadMaxStores]));
    EXPECT_EQ(said, expected);
    EXPECT_FALSE(std::filesystem::exists(fifth));

    // Its reads answer empty: a label is no "(unbound)" when nothing was read.
    char out[32] = "x";
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(rui_pad_binds_label(&families[kRuiPadMaxStores], fifth.c_str(), "pad", 0, out, sizeof out), 0);
    ::testing::internal::GetCapturedStderr();
    EXPECT_STREQ(out, "");
}

}  // namespace
