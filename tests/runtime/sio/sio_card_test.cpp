// Memory cards as the guest's card driver reaches them through the port:
// read, write and get-ID exchanges byte for byte, the card flag, refused
// writes, and a written sector reaching the image file whole, also when the
// process dies between writing the new file and renaming it.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "platform/atomic_file.h"
#include "runtime/sio/sio_internal.h"
#include "sio_guest.h"
#include "support/temp_dir.h"

namespace {

using namespace Tamarind::test;
using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

Bytes sector_pattern(uint8_t seed) {
    Bytes d(128);
    for (int i = 0; i < 128; ++i) d[i] = static_cast<uint8_t>(seed + i * 7);
    return d;
}

uint8_t checksum(uint16_t sector, const Bytes& data) {
    uint8_t c = static_cast<uint8_t>((sector >> 8) ^ (sector & 0xFF));
    for (uint8_t b : data) c ^= b;
    return c;
}

class SioCardTest : public SioTest {
protected:
    void SetUp() override {
        SioTest::SetUp();
        memcard_init(dir.path().c_str());
        ASSERT_TRUE(memcard_is_present(0));
    }

    std::vector<Exchanged> read(int port, uint16_t sector) {
        Bytes sent = {0x81, 0x52, 0x00, 0x00, static_cast<uint8_t>(sector >> 8), static_cast<uint8_t>(sector)};
        sent.resize(140, 0x00);
        return guest.exchange(port, sent);
    }

    std::vector<Exchanged> write(int port, uint16_t sector, const Bytes& data, int checksum_delta = 0) {
        Bytes sent = {0x81, 0x57, 0x00, 0x00, static_cast<uint8_t>(sector >> 8), static_cast<uint8_t>(sector)};
        sent.insert(sent.end(), data.begin(), data.end());
        sent.push_back(static_cast<uint8_t>(checksum(sector, data) + checksum_delta));
        sent.insert(sent.end(), {0x00, 0x00, 0x00});
        return guest.exchange(port, sent);
    }

    Bytes file_sector(int card, int sector) {
        const std::string f = read_file(dir / ("card" + std::to_string(card + 1) + ".mcd"));
        return Bytes(f.begin() + sector * 128, f.begin() + sector * 128 + 128);
    }

    TempDir dir;
};

TEST_F(SioCardTest, ReadAnswersTheSectorWithItsChecksumByteForByte) {
    const Bytes data = sector_pattern(0x11);
    ASSERT_EQ(memcard_write_sector(0, 0x0123, data.data()), 0);
    const auto ex = read(0, 0x0123);
    Bytes want = {0xFF, 0x08, 0x5A, 0x5D, 0x00, 0x00, 0x5C, 0x5D, 0x01, 0x23};
    want.insert(want.end(), data.begin(), data.end());
    want.push_back(checksum(0x0123, data));
    want.push_back(0x47);
    EXPECT_EQ(answers(ex), want);
    std::vector<bool> ack(140, true);
    ack.back() = false;
    EXPECT_EQ(acks(ex), ack);
    EXPECT_EQ(sio_get_mc_read_done(), 1u);
    const CardReadSummaryEntry* summary = nullptr;
    ASSERT_EQ(card_read_summary_get(&summary), 1u);
    EXPECT_EQ(summary[0].sector, 0x0123);
    EXPECT_EQ(summary[0].data_peek[1], data[1]);
}

TEST_F(SioCardTest, WrittenSectorReachesTheFileAndClearsTheFlag) {
    const Bytes data = sector_pattern(0x40);
    const auto ex = write(0, 0x0045, data);
    Bytes want = {0xFF, 0x08, 0x5A, 0x5D, 0x00, 0x00, 0x45};
    want.insert(want.end(), 127, 0x00);
    want.insert(want.end(), {0x00, 0x5C, 0x5D, 0x47});
    EXPECT_EQ(answers(ex), want);
    EXPECT_FALSE(ex.back().ack);
    EXPECT_EQ(file_sector(0, 0x45), data) << "written through before the guest saw the status";
    int dirty = 1;
    memcard_debug_info(0, nullptr, nullptr, nullptr, &dirty);
    EXPECT_EQ(dirty, 0);
    EXPECT_EQ(answers(read(0, 0x45))[1], 0x00) << "flag after a completed write";
    EXPECT_EQ(sio_card_flag(0), 0);
    EXPECT_EQ(sio_card_flag(1), 0x08);
}

TEST_F(SioCardTest, RefusedWritesLeaveTheImageAlone) {
    const Bytes before = file_sector(0, 7);
    EXPECT_EQ(answers(write(0, 7, sector_pattern(1), 1)).back(), 0x4E) << "checksum mismatch";
    EXPECT_EQ(file_sector(0, 7), before);
    EXPECT_EQ(sio_card_flag(0), 0) << "the flag clears all the same";
    EXPECT_EQ(answers(write(0, 0x0400, sector_pattern(2))).back(), 0xFF) << "sector past the card";
    const auto far = read(0, 0x0400);
    EXPECT_EQ(answers(far).back(), 0xFF);
    EXPECT_EQ(answers(far)[10], 0xFF);
}

TEST_F(SioCardTest, GetIdAndAbsentCard) {
    EXPECT_EQ(answers(guest.exchange(0, {0x81, 0x53, 0, 0, 0, 0, 0, 0, 0, 0})),
              (Bytes{0xFF, 0x08, 0x5A, 0x5D, 0x04, 0x00, 0x00, 0x80, 0xFF, 0xFF}));
    memcard_rebind_path(1, "");
    const auto ex = guest.exchange(1, {0x81, 0x52});
    EXPECT_EQ(answers(ex), (Bytes{0xFF, 0xFF}));
    EXPECT_EQ(acks(ex), (std::vector<bool>{false, false}));
}

TEST_F(SioCardTest, SwappedImagesMakeTheRunningReadAnswerFf) {
    guest.select(0);
    for (uint8_t b : Bytes{0x81, 0x52, 0x00, 0x00, 0x00, 0x10, 0, 0, 0, 0, 0}) guest.byte(b);
    sio_cards_replaced();
    Bytes rest;
    for (int i = 11; i < 140; ++i) rest.push_back(guest.byte(0).rx);
    guest.deselect();
    EXPECT_EQ(rest.back(), 0xFF);
    EXPECT_EQ(rest[5], 0xFF);
    EXPECT_EQ(answers(read(0, 0x10)).back(), 0x47) << "the next command reads normally";
}

TEST_F(SioCardTest, ASwapBetweenTheSelectAndTheCommandMakesTheReadStale) {
    const Bytes data = sector_pattern(0x31);
    ASSERT_EQ(memcard_write_sector(0, 0x20, data.data()), 0);
    guest.select(0);
    guest.byte(0x81);
    sio_cards_replaced();
    Bytes rest;
    for (uint8_t b : Bytes{0x52, 0x00, 0x00, 0x00, 0x20}) rest.push_back(guest.byte(b).rx);
    for (int i = 6; i < 140; ++i) rest.push_back(guest.byte(0).rx);
    guest.deselect();
    ASSERT_EQ(rest.size(), 139u);
    EXPECT_EQ(rest[9], 0xFF) << "the first data byte";
    EXPECT_EQ(rest[9 + 127], 0xFF) << "the last data byte";
    EXPECT_EQ(rest.back(), 0xFF) << "the end byte";
    EXPECT_EQ(answers(read(0, 0x20)).back(), 0x47) << "the next command reads normally";
}

TEST_F(SioCardTest, ARestoredDataPhaseAtTheSectorsEndGoesOnToTheChecksum) {
    // A state may hold the data phase with its index already at 128 (the
    // block check allows 128, the end of a sector): the byte answers 0xFF
    // (read) or is dropped (write) and the phase ends, nothing past the
    // sector is read or written.
    SioCardSlot slot{};
    slot.state = 10;
    slot.cmd = 0x52;
    slot.data_idx = 128;
    slot.flag = 0x08;
    memset(slot.data, 0x5A, sizeof slot.data);
    mc_live_load(&slot);
    mc_process_byte(0x00);
    EXPECT_EQ(sio_rx_data, 0xFF);
    EXPECT_EQ(mc_state, 11u);
    slot.state = 14;
    slot.cmd = 0x57;
    mc_live_load(&slot);
    mc_process_byte(0x33);
    EXPECT_EQ(mc_state, 15u);
    EXPECT_EQ(mc_data_idx, 128);
    for (uint8_t b : mc_data) ASSERT_EQ(b, 0x5A) << "no data byte was changed";
    mc_power_on();
}

TEST_F(SioCardTest, FallingSelectEndsTheTransferAndThePadAnswersNext) {
    sio_set_pad_connected(0, 1);
    const Bytes data = sector_pattern(0x99);
    memcard_write_sector(0, 3, data.data());
    guest.select(0);
    for (uint8_t b : Bytes{0x81, 0x52, 0x00, 0x00, 0x00, 0x03, 0, 0, 0, 0}) guest.byte(b);
    guest.deselect();
    EXPECT_EQ(answers(guest.exchange(0, {0x01, 0x42, 0, 0, 0}))[1], 0x41);
    EXPECT_FALSE(sio_card_protocol_active()) << "a falling select ends the transfer";
}

// Each card exchange leaves one transaction record that says how it ended.
TEST_F(SioCardTest, EachTransactionRecordSaysHowItEnded) {
    struct Case {
        const char* what;
        Bytes sent;
        uint8_t reason, state, cmd;
        uint16_t count;
    };
    Bytes read_all = {0x81, 0x52, 0x00, 0x00, 0x00, 0x09};
    read_all.resize(140, 0x00);
    Bytes bad_write = {0x81, 0x57, 0x00, 0x00, 0x00, 0x09};
    bad_write.resize(134, 0x00);
    bad_write.push_back(0x01);  // the checksum of a zero sector 9 is 0x09
    bad_write.insert(bad_write.end(), {0x00, 0x00, 0x00});
    const std::vector<Case> cases = {
        {"a whole read", read_all, 1, 12, 0x52, 140},
        {"a write with a wrong checksum", bad_write, 7, 18, 0x57, 138},
        {"get ID", {0x81, 0x53, 0, 0, 0, 0, 0, 0}, 1, 22, 0x53, 8},
        {"a letter that is no command", {0x81, 0x41}, 5, 1, 0x00, 2},
        {"a read cut by the select line", {0x81, 0x52, 0x00}, 6, 3, 0x52, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SioCardTxn* ring = nullptr;
        int index = 0, open = 0;
        const uint32_t before = sio_get_card_txns(&ring, &index, &open);
        guest.exchange(0, c.sent);
        ASSERT_EQ(sio_get_card_txns(&ring, &index, &open), before + 1);
        EXPECT_EQ(open, 0);
        const SioCardTxn& t = ring[(index + SIO_TXN_RING - 1) % SIO_TXN_RING];
        EXPECT_EQ(t.reason, c.reason);
        EXPECT_EQ(t.state_at_close, c.state);
        EXPECT_EQ(t.cmd, c.cmd);
        EXPECT_EQ(t.count, c.count);
        EXPECT_EQ(t.sent[0], 0x81);
        EXPECT_EQ(t.answered[0], 0xFF);
    }
    // The cut read probe leaves a record of its own in the hand-off log.
    int next = 0, recorded = 0;
    const SioCardHandoff* log = sio_get_card_handoff(&next, &recorded);
    bool probe_logged = false;
    for (int i = 0; i < recorded && i < sio_card_handoff_cap(); ++i) {
        probe_logged |= log[i].kind == 1 && log[i].byte == 0x52;
    }
    EXPECT_TRUE(probe_logged);
    // A reset empties the ring: the records written leave no bytes behind.
    const SioCardTxn* ring = nullptr;
    int index = 0, open = 0;
    const uint32_t closed = sio_get_card_txns(&ring, &index, &open);
    ASSERT_GT(closed, 0u);
    sio_reset_all();
    EXPECT_EQ(sio_get_card_txns(&ring, &index, &open), 0u);
    static const SioCardTxn kEmpty{};
    for (uint32_t i = 0; i < closed; ++i) EXPECT_EQ(std::memcmp(&ring[i], &kEmpty, sizeof kEmpty), 0) << i;
}

// A second command in the same select period starts while the live state
// still holds the letter of the one before: its record names its own.
TEST_F(SioCardTest, ASecondCommandInOneSelectPeriodRecordsItsOwnLetter) {
    Bytes sent = {0x81, 0x53, 0, 0, 0, 0, 0, 0};  // get ID, whole
    const Bytes read_part = {0x81, 0x52, 0x00, 0x00, 0x00, 0x09};
    sent.insert(sent.end(), read_part.begin(), read_part.end());
    sent.resize(sent.size() + 134, 0x00);  // the read, whole
    const SioCardTxn* ring = nullptr;
    int index = 0, open = 0;
    const uint32_t before = sio_get_card_txns(&ring, &index, &open);
    const auto ex = guest.exchange(0, sent);
    EXPECT_EQ(ex.back().rx, 0x47);
    ASSERT_EQ(sio_get_card_txns(&ring, &index, &open), before + 2);
    const SioCardTxn& id = ring[(index + SIO_TXN_RING - 2) % SIO_TXN_RING];
    const SioCardTxn& rd = ring[(index + SIO_TXN_RING - 1) % SIO_TXN_RING];
    EXPECT_EQ(id.cmd, 0x53);
    EXPECT_EQ(rd.cmd, 0x52);
    EXPECT_EQ(rd.reason, 1);
    EXPECT_EQ(rd.sector, 9);
}

TEST_F(SioCardTest, PresentationHoldGivesUpAfterASixthOfASecondWithoutBytes) {
    EXPECT_EQ(sio_hold_present_for_card(), 0);
    guest.select(0);
    guest.byte(0x81);
    guest.byte(0x52);
    EXPECT_EQ(sio_hold_present_for_card(), 1);
    pass_cycles(5644799);
    EXPECT_EQ(sio_hold_present_for_card(), 1);
    pass_cycles(1);
    EXPECT_EQ(sio_hold_present_for_card(), 0);
    guest.byte(0x00);
    EXPECT_EQ(sio_hold_present_for_card(), 1) << "bytes flowed again";
    guest.deselect();
}

// A crash between writing the new image and renaming it: the card file is
// the old image, whole; without the crash it is the new one, whole.
void crash_before_rename(const fs::path&, const fs::path&) { _exit(0); }

TEST_F(SioCardTest, CrashBetweenWriteAndRenameLeavesTheOldImageWhole) {
    const fs::path card = dir / "card1.mcd";
    const std::string old_image = read_file(card);
    const Bytes data = sector_pattern(0x5C);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Tamarind::platform::atomic_file_set_before_rename_hook(crash_before_rename);
        write(0, 9, data);
        _exit(3);  // not reached when the hook ends the process
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the child died at the rename";
    EXPECT_EQ(read_file(card), old_image);
    // The card loads again as it was; writing now completes the whole image.
    memcard_init(dir.path().c_str());
    EXPECT_EQ(answers(write(0, 9, data)).back(), 0x47);
    std::string want = old_image;
    want.replace(9 * 128, 128, std::string(data.begin(), data.end()));
    EXPECT_EQ(read_file(card), want);
}

}  // namespace
