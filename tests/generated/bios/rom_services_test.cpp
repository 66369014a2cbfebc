// The smaller ROM services on a synthetic ROM: GPU access and the cache
// flush against recorded bus writes, system information and the RAM size,
// the unimplemented-call report, the fatal stop and the mute, the start-up
// configuration record and hooks, the boot-program launcher, the BIOS start
// and stop routines and the card requests.
#include "rom_machine.h"

#include <functional>
#include <utility>

namespace Tamarind::test {
namespace {

using Write = std::pair<uint32_t, uint32_t>;  // physical address, value
std::vector<Write>* g_writes = nullptr;
std::function<void()>* g_on_exp2_081 = nullptr;  // at a byte store to 0x1F802081
std::vector<uint32_t>* g_isolated = nullptr;
uint32_t* g_sr = nullptr;
uint32_t g_gpustat = 0x14000000u;

void record_word(uint32_t a, uint32_t v) {
    if (g_sr && (*g_sr & 0x10000u)) g_isolated->push_back(a);
    const uint32_t p = a & 0x1FFFFFFFu;
    if (p >= 0x1F801000u && p < 0x1F803000u) g_writes->push_back({p, v});
    psx_write_word(a, v);
}
void record_half(uint32_t a, uint32_t v) {
    const uint32_t p = a & 0x1FFFFFFFu;
    if (p >= 0x1F801000u && p < 0x1F803000u) g_writes->push_back({p, v});
    psx_write_half(a, v);
}
void record_byte(uint32_t a, uint32_t v) {
    const uint32_t p = a & 0x1FFFFFFFu;
    if (p == 0x1F802081u && g_on_exp2_081 && *g_on_exp2_081) (*g_on_exp2_081)();
    if (p >= 0x1F801000u && p < 0x1F803000u) g_writes->push_back({p, v});
    psx_write_byte(a, v);
}
uint32_t status_word(uint32_t a) {
    if ((a & 0x1FFFFFFFu) == 0x1F801814u) return g_gpustat;
    return psx_read_word(a);
}

class RomServices : public RomMachine {
protected:
    void SetUp() override {
        RomMachine::SetUp();
        g_writes = &writes_;
        g_isolated = &isolated_;
        g_sr = &ctx.cop0[PSX_COP0_SR];
        g_gpustat = 0x14000000u;
        ctx.write_word = record_word;
        ctx.write_half = record_half;
        ctx.write_byte = record_byte;
        ctx.read_word = status_word;
        stub(0xBFC04F64u, [this](CPUState& c) {
            prints_.push_back({c.gpr[PSX_REG_A0], c.gpr[PSX_REG_A1]});
        });
    }
    void TearDown() override {
        g_writes = nullptr;
        g_on_exp2_081 = nullptr;
        g_isolated = nullptr;
        g_sr = nullptr;
        RomMachine::TearDown();
    }
    std::vector<Write> io_writes(uint32_t lo, uint32_t hi) const {
        std::vector<Write> w;
        for (const Write& x : writes_)
            if (x.first >= lo && x.first < hi) w.push_back(x);
        return w;
    }

    std::vector<Write> writes_, prints_;
    std::vector<uint32_t> isolated_;
};

TEST_F(RomServices, GpuCommandsUploadsAndTheAbort) {
    // CPU upload of 3 x 1 pixels: three set-up words and one data word.
    set_word(0x80100000u, 0x11112222u);
    set_word(0x80100004u, 0x33334444u);
    set_word(ctx.gpr[PSX_REG_SP] + 16, 0x80100000u);
    EXPECT_EQ(call_routine(0x1FC051F8u, 5, 6, 3, 1), 0u);
    EXPECT_EQ(io_writes(0x1F801810u, 0x1F801811u),
              (std::vector<Write>{{0x1F801810u, 0xA0000000u}, {0x1F801810u, 0x00060005u},
                                  {0x1F801810u, 0x00010003u}, {0x1F801810u, 0x11112222u}}));
    // DMA upload of 16 x 3: blocks of 16 words, BCR 0x00010010.
    writes_.clear();
    set_word(ctx.gpr[PSX_REG_SP] + 16, 0x80100000u);
    call_routine(0x1FC053C4u, 0, 0, 16, 3);
    const std::vector<Write> dma = io_writes(0x1F8010A0u, 0x1F8010ACu);
    EXPECT_EQ(dma, (std::vector<Write>{{0x1F8010A0u, 0x80100000u}, {0x1F8010A4u, 0x00010010u},
                                       {0x1F8010A8u, 0x01000201u}}));
    // A single command and a list go to GP0 after the wait.
    writes_.clear();
    EXPECT_EQ(call_routine(0x1FC05474u, 0xE1000123u), 0u);
    set_word(0x80100008u, 0xE2000000u);
    call_routine(0x1FC054A0u, 0x80100000u, 3);
    EXPECT_EQ(io_writes(0x1F801810u, 0x1F801811u),
              (std::vector<Write>{{0x1F801810u, 0xE1000123u}, {0x1F801810u, 0x11112222u},
                                  {0x1F801810u, 0x33334444u}, {0x1F801810u, 0xE2000000u}}));
    // The report prints the message and status, then aborts.
    writes_.clear();
    call_routine(0x1FC051CCu, 0xBFC09999u);
    EXPECT_EQ(prints_, (std::vector<Write>{{0xBFC097B4u, 0xBFC09999u}}));
    EXPECT_EQ(io_writes(0x1F8010A8u, 0x1F801818u),
              (std::vector<Write>{{0x1F8010A8u, 0x401u}, {0x1F801814u, 0x04000000u}, {0x1F801814u, 0x02000000u},
                                  {0x1F801814u, 0x01000000u}}));
    EXPECT_EQ(call_routine(0x1FC052E4u), 0x14000000u);
    EXPECT_EQ(ctx.gpr[PSX_REG_SP], 0x801FFF00u);
}

TEST_F(RomServices, GpuWaitWithTheDmaDirectionOnEndsInDirectionOff) {
    g_gpustat = 0x74000000u;  // DMA direction set, ready
    writes_.clear();
    EXPECT_EQ(call_routine(0x1FC052F4u), 0u);
    EXPECT_EQ(io_writes(0x1F801814u, 0x1F801815u), (std::vector<Write>{{0x1F801814u, 0x04000000u}}));
}

TEST_F(RomServices, CacheFlushStoresIsolatedAndRestoresTheStatus) {
    ctx.cop0[PSX_COP0_SR] = 0x40000401u;
    for (uint32_t a = 0; a < 0x1000; a += 4) set_word(a, 0xCAFE0000u | a);
    call_routine(0x1FC057F0u);
    EXPECT_EQ(ctx.cop0[PSX_COP0_SR], 0x40000401u);
    EXPECT_EQ(psx_read_word(0xFFFE0130u), 0x1E988u);
    ASSERT_EQ(isolated_.size(), 256u);
    EXPECT_EQ(isolated_.back(), 0xFF0u);
    for (uint32_t a = 0; a < 0x1000; a += 4) EXPECT_EQ(word(a), 0xCAFE0000u | a);
}

TEST_F(RomServices, SystemInformationAndRamSize) {
    const uint32_t answers[3] = {0xBFC06248u, 0xBFC06278u, 0xBFC06298u};
    for (uint32_t i = 0; i < 3; ++i) rom_word(0xA2DC + 4 * i, answers[i]);
    rom_word(0xA2DC + 4 * 15, 0xBFC06248u);  // beyond the table: never read
    EXPECT_EQ(call_routine(0x1FC06220u, 0), 0x20260101u);
    EXPECT_EQ(call_routine(0x1FC06220u, 2), 1u);
    EXPECT_EQ(call_routine(0x1FC06220u, 15), 0u);
    EXPECT_EQ(call_routine(0x1FC06220u, 0xFFFFFFFFu), 0u);
    struct Case {
        uint32_t megabytes, written;
    } cases[] = {{8, 0xB88}, {2, 0x888}, {4, 0xC88}, {16, 0xF88}};
    for (const Case& c : cases) {
        psx_write_word(0x1F801060u, 0xB88u);
        prints_.clear();
        call_routine(0x1FC062A8u, c.megabytes);
        EXPECT_EQ(psx_read_word(0x1F801060u), c.written) << c.megabytes;
        EXPECT_EQ(word(0x60), c.megabytes);
        EXPECT_EQ(prints_, (std::vector<Write>{{0xBFC09A14u, c.megabytes}}));
        EXPECT_EQ(call_routine(0x1FC06220u, 1), c.megabytes * 1024u);
    }
    for (uint32_t bad : {3u, 32u}) {
        psx_write_word(0x1F801060u, 0xB88u);
        prints_.clear();
        call_routine(0x1FC062A8u, bad);
        EXPECT_EQ(psx_read_word(0x1F801060u), 0xB88u);
        EXPECT_EQ(word(0x60), 16u);
        ASSERT_EQ(prints_.size(), 1u);
        EXPECT_EQ(prints_[0].first, 0xBFC099E8u);
    }
}

TEST_F(RomServices, UnimplementedCallReportFatalStopAndMute) {
    std::vector<uint32_t> formats;
    std::vector<uint32_t> first_args;
    stub(0xBFC091ECu, [&](CPUState& c) {
        formats.push_back(c.gpr[PSX_REG_A0]);
        if (formats.size() == 1)
            first_args = {c.gpr[PSX_REG_A1], c.gpr[PSX_REG_A2], c.gpr[PSX_REG_A3]};
    });
    std::function<void()> arm = [this] { interrupt_next_check(); };
    g_on_exp2_081 = &arm;
    set_word(0x110, 0x6200);
    ctx.gpr[PSX_REG_A0] = 0xB0;
    ctx.gpr[PSX_REG_A1] = 0x7F;
    ctx.gpr[PSX_REG_A2] = 0x80012345u;
    Outcome o = call(0x1FC05C8Cu);
    EXPECT_EQ(o.fatal, kInterrupted);  // it spins, taking interrupts
    EXPECT_EQ(ctx.cop0[PSX_COP0_EPC], 0xBFC05E08u);
    // The call, the status line, eight register lines, the resume line and
    // the closing text.
    EXPECT_EQ(formats.size(), 12u);
    EXPECT_EQ(first_args, (std::vector<uint32_t>{0xB0, 0x7F, 0x80012345u}));
    ASSERT_GE(formats.size(), 12u);
    EXPECT_EQ(formats[2], 0xBFC09894u);
    EXPECT_EQ(formats[10], 0xBFC099D4u);
    EXPECT_EQ(formats[11], 0xBFC09670u);
    EXPECT_EQ(io_writes(0x1F802081u, 0x1F802082u), (std::vector<Write>{{0x1F802081u, 0}}));
    g_on_exp2_081 = nullptr;
    no_interrupts();
    // Fatal stop: post code 0x0F, A0 0xA1 with 0x42 and the number.
    std::vector<uint32_t> args;
    kernel_stub(0xA0, 0xA1, [&](CPUState& c) { args = {c.gpr[PSX_REG_A0], c.gpr[PSX_REG_A1], c.gpr[PSX_REG_RA]}; });
    writes_.clear();
    ctx.gpr[PSX_REG_A0] = 906;
    call(0x1FC06A10u, 200);
    EXPECT_EQ(io_writes(0x1F802041u, 0x1F802042u), (std::vector<Write>{{0x1F802041u, 0x0F}}));
    EXPECT_EQ(args, (std::vector<uint32_t>{0x42, 906, 0xBFC06A38u}));
    // Mute: the four volumes in order.
    writes_.clear();
    call_routine(0x1FC069F4u);
    EXPECT_EQ(io_writes(0x1F801C00u, 0x1F802000u),
              (std::vector<Write>{{0x1F801D86u, 0}, {0x1F801D84u, 0}, {0x1F801D82u, 0}, {0x1F801D80u, 0}}));
}

TEST_F(RomServices, StartUpRecordAndExpansionHooks) {
    call_routine(0x1FC073E0u, 16, 4, 0x801FFF00u);
    EXPECT_EQ(word(0xAE88), 4u);
    EXPECT_EQ(word(0xAE8C), 16u);
    EXPECT_EQ(word(0xAE90), 0x801FFF00u);
    // The getter writes the stack top, the events, then the threads: one
    // word for all three keeps the thread count.
    EXPECT_EQ(call_routine(0x1FC073F8u, 0x80100000u, 0x80100000u, 0x80100000u), 4u);
    EXPECT_EQ(word(0x80100000u), 4u);
    call_routine(0x1FC07424u);
    // Hooks: nothing without the ROM's own address in its first word.
    int entered = 0;
    stub(0x80120000u, [&](CPUState& c) {
        ++entered;
        EXPECT_EQ(c.gpr[PSX_REG_RA], kSentinel);
    });
    call_routine(0x1FC0742Cu);
    call_routine(0x1FC07484u);
    EXPECT_EQ(entered, 0);
    // With it, the expansion region must hold the signature text.
    rom_word(0, 0xBFC00000u);
    rom_text(0x9C40, "SIG");
    call_routine(0x1FC0742Cu);
    EXPECT_EQ(entered, 0);  // the region reads as no signature here
}

TEST_F(RomServices, LauncherCopiesTheBootProgramInChunks) {
    std::vector<Write> chunks;
    stub(0xBFC085D8u, [&](CPUState& c) {
        chunks.push_back({c.gpr[PSX_REG_A1], c.gpr[PSX_REG_A2]});
        EXPECT_EQ(c.gpr[PSX_REG_A0], 0x80030000u + (c.gpr[PSX_REG_A1] - 0xBFC0A500u));
    });
    int flushes = 0, ran = 0;
    stub(0xBFC057F0u, [&](CPUState&) { ++flushes; });
    stub(0x80030000u, [&](CPUState& c) {
        ++ran;
        EXPECT_EQ(c.gpr[PSX_REG_A0], 7u);
        EXPECT_EQ(c.gpr[PSX_REG_RA], kSentinel);
        EXPECT_EQ(flushes, 1);
    });
    call_routine(0x1FC074DCu, 7);
    EXPECT_EQ(chunks, (std::vector<Write>{{0xBFC0A500u, 0x8000}, {0xBFC12500u, 0x8000}, {0xBFC1A500u, 0x3D44}}));
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(ctx.gpr[PSX_REG_SP], 0x801FFF00u);
}

TEST_F(RomServices, StartRunsMainAndStopEndsInItsLoops) {
    rom_text(0x9F4C, "BANNER");
    stub(0xBFC00144u, [](CPUState& c) { c.gpr[PSX_REG_V0] = 3; });
    std::vector<uint32_t> exit_args;
    stub(0xBFC00084u, [&](CPUState& c) {
        exit_args = {c.gpr[PSX_REG_A0], c.gpr[PSX_REG_RA]};
        c.gpr[PSX_REG_SP] += 24;  // back to the test as a return would
        c.gpr[PSX_REG_RA] = kSentinel;
    });
    writes_.clear();
    EXPECT_TRUE(call(0x1FC0912Cu).returned);
    EXPECT_EQ(exit_args, (std::vector<uint32_t>{3, 0xBFC09198u}));
    std::string banner;
    for (const Write& w : io_writes(0x1F802080u, 0x1F802081u)) banner.push_back(static_cast<char>(w.second));
    EXPECT_EQ(banner, "BANNER");
    // Stop: a zero code passes the empty routine and loops here; a nonzero
    // one loops at 0xBFC08390 and never reaches it.
    int empty = 0, spin = 0;
    stub(0xBFC08388u, [&](CPUState&) {
        ++empty;
        interrupt_next_check();
    });
    stub(0xBFC08390u, [&](CPUState&) {
        ++spin;
        psx_fatal_halt(kInterrupted);
    });
    ctx.gpr[PSX_REG_A0] = 0;
    EXPECT_EQ(call(0x1FC09108u).fatal, kInterrupted);
    EXPECT_EQ(ctx.cop0[PSX_COP0_EPC], 0xBFC09124u);
    EXPECT_EQ(empty, 1);
    no_interrupts();
    ctx.gpr[PSX_REG_A0] = 1;
    ctx.gpr[PSX_REG_SP] = 0x801FFF00u;
    EXPECT_EQ(call(0x1FC09108u).fatal, kInterrupted);
    EXPECT_EQ(spin, 1);
    EXPECT_EQ(empty, 1);
}

TEST_F(RomServices, CardRequestsAndWaits) {
    ram[0x4C4C] = 1;
    ram[0x4C4D] = 1;
    EXPECT_EQ(call_routine(0x1FC07760u, 0x10, 0x400, 0x80100000u), 1u);
    EXPECT_EQ(word(0x4C10 + 4), 0x10u);
    EXPECT_EQ(word(0x4C18 + 4), 0x2B5Cu);
    EXPECT_EQ(word(0x4C08 + 4), 0x400u);
    EXPECT_EQ(word(0x4C28 + 4), 0x80100000u);
    EXPECT_EQ(byte(0x4C4D), 2u);
    EXPECT_EQ(call_routine(0x1FC07760u, 0x10, 0, 0), 0u);  // busy now
    set_word(0x4C48, 0x55);
    EXPECT_EQ(call_routine(0x1FC07808u, 0xFFFFFFFFu, 0x401, 0), 0u);  // sector 0x401 refused
    EXPECT_EQ(word(0x4C48), 0x55u);
    EXPECT_EQ(call_routine(0x1FC07808u, 0xFFFFFFFFu, 7, 0x80100000u), 1u);  // -1 is port 0
    EXPECT_EQ(word(0x4C18), 0x2F44u);
    EXPECT_EQ(byte(0x4C4C), 4u);
    ram[0x4C4C] = 1;
    EXPECT_EQ(call_routine(0x1FC078B0u, 0x05), 1u);
    EXPECT_EQ(word(0x4C18), 0x330Cu);
    EXPECT_EQ(word(0x4C08), 0u);
    EXPECT_EQ(word(0x4C28), 0u);
    set_word(0x4C54, 1);
    EXPECT_EQ(call_routine(0x1FC07944u), 0x10u);
    call_routine(0x1FC07750u);
    EXPECT_EQ(word(0x4C44), 1u);
    // Waits: word 0x4C00 first; the reset clears everything and resets the
    // four card events.
    std::vector<uint32_t> resets;
    kernel_stub(0xB0, 0x20, [&](CPUState& c) {
        EXPECT_EQ(c.gpr[PSX_REG_A0], 0xF4000001u);
        resets.push_back(c.gpr[PSX_REG_A1]);
    });
    set_word(0x4C00, 1);
    set_word(0xAEA0, 1);
    EXPECT_EQ(call_routine(0x1FC07604u), 1u);
    EXPECT_EQ(resets, (std::vector<uint32_t>{4, 0x8000, 0x2000, 0x100}));
    EXPECT_EQ(word(0xAEA0), 0u);
    set_word(0xAEA4, 1);
    EXPECT_EQ(call_routine(0x1FC07604u), 0u);
    set_word(0x4C00, 1);
    set_word(0xAEA4, 1);
    EXPECT_EQ(call_routine(0x1FC0767Cu), 0u);
    set_word(0xAEA4, 1);
    EXPECT_EQ(call_routine(0x1FC0767Cu), 3u);
    for (uint32_t a : {0x4C00u, 0xAE9Cu, 0xAEA0u, 0xAEA4u, 0xAEA8u}) EXPECT_EQ(word(a), 0u);
    EXPECT_EQ(ctx.gpr[PSX_REG_SP], 0x801FFF00u);
}

}  // namespace
}  // namespace Tamarind::test
