// The kernel's device drivers run as on the console: the exception path,
// the handler chains, the event table and the kernel-call tables in place,
// the devices of the machine (or a scripted stand-in) behind the bus, and a
// guest that idles with interrupts enabled while guest time passes.
#pragma once

#include "bios_machine.h"

#include <cstring>
#include <functional>
#include <utility>
#include <vector>


namespace Tamarind::test {

inline constexpr uint32_t kEventHandlers = 0x80071000u;  // one per event record
inline constexpr uint32_t kA0Stubs = 0x80072000u;        // A0 functions of the ROM
inline constexpr uint32_t kEventRecords = 16;

class DriverMachine : public BiosMachine {
protected:
    struct Event {
        uint32_t cls, spec;
        bool operator==(const Event&) const = default;
    };

    void SetUp() override {
        BiosMachine::SetUp();
        build_kernel();
    }

    // The kernel tables and functions the drivers use, on the machine as
    // reset_machine() left it.
    void build_kernel() {
        make_kernel_tables(kEventRecords);
        // Kernel functions the drivers call: event delivery and reset, the
        // return from an exception.
        set_word(0x49CC + 4 * 0x07, 0x2610u);
        set_word(0x49CC + 4 * 0x17, 0x29CCu);
        set_word(0x49CC + 4 * 0x20, 0x26E4u);
        // The exception that no handler ends returns to the interrupted code.
        set_word(kJumpBuffer, 0x29CCu);
        set_word(kJumpBuffer + 4, kExcStack);
        ctx.cop0[PSX_COP0_SR] = 0x401u;
    }

    // A ROM word of the image (the drivers read tables from it).
    static void set_rom_word(uint32_t address, uint32_t v) { std::memcpy(bios_rom + (address & 0x7FFFFu), &v, 4); }

    // The CD-ROM driver's ROM tables of the test image: the handler of each
    // interrupt type and the acknowledge handler of each state 1-25.
    static uint32_t cdrom_ack_handler(uint32_t state) {
        switch (state) {
        case 0x01: return 0x0F40u;  // status request
        case 0x03: case 0x04: case 0x05: case 0x08: case 0x09: case 0x12: case 0x15: case 0x16: return 0x0F30u;
        case 0x0E: return 0x0F50u;  // mode request
        case 0x13: return 0x1008u;  // track count
        case 0x14: return 0x0F60u;  // track start
        case 0x1A: return 0x0FF8u;
        default: return 0x0F28u;
        }
    }
    static void install_cdrom_rom_tables() {
        const uint32_t types[5] = {0x0B7Cu, 0x0CC0u, 0x0DF0u, 0x1128u, 0x121Cu};
        for (uint32_t k = 0; k < 5; ++k) set_rom_word(0xBFC0A070u + 4 * k, types[k]);
        for (uint32_t n = 1; n <= 25; ++n) set_rom_word(0xBFC0A084u + 4 * (n - 1), cdrom_ack_handler(n));
    }

    // The card service started as a program does it (B0 0x4A, 0x4B), with
    // the image's hook into the card data phase and the step tables of the
    // read and the write.
    void start_card_service() {
        set_rom_word(0xBFC076F4u, 0x3C020000u);  // lui v0, 0
        set_rom_word(0xBFC076F8u, 0x34423554u);  // ori v0, v0, 0x3554
        set_rom_word(0xBFC076FCu, 0x0040F809u);  // jalr v0
        set_rom_word(0xBFC07700u, 0);
        const uint32_t read_steps[13] = {0x2BAC, 0x2C18, 0x2C4C, 0x2CF8, 0x2D2C, 0x2D60, 0x2D74,
                                         0x2D88, 0x2DB8, 0x2DCC, 0x2E28, 0x2E74, 0x2ED0};
        const uint32_t write_steps[10] = {0x2F9C, 0x3014, 0x3048, 0x30EC, 0x3120,
                                          0x3168, 0x31BC, 0x31E4, 0x31F8, 0x3228};
        for (uint32_t i = 0; i < 13; ++i) set_rom_word(0xBFC0A324u + 4 * i, read_steps[i]);
        for (uint32_t i = 0; i < 10; ++i) set_rom_word(0xBFC0A358u + 4 * i, write_steps[i]);
        EXPECT_EQ(call_routine(0x4278, 0), 0u);
        EXPECT_EQ(call_routine(0x435C), 1u);
    }

    // An enabled event record that calls a handler: each delivery of
    // (cls, spec) is noted in events_.
    void open_event(uint32_t cls, uint32_t spec) {
        const uint32_t i = open_events_++;
        ASSERT_LT(i, kEventRecords);
        const uint32_t rec = kEventTable + 28 * i, handler = kEventHandlers + 16 * i;
        set_word(rec, cls);
        set_word(rec + 4, 0x2000u);
        set_word(rec + 8, spec);
        set_word(rec + 12, 0x1000u);
        set_word(rec + 16, handler);
        stub(handler, [this, cls, spec](CPUState&) { events_.push_back({cls, spec}); });
    }
    std::vector<uint32_t> specs(uint32_t cls) const {
        std::vector<uint32_t> out;
        for (const Event& e : events_)
            if (e.cls == cls) out.push_back(e.spec);
        return out;
    }

    // An A0 function of the ROM that only counts its calls.
    int* a0_function(uint32_t n) {
        const uint32_t at = kA0Stubs + 16 * n;
        set_word(0x200 + 4 * n, at);
        counting_stub(at, &a0_calls_[n], 0);
        return &a0_calls_[n];
    }

    std::vector<Event> events_;
    std::map<uint32_t, int> a0_calls_;
    uint32_t open_events_ = 0;
};

}  // namespace Tamarind::test
