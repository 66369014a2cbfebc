#include "cdrom_guest.h"

#include <gtest/gtest.h>

#include <memory>

#include "psx_cycles.h"
#include "psx_irq.h"
#include "psx_memory.h"
#include "runtime/cdrom/cdrom.h"
#include "runtime/disc/iso_reader.h"

namespace Tamarind::cdrom_test {

namespace {

test::TempDir& process_dir() {
    static test::TempDir dir;
    return dir;
}

}  // namespace

const fs::path& scratch_dir() {
    static const fs::path p = [] {
        fs::path s = process_dir().path() / "scratch";
        fs::create_directories(s);
        return s;
    }();
    return p;
}

const TestDisc& test_disc() {
    static const TestDisc disc = [] {
        TestDisc d;
        fs::create_directories(process_dir().path() / "disc");
        d.game = disc_test::make_game_disc(process_dir().path() / "disc");
        PS1::ISOReader reader;
        if (!reader.Open(d.game.cue.string())) throw std::runtime_error("test disc does not open");
        PS1::ISOFileEntry e;
        if (!reader.FindFile("SYSTEM.CNF", e)) throw std::runtime_error("no SYSTEM.CNF on the test disc");
        d.cnf_lba = e.lba;
        d.cnf_size = e.size;
        d.cnf.resize(e.size);
        reader.ReadFile(e, 0, d.cnf.data(), e.size);
        d.data_bin = disc_test::read_bytes(d.game.data_bin);
        d.sectors = reader.GetSectorCount();
        return d;
    }();
    return disc;
}

fs::path test_disc_chd() {
    static const fs::path chd = disc_test::make_chd(test_disc().game.cue, process_dir().path() / "disc" / "game.chd", "cdzl");
    return chd;
}

void CdromGuestTest::SetUp() {
    MachineCoreTest::SetUp();
    // Every channel enabled, priorities as at reset.
    psx_write_word(0x1F8010F0, 0x0FEDCBA9);
}

void CdromGuestTest::TearDown() { MachineCoreTest::TearDown(); }

void CdromGuestTest::mount(const fs::path& image) { cdrom_init(image.string().c_str()); }

void CdromGuestTest::w(int port, uint8_t v) { psx_write_byte(0x1F801800u + uint32_t(port), v); }

uint8_t CdromGuestTest::r(int port) { return uint8_t(psx_read_byte(0x1F801800u + uint32_t(port))); }

void CdromGuestTest::send(uint8_t command, const std::vector<uint8_t>& params) {
    w(0, 0);
    for (uint8_t p : params) w(2, p);
    w(1, command);
}

void CdromGuestTest::run(uint64_t cycles, uint32_t step) {
    while (cycles) {
        uint32_t n = cycles < step ? uint32_t(cycles) : step;
        psx_advance_cycles_slow(n);
        cycles -= n;
    }
}

uint64_t CdromGuestTest::wait_line(uint64_t limit) {
    for (uint64_t waited = 0; waited <= limit; ++waited) {
        if (i_stat & 4u) return waited;
        psx_advance_cycles_slow(1);
    }
    return ~0ull;
}

int CdromGuestTest::flag() {
    w(0, 1);
    return r(3) & 7;
}

std::vector<uint8_t> CdromGuestTest::response() {
    std::vector<uint8_t> out;
    while ((status() & 0x20) && out.size() < 32) out.push_back(r(1));
    return out;
}

void CdromGuestTest::ack() {
    w(0, 1);
    w(3, 0x1F);
    psx_write_word(0x1F801070, ~4u);
}

Reply CdromGuestTest::next(uint64_t limit) {
    Reply reply;
    reply.waited = wait_line(limit);
    if (reply.waited == ~0ull) return reply;
    reply.kind = flag();
    reply.bytes = response();
    ack();
    return reply;
}

Reply CdromGuestTest::command(uint8_t command, const std::vector<uint8_t>& params, uint64_t limit) {
    send(command, params);
    return next(limit);
}

void CdromGuestTest::setloc(uint32_t lba) {
    const uint32_t a = lba + 150;
    Reply rep = command(0x02, {bcd(a / 4500), bcd(a / 75 % 60), bcd(a % 75)});
    EXPECT_EQ(rep.kind, 3) << "Setloc " << lba;
}

void CdromGuestTest::start_read(uint32_t lba, uint8_t mode) {
    EXPECT_EQ(command(0x0E, {mode}).kind, 3);
    setloc(lba);
    EXPECT_EQ(command(0x06).kind, 3);
}

bool CdromGuestTest::dma_to_ram(uint32_t address, uint32_t words, uint64_t limit) {
    psx_write_word(0x1F8010B0, address);
    psx_write_word(0x1F8010B4, 0x00010000u | words);
    psx_write_word(0x1F8010B8, 0x11000000u);
    for (uint64_t spent = 0; spent < limit; spent += 16) {
        if (!(psx_read_word(0x1F8010B8) & 0x01000000u)) return true;
        run(16, 16);
    }
    return false;
}

std::vector<uint8_t> CdromGuestTest::ram_bytes(uint32_t address, uint32_t length) {
    std::vector<uint8_t> out(length);
    for (uint32_t i = 0; i < length; ++i) out[i] = ram[(address + i) & 0x1FFFFF];
    return out;
}

std::vector<uint8_t> CdromGuestTest::read_sectors(uint32_t lba, uint32_t count, uint8_t mode, uint32_t words) {
    std::vector<uint8_t> out;
    start_read(lba, mode);
    if (words == 0) words = (mode & 0x20) ? 585 : 512;
    for (uint32_t i = 0; i < count; ++i) {
        Reply rep = next(4'000'000);
        if (rep.kind != 1) {
            ADD_FAILURE() << "sector " << i << ": interrupt kind " << rep.kind;
            break;
        }
        w(0, 0);
        w(3, 0x00);
        w(3, 0x80);
        EXPECT_TRUE(dma_to_ram(0x10000, words)) << "sector " << i;
        std::vector<uint8_t> bytes = ram_bytes(0x10000, words * 4);
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    EXPECT_EQ(command(0x09).kind, 3);
    EXPECT_EQ(next().kind, 2);
    return out;
}

}  // namespace Tamarind::cdrom_test
