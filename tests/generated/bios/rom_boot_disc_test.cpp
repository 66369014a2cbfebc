// The BIOS start-up from the boot entry to the executable's first
// instruction on a synthetic ROM, with the translated string, number,
// formatted-output, file-layer, configuration and executable routines, and
// a disc made with xorriso. The CD layer the file layer calls (the "cdrom"
// device's open, transfer and close) is a scripted stand-in over the disc's
// ISO9660 files; the kernel's own services, the boot program and the ROM
// start-up code are stand-ins as well.
#include "platform/process.h"
#include "rom_machine.h"
#include "runtime/disc/iso_reader.h"

namespace Tamarind::test {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kEntry = 0x80010000u, kGp = 0x80090000u, kDevTemplate = 0xC000u, kDev = 0x801D0000u;

std::vector<uint32_t>* g_progress = nullptr;
void progress_byte(uint32_t a, uint32_t v) {
    if ((a & 0x1FFFFFFFu) == 0x1F802041u && g_progress) g_progress->push_back(v);
    psx_write_byte(a, v);
}

std::string exe_image(const std::vector<uint32_t>& text) {
    std::string f(2048, '\0');
    std::memcpy(f.data(), "PS-X EXE", 8);
    const uint32_t params[4] = {kEntry, kGp, kEntry, static_cast<uint32_t>(text.size() * 4)};
    std::memcpy(f.data() + 16, params, sizeof params);
    f.append(reinterpret_cast<const char*>(text.data()), text.size() * 4);
    return f;
}

class RomBootDisc : public RomMachine {
protected:
    void SetUp() override {
        RomMachine::SetUp();
        g_progress = &progress_;
        ctx.write_byte = progress_byte;
        synthetic_rom();
        kernel_services();
        cdrom_device();
    }
    void TearDown() override {
        g_progress = nullptr;
        RomMachine::TearDown();
    }

    void synthetic_rom() {
        // The kernel-call and exception vector stubs the installation copies.
        const uint32_t stubs[4][4] = {{0x3C1A0000u, 0x275A27ACu, 0x03400008u, 0},
                                      {0x3C080000u, 0x25082A80u, 0x01000008u, 0},
                                      {0x3C080000u, 0x25082AA0u, 0x01000008u, 0},
                                      {0x3C080000u, 0x25082AC0u, 0x01000008u, 0}};
        for (uint32_t s = 0; s < 4; ++s)
            for (uint32_t i = 0; i < 4; ++i) rom_word(0x6950 + 16 * s + 4 * i, stubs[s][i]);
        const uint32_t heads[4] = {0x05D0u, 0x05B8u, 0x05C0u, 0x05C8u};
        for (uint32_t i = 0; i < 4; ++i) set_kernel_word(0x5A8 + 4 * i, heads[i]);
        rom_word(0x95F8, 4), rom_word(0x95FC, 16), rom_word(0x9600, 0x801FFF00u);
        rom_text(0x9C1C, "cdrom:");
        rom_text(0x9C24, "SYSTEM.CNF;1");
        rom_text(0x9C34, "PSX.EXE;1");
        rom_text(0x9B38, "TCB");
        rom_text(0x9B3C, "EVENT");
        rom_text(0x9B44, "STACK");
        rom_text(0x9B4C, "BOOT");
        // Two of the start-up's messages with a minimal conversion table.
        rom_text(0x9B54, "path %s\n");
        rom_text(0x9B60, "args %s\n");
        rom_text(0x9E00, "0123456789abcdef");
        for (uint32_t i = 0; i < 52; ++i) bios_rom[0x1E278 + i] = ' ';
        rom_word(0x1E244, 0xBFC08C9Cu);
        rom_word(0x1E248, 0xBFC08FD4u);
        const uint32_t entries[2][6] = {{'x', 16, 0xBFC09E00u, 0, 0, 0}, {'s', 0, 0, 0, 0, 1}};
        for (uint32_t n = 0; n < 22; ++n)
            for (uint32_t f = 0; f < 6; ++f)
                rom_word(0x1E2B0 + 24 * n + 4 * f, n < 2 ? entries[n][f] : (f ? 0 : 0xFFFF0000u));
    }

    void kernel_services() {
        for (uint32_t n : {0x1Cu, 0x07u, 0x12u, 0x08u, 0x01u, 0x0Cu, 0x00u}) kernel_stub(0xC0, n, [](CPUState&) {});
        kernel_stub(0xB0, 0x18, [](CPUState&) {});
        kernel_stub(0xB0, 0x00, [this](CPUState& c) {  // allocate
            c.gpr[PSX_REG_V0] = next_block_;
            next_block_ += (c.gpr[PSX_REG_A0] + 15u) & ~15u;
        });
        kernel_stub(0xB0, 0x3D, [this](CPUState& c) { console_.push_back(static_cast<char>(c.gpr[PSX_REG_A0])); });
        kernel_fn(0xB0, 0x32, 0xBFC046C0u);  // the ROM file layer
        kernel_fn(0xB0, 0x34, 0xBFC04840u);
        kernel_fn(0xB0, 0x36, 0xBFC04AA8u);
        kernel_fn(0xA0, 0x17, 0xBFC05A44u);
        kernel_fn(0xA0, 0x2A, 0xBFC085D8u);
        for (uint32_t n : {0x3Fu, 0x44u}) kernel_stub(0xA0, n, [](CPUState&) {});
        kernel_stub(0xA0, 0xA1, [](CPUState& c) {
            static char text[32];
            std::snprintf(text, sizeof text, "fatal stop %u", c.gpr[PSX_REG_A1]);
            psx_fatal_halt(text);
        });
        for (uint32_t a : {0xBFC02FB8u, 0xBFC02E70u}) stub(a, [](CPUState&) {});
        stub(0x80030000u, [this](CPUState& c) {  // the boot program
            ++boot_program_;
            EXPECT_EQ(c.gpr[PSX_REG_A0], 7u);
            c.gpr[PSX_REG_V0] = 0;
        });
        stub(kEntry, [this](CPUState& c) {  // the executable's first instruction
            at_entry_ = {c.gpr[PSX_REG_A0], c.gpr[PSX_REG_A1], c.gpr[PSX_REG_GP], c.gpr[PSX_REG_SP],
                         c.gpr[PSX_REG_FP], c.gpr[PSX_REG_RA], c.cop0[PSX_COP0_SR] & 1u};
            psx_fatal_halt("executable entry");
        });
    }

    // The file layer's tables, and the "cdrom" device whose callbacks read
    // the disc's files.
    void cdrom_device() {
        call_routine(0x1FC04080u, 2);
        put(kDevTemplate + 0x100, "cdrom");
        std::memset(ram + kDevTemplate, 0, 80);
        set_word(kDevTemplate, kDevTemplate + 0x100);
        for (uint32_t slot : {16u, 20u, 24u, 28u}) set_word(kDevTemplate + slot, kDev + slot);
        stub(kDev + 16, [](CPUState&) {});
        stub(kDev + 20, [this](CPUState& c) {  // open: the path after "cdrom:"
            std::string name = cstring(c.gpr[PSX_REG_A1], 64);
            if (!name.empty() && name[0] == '\\') name.erase(0, 1);
            if (const size_t semi = name.find(';'); semi != std::string::npos) name.erase(semi);
            PS1::ISOFileEntry e;
            if (!disc_.FindFile(name, e)) {
                set_word(c.gpr[PSX_REG_A0] + 24, 2);
                c.gpr[PSX_REG_V0] = 1;
                return;
            }
            files_.push_back(e);
            set_word(c.gpr[PSX_REG_A0] + 32, static_cast<uint32_t>(files_.size() - 1));
            c.gpr[PSX_REG_V0] = 0;
        });
        stub(kDev + 24, [this](CPUState& c) {  // transfer: reads only
            const uint32_t rec = c.gpr[PSX_REG_A0];
            EXPECT_EQ(c.gpr[PSX_REG_A1], 1u);
            std::vector<uint8_t> data(word(rec + 12));
            const uint64_t n = disc_.ReadFile(files_.at(word(rec + 32)), word(rec + 16), data.data(), data.size());
            for (uint64_t i = 0; i < n; ++i) ram[off(word(rec + 8) + static_cast<uint32_t>(i))] = data[i];
            c.gpr[PSX_REG_V0] = static_cast<uint32_t>(n);
        });
        stub(kDev + 28, [this](CPUState& c) {
            ++closes_;
            c.gpr[PSX_REG_V0] = 0;
        });
        ASSERT_EQ(call_routine(0x1FC045E0u, kDevTemplate), 1u);
        progress_.clear();
    }

    void make_disc(const std::string& system_cnf, const std::vector<uint32_t>& text) {
        const fs::path tree = dir_.path() / "tree";
        fs::create_directories(tree);
        if (!system_cnf.empty()) write_file(tree / "SYSTEM.CNF", system_cnf);
        write_file(tree / "GAME.EXE", exe_image(text));
        write_file(tree / "PSX.EXE", exe_image({0x11111111u}));
        const fs::path iso = dir_.path() / "boot.iso";
        const auto made = platform::run_process({"xorriso", "-as", "mkisofs", "-o", iso.string(), tree.string()});
        ASSERT_TRUE(made.succeeded()) << made.err;
        ASSERT_TRUE(disc_.Open(iso.string())) << disc_.LastError();
    }

    Outcome boot() { return call(0x1FC07390u, 2000000); }

    PS1::ISOReader disc_;
    std::vector<PS1::ISOFileEntry> files_;
    std::vector<uint32_t> progress_, at_entry_;
    std::string console_;
    uint32_t next_block_ = 0x100000u;
    int boot_program_ = 0, closes_ = 0;
};

TEST_F(RomBootDisc, BootLineArgumentsProgressAndTheExecutableEntry) {
    const std::vector<uint32_t> text = {0x3C1C8009u, 0x27BDFFE0u, 0x0C004000u, 0x00000000u};
    make_disc("BOOT = cdrom:\\GAME.EXE;1 arg1 arg2\r\nTCB = 4\r\nEVENT = 10\r\nSTACK = 801FFF00\r\n", text);
    const Outcome o = boot();
    ASSERT_EQ(o.fatal, "executable entry");
    EXPECT_EQ(progress_, (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(boot_program_, 1);
    EXPECT_EQ(cstring(0xADD8), "cdrom:\\GAME.EXE;1");
    EXPECT_EQ(cstring(0x180), "arg1 arg2");
    EXPECT_EQ(word(0xAE88), 4u);
    EXPECT_EQ(word(0xAE8C), 0x10u);
    EXPECT_EQ(word(0xAE90), 0x801FFF00u);
    // The executable's text at its load address, the record from its header.
    for (uint32_t i = 0; i < text.size(); ++i) EXPECT_EQ(word(kEntry + 4 * i), text[i]);
    EXPECT_EQ(word(0x8D98), kEntry);
    EXPECT_EQ(word(0x8D98 + 32), 0x801FFF00u);
    // a0 = 1, a1 = 0, gp from the header, sp = fp = the stack top, the return
    // into the run routine, interrupts off.
    EXPECT_EQ(at_entry_, (std::vector<uint32_t>{1, 0, kGp, 0x801FFF00u, 0x801FFF00u, 0xBFC06694u, 0}));
    EXPECT_EQ(console_, "path cdrom:\\GAME.EXE;1\nargs arg1 arg2\n");
    EXPECT_EQ(closes_, 2);  // the configuration file and the executable
    for (uint32_t fd = 0; fd < 16; ++fd) EXPECT_EQ(word(0x6238 + 44 * fd), 0u) << fd;
}

TEST_F(RomBootDisc, WithoutAConfigurationFileTheDefaultExecutableStarts) {
    make_disc("", {0x33333333u});
    ASSERT_EQ(boot().fatal, "executable entry");
    EXPECT_EQ(cstring(0xADD8), "cdrom:PSX.EXE;1");
    EXPECT_EQ(word(0x180), 0u);
    EXPECT_EQ(word(kEntry), 0x11111111u);
    EXPECT_EQ(word(0xAE88), 4u);  // the ROM's defaults
    EXPECT_EQ(word(0xAE90), 0x801FFF00u);
    EXPECT_EQ(progress_, (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST_F(RomBootDisc, WithoutABootLineTheStartUpStopsWith906) {
    make_disc("TCB = 2\r\n", {0x22222222u});
    const Outcome o = boot();
    // The boot path is empty: the loader cannot open it and the start-up
    // stops with 906.
    EXPECT_EQ(o.fatal, "fatal stop 906");
    EXPECT_EQ(cstring(0xADD8), "");
    EXPECT_EQ(progress_.back(), 0x0Fu);
}

}  // namespace
}  // namespace Tamarind::test
