// The boot executable and SYSTEM.CNF from discs made at test time, and the
// native boot's refusals, each shown by a damaged executable or SYSTEM.CNF.
#include "runtime/boot/native_machine.h"

#include <cstring>
#include <functional>

#include "runtime/core/ram_size.h"

namespace Tamarind::test {
namespace {

void put32(std::vector<uint8_t>& v, size_t at, uint32_t value) { std::memcpy(&v[at], &value, 4); }
std::vector<uint8_t> bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// A disc of its own in a fresh folder of the process.
fs::path disc_of(const std::map<std::string, std::vector<uint8_t>>& files) {
    static int n = 0;
    const fs::path dir = native_boot_scratch() / ("case" + std::to_string(++n));
    fs::create_directories(dir);
    return make_boot_disc(dir, files);
}

// The hello program's executable with its header changed.
std::vector<uint8_t> exe_with(const std::function<void(std::vector<uint8_t>&)>& change) {
    std::vector<uint8_t> exe = native_boot_disc("hello").exe;
    if (change) change(exe);
    return exe;
}

struct BootImage {
    uint8_t* buffer = nullptr;
    uint32_t size = 0;
    std::string name;
    std::optional<PsxDiscBootHeader> header;
    std::optional<PsxDiscSystemConfig> config;
    ~BootImage() { std::free(buffer); }
};

void read(BootImage& r, const fs::path& disc, const std::string& hint = "", bool with_config = true) {
    r.buffer = psx_read_disc_boot_image(hint, disc.string(), r.size, r.name, &r.header,
                                        with_config ? &r.config : nullptr);
}

TEST(DiscBootImage, UsualSystemCnfGivesTheExecutableAndHexValues) {
    const NativeBootDisc& disc = native_boot_disc("hello");
    BootImage r;
    read(r, disc.cue);
    ASSERT_NE(r.buffer, nullptr);
    EXPECT_EQ(r.name, disc.exe_name);
    EXPECT_EQ(r.size, disc.exe.size() - 2048);
    EXPECT_EQ(std::memcmp(r.buffer, disc.exe.data() + 2048, r.size), 0);
    ASSERT_TRUE(r.header.has_value());
    EXPECT_EQ(r.header->entry_pc, disc.program.entry);
    EXPECT_EQ(r.header->load_address, 0x80010000u);
    EXPECT_EQ(r.header->stack_base, 0x801FFF00u);
    ASSERT_TRUE(r.config.has_value());
    EXPECT_EQ(r.config->tcb_count, 4u);
    EXPECT_EQ(r.config->event_count, 16u);  // "10" is hexadecimal
    EXPECT_EQ(r.config->stack_top, 0x801FFF00u);
}

TEST(DiscBootImage, ChoosingTheBootFile) {
    const std::vector<uint8_t> exe = exe_with(nullptr);
    struct Case {
        const char* what;
        std::map<std::string, std::vector<uint8_t>> files;
        std::string hint;
        bool with_config;
        const char* chosen;  // null: nothing
    } cases[] = {
        {"a directory in BOOT falls back to the root file",
         {{"SYSTEM.CNF", bytes("BOOT=CDROM:\\DIR\\GAME.EXE;1\r\n")}, {"GAME.EXE", exe}}, "", true, "GAME.EXE"},
        {"the directory when it holds the file",
         {{"SYSTEM.CNF", bytes("BOOT=cdrom:/DIR/GAME.EXE\r\n")}, {"DIR/GAME.EXE", exe}}, "", true, "DIR/GAME.EXE"},
        {"no SYSTEM.CNF: PSX.EXE with the configuration", {{"PSX.EXE", exe}}, "", true, "PSX.EXE"},
        {"no SYSTEM.CNF: nothing without it", {{"PSX.EXE", exe}}, "", false, nullptr},
        {"a named file that is missing: no PSX.EXE",
         {{"SYSTEM.CNF", bytes("BOOT = cdrom:\\NONE.EXE;1\r\n")}, {"PSX.EXE", exe}}, "", true, nullptr},
        {"the hint's leaf is found in the root first",
         {{"SLUS_999.99", exe}, {"GAME/SLUS_999.99", exe}}, "game/SLUS_999.99", false, "SLUS_999.99"},
        {"the hint's folder when the root lacks it", {{"GAME/SLUS_999.99", exe}}, "game/SLUS_999.99", false,
         "game/SLUS_999.99"},
        {"a BOOT line beyond the first 2047 bytes is not seen",
         {{"SYSTEM.CNF", bytes(std::string(2040, ' ') + "\r\nBOOT=cdrom:\\GAME.EXE;1\r\n")}, {"GAME.EXE", exe}},
         "", true, nullptr},
        {"a file of one sector is no executable",
         {{"SYSTEM.CNF", bytes("BOOT=cdrom:\\GAME.EXE;1\r\n")}, {"GAME.EXE", std::vector<uint8_t>(exe.begin(), exe.begin() + 2048)}},
         "", true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BootImage r;
        read(r, disc_of(c.files), c.hint, c.with_config);
        if (!c.chosen) {
            EXPECT_EQ(r.buffer, nullptr);
            EXPECT_EQ(r.name, "");
            continue;
        }
        ASSERT_NE(r.buffer, nullptr);
        EXPECT_EQ(r.name, c.chosen);
        EXPECT_TRUE(r.header.has_value());
    }
    BootImage none;
    read(none, "");
    EXPECT_EQ(none.buffer, nullptr);
    read(none, native_boot_scratch() / "missing.cue");
    EXPECT_EQ(none.buffer, nullptr);
}

// A boot file larger than the RAM it could be loaded into is read only as far
// as the 8 MiB window: the disc's size word decides nothing about memory.
TEST(DiscBootImage, ABootFileLargerThanRamIsReadOnlyAsFarAsTheWindow) {
    std::vector<uint8_t> exe = exe_with(nullptr);
    const size_t text = exe.size() - 2048;
    exe.resize(2048 + 0x800000 + 0x1000, 0x5A);
    BootImage r;
    read(r, disc_of({{"SYSTEM.CNF", bytes("BOOT=cdrom:\\BIG.EXE;1\r\n")}, {"BIG.EXE", exe}}));
    ASSERT_NE(r.buffer, nullptr);
    EXPECT_EQ(r.name, "BIG.EXE");
    EXPECT_EQ(r.size, 0x800000u);
    EXPECT_EQ(std::memcmp(r.buffer, exe.data() + 2048, text), 0);
    EXPECT_EQ(r.buffer[r.size - 1], 0x5A);
}

TEST(DiscBootImage, HeaderChecksLeaveTheBytesButNoHeader) {
    const struct {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
    } cases[] = {
        {"magic", [](auto& e) { e[0] = 'Q'; }},
        {"text below 4 bytes", [](auto& e) { put32(e, 0x1C, 2); }},
        {"text beyond the file", [](auto& e) { put32(e, 0x1C, uint32_t(e.size())); }},
        {"load outside RAM", [](auto& e) { put32(e, 0x18, 0x1F800000u); }},
        {"load and text past the window", [](auto& e) { put32(e, 0x18, 0x807FFF00u); }},
        {"entry in KSEG2", [](auto& e) { put32(e, 0x10, 0xC0010000u); }},
        {"entry not aligned", [](auto& e) { put32(e, 0x10, 0x80010002u); }},
        {"entry outside the text", [](auto& e) { put32(e, 0x10, 0x80008000u); }},
        {"BSS past the window", [](auto& e) { put32(e, 0x28, 0x807FFFF0u); }},
        {"stack past the window", [](auto& e) { put32(e, 0x30, 0x807FFFF0u), put32(e, 0x34, 0x100); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> exe = exe_with(c.damage);
        BootImage r;
        read(r, disc_of({{"SYSTEM.CNF", bytes(system_cnf("GAME.EXE"))}, {"GAME.EXE", exe}}));
        ASSERT_NE(r.buffer, nullptr);
        EXPECT_FALSE(r.header.has_value());
        EXPECT_TRUE(r.config.has_value());
    }
}

TEST(DiscBootImage, SystemCnfValues) {
    const struct {
        const char* text;
        bool engaged;
        uint32_t tcb, event, stack;
    } cases[] = {
        {"TCB = 0x8\r\n", true, 8, 16, 0x801FFF00u},
        {"EVENT=1G\n", false, 0, 0, 0},
        {"STACK=\n", false, 0, 0, 0},
        {"STACK = 801FFFF0 ; top\n", true, 4, 16, 0x801FFFF0u},
        {"TCB=5\nTCB=9\n", true, 5, 16, 0x801FFF00u},
        {" tcb\t= 6 \nBOOT = cdrom:\\X;1\nOTHER=zz\n", true, 6, 16, 0x801FFF00u},
        {"EVENT=0x\n", false, 0, 0, 0},
        {"EVENT=-1\n", false, 0, 0, 0},
        {"EVENT=100000000\n", false, 0, 0, 0},
        {"EVENT=FFFFFFFF\n", true, 4, 0xFFFFFFFFu, 0x801FFF00u},
        {"", true, 4, 16, 0x801FFF00u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto cfg = psx_parse_system_cnf(c.text);
        ASSERT_EQ(cfg.has_value(), c.engaged);
        if (!c.engaged) continue;
        EXPECT_EQ(cfg->tcb_count, c.tcb);
        EXPECT_EQ(cfg->event_count, c.event);
        EXPECT_EQ(cfg->stack_top, c.stack);
    }
}

class NativeBootRefusal : public NativeMachine {};

TEST_F(NativeBootRefusal, DamagedDiscsAreRefusedBeforeAnythingIsWritten) {
    const std::string kUnreadable = "cannot read a valid disc boot executable and SYSTEM.CNF";
    const std::string kTables = "SYSTEM.CNF kernel tables do not fit in native kernel RAM";
    const std::string kPlacement = "disc executable or initial stack lies outside contiguous game RAM";
    const struct {
        const char* what;
        std::string cnf;
        std::function<void(std::vector<uint8_t>&)> damage;
        std::string message;  // empty: the boot is accepted
    } cases[] = {
        {"the named executable is missing", "BOOT=cdrom:\\NONE.EXE;1\r\n", nullptr, kUnreadable},
        {"the header fails its checks", system_cnf("GAME.EXE"), [](auto& e) { put32(e, 0x10, 0x80008000u); },
         kUnreadable},
        {"a SYSTEM.CNF value is malformed", system_cnf("GAME.EXE", "4", "1G"), nullptr, kUnreadable},
        {"no thread blocks", system_cnf("GAME.EXE", "0"), nullptr, kTables},
        {"four event blocks", system_cnf("GAME.EXE", "4", "4"), nullptr, kTables},
        {"five event blocks", system_cnf("GAME.EXE", "4", "5"), nullptr, ""},
        {"tables of 7972 bytes", system_cnf("GAME.EXE", "20", "40"), nullptr, ""},
        {"tables of 8164 bytes", system_cnf("GAME.EXE", "28", "10"), nullptr, ""},
        {"tables of 8548 bytes", system_cnf("GAME.EXE", "2A", "10"), nullptr, kTables},
        // 192 x 0xFFFFFFFF + 28 x 16 + 36 is 292 in 32 bits.
        {"thread blocks past 32 bits", system_cnf("GAME.EXE", "FFFFFFFF", "10"), nullptr, kTables},
        {"event blocks past 32 bits", system_cnf("GAME.EXE", "4", "FFFFFFFF"), nullptr, kTables},
        {"text in the kernel area", system_cnf("GAME.EXE"),
         [](auto& e) { put32(e, 0x18, 0x80008000u), put32(e, 0x10, 0x80008000u); }, kPlacement},
        {"text not word-aligned", system_cnf("GAME.EXE"),
         [](auto& e) { put32(e, 0x18, 0x80010002u), put32(e, 0x10, 0x80010004u); }, kPlacement},
        {"BSS in the kernel area", system_cnf("GAME.EXE"),
         [](auto& e) { put32(e, 0x28, 0x80000100u), put32(e, 0x2C, 0x10); }, kPlacement},
        {"BSS past 2 MiB", system_cnf("GAME.EXE"),
         [](auto& e) { put32(e, 0x28, 0x801FFFF0u), put32(e, 0x2C, 0x20); }, kPlacement},
        {"stack not aligned", system_cnf("GAME.EXE", "4", "10", "801FFF02"), nullptr, kPlacement},
        {"stack in the kernel area", system_cnf("GAME.EXE", "4", "10", "80008000"), nullptr, kPlacement},
        {"stack outside RAM", system_cnf("GAME.EXE", "4", "10", "1F800100"), nullptr, kPlacement},
        {"stack at the top of the address space", system_cnf("GAME.EXE", "4", "10", "FFFFFFFC"), nullptr, kPlacement},
        {"stack of 4", system_cnf("GAME.EXE", "4", "10", "4"), nullptr, kPlacement},
        {"BSS of almost 4 GiB", system_cnf("GAME.EXE"),
         [](auto& e) { put32(e, 0x28, 0x80010000u), put32(e, 0x2C, 0xFFFFFFFCu); }, kUnreadable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        reset_machine_core();
        CPUState before;
        psx_cpu_context_reset(&before);
        ctx = before;
        std::vector<uint8_t> ram_before(ram, ram + 0x20000);
        const fs::path disc = disc_of({{"SYSTEM.CNF", bytes(c.cnf)}, {"GAME.EXE", exe_with(c.damage)}});
        std::string message = "stale";
        const bool ok = psx_prepare_native_bios_boot(ctx, disc.string(), message);
        EXPECT_EQ(ok, c.message.empty());
        EXPECT_EQ(message, c.message);
        if (ok) continue;
        EXPECT_EQ(std::memcmp(&ctx, &before, sizeof ctx), 0);
        EXPECT_TRUE(std::equal(ram_before.begin(), ram_before.end(), ram));
    }
}

TEST_F(NativeBootRefusal, TheTextMustEndInsideTheRamOfTheMachine) {
    // Text ending exactly at 2 MiB fits; one word more fits only with 8 MiB.
    auto disc_ending_at = [](uint32_t end) {
        return disc_of({{"SYSTEM.CNF", bytes(system_cnf("GAME.EXE"))},
                        {"GAME.EXE", exe_with([end](auto& e) {
                             const uint32_t text = uint32_t(e.size() - 2048);
                             put32(e, 0x18, 0x80000000u + end - text);
                             put32(e, 0x10, 0x80000000u + end - text);
                             put32(e, 0x28, 0), put32(e, 0x2C, 0);
                         })}});
    };
    const fs::path exact = disc_ending_at(0x200000), over = disc_ending_at(0x200004);
    std::string message;
    EXPECT_TRUE(psx_prepare_native_bios_boot(ctx, exact.string(), message)) << message;
    EXPECT_FALSE(psx_prepare_native_bios_boot(ctx, over.string(), message));
    EXPECT_EQ(message, "disc executable or initial stack lies outside contiguous game RAM");
    psx_mod_set_main_ram_8mb(1);
    psx_ram_apply_size_request();
    EXPECT_TRUE(psx_prepare_native_bios_boot(ctx, over.string(), message)) << message;
    EXPECT_EQ(ram[0x60], 8);
}

TEST_F(NativeBootRefusal, TheKernelImageAfterABoot) {
    std::string message;
    ASSERT_TRUE(psx_prepare_native_bios_boot(ctx, native_boot_disc("hello").cue.string(), message));
    auto word = [](uint32_t a) {
        uint32_t v;
        std::memcpy(&v, ram + a, 4);
        return v;
    };
    EXPECT_EQ(word(0x80), 0x3C1A8001u);
    EXPECT_EQ(word(0x200), 0x80009000u);
    EXPECT_EQ(word(0x9000), 0x24090000u);
    EXPECT_EQ(word(0x9004), 0x08002380u);
    EXPECT_EQ(word(0x9008), 0u);
    EXPECT_EQ(word(0x200 + 4 * 0x9D), 0x8000A180u);
    EXPECT_EQ(word(0x60), 2u);
    EXPECT_EQ(word(0xE024), 0x4000u);
    EXPECT_EQ(word(0xE0E4), 0x1000u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(ram + 0xB0B0)), "Tamarind native kernel");
    EXPECT_EQ(ctx.gpr[PSX_REG_A0], 1u);
    EXPECT_EQ(ctx.gpr[PSX_REG_SP], 0x801FFF00u);
    EXPECT_EQ(ctx.gpr[PSX_REG_RA], 0x8000A104u);
    EXPECT_EQ(ctx.cop0[PSX_COP0_SR], 0x40000400u);
}

// The whole kernel image word by word over a RAM that held a pattern before:
// what the boot writes, what it clears, and where the cleared areas end.
TEST_F(NativeBootRefusal, EveryKernelWordAfterABoot) {
    std::memset(ram, 0xA5, 0x10000);
    std::string message;
    ASSERT_TRUE(psx_prepare_native_bios_boot(ctx, native_boot_disc("hello").cue.string(), message)) << message;
    const uint32_t kOld = 0xA5A5A5A5u;
    // SYSTEM.CNF of the test disc: 4 thread blocks, 16 event blocks.
    const uint32_t tcbs = 0xE024, evcbs = tcbs + 192 * 4, end = evcbs + 28 * 16;
    const struct {
        uint32_t address, word;
    } image[] = {
        {0x60, 2}, {0x64, 0}, {0x68, 0xFF},
        {0x80, 0x3C1A8001u}, {0x84, 0x275AA000u}, {0x88, 0x03400008u}, {0x8C, 0},
        {0xA0, 0x080023C0u}, {0xAC, 0}, {0xB0, 0x080023C8u}, {0xBC, 0}, {0xC0, 0x080023D0u}, {0xCC, 0},
        {0x8F00, 0x00094080u}, {0x8F04, 0x8D080200u}, {0x8F08, 0}, {0x8F0C, 0x01000008u}, {0x8F10, 0},
        {0x8F24, 0x8D080500u}, {0x8F44, 0x8D080680u},
        {0x8E00, 0x0D}, {0x8E10, 0x0D}, {0x8E20, 0x0D},
        {0x4FC, 0x800098F4u}, {0x98F4, 0x240900BFu}, {0x98F8, 0x08002380u},
        {0x500, 0x80009900u}, {0x9900, 0x24090000u}, {0x9904, 0x08002384u}, {0x9908, 0},
        {0x67C, 0x80009D74u}, {0x694, 0x80009DBCu}, {0x9DBC, 0x24090005u}, {0x9DC0, 0x08002388u},
        {0x698, 0x8000A000u},
        {0x474, 0x8000A180u}, {0xA180, 0x3C020001u}, {0xA184, 0x8C42B098u}, {0xA188, 0x2409009Du},
        {0xA18C, 0x08002380u}, {0xA190, 0},
        {0xA2D8, 0}, {0xA300, 0}, {0xA304, kOld}, {0xA5C8, 0x0D}, {0xA5D8, 0x0D},
        {0xA000, 0x0D}, {0xA004, 0}, {0xA0FC, 0}, {0xA038, 0x08002842u}, {0xA03C, 0}, {0xA108, 0x0D}, {0xA10C, 0x0D},
        {0xB500, 0}, {0xB504, 0x8000A120u}, {0xB508, 0x8000A124u}, {0xB50C, 0},
        {0xB510, 0xB500}, {0xB514, 0x8000A128u}, {0xB520, 0xB510}, {0xB530, 0xB520}, {0xB534, 0x8000A138u},
        {0xB540, 0}, {0xB544, 0}, {0xB548, 0x8000A144u}, {0xB554, 0}, {0xB558, 0x8000A14Cu},
        {0xB560, 0}, {0xB564, 0x8000A150u}, {0xB568, 0x8000A154u}, {0xA120, 0x0D}, {0xA154, 0x0D},
        {0xB0E0, 0}, {0xB0EC, 0}, {0xB0F0, kOld}, {0xB0C4, 0x6C65u}, {0xB0C8, 0}, {0xB0CC, 0},
        {0x140, 0xB180}, {0x144, 0x2C0}, {0x150, 0xB440}, {0x154, 0x50},
        {0xB180, 1}, {0xB184, 0}, {0xB1AC, 1}, {0xB1B0, 0}, {0xB4C4, 0}, {0xB4C8, kOld},
        {0xB498, 0x7562}, {0xB440, 0xB498}, {0xB444, 0}, {0xB448, 0x80},
        {0xB454, 0x800094BCu}, {0xB464, 0x800094C8u}, {0xB468, 0x800094D4u}, {0xB45C, 0x800094E0u},
        {0xB474, 0x800094ECu}, {0xB478, 0x800094F8u}, {0xB47C, 0x8000951Cu},
        {0xA070, 0x3C1A0000u}, {0xA074, 0x375AAD00u},
        {0xB000, 0}, {0xB004, 0}, {0xB008, 1}, {0xB014, 1}, {0xB018, 1}, {0xB01C, 0}, {0xB044, 0},
        {0xB100, 0}, {0xB11C, 0},
        {0x100, 0xE000}, {0x104, 0x20}, {0x108, 0xE020}, {0x10C, 4}, {0x110, tcbs}, {0x114, 768},
        {0x120, evcbs}, {0x124, 448},
        {0xB090, 4}, {0xB094, 16}, {0xB098, 0x801FFF00u},
        {0xE000, 0xB550}, {0xE004, 0}, {0xE008, 0xB530}, {0xE010, 0}, {0xE018, 0xB540},
        {0xE020, tcbs}, {tcbs, 0x4000}, {tcbs + 4, 0}, {tcbs + 192, 0x1000}, {tcbs + 576, 0x1000},
        {evcbs, 0xF0000003u}, {evcbs + 4, 0x2000}, {evcbs + 8, 0x10}, {evcbs + 12, 0x2000}, {evcbs + 16, 0},
        {evcbs + 28 * 4 + 8, 0x8000}, {evcbs + 28 * 5, 0}, {end - 4, 0}, {end, kOld},
        {0xB680, 0xF1000000u}, {0xB690, 0xF1000004u},
    };
    for (const auto& e : image) {
        uint32_t v;
        std::memcpy(&v, ram + e.address, 4);
        EXPECT_EQ(v, e.word) << std::hex << e.address;
    }
    EXPECT_EQ(ctx.gpr[PSX_REG_FP], 0x801FFF00u);
    EXPECT_EQ(ctx.cop0[PSX_COP0_CAUSE], 0u);
}

}  // namespace
}  // namespace Tamarind::test
