// The CD data loader over the real CD-ROM library on the machine's drive,
// under the interrupt manager, with guest time passing a vertical blank per
// tick: a bank load from a Mode 2 disc made here ends idle with the bank's
// bytes in guest memory, and a lid opened through the drive mid-load
// restarts it. The sound library below stays the recording stand-ins.
#include "audio_machine.h"
#include "generated/game/sdkirq/cd_library_layout.h"
#include "generated/game/sdkirq/irq_manager_machine.h"

#include <fstream>

#include "runtime/cdrom/cdrom.h"
#include "runtime/dispatch/vsync_query.h"
#include "runtime/disc/disc_fixture.h"
#include "support/temp_dir.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kDiscSectors = 1100;

uint8_t sector_byte(uint32_t sector, uint32_t i) { return static_cast<uint8_t>(sector * 7 + i); }

// A single Mode 2 Form 1 data track whose every user byte names its sector.
const std::string& bank_disc() {
    static TempDir dir;
    static const std::string cue = [] {
        std::vector<uint8_t> user(size_t(kDiscSectors) * 2048);
        for (uint32_t s = 0; s < kDiscSectors; ++s)
            for (uint32_t i = 0; i < 2048; ++i) user[size_t(s) * 2048 + i] = sector_byte(s, i);
        disc_test::write_bytes(dir.path() / "banks.bin", disc_test::mode2_form1_track(user));
        const auto path = dir.path() / "banks.cue";
        std::ofstream(path) << "FILE \"banks.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n";
        return path.string();
    }();
    return cue;
}

class CdLoaderOnDrive : public WithIrqManager<AudioMachine> {
protected:
    void SetUp() override {
        AudioMachine::SetUp();
        lay_out_irq_manager();
        lay_out_cd_library([this](uint32_t a, uint32_t v) { set_word(a, v); });
        // The CD-ROM library and the blank count run for real.
        for (uint32_t fn : {CD_SYNC, CD_READY_CALLBACK, CD_CONTROL, CD_CONTROL_WAIT, CD_MIX, CD_READ_SYNC, CD_READ,
                            CD_POSITION, VSYNC})
            unstub(fn);
        stub(cdlib::kDeliverEvent, [](CPUState&) {});
        for (uint32_t print : {0x80058E6Cu, 0x8006765Cu})
            stub(print, [this](CPUState& c) { prints.push_back({c.gpr[PSX_REG_A0], {}}); });
        // The sample transfer keeps the bytes it was handed.
        stub(SND_TRANSFER_PIECE, [this](CPUState& c) {
            const uint32_t from = c.gpr[PSX_REG_A0];
            if (samples_left == 0) samples_left = sample_bytes;
            const uint32_t n = std::min(c.gpr[PSX_REG_A1], samples_left);
            for (uint32_t i = 0; i < n; ++i) transferred.push_back(byte(from + i));
            samples_left -= n;
            c.gpr[PSX_REG_V0] = samples_left != 0 ? 0xFFFFFFFEu : c.gpr[PSX_REG_A2];
        });
        ctx.cop0[PSX_COP0_SR] = 0x400u;
        clear_effects();
        clear_bank_files();
        set_bank_file(5, BankFile{0});  // header 0x40 bytes of 2 sectors at 1000, body 10 sectors at 1002
        sample_bytes = 10 * 2048;

        cdrom_init(bank_disc().c_str());
        ASSERT_TRUE(cdrom_has_disc());
        ASSERT_EQ(call_in_ram(irqm::kStartUp), irqm::kState);
        ASSERT_EQ(call_in_ram(cdlib::kStartUp), 1u);
        prints.clear();
    }
    void TearDown() override {
        psx_vsync_query_reset();
        AudioMachine::TearDown();
    }

    // The load request; the header's destination cleared.
    void request_load(uint32_t id) {
        request(id);
        ASSERT_EQ(state(), 0x33);
        load_address = word(SOUND_LOAD_ADDRESS);
        ASSERT_EQ(load_address >> 20, 0x801u);
        for (uint32_t i = 0; i < 0x100; i += 4) set_word(load_address + i, 0);
    }
    uint32_t blanks() const { return word(0x8009D24Cu); }
    // One loader tick, then guest time up to the next vertical blank.
    void drive_tick() {
        call_in_ram(CD_LOADER_TICK);
        const uint32_t target = blanks() + 1;
        ASSERT_TRUE(idle_until([&] { return blanks() >= target; }, 600'000ull * 3, 0));
    }
    // Ticks until the state is s (at most limit ticks); the states seen are
    // kept, repeats folded.
    bool tick_until(uint8_t s, int limit = 1500) {
        for (int i = 0; i < limit; ++i) {
            drive_tick();
            if (states.empty() || states.back() != state()) states.push_back(state());
            if (state() == s) return true;
        }
        return false;
    }
    void expect_bank_arrived(const char* what) {
        for (uint32_t i = 0; i < 0x40; ++i)
            ASSERT_EQ(byte(load_address + i), sector_byte(1000, i)) << what << ": header byte " << i;
        EXPECT_EQ(byte(load_address + 0x40), 0u) << what << ": header_bytes copied, no more";
        ASSERT_EQ(transferred.size(), size_t(10 * 2048)) << what;
        for (uint32_t i = 0; i < transferred.size(); ++i)
            ASSERT_EQ(transferred[i], sector_byte(1002 + i / 2048, i % 2048)) << what << ": body byte " << i;
        EXPECT_TRUE(prints.empty()) << what << ": the library reported a time-out or an error";
    }

    uint32_t load_address = 0;
    std::vector<uint8_t> transferred;
    std::vector<uint32_t> states;
};

TEST_F(CdLoaderOnDrive, ABankLoadEndsIdleWithTheBanksBytesInMemory) {
    request_load(bank_id(0x80026340u));  // the key-0 case
    ASSERT_TRUE(tick_until(0)) << "still in state 0x" << std::hex << int(state());
    EXPECT_EQ(states, (std::vector<uint32_t>{0x34, 0x36, 0x38, 0x3A, 0x3C, 0x3E, 0x40, 0x46, 0x48, 0x4E, 0}));
    ASSERT_EQ(count(SND_BANK_OPEN), 1u);
    const std::vector<uint32_t> open = calls_of(SND_BANK_OPEN)[0].args;
    EXPECT_EQ(std::vector<uint32_t>(open.begin(), open.begin() + 3),
              (std::vector<uint32_t>{load_address, 0xFFFFFFFFu, word(SOUND_BANK_SPU_ADDRESS)}));
    expect_bank_arrived("one load");
    EXPECT_EQ(byte(CD_LID_OPENED_DURING_LOAD), 0);
}

TEST_F(CdLoaderOnDrive, ALidOpenedThroughTheDriveMidLoadRestartsIt) {
    const uint32_t id = bank_id(0x80026340u);
    request_load(id);
    ASSERT_TRUE(tick_until(0x3A));
    debug_force_cd_reinsert();
    const uint32_t opened = blanks();
    states.clear();
    // The open lid is noticed, and once it has closed the load starts over.
    ASSERT_TRUE(tick_until(0x33)) << "still in state 0x" << std::hex << int(state());
    EXPECT_EQ(byte(CD_LID_OPENED_DURING_LOAD), 1);
    EXPECT_TRUE(cdrom_has_disc());
    EXPECT_GE(blanks() - opened, 100u) << "not before the lid's two seconds open are over";
    EXPECT_FALSE(prints.empty()) << "the library reports the opened lid";
    prints.clear();
    transferred.clear();
    set_word(AUDIO_REQUEST_HISTORY + 8, 0);
    ASSERT_TRUE(tick_until(0x4E)) << "still in state 0x" << std::hex << int(state());
    expect_bank_arrived("the restarted load");
    // The load's end issues the request again, and that load ends idle.
    drive_tick();
    EXPECT_EQ(byte(CD_LID_OPENED_DURING_LOAD), 0);
    EXPECT_EQ(history()[2], id);
    EXPECT_EQ(state(), 0x33);
    transferred.clear();
    ASSERT_TRUE(tick_until(0)) << "still in state 0x" << std::hex << int(state());
    expect_bank_arrived("the re-issued load");
}

}  // namespace
}  // namespace Tamarind::test
