// Event delivery and reset, the root-counter and vertical-blank handlers
// with their services, and the default interrupt verifier.
#include "bios_machine.h"

namespace Tamarind::test {
namespace {

class KernelEvents : public BiosMachine {
protected:
    void SetUp() override {
        BiosMachine::SetUp();
        make_kernel_tables(kRecords);
    }
    static constexpr uint32_t kRecords = 6;
    struct Record {
        uint32_t cls, status, spec, mode, handler;
    };
    void set_record(uint32_t i, Record r) {
        const uint32_t a = kEventTable + 28 * i;
        set_word(a, r.cls);
        set_word(a + 4, r.status);
        set_word(a + 8, r.spec);
        set_word(a + 12, r.mode);
        set_word(a + 16, r.handler);
    }
    uint32_t status(uint32_t i) const { return word(kEventTable + 28 * i + 4); }
    void clear_records() {
        for (uint32_t i = 0; i < kRecords; ++i) set_record(i, {0, 0, 0, 0, 0});
    }
    void kcall(uint32_t routine, uint32_t a0, uint32_t a1, uint32_t a2 = 0) { call_routine(routine, a0, a1, a2); }
};

TEST_F(KernelEvents, DeliveryServesRecordsByModeInTableOrder) {
    std::vector<uint32_t> calls;
    stub(0x80075000u, [&](CPUState& c) { calls.push_back(0x5000u ^ c.gpr[PSX_REG_A1]); });
    stub(0x80075100u, [&](CPUState& c) { calls.push_back(0x5100u ^ c.gpr[PSX_REG_A1]); });
    set_record(0, {0xF0000001u, 0x2000u, 0x1000u, 0x1000u, 0x80075100u});  // call
    set_record(1, {0xF0000001u, 0x2000u, 0x1000u, 0x2000u, 0});            // mark ready
    set_record(2, {0xF0000001u, 0x2000u, 0x1000u, 0x1000u, 0});            // handler 0: skipped
    set_record(3, {0xF0000001u, 0x4000u, 0x1000u, 0x1000u, 0x80075000u});  // already ready
    set_record(4, {0xF0000001u, 0x2000u, 0x0020u, 0x2000u, 0});            // other spec
    set_record(5, {0xF0000001u, 0x2000u, 0x1000u, 0x1000u, 0x80075000u});  // call, second
    const uint32_t sp = ctx.gpr[PSX_REG_SP];
    kcall(0x2610u, 0xF0000001u, 0x1000u);
    EXPECT_EQ(ctx.gpr[PSX_REG_V0], 0u);
    EXPECT_EQ(ctx.gpr[PSX_REG_SP], sp);
    EXPECT_EQ(calls, (std::vector<uint32_t>{0x5100u ^ 0x1000u, 0x5000u ^ 0x1000u}));
    EXPECT_EQ(status(0), 0x2000u);  // a called record stays enabled
    EXPECT_EQ(status(1), 0x4000u);
    EXPECT_EQ(status(2), 0x2000u);
    EXPECT_EQ(status(3), 0x4000u);
    EXPECT_EQ(status(4), 0x2000u);
    // Reset: ready records of mode 0x2000 only.
    kcall(0x26E4u, 0xF0000001u, 0x1000u);
    EXPECT_EQ(status(1), 0x2000u);
    EXPECT_EQ(status(3), 0x4000u);  // mode 0x1000 stays ready
}

TEST_F(KernelEvents, EmptyTableReturnsAtOnce) {
    set_word(0x124, 0);
    set_record(0, {0xF0000001u, 0x2000u, 0x1000u, 0x2000u, 0});
    kcall(0x2610u, 0xF0000001u, 0x1000u);
    kcall(0x26E4u, 0xF0000001u, 0x1000u);
    EXPECT_EQ(status(0), 0x2000u);
}

TEST_F(KernelEvents, CdromEventClearResetsItsSpecsInOrder) {
    std::vector<uint32_t> specs;
    set_word(0x49CC + 4 * 0x20, 0x8007F000u);
    stub(0x8007F000u, [&](CPUState& c) {
        EXPECT_EQ(c.gpr[PSX_REG_A0], 0xF0000003u);
        specs.push_back(c.gpr[PSX_REG_A1]);
    });
    ctx.gpr[PSX_REG_S0] = 0x1010u;
    ctx.gpr[PSX_REG_S1] = 0x1111u;
    const uint32_t sp = ctx.gpr[PSX_REG_SP];
    kcall(0x06F8u, 0, 0);
    EXPECT_EQ(specs, (std::vector<uint32_t>{0x20, 0x80, 0x8000, 0x100, 0x200}));
    specs.clear();
    kcall(0x0774u, 0, 0);
    EXPECT_EQ(specs, (std::vector<uint32_t>{0x40, 0x10, 0x20, 0x80, 0x8000, 0x100, 0x200}));
    EXPECT_EQ(ctx.gpr[PSX_REG_S0], 0x1010u);
    EXPECT_EQ(ctx.gpr[PSX_REG_S1], 0x1111u);
    EXPECT_EQ(ctx.gpr[PSX_REG_SP], sp);
}

class RootCounters : public KernelEvents {
protected:
    void SetUp() override {
        KernelEvents::SetUp();
        clear_records();
        install_rcnt_elements();
    }
    void arm_jump_buffer() {
        set_word(kJumpBuffer + 0, kSentinel);
        set_word(kJumpBuffer + 4, ctx.gpr[PSX_REG_SP]);
    }
};

TEST_F(RootCounters, InstallerLinksElementsAndClearsCounters) {
    i_mask = 0x7F;
    set_word(kChainTable + 8, 0x7000);  // an element already in class 1
    set_word(0x7000, 0);
    kcall(0x1CE0u, 1, 0);
    EXPECT_EQ(ctx.gpr[PSX_REG_V0], 0u);
    EXPECT_EQ(i_mask, 0x0Eu);
    std::vector<uint32_t> chain;
    for (uint32_t e = word(kChainTable + 8); e && chain.size() < 8; e = word(e)) chain.push_back(e);
    EXPECT_EQ(chain, (std::vector<uint32_t>{0x461C, 0x460C, 0x45FC, 0x45EC, 0x7000}));
    for (uint32_t n = 0; n < 4; ++n) EXPECT_EQ(word(0x64FC + 4 * n), 1u);
    // The auto-end flag service returns the previous value.
    kcall(0x1D84u, 3, 0);
    EXPECT_EQ(ctx.gpr[PSX_REG_V0], 1u);
    EXPECT_EQ(word(0x6508), 0u);
}

TEST_F(RootCounters, CounterServices) {
    // Program counter 0: mode 0, target 0x1234, then mode 0x58.
    std::vector<std::pair<uint32_t, uint32_t>> writes;
    static std::vector<std::pair<uint32_t, uint32_t>>* s_writes;
    s_writes = &writes;
    ctx.write_half = [](uint32_t a, uint32_t v) {
        s_writes->emplace_back(a, v);
        psx_write_half(a, v);
    };
    kcall(0x1DC4u, 0, 0x1234u, 0x1000u);
    EXPECT_EQ(ctx.gpr[PSX_REG_V0], 1u);
    EXPECT_EQ(writes, (std::vector<std::pair<uint32_t, uint32_t>>{
                          {0xBF801104u, 0}, {0xBF801108u, 0x1234u}, {0xBF801104u, 0x58u}}));
    // The high half of the counter number is dropped; flags 0x10 and 0x1.
    writes.clear();
    kcall(0x1DC4u, 0xF2000002u, 0x10, 0x11u);
    EXPECT_EQ(writes.back(), (std::pair<uint32_t, uint32_t>{0xBF801124u, 0x149u}));
    writes.clear();
    kcall(0x1DC4u, 3, 0x10, 0x1000u);
    EXPECT_EQ(ctx.gpr[PSX_REG_V0], 0u);
    EXPECT_TRUE(writes.empty());
    ctx.write_half = psx_write_half;
    // Reading compares all 32 bits.
    kcall(0x1DA0u, 0xF2000002u, 0);
    EXPECT_EQ(ctx.gpr[PSX_REG_V0], 0u);
    // Enable ORs the ROM table's word into I_MASK for every index.
    std::memcpy(bios_rom + 0xA2CC + 4 * 3, "\x01\x00\x00\x00", 4);
    i_mask = 0x10;
    kcall(0x1E24u, 3, 0);
    EXPECT_EQ(ctx.gpr[PSX_REG_V0], 0u);
    EXPECT_EQ(i_mask, 0x11u);
}

TEST_F(RootCounters, VerticalBlankBecomesItsEventAndIsAcknowledged) {
    for (uint32_t auto_end : {1u, 0u}) {
        SCOPED_TRACE(auto_end);
        make_kernel_tables(kRecords);
        clear_records();
        set_word(kChainTable, 0);
        set_word(kChainTable + 8, 0);
        set_word(kChainTable + 16, 0);
        kcall(0x1CE0u, 1, 0);
        set_word(0x6508, auto_end);
        int later = 0;  // a later element, which ends the exception itself
        stub(0x80076000u, [&](CPUState& c) {
            ++later;
            c.gpr[PSX_REG_RA] = 0x29CCu;
        });
        link_element(2, 0x7100, 0x80076000u, 0);
        set_record(0, {0xF2000003u, 0x2000u, 2u, 0x2000u, 0});
        arm_jump_buffer();
        ctx.cop0[PSX_COP0_SR] = 0x401u;
        ctx.gpr[PSX_REG_S1] = 0x5151u;
        i_mask = 1;
        psx_irq_raise(0, 0);
        psx_check_interrupts_at(&ctx, 0x80010000u);
        EXPECT_EQ(status(0), 0x4000u);
        EXPECT_EQ(i_stat & 1u, auto_end ? 0u : 1u);
        EXPECT_EQ(later, auto_end ? 0 : 1);
        EXPECT_EQ(ctx.gpr[PSX_REG_S1], 0x5151u);
        i_stat = 0;
        psx_irq_refresh_cause_ip2();
    }
}

TEST_F(RootCounters, EveryVerticalBlankIsHandled) {
    kcall(0x1CE0u, 1, 0);
    set_record(0, {0xF2000003u, 0x2000u, 2u, 0x2000u, 0});
    for (int n = 0; n < 50; ++n) {
        psx_cpu_charge(0x2000);  // past the pause the machine keeps after an exception
        set_word(kEventTable + 4, 0x2000u);
        ctx.cop0[PSX_COP0_SR] = 0x401u;
        i_mask = 1;
        psx_irq_raise(0, 0);
        psx_check_interrupts_at(&ctx, 0x80010000u);
        ASSERT_EQ(status(0), 0x4000u) << n;
        ASSERT_EQ(i_stat & 1u, 0u) << n;
    }
}

TEST_F(RootCounters, FirstHandlerOfAMaskedSourceDeliversNothing) {
    set_record(0, {0xF2000001u, 0x2000u, 2u, 0x2000u, 0});
    i_stat = 0x20;
    i_mask = 0;
    kcall(0x1B24u, 0, 0);
    EXPECT_EQ(ctx.gpr[PSX_REG_V0], 0u);
    EXPECT_EQ(status(0), 0x2000u);
    i_mask = 0x20;
    kcall(0x1B24u, 0, 0);
    EXPECT_EQ(ctx.gpr[PSX_REG_V0], 1u);
    EXPECT_EQ(status(0), 0x4000u);
    EXPECT_EQ(i_stat, 0x20u);  // the first handler never acknowledges
}

class Verifier : public KernelEvents {
protected:
    void SetUp() override {
        KernelEvents::SetUp();
        clear_records();
    }
    // Records for every hardware class, in the order of their classes.
    void enable_all_classes() {
        make_kernel_tables(11);
        for (uint32_t i = 0; i < 11; ++i) set_record(i, {0xF0000001u + i, 0x2000u, 0x1000u, 0x1000u, 0x80077000u});
    }
};

TEST_F(Verifier, DeliversEnabledPendingSourcesInItsOrder) {
    enable_all_classes();
    std::vector<uint32_t> delivered;
    stub(0x80077000u, [&](CPUState& c) { delivered.push_back(c.gpr[PSX_REG_A0] & 0xFu); });
    i_mask = 0x7FF & ~0x080u;  // the controller port masked
    i_stat = 0x7FF;
    set_word(0x650C + 4 * 0, 1);  // acknowledge VBLANK
    set_word(0x650C + 4 * 8, 1);  // and the serial port
    set_word(0x650C + 4 * 7, 1);  // masked: not acknowledged all the same
    kcall(0x16E4u, 0, 0);
    EXPECT_EQ(ctx.gpr[PSX_REG_V0], 0u);
    // CD-ROM, SPU, GPU, PIO, serial, VBLANK, counters 0, 1, 2 (class 6
    // twice), DMA.
    EXPECT_EQ(delivered, (std::vector<uint32_t>{3, 9, 2, 0xA, 0xB, 1, 5, 6, 6, 4}));
    EXPECT_EQ(i_stat, 0x7FFu & ~0x101u);
}

TEST_F(Verifier, NothingEnabledNothingDone) {
    enable_all_classes();
    int delivered = 0;
    counting_stub(0x80077000u, &delivered, 0);
    i_mask = 0;
    i_stat = 0x7FF;
    for (uint32_t n = 0; n < 11; ++n) set_word(0x650C + 4 * n, 1);
    kcall(0x16E4u, 0, 0);
    EXPECT_EQ(delivered, 0);
    EXPECT_EQ(i_stat, 0x7FFu);
}

TEST_F(Verifier, InstallerAndSetter) {
    for (uint32_t n = 0; n < 11; ++n) set_word(0x650C + 4 * n, 0xFFFFFFFFu);
    set_word(kChainTable + 24, 0x7000);
    set_word(0x6538, 0xCAFEu);  // the word after the table
    kcall(0x1CA0u, 3, 0);
    EXPECT_EQ(ctx.gpr[PSX_REG_V0], 0u);
    for (uint32_t n = 0; n < 11; ++n) EXPECT_EQ(word(0x650C + 4 * n), 0u) << n;
    EXPECT_EQ(word(0x6538), 0xCAFEu);
    EXPECT_EQ(word(kChainTable + 24), 0x462Cu);
    EXPECT_EQ(word(0x462C), 0x7000u);
    kcall(0x1CC8u, 4, 0x99u);
    EXPECT_EQ(ctx.gpr[PSX_REG_V0], 0x650Cu);
    EXPECT_EQ(word(0x650C + 16), 0x99u);
}

}  // namespace
}  // namespace Tamarind::test
