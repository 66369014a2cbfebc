// The BIOS backend registry: built-in first, at most eight, lookups and
// activation.
#include <gtest/gtest.h>

#include <cstring>

#include "runtime/bios/bios_backend.h"

namespace {

void dispatch_none(CPUState*, uint32_t) {}
void dispatch_call_none(CPUState*, uint32_t, uint32_t) {}

const PsxKernelBody kBodies[] = {{0x540, 0x540, 0x6F8}, {0x548, 0x540, 0x6F8}};
const PsxKernelPatchRange kPatches[] = {{0x27B4, 0x27E4}};

PsxBiosImage module_image(int i) {
    PsxBiosImage img{};
    img.kbless_ram_lo = 0x500;
    img.kbless_ram_hi = 0x4BA0 + static_cast<uint32_t>(i);
    img.size = 0x80000;
    img.crc32 = 0x1000u + static_cast<uint32_t>(i);
    img.sha256 = "";
    img.image_id = "RETAIL";
    img.bundled = 0;
    return img;
}

int g_dispatched;
void count_dispatch(CPUState*, uint32_t target) { g_dispatched = static_cast<int>(target); }
void count_dispatch_call(CPUState*, uint32_t target, uint32_t ret) { g_dispatched = static_cast<int>(target + ret); }

// The registry is process-wide and never shrinks in a run: each test starts
// from the built-ins alone and leaves no backend active.
class BiosRegistry : public ::testing::Test {
protected:
    void SetUp() override {
        psx_bios_registry_reset_for_test();
        psx_bios_set_active(nullptr);
    }
    void TearDown() override {
        psx_bios_registry_reset_for_test();
        psx_bios_set_active(nullptr);
        psx_set_bios_hle_hook(nullptr);
    }
};

// One story in order.
TEST_F(BiosRegistry, RegistrationLookupAndActivation) {
    ASSERT_EQ(psx_bios_registry_seeded_count(), 1u);
    EXPECT_EQ(psx_bios_registry[0], &Zovirarodu_psx_bios_backend);
    EXPECT_EQ(psx_bios_bundled(), &Zovirarodu_psx_bios_backend);
    EXPECT_EQ(psx_bios_find("ZOVIRARODU"), &Zovirarodu_psx_bios_backend);
    EXPECT_EQ(psx_bios_find("zovirarodu"), nullptr);
    EXPECT_EQ(psx_bios_find(nullptr), nullptr);
    EXPECT_EQ(psx_bios_has_selectable(), 0);

    static PsxBiosImage images[8];
    static PsxBiosBackend modules[8];
    for (int i = 0; i < 8; i++) {
        images[i] = module_image(i);
        modules[i] = {&images[i], dispatch_none, dispatch_call_none, kBodies, 2, kPatches, 1};
    }
    EXPECT_EQ(psx_bios_register(&modules[0]), 1);
    EXPECT_EQ(psx_bios_register(&modules[0]), 1);  // no duplicate
    EXPECT_EQ(psx_bios_registry_seeded_count(), 2u);
    EXPECT_EQ(psx_bios_has_selectable(), 1);
    EXPECT_EQ(psx_bios_find("RETAIL"), &modules[0]);

    const PsxBiosBackend no_image = {nullptr, dispatch_none, dispatch_call_none, nullptr, 0, nullptr, 0};
    EXPECT_EQ(psx_bios_register(nullptr), 0);
    EXPECT_EQ(psx_bios_register(&no_image), 0);

    for (int i = 1; i < 7; i++) EXPECT_EQ(psx_bios_register(&modules[i]), 1);
    EXPECT_EQ(psx_bios_registry_seeded_count(), 8u);
    EXPECT_EQ(psx_bios_register(&modules[7]), 0);  // the ninth
    EXPECT_EQ(psx_bios_registry_seeded_count(), 8u);
    EXPECT_EQ(psx_bios_register(&modules[3]), 1);  // already there

    psx_set_bios_hle_hook([](CPUState*, uint32_t) { return 1; });
    ASSERT_EQ(psx_bios_activate(&modules[2]), 1);
    EXPECT_EQ(g_psx_bios_hle_hook, nullptr);  // native services are configured again by the caller
    EXPECT_EQ(psx_bios_active, &modules[2]);
    EXPECT_EQ(std::memcmp(&psx_bios_image, &images[2], sizeof images[2]), 0);
    EXPECT_EQ(psx_bios_kernel_bodies, kBodies);
    EXPECT_EQ(psx_bios_kernel_body_count, 2u);
    EXPECT_EQ(psx_bios_kernel_patch_ranges, kPatches);
    EXPECT_EQ(psx_bios_kernel_patch_range_count, 1u);

    EXPECT_EQ(psx_bios_activate(&no_image), 0);  // nothing changes
    EXPECT_EQ(psx_bios_activate(nullptr), 0);
    EXPECT_EQ(psx_bios_active, &modules[2]);
    EXPECT_EQ(psx_bios_image.kbless_ram_hi, images[2].kbless_ram_hi);
    psx_bios_set_active(nullptr);
}

TEST_F(BiosRegistry, DispatchGoesToTheActiveBackendOnly) {
    psx_bios_set_active(nullptr);
    CPUState ctx{};
    g_dispatched = -1;
    psx_dispatch(&ctx, 0x100);  // nothing active: returns at once
    psx_dispatch_call(&ctx, 0x100, 0x10);
    EXPECT_EQ(g_dispatched, -1);

    static PsxBiosImage img = module_image(0);
    static const PsxBiosBackend b = {&img, count_dispatch, count_dispatch_call, nullptr, 0, nullptr, 0};
    ASSERT_EQ(psx_bios_activate(&b), 1);
    psx_dispatch(&ctx, 0x100);
    EXPECT_EQ(g_dispatched, 0x100);
    psx_dispatch_call(&ctx, 0x100, 0x10);
    EXPECT_EQ(g_dispatched, 0x110);
    psx_bios_set_active(nullptr);
    EXPECT_EQ(psx_bios_active, nullptr);
    EXPECT_EQ(psx_bios_kernel_body_count, 0u);
}

TEST_F(BiosRegistry, BuiltInImageDescribesTheTranslatedBuild) {
    const PsxBiosImage* img = Zovirarodu_psx_bios_backend.image;
    ASSERT_NE(img, nullptr);
    EXPECT_STREQ(img->image_id, "ZOVIRARODU");
    EXPECT_EQ(img->size, 0x80000u);
    EXPECT_EQ(img->bundled, 1u);
    EXPECT_EQ(img->kbless_ram_lo, 0x500u);
    EXPECT_EQ(img->kbless_ram_hi, 0x4BA0u);
    EXPECT_EQ(img->kbless_rom_off, 0x1E4D4u);
    EXPECT_EQ(img->shell_entry_phys, 0x30000u);
    EXPECT_EQ(Zovirarodu_psx_bios_backend.dispatch != nullptr, true);
}

}  // namespace
