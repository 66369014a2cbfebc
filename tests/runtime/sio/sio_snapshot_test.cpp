// The serial port's snapshot block: a round trip in the middle of a paced
// card transfer resumes it byte for byte, older layouts fill in what they did
// not keep, and a damaged block is refused whole.
#include <gtest/gtest.h>

#include <cstring>

#include "sio_guest.h"
#include "support/temp_dir.h"

namespace {

using namespace Tamarind::test;
using Bytes = std::vector<uint8_t>;

class SioSnapshotTest : public SioTest {
protected:
    Bytes block() {
        Bytes b(sio_snapshot_bytes());
        sio_snapshot_write(b.data());
        return b;
    }
    static void put32(Bytes& b, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    }
    TempDir dir;
};

TEST_F(SioSnapshotTest, LayoutLengthsAndSections) {
    EXPECT_EQ(sio_snapshot_bytes(), 790u);
    const Bytes b = block();
    for (uint32_t len : {790u, 619u, 609u, 599u, 559u}) EXPECT_EQ(sio_snapshot_validate(b.data(), len), 1) << len;
    for (uint32_t len : {789u, 600u, 0u}) EXPECT_EQ(sio_snapshot_validate(b.data(), len), 0) << len;
    EXPECT_EQ(sio_snapshot_validate(nullptr, 790), 0);
    uint32_t ends[5];
    sio_snapshot_section_ends(ends);
    EXPECT_EQ(ends[2], 493u);
    EXPECT_EQ(ends[4], 790u);
}

TEST_F(SioSnapshotTest, RoundTripMidTransferResumesTheCountdownsAndTheBytes) {
    memcard_init(dir.path().c_str());
    Bytes data(128);
    for (int i = 0; i < 128; ++i) data[i] = static_cast<uint8_t>(i * 3);
    memcard_write_sector(0, 0x21, data.data());
    sio_set_pad_connected(0, 1);
    guest.select(0);
    for (uint8_t b : Bytes{0x81, 0x52, 0x00, 0x00, 0x00, 0x21, 0, 0, 0, 0, 0, 0}) guest.byte(b);
    psx_write_byte(kSioData, 0x00);
    pass_cycles(500);  // in the middle of shifting a data byte
    const Bytes saved = block();
    const uint32_t to_irq = sio_cycles_to_irq(0xFFFFFFFFu);
    ASSERT_EQ(to_irq, 1088u - 500u);

    auto rest = [&] {
        std::vector<Exchanged> out{guest.finish()};
        for (int i = 13; i < 140; ++i) out.push_back(guest.byte(0x00));
        return out;
    };
    const auto first = rest();
    EXPECT_EQ(first.back().rx, 0x47);

    // Elsewhere, with everything changed: the block brings the transfer back.
    sio_reset_all();
    guest.select(1);
    ASSERT_EQ(sio_snapshot_read(saved.data(), static_cast<uint32_t>(saved.size())), 1);
    EXPECT_EQ(sio_cycles_to_irq(0xFFFFFFFFu), to_irq);
    EXPECT_EQ(block(), saved);
    const auto second = rest();
    EXPECT_EQ(answers(second), answers(first));
    EXPECT_EQ(acks(second), acks(first));
}

TEST_F(SioSnapshotTest, RoundTripMidPadPollKeepsTheReply) {
    sio_set_pad_connected(0, 1);
    sio_set_pad_type(0, SIO_PAD_ANALOG, 1, 2, 3, 4);
    guest.select(0);
    guest.byte(0x01);
    guest.byte(0x42);
    const Bytes saved = block();
    sio_set_pad_sticks(0, 9, 9, 9, 9);  // the host sets sticks every frame; the reply was already made
    guest.deselect();
    ASSERT_EQ(sio_snapshot_read(saved.data(), 790), 1);
    guest.select(0);  // the driver's own copy of the control value, as it was saved
    Bytes rest;
    for (int i = 0; i < 7; ++i) rest.push_back(guest.byte(0).rx);
    EXPECT_EQ(rest, (Bytes{0x5A, 0xFF, 0xFF, 3, 4, 1, 2}));
}

// The block keeps the port, not the multitap seat: a transaction restored
// after its address byte goes on with the pad the port's first sub-address
// reaches (the multitap's seat A, or the pad beside the multitap).
TEST_F(SioSnapshotTest, ARestoredTransactionGoesOnWithThePortsFirstPad) {
    struct Case {
        const char* name;
        int multitap_port;
        int port;
        uint8_t address;    // the byte that opened the transaction
        uint16_t expected;  // buttons of the pad that answers after the restore
    };
    const Case cases[] = {
        {"seat C on a multitap in port 2", 1, 1, 0x03, 0xAAAA},        // seat A is slot 1
        {"the pad beside a multitap in port 1", 0, 1, 0x01, 0x5555},  // slot 4, not seat B
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sio_reset_all();
        sio_set_multitap(1);
        sio_set_multitap_port(c.multitap_port);
        for (int slot = 0; slot < 5; ++slot) sio_set_pad_connected(slot, 1);
        sio_set_pad_state_slot(0, 0x1234);
        sio_set_pad_state_slot(1, 0xAAAA);
        sio_set_pad_state_slot(3, 0x6666);
        sio_set_pad_state_slot(4, 0x5555);
        guest.select(c.port);
        ASSERT_EQ(guest.byte(c.address).rx, 0xFF);
        const Bytes saved = block();
        guest.deselect();
        ASSERT_EQ(sio_snapshot_read(saved.data(), static_cast<uint32_t>(saved.size())), 1);
        guest.select(c.port);
        Bytes rest;
        for (uint8_t b : {0x42, 0x00, 0x00, 0x00}) rest.push_back(guest.byte(b).rx);
        guest.deselect();
        EXPECT_EQ(rest, (Bytes{0x41, 0x5A, static_cast<uint8_t>(c.expected), static_cast<uint8_t>(c.expected >> 8)}));
    }
}

struct Damage {
    const char* name;
    size_t offset;
    uint32_t value;
    int width;
    const char* error_part;
};

void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }

class SioSnapshotDamage : public SioSnapshotTest, public testing::WithParamInterface<Damage> {};

TEST_P(SioSnapshotDamage, IsRefusedWholeAndChangesNothing) {
    const Damage& d = GetParam();
    sio_set_pad_connected(0, 1);
    Bytes bad = block();
    for (int i = 0; i < d.width; ++i) bad[d.offset + i] = static_cast<uint8_t>(d.value >> (8 * i));
    sio_set_pad_connected(1, 1);
    sio_set_pad_state(0x1234);
    const Bytes before = block();
    EXPECT_EQ(sio_snapshot_validate(bad.data(), 790), 0);
    EXPECT_EQ(sio_snapshot_read(bad.data(), 790), 0);
    ASSERT_NE(sio_snapshot_last_error(), nullptr);
    EXPECT_NE(std::string(sio_snapshot_last_error()).find(d.error_part), std::string::npos)
        << sio_snapshot_last_error();
    EXPECT_EQ(block(), before);
    EXPECT_EQ(sio_get_pad_buttons(), 0x1234u);
}

const Damage kDamage[] = {
    {"CardState", 56, 23, 4, "card protocol state"},
    {"SavedCardState", 203, 0x100, 4, "card protocol state"},
    {"CardDataIndex", 197, 129, 4, "card data index"},
    {"SavedCardDataIndex", 340, 0xFFFFFFFF, 4, "card data index"},
    {"CardPort", 60, 2, 4, "card port"},
    {"SelectedDevice", 489, 3, 4, "selected device"},
    {"Port", 26, 2, 4, "port out of range"},
    {"PadTransaction", 22, 3, 4, "controller transaction"},
    {"ReplyPosition", 39, 35, 1, "reply position"},
    {"PadType", 16, 4, 1, "pad type"},
    {"QueuedType", 46, 0x10, 2, "queued pad type"},
    {"ConfigFlag", 41, 2, 1, "configuration mode"},
    {"TimingFlag", 493, 2, 4, "pipeline flag"},
    {"BusOwner", 531, 4, 4, "bus owner"},
};

INSTANTIATE_TEST_SUITE_P(Blocks, SioSnapshotDamage, testing::ValuesIn(kDamage),
                         [](const testing::TestParamInfo<Damage>& info) { return std::string(info.param.name); });

TEST_F(SioSnapshotTest, OldestLayoutGivesPadsTheStandardMotorMap) {
    sio_set_pad_connected(0, 1);
    Bytes b = block();
    sio_reset_all();
    ASSERT_EQ(sio_snapshot_read(b.data(), 559), 1);
    sio_set_pad_type(0, SIO_PAD_ANALOG, 0x80, 0x80, 0x80, 0x80);
    guest.exchange(0, {0x01, 0x42, 0x00, 0x40, 0x90, 0, 0, 0, 0});
    uint8_t small = 0, large = 0;
    sio_get_pad_rumble(0, &small, &large);
    EXPECT_EQ(small, 0x40);
    EXPECT_EQ(large, 0x90);
}

// The JogCon's motor strength is not in the block: only the two oldest
// layouts, which kept no JogCon state at all, set it to 0; a current block
// leaves it as it was.
TEST_F(SioSnapshotTest, TheJogConMotorStrengthIsKeptByTheLaterLayouts) {
    sio_set_pad_connected(0, 1);
    sio_set_pad_type(0, SIO_PAD_JOGCON, 0x80, 0x80, 0x80, 0x80);
    const Bytes oldest = block();
    ASSERT_EQ(sio_snapshot_read(oldest.data(), 559), 1);  // the motor map 00 01
    guest.exchange(0, {0x01, 0x42, 0x00, 0x37, 0x00, 0, 0, 0, 0});
    uint8_t command = 0, strength = 0;
    sio_get_pad_jogcon_motor(0, &command, &strength);
    ASSERT_EQ(command, 3);
    ASSERT_EQ(strength, 7);
    const Bytes b = block();
    for (const uint32_t len : {790u, 619u, 609u}) {
        SCOPED_TRACE(len);
        ASSERT_EQ(sio_snapshot_read(b.data(), len), 1);
        sio_get_pad_jogcon_motor(0, &command, &strength);
        EXPECT_EQ(command, 3);
        EXPECT_EQ(strength, 7);
    }
    ASSERT_EQ(sio_snapshot_read(b.data(), 599), 1);
    sio_get_pad_jogcon_motor(0, &command, &strength);
    EXPECT_EQ(command, 0);
    EXPECT_EQ(strength, 0);
}

TEST_F(SioSnapshotTest, Layout619KeepsDeviceKindsAndResetsMice) {
    Bytes b = block();
    sio_set_port_device(2, SIO_DEVICE_MOUSE);
    sio_set_pad_connected(2, 1);
    sio_mouse_add_motion(2, 50, 50);
    ASSERT_EQ(sio_snapshot_read(b.data(), 619), 1);
    EXPECT_EQ(sio_get_port_device(2), SIO_DEVICE_MOUSE);
    uint8_t report[8];
    sio_set_pad_connected(2, 1);
    pad_fill_status8(2, report);
    EXPECT_EQ(report[4], 0) << "motion cleared";
}

TEST_F(SioSnapshotTest, RestoredDeferredInterruptFiresOnTheNthAccess) {
    Bytes b = block();
    put32(b, 539, 1);  // armed
    put32(b, 543, 3);
    ASSERT_EQ(sio_snapshot_read(b.data(), 790), 1);
    psx_read_half(kSioCtrl);
    sio_tick(0);
    EXPECT_FALSE(i_stat & 0x80u);
    psx_read_half(kSioCtrl);
    EXPECT_TRUE(i_stat & 0x80u);
    EXPECT_EQ(sio_peek_stat() & 0x285u, 0x285u);
}

}  // namespace
