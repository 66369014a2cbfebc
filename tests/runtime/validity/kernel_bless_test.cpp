#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "psx_memory.h"
#include "runtime/core/switches.h"
#include "runtime/core/machine_fixture.h"
#include "runtime/bios/bios_backend.h"
#include "runtime/bios/psx_bios.h"
#include "runtime/validity/dirty_ram.h"
#include "runtime/validity/kernel_bless.h"

namespace {

// Two bodies, [0x540, 0x560) keyed at 0x540 and 0x550, and [0x600, 0x640)
// with a patch range [0x610, 0x620) inside it.
const PsxKernelBody kBodies[] = {{0x540, 0x540, 0x560}, {0x550, 0x540, 0x560}, {0x600, 0x600, 0x640}};
const PsxKernelPatchRange kPatches[] = {{0x610, 0x620}};
const PsxBiosBackend kBackend = {nullptr, nullptr, nullptr, kBodies, 3, kPatches, 1};

class KernelBless : public Tamarind::test::MachineCoreTest {
protected:
    void SetUp() override {
        MachineCoreTest::SetUp();
        for (PsxSwitchId v : {PSX_SW_KERNEL_BLESS, PSX_SW_KERNEL_PATCH_RANGES, PSX_SW_KERNEL_BLESS_PARANOID}) psx_switch_set(v, nullptr);
        memory_init(nullptr);
        psx_bios_set_active(&kBackend);
        std::memset(&psx_bios_image, 0, sizeof psx_bios_image);
        psx_bios_image.kbless_ram_lo = 0x500;
        psx_bios_image.kbless_ram_hi = 0x4BA0;
        psx_bios_image.kbless_rom_off = 0x1E4D4;
        for (uint32_t a = 0x500; a < 0x4BA0; ++a) {
            ram[a] = static_cast<uint8_t>(a * 13u + 1u);
            bios_rom[0x1E4D4 + a - 0x500] = ram[a];
        }
        psx_kernel_bless_reset_for_test();
    }
    void TearDown() override {
        psx_bios_set_active(nullptr);
        for (PsxSwitchId v : {PSX_SW_KERNEL_BLESS, PSX_SW_KERNEL_PATCH_RANGES, PSX_SW_KERNEL_BLESS_PARANOID}) psx_switch_set(v, nullptr);
        psx_kernel_bless_reset_for_test();  // forget the switches read under this test's settings
        MachineCoreTest::TearDown();
    }
    uint64_t stat(int i) {
        uint64_t s[8];
        psx_kernel_bless_stats(s);
        return s[i];
    }
};

TEST_F(KernelBless, IntactBodiesAreBlessedOnceAndUnknownKeysRefused) {
    EXPECT_EQ(psx_kernel_bless_dispatchable(0x540), 1);
    EXPECT_EQ(psx_kernel_bless_dispatchable(0x540), 1);
    EXPECT_EQ(stat(4), 1u);  // one comparison
    EXPECT_EQ(psx_kernel_bless_dispatchable(0x544), 0);   // inside, not a key
    EXPECT_EQ(psx_kernel_bless_dispatchable(0x4C0), 0);   // below the window
    EXPECT_EQ(psx_kernel_bless_dispatchable(0x5000), 0);  // above it
    EXPECT_EQ(stat(4), 1u);
    EXPECT_EQ(psx_kernel_bless_state(), 1);
}

TEST_F(KernelBless, SwitchValues) {
    struct Case {
        const char* value;
        int expect;
    } cases[] = {{"0", 0}, {"0ff", 0}, {"1", 1}, {"", 1}, {nullptr, 1}};
    for (const Case& c : cases) {
        if (c.value) psx_switch_set(PSX_SW_KERNEL_BLESS, c.value); else psx_switch_set(PSX_SW_KERNEL_BLESS, nullptr);
        psx_kernel_bless_reset_for_boot();
        EXPECT_EQ(psx_kernel_bless_dispatchable(0x600), c.expect) << (c.value ? c.value : "(unset)");
    }
}

TEST_F(KernelBless, PatchRangeDifferencesAreSkippedUnlessDisabled) {
    ram[0x614] ^= 0xFF;
    EXPECT_EQ(psx_kernel_bless_dispatchable(0x600), 1);
    EXPECT_EQ(psx_kernel_patch_range_ends_at(0x620), 1);
    EXPECT_EQ(psx_kernel_patch_range_ends_at(0x610), 0);
    psx_switch_set(PSX_SW_KERNEL_PATCH_RANGES, "0");
    psx_kernel_bless_reset_for_boot();
    EXPECT_EQ(psx_kernel_bless_dispatchable(0x600), 0);
    EXPECT_EQ(psx_kernel_patch_range_ends_at(0x620), 0);
}

TEST_F(KernelBless, GuestStoresResetCoveringBodiesHostWritesResetAll) {
    ASSERT_EQ(psx_kernel_bless_dispatchable(0x540), 1);
    ASSERT_EQ(psx_kernel_bless_dispatchable(0x600), 1);
    psx_write_byte(0x80000548u, ram[0x548]);  // a guest store into the first body
    EXPECT_EQ(stat(1), 1u);                   // only the second body stays blessed
    EXPECT_EQ(stat(5), 1u);                   // the tested key of the first body reset
    ASSERT_EQ(psx_kernel_bless_dispatchable(0x540), 1);
    psx_kernel_bless_note_range(0x4000, 1);   // a host write anywhere in the window
    EXPECT_EQ(stat(1), 0u);
}

TEST_F(KernelBless, MismatchHealsOnlyThroughAnInvalidation) {
    ram[0x548] ^= 0x55;
    EXPECT_EQ(psx_kernel_bless_dispatchable(0x540), 0);
    ram[0x548] ^= 0x55;                        // changed back without telling anyone
    EXPECT_EQ(psx_kernel_bless_dispatchable(0x540), 0);
    psx_write_byte(0x80000548u, ram[0x548]);   // a guest store resets the verdict
    EXPECT_EQ(psx_kernel_bless_dispatchable(0x540), 1);
}

TEST_F(KernelBless, ParanoidModeCatchesStaleVerdicts) {
    psx_switch_set(PSX_SW_KERNEL_BLESS_PARANOID, "1");
    psx_kernel_bless_reset_for_boot();
    ASSERT_EQ(psx_kernel_bless_dispatchable(0x600), 1);
    ram[0x604] ^= 1;  // unreported change
    EXPECT_EQ(psx_kernel_bless_dispatchable(0x600), 0);
    uint64_t p[5];
    psx_kernel_bless_paranoid_stats(p);
    EXPECT_EQ(p[0], 1u);
    EXPECT_EQ(p[3], 1u);
}

// Paranoid mode names at most 16 stale blessed bodies on standard error and
// counts every one; a refused body whose RAM came back to the ROM's bytes
// without an invalidation stays refused and is counted as a stale mismatch.
TEST_F(KernelBless, ParanoidModeNamesSixteenStaleBodiesAndCountsThemAll) {
    psx_switch_set(PSX_SW_KERNEL_BLESS_PARANOID, "1");
    psx_kernel_bless_reset_for_boot();
    testing::internal::CaptureStderr();
    for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(psx_kernel_bless_dispatchable(0x600), 1) << i;
        ram[0x604] ^= 1;  // unreported change
        ASSERT_EQ(psx_kernel_bless_dispatchable(0x600), 0) << i;
        ram[0x604] ^= 1;
        psx_write_byte(0x80000604u, ram[0x604]);  // a guest store resets the verdict
    }
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string line = "KBLESS PARANOID: key 00000600 body [00000600,00000640) is marked clean but differs from the ROM\n";
    size_t lines = 0;
    for (size_t at = err.find(line); at != std::string::npos; at = err.find(line, at + 1)) ++lines;
    EXPECT_EQ(lines, 16u) << err;
    EXPECT_NE(err.find("tamarind: kernel-bless paranoid mode ON (diagnostic: every kernel dispatch re-compares its "
                       "body)\n"),
              std::string::npos)
        << err;
    uint64_t p[5];
    psx_kernel_bless_paranoid_stats(p);
    EXPECT_EQ(p[3], 20u);
    EXPECT_EQ(p[4], 0u);

    ram[0x548] ^= 0x55;
    ASSERT_EQ(psx_kernel_bless_dispatchable(0x540), 0);  // mismatch
    ram[0x548] ^= 0x55;                                   // back without telling anyone
    EXPECT_EQ(psx_kernel_bless_dispatchable(0x540), 0);
    psx_kernel_bless_paranoid_stats(p);
    EXPECT_EQ(p[4], 1u);
    EXPECT_EQ(p[1], 21u) << "a check for each verdict looked at again";
    EXPECT_EQ(p[2], 20u * 0x40u + 0x20u) << "body bytes compared again";
}

TEST_F(KernelBless, WindowBeyondTheRomStopsAtTheFirstQuery) {
    psx_bios_image.kbless_rom_off = 0x80000 - 0x46A0 + 1;
    EXPECT_EXIT(psx_kernel_bless_dispatchable(0x540), ::testing::ExitedWithCode(1),
                "kbless window \\[0x7B961,\\+0x46A0\\) exceeds the 524288-byte ROM");
}

TEST_F(KernelBless, WindowEndingAtTheRomEndIsAccepted) {
    psx_bios_image.kbless_rom_off = 0x80000 - 0x46A0;
    std::memcpy(bios_rom + 0x80000 - 0x46A0, ram + 0x500, 0x46A0);
    EXPECT_EQ(psx_kernel_bless_dispatchable(0x540), 1);
}

// Code validity settles a store into a kernel page inline when its page is
// marked already and no body verdict can change: the same stores noted in
// full leave the same page marks, code generation and verdicts, with the
// bodies blessed, a body store on a marked page, data stores beside the
// window, and the bless switched off.
TEST_F(KernelBless, KernelPageStoresSettledInlineLeaveWhatTheFullNoteLeaves) {
    struct Store {
        uint32_t p;
        int w;
        bool bless_first;
    };
    const Store stores[] = {{0x548, 1, true},  {0x548, 4, true},  {0x6200, 4, false}, {0x6204, 2, false},
                            {0x4BA0, 4, true}, {0x4B9C, 4, true}, {0x100, 4, false},  {0x7400, 1, false},
                            {0x604, 4, true},  {0x6200, 4, true}};
    struct After {
        std::vector<uint32_t> marks;
        uint32_t code_gen;
        uint64_t bless[8];
        int dispatchable[3];
    };
    auto run = [&](bool inline_note, const char* bless_switch) {
        psx_switch_set(PSX_SW_KERNEL_BLESS, bless_switch);
        psx_kernel_bless_reset_for_test();
        dirty_ram_reset_for_boot();
        const uint32_t gen0 = g_dirty_ram_code_gen;
        for (const Store& st : stores) {
            if (st.bless_first) {
                (void)psx_kernel_bless_dispatchable(0x540);
                (void)psx_kernel_bless_dispatchable(0x600);
            }
            if (inline_note) dirty_ram_note_store_inline(st.p, 0, st.w);
            else dirty_ram_note_store_full(st.p, 0, st.w);
        }
        After a{std::vector<uint32_t>(dirty_ram_bitmap, dirty_ram_bitmap + 64), g_dirty_ram_code_gen - gen0, {}, {}};
        psx_kernel_bless_stats(a.bless);
        const uint32_t keys[3] = {0x540, 0x550, 0x600};
        for (int i = 0; i < 3; ++i) a.dispatchable[i] = psx_kernel_bless_dispatchable(keys[i]);
        return a;
    };
    for (const char* bless_switch : {static_cast<const char*>(nullptr), "0"}) {
        SCOPED_TRACE(bless_switch ? bless_switch : "(bless on)");
        const After full = run(false, bless_switch);
        const After quick = run(true, bless_switch);
        EXPECT_EQ(full.marks, quick.marks);
        EXPECT_EQ(full.code_gen, quick.code_gen);
        EXPECT_EQ(std::memcmp(full.bless, quick.bless, sizeof full.bless), 0) << "bless totals";
        EXPECT_EQ(std::memcmp(full.dispatchable, quick.dispatchable, sizeof full.dispatchable), 0);
        EXPECT_EQ(full.marks[0], 0xD1u) << "pages 0, 4, 6 and 7 marked";
        if (!bless_switch) { EXPECT_GE(full.bless[5], 3u) << "each body store on the marked page reset a verdict"; }
    }
}

}  // namespace
