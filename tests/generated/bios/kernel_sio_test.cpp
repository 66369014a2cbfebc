// The kernel's controller and memory-card service against the machine's
// serial port with its pads and 128 KiB card images: the per-frame pad
// exchange on both ports and the button word, the port reset and abort,
// and card sectors read and written through the step driver and the
// data-phase fast path, byte for byte against the card file.
#include "driver_machine.h"
#include "generated/fixture_contract.h"

#include <array>

#include "runtime/sio/memcard.h"
#include "runtime/sio/sio.h"
#include "runtime/sio/sio_pads.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kCardClass = 0xF0000011u;
constexpr uint32_t kButtons = 0x80120000u, kCardBuffer = 0x80130000u;
constexpr uint32_t kPadBuffer0 = 0xAF1Cu, kPadBuffer1 = 0xAEF8u;
constexpr uint32_t kCardState = 0x4C4Cu, kFlagIgnore = 0x4C44u;
constexpr uint64_t kFrameCycles = 564480;  // one video frame of guest time

class KernelSio : public DriverMachine {
protected:
    void SetUp() override {
        DriverMachine::SetUp();
        for (uint32_t n : {0x3Fu, 0x44u, 0xA7u, 0xA8u, 0xA9u, 0xAAu}) a0_function(n);
        memcard_init(dir_.path().c_str());
        ASSERT_TRUE(memcard_is_present(0));
        sio_set_pad_connected(0, 1);
        sio_set_pad_connected(1, 1);
        // Serial port traffic as the guest makes it.
        s_self = this;
        ctx.write_half = [](uint32_t a, uint32_t v) {
            if ((a & 0x1FFFFFF0u) == 0x1F801040u) s_self->half_writes_.push_back({a & 0x1FFFFFFFu, v & 0xFFFFu});
            if ((a & 0x1FFFFFFFu) == 0x1F80104Au) {
                // Transmit switched on: a new exchange on that port.
                if (!(s_self->control_ & 1u) && (v & 1u)) s_self->sent_[(v >> 13) & 1].clear();
                s_self->control_ = v & 0xFFFFu;
            }
            psx_write_half(a, v);
        };
        // The handler's acknowledge of the vertical blank, counted.
        ctx.write_word = [](uint32_t a, uint32_t v) {
            if ((a & 0x1FFFFFFFu) == 0x1F801070u && v == 0xFFFFFFFEu) ++s_self->vblanks_;
            psx_write_word(a, v);
        };
        ctx.write_byte = [](uint32_t a, uint32_t v) {
            // The bytes of each exchange, and its pad address byte counted
            // per port.
            // The bytes of each exchange, and its pad address byte counted
            // per port.
            if ((a & 0x1FFFFFFFu) == 0x1F801040u && (s_self->control_ & 0x1000u)) {
                const uint32_t port = (s_self->control_ >> 13) & 1;
                if ((v & 0xFFu) == 0x01u && s_self->sent_[port].empty()) ++s_self->address_bytes_[port];
                s_self->sent_[port].push_back(uint8_t(v));
            }
            psx_write_byte(a, v);
        };
    }
    void TearDown() override {
        s_self = nullptr;
        DriverMachine::TearDown();
    }

    // The guest idles through n vertical blanks of the machine's video
    // timing, each taken by the service's handler.
    void frames(int n) {
        const int target = vblanks_ + n;
        ASSERT_TRUE(idle_until([&] { return vblanks_ >= target; }, uint64_t(n + 1) * kFrameCycles))
            << "vertical blanks not taken";
    }
    uint32_t button_word() const { return word(kButtons); }
    std::vector<uint8_t> bytes(uint32_t a, uint32_t n) const {
        return std::vector<uint8_t>(ram + off(a), ram + off(a) + n);
    }

    // The card service started as a program does it (B0 0x4A, 0x4B).
    void start_cards() {
        start_card_service();
        for (uint32_t spec : {0x0004u, 0x8000u, 0x0100u, 0x2000u, 0x8001u}) open_event(kCardClass, spec);
    }
    // A request as the ROM's request routines record it (port code 0x00 or
    // 0x10).
    void request(uint32_t handler, uint8_t running_state, uint32_t sector, uint32_t port = 0) {
        set_word(0x4C48, 0);  // step
        set_word(0x4C10 + 4 * port, port << 4);
        set_word(0x4C28 + 4 * port, handler == 0x330Cu ? 0 : kCardBuffer);
        set_word(0x4C18 + 4 * port, handler);
        set_word(0x4C08 + 4 * port, sector);
        ram[off(kCardState + port)] = running_state;
    }
    // Frames until the port is idle again (the request starts at the first
    // or second vertical blank and must end within the frame).
    void run_request(uint32_t port = 0) {
        ASSERT_TRUE(idle_until([&] { return (byte(kCardState + port) & 1u) != 0; }, 4 * kFrameCycles))
            << "the transfer did not end";
    }
    std::vector<uint8_t> file_sector(uint32_t sector) const {
        const std::string f = read_file(dir_.path() / "card1.mcd");
        return std::vector<uint8_t>(f.begin() + sector * 128, f.begin() + sector * 128 + 128);
    }

    static inline KernelSio* s_self = nullptr;
    std::vector<std::pair<uint32_t, uint32_t>> half_writes_;
    uint32_t control_ = 0;
    std::array<int, 2> address_bytes_{};
    std::array<std::vector<uint8_t>, 2> sent_;  // bytes of each port's last exchange
    int vblanks_ = 0;
};

TEST_F(KernelSio, TypedPadsPollBothPortsEachFrameAndFillTheButtonWord) {
    sio_set_pad_state_slot(0, 0xBFFE);  // digital pad, two buttons down
    sio_set_pad_type(1, SIO_PAD_NEGCON, 0x90, 0x80, 0x80, 0x80);
    sio_set_pad_negcon(1, 0x10, 0x22, 0x33);  // button I not above 16, II above
    sio_set_pad_state_slot(1, 0xFFF7);
    ASSERT_EQ(call_routine(0x44C8, 0x20000001u, kButtons), 2u);
    EXPECT_EQ(word(0x4C64), kButtons);
    EXPECT_EQ(word(0xAEE8), 1u) << "polling on";
    EXPECT_EQ(word(kChainTable + 16), 0xAECCu) << "the element heads class 2";
    EXPECT_EQ(i_mask & 1u, 1u);
    EXPECT_EQ(button_word(), 0u) << "nothing polled yet";
    frames(3);
    EXPECT_EQ(address_bytes_[0], 3) << "port 0 polled once per vertical blank";
    EXPECT_EQ(address_bytes_[1], 3) << "port 1 polled once per vertical blank";
    EXPECT_EQ(bytes(kPadBuffer0, 4), (std::vector<uint8_t>{0x00, 0x41, 0xFE, 0xBF}));
    EXPECT_EQ(bytes(kPadBuffer1, 8), (std::vector<uint8_t>{0x00, 0x23, 0xF7, 0xFF, 0x90, 0x10, 0x22, 0x33}));
    // Port 0: the first data byte in the high half. Port 1: twist pad, OR
    // 0x07C7, bit 7 cleared because button II is above 16.
    EXPECT_EQ(button_word(), 0xF77Fu << 16 | 0xFEBFu);
    // B0 0x16 answers the same word.
    EXPECT_EQ(call_routine(0x45A4), 0xF77FFEBFu);
}

TEST_F(KernelSio, OutputBlocksRawAndInTheirZeroOneForm) {
    sio_set_pad_type(0, SIO_PAD_ANALOG, 0x80, 0x80, 0x80, 0x80);  // three data pairs
    ASSERT_EQ(call_routine(0x44C8, 0x20000001u, kButtons), 2u);
    const uint32_t block = 0x80121000u;
    const uint8_t out[7] = {0x01, 0x00, 0x7F, 0x20, 0x00, 0x05, 0x06};
    std::memcpy(ram + off(block), out, sizeof out);
    EXPECT_EQ(call_routine(0x40B0, block, 0, 0), 0xAEC0u);
    frames(1);
    EXPECT_EQ(sent_[0], (std::vector<uint8_t>{0x01, 0x42, 0x00, 0x00, 0x01, 0x01, 0x00, 0x01, 0x01}));
    EXPECT_EQ(sent_[1], (std::vector<uint8_t>{0x01, 0x42, 0x00, 0x00, 0x00})) << "no block: zeros";
    set_word(0xAEEC, 1);  // output bytes as stored
    frames(1);
    EXPECT_EQ(sent_[0], (std::vector<uint8_t>{0x01, 0x42, 0x00, 0x00, 0x7F, 0x20, 0x00, 0x05, 0x06}));
    ram[off(block)] = 0;  // the block's enable byte off: zeros whatever the mode
    frames(1);
    EXPECT_EQ(sent_[0], (std::vector<uint8_t>{0x01, 0x42, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}));
}

TEST_F(KernelSio, OtherDevicesAndMissingAcknowledgesLeaveTheirHalfReleased) {
    // An analog pad (0x73) is exchanged in full but not converted; port 1
    // answers nothing at all.
    sio_set_pad_type(0, SIO_PAD_ANALOG, 0x10, 0x20, 0x30, 0x40);
    sio_set_pad_state_slot(0, 0xFFF7);
    sio_set_pad_connected(1, 0);
    ASSERT_EQ(call_routine(0x44C8, 0x20000000u, kButtons), 2u);
    frames(1);
    EXPECT_EQ(bytes(kPadBuffer0, 8), (std::vector<uint8_t>{0x00, 0x73, 0xF7, 0xFF, 0x30, 0x40, 0x10, 0x20}));
    EXPECT_EQ(byte(kPadBuffer1), 0xFFu) << "status of a failed exchange";
    EXPECT_EQ(byte(kPadBuffer1 + 1), 0x00u) << "no identifier arrived";
    EXPECT_EQ(button_word(), 0xFFFFFFFFu);
    EXPECT_EQ(control_, 0u) << "the port is left deselected";
    // An unknown type prints and changes nothing.
    set_word(0x4C64, 0);
    EXPECT_EQ(call_routine(0x44C8, 0x30000000u, kButtons), 0u);
    EXPECT_EQ(word(0x4C64), 0u);
}

TEST_F(KernelSio, PortResetAndPortAbortWriteTheirControlSequences) {
    set_word(kFlagIgnore, 1);
    EXPECT_EQ(call_routine(0x37C0), 0u);
    const std::vector<std::pair<uint32_t, uint32_t>> reset = {
        {0x1F80104Au, 0x40}, {0x1F80104Eu, 0x88}, {0x1F801048u, 0x0D}, {0x1F80104Au, 0x00},
        {0x1F80104Au, 0x02}, {0x1F80104Au, 0x2002}, {0x1F80104Au, 0x00}};
    EXPECT_EQ(half_writes_, reset);
    EXPECT_EQ(word(kFlagIgnore), 0u);

    // The abort: status byte 0xFF; the select pulse only when asked for.
    set_word(0xAEDC + 4, 0x80121000u);
    half_writes_.clear();
    call_routine(0x3748, 1);
    EXPECT_EQ(byte(0x80121000u), 0xFFu);
    EXPECT_EQ(half_writes_, (std::vector<std::pair<uint32_t, uint32_t>>{{0x1F80104Au, 0}}));
    set_word(0xAEF0, 1);
    half_writes_.clear();
    call_routine(0x3748, 1);
    EXPECT_EQ(half_writes_, (std::vector<std::pair<uint32_t, uint32_t>>{{0x1F80104Au, 0x2002}, {0x1F80104Au, 0}}));
}

TEST_F(KernelSio, CardSectorsReadAndWrittenAgainstTheCardFile) {
    std::vector<uint8_t> stored(128), written(128);
    for (int i = 0; i < 128; ++i) {
        stored[size_t(i)] = uint8_t(i * 37 + 5);
        written[size_t(i)] = uint8_t(0xA0 ^ (i * 11));
    }
    ASSERT_EQ(memcard_write_sector(0, 0x0123, stored.data()), 0);
    memcard_flush(0);
    ASSERT_EQ(file_sector(0x0123), stored);
    start_cards();
    EXPECT_EQ(word(0x4C5C), 0u);
    EXPECT_EQ(word(0x281C), 0x3C020000u) << "the hook site holds the image's call of the fast path";
    EXPECT_EQ(word(0x2824), 0x0040F809u);
    int* completed = &a0_calls_[0xA7];
    int* failed = &a0_calls_[0xA8];
    int* inserted = &a0_calls_[0xAA];

    // A fresh card reports itself as newly inserted: a probe, then a read
    // end at the status byte with event 0x2000 and no failure event of the
    // driver.
    request(0x330C, 0, 0);
    run_request();
    EXPECT_EQ(specs(kCardClass), (std::vector<uint32_t>{0x2000}));
    EXPECT_EQ(word(0x4C5C), 0u) << "no transfer running";
    events_.clear();
    request(0x2B5C, 2, 0x0123);
    run_request();
    EXPECT_EQ(specs(kCardClass), (std::vector<uint32_t>{0x2000}));
    EXPECT_EQ(*inserted, 2);
    EXPECT_EQ(*failed, 0);
    EXPECT_EQ(byte(kCardState), 1u);
    EXPECT_EQ(word(0x4C50), 0u) << "event-sent flag reset by the driver";

    // A write with the status byte ignored, as the library's card reset
    // does, and the step driver's delay loop set as its patches set it.
    events_.clear();
    set_word(kFlagIgnore, 1);
    set_word(0x4C04, 40);
    std::memcpy(ram + off(kCardBuffer), written.data(), 128);
    request(0x2F44, 4, 0x0045);
    run_request();
    EXPECT_EQ(specs(kCardClass), (std::vector<uint32_t>{0x0004}));
    EXPECT_EQ(*completed, 1);
    EXPECT_EQ(byte(kCardState), 1u);
    EXPECT_EQ(word(0x4C30), 128u) << "bytes moved by the fast path";
    EXPECT_EQ(word(kFlagIgnore), 0u);
    EXPECT_EQ(file_sector(0x0045), written);
    EXPECT_EQ(call_routine(0x350C, 0), 1u) << "state query";
    {
        const FixtureContract contract(ctx, ram, 0x3524);
        EXPECT_EQ(call_routine(0x3524, 0), 1u) << "wait for idle, idle at once";
        contract.expect_kept();
    }

    // Now the card's flag is clear: reads complete.
    for (const auto& [sector, want] : {std::pair{0x0123u, stored}, std::pair{0x0045u, written}}) {
        events_.clear();
        std::memset(ram + off(kCardBuffer), 0xEE, 128);
        request(0x2B5C, 2, sector);
        run_request();
        EXPECT_EQ(specs(kCardClass), (std::vector<uint32_t>{0x0004})) << sector;
        EXPECT_EQ(bytes(kCardBuffer, 128), want) << sector;
        EXPECT_EQ(bytes(kCardBuffer, 128), file_sector(sector)) << sector;
        EXPECT_EQ(word(0x4C30), 127u) << "bytes moved by the fast path";
    }
    // The probe of a card that was written answers present.
    events_.clear();
    request(0x330C, 0, 0);
    run_request();
    EXPECT_EQ(specs(kCardClass), (std::vector<uint32_t>{0x0004}));
    EXPECT_EQ(*completed, 4);
    EXPECT_EQ(*failed, 0);
}

TEST_F(KernelSio, CardFailureAndTimeOut) {
    memcard_rebind_path(1, "");  // no card in port 1
    start_cards();
    int* failed = &a0_calls_[0xA8];
    int* timed_out = &a0_calls_[0xA9];
    // A sector past the card's end: the card echoes 0xFF, not the sector,
    // and the driver ends the read as failed.
    set_word(kFlagIgnore, 1);
    request(0x2B5C, 2, 0x0400);
    run_request();
    EXPECT_EQ(specs(kCardClass), (std::vector<uint32_t>{0x8000}));
    EXPECT_EQ(byte(kCardState), 0x21u);
    EXPECT_EQ(*failed, 1);
    EXPECT_EQ(word(kChainTable + 8), 0u) << "the card element unlinked";
    EXPECT_EQ(i_mask & 0x80u, 0u) << "serial interrupt off";
    // Nothing answers in port 1: the transfer times out at the next
    // vertical blank after its start.
    events_.clear();
    request(0x2B5C, 2, 0x0010, 1);
    run_request(1);
    EXPECT_EQ(byte(kCardState + 1), 0x11u);
    EXPECT_EQ(*timed_out, 1);
    EXPECT_EQ(specs(kCardClass), (std::vector<uint32_t>{0x0100}));
    EXPECT_EQ(word(0x4C54), 1u) << "event port";
    EXPECT_EQ(word(kChainTable + 8), 0u);
}

}  // namespace
}  // namespace Tamarind::test
