// In-game text translation: table files, the Shift-JIS record rules, the
// dispatch hook on synthetic guest RAM, the periodic patches, VRAM patches
// and the "xlate" view; the program loads the tables beside it in the game's
// language and switches to the player's. Byte oracles are python3's cp932
// codec.
#include "mods/text_xlate_internal.h"

#include "mods/mod_debug.h"
#include "mods/mod_hooks.h"
#include "mods/mod_runtime.h"
#include "mods/mod_services.h"
#include "runtime/core/switches.h"
#include "runtime/gpu/gpu_render.h"
#include "runtime/include/cpu_state.h"
#include "runtime/include/psx_memory.h"
#include "runtime/interp/fntrace.h"
#include "support/game_process.h"
#include "support/native_boot_disc.h"
#include "support/hostile_toml.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace TamarindV4::xlate;
using json = nlohmann::json;
using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

Bytes hex(const char* h) { return hex_to_bytes(h); }

class TextXlate : public ::testing::Test {
protected:
    void SetUp() override {
        psx_switches_clear();
        g_psx_ram_mask = 0x1FFFFF;
        std::memset(memory_get_ram_ptr(), 0, 0x200000);
        text_xlate_reset_for_tests();
        std::filesystem::create_directories(dir.path() / "translations");
    }
    void TearDown() override {
        text_xlate_reset_for_tests();
        psx_switches_clear();
    }
    void table(const std::string& name, const std::string& text) {
        std::ofstream(dir.path() / "translations" / name) << text;
    }
    void load(const char* lang = "fr") { text_xlate_init(dir.path().string().c_str(), lang); }
    static void poke(uint32_t a, const Bytes& b) {
        for (size_t i = 0; i < b.size(); ++i) memory_get_ram_ptr()[(a + i) & 0x1FFFFF] = b[i];
    }
    static Bytes peek(uint32_t a, size_t n) {
        const uint8_t* r = memory_get_ram_ptr();
        return Bytes(r + (a & 0x1FFFFF), r + (a & 0x1FFFFF) + n);
    }
    static json view(const char* sub) {
        static char buf[1 << 16];
        const int n = text_xlate_debug_json(sub, buf, sizeof buf);
        EXPECT_GT(n, 0);
        return json::parse(buf);  // throws when a reply does not parse
    }
    // One dispatch with a0 = arg, the stack at sp.
    static CPUState call(uint32_t arg, uint32_t sp = 0x801FFF00u) {
        CPUState ctx{};
        ctx.gpr[4] = arg;
        ctx.gpr[29] = sp;
        ctx.gpr[31] = 0x80012344u;
        text_xlate_on_dispatch(&ctx, 0x80045678u);
        return ctx;
    }
    Tamarind::test::TempDir dir;
};

// "テスト" (three katakana) and its translation.
constexpr const char* kTesuto = "836583588367";

TEST_F(TextXlate, ConversionAndEncodings) {
    Bytes rec;
    sj_transcode("Hi!", rec);
    EXPECT_EQ(rec, hex("826782898149"));
    Bytes pair;
    for (uint32_t c : utf8_code_points("Hi!")) sj_pair(c, pair);
    EXPECT_EQ(pair, hex("678289824981"));
    struct Case {
        const char* text;
        const char* bytes;
    } cases[] = {
        {"\t", "8140"},
        {"\xF0\x9F\x98\x80", "8140814081408140"},  // a four-byte character: four spaces
        {"Az09", "8260829a824f8258"},
        {"\xEF\xBC\xA1", "8260"},  // full-width A folds to A
        {"#\\^`{", "81408140814081408140"},
        {"a\nb\x0c\r", "82810a82820c0d"},
        {"\xC3", "8140"},  // a cut two-byte lead
    };
    for (const Case& c : cases) {
        Bytes out;
        sj_transcode(c.text, out);
        EXPECT_EQ(out, hex(c.bytes)) << c.text;
    }
    psx_switch_set(PSX_SW_XLATE_LE, "1");
    text_xlate_reset_for_tests();
    Bytes le;
    sj_transcode("Hi", le);
    EXPECT_EQ(le, hex("67828982"));
}

TEST_F(TextXlate, HexDecodersAndHash) {
    EXPECT_EQ(hex_to_bytes("0aFf1"), hex("0aff"));
    EXPECT_TRUE(hex_to_bytes("0a ff").empty());
    EXPECT_TRUE(hex_to_bytes("0x12").empty());
    EXPECT_TRUE(hex_to_bytes("a").empty());
    EXPECT_EQ(hex_to_halfwords("3412ff00"), (std::vector<uint16_t>{0x1234, 0x00ff}));
    EXPECT_TRUE(hex_to_halfwords("341200").empty());
    EXPECT_EQ(record_hash(nullptr, 0), 0x14650fb0739d0383ull);
    const uint8_t a = 'a';
    EXPECT_EQ(record_hash(&a, 1), (0x14650fb0739d0383ull ^ 'a') * 0x100000001b3ull);
}

TEST_F(TextXlate, RecordReader) {
    struct Case {
        const char* bytes;
        bool ok;
        size_t len;
        Term term;
    } cases[] = {
        {"41424300", true, 3, Term::nul},
        {"414200", false, 0, Term::nul},
        {"82a082a2ffff", true, 4, Term::ffff},
        {"41ff4243ff00", true, 5, Term::nul},  // a lone 0xFF is an ordinary byte
        {"0141424300", false, 0, Term::nul},   // a control byte cannot begin a record
        {"41014200", false, 0, Term::nul},     // two text characters only
    };
    uint8_t out[kRecordMax];
    for (const Case& c : cases) {
        poke(0x80010000u, hex(c.bytes));
        size_t len = 0;
        Term term = Term::none;
        EXPECT_EQ(sj_read_record(memory_get_ram_ptr(), 0x80010000u, out, &len, &term), c.ok) << c.bytes;
        if (c.ok) {
            EXPECT_EQ(len, c.len) << c.bytes;
            EXPECT_EQ(term, c.term) << c.bytes;
        }
        poke(0x80010000u, Bytes(16, 0));
    }
    // 512 bytes without an end are refused; so is a non-RAM address.
    poke(0x80020000u, Bytes(600, 'A'));
    size_t len = 0;
    Term term{};
    EXPECT_FALSE(sj_read_record(memory_get_ram_ptr(), 0x80020000u, out, &len, &term));
    EXPECT_FALSE(sj_read_record(memory_get_ram_ptr(), 0x1F800000u, out, &len, &term));
    // A record running into the end of RAM ends there.
    poke(0x801FFFFDu, hex("414243"));
    EXPECT_TRUE(sj_read_record(memory_get_ram_ptr(), 0x807FFFFDu, out, &len, &term));
    EXPECT_EQ(len, 3u);
}

TEST_F(TextXlate, CaptureHeuristic) {
    EXPECT_TRUE(sj_capture_worthy(hex("836583588367").data(), 6));   // katakana
    EXPECT_TRUE(sj_capture_worthy(hex("82b182f182c982bf82cd").data(), 10));  // hiragana
    EXPECT_FALSE(sj_capture_worthy(hex("41424344").data(), 4));
    EXPECT_FALSE(sj_capture_worthy(hex("836583584142434445").data(), 9));  // more than half the bytes ASCII
    EXPECT_FALSE(sj_capture_worthy(hex("836583").data(), 3));
}

TEST_F(TextXlate, TablesFollowTheLanguageRules) {
    table("a.toml", R"(
[[entry]]
src_hex = "836583588367"
en = "Test"
fr = "Essai"
[[entry]]
src_hex = "82a082a282a4"
en = "Used"
fr = ""
[[entry]]
src_hex = "41 42"
en = "Space"
[[entry]]
src_hex = "414"
en = "One byte"
[[glyph_label]]
addr = 0x80030000
src_hex = "8341"
fr = "X"
[[glyph_label]]
addr = 0x80030010
src_hex = "83418341"
width = 2
fr = "Y"
[[vram_patch]]
src_hex = "0000"
x = 1000
y = 0
w = 32
h = 1
fr_hex = "0000"
[[vram_patch]]
src_hex = "0000"
x = 1000
y = 0
w = 2147483647
h = 1
fr_hex = "0000"
[[vram_patch]]
src_hex = "000000"
x = 0
y = 0
w = 2
h = 1
fr_hex = "00000000"
[[msg_sep]]
addr = 0
entry = [1, 2]
)");
    table("b.toml", "entry = [1, 2]\n[[msg_sep]]\naddr = 0x80030020\n");
    table("c.toml", "[[entry]]\nsrc_hex = \"836583588367\"\nfr = \"Last\"\n");
    table("d.toml", "this is not toml ===");
    table("e.txt", "[[entry]]\nsrc_hex = \"8341\"\nfr = \"no\"\n");
    table("f.toml", "x = " + std::string(200000, '['));  // nests past any reader's stack
    ::testing::internal::CaptureStderr();
    load("fr");
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("[xlate] loaded 3 entries + 1 glyph-labels + 0 vram-patches + 0 msg-inplace from 3 file(s)"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("(lang=fr apply=on)"), std::string::npos) << log;
    const json stats = view("stats");
    EXPECT_EQ(stats["table_entries"], 2);  // the later "テスト" replaced the first
    EXPECT_EQ(stats["glyph_labels"], 1);
    EXPECT_EQ(stats["apply"], true);
    EXPECT_EQ(stats["lang"], "fr");

    // The entry read last wins: c.toml after a.toml.
    poke(0x80040000u, hex("83658358836700"));
    const CPUState ctx = call(0x80040000u);
    EXPECT_EQ(peek(ctx.gpr[4], 9), hex("826b82818293829400"));
}

// A table that would crash or stall the TOML library is skipped with its
// name, line and reason; the tables beside it still load.
TEST_F(TextXlate, AHostileTableIsSkippedByNameAndTheOthersLoad) {
    table("good.toml", "[[entry]]\nsrc_hex = \"836583588367\"\nfr = \"Essai\"\n");
    const std::string bad = (dir.path() / "translations" / "bad.toml").string();
    for (const auto& h : Tamarind::test::hostile_toml_files()) {
        SCOPED_TRACE(h.what);
        table("bad.toml", h.text);
        ::testing::internal::CaptureStderr();
        load("fr");
        const std::string log = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("[xlate] skipped " + bad + ": " + h.reason + "\n"), std::string::npos) << log.substr(0, 400);
        EXPECT_NE(log.find("[xlate] loaded 1 entries + 0 glyph-labels + 0 vram-patches + 0 msg-inplace from 1 file(s)"),
                  std::string::npos)
            << log.substr(0, 400);
    }
}

// A value longer than a table's line may be is written as a multi-line
// string whose lines end in a backslash: a 64 x 64 VRAM patch (16,384 hex
// digits an array) loads, while the same patch on one line is refused.
TEST_F(TextXlate, ALongVramPatchLoadsWhenItsLinesEndInABackslash) {
    const std::string row(256, 'a');  // 64 pixels of 0xAAAA
    std::string wrapped = "\"\"\"\\\n";
    for (int y = 0; y < 64; ++y) wrapped += row + "\\\n";
    wrapped += "\"\"\"";
    const std::string one_line = "\"" + std::string(64 * 256, 'a') + "\"";
    struct Case {
        const char* what;
        std::string value;
        const char* loaded;
    };
    for (const Case& c : {Case{"wrapped", wrapped, "+ 1 vram-patches"}, Case{"one line", one_line, "+ 0 vram-patches"}}) {
        SCOPED_TRACE(c.what);
        text_xlate_reset_for_tests();
        table("big.toml", "[[vram_patch]]\nx = 0\ny = 0\nw = 64\nh = 64\nsrc_hex = " + c.value + "\nfr_hex = " + c.value +
                              "\n");
        ::testing::internal::CaptureStderr();
        load("fr");
        const std::string log = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find(c.loaded), std::string::npos) << log.substr(0, 400);
    }
}

TEST_F(TextXlate, PassthroughReadsOnlyEntries) {
    table("a.toml", "[[entry]]\nsrc_hex = \"836583588367\"\nen = \"Test\"\n[[msg_sep]]\naddr = 0x80030020\n");
    for (const char* lang : {"jp", "off", ""}) {
        text_xlate_reset_for_tests();
        ::testing::internal::CaptureStderr();
        load(nullptr);
        text_xlate_set_language(lang);
        const std::string log = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("apply=off"), std::string::npos) << lang << log;
        EXPECT_EQ(view("stats")["apply"], false) << lang;
        EXPECT_EQ(view("stats")["table_entries"], 1) << lang;
    }
}

TEST_F(TextXlate, NoFolderNoLogAndCaptureStillWorks) {
    psx_switch_set(PSX_SW_XLATE_CAPTURE, "1");
    ::testing::internal::CaptureStderr();
    text_xlate_init((dir.path() / "none").string().c_str(), "fr");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    poke(0x80040000u, hex("0083658358836700"));
    call(0x80040001u);
    call(0x80040001u);
    call(0x80040003u);  // the middle of the string: not a record start
    const json todo = view("todo");
    ASSERT_EQ(todo.size(), 1u);
    EXPECT_EQ(todo[0]["count"], 2);
    EXPECT_EQ(todo[0]["hex"], kTesuto);
    EXPECT_EQ(todo[0]["pc"], "80045678");
    EXPECT_EQ(todo[0]["ra"], "80012344");
    EXPECT_EQ(todo[0]["term"], "nul");
    EXPECT_EQ(todo[0]["len"], 6);
    EXPECT_EQ(view("anything").size(), 1u);
}

// The capture list holds at most 60,000 strings: a new one beyond that is
// not kept, one already kept goes on counting.
TEST_F(TextXlate, CapturesStopAtSixtyThousandStrings) {
    psx_switch_set(PSX_SW_XLATE_CAPTURE, "1");
    text_xlate_init((dir.path() / "none").string().c_str(), "fr");
    // Distinct katakana strings of three characters: 0x83 with trail bytes 0x40..0x7E.
    auto string_of = [](int i) {
        return Bytes{0x83, uint8_t(0x40 + i % 63), 0x83, uint8_t(0x40 + i / 63 % 63), 0x83, uint8_t(0x40 + i / 3969),
                     0x00};
    };
    for (int i = 0; i < 60001; ++i) {
        poke(0x80040001u, string_of(i));
        call(0x80040001u);
    }
    EXPECT_EQ(view("stats")["distinct_captured"], 60000);
    poke(0x80040001u, string_of(0));
    call(0x80040001u);
    const json stats = view("stats");
    EXPECT_EQ(stats["distinct_captured"], 60000);
    EXPECT_EQ(stats["calls"], 60002);
    static char big[1 << 24];
    ASSERT_GT(text_xlate_debug_json("todo", big, sizeof big), 0);
    const json todo = json::parse(big);
    size_t twice = 0;
    for (const json& e : todo) twice += e["count"] == 2;
    EXPECT_EQ(twice, 1u) << "the first string counted again";
}

TEST_F(TextXlate, TranslatedCopyBelowTheStack) {
    table("a.toml", R"(
[[entry]]
src_hex = "836583588367"
fr = "Hi!\nA"
[[entry]]
src_hex = "82a082a2"
fr = "Hi"
term = "ffff"
[[entry]]
src_hex = "41014243"
fr = "Ctl"
[[entry]]
src_hex = "82a0ff82a2"
fr = "Long"
)");
    load("fr");
    // nul-ended: line feed dropped.
    poke(0x80040000u, hex("83658358836700"));
    CPUState ctx = call(0x80040000u, 0x801FFF04u);
    const uint32_t z = (0x801FFF04u - 0x900u) & ~7u;
    EXPECT_EQ(ctx.gpr[4], z);
    EXPECT_EQ(peek(z, 9), hex("826782898149826000"));
    // ffff-ended: each line feed becomes FE FF.
    text_xlate_reset_for_tests();
    load("fr");
    poke(0x80041000u, hex("836583588367ffff"));
    ctx = call(0x80041000u, 0x801FFF04u);
    EXPECT_EQ(peek(ctx.gpr[4], 12), hex("826782898149feff8260ffff"));
}

// Every translated argument of one call gets a copy of its own, each 520
// bytes below the one before; a copy that would lie below the lowest place
// a first copy can take is given up.
TEST_F(TextXlate, EachTranslatedArgumentOfACallHasItsOwnCopy) {
    table("a.toml", "[[entry]]\nsrc_hex = \"836583588367\"\nfr = \"Hi\"\n"
                    "[[entry]]\nsrc_hex = \"82a082a282a4\"\nfr = \"Yo\"\n");
    load("fr");
    poke(0x80040000u, hex("83658358836700"));
    poke(0x80041000u, hex("82a082a282a400"));
    CPUState ctx{};
    ctx.gpr[4] = 0x80040000u;
    ctx.gpr[5] = 0x80041000u;
    ctx.gpr[6] = 0x80040000u;
    ctx.gpr[29] = 0x801FFF00u;
    text_xlate_on_dispatch(&ctx, 0x80045678u);
    const uint32_t z = (0x801FFF00u - 0x900u) & ~7u;
    EXPECT_EQ(ctx.gpr[4], z);
    EXPECT_EQ(ctx.gpr[5], z - 520);
    EXPECT_EQ(ctx.gpr[6], z - 1040);
    EXPECT_EQ(peek(ctx.gpr[4], 5), hex("8267828900"));
    EXPECT_EQ(peek(ctx.gpr[5], 5), hex("8278828f00"));
    EXPECT_EQ(peek(ctx.gpr[6], 5), hex("8267828900"));
    EXPECT_EQ(view("stats")["hits"], 3);

    // The lowest stack a copy is placed under: the second argument's copy would go below the first copy's floor.
    ctx.gpr[4] = 0x80040000u;
    ctx.gpr[5] = 0x80041000u;
    ctx.gpr[6] = 0;
    ctx.gpr[29] = 0x80001000u;
    text_xlate_on_dispatch(&ctx, 0x80045678u);
    EXPECT_EQ(ctx.gpr[4], 0x80000700u);
    EXPECT_EQ(ctx.gpr[5], 0x80041000u);
    EXPECT_EQ(view("stats")["hits"], 4);
}

TEST_F(TextXlate, CopiesThatCannotBePlacedLeaveTheRegister) {
    table("a.toml", "[[entry]]\nsrc_hex = \"836583588367\"\nfr = \"" + std::string(257, 'x') + "\"\n"
                    "[[entry]]\nsrc_hex = \"82a082a282a4\"\nfr = \"ok\"\n");
    load("fr");
    poke(0x80040000u, hex("83658358836700"));
    poke(0x80041000u, hex("82a082a282a400"));
    struct Case {
        uint32_t arg, sp;
        bool moved;
    } cases[] = {
        {0x80040000u, 0x801FFF00u, false},  // 514 bytes: over the limit
        {0x80041000u, 0x80000FFFu, false},  // the stack too low
        {0x80041000u, 0x80001000u, true},
    };
    for (const Case& c : cases) {
        const CPUState ctx = call(c.arg, c.sp);
        EXPECT_EQ(ctx.gpr[4] != c.arg, c.moved) << std::hex << c.arg << " " << c.sp;
    }
    EXPECT_EQ(view("stats")["hits"], 1);
    EXPECT_EQ(view("stats")["calls"], 3);
}

TEST_F(TextXlate, ScratchCopiesAreNotTranslatedAgainAndTermsFollowTheEntry) {
    table("a.toml", "[[entry]]\nsrc_hex = \"836583588367\"\nfr = \"Hi\"\nterm = \"ffff\"\n"
                    "[[entry]]\nsrc_hex = \"826782898140\"\nfr = \"Again\"\n");
    psx_switch_set(PSX_SW_XLATE_CAPTURE, "1");
    load("fr");
    poke(0x80040000u, hex("83658358836700"));
    const CPUState ctx = call(0x80040000u);
    // An entry with term ffff ends a 0x00-ended string with FF FF.
    EXPECT_EQ(peek(ctx.gpr[4], 6), hex("82678289ffff"));
    // The copy (and a pointer into it) is neither captured nor translated.
    poke(ctx.gpr[4] + 4, hex("814000"));
    EXPECT_EQ(call(ctx.gpr[4]).gpr[4], ctx.gpr[4]);
    EXPECT_EQ(view("stats")["hits"], 1);
    EXPECT_EQ(view("stats")["distinct_captured"], 1);  // only the source
    EXPECT_EQ(view("todo").size(), 0u) << "the captured source has a translation";
}

TEST_F(TextXlate, ControlBytesGuardTheTranslation) {
    table("a.toml", "[[entry]]\nsrc_hex = \"4101424344\"\nfr = \"X\"\n"
                    "[[entry]]\nsrc_hex = \"410a421043\"\nfr = \"Y\"\n");
    load("fr");
    poke(0x80040000u, hex("410142434400"));
    poke(0x80041000u, hex("410a42104300"));
    EXPECT_EQ(call(0x80040000u).gpr[4], 0x80040000u);
    EXPECT_NE(call(0x80041000u).gpr[4], 0x80041000u) << "0x0A and 0x10 do not stop it";
    psx_switch_set(PSX_SW_XLATE_ALLOW_NUL, "1");
    text_xlate_reset_for_tests();
    load("fr");
    EXPECT_NE(call(0x80040000u).gpr[4], 0x80040000u);
}

TEST_F(TextXlate, PeriodicPatchesAndTheirRetries) {
    table("a.toml", R"(
[[glyph_label]]
addr = 0x80050000
src_hex = "83418343"
width = 7
fr = "Abcdef"
[[glyph_label]]
addr = 0x80050010
src_hex = "8341834383458347"
fr = "A"
[[entry]]
src_hex = "83418343"
ram_addr = 0x80050020
fr = "Long text"
[[entry]]
src_hex = "834183438345"
ram_addr = 0x80050030
fr = "A"
term = "none"
[[msg_sep]]
addr = 0x80050040
)");
    load("fr");
    poke(0x80050000u, hex("83418343eeeeee"));
    poke(0x80050010u, hex("8341834383458347"));
    poke(0x80050020u, hex("83418343ee"));
    poke(0x80050030u, hex("834183438345ee"));
    poke(0x80050040u, hex("1234"));
    poke(0x80060000u, hex("41424300"));  // any record: the hook's passes run on call 0, 512, ...
    call(0x80060000u);
    EXPECT_EQ(peek(0x80050000u, 7), hex("608282828382ee")) << "width 7 holds three characters";
    EXPECT_EQ(peek(0x80050010u, 8), hex("6082408140814081")) << "filled with full-width spaces";
    EXPECT_EQ(peek(0x80050020u, 6), hex("6b828f820000")) << "cut two bytes at a time, then ended";
    EXPECT_EQ(peek(0x80050030u, 7), hex("608283438345ee")) << "term none: neither filled nor ended";
    EXPECT_EQ(peek(0x80050040u, 2), hex("1234"));
    json stats = view("stats");
    EXPECT_EQ(stats["glyph_patched"], 2);
    EXPECT_EQ(stats["msg_inplace_patched"], 2);
    // The separator is retried each 512 calls.
    poke(0x80050040u, hex("4081"));
    for (int i = 1; i < 512; ++i) call(0x80060000u);
    EXPECT_EQ(peek(0x80050040u, 2), hex("4081"));
    call(0x80060000u);
    EXPECT_EQ(peek(0x80050040u, 2), hex("ffff"));
    const json glyph = view("glyph");
    ASSERT_EQ(glyph.size(), 2u);
    EXPECT_EQ(glyph[0]["addr"], "80050000");
    EXPECT_EQ(glyph[0]["patched"], true);
}

// An address or width that is negative or past 32 bits names none (cut to
// its low bits, -1 was a width of 4 GiB and 0x180050010 the address
// 0x80050010), and a label is patched only when every byte of it lies in
// RAM: one that runs from RAM into the next mirror of it has both ends there.
TEST_F(TextXlate, ALabelLiesWhollyInRamAndItsNumbersFitThirtyTwoBits) {
    table("a.toml", R"(
[[glyph_label]]
addr = 0x80050000
src_hex = "83418343"
width = -1
fr = "A"
[[glyph_label]]
addr = 0x180050010
src_hex = "83418343"
fr = "A"
[[glyph_label]]
addr = 0x80050020
src_hex = "83418343"
width = 0x1FFB0000
fr = "A"
[[entry]]
src_hex = "83418343"
ram_addr = 0x180050030
fr = "A"
)");
    load("fr");
    for (uint32_t a : {0x80050000u, 0x80050010u, 0x80050020u, 0x80050030u}) poke(a, hex("83418343"));
    poke(0x80060000u, hex("41424300"));
    call(0x80060000u);
    const json glyph = view("glyph");
    ASSERT_EQ(glyph.size(), 1u) << glyph.dump();
    EXPECT_EQ(glyph[0]["addr"], "80050020");
    EXPECT_EQ(glyph[0]["patched"], false);
    const json stats = view("stats");
    EXPECT_EQ(stats["glyph_pending"], 1);
    EXPECT_EQ(stats["msg_inplace"], 0);
    for (uint32_t a : {0x80050000u, 0x80050010u, 0x80050020u, 0x80050030u}) EXPECT_EQ(peek(a, 4), hex("83418343")) << a;
}

// A separator slot's address and a VRAM patch's position and size follow
// the same rule: a number that is negative or past 32 bits names none, so
// the element is not loaded (cut to its low bits, 0x180050040 was the
// address 0x80050040 and a width of 0x100000002 was 2).
TEST_F(TextXlate, SeparatorAndVramPatchNumbersFitThirtyTwoBits) {
    table("a.toml", R"(
[[msg_sep]]
addr = 0x180050040
[[msg_sep]]
addr = -1
[[msg_sep]]
addr = 0x80050050
[[vram_patch]]
src_hex = "01000200"
x = 0x10000000A
y = 20
w = 2
h = 1
fr_hex = "0a000b00"
[[vram_patch]]
src_hex = "01000200"
x = 10
y = 20
w = 0x100000002
h = 1
fr_hex = "0a000b00"
[[vram_patch]]
src_hex = "01000200"
x = 10
y = 20
w = 2
h = 1
fr_hex = "0a000b00"
)");
    load("fr");
    EXPECT_EQ(view("stats")["vram_patches"], 1) << "only the patch whose numbers fit";
    poke(0x80050040u, hex("4081"));
    poke(0x80050050u, hex("4081"));
    poke(0x80060000u, hex("41424300"));  // any record: the hook's passes run on call 0
    call(0x80060000u);
    EXPECT_EQ(peek(0x80050050u, 2), hex("ffff")) << "the slot whose address fits is written";
    EXPECT_EQ(peek(0x80050040u, 2), hex("4081")) << "0x180050040 names no slot";
}

TEST_F(TextXlate, VramPatchesOnlyOverTheirOwnPixels) {
    static std::vector<uint16_t> vram(1024 * 512);
    gr_init(vram.data());
    table("a.toml", R"(
[[vram_patch]]
src_hex = "01000200"
x = 10
y = 20
w = 2
h = 1
fr_hex = "0a000b00"
[[vram_patch]]
src_hex = "0300"
x = 100
y = 0
w = 1
h = 1
en_hex = "0c00"
[[vram_patch]]
src_hex = "0000"
x = 1000
y = 0
w = 32
h = 1
en_hex = "0000"
)");
    load("fr");
    gr_vram_write(10, 20, 1);
    gr_vram_write(11, 20, 2);
    gr_vram_write(100, 0, 3);
    text_xlate_vram_upload(10, 20, 1, 1);  // holds only half of the first patch
    EXPECT_EQ(gr_vram_read(10, 20), 1);
    text_xlate_vram_upload(0, 0, 64, 64);
    EXPECT_EQ(gr_vram_read(10, 20), 0x0a);
    EXPECT_EQ(gr_vram_read(11, 20), 0x0b);
    EXPECT_EQ(gr_vram_read(100, 0), 3) << "outside the upload";
    text_xlate_vram_upload(0, 0, 64, 64);  // the pixels no longer match
    const json v = view("vpatch");
    EXPECT_EQ(v["applied_now"], 1);
    EXPECT_EQ(gr_vram_read(100, 0), 0x0c);
    ASSERT_EQ(v["patches"].size(), 2u) << "x + w over 1024 is refused";
    EXPECT_EQ(v["patches"][0]["applied"], 1);
    EXPECT_EQ(view("stats")["vram_applied"], 2);
}

TEST_F(TextXlate, LanguageSwitchAndReload) {
    table("a.toml", "[[entry]]\nsrc_hex = \"836583588367\"\nen = \"E\"\nde = \"D\"\n");
    load("en");
    table("b.toml", "[[entry]]\nsrc_hex = \"82a082a2\"\nen = \"F\"\n");
    ::testing::internal::CaptureStderr();
    text_xlate_set_language("en");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "the same language does not reload";
    text_xlate_set_language("de");
    EXPECT_EQ(view("stats")["table_entries"], 2);
    EXPECT_EQ(view("reload")["entries"], 2);
    psx_switch_set(PSX_SW_LANG, "jp");
    text_xlate_set_language("de");
    EXPECT_EQ(view("stats")["lang"], "jp") << "PSX_LANG wins over the switch";
}

// The language switch is called by name from plain C as well, like the
// module's other entry points: a declaration with C linkage must find it.
extern "C" void text_xlate_set_language(const char* language);

TEST_F(TextXlate, TheLanguageSwitchHasCLinkage) {
    table("a.toml", "[[entry]]\nsrc_hex = \"836583588367\"\nen = \"E\"\nde = \"D\"\n");
    load("en");
    void (*const set_language)(const char*) = &text_xlate_set_language;
    set_language("de");
    EXPECT_EQ(view("stats")["lang"], "de");
}

// The view copies the language and label texts into JSON: quotes,
// backslashes and control bytes must not break the reply.
TEST_F(TextXlate, EveryViewParsesAsJson) {
    table("a.toml", "[[glyph_label]]\naddr = 0x80050000\nsrc_hex = \"8341\"\n"
                    "\"x\\\"y\" = \"q\\\"uote\\\\back\\nline\\u0001\"\n");
    psx_switch_set(PSX_SW_XLATE_CAPTURE, "1");
    load("x\"y");
    poke(0x80040000u, hex("83658358836700"));
    call(0x80040000u);
    EXPECT_EQ(view("stats")["lang"], "x\"y");
    EXPECT_EQ(view("glyph")[0]["en"], "q\"uote\\back\nline\x01");
    for (const char* sub : {"stats", "reload", "vpatch", "glyph", "todo", "other"}) EXPECT_NO_THROW(view(sub)) << sub;
    psx_switch_set(PSX_SW_LANG, "\xff\xfe");
    text_xlate_set_language(nullptr);
    EXPECT_EQ(view("stats")["lang"], "\xef\xbf\xbd\xef\xbf\xbd") << "bytes that are not UTF-8 are replaced";
    // A small buffer cuts the list before an object that would not fit.
    char small[600];
    const int n = text_xlate_debug_json("other", small, sizeof small);
    EXPECT_GT(n, 0);
    EXPECT_TRUE(json::accept(small)) << small;
    EXPECT_EQ(text_xlate_debug_json("stats", nullptr, 10), 0);
}

}  // namespace

namespace {

// The mod runtime hands the hook to the dispatcher, which calls it for
// every guest dispatch; while the hook would return at once the dispatch
// record skips it, and a table or capture switched on is seen at the next
// dispatch.
TEST_F(TextXlate, TheDispatchRecordCallsTheHookWhileItHasWorkToDo) {
    mod_runtime_install_hooks();
    EXPECT_EQ(g_psx_mod_exec.xlate_on_dispatch, &text_xlate_on_dispatch);
    EXPECT_EQ(g_psx_xlate_quiet, 1u) << "nothing to capture or apply";
    poke(0x80040000u, hex("0083658358836700"));
    CPUState ctx{};
    ctx.gpr[4] = 0x80040001u;
    ctx.gpr[29] = 0x801FFF00u;
    fntrace_record_fast(&ctx, 0x80045678u);
    EXPECT_TRUE(view("todo").empty());

    psx_switch_set(PSX_SW_XLATE_CAPTURE, "1");
    text_xlate_init((dir.path() / "none").string().c_str(), "fr");
    EXPECT_EQ(g_psx_xlate_quiet, 0u);
    fntrace_record_fast(&ctx, 0x80045678u);
    ASSERT_EQ(view("todo").size(), 1u) << "the capture sees the dispatch";

    // A table armed without capture also takes the dispatches.
    psx_switches_clear();
    text_xlate_reset_for_tests();
    EXPECT_EQ(g_psx_xlate_quiet, 1u);
    table("a.toml", "[[entry]]\nsrc_hex = \"836583588367\"\nfr = \"Hi!\"\n");
    load("fr");
    EXPECT_EQ(g_psx_xlate_quiet, 0u);
    ctx.gpr[4] = 0x80040001u;
    fntrace_record_fast(&ctx, 0x80045678u);
    EXPECT_NE(ctx.gpr[4], 0x80040001u) << "the record was replaced by its translation";

    // Another installer's hook is always called.
    psx_set_mod_exec_hooks(nullptr);
    EXPECT_EQ(g_psx_xlate_quiet, 0u);
}

// The program reads the tables of the "translations" folder beside it once
// the game configuration is read, in the game's language, and switches to
// the player's language when the session starts.
TEST(TextXlateRun, TheProgramLoadsTheTablesBesideItAndTakesThePlayersLanguage) {
    Tamarind::test::TempDir dir;
    Tamarind::test::install_test_game_folder(dir.path());
    fs::create_directories(dir / "translations");
    Tamarind::test::write_file(dir / "translations" / "t.toml",
                               "[[entry]]\nsrc_hex = \"836583588367\"\nen = \"Test\"\nfr = \"Essai\"\n");
    Tamarind::test::write_file(dir / "settings.toml", "[localization]\nlanguage = \"fr\"\n");
    const fs::path& cue = Tamarind::test::native_boot_disc("hello", {"FOREVER"}).cue;
    const Tamarind::test::GameRun r = Tamarind::test::run_game_program(
        dir.path(), {"--headless", "--disc", cue.string(), "--exit-at-frame", "1"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string folder = (dir / "translations").string();
    const std::string head = "[xlate] loaded 1 entries + 0 glyph-labels + 0 vram-patches + 0 msg-inplace from 1 file(s) in ";
    const size_t game = r.err.find(head + folder + " (lang=en apply=on)\n");
    const size_t player = r.err.find(head + folder + " (lang=fr apply=on)\n");
    ASSERT_NE(game, std::string::npos) << r.err;
    ASSERT_NE(player, std::string::npos) << r.err;
    EXPECT_LT(game, player) << "the player's language comes after the game's";
}

// Without a game configuration the program's folder stands for the project
// root: the tables of the "translations" folder beside the program are read
// all the same.
TEST(TextXlateRun, WithoutAGameConfigurationTheTablesBesideTheProgramAreRead) {
    Tamarind::test::TempDir dir;
    fs::create_directories(dir / "translations");
    Tamarind::test::write_file(dir / "translations" / "t.toml",
                               "[[entry]]\nsrc_hex = \"836583588367\"\nen = \"Test\"\n");
    const Tamarind::test::GameRun r = Tamarind::test::run_game_program(dir.path(), {"--headless"});
    ASSERT_FALSE(fs::exists(dir / "game.toml"));
    const std::string line = "[xlate] loaded 1 entries + 0 glyph-labels + 0 vram-patches + 0 msg-inplace from 1 file(s) in " +
                             (dir / "translations").string() + " (lang=en apply=on)\n";
    EXPECT_NE(r.err.find(line), std::string::npos) << r.err;
}

}  // namespace
