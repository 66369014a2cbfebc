// The checks of the hardware memory-transfer test (hwlogs/spu-memory-transfer.log)
// through the guest's own path: the bus for the registers and the DMA
// controller's channel 4 for block transfers.
#include <string>
#include <vector>

#include "psx_irq.h"
#include "psx_mem_access.h"
#include "psx_memory.h"
#include "runtime/dma/dma.h"
#include "runtime/spu/spu_test_support.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kMadr4 = 0x1F8010C0, kBcr4 = 0x1F8010C4, kChcr4 = 0x1F8010C8, kDpcr = 0x1F8010F0;
constexpr uint32_t kToSpu = 0x01000201, kFromSpu = 0x01000200;  // start, block mode, direction

class SpuTransfers : public SpuTest {
protected:
    void SetUp() override {
        SpuTest::SetUp();
        psx_write_word(kDpcr, 0x000B0000);  // channel 4 enabled
    }
    static void fill_ram(uint32_t address, uint32_t words, uint32_t seed) {
        for (uint32_t i = 0; i < words; ++i) psx_write_word(0x80000000u | (address + 4 * i), seed + 0x01010101u * i);
    }
    static void transfer_address(uint32_t byte_address) { psx_write_half(0x1F801DA6, byte_address / 8); }
    static void dma(uint32_t madr, uint32_t blocks, uint32_t block_words, uint32_t chcr) {
        psx_write_word(kMadr4, madr);
        psx_write_word(kBcr4, (blocks << 16) | block_words);
        psx_write_word(kChcr4, chcr);
    }
    static void finish_dma() {
        for (int i = 0; i < 64 && (psx_read_word(kChcr4) & 0x01000000u); ++i) dma_advance(1024);
    }
};

// The log's checks, by name.
TEST_F(SpuTransfers, HardwareMemoryTransferChecksPass) {
    const std::string log = hardware_file("hwlogs/spu-memory-transfer.log");
    for (const char* check : {"testDtcRegister", "testManualWriteToSpuRam", "testDMAReadFromSpuRam",
                              "testDMAWriteToSpuRam", "testDMAWriteTiming", "testDMAReadTiming",
                              "testControlBitsAreCopiedToStatusRegister"}) {
        EXPECT_NE(log.find(std::string("pass - ") + check), std::string::npos) << check;
    }
}

// testDtcRegister: the transfer control register keeps what is written.
TEST_F(SpuTransfers, TransferControlKeepsItsValue) {
    for (uint16_t v : {0x0004, 0x0002, 0x000E, 0x0000}) {
        psx_write_half(0x1F801DAC, v);
        EXPECT_EQ(psx_read_half(0x1F801DAC), v);
    }
}

// testManualWriteToSpuRam + testDMAReadFromSpuRam: FIFO writes land at the
// transfer address; DMA channel 4 reads them back into main RAM.
TEST_F(SpuTransfers, FifoWritesReadBackThroughDma) {
    transfer_address(0x1000);
    for (uint16_t i = 0; i < 32; ++i) psx_write_half(0x1F801DA8, static_cast<uint16_t>(0xA000 + i));
    transfer_address(0x1000);
    psx_write_half(0x1F801DAA, 0x8030);  // DMA read mode
    dma(0x00010000, 1, 16, kFromSpu);
    finish_dma();
    for (uint32_t i = 0; i < 16; ++i) {
        uint32_t w = psx_read_word(0x80010000u + 4 * i);
        EXPECT_EQ(w, (0xA000u + 2 * i) | ((0xA001u + 2 * i) << 16)) << i;
    }
    EXPECT_EQ(psx_read_word(kMadr4), 0x00010040u);
}

// testDMAWriteToSpuRam: main RAM to sound RAM in blocks.
TEST_F(SpuTransfers, DmaWritesReachSoundRam) {
    fill_ram(0x20000, 64, 0x11223344);
    transfer_address(0x3000);
    psx_write_half(0x1F801DAA, 0x8020);  // DMA write mode
    dma(0x00020000, 4, 16, kToSpu);
    finish_dma();
    std::vector<uint8_t> got(256);
    spu_ram_peek(0x3000, got.data(), 256);
    for (uint32_t i = 0; i < 64; ++i) {
        uint32_t w = got[4 * i] | (got[4 * i + 1] << 8) | (got[4 * i + 2] << 16) | (uint32_t(got[4 * i + 3]) << 24);
        EXPECT_EQ(w, 0x11223344u + 0x01010101u * i) << i;
    }
    // The DMA event of the trace: words and the end address.
    AudioTraceEvent ev[4];
    uint32_t n = audio_trace_events_get(ev, 4);
    ASSERT_GE(n, 1u);
    EXPECT_EQ(ev[n - 1].kind, AUDIO_EV_DMA);
    EXPECT_EQ(ev[n - 1].a, 64u);
    EXPECT_EQ(ev[n - 1].b, 0x20100u);
}

// testDMAWriteTiming / testDMAReadTiming: a transfer keeps the channel busy
// while its words move (the controller's timing) and the data is whole when
// it ends.
TEST_F(SpuTransfers, DmaStaysBusyWhileTheWordsMove) {
    for (uint32_t chcr : {kToSpu, kFromSpu}) {
        SCOPED_TRACE(chcr);
        transfer_address(0x4000);
        dma(0x00030000, 8, 16, chcr);
        EXPECT_NE(psx_read_word(kChcr4) & 0x01000000u, 0u);
        dma_advance(48 * 128 - 1);
        EXPECT_NE(psx_read_word(kChcr4) & 0x01000000u, 0u);
        dma_advance(1);
        EXPECT_EQ(psx_read_word(kChcr4) & 0x01000000u, 0u);
    }
}

// testControlBitsAreCopiedToStatusRegister: SPUSTAT bits 0..5 follow SPUCNT.
TEST_F(SpuTransfers, ControlBitsAreCopiedToStatus) {
    for (uint16_t cnt : {0x8000, 0x8001, 0x8002, 0x8004, 0x8008, 0x8010, 0x8020, 0x803F, 0xC03F}) {
        psx_write_half(0x1F801DAA, cnt);
        uint16_t stat = psx_read_half(0x1F801DAE);
        EXPECT_EQ(stat & 0x3Fu, cnt & 0x3Fu) << std::hex << cnt;
        EXPECT_EQ((stat >> 7) & 1u, (cnt >> 5) & 1u) << std::hex << cnt;
    }
}

// The FIFO fills the last halfword of sound RAM and wraps to the start; a
// DMA word that would run past the end is dropped (a read gives 0) and the
// address still wraps. A read of the FIFO register gives what was written.
TEST_F(SpuTransfers, FifoAndDmaAtTheLastBytesOfSoundRam) {
    transfer_address(0x7FFF8);
    for (uint16_t v : {0x1111, 0x2222, 0x3333, 0x4444, 0x5555}) psx_write_half(0x1F801DA8, v);
    EXPECT_EQ(psx_read_half(0x1F801DA8), 0x5555);
    uint8_t b[2];
    spu_ram_peek(0x7FFFE, b, 2);
    EXPECT_EQ(b[0] | (b[1] << 8), 0x4444);
    spu_ram_peek(0, b, 2);
    EXPECT_EQ(b[0] | (b[1] << 8), 0x5555) << "wrapped to the start";

    transfer_address(0x7FFF8);
    for (int i = 0; i < 3; ++i) psx_write_half(0x1F801DA8, 0x6666);  // now at 0x7FFFE
    spu_dma_write(0xAABBCCDD);  // across the end: dropped
    spu_ram_peek(0x7FFFE, b, 2);
    EXPECT_EQ(b[0] | (b[1] << 8), 0x4444);
    spu_ram_peek(0, b, 2);
    EXPECT_EQ(b[0] | (b[1] << 8), 0x5555);
    spu_dma_write(0x12345678);  // the address wrapped to 2
    spu_ram_peek(2, b, 2);
    EXPECT_EQ(b[0] | (b[1] << 8), 0x5678);

    transfer_address(0x7FFF8);
    for (int i = 0; i < 3; ++i) psx_write_half(0x1F801DA8, 0x4444);
    EXPECT_EQ(spu_dma_read(), 0u);
    EXPECT_EQ(spu_dma_read(), 0x12345678u) << "the read wrapped to 2 as well";
}

// Edges of the transfer address: the last word of sound RAM is written and
// the address wraps; a word across the end is dropped.
TEST_F(SpuTransfers, TransfersAtTheEndOfSoundRamWrap) {
    transfer_address(0x7FFF8);
    spu_dma_write(0x11111111);
    spu_dma_write(0x22222222);  // 0x7FFFC: fits
    spu_dma_write(0x33333333);  // wrapped to 0
    uint8_t b[4];
    spu_ram_peek(0x7FFFC, b, 4);
    EXPECT_EQ(b[0], 0x22);
    spu_ram_peek(0, b, 4);
    EXPECT_EQ(b[3], 0x33);
    // A DMA write over the IRQ address raises the interrupt.
    psx_write_half(0x1F801DA4, 0x0800 / 8);
    transfer_address(0x07F8);
    psx_write_half(0x1F801DAA, 0x8040);
    i_stat = 0;
    spu_dma_write(0);
    EXPECT_EQ(i_stat & 0x200u, 0u);
    spu_dma_write(0);
    EXPECT_EQ(i_stat & 0x200u, 0u);
    spu_dma_write(0);  // 0x800
    EXPECT_EQ(i_stat & 0x200u, 0x200u);
}

}  // namespace
}  // namespace Tamarind::test
