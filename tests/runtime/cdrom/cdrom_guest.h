// The CD-ROM drive driven as guest code drives it: byte writes and reads at
// 0x1F801800..0x1F801803 through the bus, I_STAT through its register, data
// through DMA channel 3, and guest time moved by cycle charges through the
// scheduler. The discs are made at test time (disc_fixture.h).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/core/machine_fixture.h"
#include "runtime/disc/disc_fixture.h"

namespace Tamarind::cdrom_test {

namespace fs = std::filesystem;

// One game disc per test process: the cue/bin (data track made by xorriso,
// two audio tracks) and where SYSTEM.CNF lies on it.
struct TestDisc {
    disc_test::GameDisc game;
    uint32_t cnf_lba = 0;
    uint32_t cnf_size = 0;
    std::vector<uint8_t> cnf;       // the file's bytes
    std::vector<uint8_t> data_bin;  // track01.bin, 2352 bytes per sector
    uint32_t sectors = 0;           // whole disc
};
const TestDisc& test_disc();
// A CHD of the test disc made by chdman (empty when chdman failed).
fs::path test_disc_chd();
// A private folder of this process for damaged copies and the like.
const fs::path& scratch_dir();

inline uint8_t bcd(uint32_t v) { return uint8_t((v / 10) << 4 | (v % 10)); }

// A raw Mode 2 sector whose subheader (both copies) marks real-time XA audio
// of that file, channel and coding; the sound groups are left zero.
inline std::vector<uint8_t> xa_audio_sector(uint8_t file, uint8_t channel, uint8_t coding) {
    std::vector<uint8_t> raw(2352, 0);
    raw[15] = 2;
    raw[16] = raw[20] = file;
    raw[17] = raw[21] = channel;
    raw[18] = raw[22] = 0x64;
    raw[19] = raw[23] = coding;
    return raw;
}

struct Reply {
    int kind = 0;  // interrupt kind 1..5, 0 when none came
    std::vector<uint8_t> bytes;
    uint64_t waited = 0;  // cycles from the start of the wait to I_STAT bit 2
};

class CdromGuestTest : public test::MachineCoreTest {
protected:
    void SetUp() override;
    void TearDown() override;

    static void mount(const fs::path& image);
    static void w(int port, uint8_t v);
    static uint8_t r(int port);
    static uint8_t status() { return r(0); }
    // Pushes the parameters and writes the command (index 0).
    static void send(uint8_t command, const std::vector<uint8_t>& params = {});
    // Moves guest time forward by charges of at most `step` cycles.
    static void run(uint64_t cycles, uint32_t step = 4096);
    // Waits, one cycle at a time, for the CD-ROM line in I_STAT; answers the
    // cycles waited, or ~0 when `limit` passed first.
    static uint64_t wait_line(uint64_t limit);
    // The interrupt kind in the flag register (index 1).
    static int flag();
    // Reads the response bytes while the status says some are left.
    static std::vector<uint8_t> response();
    // Acknowledges the drive's flag and I_STAT bit 2.
    static void ack();
    // Waits for the next interrupt; reads kind and response; acknowledges.
    static Reply next(uint64_t limit = 80'000'000);
    // send + next.
    static Reply command(uint8_t command, const std::vector<uint8_t>& params = {}, uint64_t limit = 80'000'000);
    static void setloc(uint32_t lba);
    // Setmode, Setloc and ReadN, each answered with INT3.
    static void start_read(uint32_t lba, uint8_t mode);

    // DMA channel 3: `words` words into RAM at `address`; answers whether the
    // transfer finished within the limit.
    static bool dma_to_ram(uint32_t address, uint32_t words, uint64_t limit = 1'000'000);
    static std::vector<uint8_t> ram_bytes(uint32_t address, uint32_t length);

    // Reads `count` sectors from `lba` the way a guest reading a file does:
    // Setmode, Setloc, ReadN, then per INT1 an acknowledge, the request bit
    // and a DMA of the whole sector (`words` per sector, 0: 512 or, in
    // whole-sector mode, 585); Pause at the end. Answers the bytes.
    static std::vector<uint8_t> read_sectors(uint32_t lba, uint32_t count, uint8_t mode, uint32_t words = 0);
};

}  // namespace Tamarind::cdrom_test
