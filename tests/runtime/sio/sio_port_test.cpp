// The serial port's registers and byte timing as guest code meets them: the
// byte time, the ACK delay and its interrupt, the one-byte TX buffer, the
// reset, the synchronous controller mode and the deferred interrupt.
#include <gtest/gtest.h>

#include "runtime/core/starvation_ring.h"
#include "runtime/core/switches.h"
#include "sio_guest.h"

namespace {

using namespace Tamarind::test;

class SioPortTest : public SioTest {};

TEST_F(SioPortTest, NothingConnectedAnswersFfWithoutAckAfterOneByteTime) {
    guest.select(0);
    psx_write_byte(kSioData, 0x01);
    pass_cycles(1087);
    EXPECT_EQ(psx_read_half(kSioStat) & 7u, 0u) << "still shifting";
    pass_cycles(1);
    EXPECT_EQ(psx_read_half(kSioStat) & 0x87u, 7u);
    pass_cycles(2000);
    EXPECT_FALSE(serial_irq());
    EXPECT_EQ(psx_read_byte(kSioData), 0xFFu);
    EXPECT_EQ(psx_read_half(kSioStat) & 2u, 0u) << "reading the data clears RX ready";
}

// A byte access reaches its own half of the halfword register at its
// address: the high byte of the baud register is that register's, not the
// register at the word-aligned address below.
TEST_F(SioPortTest, ByteAccessesReachTheirOwnHalfwordRegister) {
    constexpr uint32_t kSioMode = 0x1F801048u, kSioBaud = 0x1F80104Eu;
    psx_write_half(kSioMode, 0x000Du);
    psx_write_half(kSioBaud, 0x0088u);
    psx_write_byte(kSioBaud + 1, 0x12u);
    EXPECT_EQ(psx_read_half(kSioBaud), 0x1288u);
    EXPECT_EQ(psx_read_byte(kSioBaud + 1), 0x12u);
    EXPECT_EQ(psx_read_byte(kSioBaud), 0x88u);
    EXPECT_EQ(psx_read_half(kSioMode), 0x000Du) << "the mode register is another register";
}

TEST_F(SioPortTest, PadAddressIsAcknowledgedOneAckDelayAfterTheByte) {
    sio_set_pad_connected(0, 1);
    guest.select(0);
    psx_write_byte(kSioData, 0x01);
    pass_cycles(1088);
    EXPECT_EQ(psx_read_half(kSioStat) & 0x80u, 0u) << "ACK not visible yet";
    pass_cycles(169);
    EXPECT_FALSE(serial_irq());
    pass_cycles(1);
    EXPECT_TRUE(serial_irq());
    EXPECT_EQ(psx_read_half(kSioStat) & 0x280u, 0x280u);
    EXPECT_EQ(psx_read_half(kSioStat) & 0x80u, 0x80u) << "visible for two status reads";
    EXPECT_EQ(psx_read_half(kSioStat) & 0x80u, 0u);
    psx_write_half(kSioCtrl, kCtrlTxEnable | kCtrlSelect | kCtrlAck);
    EXPECT_EQ(psx_read_half(kSioStat) & 0x200u, 0u) << "control bit 4 clears the request";
}

TEST_F(SioPortTest, ScheduledDeadlinesLandOnTheByteAndTheAck) {
    sio_set_pad_connected(0, 1);
    guest.select(0);
    psx_write_byte(kSioData, 0x01);
    EXPECT_EQ(sio_cycles_to_irq(0xFFFFFFFFu), 1088u);
    EXPECT_EQ(sio_cycles_to_irq(0x7Fu), 0xFFFFFFFFu) << "line 7 masked out";
    pass_cycles(1088);
    EXPECT_EQ(sio_cycles_to_irq(0xFFFFFFFFu), 170u);
    pass_cycles(170);
    EXPECT_EQ(sio_cycles_to_irq(0xFFFFFFFFu), 0xFFFFFFFFu);
}

TEST_F(SioPortTest, SecondByteWaitsBehindTheShiftingOneAndAThirdIsDropped) {
    guest.select(0);
    psx_write_byte(kSioData, 0x11);
    psx_write_byte(kSioData, 0x22);
    psx_write_byte(kSioData, 0x33);
    EXPECT_EQ(psx_read_half(kSioStat) & 4u, 0u);
    uint64_t pace[16];
    sio_get_pace_state(pace);
    EXPECT_EQ(pace[9], 1u);   // buffered
    EXPECT_EQ(pace[10], 1u);  // dropped
    pass_cycles(1088);
    EXPECT_EQ(sio_get_seq(), 1u);
    pass_cycles(1087);
    EXPECT_EQ(sio_get_seq(), 1u);
    pass_cycles(1);
    EXPECT_EQ(sio_get_seq(), 2u) << "the waiting byte started the moment the first completed";
    pass_cycles(5000);
    const SioTraceRecord* ring = nullptr;
    sio_get_trace(&ring, nullptr);
    EXPECT_EQ(ring[0].tx, 0x11);
    EXPECT_EQ(ring[1].tx, 0x22);
    EXPECT_EQ(sio_get_seq(), 2u);
}

// The byte trace keeps the guest's RAM byte at 0x7514 as it is, read past
// the bus: the record adds no load to the guest's memory statistics.
TEST_F(SioPortTest, TheByteTraceReadsItsRamByteWithoutAGuestLoad) {
    psx_write_byte(0x80007514u, 0x5A);
    const uint64_t loads = g_psx_memory_width_stats.mem_helper_load_ram_u8;
    guest.select(0);
    psx_write_byte(kSioData, 0x01);
    pass_cycles(3000);
    ASSERT_EQ(sio_get_seq(), 1u);
    const SioTraceRecord* ring = nullptr;
    sio_get_trace(&ring, nullptr);
    EXPECT_EQ(ring[0].ram_7514, 0x5A);
    EXPECT_EQ(g_psx_memory_width_stats.mem_helper_load_ram_u8, loads);
}

TEST_F(SioPortTest, AckInterruptFollowsControlBit12AtTheAckWhenItWasOffAtTheWrite) {
    sio_set_pad_connected(0, 1);
    psx_write_half(kSioCtrl, kCtrlTxEnable | kCtrlSelect);
    psx_write_byte(kSioData, 0x01);
    pass_cycles(1100);
    psx_write_half(kSioCtrl, kCtrlTxEnable | kCtrlSelect | kCtrlAckIrq);
    pass_cycles(200);
    EXPECT_TRUE(serial_irq());
}

TEST_F(SioPortTest, AckWhileTheRequestIsStillSetRaisesNothingNew) {
    sio_set_pad_connected(0, 1);
    guest.select(0);
    psx_write_byte(kSioData, 0x01);
    pass_cycles(1258);
    ASSERT_TRUE(serial_irq());
    psx_write_half(0x1F801070u, 0xFF7Fu);  // acknowledge in I_STAT only; status bit 9 stays
    psx_write_byte(kSioData, 0x42);
    pass_cycles(1258);
    EXPECT_FALSE(serial_irq());
    EXPECT_EQ(sio_get_irq_ring(nullptr, nullptr), 1u);
}

TEST_F(SioPortTest, ResetLeavesStatus5AndControl0WhateverElseWasWritten) {
    guest.select(0);
    psx_write_byte(kSioData, 0x01);
    psx_write_half(kSioCtrl, 0xFFFFu);
    EXPECT_EQ(psx_read_half(kSioStat), 5u);
    EXPECT_EQ(psx_read_half(kSioCtrl), 0u);
    EXPECT_EQ(sio_cycles_to_irq(0xFFFFFFFFu), 0xFFFFFFFFu);
}

TEST_F(SioPortTest, WritesWithTxDisabledAreCountedAndIgnored) {
    psx_write_half(kSioCtrl, kCtrlSelect);
    psx_write_byte(kSioData, 0x01);
    EXPECT_EQ(sio_get_tx_gated(), 1u);
    EXPECT_EQ(sio_cycles_to_irq(0xFFFFFFFFu), 0xFFFFFFFFu);
}

TEST_F(SioPortTest, SecondPortRegistersAreStorage) {
    psx_write_half(0x1F80105Au, 0xFFFFu);
    EXPECT_EQ(psx_read_half(0x1F80105Au), 0xFFAFu);
    psx_write_half(0x1F80105Eu, 0x1234u);
    EXPECT_EQ(psx_read_half(0x1F80105Eu), 0x1234u);
    psx_write_half(0x1F80104Eu, 0x0088u);
    psx_write_byte(0x1F80104Fu, 0x12u);
    EXPECT_EQ(psx_read_half(0x1F80104Eu), 0x1288u) << "a byte reaches its half of the register";
    EXPECT_EQ(psx_read_half(0x1F801050u), 0u);
}

TEST_F(SioPortTest, SynchronousControllerModeAnswersAtOnceAndAcksAWholeByteLater) {
    psx_switch_set(PSX_SW_SIO_PAD_SYNC_RX, "1");
    sio_reset_all();
    sio_set_pad_connected(0, 1);
    guest.select(0);
    psx_write_byte(kSioData, 0x01);
    EXPECT_EQ(psx_read_half(kSioStat) & 2u, 2u) << "answer there at once";
    pass_cycles(1257);
    EXPECT_FALSE(serial_irq());
    pass_cycles(1);
    EXPECT_TRUE(serial_irq());
    uint32_t audit[21];
    sio_get_card_arm_audit(audit);
    EXPECT_EQ(audit[7], 1u);  // pad record: one exchange
    EXPECT_EQ(audit[8], 1u);  // which armed the interrupt
}

TEST_F(SioPortTest, BytesCountIntoTheTraceRingAndItWraps) {
    guest.select(0);
    for (uint32_t i = 0; i < SIO_TRACE_RING + 1; ++i) {
        psx_write_byte(kSioData, 0x00);
        pass_cycles(1088);
    }
    int index = -1;
    EXPECT_EQ(sio_get_trace(nullptr, &index), SIO_TRACE_RING + 1);
    EXPECT_EQ(index, 1);
}

// The port reports each of its steps to the machine core's starvation trace
// with the byte, an auxiliary byte and the control register as it stands;
// the start-up's reset zeroes what it counted.
TEST_F(SioPortTest, EveryStepOfASelectPeriodReachesTheStarvationTrace) {
    constexpr uint32_t kSioMode = 0x1F801048u, kSioBaud = 0x1F80104Eu;
    constexpr uint16_t kSelected = kCtrlTxEnable | kCtrlSelect | kCtrlAckIrq;
    sio_set_pad_connected(0, 1);
    starvation_ring_reset();
    psx_write_half(kSioMode, 0x010Du);
    psx_write_half(kSioBaud, 0x0088u);
    guest.select(0);
    psx_write_byte(kSioData, 0x01);
    psx_write_byte(kSioData, 0x42);  // waits behind the shifting byte
    psx_write_byte(kSioData, 0x00);  // dropped
    pass_cycles(1088 + 170);         // the first byte exchanged and acknowledged
    const uint16_t stat = static_cast<uint16_t>(psx_read_half(kSioStat));
    EXPECT_EQ(psx_read_half(kSioStat), stat) << "the same value read again";
    const uint8_t rx = static_cast<uint8_t>(psx_read_byte(kSioData));
    guest.deselect();
    psx_write_half(kSioCtrl, kCtrlReset);

    struct Expected {
        uint8_t kind;
        uint64_t count;
        uint8_t byte, aux;  // of the latest event of the kind
        uint16_t control;
    } const expected[] = {
        {1, 3, 0x00, 2, kSelected},                        // TX write, at bus byte 2
        {2, 1, rx, 1, kSelected},                          // RX read, controller side active
        {3, 1, static_cast<uint8_t>(stat), static_cast<uint8_t>(stat >> 8), kSelected},
        {4, 3, kCtrlReset, 0, kCtrlReset},                 // control writes; old value 0
        {5, 1, 0x0D, 0x01, 0},                             // mode write
        {6, 1, 0x88, 0x00, 0},                             // baud write
        {7, 2, 0x42, 1, kSelected},                        // shift started: the waiting byte promoted
        {8, 1, 0x42, 0x01, kSelected},                     // buffered behind 0x01
        {9, 1, 0x00, 0x42, kSelected},                     // dropped; 0x42 waits
        {10, 1, 0x01, 0, kSelected},                       // shift completed, no device chosen yet
        {11, 1, rx, 1, kSelected},                         // ACK visible with the answer in RX
        {12, 1, static_cast<uint8_t>(kSelected), 0, kSelected},  // select rising
        {13, 1, 0, 1, 0},                                  // select falling off the controller
        {14, 1, kCtrlReset, 0, 0},                         // reset: control reads 0
    };
    for (const Expected& e : expected) {
        PsxStarvationRecord latest{};
        EXPECT_EQ(starvation_ring_recorded(e.kind, &latest), e.count) << "kind " << int(e.kind);
        EXPECT_EQ(latest.kind, e.kind);
        EXPECT_EQ(latest.a, e.byte) << "kind " << int(e.kind);
        EXPECT_EQ(latest.b, e.aux) << "kind " << int(e.kind);
        EXPECT_EQ(latest.value, e.control) << "kind " << int(e.kind);
    }
    EXPECT_EQ(starvation_ring_total(), 0u) << "nothing is kept in a ring";
    starvation_ring_reset();  // as start-up does
    for (const Expected& e : expected) {
        EXPECT_EQ(starvation_ring_recorded(e.kind, nullptr), 0u) << "kind " << int(e.kind);
    }
}

}  // namespace
