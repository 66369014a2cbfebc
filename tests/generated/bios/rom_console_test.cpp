// The console over the file layer with the translated console device on a
// scripted expansion-2 character port: character output with tabs and line
// ends, the line input, the formatted print through B0 0x3D, and the
// device's own read, write and control rules. The kernel's character queue
// (C0 0x15, 0x16, 0x17) is a native stand-in over the queue words.
#include "rom_machine.h"

#include <deque>

namespace Tamarind::test {
namespace {

constexpr uint32_t kTemplate = 0x80190000u, kName = 0x80190100u, kBuf = 0x801B0000u;

// The character port: the transmitter always takes a byte; received bytes
// wait in rx until the data register is read.
struct Port {
    std::deque<uint8_t> rx;
    std::string tx;
    uint8_t control[2] = {0, 0};
};
Port* g_port = nullptr;

uint32_t port_read_byte(uint32_t a) {
    const uint32_t p = a & 0x1FFFFFFFu;
    if (p == 0x1F802000u) return 0x08u | (g_port->rx.empty() ? 0u : 0x10u);
    if (p == 0x1F802002u) {
        if (g_port->rx.empty()) return 0;
        const uint8_t b = g_port->rx.front();
        g_port->rx.pop_front();
        return b;
    }
    if (p == 0x1F802030u || p == 0x1F802032u) return g_port->control[(p - 0x1F802030u) / 2];
    return psx_read_byte(a);
}
void port_write_byte(uint32_t a, uint32_t v) {
    const uint32_t p = a & 0x1FFFFFFFu;
    if (p == 0x1F802002u) g_port->tx.push_back(static_cast<char>(v));
    else if (p == 0x1F802030u || p == 0x1F802032u) g_port->control[(p - 0x1F802030u) / 2] = static_cast<uint8_t>(v);
    else psx_write_byte(a, v);
}

class RomConsole : public RomMachine {
protected:
    void SetUp() override {
        RomMachine::SetUp();
        g_port = &port_;
        ctx.read_byte = port_read_byte;
        ctx.write_byte = port_write_byte;
        kernel_fn(0xA0, 0x17, 0xBFC05A44u);
        kernel_fn(0xA0, 0x2A, 0xBFC085D8u);
        kernel_fn(0xB0, 0x3D, 0xBFC04D1Cu);  // the console character output
        for (uint32_t n : {0x44u, 0x96u, 0x97u, 0x3Fu}) kernel_stub(0xA0, n, [](CPUState&) {});
        kernel_stub(0xC0, 0x15, [this](CPUState& c) {  // put a received byte
            EXPECT_EQ(c.gpr[PSX_REG_A0], 0xAF40u);
            const uint32_t put = word(0xAF48);
            ram[off(put)] = static_cast<uint8_t>(c.gpr[PSX_REG_A1]);
            set_word(0xAF48, put + 1);
        });
        kernel_stub(0xC0, 0x16, [this](CPUState&) { ++services_; });
        kernel_stub(0xC0, 0x17, [this](CPUState& c) {  // take one
            const uint32_t take = word(0xAF44);
            c.gpr[PSX_REG_V0] = ram[off(take)];
            set_word(0xAF44, take + 1);
        });
        kernel_stub(0xC0, 0x19, [this](CPUState& c) { errors_.push_back(c.gpr[PSX_REG_A0]); });
        rom_text(0x97A0, "tty:");
        rom_text(0x97A8, "tty");
        rom_text(0x97AC, "<null>");
        call_routine(0x1FC04080u, 2);
        // The console device: its ROM routines in the file layer's slots.
        put(kName, "tty");
        std::memset(ram + off(kTemplate), 0, 80);
        set_word(kTemplate, kName);
        set_word(kTemplate + 16, 0xBFC07968u);
        set_word(kTemplate + 20, 0xBFC079C8u);
        set_word(kTemplate + 24, 0xBFC07A74u);
        set_word(kTemplate + 32, 0xBFC07CA4u);
        EXPECT_EQ(call_routine(0x1FC045E0u, kTemplate), 1u);
        EXPECT_EQ(word(0xB050), 0x1F802000u);
        EXPECT_EQ(port_.control[0], 0x20u);
        EXPECT_EQ(port_.control[1] & 0x11u, 0x10u);
        EXPECT_EQ(call_routine(0x1FC04B2Cu), 1u);  // descriptors 0 and 1
        EXPECT_EQ(word(0x6238) & 0x1003u, 0x1001u);
        EXPECT_EQ(word(0x6264) & 0x1003u, 0x1002u);
        port_.tx.clear();
    }
    void TearDown() override {
        g_port = nullptr;
        RomMachine::TearDown();
    }
    // Every write of n bytes sends n + 1 (the guest device's count rule), so
    // a character written alone goes out with the stack byte after it: the
    // characters asked for are the even bytes of what the port received.
    std::string sent() const {
        std::string s;
        for (size_t i = 0; i < port_.tx.size(); i += 2) s.push_back(port_.tx[i]);
        EXPECT_EQ(port_.tx.size() % 2, 0u);
        return s;
    }
    void keys(const std::string& k) {
        for (char c : k) port_.rx.push_back(static_cast<uint8_t>(c));
    }

    Port port_;
    int services_ = 0;
    std::vector<uint32_t> errors_;
};

TEST_F(RomConsole, CharacterOutputExpandsTabsAndEndsLines) {
    set_word(0x64F8, 3);
    call_routine(0x1FC04D1Cu, '\t');
    EXPECT_EQ(sent(), "     ");
    EXPECT_EQ(word(0x64F8), 8u);
    port_.tx.clear();
    call_routine(0x1FC04D1Cu, '\t');
    EXPECT_EQ(sent(), std::string(8, ' '));
    port_.tx.clear();
    call_routine(0x1FC04D1Cu, '\n');
    EXPECT_EQ(sent(), "\r");
    EXPECT_EQ(word(0x64F8), 0u);
    call_routine(0x1FC04D1Cu, 'x');
    EXPECT_EQ(word(0x64F8), 1u);
    // String output; a null string is the ROM's text.
    port_.tx.clear();
    put(kBuf, "ab\tc");
    call_routine(0x1FC04F1Cu, kBuf);
    EXPECT_EQ(sent(), "ab     c");
    port_.tx.clear();
    call_routine(0x1FC04F1Cu, 0);
    EXPECT_EQ(sent(), "<null>");
    EXPECT_EQ(ctx.gpr[PSX_REG_SP], 0x801FFF00u);
}

TEST_F(RomConsole, LineInputEditsAndEchoes) {
    keys("ab\bc\r");
    EXPECT_EQ(call_routine(0x1FC04DCCu, kBuf), kBuf);
    EXPECT_EQ(cstring(kBuf), "ac");
    EXPECT_EQ(sent(), "ab\b \bc\r");
    EXPECT_EQ(word(0x64F8), 0u);
    // An erase at the start rings; 0x7F at the start is a character; a tab
    // is a space; 0x16 takes the next key literally.
    port_.tx.clear();
    keys(std::string("\b\x7F\tz\x16\x01\n", 7));
    call_routine(0x1FC04DCCu, kBuf);
    EXPECT_EQ(cstring(kBuf), std::string("\x7F z\x01", 4));
    EXPECT_EQ(sent().substr(0, 2), "\a\x7F");
    // After 125 characters every further one rings; the terminator goes at
    // offset 125.
    port_.tx.clear();
    keys(std::string(130, 'q') + "\r");
    call_routine(0x1FC04DCCu, kBuf);
    EXPECT_EQ(cstring(kBuf), std::string(125, 'q'));
    EXPECT_EQ(sent().substr(125, 5), std::string(5, '\a'));
    EXPECT_EQ(ctx.gpr[PSX_REG_SP], 0x801FFF00u);
}

TEST_F(RomConsole, ByteInputAndCharacterInput) {
    keys("PQ");
    EXPECT_EQ(call_routine(0x1FC04CBCu, 0), 0xFFFFFFFFu);  // the device's read returns 0 when satisfied
    EXPECT_EQ(byte(0x801FFF00u - 32 + 16), 'P');
    EXPECT_EQ(call_routine(0x1FC04DA0u), static_cast<uint32_t>('Q'));
    EXPECT_EQ(call_routine(0x1FC04CF0u, 'k', 1), 0u);  // the device's write result
    EXPECT_EQ(sent().substr(0, 1), "k");
}

// The formatted print: the engine's pieces through B0 0x3D to the port.
TEST_F(RomConsole, FormattedPrintReachesThePort) {
    // A minimal conversion table: 'd' in base 10 and 's'.
    rom_text(0x9E00, "0123456789abcdef");
    for (uint32_t i = 0; i < 52; ++i) bios_rom[0x1E278 + i] = ' ';
    rom_word(0x1E244, 0xBFC08C9Cu);
    rom_word(0x1E248, 0xBFC08FD4u);
    const uint32_t entries[2][6] = {{'d', 10, 0xBFC09E00u, 1, 0, 0}, {'s', 0, 0, 0, 0, 1}};
    for (uint32_t n = 0; n < 22; ++n)
        for (uint32_t f = 0; f < 6; ++f) rom_word(0x1E2B0 + 24 * n + 4 * f, n < 2 ? entries[n][f] : (f ? 0 : 0xFFFF0000u));
    put(kBuf, "x=%d %s\n");
    put(kBuf + 0x100, "ok");
    EXPECT_EQ(call_routine(0x1FC04F64u, kBuf, 0xFFFFFFF9u, kBuf + 0x100), 8u);
    EXPECT_EQ(sent(), "x=-7 ok\r");
    EXPECT_EQ(ctx.gpr[PSX_REG_SP], 0x801FFF00u);
}

TEST_F(RomConsole, DeviceReadWriteAndControl) {
    // A write of n bytes sends n + 1 and leaves the count at -1.
    put(kBuf, "abcd");
    const uint32_t rec1 = 0x6264u;
    set_word(rec1 + 8, kBuf);
    set_word(rec1 + 12, 3);
    EXPECT_EQ(call_routine(0x1FC07A74u, rec1, 2), 0u);
    EXPECT_EQ(port_.tx, "abcd");
    EXPECT_EQ(word(rec1 + 12), 0xFFFFFFFFu);
    // A record not open for writing, or another direction: the kernel's
    // error report with the ROM text.
    call_routine(0x1FC07A74u, 0x6238u, 2);
    call_routine(0x1FC07A74u, rec1, 3);
    EXPECT_EQ(errors_, (std::vector<uint32_t>{0xBFC09D08u, 0xBFC09D08u}));
    // A blocking read drains the port first; a satisfied read returns the
    // count left, 0 (so the byte input above it reports -1). A non-blocking
    // read of an empty queue returns 0 at once.
    keys("hi");
    EXPECT_EQ(call_routine(0x1FC04840u, 0, kBuf, 2), 0u);
    EXPECT_EQ(cstring(kBuf).substr(0, 2), "hi");
    set_word(0x6238, word(0x6238) | 4);
    set_word(0x6238 + 8, kBuf);
    set_word(0x6238 + 12, 4);
    EXPECT_EQ(call_routine(0x1FC07A74u, 0x6238u, 1), 0u);
    EXPECT_EQ(word(0x6238 + 12), 4u);
    // Control commands.
    EXPECT_EQ(call_routine(0x1FC07CA4u, 0x6238u, 0x7401, 5), 0u);
    EXPECT_EQ(word(0xAF40) & 1u, 1u);
    EXPECT_EQ(call_routine(0x1FC07CA4u, 0x6238u, 0x7401, 0), 0u);
    EXPECT_EQ(word(0xAF40) & 1u, 0u);
    keys(std::string("x\0y", 3));
    EXPECT_EQ(call_routine(0x1FC07CA4u, 0x6238u, 0x6602, 0), 0u);
    EXPECT_EQ(port_.rx.size(), 1u);  // the drain stopped at the 0 byte
    EXPECT_EQ(call_routine(0x1FC07CA4u, 0x6238u, 0x7402, 0), 0u);
    EXPECT_EQ(word(0xAF44), 0xAF4Cu);
    EXPECT_EQ(word(0xAF48), 0xAF4Cu);
    EXPECT_EQ(call_routine(0x1FC07CA4u, 0x6238u, 0x1234, 0), 0xFFFFFFFFu);
    EXPECT_EQ(word(0x6238 + 24), 22u);
    // Open: units 0 and 1 only.
    set_word(0x6290 + 4, 2);
    EXPECT_EQ(call_routine(0x1FC079C8u, 0x6290u), 0xFFFFFFFFu);
    EXPECT_EQ(word(0x6290 + 24), 6u);
    set_word(0x6290 + 4, 1);
    EXPECT_EQ(call_routine(0x1FC079C8u, 0x6290u), 0u);
    EXPECT_EQ(word(0x6290) & 0x1000u, 0x1000u);
    EXPECT_EQ(ctx.gpr[PSX_REG_SP], 0x801FFF00u);
}

}  // namespace
}  // namespace Tamarind::test
