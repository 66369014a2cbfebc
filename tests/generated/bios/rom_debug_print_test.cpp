// The debug-port print: every case of its conversions, on the debug port's
// bytes as the bus receives them.
#include "rom_machine.h"
#include "runtime/machine/guest_tty.h"

namespace Tamarind::test {
namespace {

std::string* g_port_text = nullptr;
void debug_port(uint32_t a, uint32_t v) {
    if ((a & 0x1FFFFFFFu) == 0x1F802080u) g_port_text->push_back(static_cast<char>(v));
    psx_write_byte(a, v);
}

class RomDebugPrint : public RomMachine {
protected:
    void SetUp() override {
        RomMachine::SetUp();
        g_port_text = &text_;
        ctx.write_byte = debug_port;
        rom_text(0x1E4C0, "0123456789abcdef");
        rom_text(0x9F00, "%");
        rom_text(0x9F1C, "0");
        rom_text(0x9F84, ".");
        rom_text(0x9F88, "-");
        rom_text(0x9F8C, "0x");
        rom_text(0x9F90, std::string(22, '?'));
        rom_text(0x9FA8, ">");
    }
    void TearDown() override {
        g_port_text = nullptr;
        RomMachine::TearDown();
    }
    std::string print(const std::string& fmt, uint32_t a1 = 0, uint32_t a2 = 0, uint32_t a3 = 0) {
        put(0x80120000u, fmt);
        text_.clear();
        call_routine(0x1FC091ECu, 0x80120000u, a1, a2, a3);
        return text_;
    }
    std::string text_;
};

TEST_F(RomDebugPrint, Conversions) {
    const uint32_t abc = 0x80130000u;
    put(abc, "abc");
    struct Row {
        const char* fmt;
        uint32_t a1, a2;
        std::string out;
    } rows[] = {
        {"plain", 0, 0, "plain"},
        {"%5d|", 42, 0, "42|"},                      // the width is ignored
        {"%d", 0xFFFFFFF9u, 0, "-7"},
        {"%u", 0xFFFFFFFFu, 0, "4294967295"},
        {"%d", 0x80000000u, 0, "-2147483648"},
        {"%i", 12, 0, "12"},
        {"%x", 0, 0, "0"},
        {"%x", 0x00AB0000u, 0, "ab0000"},
        {"%p", 0x1234, 0, "0x00001234"},
        {"%8s|", abc, 0, ".....abc|"},
        {"%2s|", abc, 0, "abc|"},
        {"%4s|", 0, 0, "....|"},
        {"%c%c", 'o', 'k', "ok"},
        {"100%%", 0, 0, "100%"},
        {"%q!", 0, 0, std::string(22, '?') + "q>!"},  // the ROM's 22 characters, the letter, '>'
        {"end%", 0, 0, "end%"},
        {"%d and %s", 3, abc, "3 and abc"},
    };
    for (const Row& r : rows) EXPECT_EQ(print(r.fmt, r.a1, r.a2), r.out) << r.fmt;
    // Arguments beyond a3 come from the caller's stack words.
    set_word(ctx.gpr[PSX_REG_SP] + 16, 0x44);
    EXPECT_EQ(print("%d %d %d %d", 1, 2, 3), "1 2 3 68");
    // A format of address 0 writes nothing.
    text_.clear();
    call_routine(0x1FC091ECu, 0);
    EXPECT_EQ(text_, "");
    EXPECT_EQ(ctx.gpr[PSX_REG_SP], 0x801FFF00u);
}

// The division check of the decimal conversion is reachable only through
// its resume key.
TEST_F(RomDebugPrint, DivideCheckThroughItsResumeKey) {
    Outcome o = call(0x1FC09370u);
    EXPECT_NE(o.fatal.find("BREAK @ PC=0xBFC09370"), std::string::npos) << o.fatal;
}

// What reaches the host terminal: one line per guest line, control
// characters and bytes beyond ASCII replaced, long lines cut.
TEST_F(RomDebugPrint, TerminalLinesAreCleanAndBounded) {
    for (uint32_t b = 0; b < 0x100; ++b) {
        const char c = psx_guest_tty_char(static_cast<uint8_t>(b));
        if (b == '\t') EXPECT_EQ(c, ' ');
        else if (b >= 0x20 && b < 0x7F) EXPECT_EQ(c, static_cast<char>(b));
        else EXPECT_EQ(c, '?') << b;
    }
    ctx.write_byte = psx_write_byte;  // the bus's own expansion-2 port
    psx_switch_set(PSX_SW_GUEST_TTY, "1");
    testing::internal::CaptureStderr();
    put(0x80120000u, "ok\x1B[2J\xE9\tend\r\nnext");
    call_routine(0x1FC08338u, 0x80120000u);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "tamarind: guest: ok?[2J? end\n");
    EXPECT_STREQ(psx_guest_tty_pending(), "next");
    testing::internal::CaptureStderr();
    put(0x80120000u, std::string(300, 'x') + "\n");
    call_routine(0x1FC08338u, 0x80120000u);
    const std::string out = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "tamarind: guest: next" + std::string(PSX_GUEST_TTY_LINE - 4, 'x') + "\ntamarind: guest: " +
                       std::string(300 - (PSX_GUEST_TTY_LINE - 4), 'x') + "\n");
    // Off: nothing is shown.
    psx_switch_set(PSX_SW_GUEST_TTY, nullptr);
    testing::internal::CaptureStderr();
    put(0x80120000u, "quiet\n");
    call_routine(0x1FC08338u, 0x80120000u);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace Tamarind::test
