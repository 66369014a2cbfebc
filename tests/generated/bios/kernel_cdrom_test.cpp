// The kernel's CD-ROM driver: initialisation and a kernel read against the
// machine's drive on a disc made by xorriso, the track table from a
// twelve-track disc, and the error, refusal and command paths against a
// scripted drive whose every answer the test chooses.
#include "driver_machine.h"

#include <deque>
#include <filesystem>
#include <string>

#include "runtime/cdrom/cdrom.h"
#include "runtime/disc/disc_fixture.h"

namespace Tamarind::test {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kCdClass = 0xF0000003u;
constexpr uint32_t kState = 0x5F10u, kSaved = 0x5F0Cu, kResetActive = 0x5EE8u, kInitResult = 0x5EE4u;
constexpr uint32_t kBuffer = 0x80100000u;

uint8_t bcd(uint32_t v) { return uint8_t((v / 10) << 4 | (v % 10)); }

// The discs, made once per process: the game disc (a data track and two
// audio tracks) and a twelve-track disc (its data track and eleven audio
// tracks of 30 sectors without pregaps).
struct Discs {
    TempDir dir;
    disc_test::GameDisc game;
    fs::path twelve;
    std::vector<uint8_t> data_bin;
    Discs() {
        game = disc_test::make_game_disc(dir.path());
        data_bin = disc_test::read_bytes(game.data_bin);
        std::string cue = "FILE \"track01.bin\" BINARY\r\n  TRACK 01 MODE2/2352\r\n    INDEX 01 00:00:00\r\n";
        for (int t = 2; t <= 12; ++t) {
            const std::string name = "audio" + std::to_string(t) + ".bin";
            disc_test::write_bytes(dir / name, disc_test::audio_sectors(30, uint32_t(t)));
            cue += "FILE \"" + name + "\" BINARY\r\n  TRACK " + (t < 10 ? "0" : "") + std::to_string(t) +
                   " AUDIO\r\n    INDEX 01 00:00:00\r\n";
        }
        twelve = dir / "twelve.cue";
        write_file(twelve, cue);
    }
};
const Discs& discs() {
    static const Discs d;
    return d;
}

class KernelCdrom : public DriverMachine {
protected:
    void SetUp() override {
        DriverMachine::SetUp();
        install_cdrom_rom_tables();
        // The chain elements as the ROM start-up links them: the CD-ROM
        // element first, the DMA element second (so it runs first).
        link_element(0, 0x5EC8, 0x0A8C, 0x0A14);
        link_element(0, 0x5EB8, 0x0978, 0x0A50);
        for (uint32_t spec : {0x10u, 0x20u, 0x40u, 0x80u, 0x200u, 0x8000u}) open_event(kCdClass, spec);
    }
    uint32_t state() const { return word(kState); }
    // Long enough for the scripted drive's queued answers: the runtime holds
    // a new interrupt back for a while after an exception that left I_STAT
    // as it found it.
    void settle() { idle(40000); }
    bool state_is(uint32_t s) const { return word(kState) == s; }

    uint32_t init() {
        const uint32_t v0 = call_routine(0x1594);
        return v0;
    }
    // The position request for lba, then the wait for the seek's end.
    void seek_to(uint32_t lba) {
        const uint32_t a = lba + 150;
        ram[off(0x80110000u)] = bcd(a / 4500);
        ram[off(0x80110001u)] = bcd(a / 75 % 60);
        ram[off(0x80110002u)] = bcd(a % 75);
        ASSERT_EQ(call_routine(0x12BC, 0x80110000u), 1u);
        ASSERT_TRUE(idle_until([&] { return state_is(0xFFFF); }, 20'000'000));
    }
};

class KernelCdromDrive : public KernelCdrom {
protected:
    void mount(const fs::path& cue) {
        cdrom_init(cue.string().c_str());
        ASSERT_TRUE(cdrom_has_disc());
        ASSERT_EQ(init(), 1u);
        events_.clear();
    }
};

TEST_F(KernelCdromDrive, InitialisationSetsTheDriverUpAndReturnsOne) {
    set_word(kInitResult, 1);  // a stale success is cleared first
    psx_write_word(0x1F8010F0u, 0x0FEDCBA9u);
    psx_write_word(0x1F8010F4u, 0x00AB00EFu);
    const uint32_t dicr_low = psx_read_word(0x1F8010F4u) & 0x00FFFFFFu;
    cdrom_init(discs().game.cue.string().c_str());
    EXPECT_EQ(init(), 1u);
    EXPECT_EQ(state(), 0xFFFFu);
    EXPECT_EQ(word(kInitResult), 1u);
    EXPECT_EQ(word(kSaved), 0xFFFFu);
    EXPECT_EQ(word(0x5ED8), 1u);
    EXPECT_EQ(word(0x5EDC), 1u);
    EXPECT_EQ(psx_read_word(0x1F8010F0u), 0x9099u);
    EXPECT_EQ(psx_read_word(0x1F8010F4u) & 0x00FFFFFFu, dicr_low);
    EXPECT_EQ(i_mask & 0xCu, 0xCu);
    EXPECT_EQ(ctx.gpr[PSX_REG_A0], 2u);
    EXPECT_EQ(ctx.gpr[PSX_REG_A1], 1u);
    EXPECT_TRUE(events_.empty()) << "the initialisation reset delivers nothing";
}

TEST_F(KernelCdromDrive, KernelReadFillsTheBufferPausesAndReportsInOrder) {
    mount(discs().game.cue);
    constexpr uint32_t kLba = 16, kCount = 4;
    seek_to(kLba);
    EXPECT_EQ(specs(kCdClass), (std::vector<uint32_t>{0x20, 0x20})) << "the seek's acknowledge and its end";
    events_.clear();
    std::memset(ram + off(kBuffer), 0xEE, kCount * 2048 + 16);
    ASSERT_EQ(call_routine(0x13F4, kCount, kBuffer, 0x80), 1u);
    EXPECT_EQ(state(), 254u);
    ASSERT_TRUE(idle_until([&] { return specs(kCdClass).size() >= 2; }, 60'000'000));
    // The last DMA completion (0x10), then the automatic pause's end (0x20).
    EXPECT_EQ(specs(kCdClass), (std::vector<uint32_t>{0x10, 0x20}));
    EXPECT_EQ(state(), 0xFFFFu);
    EXPECT_EQ(word(0x5EFC), 0u) << "sectors left";
    EXPECT_EQ(word(0x5EF8), 0u) << "DMA completions awaited";
    EXPECT_EQ(word(0x5EF4), kBuffer + kCount * 2048) << "DMA address";
    EXPECT_EQ(word(0x5F04), 512u);
    EXPECT_EQ(word(0x5F08), 1u) << "the read command was acknowledged";
    const std::vector<uint8_t>& bin = discs().data_bin;
    for (uint32_t s = 0; s < kCount; ++s) {
        const uint8_t* want = &bin[(kLba + s) * 2352 + 24];
        EXPECT_EQ(std::memcmp(ram + off(kBuffer + s * 2048), want, 2048), 0) << "sector " << s;
    }
    EXPECT_EQ(ram[off(kBuffer + kCount * 2048)], 0xEE) << "nothing past the last sector";
    // Paused: no further sector arrives.
    idle(3'000'000);
    EXPECT_EQ(specs(kCdClass), (std::vector<uint32_t>{0x10, 0x20}));
}

TEST_F(KernelCdromDrive, TrackTableOfTwelveTracks) {
    mount(discs().twelve);
    // Guest code sets the track-count state itself and sends the command.
    set_word(kState, 0x13);
    psx_write_byte(0x1F801800u, 0);
    psx_write_byte(0x1F801801u, 0x13);
    ASSERT_TRUE(idle_until([&] { return !specs(kCdClass).empty(); }, 20'000'000));
    EXPECT_EQ(specs(kCdClass), (std::vector<uint32_t>{0x20}));
    EXPECT_EQ(state(), 0xFFFFu);
    EXPECT_EQ(byte(0x5EE1), 1u);
    EXPECT_EQ(byte(0x5EE2), 12u);
    EXPECT_EQ(byte(0x5EE3), 13u);
    const uint32_t data = discs().game.data_sectors;
    for (uint32_t t = 1; t <= 12; ++t) {
        const uint32_t a = (t == 1 ? 0 : data + 30 * (t - 2)) + 150;
        EXPECT_EQ(byte(3 * t), bcd(a / 4500)) << "track " << t;
        EXPECT_EQ(byte(3 * t + 1), bcd(a / 75 % 60)) << "track " << t;
    }
}

// ---- A scripted drive ----------------------------------------------------

// Answers as scripted: each command written may queue interrupts (type and
// response bytes); the next one is raised once the driver has acknowledged
// the current one at the drive and in I_STAT, as a drive answers some time
// after the acknowledge.
struct ScriptedDrive {
    struct Irq {
        uint8_t type;
        std::vector<uint8_t> bytes;
    };
    uint8_t index = 0, flags = 0, enable = 0;
    bool accepts_parameters = true, deferred = false;
    std::deque<uint8_t> response;
    std::deque<Irq> queued;
    std::vector<uint8_t> params;
    std::vector<std::pair<uint8_t, std::vector<uint8_t>>> commands;
    std::function<void(uint8_t)> on_command;

    void raise(uint8_t type, std::vector<uint8_t> bytes) {
        queued.push_back({type, std::move(bytes)});
        if (!flags && !deferred) next();
    }
    void next() {
        if (queued.empty()) return;
        flags = queued.front().type;
        response.assign(queued.front().bytes.begin(), queued.front().bytes.end());
        queued.pop_front();
        psx_irq_raise(2, 0);
    }
    uint32_t read(uint32_t a) {
        switch (a & 3) {
        case 0: return (accepts_parameters ? 0x10u : 0u) | 0x08u | index;
        case 1: {
            if (response.empty()) return 0;
            const uint8_t b = response.front();
            response.pop_front();
            return b;
        }
        case 3: return index ? (flags | 0xE0u) : enable;
        default: return 0;
        }
    }
    void write(uint32_t a, uint32_t v) {
        v &= 0xFF;
        switch (a & 3) {
        case 0: index = uint8_t(v & 1); break;
        case 1:
            if (index) break;
            commands.push_back({uint8_t(v), params});
            params.clear();
            if (on_command) on_command(uint8_t(v));
            break;
        case 2:
            if (index) enable = uint8_t(v);
            else params.push_back(uint8_t(v));
            break;
        case 3:
            if (index && (flags & v)) {
                flags = uint8_t(flags & ~v);
                if (!(flags & 7)) deferred = true;
            }
            break;
        }
    }
    std::vector<uint8_t> command_bytes() const {
        std::vector<uint8_t> out;
        for (const auto& c : commands) out.push_back(c.first);
        return out;
    }

    static inline ScriptedDrive* active = nullptr;
    static bool ours(uint32_t a) { return (a & 0x1FFFFFFCu) == 0x1F801800u; }
    static uint32_t read_byte(uint32_t a) { return ours(a) ? active->read(a) : psx_read_byte(a); }
    static void write_byte(uint32_t a, uint32_t v) {
        if (ours(a)) active->write(a, v);
        else psx_write_byte(a, v);
    }
    static void write_word(uint32_t a, uint32_t v) {
        psx_write_word(a, v);
        if ((a & 0x1FFFFFFFu) == 0x1F801070u && active->deferred) {
            active->deferred = false;
            active->next();
        }
    }
};

class KernelCdromScripted : public KernelCdrom {
protected:
    void SetUp() override {
        KernelCdrom::SetUp();
        ScriptedDrive::active = &drive;
        ctx.read_byte = ScriptedDrive::read_byte;
        ctx.write_byte = ScriptedDrive::write_byte;
        ctx.write_word = ScriptedDrive::write_word;
        // The driver as its initialisation leaves it.
        set_word(0x5ED8, 1);
        set_word(0x5EDC, 1);
        set_word(kSaved, 0xFFFF);
        set_word(kState, 0xFFFF);
        i_mask = 0x0Cu;
    }
    void TearDown() override {
        ScriptedDrive::active = nullptr;
        KernelCdrom::TearDown();
    }
    ScriptedDrive drive;
};

TEST_F(KernelCdromScripted, DriveErrorResetsOnceThenReportsTheError) {
    set_word(kState, 0x15);  // a seek runs
    drive.raise(5, {0x11, 0x40});
    settle();
    EXPECT_EQ(byte(0x5EED), 0x11u);
    EXPECT_EQ(byte(0x5EEC), 0x40u);
    EXPECT_EQ(word(kResetActive), 1u);
    EXPECT_EQ(state(), 0x0DDDu);
    EXPECT_EQ(drive.command_bytes(), (std::vector<uint8_t>{0x0A}));
    EXPECT_TRUE(events_.empty()) << "the error itself delivers nothing";
    drive.raise(2, {0x02});  // the reset completes
    settle();
    EXPECT_EQ(word(kResetActive), 0u);
    EXPECT_EQ(state(), 0xFFFFu);
    EXPECT_EQ(specs(kCdClass), (std::vector<uint32_t>{0x8000}));
    EXPECT_EQ(byte(0x5EED), 0x11u) << "the error bytes stay";
    EXPECT_EQ(byte(0x5EEC), 0x40u);
    EXPECT_EQ(i_stat & 4u, 0u) << "the handler acknowledged I_STAT bit 2";

    // Two errors in a row: the second hits the reset and ends it at once.
    events_.clear();
    set_word(kState, 0x15);
    drive.raise(5, {0x11, 0x40});
    drive.raise(5, {0x13, 0x80});
    settle();
    EXPECT_EQ(state(), 0xFFFFu);
    EXPECT_EQ(word(kResetActive), 0u);
    EXPECT_EQ(specs(kCdClass), (std::vector<uint32_t>{0x8000}));
    EXPECT_EQ(byte(0x5EEC), 0x80u);
}

TEST_F(KernelCdromScripted, InitialisationFailsOnAnErrorAndTimesOutWithoutAnswer) {
    drive.on_command = [&](uint8_t c) {
        if (c == 0x0A) {
            drive.raise(3, {0x02});
            drive.raise(5, {0x03, 0x20});
        }
    };
    EXPECT_EQ(init(), 0u);
    EXPECT_EQ(word(kInitResult), 2u);
    EXPECT_EQ(state(), 0x0CCCu) << "stays in the initialisation reset";
    EXPECT_EQ(call_routine(0x1398, 0x80110000u), 0u) << "no client routine starts now";

    // Nothing answers: 30000 polls of the result word, then 0 with v1 = 0.
    drive.on_command = nullptr;
    static int polls;
    polls = 0;
    ctx.read_word = [](uint32_t a) {
        if (a == 0x5EE4u) ++polls;
        return psx_read_word(a);
    };
    EXPECT_EQ(init(), 0u);
    EXPECT_EQ(polls, 30000);
    EXPECT_EQ(ctx.gpr[PSX_REG_V1], 0u);
}

TEST_F(KernelCdromScripted, KernelReadModesAndRefusals) {
    struct Case {
        uint32_t mode, words;
        uint8_t command;
        uint32_t state;
    } cases[] = {{0x00, 512, 0x06, 246}, {0x30, 582, 0x06, 246}, {0x120, 585, 0x1B, 251}, {0x20, 585, 0x06, 246}};
    for (const Case& c : cases) {
        drive.commands.clear();
        set_word(kState, 0xFFFF);
        ASSERT_EQ(call_routine(0x13F4, 2, kBuffer, c.mode), 1u) << std::hex << c.mode;
        EXPECT_EQ(word(0x5F04), c.words) << std::hex << c.mode;
        ASSERT_EQ(drive.commands.size(), 1u);
        EXPECT_EQ(drive.commands[0].first, 0x0E);
        EXPECT_EQ(drive.commands[0].second, (std::vector<uint8_t>{uint8_t(c.mode)}));
        drive.raise(3, {0x02});  // the mode's acknowledge sends the read command
        settle();
        EXPECT_EQ(drive.command_bytes(), (std::vector<uint8_t>{0x0E, c.command})) << std::hex << c.mode;
        EXPECT_EQ(state(), c.state);
    }
    // Refusals: a count below 1, a driver not idle, a drive not taking
    // parameters (the read's words are written all the same).
    drive.commands.clear();
    set_word(kState, 0xFFFF);
    int resets = 0;
    stub(0x0774u, [&](CPUState&) { ++resets; });
    EXPECT_EQ(call_routine(0x13F4, 0, kBuffer, 0x80), 0u);
    EXPECT_EQ(resets, 0) << "nothing called for a count of 0";
    set_word(kState, 246);
    EXPECT_EQ(call_routine(0x13F4, 1, kBuffer, 0x80), 0u);
    set_word(kState, 0xFFFF);
    drive.accepts_parameters = false;
    EXPECT_EQ(call_routine(0x13F4, 3, kBuffer + 64, 0x80), 0u);
    EXPECT_EQ(word(0x5EFC), 3u);
    EXPECT_EQ(word(0x5EF4), kBuffer + 64);
    EXPECT_EQ(state(), 0xFFFFu);
    EXPECT_TRUE(drive.commands.empty());
}

TEST_F(KernelCdromScripted, PositionAndStatusRequests) {
    ram[off(0x80110000u)] = 0x00;
    ram[off(0x80110001u)] = 0x02;
    ram[off(0x80110002u)] = 0x16;
    // Refused while a kernel read runs, and in a client read not yet
    // acknowledged.
    set_word(kState, 246);
    EXPECT_EQ(call_routine(0x12BC, 0x80110000u), 0u);
    set_word(kState, 230);
    set_word(0x5F08, 0);
    EXPECT_EQ(call_routine(0x12BC, 0x80110000u), 0u);
    EXPECT_TRUE(drive.commands.empty());
    // Accepted once the client read was acknowledged: that read is saved.
    set_word(0x5F08, 1);
    EXPECT_EQ(call_routine(0x12BC, 0x80110000u), 1u);
    EXPECT_EQ(word(kSaved), 230u);
    EXPECT_EQ(state(), 242u);
    ASSERT_EQ(drive.commands.size(), 1u);
    EXPECT_EQ(drive.commands[0].first, 0x02);
    EXPECT_EQ(drive.commands[0].second, (std::vector<uint8_t>{0x00, 0x02, 0x16}));
    drive.raise(3, {0x02});
    settle();
    EXPECT_EQ(drive.command_bytes(), (std::vector<uint8_t>{0x02, 0x15}));
    EXPECT_TRUE(drive.commands[1].second.empty());
    EXPECT_EQ(state(), 0x15u);
    drive.raise(3, {0x42});  // the seek's acknowledge (table handler: spec 0x20, state kept)
    drive.raise(2, {0x02});  // its end drops the saved client read
    settle();
    EXPECT_EQ(state(), 0xFFFFu);
    EXPECT_EQ(word(kSaved), 0xFFFFu);
    EXPECT_EQ(specs(kCdClass), (std::vector<uint32_t>{0x20, 0x20}));

    // The status request stores the status byte for the client.
    events_.clear();
    drive.commands.clear();
    ASSERT_EQ(call_routine(0x1398, 0x80110010u), 1u);
    EXPECT_EQ(word(0x5F00), 0x80110010u);
    EXPECT_EQ(drive.command_bytes(), (std::vector<uint8_t>{0x01}));
    drive.raise(3, {0x22});
    settle();
    EXPECT_EQ(byte(0x80110010u), 0x22u);
    EXPECT_EQ(state(), 0xFFFFu);
    EXPECT_EQ(specs(kCdClass), (std::vector<uint32_t>{0x20}));
}

TEST_F(KernelCdromScripted, UnexpectedInterruptsAndReports) {
    // Idle: an acknowledge, a completion and a data ready each give 0x200.
    drive.raise(3, {0x02});
    drive.raise(2, {0x02});
    drive.raise(1, {0x02});
    settle();
    EXPECT_EQ(specs(kCdClass), (std::vector<uint32_t>{0x200, 0x200, 0x200}));
    EXPECT_EQ(state(), 0xFFFFu);
    // Audio play: a data ready carries an 8-byte report.
    events_.clear();
    set_word(kState, 3);
    drive.raise(1, {0x82, 1, 2, 3, 4, 5, 6, 7});
    settle();
    EXPECT_EQ(specs(kCdClass), (std::vector<uint32_t>{0x40}));
    for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(byte(0x4BE8 + i), i ? i : 0x82u);
    EXPECT_EQ(state(), 3u);
    // Flags 0x1B: types acknowledged with 7, then bits 3-4 with 0x18.
    events_.clear();
    set_word(kState, 0x0FFF);  // the automatic pause: an acknowledge does nothing
    static std::vector<uint32_t> acks;
    acks.clear();
    ctx.write_byte = [](uint32_t a, uint32_t v) {
        if (a == 0x1F801803u && ScriptedDrive::active->index == 1) acks.push_back(v);
        ScriptedDrive::write_byte(a, v);
    };
    drive.raise(0x1B, {0x02});
    settle();
    EXPECT_EQ(acks, (std::vector<uint32_t>{7, 0x18}));
    EXPECT_TRUE(events_.empty());
    EXPECT_EQ(state(), 0x0FFFu);
}

TEST_F(KernelCdromScripted, SmallRoutines) {
    // Acknowledge all: then the stores 0, 1, 2, 3 to guest address 0.
    call_routine(0x153C);
    EXPECT_EQ(word(0), 3u);
    EXPECT_EQ(ctx.gpr[PSX_REG_V1], 3u);
    // The drive reset: command 0x0A, state 0x0DDD, error bytes 0x01/0x80.
    call_routine(0x08F8);
    EXPECT_EQ(drive.command_bytes(), (std::vector<uint8_t>{0x0A}));
    EXPECT_EQ(state(), 0x0DDDu);
    EXPECT_EQ(word(kResetActive), 1u);
    EXPECT_EQ(byte(0x5EED), 0x01u);
    EXPECT_EQ(byte(0x5EEC), 0x80u);
    // Restore with nothing saved: idle, and spec 0x20 all the same.
    set_word(kSaved, 0xFFFF);
    call_routine(0x0948);
    EXPECT_EQ(state(), 0xFFFFu);
    EXPECT_EQ(specs(kCdClass), (std::vector<uint32_t>{0x20}));
    // A sector transfer with no sectors left: the count goes to -2 and no
    // pause is sent.
    drive.commands.clear();
    set_word(0x5EFC, 0);
    set_word(0x5F04, 512);
    set_word(0x5EF4, kBuffer);
    call(0x0810);
    EXPECT_EQ(word(0x5EFC), 0xFFFFFFFEu);
    EXPECT_TRUE(drive.commands.empty());
}

}  // namespace
}  // namespace Tamarind::test
