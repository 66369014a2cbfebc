// The PS-X EXE reader on the test program's own executable and damaged
// copies of it: every refusal with its message, the warning, trailing bytes,
// the BSS rules, the analysis guard and the configured text-size bound.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "runtime/boot/ps1_exe_parser.h"
#include "support/native_boot_disc.h"
#include "support/temp_dir.h"

namespace Tamarind::test {
namespace {

void put32(std::vector<uint8_t>& v, size_t at, uint32_t value) { std::memcpy(&v[at], &value, 4); }

// A small valid executable: text at 0x80010000, entry at its start.
std::vector<uint8_t> small_exe(uint32_t text = 0x1000) {
    GuestProgram p;
    p.text.assign(text, 0);
    p.text[0] = 0x08;
    p.load = p.entry = 0x80010000u;
    std::vector<uint8_t> exe = make_psx_exe(p);
    put32(exe, 0x1C, text);
    exe.resize(2048 + text);
    return exe;
}

TEST(PsxExeReader, TheTestProgramsExecutableParses) {
    const NativeBootDisc& disc = native_boot_disc("hello");
    std::string error = "kept";
    auto exe = PS1ExeParser::parse_buffer(disc.exe, error);
    ASSERT_TRUE(exe.has_value()) << error;
    EXPECT_EQ(error, "kept");
    EXPECT_EQ(exe->header.entry_pc(), disc.program.entry);
    EXPECT_EQ(exe->program.size(), exe->header.text_size());
    EXPECT_EQ(exe->analysis_guard_bytes, 0u);
}

TEST(PsxExeReader, DamagedExecutablesAreRefusedWithTheirMessage) {
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
        const char* message;
    } cases[] = {
        {"short buffer", [](auto& e) { e.resize(2051); }, "Buffer too small: 2051 bytes (minimum 2052 bytes)"},
        {"magic", [](auto& e) { e[7] = 'X'; }, "Invalid magic identifier. Expected 'PS-X EXE', got 'PS-X EXX'"},
        {"magic with a NUL", [](auto& e) { std::memcpy(e.data(), "PS\0X", 4); },
         "Invalid magic identifier. Expected 'PS-X EXE', got 'PS'"},
        {"scratchpad load", [](auto& e) { put32(e, 0x18, 0x1F800000u); },
         "Invalid load address 0x1F800000. Must be in main RAM: KUSEG 0x00000000-0x007FFFFF, KSEG0 "
         "0x80000000-0x807FFFFF or KSEG1 0xA0000000-0xA07FFFFF"},
        {"KSEG2 load", [](auto& e) { put32(e, 0x18, 0xC0000000u); },
         "Invalid load address 0xC0000000. Must be in main RAM: KUSEG 0x00000000-0x007FFFFF, KSEG0 "
         "0x80000000-0x807FFFFF or KSEG1 0xA0000000-0xA07FFFFF"},
        {"empty text", [](auto& e) { put32(e, 0x1C, 0); }, "Invalid file size: 0 bytes"},
        {"text above 8 MiB", [](auto& e) { put32(e, 0x1C, 0x800001u); },
         "Suspicious file size: 8388609 bytes (> 8 MiB main-RAM window)"},
        {"text past RAM", [](auto& e) { put32(e, 0x1C, 0x7F0001u); },
         "Load region overflows RAM: 0x80010000-0x80800001 (beyond 0x80800000)"},
        {"entry outside RAM", [](auto& e) { put32(e, 0x10, 0x1FC00000u); },
         "Invalid entry point 0x1FC00000. Must be in main RAM (KUSEG, KSEG0 or KSEG1)"},
        {"entry in another segment", [](auto& e) { put32(e, 0x10, 0x00010000u); },
         "Entry point 0x00010000 (KUSEG) and load address 0x80010000 (KSEG0) are in different segments; an image "
         "has one link segment"},
        {"truncated payload", [](auto& e) { e.resize(e.size() - 1); },
         "File size mismatch: header specifies 6144 bytes total (2048 + 4096), got 6143"},
        {"BSS before the code", [](auto& e) { put32(e, 0x28, 0x8000F000u), put32(e, 0x2C, 0x20); },
         "BSS section [0x8000F000, 0x8000F020) begins before code [0x80010000, 0x80011000)"},
        {"BSS over code bytes", [](auto& e) { put32(e, 0x28, 0x80010000u), put32(e, 0x2C, 0x20); },
         "BSS section [0x80010000, 0x80010020) overlaps non-zero code/data [0x80010000, 0x80011000)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> exe = small_exe();
        c.damage(exe);
        std::string error;
        EXPECT_FALSE(PS1ExeParser::parse_buffer(exe, error).has_value());
        EXPECT_EQ(error, c.message);
    }
}

TEST(PsxExeReader, AcceptedEdgesOfTheHeader) {
    std::string error;
    // 2052 bytes with a text of 4; KSEG1; the whole window from 0x80010000.
    std::vector<uint8_t> tiny = small_exe(4);
    EXPECT_TRUE(PS1ExeParser::parse_buffer(tiny, error).has_value()) << error;
    std::vector<uint8_t> kseg1 = small_exe();
    put32(kseg1, 0x18, 0xA0010000u);
    put32(kseg1, 0x10, 0xA0010000u);
    EXPECT_TRUE(PS1ExeParser::parse_buffer(kseg1, error).has_value()) << error;
    PS1ExeHeader whole;
    std::memcpy(whole.bytes.data(), "PS-X EXE", 8);
    whole.set_word(0x10, 0x80010000u);
    whole.set_word(0x18, 0x80010000u);
    whole.set_word(0x1C, 0x7F0000u);
    error.clear();
    EXPECT_TRUE(PS1ExeParser::validate_header(whole, error));
    EXPECT_EQ(error, "");

    // An entry below the text is taken, with the overlay warning.
    std::vector<uint8_t> overlay = small_exe();
    put32(overlay, 0x10, 0x80008000u);
    auto exe = PS1ExeParser::parse_buffer(overlay, error);
    EXPECT_TRUE(exe.has_value());
    EXPECT_EQ(error,
              "Warning: Entry point 0x80008000 is outside loaded range [0x80010000, 0x80011000). This may indicate "
              "overlay-based loading.");

    // A BSS over the last 16 zero bytes of the program is accepted.
    std::vector<uint8_t> bss = small_exe();
    put32(bss, 0x28, 0x80010FF0u);
    put32(bss, 0x2C, 0x100);
    EXPECT_TRUE(PS1ExeParser::parse_buffer(bss, error).has_value());
    bss[2048 + 0xFF8] = 1;
    EXPECT_FALSE(PS1ExeParser::parse_buffer(bss, error).has_value());
}

TEST(PsxExeReader, TrailingBytesAreIgnoredWithANote) {
    std::vector<uint8_t> exe = small_exe();
    exe.resize(exe.size() + 100, 0xEE);
    std::string error;
    testing::internal::CaptureStderr();
    auto parsed = PS1ExeParser::parse_buffer(exe, error);
    const std::string note = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->program.size(), 0x1000u);
    EXPECT_EQ(note,
              "tamarind: PS-X EXE is 6244 bytes on disc; header declares 6144 (2048 + 4096). Using the "
              "header-declared program length and ignoring 100 trailing bytes.\n");
}

TEST(PsxExeReader, FilesThatCannotBeReadAreRefused) {
    TempDir dir;
    std::string error;
    EXPECT_FALSE(PS1ExeParser::parse_file(dir / "missing.exe", error).has_value());
    EXPECT_EQ(error, "Failed to open file: " + (dir / "missing.exe").string());
    EXPECT_FALSE(PS1ExeParser::parse_file(dir.path(), error).has_value());
    EXPECT_EQ(error, "Failed to open file: " + dir.path().string());
    write_file(dir / "short.exe", std::string(100, 'x'));
    EXPECT_FALSE(PS1ExeParser::parse_file(dir / "short.exe", error).has_value());
    EXPECT_EQ(error, "File too small: 100 bytes (minimum 2052 bytes)");
    const std::vector<uint8_t> exe = small_exe();
    write_file(dir / "good.exe", std::string(exe.begin(), exe.end()));
    EXPECT_TRUE(PS1ExeParser::parse_file(dir / "good.exe", error).has_value()) << error;
}

// An executable file far larger than any image (here a terabyte, sparse)
// is read only as far as its header can declare: it parses, and the note
// names its size on disc and every trailing byte.
TEST(PsxExeReader, AHugeFileIsReadOnlyAsFarAsItsProgram) {
    TempDir dir;
    const std::vector<uint8_t> exe = small_exe();
    write_file(dir / "huge.exe", std::string(exe.begin(), exe.end()));
    constexpr uint64_t kHuge = 1ull << 40;
    std::filesystem::resize_file(dir / "huge.exe", kHuge);
    std::string error;
    testing::internal::CaptureStderr();
    std::optional<PS1Executable> parsed;
    EXPECT_NO_THROW(parsed = PS1ExeParser::parse_file(dir / "huge.exe", error));
    const std::string note = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(parsed.has_value()) << error;
    EXPECT_EQ(parsed->program.size(), 0x1000u);
    EXPECT_EQ(note, "tamarind: PS-X EXE is " + std::to_string(kHuge) +
                        " bytes on disc; header declares 6144 (2048 + 4096). Using the header-declared program length "
                        "and ignoring " + std::to_string(kHuge - 6144) + " trailing bytes.\n");
}

TEST(PsxExeReader, AnalysisGuardCount) {
    PS1ExeHeader h;
    std::memcpy(h.bytes.data() + 0x7E0, "TMRDGRD1", 8);
    const struct {
        uint32_t count, text, want;
    } cases[] = {{4096, 4099, 0}, {4096, 4100, 4096}, {6, 100, 0}, {0, 100, 0}, {4100, 9000, 0}, {8, 12, 8}};
    for (const auto& c : cases) {
        h.set_word(0x7E8, c.count);
        EXPECT_EQ(decode_analysis_guard_bytes(h, c.text), c.want) << c.count << " " << c.text;
    }
    h.bytes[0x7E0] = 'X';
    h.set_word(0x7E8, 8);
    EXPECT_EQ(decode_analysis_guard_bytes(h, 100), 0u);
}

TEST(PsxExeReader, StaticAnalysisBound) {
    auto exe_of = [](uint32_t text) {
        std::string error;
        auto exe = PS1ExeParser::parse_buffer(small_exe(text), error);
        EXPECT_TRUE(exe.has_value()) << error;
        return *exe;
    };
    const struct {
        uint32_t bound;
        bool ok;
        const char* message;
        uint32_t size_after;
    } cases[] = {
        {0x2000, true, "", 0x1234},
        {0x1234, true, "", 0x1234},
        {0x1000, true, "", 0x1000},
        {0x3000, false, "game.text_size 0x3000 exceeds PS-X EXE size 0x1234 and is not its canonical page-rounded reservation", 0x1234},
        {0, false, "game.text_size must be nonzero", 0x1234},
        {0x1002, false, "game.text_size 0x1002 is not instruction-aligned", 0x1234},
        {0x800, false, "truncated game.text_size 0x800 must be 4 KiB page-aligned", 0x1234},
        {0x7F0004, false, "game.text_size 0x7F0004 extends past PS1 RAM", 0x1234},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bound);
        PS1Executable exe = exe_of(0x1234);
        std::string error;
        EXPECT_EQ(apply_static_analysis_bound(exe, c.bound, error), c.ok);
        EXPECT_EQ(error, c.message);
        EXPECT_EQ(exe.header.text_size(), c.size_after);
        EXPECT_EQ(exe.program.size(), c.size_after);
    }
    PS1Executable late = exe_of(0x1234);
    late.header.set_word(0x10, 0x80011000u);
    std::string error;
    EXPECT_FALSE(apply_static_analysis_bound(late, 0x1000, error));
    EXPECT_EQ(error, "game.text_size 0x1000 excludes entry_pc 0x80011000");
    PS1Executable cut = exe_of(0x1234);
    cut.program.resize(0x1200);
    EXPECT_FALSE(apply_static_analysis_bound(cut, 0x1000, error));
    EXPECT_EQ(error, "cannot apply analysis bound: EXE payload is 4608 bytes, header is 4660");
}

}  // namespace
}  // namespace Tamarind::test
