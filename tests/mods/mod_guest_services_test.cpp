// Guest services for plugins over the real machine core, sound processor and
// GPU, with a stand-in BIOS backend whose guest function clobbers the CPU
// context, writes memory and spends cycles.
#include <gtest/gtest.h>

#include "mods/mod_guest_services.h"
#include "mods/mod_runtime_state.h"
#include "psx_cycle_charge.h"
#include "psx_cycles.h"
#include "psx_memory.h"
#include "runtime/bios/psx_bios.h"
#include "runtime/core/cycle_freeze.h"
#include "runtime/dispatch/irq_snapshot.h"
#include "runtime/dispatch/runtime_reset.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/spu/spu.h"

#include <cstring>
#include <vector>

extern "C" int s_host_output_depth;

namespace {

constexpr uint32_t kTarget = 0x80040000u;
constexpr uint32_t kReturn = 0x80001000u;
constexpr uint32_t kResult = 0x80030000u;

uint32_t g_spend = 0;
uint32_t g_seen_ra = 0;
uint32_t g_seen_depth = 0;

// The guest function: v0 = a0 + a1 + a2 + a3, stored at kResult too; every
// other register, the PC, hi, lo and the timing fields are trashed.
void guest_call(CPUState* c, uint32_t target, uint32_t return_pc) {
    ASSERT_EQ(target, kTarget);
    g_seen_ra = c->gpr[31];
    g_seen_depth = psx_snapshot_host_call_depth();
    const uint32_t sum = c->gpr[4] + c->gpr[5] + c->gpr[6] + c->gpr[7];
    for (uint32_t& r : c->gpr) r = 0xDEADBEEFu;
    c->gpr[2] = sum;
    c->pc = return_pc + 0x40;
    c->hi = c->lo = 0xFEEDu;
    c->muldiv_ready_cycle += 1000;
    c->load_pending_reg = 7;
    psx_write_word(kResult, sum);
    for (uint32_t i = 0; i < g_spend / 10; ++i) psx_cpu_charge(10);
}
void guest_dispatch(CPUState*, uint32_t) {}

const PsxBiosImage kImage{};
const PsxBiosBackend kBackend = {&kImage, guest_dispatch, guest_call, nullptr, 0, nullptr, 0};

class ModGuestServices : public ::testing::Test {
protected:
    void SetUp() override {
        psx_runtime_reset_all();
        g_psx_ram_size = 0x200000;
        g_psx_ram_mask = 0x1FFFFF;
        std::memset(memory_get_ram_ptr(), 0, 0x200000);
        psx_bios_set_active(&kBackend);
        spu_reset();
        g_spend = 0;
        for (uint32_t i = 0; i < 32; ++i) cpu_.gpr[i] = 0x1000u + i;
        cpu_.pc = 0x80012345u;
        cpu_.hi = 0x11u;
        cpu_.lo = 0x22u;
        cpu_.muldiv_ready_cycle = 5;
    }
    void TearDown() override {
        psx_bios_set_active(nullptr);
        s_host_output_depth = 0;
        TamarindV4::state().local_view_plan = false;
        psx_cycle_uncharged_end(nullptr);
    }
    CPUState cpu_{};
};

TEST_F(ModGuestServices, CallGuestKeepsEveryRegisterAndChargesTheCall) {
    const CPUState before = cpu_;
    g_spend = 500;
    const uint64_t start = psx_get_cycle_count();
    EXPECT_EQ(psx_mod_call_guest(&cpu_, kTarget, kReturn, 1, 2, 3, 4), 10u);
    EXPECT_EQ(std::memcmp(cpu_.gpr, before.gpr, sizeof cpu_.gpr), 0);
    EXPECT_EQ(cpu_.pc, before.pc);
    EXPECT_EQ(cpu_.hi, before.hi);
    EXPECT_EQ(cpu_.lo, before.lo);
    EXPECT_EQ(g_seen_ra, kReturn);
    EXPECT_EQ(g_seen_depth, 1u) << "savestates wait while the call runs";
    EXPECT_EQ(psx_snapshot_host_call_depth(), 0u);
    EXPECT_EQ(psx_read_word(kResult), 10u) << "memory shows the call's effects";
    EXPECT_GE(psx_get_cycle_count(), start + 500);
}

TEST_F(ModGuestServices, CallsWithoutACpuContextAreRefusedAndRunNothing) {
    g_seen_ra = 0;
    const uint64_t start = psx_get_cycle_count();
    EXPECT_EQ(psx_mod_call_guest(nullptr, kTarget, kReturn, 1, 2, 3, 4), 0u);
    int thawed = 7;
    uint64_t counted = 7;
    EXPECT_EQ(psx_mod_call_guest_uncharged_counted(nullptr, kTarget, kReturn, 1, 2, 3, 4, 100, &thawed, &counted), 0u);
    EXPECT_EQ(thawed, 0);
    EXPECT_EQ(counted, 0u);
    EXPECT_EQ(g_seen_ra, 0u) << "the guest function never ran";
    EXPECT_EQ(psx_read_word(kResult), 0u);
    EXPECT_EQ(psx_snapshot_host_call_depth(), 0u);
    EXPECT_EQ(psx_get_cycle_count(), start);
}

TEST_F(ModGuestServices, UnchargedCallsUndoGuestTimeUnlessTheyRunPastTheLimit) {
    g_spend = 1000;
    const uint64_t start = psx_get_cycle_count();
    int thawed = -1;
    uint64_t counted = 0;
    EXPECT_EQ(psx_mod_call_guest_uncharged_counted(&cpu_, kTarget, kReturn, 5, 0, 0, 0, 50000, &thawed, &counted), 5u);
    EXPECT_EQ(thawed, 0);
    EXPECT_EQ(counted, 1000u);
    EXPECT_EQ(psx_get_cycle_count(), start);
    EXPECT_EQ(cpu_.muldiv_ready_cycle, 5u) << "the timing fields are put back too";
    EXPECT_EQ(cpu_.load_pending_reg, 0u);

    g_spend = 70000;
    EXPECT_EQ(psx_mod_call_guest_uncharged(&cpu_, kTarget, kReturn, 6, 0, 0, 0, 50000, &thawed), 6u);
    EXPECT_EQ(thawed, 1);
    EXPECT_GE(psx_get_cycle_count(), start + 70000);

    // Inside a section already running, the call runs in it.
    PsxCycleFreezeRecord outer{};
    ASSERT_EQ(psx_cycle_uncharged_begin(&outer, 1u << 30), 1);
    g_spend = 100;
    EXPECT_EQ(psx_mod_call_guest_uncharged_counted(&cpu_, kTarget, kReturn, 7, 0, 0, 0, 50, &thawed, &counted), 7u);
    EXPECT_EQ(thawed, 0);
    EXPECT_EQ(counted, 0u);
    psx_cycle_uncharged_end(&outer);
}

TEST_F(ModGuestServices, HostWritesCoverOddRangesUpToTheEndOfRam) {
    const uint8_t bytes[7] = {1, 2, 3, 4, 5, 6, 7};
    ASSERT_EQ(psx_mod_host_write_ram(0x80010002u, bytes, 7), 1);
    EXPECT_EQ(psx_read_word(0x80010000u), 0x02010000u);
    EXPECT_EQ(psx_read_word(0x80010004u), 0x06050403u);
    EXPECT_EQ(psx_read_word(0x80010008u), 0x00000007u);

    const uint32_t end = 0x80000000u + g_psx_ram_size;
    const struct {
        uint32_t address;
        uint32_t length;
        int result;
    } cases[] = {
        {end - 4, 4, 1}, {end - 4, 5, 0}, {0xA0000000u + g_psx_ram_size - 1, 1, 1},
        {0xC0000000u, 1, 0}, {end, 0, 1}, {0x80000000u, 0xFFFFFFFFu, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(psx_mod_host_write_ram(c.address, bytes, c.length), c.result) << std::hex << c.address << "+" << c.length;
    }
    EXPECT_EQ(psx_mod_host_write_ram(0x80010000u, nullptr, 1), 0);
    EXPECT_EQ(psx_mod_host_write_ram(0x80010000u, nullptr, 0), 1);
}

TEST_F(ModGuestServices, SpuUploadLeavesTheTransferModeAsAsked) {
    for (uint32_t i = 0; i < 4; ++i) psx_write_word(0x80020000u + 4 * i, 0x01010101u * (i + 1));
    ASSERT_EQ(psx_mod_spu_upload(0x1000, 0x80020000u, 16, 0), 1);
    EXPECT_EQ(spu_ctrl_read() & 0x30u, 0x20u) << "still in DMA-write mode";
    ASSERT_EQ(psx_mod_spu_upload(0x1000, 0x80020000u, 16, 1), 1);
    EXPECT_EQ(spu_ctrl_read() & 0x30u, 0u);
    for (const auto& bad : {std::vector<uint32_t>{0x1004, 0x80020000u, 16}, {0x1000, 0x80020002u, 16},
                            {0x1000, 0x80020000u, 6}, {0x80000, 0x80020000u, 16}, {0, 0x80020000u, 0x80004}}) {
        EXPECT_EQ(psx_mod_spu_upload(bad[0], bad[1], bad[2], 1), 0) << std::hex << bad[0] << " " << bad[1];
    }
}

TEST_F(ModGuestServices, ImageUploadReachesVramAndSetsTheDmaDirectionLikeTheSdk) {
    for (uint32_t i = 0; i < 16; ++i) psx_write_word(0x80020000u + 4 * i, 0x00010001u * (i + 1));
    const auto read_back = [](uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
        gpu_write_gp0(0xC0000000u);
        gpu_write_gp0(x | y << 16);
        gpu_write_gp0(w | h << 16);
        std::vector<uint32_t> words((w * h + 1) / 2);
        for (uint32_t& word : words) word = gpu_read_gpuread();
        return words;
    };
    const auto direction = [] { return (gpu_read_gpustat() >> 29) & 3u; };

    ASSERT_EQ(psx_mod_psyq_load_image(16, 8, 8, 4, 0x80020000u), 1);
    EXPECT_EQ(direction(), 2u) << "16 words: left as after a DMA transfer";
    const std::vector<uint32_t> got = read_back(16, 8, 8, 4);
    for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(got[i], 0x00010001u * (i + 1)) << i;

    ASSERT_EQ(psx_mod_psyq_load_image(100, 100, 5, 5, 0x80020000u), 1);
    EXPECT_EQ(direction(), 0u) << "13 words: direction off";
    EXPECT_EQ(read_back(100, 100, 5, 5)[12] & 0xFFFFu, 0x000Du);

    EXPECT_EQ(psx_mod_psyq_load_image(0, 0, 0, 4, 0x80020000u), 0);
    EXPECT_EQ(psx_mod_psyq_load_image(1024, 0, 1, 1, 0x80020000u), 0);
    EXPECT_EQ(psx_mod_psyq_load_image(0, 0, 1, 1, 0x80020002u), 0);
    EXPECT_EQ(psx_mod_psyq_load_image(0, 0, 1024, 512, 0x80000000u + g_psx_ram_size - 16), 0);
}

TEST_F(ModGuestServices, HostOutputScopeRefusesEveryChangeButAnswersQueries) {
    s_host_output_depth = 1;
    TamarindV4::state().local_view_plan = true;
    const uint8_t data[2048] = {};
    const uint16_t regs[8] = {};
    int thawed = -1;
    uint64_t counted = 9;
    EXPECT_EQ(psx_mod_call_guest(&cpu_, kTarget, kReturn, 1, 1, 1, 1), 0u);
    EXPECT_EQ(psx_mod_call_guest_uncharged_counted(&cpu_, kTarget, kReturn, 1, 1, 1, 1, 9, &thawed, &counted), 0u);
    EXPECT_EQ(thawed, 0);
    EXPECT_EQ(counted, 0u);
    EXPECT_EQ(psx_read_word(kResult), 0u) << "the guest function never ran";
    EXPECT_EQ(psx_mod_host_write_ram(0x80010000u, data, 4), 0);
    EXPECT_EQ(psx_mod_dma_write_ram(0x80010000u, data, 4, 0), 0);
    EXPECT_EQ(psx_mod_resident_cd_read(0x80010000u, data, 20, 1), 0);
    EXPECT_EQ(psx_mod_resident_cd_sector(20, data), 0);
    EXPECT_EQ(psx_mod_spu_upload(0, 0x80010000u, 4, 1), 0);
    EXPECT_EQ(psx_mod_psyq_load_image(0, 0, 1, 1, 0x80010000u), 0);
    EXPECT_EQ(psx_mod_spu_sample_bank(1, data, 16), 0);
    EXPECT_EQ(psx_mod_spu_private_voice_claim(1, 1), 0);
    EXPECT_EQ(psx_mod_spu_private_voice_play(0, 1, regs, 0), 0);
    EXPECT_EQ(psx_mod_spu_private_voice_active(), spu_private_voice_active());
    EXPECT_EQ(psx_mod_spu_sample_bank_epoch(), spu_sample_bank_epoch());

    s_host_output_depth = 0;
    EXPECT_EQ(psx_mod_spu_sample_bank(1, data, 16), 1) << "outside the scope the target answers";
    EXPECT_EQ(psx_mod_spu_private_voice_claim(0x55, 1), 1);
    EXPECT_EQ(psx_mod_spu_private_voice_owner(0), 0x55u);
    EXPECT_EQ(psx_mod_spu_private_voice_release(0x55, 1), 1);
}

TEST_F(ModGuestServices, ResidentReadWithTheDriveIdleWritesNothing) {
    std::vector<uint8_t> data(2 * 2048, 0xAB);
    EXPECT_EQ(psx_mod_resident_cd_read(0x80010000u, data.data(), 20, 2), 0);
    EXPECT_EQ(psx_read_word(0x80010000u), 0u);
    EXPECT_EQ(psx_mod_resident_cd_read(0x80010002u, data.data(), 20, 1), 0) << "destination not word-aligned";
    EXPECT_EQ(psx_mod_resident_cd_read(0x80010000u, data.data(), 20, 0), 0);
    EXPECT_EQ(psx_mod_resident_cd_read(0x80010000u, nullptr, 20, 1), 0);
}

}  // namespace
