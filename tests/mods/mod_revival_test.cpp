// The game's revival mod: its three instruction hooks reached by the
// interpreter running synthetic code at the game's addresses, with the
// plugins activated from a committed plan and their options as the player
// set them. The bars are drawn by the software rasteriser from the packets
// the plugin linked into the ordering table.
#include <gtest/gtest.h>

#include "mod_fixture.h"
#include "mods/mod_activation.h"
#include "mods/mod_guest_hooks.h"
#include "mods/mod_guest_memory.h"
#include "mods/mod_hooks.h"
#include "mods/mod_netplay_plans.h"
#include "mods/mod_packages.h"
#include "mods/mod_plugin_registry.h"
#include "mods/mod_plugin_services.h"
#include "mods/mod_revival.h"
#include "mods/mod_runtime_state.h"
#include "runtime/dispatch/cpu_context.h"
#include "runtime/dispatch/dispatcher.h"
#include "runtime/dispatch/runtime_reset.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/include/psx_irq.h"
#include "runtime/include/psx_memory.h"
#include "runtime/interp/dirty_dispatch.h"
#include "support/golden_image.h"
#include "tests/runtime/interp/mips_asm.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace TamarindV4;
namespace mips = Tamarind::test::mips;
using Tamarind::mod_test::counter_total;

constexpr uint32_t kReturn = 0x80001000u;
constexpr uint32_t kButtons = 0x800DB090u;
constexpr uint32_t kPhase = 0x800DB0CCu;
constexpr uint32_t kRecords = 0x800DB164u;
constexpr uint32_t kHuman = 0x800DCC8Au;
constexpr uint16_t kStock[7] = {0x4000, 0x4000, 0x0040, 0x00B0, 0x0080, 0x0018, 0x0020};
constexpr uint16_t kRevival[7] = {0x4000, 0x4000, 0x0040, 0x0010, 0x0080, 0x0008, 0x0020};

class ModRevival : public ::testing::Test {
protected:
    void SetUp() override {
        psx_runtime_reset_all();
        psx_cpu_context_reset(&cpu);
        memory_set_sr_ptr(&cpu.cop0[PSX_COP0_SR]);
        psx_irq_set_cause_ptr(&cpu.cop0[PSX_COP0_CAUSE]);
        g_psx_ram_mask = 0x1FFFFF;
        g_psx_ram_size = 0x200000;
        std::memset(memory_get_ram_ptr(), 0, 0x200000);
        // Everything below 0x80060000 is run-time code here: the interpreter runs it.
        dirty_ram_span_set(0x10000u, 0x60000u);
        cpu.gpr[29] = 0x801FFF00u;
        mod_clear_plugins_for_tests();
        register_ruckus_revival();
        reset_live_option_overrides();
        RuntimeMods& s = state();
        s.plan = ModResolution{};
        s.plan.ok = true;
        s.plan.fingerprint = std::string(64, 'a');
        s.initialized = s.committed = true;
        s.applied = false;
        s.apply_address = 0;
        for (const char* f : {"button-layout", "charge-indicator", "easier-dive"}) {
            ModResolution::Plugin p;
            p.package = "ruckus.revival";
            p.feature = f;
            p.id = std::string("ruckus.revival.") + (f[0] == 'b' ? "buttons" : f[0] == 'c' ? "charge" : "dive");
            s.plan.plugins.push_back(p);
        }
    }
    void TearDown() override {
        RuntimeMods& s = state();
        s.plan = ModResolution{};
        s.initialized = s.committed = false;
        reset_live_option_overrides();
        clear_function_entry_hooks();
        mod_clear_plugins_for_tests();
        mod_runtime_install_hooks();
        dirty_ram_span_set(0, 0);
        psx_runtime_reset_all();
    }
    void set_option(const char* feature, const char* option, const char* value) {
        live_option_values()[live_option_key("ruckus.revival", feature, option)] = value;
    }
    void poke(uint32_t address, uint32_t word) { psx_host_write_word(address, word); }
    void poke_half(uint32_t address, uint32_t half) { psx_host_write_half(address, half); }
    void code(uint32_t address, std::initializer_list<uint32_t> words) {
        for (uint32_t w : words) {
            poke(address, w);
            address += 4;
        }
    }
    void run(uint32_t target) {
        static const PsxBiosDispatcher none = {};
        cpu.gpr[31] = kReturn;
        psx_dispatch_run(&none, &cpu, target, kReturn);
    }
    uint16_t row(uint32_t r, int p) { return uint16_t(psx_read_half(kButtons + 8 * r + 2 * uint32_t(p))); }
    CPUState cpu{};
};

TEST_F(ModRevival, HumanColumnsAreRewrittenAndCpuRowsKept) {
    set_option("button-layout", "preset", "revival");
    testing::internal::CaptureStderr();
    mod_runtime_activate_plugins();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("ruckus.revival: button layout preset 'revival'\n"), std::string::npos) << log;
    for (int p = 0; p < 4; ++p) {
        for (uint32_t r = 0; r < 7; ++r) poke_half(kButtons + 8 * r + 2 * uint32_t(p), kStock[r]);
        poke_half(kHuman + 20 * uint32_t(p), p % 2 == 0 ? 0xFFFFu : 0u);
    }
    // The game's table fill ends with "sb zero, 0x1CDF(a0)".
    code(0x8004B21Cu, {0xA0801CDFu, mips::jr(31), mips::NOP});
    cpu.gpr[4] = kButtons;
    const uint64_t applied = counter_total("ruckus.buttons.applied");
    run(0x8004B21Cu);
    for (int p = 0; p < 4; ++p) {
        for (uint32_t r = 0; r < 7; ++r) EXPECT_EQ(row(r, p), p % 2 == 0 ? kRevival[r] : kStock[r]) << p << " " << r;
    }
    EXPECT_EQ(counter_total("ruckus.buttons.applied"), applied + 2);

    const uint64_t unexpected = counter_total("ruckus.buttons.unexpected_base");
    cpu.gpr[4] = kButtons + 0x100;
    run(0x8004B21Cu);
    EXPECT_EQ(counter_total("ruckus.buttons.unexpected_base"), unexpected + 1);
}

TEST_F(ModRevival, StockAndUnknownPresetsRewriteNothing) {
    const struct {
        const char* value;
        const char* log;
    } cases[] = {
        {"stock", "ruckus.revival: button layout preset 'stock' (stock rows, nothing rewritten)\n"},
        {"fancy", "ruckus.revival: button layout preset 'fancy' is unknown; using stock\n"},
    };
    for (const auto& c : cases) {
        set_option("button-layout", "preset", c.value);
        testing::internal::CaptureStderr();
        mod_runtime_activate_plugins();
        EXPECT_NE(testing::internal::GetCapturedStderr().find(c.log), std::string::npos) << c.value;
        poke_half(kHuman, 0xFFFFu);
        poke_half(kButtons + 8 * 3, 0x00B0u);
        code(0x8004B21Cu, {0xA0801CDFu, mips::jr(31), mips::NOP});
        cpu.gpr[4] = kButtons;
        run(0x8004B21Cu);
        EXPECT_EQ(row(3, 0), 0x00B0u) << c.value;
    }
}

TEST_F(ModRevival, DiveWindowsFollowTheOption) {
    const struct {
        const char* value;
        int direction_first, jump_first;
    } cases[] = {{"generous", 6, 3}, {"mild", 3, 2}, {"anything", 3, 2}};
    for (const auto& c : cases) {
        set_option("easier-dive", "window", c.value);
        testing::internal::CaptureStderr();
        mod_runtime_activate_plugins();
        const std::string log = testing::internal::GetCapturedStderr();
        int direction = -1, jump = -1;
        revival::dive_windows(&direction, &jump);
        EXPECT_EQ(direction, c.direction_first) << c.value;
        EXPECT_EQ(jump, c.jump_first) << c.value;
        EXPECT_NE(log.find("ruckus.revival: easier dive '" + std::string(c.value) + "' (direction first " +
                           std::to_string(c.direction_first) + " ticks, jump first " + std::to_string(c.jump_first) +
                           " ticks)\n"),
                  std::string::npos)
            << log;
    }
    revival::dive_reset();
    int direction = -1, jump = -1;
    revival::dive_windows(&direction, &jump);
    EXPECT_EQ(direction + jump, 0) << "a session reset turns the assists off";
}

// Player 0 with its character, the pad angle table and the game in play.
class ModRevivalDive : public ModRevival {
protected:
    static constexpr uint32_t kCharacter = 0x80170000u;
    static constexpr uint32_t kJumpMask = 0x0010u;  // Triangle
    void SetUp() override {
        ModRevival::SetUp();
        set_option("easier-dive", "window", "generous");
        testing::internal::CaptureStderr();
        mod_runtime_activate_plugins();
        testing::internal::GetCapturedStderr();
        poke_half(kPhase, 1);
        poke_half(kHuman, 0xFFFFu);
        psx_host_write_byte(kRecords + 0x60, 0);
        poke(kRecords + 0x54, kCharacter);
        poke_half(kButtons + 8 * 3, kJumpMask);
        // Direction bits 0x1 (up) -> angle 0x400, 0x2 (right) -> 0x800; 0 is no direction.
        for (uint32_t d = 0; d < 16; ++d) poke_half(0x80010904u + 2 * d, 0xFFFFu);
        poke_half(0x80010904u + 2 * 1, 0x400);
        poke_half(0x80010904u + 2 * 2, 0x800);
        poke_half(0x800CE4CCu, 0);
        // "lh v0, 0x42(s3)" where the game loads the character's state.
        code(0x8002985Cu, {0x86620042u, mips::jr(31), mips::NOP});
    }
    // One game tick: the state, the held and new pad bits, the facing.
    void tick(uint32_t state, uint32_t held, uint32_t pressed) {
        poke_half(kCharacter + 0x42, state);
        cpu.gpr[19] = kCharacter;
        cpu.gpr[20] = kRecords;
        cpu.gpr[16] = held;
        cpu.gpr[17] = pressed;
        run(0x8002985Cu);
    }
    uint32_t facing() { return psx_read_half(kRecords + 0x5A); }
    uint32_t state_now() { return psx_read_half(kCharacter + 0x42); }
};

TEST_F(ModRevivalDive, JumpFirstThenDirectionRestartsTheJump) {
    poke_half(kRecords + 0x5A, 0x400);  // facing up
    const uint64_t before = counter_total("ruckus.dive.jump_first");
    tick(0, 0, kJumpMask);         // jump pressed with no direction
    tick(14, 0, 0);                // the jump has started on the next tick
    tick(14, 0x2000, 0);           // a new direction (right) within the window
    EXPECT_EQ(counter_total("ruckus.dive.jump_first"), before + 1);
    EXPECT_EQ(state_now(), 0u) << "the jump starts again";
    EXPECT_EQ(cpu.gpr[17] & kJumpMask, kJumpMask) << "the press is seen again";
    EXPECT_EQ(facing(), 0x400u) << "the facing from before the turn";
}

TEST_F(ModRevivalDive, DirectionThenJumpRestoresTheEarlierFacing) {
    poke_half(kRecords + 0x5A, 0x400);
    const uint64_t before = counter_total("ruckus.dive.direction_first");
    tick(0, 0, 0);
    tick(0, 0x2000, 0);  // turned right; the game turns the player
    poke_half(kRecords + 0x5A, 0x800);
    tick(0, 0x2000, kJumpMask);  // jump with the stick equal to the facing
    EXPECT_EQ(counter_total("ruckus.dive.direction_first"), before + 1);
    EXPECT_EQ(facing(), 0x400u);

    // Past the window nothing is assisted.
    tick(0, 0x1000, 0);
    poke_half(kRecords + 0x5A, 0x400);
    for (int i = 0; i < 7; ++i) tick(0, 0x1000, 0);
    tick(0, 0x1000, kJumpMask);
    EXPECT_EQ(counter_total("ruckus.dive.direction_first"), before + 1);
    EXPECT_EQ(facing(), 0x400u);
}

// Packets of the console's linked list as the GPU's DMA would send them.
void draw_ordering_table(uint32_t head) {
    uint32_t p = head & 0xFFFFFFu;
    for (int guard = 0; p != 0xFFFFFFu && guard < 1000; ++guard) {
        const uint32_t tag = psx_mod_read_word(0x80000000u | p);
        for (uint32_t i = 1; i <= tag >> 24; ++i) gpu_write_gp0(psx_mod_read_word((0x80000000u | p) + 4 * i));
        p = tag & 0xFFFFFFu;
    }
}

TEST_F(ModRevival, ChargeBarsAreDrawnForChargingPlayersAndUnlinkedAfterwards) {
    set_option("charge-indicator", "players", "humans");
    testing::internal::CaptureStderr();
    mod_runtime_activate_plugins();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("ruckus.revival: charge indicator on (arena 0x80800000, human players)\n"), std::string::npos)
        << log;

    poke_half(kPhase, 1);
    // Player 0 charges at 10 (green), player 1 is the CPU (no bar), player 2
    // charges at 30 (white: bit 1 set), player 3 stands.
    const uint32_t characters[4] = {0x80170000u, 0x80170100u, 0x80170200u, 0x80170300u};
    const int levels[4] = {10, 20, 30, 5};
    const uint32_t states[4] = {4, 4, 4, 0};
    for (int p = 0; p < 4; ++p) {
        poke_half(kHuman + 20 * uint32_t(p), p == 1 ? 0u : 0xFFFFu);
        poke(kRecords + 0x54 + 0x80 * uint32_t(p), characters[p]);
        poke_half(characters[p] + 0x42, states[p]);
        poke_half(characters[p] + 0x50, uint32_t(levels[p]));
    }
    // Buffer 0's ordering table: a dark-blue clear, then an empty packet.
    poke(0x8010E9D8u, 0x00150000u);
    code(0x80150000u, {0x03150010u, 0x02402010u, 0x00B00000u, 0x002001FFu});
    code(0x80150010u, {0x00FFFFFFu});
    cpu.gpr[16] = 0x80160000u;  // its word at +0x398 chooses buffer 0
    // "jal 0x8005A254" where the game calls its drawing routine.
    code(0x80011D50u, {mips::addu(25, 31, 0), mips::NOP, 0x0C016895u, mips::NOP, mips::jr(25), mips::NOP});
    code(0x8005A254u, {mips::jr(31), mips::NOP});
    const uint64_t bars = counter_total("ruckus.charge.bars");
    run(0x80011D50u);
    EXPECT_EQ(counter_total("ruckus.charge.bars"), bars + 2);
    EXPECT_EQ(psx_read_word(0x80150010u), 0x00800000u) << "the last packet leads into the arena";

    gpu_write_gp1(0x00000000u);
    gpu_write_gp0(0xE1000400u);  // drawing to the display area allowed
    gpu_write_gp0(0xE3000000u);
    gpu_write_gp0(0xE4000000u | (239u << 10) | 511u);
    gpu_write_gp0(0xE5000000u);
    draw_ordering_table(psx_read_word(0x8010E9D8u));
    // The strip of VRAM with the bars, read back as the CPU would.
    gpu_write_gp0(0xC0000000u);
    gpu_write_gp0(176u << 16);
    gpu_write_gp0(32u << 16 | 512u);
    std::vector<uint8_t> rgba(512 * 32 * 4);
    for (int i = 0; i < 512 * 32; i += 2) {
        const uint32_t word = gpu_read_gpuread();
        for (int k = 0; k < 2; ++k) {
            const uint32_t px = (word >> (16 * k)) & 0x7FFFu;
            uint8_t* o = &rgba[size_t(i + k) * 4];
            o[0] = uint8_t((px & 31) << 3), o[1] = uint8_t(((px >> 5) & 31) << 3), o[2] = uint8_t(((px >> 10) & 31) << 3);
            o[3] = 255;
        }
    }
    Tamarind::test::expect_rgba_matches_golden(rgba.data(), 512, 32, "tests/mods/expected/revival_charge_bars.png", 0,
                                               0.0);

    // Nobody charges in the next frame: the old bars are unlinked.
    for (int p = 0; p < 4; ++p) poke_half(characters[p] + 0x42, 0);
    run(0x80011D50u);
    EXPECT_EQ(psx_read_word(0x80150010u), 0x00FFFFFFu);
    EXPECT_EQ(counter_total("ruckus.charge.bars"), bars + 2);
}

// The fill rectangle of one bar as the plugin packs it (the bar's fourth
// rectangle in the arena): width and colour by level; and a list the walk
// cannot trust draws nothing.
TEST_F(ModRevival, AChargeBarsFillFollowsItsLevelAndABrokenListDrawsNothing) {
    set_option("charge-indicator", "players", "humans");
    testing::internal::CaptureStderr();
    mod_runtime_activate_plugins();
    testing::internal::GetCapturedStderr();
    poke_half(kPhase, 1);
    const uint32_t character = 0x80170000u;
    poke_half(kHuman, 0xFFFFu);
    poke(kRecords + 0x54, character);
    poke_half(character + 0x42, 4);
    poke(0x8010E9D8u, 0x00150000u);
    code(0x80150000u, {0x00FFFFFFu});
    cpu.gpr[16] = 0x80160000u;
    code(0x80011D50u, {mips::addu(25, 31, 0), mips::NOP, 0x0C016895u, mips::NOP, mips::jr(25), mips::NOP});
    code(0x8005A254u, {mips::jr(31), mips::NOP});
    const uint32_t fill = 0x80800000u + 3 * 16;  // the arena's first half
    struct Case {
        int level;
        uint32_t width, colour;
    };
    for (const Case& c : {Case{0, 1, 0x6020D020u}, Case{1, 1, 0x6020D020u}, Case{3, 3, 0x6020D020u},
                          Case{12, 36, 0x6020D020u}, Case{13, 40, 0x6000C8FFu}, Case{23, 76, 0x6000C8FFu},
                          Case{24, 80, 0x602020FFu}, Case{26, 80, 0x60FFFFFFu}, Case{28, 80, 0x602020FFu},
                          Case{1000, 80, 0x602020FFu}}) {
        SCOPED_TRACE(c.level);
        poke_half(character + 0x50, uint32_t(c.level));
        run(0x80011D50u);
        EXPECT_EQ(psx_read_word(fill + 4), c.colour);
        EXPECT_EQ(psx_read_word(fill + 8), 188u << 16 | 24u);
        EXPECT_EQ(psx_read_word(fill + 12), 5u << 16 | c.width);
        EXPECT_EQ(psx_read_word(0x80150000u) & 0xFFFFFFu, 0x800000u) << "the list leads into the arena";
    }
    // A next pointer that is not word-aligned, or past the RAM: nothing drawn,
    // the list left as it is.
    // The unaligned one leads to bytes that would read as the list's end.
    code(0x80150010u, {0xFFFF0000u, 0x000000FFu});
    for (const uint32_t bad : {0x00150012u, 0x00200000u}) {
        SCOPED_TRACE(bad);
        code(0x80150000u, {bad});
        const uint64_t bars = counter_total("ruckus.charge.bars");
        run(0x80011D50u);
        EXPECT_EQ(counter_total("ruckus.charge.bars"), bars);
        EXPECT_EQ(psx_read_word(0x80150000u), bad);
    }
}

}  // namespace

namespace {

// The shipped manifest declares the three features with the option ids and
// values the plugins read, each owning its plugin.
TEST(ModRevivalManifest, DeclaresWhatThePluginsRead) {
    TamarindV4::ModPackage p;
    std::string error;
    ASSERT_TRUE(TamarindV4::ModPackageManager::read_manifest(
        std::filesystem::path(TAMARIND_SOURCE_DIR) / "mods/bundled/ruckus.revival/1.0.0/manifest.toml", p, &error))
        << error;
    EXPECT_EQ(p.id, "ruckus.revival");
    const struct {
        const char* feature;
        const char* plugin;
        const char* option;
        const char* default_value;
        std::vector<std::string> values;
    } want[] = {
        {"button-layout", "ruckus.revival.buttons", "preset", "stock", {"stock", "revival"}},
        {"charge-indicator", "ruckus.revival.charge", "players", "humans", {"humans", "all"}},
        {"easier-dive", "ruckus.revival.dive", "window", "mild", {"mild", "generous"}},
    };
    ASSERT_EQ(p.plugins.size(), 3u);
    for (const auto& w : want) {
        bool owned = false;
        for (const auto& plugin : p.plugins) owned = owned || (plugin.id == w.plugin && plugin.feature == w.feature);
        EXPECT_TRUE(owned) << w.plugin;
        const TamarindV4::ModOption* found = nullptr;
        for (const auto& o : p.options) {
            if (o.feature == w.feature && o.id == w.option) found = &o;
        }
        ASSERT_NE(found, nullptr) << w.option;
        EXPECT_EQ(found->default_value, w.default_value);
        std::vector<std::string> values;
        for (const auto& c : found->choices) values.push_back(c.value);
        EXPECT_EQ(values, w.values) << w.option;
    }
}

}  // namespace
