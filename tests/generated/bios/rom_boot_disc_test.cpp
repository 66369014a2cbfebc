// The BIOS start-up from the boot entry to the executable's first
// instruction on a synthetic ROM, with the translated string, number,
// formatted-output, file-layer, configuration and executable routines, the
// ROM's CD-ROM access layer and ISO 9660 file system behind the "cdrom"
// device, and a disc made with xorriso. The kernel's CD calls are a scripted
// drive that answers at once from the disc's sectors; the kernel's other
// services and the boot program are stand-ins.
#include "platform/process.h"
#include "rom_machine.h"
#include "runtime/disc/iso_reader.h"

namespace Tamarind::test {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kEntry = 0x80010000u, kGp = 0x80090000u, kClose = 0x80076000u;

std::vector<uint32_t>* g_progress = nullptr;
void progress_byte(uint32_t a, uint32_t v) {
    if ((a & 0x1FFFFFFFu) == 0x1F802041u && g_progress) g_progress->push_back(v);
    psx_write_byte(a, v);
}

std::string exe_image(const std::vector<uint32_t>& text) {
    std::string f(2048, '\0');
    std::memcpy(f.data(), "PS-X EXE", 8);
    const uint32_t params[4] = {kEntry, kGp, kEntry, 2048};
    std::memcpy(f.data() + 16, params, sizeof params);
    f.append(reinterpret_cast<const char*>(text.data()), text.size() * 4);
    f.resize(4096);  // the text in whole sectors, as on a disc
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
        cd_layers();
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

    // The file layer's tables and the "cdrom" device of the ROM image
    // (open, read and the directory search are the ROM's CD file system),
    // registered as the start-up does; the kernel's CD calls answered by a
    // scripted drive.
    void cd_layers() {
        call_routine(0x1FC04080u, 2);
        rom_text(0xB000, "cdrom");
        rom_text(0x96F8, "CD001");
        rom_text(0x96F4, "\\");
        rom_text(0x9700, ";1");
        for (uint32_t i = 0; i < 80; i += 4) rom_word(0xA020 + i, 0);
        const uint32_t fields[][2] = {{0, 0xBFC0B000u},  {4, 0x14},           {8, 2048},          {12, 0xBFC0B000u},
                                      {16, 0xBFC07424u}, {20, 0xBFC035B4u},   {28, kClose},       {36, 0xBFC036E0u},
                                      {52, 0xBFC038FCu}, {56, 0xBFC037F0u},   {64, 0xBFC03A30u},  {72, 0xBFC07424u}};
        for (const auto& f : fields) rom_word(0xA020 + f[0], f[1]);
        stub(kClose, [this](CPUState& c) {
            ++closes_;
            c.gpr[PSX_REG_V0] = 0;
        });
        kernel_fn(0xB0, 0x47, 0xBFC045E0u);
        ASSERT_EQ(call_routine(0x1FC030BCu), 1u);
        // The drive: a command is accepted and its completion event (the
        // handle of spec 0x20) is seen by the next test.
        kernel_stub(0xB0, 0x08, [](CPUState& c) { c.gpr[PSX_REG_V0] = 0xF1000000u | (c.gpr[PSX_REG_A1] & 0xFFFFu); });
        for (uint32_t n : {0x09u, 0x0Cu}) kernel_stub(0xB0, n, [](CPUState&) {});
        kernel_stub(0xB0, 0x0B, [this](CPUState& c) {
            c.gpr[PSX_REG_V0] = c.gpr[PSX_REG_A0] == 0xF1000020u && pending_;
            if (c.gpr[PSX_REG_V0]) pending_ = false;
        });
        for (uint32_t n : {0xA2u, 0xA3u}) kernel_stub(0xA0, n, [](CPUState&) {});
        kernel_stub(0xA0, 0x95, [](CPUState& c) { c.gpr[PSX_REG_V0] = 1; });
        kernel_stub(0xA0, 0x7C, [this](CPUState& c) {
            ram[off(c.gpr[PSX_REG_A0])] = 0x02;
            accept(c);
        });
        kernel_stub(0xA0, 0x78, [this](CPUState& c) {
            auto bin = [&](uint32_t i) { const uint8_t b = ram[off(c.gpr[PSX_REG_A0] + i)]; return (b >> 4) * 10u + (b & 15u); };
            lba_ = (bin(0) * 60 + bin(1)) * 75 + bin(2) - 150;
            accept(c);
        });
        kernel_stub(0xA0, 0x7E, [this](CPUState& c) {
            std::vector<uint8_t> sector(2048);
            for (uint32_t n = 0; n < c.gpr[PSX_REG_A0]; ++n) {
                ASSERT_TRUE(disc_.ReadSector(lba_ + n, sector.data()));
                std::memcpy(ram + off(c.gpr[PSX_REG_A1] + 2048 * n), sector.data(), 2048);
            }
            sectors_ += c.gpr[PSX_REG_A0];
            accept(c);
        });
        progress_.clear();
    }
    void accept(CPUState& c) {
        pending_ = true;
        c.gpr[PSX_REG_V0] = 1;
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
    uint32_t lba_ = 0, sectors_ = 0;
    bool pending_ = false;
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
    // Through the ROM's CD layers: the drive started and the disc mounted,
    // the files found and read by sectors.
    EXPECT_EQ(word(0x5E30), 1u) << "the path table: the root";
    EXPECT_EQ(cstring(0x5208), "\\GAME.EXE;1");
    EXPECT_GE(sectors_, 2u + 1u + 1u + 2u);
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
