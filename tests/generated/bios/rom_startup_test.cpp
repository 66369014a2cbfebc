// The boot entry and main start-up sequence on a synthetic ROM: the
// translated kernel installation, tables and fill run for real; the file
// layer, the boot program and the other callees not built yet are stubs.
// The run ends where the sequence starts the executable or stops fatally.
#include "bios_machine.h"

extern "C" void Zovirarodu_func_1FC06C7C(CPUState* ctx);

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

// Every resume point of the main sequence continues the step that follows
// it: entered through its dispatch row with the registers of a sequence in
// the middle of its boot line (s2 at a line "A", s0 at the boot path, no
// failure from any callee), it makes the call that step makes next.
TEST_F(Startup, EveryResumePointGoesOnWithItsStep) {
    struct Row {
        uint32_t resume, target, ra;
    } rows[] = {
        {0xBFC06CC4u, 0xBFC05E10u, 0xBFC06CD0u}, {0xBFC06CD0u, 0xBFC05E54u, 0xBFC06CDCu},
        {0xBFC06CDCu, 0xBFC05B24u, 0xBFC06CE4u}, {0xBFC06CE4u, 0x000000C0u, 0xBFC06CF4u},
        {0xBFC06CF4u, 0x000000C0u, 0xBFC06CFCu}, {0xBFC06CFCu, 0x000000B0u, 0xBFC06D0Cu},
        {0xBFC06D0Cu, 0xBFC069F4u, 0xBFC06D18u}, {0xBFC06D18u, 0x000000C0u, 0xBFC06D30u},
        {0xBFC06D30u, 0xBFC085D8u, 0xBFC06D50u}, {0xBFC06D50u, 0xBFC086C4u, 0xBFC06D60u},
        {0xBFC06D60u, 0xBFC04F64u, 0xBFC06DD8u}, {0xBFC06D78u, 0xBFC04F64u, 0xBFC06DD8u},
        {0xBFC06D8Cu, 0xBFC04F64u, 0xBFC06DD8u}, {0xBFC06D90u, 0xBFC04F64u, 0xBFC06DD8u},
        {0xBFC06DB4u, 0xBFC04F64u, 0xBFC06DD8u}, {0xBFC06DBCu, 0xBFC04F64u, 0xBFC06DD8u},
        {0xBFC06DC8u, 0xBFC04F64u, 0xBFC06DD8u}, {0xBFC06DD8u, 0xBFC069F4u, 0xBFC06DECu},
        {0xBFC06DECu, 0xBFC04F64u, 0xBFC06E1Cu}, {0xBFC06E1Cu, 0x000000C0u, 0xBFC06E34u},
        {0xBFC06E34u, 0xBFC06A38u, 0xBFC06E3Cu}, {0xBFC06E3Cu, 0x000000C0u, 0xBFC06E48u},
        {0xBFC06E48u, 0x000000C0u, 0xBFC06E54u}, {0xBFC06E54u, 0xBFC05578u, 0xBFC06E60u},
        {0xBFC06E60u, 0xBFC06728u, 0xBFC06E6Cu}, {0xBFC06E6Cu, 0x000000C0u, 0xBFC06E78u},
        {0xBFC06E78u, 0xBFC069F4u, 0xBFC06E84u}, {0xBFC06E84u, 0xBFC066B0u, 0xBFC06E8Cu},
        {0xBFC06E8Cu, 0xBFC074DCu, 0xBFC06EA8u}, {0xBFC06E94u, 0xBFC074DCu, 0xBFC06EA8u},
        {0xBFC06EA8u, 0xBFC02FB8u, 0xBFC06EBCu}, {0xBFC06EBCu, 0xBFC066B0u, 0xBFC06EC8u},
        {0xBFC06EC8u, 0xBFC07484u, 0xBFC06F0Cu}, {0xBFC06ED0u, 0xBFC06A10u, 0xBFC06ED8u},
        {0xBFC06ED8u, 0xBFC07484u, 0xBFC06F0Cu}, {0xBFC06F0Cu, 0xBFC04F64u, 0xBFC06F14u},
        {0xBFC06F14u, 0xBFC066B0u, 0xBFC06F20u}, {0xBFC06F20u, 0xBFC066B0u, 0xBFC06F4Cu},
        {0xBFC06F2Cu, 0xBFC06A10u, 0xBFC06F34u}, {0xBFC06F34u, 0xBFC066B0u, 0xBFC06F4Cu},
        {0xBFC06F4Cu, 0x000000B0u, 0xBFC06F68u}, {0xBFC06F54u, 0x000000B0u, 0xBFC06F68u},
        {0xBFC06F68u, 0xBFC04F64u, 0xBFC06FCCu}, {0xBFC06F70u, 0xBFC066B0u, 0xBFC06F7Cu},
        {0xBFC06F7Cu, 0xBFC06A8Cu, 0xBFC06FC0u}, {0xBFC06F84u, 0xBFC06A8Cu, 0xBFC06FC0u},
        {0xBFC06F88u, 0xBFC06A8Cu, 0xBFC06FC0u}, {0xBFC06FC0u, 0xBFC066B0u, 0xBFC0727Cu},
        {0xBFC06FC4u, 0xBFC04F64u, 0xBFC06FCCu}, {0xBFC06FCCu, 0xBFC066B0u, 0xBFC06FD4u},
        {0xBFC06FD4u, 0x000000B0u, 0xBFC06FF8u}, {0xBFC06FE0u, 0x000000B0u, 0xBFC06FF8u},
        {0xBFC06FF8u, 0xBFC06A8Cu, 0xBFC06FC0u}, {0xBFC07000u, 0x000000B0u, 0xBFC0700Cu},
        {0xBFC0700Cu, 0xBFC066B0u, 0xBFC0701Cu}, {0xBFC0701Cu, 0xBFC086C4u, 0xBFC07038u},
        {0xBFC0702Cu, 0xBFC086C4u, 0xBFC07038u}, {0xBFC07038u, 0xBFC06AE4u, 0xBFC07044u},
        {0xBFC07044u, 0xBFC06AE4u, 0xBFC0704Cu}, {0xBFC0704Cu, 0xBFC06AE4u, 0xBFC07060u},
        {0xBFC07060u, 0xBFC069B8u, 0xBFC070BCu}, {0xBFC0706Cu, 0xBFC069B8u, 0xBFC070BCu},
        {0xBFC07074u, 0xBFC069B8u, 0xBFC070BCu}, {0xBFC070A0u, 0xBFC069B8u, 0xBFC070BCu},
        {0xBFC070B4u, 0xBFC069B8u, 0xBFC070BCu}, {0xBFC070BCu, 0xBFC0699Cu, 0xBFC07170u},
        {0xBFC070E0u, 0xBFC0699Cu, 0xBFC07170u}, {0xBFC070F4u, 0xBFC0699Cu, 0xBFC0712Cu},
        {0xBFC07110u, 0xBFC0699Cu, 0xBFC0712Cu}, {0xBFC07124u, 0xBFC0699Cu, 0xBFC0712Cu},
        {0xBFC0712Cu, 0xBFC04F64u, 0xBFC07260u}, {0xBFC07140u, 0xBFC04F64u, 0xBFC07260u},
        {0xBFC0714Cu, 0xBFC0699Cu, 0xBFC07170u}, {0xBFC07154u, 0xBFC0699Cu, 0xBFC07170u},
        {0xBFC07164u, 0xBFC0699Cu, 0xBFC07170u}, {0xBFC07170u, 0xBFC04F64u, 0xBFC07260u},
        {0xBFC07178u, 0xBFC04F64u, 0xBFC07260u}, {0xBFC07194u, 0xBFC04F64u, 0xBFC07260u},
        {0xBFC0719Cu, 0xBFC04F64u, 0xBFC07260u}, {0xBFC071B4u, 0xBFC04F64u, 0xBFC07260u},
        {0xBFC071C0u, 0xBFC04F64u, 0xBFC07260u}, {0xBFC071C8u, 0xBFC04F64u, 0xBFC07260u},
        {0xBFC071DCu, 0xBFC04F64u, 0xBFC07260u}, {0xBFC071F8u, 0xBFC04F64u, 0xBFC07260u},
        {0xBFC0720Cu, 0xBFC04F64u, 0xBFC07260u}, {0xBFC07220u, 0xBFC04F64u, 0xBFC07260u},
        {0xBFC07238u, 0xBFC04F64u, 0xBFC07260u}, {0xBFC07240u, 0xBFC04F64u, 0xBFC07260u},
        {0xBFC07248u, 0xBFC04F64u, 0xBFC07260u}, {0xBFC07250u, 0xBFC04F64u, 0xBFC07260u},
        {0xBFC07260u, 0xBFC04F64u, 0xBFC0726Cu}, {0xBFC0726Cu, 0xBFC066B0u, 0xBFC0727Cu},
        {0xBFC0727Cu, 0xBFC04F64u, 0xBFC0728Cu}, {0xBFC07284u, 0xBFC04F64u, 0xBFC0728Cu},
        {0xBFC0728Cu, 0x000000C0u, 0xBFC07294u}, {0xBFC07294u, 0xBFC06A38u, 0xBFC0729Cu},
        {0xBFC0729Cu, 0x000000C0u, 0xBFC072A4u}, {0xBFC072A4u, 0x000000C0u, 0xBFC072ACu},
        {0xBFC072ACu, 0xBFC05578u, 0xBFC072B8u}, {0xBFC072B8u, 0xBFC06728u, 0xBFC072C0u},
        {0xBFC072C0u, 0x000000C0u, 0xBFC072C8u}, {0xBFC072C8u, 0xBFC02E70u, 0xBFC072D8u},
        {0xBFC072D8u, 0xBFC04F64u, 0xBFC072E0u}, {0xBFC072E0u, 0xBFC066B0u, 0xBFC072E8u},
        {0xBFC072E8u, 0x00000540u, 0xBFC072F8u}, {0xBFC072F0u, 0x00000540u, 0xBFC072F8u},
        {0xBFC072F8u, 0xBFC063E4u, 0xBFC07300u}, {0xBFC07300u, 0xBFC06A10u, 0xBFC07390u},
        {0xBFC0730Cu, 0xBFC04F64u, 0xBFC07314u}, {0xBFC07314u, 0xBFC04F64u, 0xBFC0732Cu},
        {0xBFC0732Cu, 0xBFC04F64u, 0xBFC0733Cu}, {0xBFC0733Cu, 0xBFC066B0u, 0xBFC07344u},
        {0xBFC07344u, 0xBFC06C54u, 0xBFC07370u}, {0xBFC07354u, 0xBFC06C54u, 0xBFC07370u},
        {0xBFC07370u, 0xBFC04F64u, 0xBFC0737Cu}, {0xBFC0737Cu, 0xBFC06A10u, 0xBFC07390u},
        {0xBFC07384u, 0xBFC06A10u, 0xBFC07390u},
    };
    auto row_fn = [](uint32_t key) -> void (*)(CPUState*) {
        const PsxBiosTables& t = Zovirarodu_psx_bios_tables;
        for (uint32_t i = 0; i < t.dispatch_count; ++i)
            if (t.dispatch[i].key == key) return t.dispatch[i].fn;
        return nullptr;
    };
    const uint32_t frame = 0x801FFE00u;
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << std::hex << row.resume);
        put_cstring(0x8598, "A\n");
        void (*entry)(CPUState*) = row_fn(row.resume & 0x1FFFFFFFu);
        ASSERT_NE(entry, nullptr);
        for (uint32_t& g : ctx.gpr) g = 0;
        ctx.gpr[PSX_REG_SP] = frame;
        ctx.gpr[PSX_REG_S0] = 0xADD8u;
        // s1: the C0 vector, or in the boot line the byte looked at.
        ctx.gpr[PSX_REG_S1] = row.resume >= 0xBFC0706Cu && row.resume < 0xBFC07250u ? 0x41u : 0xC0u;
        ctx.gpr[PSX_REG_S2] = 0x8598u;
        ctx.gpr[8] = 0x41u;  // t0, t1: the byte and the note bounds
        ctx.gpr[9] = 0x41u;
        ctx.gpr[10] = frame + 24u;  // t2: the note's text
        set_word(frame + 112, 0x801FFF10u);
        set_word(frame + 116, 0x801FFF60u);
        set_word(frame + 88, 3);
        ctx.pc = 0;
        g_psx_last_fn_entry = 0x1FC06990u;  // a resume is no start of the routine
        run_native(entry);
        EXPECT_EQ(g_psx_last_fn_entry, 0x1FC06990u);
        EXPECT_EQ(ctx.pc & 0x1FFFFFFFu, row.target & 0x1FFFFFFFu);
        EXPECT_EQ(ctx.gpr[PSX_REG_RA], row.ra);
    }
}

// Blocks only the ladder reaches: resumed after the jump over the empty
// identification note, the sequence shows at most 16 bytes of it as
// hexadecimal after the copied identifier, and the stops in line after the
// boot program stop with their own codes.
TEST_F(Startup, BlocksOnlyTheLadderOrAFailureReaches) {
    const uint32_t frame = 0x801FFE00u;
    for (uint32_t i = 0; i < 20; ++i) ram[off(0x80010000u) + i] = static_cast<uint8_t>(0xA0 + i);
    ctx.gpr[PSX_REG_SP] = frame;
    ctx.gpr[8] = 0x80010000u;  // t0: the note
    ctx.gpr[10] = frame + 24u;
    ctx.pc = 0xBFC06D78u;
    run_native(Zovirarodu_func_1FC06C7C);
    EXPECT_EQ(ctx.pc, 0xBFC04F64u);
    EXPECT_EQ(cstring(frame + 24), "a0a1a2a3a4a5a6a7a8a9aaabacadaeaf");
    EXPECT_EQ(ctx.gpr[PSX_REG_A1], frame + 16);
    for (const auto& [resume, code] : {std::pair{0xBFC06ED0u, 921u}, std::pair{0xBFC06F2Cu, 902u}}) {
        ctx.pc = resume;
        run_native(Zovirarodu_func_1FC06C7C);
        EXPECT_EQ(ctx.pc, 0xBFC06A10u);
        EXPECT_EQ(ctx.gpr[PSX_REG_A0], code);
    }
}

}  // namespace
}  // namespace Tamarind::test
