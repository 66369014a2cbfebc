// The built-in backend chosen for a BIOS file: a test image registered as
// its source image is recognised by size and CRC-32, activated, and its
// kernel calls run through the translated routines.
#include "bios_machine.h"

#include <vector>

#include "host/startup/start_steps.h"
#include "runtime/disc/digest.h"

namespace Tamarind::test {
namespace {

class BackendActivation : public BiosMachine {
protected:
    void TearDown() override {
        psx_bios_registry_reset_for_test();
        BiosMachine::TearDown();
    }
};

TEST_F(BackendActivation, RegisteredTestImageActivatesTheTranslation) {
    // A ROM image whose kernel copy holds the table dispatcher's words (any
    // bytes do: the translation checks RAM against this copy).
    std::vector<uint8_t> rom(0x80000);
    for (size_t i = 0; i < rom.size(); ++i) rom[i] = static_cast<uint8_t>(i * 7u + 3u);
    const std::filesystem::path file = dir_ / "test_bios.bin";
    write_file(file, std::string(rom.begin(), rom.end()));
    const uint32_t crc = crc32_compute(rom.data(), rom.size());

    static PsxBiosImage image;
    image = test_image_record(crc, static_cast<uint32_t>(rom.size()));
    static PsxBiosBackend backend;
    backend = Zovirarodu_psx_bios_backend;
    backend.image = &image;
    ASSERT_EQ(psx_bios_register(&backend), 1);

    uint32_t seen_crc = 0;
    uint64_t seen_size = 0;
    ASSERT_EQ(bios_backend_for_file(file, &seen_crc, &seen_size), &backend);
    EXPECT_EQ(seen_crc, crc);
    rom[0x100] ^= 1;
    write_file(dir_ / "other.bin", std::string(rom.begin(), rom.end()));
    EXPECT_EQ(bios_backend_for_file(dir_ / "other.bin", nullptr, nullptr), nullptr);
    rom[0x100] ^= 1;

    psx_bios_set_active(nullptr);
    ASSERT_EQ(psx_bios_activate(&backend), 1);
    EXPECT_EQ(psx_bios_active, &backend);
    EXPECT_EQ(psx_bios_kernel_body_count, Zovirarodu_psx_bios_tables.kernel_body_count);
    EXPECT_GT(psx_bios_kernel_body_count, 100u);

    // The machine loads the file into ROM and the kernel installation copies
    // the kernel into RAM; then a B0 call reaches its routine.
    std::memcpy(bios_rom, rom.data(), rom.size());
    std::memcpy(ram + 0x500, rom.data() + kKernelRomOffset, 0x4BA0);
    install_vectors();
    set_word(0x49CC + 4 * 0x2A, 0x80078000u);
    CPUState seen{};
    stub(0x80078000u, [&seen](CPUState& c) { seen = c; });
    ctx.gpr[9] = 0x2A;
    const uint64_t hits = kbless_native_hits;
    Outcome o = call(0xB0u);
    ASSERT_TRUE(o.returned) << o.fatal;
    EXPECT_EQ(seen.gpr[PSX_REG_T0], 0xB0u);
    EXPECT_GT(kbless_native_hits, hits);  // the translated dispatcher ran

    // Once the kernel in RAM differs from the image, the translation of the
    // dispatcher is no longer used.
    ctx.write_word(0x2AA8, 0);
    EXPECT_EQ(psx_kernel_bless_dispatchable(0x2AA0), 0);
}

// The built-in BIOS's tables as built: sorted unique keys, and the rows of
// each window counted (docs/departures.md gives these counts against the
// design's and names where the missing resume points lie).
TEST(BuiltInBiosTables, TheTableHoldsItsRowsByWindow) {
    const PsxBiosTables& t = Zovirarodu_psx_bios_tables;
    uint32_t kernel = 0, boot = 0, rom = 0;
    for (uint32_t i = 0; i < t.dispatch_count; ++i) {
        const uint32_t k = t.dispatch[i].key;
        if (i > 0) {
            EXPECT_LT(t.dispatch[i - 1].key, k) << i;
        }
        if (k >= 0x500u && k < 0x4BA0u) {
            ++kernel;
        } else if (k >= 0x1FC0A500u && k < 0x1FC1E244u) {
            ++boot;
        } else {
            EXPECT_GE(k, 0x1FC00000u) << std::hex << k;
            EXPECT_LT(k, 0x1FC80000u) << std::hex << k;
            ++rom;
        }
    }
    EXPECT_EQ(t.dispatch_count, 3928u);
    EXPECT_EQ(kernel, 851u);
    EXPECT_EQ(boot, 734u);
    EXPECT_EQ(rom, 2343u);
    EXPECT_EQ(t.kernel_body_count, 851u);
    uint32_t entries = 0;
    for (uint32_t i = 0; i < t.kernel_body_count; ++i) entries += t.kernel_bodies[i].key == t.kernel_bodies[i].start;
    EXPECT_EQ(entries, 266u);
    EXPECT_EQ(t.patch_range_count, 3u);
}

}  // namespace
}  // namespace Tamarind::test
