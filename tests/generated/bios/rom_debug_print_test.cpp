// The debug-port print: every case of its conversions, on the debug port's
// bytes as the bus receives them.
#include "debug/guest_tty.h"
#include "rom_machine.h"
#include "runtime/machine/machine.h"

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

// What reaches the host terminal: the debug port's bytes go to the guest
// text sink the host installs, which shows a line at a time with control
// characters replaced.
TEST_F(RomDebugPrint, DebugPortTextReachesTheTerminalClean) {
    ctx.write_byte = psx_write_byte;  // the bus's own expansion-2 port
    psx_guest_tty_reset();
    psx_machine_set_guest_text_sink(psx_guest_tty_putchar);
    testing::internal::CaptureStderr();
    put(0x80120000u, "ok\x1B[2J\x07" "end\r\nnext");
    call_routine(0x1FC08338u, 0x80120000u);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "tty: ok?[2J?end\n");
    char pending[8];
    EXPECT_EQ(psx_guest_tty_snapshot(pending, 4, nullptr), 4u);
    EXPECT_EQ(std::string(pending, 4), "next");
    // Without a sink the text is dropped.
    psx_machine_set_guest_text_sink(nullptr);
    testing::internal::CaptureStderr();
    put(0x80120000u, "quiet\n");
    call_routine(0x1FC08338u, 0x80120000u);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    psx_guest_tty_reset();
}

}  // namespace
}  // namespace Tamarind::test
