// The boot entry and main start-up sequence on a synthetic ROM: the
// translated kernel installation, tables and fill run for real; the file
// layer, the boot program and the other callees not built yet are stubs.
// The run ends where the sequence starts the executable or stops fatally.
#include "bios_machine.h"

#include <string>
#include <vector>

namespace Tamarind::test {
namespace {

class Startup : public BiosMachine {
protected:
    void SetUp() override {
        BiosMachine::SetUp();
        // ROM: the vector stubs, the start-up defaults, the key text, the
        // fill's head table in the kernel.
        const uint32_t stubs[4][4] = {{0x3C1A0000u, 0x275A27ACu, 0x03400008u, 0},
                                      {0x3C080000u, 0x25082A80u, 0x01000008u, 0},
                                      {0x3C080000u, 0x25082AA0u, 0x01000008u, 0},
                                      {0x3C080000u, 0x25082AC0u, 0x01000008u, 0}};
        for (uint32_t s = 0; s < 4; ++s)
            for (uint32_t i = 0; i < 4; ++i) rom_word(0x6950 + 16 * s + 4 * i, stubs[s][i]);
        rom_word(0x95F8, 4), rom_word(0x95FC, 16), rom_word(0x9600, 0x801FFF00u);
        rom_text(0x9C1C, "cdrom:");
        rom_text(0x9C24, "SYSTEM.CNF;1");
        rom_text(0x9C34, "PSX.EXE;1");
        rom_text(0x9B4C, "BOOT");
        const uint32_t heads[4] = {0x05D0u, 0x05B8u, 0x05C0u, 0x05C8u};
        for (uint32_t i = 0; i < 4; ++i) set_kernel_word(0x5A8 + 4 * i, heads[i]);
        // Kernel functions: the C0 ones and B0 0x18 do nothing here.
        for (uint32_t n : {0x1Cu, 0x07u, 0x12u, 0x08u, 0x01u, 0x0Cu, 0x00u}) set_word(0x494C + 4 * n, 0x80070000u);
        set_word(0x49CC + 4 * 0x18, 0x80070000u);
        stub(0x80070000u, [](CPUState&) {});
        set_word(0x49CC + 4 * 0x00, 0x80070100u);  // allocate
        stub(0x80070100u, [this](CPUState& c) {
            c.gpr[PSX_REG_V0] = next_block_;
            next_block_ += (c.gpr[PSX_REG_A0] + 15u) & ~15u;
        });
        set_word(0x49CC + 4 * 0x32, 0x80070200u);  // open
        stub(0x80070200u, [this](CPUState& c) {
            opened_ = cstring(c.gpr[PSX_REG_A0]);
            c.gpr[PSX_REG_V0] = has_file_ ? 3u : 0xFFFFFFFFu;
        });
        set_word(0x49CC + 4 * 0x34, 0x80070300u);  // read
        stub(0x80070300u, [this](CPUState& c) {
            std::memcpy(ram + off(c.gpr[PSX_REG_A1]), file_.data(), file_.size());
            c.gpr[PSX_REG_V0] = static_cast<uint32_t>(file_.size());
        });
        set_word(0x49CC + 4 * 0x36, 0x80070400u);  // close
        stub(0x80070400u, [this](CPUState&) { ++closed_; });
        // ROM routines of other groups.
        for (uint32_t a : {0xBFC069F4u, 0xBFC04F64u, 0xBFC02FB8u, 0xBFC02E70u, 0xBFC07484u, 0xBFC06084u})
            stub(a, [](CPUState&) {});
        stub(0xBFC066B0u, [](CPUState& c) { c.gpr[PSX_REG_V0] = 0; });  // save context: no failure
        stub(0xBFC074DCu, [this](CPUState& c) {                          // boot program
            EXPECT_EQ(c.gpr[PSX_REG_A0], 7u);
            EXPECT_EQ(c.gpr[PSX_REG_RA], 0xBFC06EA8u);
            ++boot_program_;
        });
        stub(0xBFC06A8Cu, [this](CPUState& c) { put_cstring(c.gpr[PSX_REG_A0], cstring(c.gpr[PSX_REG_A1])); });
        stub(0xBFC06AA8u, [this](CPUState& c) {
            put_cstring(c.gpr[PSX_REG_A0], cstring(c.gpr[PSX_REG_A0]) + cstring(c.gpr[PSX_REG_A1]));
        });
        stub(0xBFC069B8u, [this](CPUState& c) {  // bounded compare
            c.gpr[PSX_REG_V0] = std::memcmp(host(c.gpr[PSX_REG_A0]), host(c.gpr[PSX_REG_A1]), c.gpr[PSX_REG_A2]) ? 1 : 0;
        });
        stub(0xBFC0699Cu, [](CPUState& c) {  // white space
            const int32_t ch = static_cast<int32_t>(c.gpr[PSX_REG_A0]);
            c.gpr[PSX_REG_V0] = ch == 32 || (ch >= 9 && ch <= 13);
        });
        stub(0xBFC06AE4u, [this](CPUState& c) {  // configuration value: the key's word gets its index + 1
            set_word(c.gpr[PSX_REG_A0], 0x100u + (c.gpr[PSX_REG_A0] - 0xAE88u) / 4u);
        });
        stub(0xBFC063E4u, [this](CPUState& c) {  // loader
            loaded_ = cstring(c.gpr[PSX_REG_A0]);
            set_word(c.gpr[PSX_REG_A1], 0x80010000u);
            c.gpr[PSX_REG_V0] = load_ok_;
        });
        stub(0xBFC06C54u, [this](CPUState& c) { end_run(c, 0); });  // start the executable
        stub(0xBFC06A10u, [this](CPUState& c) { end_run(c, c.gpr[PSX_REG_A0]); });  // fatal stop
        ctx.write_byte = [](uint32_t a, uint32_t v) {
            if ((a & 0x1FFFFFFFu) == 0x1F802041u) s_progress->push_back(v);
            psx_write_byte(a, v);
        };
        s_progress = &progress_;
    }

    void rom_word(uint32_t offset, uint32_t v) { std::memcpy(bios_rom + offset, &v, 4); }
    void rom_text(uint32_t offset, const char* text) { std::memcpy(bios_rom + offset, text, std::strlen(text) + 1); }
    const char* host(uint32_t a) {
        return (a & 0x1FFFFFFFu) >= 0x1FC00000u ? reinterpret_cast<const char*>(bios_rom + (a & 0x7FFFFu))
                                                 : reinterpret_cast<const char*>(ram + off(a));
    }
    std::string cstring(uint32_t a) { return std::string(host(a)); }
    void put_cstring(uint32_t a, const std::string& s) { std::memcpy(ram + off(a), s.c_str(), s.size() + 1); }
    // The sequence never returns: the stubs that end it come back to the
    // test's call as a return would.
    void end_run(CPUState& c, uint32_t code) {
        fatal_code_ = code;
        c.gpr[PSX_REG_SP] = entry_sp_;
        c.gpr[PSX_REG_RA] = kSentinel;
    }
    void boot() {
        entry_sp_ = ctx.gpr[PSX_REG_SP];
        Outcome o = call(0x1FC07390u, 1000000);
        ASSERT_TRUE(o.returned) << o.fatal << (o.step_limit ? " step limit" : "");
    }
    std::string text(uint32_t a) { return cstring(a); }

    static inline std::vector<uint32_t>* s_progress = nullptr;
    std::vector<uint32_t> progress_;
    std::string opened_, loaded_, file_;
    bool has_file_ = false;
    uint32_t load_ok_ = 1, fatal_code_ = 0xFFFFFFFFu, next_block_ = 0x100000u, entry_sp_ = 0;
    int closed_ = 0, boot_program_ = 0;
};

TEST_F(Startup, WithoutConfigurationFileTheDefaultsBoot) {
    set_word(0x180, 0xFFFFFFFFu);
    boot();
    EXPECT_EQ(fatal_code_, 0u);  // the executable was started
    EXPECT_EQ(progress_, (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(opened_, "cdrom:SYSTEM.CNF;1");
    EXPECT_EQ(loaded_, "cdrom:PSX.EXE;1");
    EXPECT_EQ(boot_program_, 1);
    EXPECT_EQ(word(0x180), 0u);
    EXPECT_EQ(word(0xAE88), 4u);
    EXPECT_EQ(word(0xAE8C), 16u);
    EXPECT_EQ(word(0xAE90), 0x801FFF00u);
    EXPECT_EQ(word(0x8D98 + 0x20), 0x801FFF00u);  // stack base = the configured top
    EXPECT_EQ(word(0x8D98 + 0x24), 0u);
    // The translated kernel set-up ran: tables, threads, events.
    EXPECT_EQ(word(0x104), 0x20u);
    EXPECT_EQ(word(0x114), 4u * 192u);
    EXPECT_EQ(word(0x124), 16u * 28u);
    EXPECT_EQ(ctx.cop0[PSX_COP0_SR] & 0x401u, 0u);  // interrupts off
}

TEST_F(Startup, BootLineGivesPathAndArguments) {
    struct Case {
        const char* file;
        const char* path;
        const char* args;
    } cases[] = {
        {"TCB = 4\r\nBOOT =  cdrom:\\GAME.EXE;1 one two\r\nSTACK = 1\r\n", "cdrom:\\GAME.EXE;1", "one two"},
        {"BOOT=cdrom:\\GAME.EXE;1\r\n", "cdrom:\\GAME.EXE;1", ""},
        {"BOOT\tcdrom:A\tx y\n", "", ""},  // only 0 or '=' may follow the key's spaces
        {"TCB = 4\r\nEVENT = 8\r\n", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        has_file_ = true;
        file_ = c.file;
        load_ok_ = 1;
        fatal_code_ = 0xFFFFFFFFu;
        boot();
        EXPECT_EQ(text(0xADD8), c.path);
        EXPECT_EQ(text(0x180), c.args);
        EXPECT_EQ(loaded_, c.path);
        EXPECT_EQ(closed_ > 0, true);
        EXPECT_EQ(word(0xAE88), 0x100u);  // the configured values
        EXPECT_EQ(word(0xAE90), 0x102u);
        reset_machine();
        SetUp();
    }
}

TEST_F(Startup, FailedLoadIsFatal906AndLongArgumentsStopAt1FF) {
    has_file_ = true;
    file_ = "BOOT = X " + std::string(200, 'a') + "\n";
    load_ok_ = 0;
    boot();
    EXPECT_EQ(fatal_code_, 906u);
    EXPECT_EQ(text(0xADD8), "X");
    EXPECT_EQ(text(0x180), std::string(0x7F, 'a'));
}

TEST_F(Startup, FullSizeFileEndsItsTextInTheHeaderRecord) {
    has_file_ = true;
    file_ = "BOOT = cdrom:Z\n" + std::string(2048 - 15, ' ');
    set_word(0x8D98, 0xFFFFFFFFu);
    load_ok_ = 1;
    stub(0xBFC063E4u, [this](CPUState& c) {  // the loader sees the zero first
        EXPECT_EQ(byte(0x8D98), 0u);
        c.gpr[PSX_REG_V0] = 1;
    });
    boot();
    EXPECT_EQ(text(0xADD8), "cdrom:Z");
}

}  // namespace
}  // namespace Tamarind::test
