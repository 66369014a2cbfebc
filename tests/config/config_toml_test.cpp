// The one check every TOML text passes before the TOML library sees it, and
// the configuration readers that run it.
#include "config/bios_config.h"
#include "config/config_toml.h"
#include "config/game_config.h"
#include "config/game_options.h"
#include "config/toml_file.h"
#include "config/user_settings.h"
#include "support/hostile_toml.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Tamarind::test::hostile_toml_files;
using Tamarind::test::repeated;
using Tamarind::test::TempDir;
using Tamarind::test::write_file;

std::string parse_refusal(const std::string& text) {
    try {
        (void)TamarindV4::cfg::parse_text(text, "x.toml");
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "(parsed)";
}

TEST(TomlPreCheck, RefusesEachHostileShapeWithItsLineAndReason) {
    for (const auto& h : hostile_toml_files()) {
        SCOPED_TRACE(h.what);
        EXPECT_EQ(TamarindV4::toml_fault(h.text), h.reason);
        EXPECT_EQ(parse_refusal(h.text), h.reason);
    }
}

// Up to each bound the library gets the text and reads it; one step over,
// the pre-check refuses it. Brackets, dots and quotes inside strings and
// comments are not structure.
TEST(TomlPreCheck, BoundsSitJustPastWhatTheLibraryReads) {
    struct Case {
        const char* what;
        std::string text;
        std::string fault;  // empty: accepted and parsed
    };
    const std::string deep = "line 1: tables, arrays and dotted keys nest deeper than 64 levels";
    const std::string hex(16384 - 6, 'a');  // with x = "...", a line of 16384 bytes
    const std::vector<Case> cases = {
        {"64 nested arrays", "a = " + repeated("[", 64) + repeated("]", 64), ""},
        {"65 nested arrays", "a = " + repeated("[", 65) + repeated("]", 65), deep},
        {"a dotted key's parts count as levels", "a.b = " + repeated("[", 63) + repeated("]", 63), ""},
        {"one part more", "a.b.c = " + repeated("[", 63) + repeated("]", 63), deep},
        {"a table name's parts count too", "[" + repeated("t.", 63) + "t]\nk = 1", ""},
        {"a table name of 65 parts", "[" + repeated("t.", 64) + "t]\nk = 1", deep},
        {"an array of tables is a level of its own", "[[" + repeated("t.", 63) + "t]]\nk = 1", deep},
        {"keys below a table start from its level",
         "[" + repeated("t.", 31) + "t]\n" + repeated("k.", 31) + "k = 1", ""},
        {"and may not pass the bound", "[" + repeated("t.", 31) + "t]\n" + repeated("k.", 33) + "k = 1",
         "line 2: tables, arrays and dotted keys nest deeper than 64 levels"},
        {"inline tables in an array", "a = [{b = [{c = 1}]}, {d = 2}]\n[x]\ny = {z.w = [[1], [2]]}", ""},
        {"structure inside strings and comments",
         "a = \"[[[{{{...\"\nb = '[[[.a.b.c'\nc = '''\n" + repeated("[", 100) + "\n'''\n# " + repeated("{", 100) +
             "\nd = \"\"\"x\"\"\"\"\ne = \"\\\"[[[\"",
         ""},
        {"dotted and quoted parts", "[a.\"b.c\".'d']\n\"e.f\".g = 1\nh . i = 2", ""},
        {"a key of 1024 bytes", std::string(1024, 'k') + " = 1", ""},
        {"a key of 1025 bytes", std::string(1025, 'k') + " = 1", "line 1: a key is longer than 1024 bytes"},
        {"a quoted key's quotes count", "'" + std::string(1023, 'k') + "' = 1",
         "line 1: a key is longer than 1024 bytes"},
        {"a line of 16384 bytes", "x = \"" + hex + "\"\n", ""},
        {"a line of 16385 bytes", "x = \"" + hex + "a\"\n", "line 1: the line is longer than 16384 bytes"},
        {"the last line without a line feed", "a = 1\nx = \"" + hex + "a\"",
         "line 2: the line is longer than 16384 bytes"},
        {"lines of a multi-line string count", "x = \"\"\"\n" + std::string(16385, 'a') + "\n\"\"\"",
         "line 2: the line is longer than 16384 bytes"},
        {"line feeds inside strings move the line count", "a = '''\n\n'''\nb = " + repeated("[", 65),
         "line 4: tables, arrays and dotted keys nest deeper than 64 levels"},
        {"carriage returns and tabs", "[a]\r\n\tb = [1,\r\n  2]\r\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TamarindV4::toml_fault(c.text), c.fault);
        EXPECT_EQ(parse_refusal(c.text), c.fault.empty() ? "(parsed)" : c.fault);
    }
}

// Each configuration reader refuses the shapes by the file's name, the line
// and the reason, before the library runs.
TEST(TomlPreCheck, EveryConfigurationReaderRefusesByFileLineAndReason) {
    TempDir dir;
    const auto settings = dir / "settings.toml";
    const auto game = dir / "game.toml";
    const auto bios = dir / "bios.toml";
    const auto options = dir / "game_options.toml";
    for (const auto& h : hostile_toml_files()) {
        SCOPED_TRACE(h.what);
        write_file(settings, h.text);
        std::string why;
        EXPECT_TRUE(TamarindV4::load_user_settings(settings, &why).load_failed);
        EXPECT_EQ(why, h.reason);

        auto refusal = [&](const std::filesystem::path& file, auto&& load) {
            write_file(file, h.text);
            try {
                load(file);
            } catch (const std::runtime_error& e) {
                return std::string(e.what());
            }
            return std::string("(loaded)");
        };
        EXPECT_EQ(refusal(game, [](const auto& p) { TamarindV4::load_game_config(p); }),
                  "TOML syntax error in " + game.string() + ": " + h.reason);
        EXPECT_EQ(refusal(bios, [](const auto& p) { TamarindV4::load_bios_config(p); }),
                  "TOML syntax error in " + bios.string() + ": " + h.reason);
        EXPECT_EQ(refusal(options, [](const auto& p) { TamarindV4::load_game_options(p); }),
                  "TOML syntax error in " + options.string() + ": " + h.reason);
    }
}

// What the settings writer is about to put in place must pass the same check:
// a value it cannot write is refused and the old file stays.
TEST(TomlPreCheck, TheSettingsWriterKeepsTheOldFileForATextThePreCheckRefuses) {
    TempDir dir;
    const auto path = dir / "settings.toml";
    TamarindV4::UserSettings s;
    s.has_volume = true;
    s.volume = 40;
    ASSERT_TRUE(TamarindV4::save_user_settings(path, s));
    const std::string before = Tamarind::test::read_file(path);
    s.has_player_name = true;
    s.player_name = std::string(40000, 'n');  // one line longer than the bound
    EXPECT_FALSE(TamarindV4::save_user_settings(path, s));
    EXPECT_EQ(Tamarind::test::read_file(path), before);
}

}  // namespace
