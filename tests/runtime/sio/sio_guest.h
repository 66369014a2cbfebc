// Drives the serial port the way guest drivers do: through the bus, with
// guest time passing between accesses, waiting for RX data and for the ACK
// interrupt (line 7) and acknowledging it.
#pragma once

#include <cstdint>
#include <vector>

#include "psx_cycles.h"
#include "psx_irq.h"
#include "psx_memory.h"
#include "runtime/core/machine_fixture.h"
#include "runtime/sio/memcard.h"
#include "runtime/sio/sio.h"
#include "runtime/sio/sio_diag.h"
#include "runtime/sio/sio_pads.h"

namespace Tamarind::test {

constexpr uint32_t kSioData = 0x1F801040u;
constexpr uint32_t kSioStat = 0x1F801044u;
constexpr uint32_t kSioCtrl = 0x1F80104Au;
constexpr uint16_t kCtrlTxEnable = 0x0001, kCtrlSelect = 0x0002, kCtrlAck = 0x0010, kCtrlReset = 0x0040;
constexpr uint16_t kCtrlAckIrq = 0x1000, kCtrlPort2 = 0x2000;

// One byte as the guest saw it: the answer and whether the device
// acknowledged it (an ACK interrupt came).
struct Exchanged {
    uint8_t rx;
    bool ack;
    bool operator==(const Exchanged&) const = default;
};

inline void pass_cycles(uint32_t n) {
    psx_cycle_count += n;
    psx_devices_service_to_now();
}

inline bool serial_irq() { return (psx_irq_read_istat() & 0x80u) != 0; }

class SioGuest {
public:
    void select(int port) {
        ctrl_ = kCtrlTxEnable | kCtrlSelect | kCtrlAckIrq | (port ? kCtrlPort2 : 0);
        psx_write_half(kSioCtrl, ctrl_);
    }
    void deselect() {
        ctrl_ = 0;
        psx_write_half(kSioCtrl, 0);
    }

    Exchanged byte(uint8_t b) {
        psx_write_byte(kSioData, b);
        return finish();
    }

    // Guest cycles between two polls: a driver's tight loop. A coarser step
    // waits as long in all, with fewer polls.
    uint32_t poll_cycles = 8;

    // Waits for the byte in flight: its answer, then its ACK, if any.
    Exchanged finish() {
        const uint32_t rx_polls = 8000 / poll_cycles, ack_polls = (320 + poll_cycles - 1) / poll_cycles;
        uint32_t polls = 0;
        while (!(psx_read_half(kSioStat) & 2u) && polls++ < rx_polls) pass_cycles(poll_cycles);
        const uint8_t rx = static_cast<uint8_t>(psx_read_byte(kSioData));
        bool ack = false;
        for (uint32_t i = 0; i < ack_polls && !ack; ++i) {
            pass_cycles(poll_cycles);
            ack = serial_irq();
        }
        if (ack) {
            psx_write_half(kSioCtrl, ctrl_ | kCtrlAck);
            psx_write_half(0x1F801070u, static_cast<uint16_t>(~0x80u));
        }
        return {rx, ack};
    }

    // A whole select period on one port: each byte sent, then deselected.
    std::vector<Exchanged> exchange(int port, const std::vector<uint8_t>& bytes) {
        select(port);
        std::vector<Exchanged> out;
        for (uint8_t b : bytes) out.push_back(byte(b));
        deselect();
        return out;
    }

private:
    uint16_t ctrl_ = 0;
};

// Answers only, for comparing with a table.
inline std::vector<uint8_t> answers(const std::vector<Exchanged>& ex) {
    std::vector<uint8_t> out;
    for (const auto& e : ex) out.push_back(e.rx);
    return out;
}
inline std::vector<bool> acks(const std::vector<Exchanged>& ex) {
    std::vector<bool> out;
    for (const auto& e : ex) out.push_back(e.ack);
    return out;
}

class SioTest : public MachineCoreTest {
protected:
    void SetUp() override {
        MachineCoreTest::SetUp();
        i_mask = 0x80u;
    }
    SioGuest guest;
};

}  // namespace Tamarind::test
