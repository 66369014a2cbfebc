// The boot program's module player on modules built by the test: the
// signature, module start (sample table, upload, state), the key-on, pitch,
// start address and volume writes of each row and tick from the Parts'
// formulas, the effects by table, the music timing and the position
// requests.
#include "boot_machine.h"
#include "generated/fixture_contract.h"
#include "boot_test_data.h"
#include "runtime/spu/spu.h"

namespace Tamarind::test {
namespace {

using boot::Note;
using boot::Pattern;
using boot::period;
using boot::pitch;

constexpr uint32_t kChannelCount = boot_ram(0xD624), kStart = boot_ram(0xD698), kStop = boot_ram(0xD88C),
                   kTick = boot_ram(0xD8C4), kMusicStart = boot_ram(0xCC40), kPace = boot_ram(0xCC98),
                   kKeep = boot_ram(0xCD8C), kEnter = boot_ram(0xCDEC), kRequest3 = boot_ram(0xCE20),
                   kRequest4 = boot_ram(0xCE78), kTickPeriod = boot_ram(0xCFC0), kVoiceVolume = boot_ram(0xCF50),
                   kUpload = boot_ram(0xD588);
constexpr uint32_t kState = 0x80043D3Cu, kChannels = 0x80044E88u, kSamples = 0x8004500Cu;
// module_player_state fields by offset from 0x80043D3C
enum : uint32_t {
    ALT = 0x00, TICK_PERIOD = 0x08, LOOP_COUNT = 0x10, DELAY = 0x18, JUMP_POS = 0x1C, JUMP = 0x20, BREAK = 0x28,
    TEMPO = 0x30, TICK = 0x34, SPEED = 0x38, ROW = 0x3C, PATTERN = 0x40, POSITION = 0x44, LENGTH = 0x48, COUNT = 0x4C
};

class BootModule : public BootMachine {
protected:
    void prepare() override {
        psx_write_word(0x1F8010F0u, 0x0FEDCBA9u);
        boot::install_player_tables(ram);
    }
    uint32_t state(uint32_t field) const { return word(kState + field); }
    void set_state(uint32_t field, uint32_t v) { set_word(kState + field, v); }
    uint32_t channel(uint32_t ch, uint32_t off, uint32_t width = 1) const {
        const uint32_t a = kChannels + 16 * ch + off;
        return width == 1 ? byte(a) : half(a);
    }
    uint32_t load(const std::vector<uint8_t>& module, uint32_t samples = 0) {
        std::memcpy(ram + (boot::kModule & 0x1FFFFFu), module.data(), module.size());
        return call_routine(kStart, boot::kModule, samples);
    }
    // One tick; the sound processor writes it made.
    std::vector<PortWrite> tick() {
        spu_writes.clear();
        call_routine(kTick);
        return spu_writes;
    }
    static uint32_t voice(uint32_t ch, uint32_t reg) { return 0x1F801C00u + 16 * ch + reg; }
    // The writes of a row start for a note with a sample on channel ch with
    // volume vol, start address (8-byte units) start and period p.
    static std::vector<PortWrite> note_writes(uint32_t ch, uint32_t vol, uint32_t start, int32_t p) {
        return {{voice(ch, 0), vol << 8}, {voice(ch, 2), vol << 8}, {voice(ch, 6), start},
                {0x1F801D88u, (1u << ch) & 0xFFFFu}, {0x1F801D8Au, (1u << ch) >> 16}, {voice(ch, 4), pitch(p)}};
    }
    // Single-channel module, sample 1 (volume 40, finetune 0): rows as given.
    void single(const std::vector<Note>& rows, uint32_t speed = 6) {
        Pattern p(64, std::vector<Note>(1));
        for (size_t r = 0; r < rows.size(); ++r) p[r][0] = rows[r];
        load(boot::make_module(1, {{0x100, 0, 40}}, {0, 0}, {p}));
        set_state(SPEED, speed);
        set_state(TICK, speed);
    }
};

TEST_F(BootModule, ChannelCountFromTheSignature) {
    struct Case {
        const char* sig;
        uint32_t count;
    };
    for (const Case c : {Case{"HIT4", 4}, Case{"HM12", 12}, Case{"HIX4", 0}, Case{"M.K.", 0}, Case{"HIT8", 8},
                         Case{"XM08", 0}}) {
        std::memcpy(ram + ((boot::kModule + 1080) & 0x1FFFFFu), c.sig, 4);
        EXPECT_EQ(call_routine(kChannelCount, boot::kModule), c.count) << c.sig;
    }
}

TEST_F(BootModule, StartBuildsTheSampleTableUploadsAndResets) {
    std::vector<Pattern> patterns(3, Pattern(1, std::vector<Note>(4)));
    const auto m = boot::make_module(4, {{0x100, 3, 40}, {0x80, 0, 64}, {0x40, 15, 70}}, {2, 0, 1}, patterns);
    EXPECT_EQ(load(m), 4u * 3u * 256u + 132u);
    EXPECT_EQ(state(COUNT), 4u);
    EXPECT_EQ(state(LENGTH), 3u);
    EXPECT_EQ(state(PATTERN), 2u);
    EXPECT_EQ(state(ROW), 0u);
    EXPECT_EQ(state(POSITION), 0u);
    EXPECT_EQ(state(SPEED), 6u);
    EXPECT_EQ(state(TICK), 6u);
    EXPECT_EQ(word(0x80043D68u), boot::kModule + 1084u + 4u * 2u * 256u);
    EXPECT_EQ(word(0x80045008u), boot::kModule + 952u);
    EXPECT_EQ(state(TICK_PERIOD), 0x99A8u / 125u);  // NTSC, no 'E': tempo 125
    const uint32_t entries[4][3] = {{0x1010 >> 4, 3, 40}, {0x1110 >> 4, 0, 64}, {0x1190 >> 4, 15, 70}, {0x11D0 >> 4, 0, 0}};
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(half(kSamples + 4 * i), entries[i][0]) << i;
        EXPECT_EQ(byte(kSamples + 4 * i + 2), entries[i][1]) << i;
        EXPECT_EQ(byte(kSamples + 4 * i + 3), entries[i][2]) << i;
    }
    const uint8_t* sram = spu_get_ram();
    const size_t samples = 1084 + 3 * 4 * 256;
    EXPECT_EQ(std::memcmp(sram + 0x1010, m.data() + samples, 0x100 + 0x80 + 0x40), 0);
    EXPECT_EQ(psx_read_half(0x1F801DAAu), 0xC000u);
}

TEST_F(BootModule, StartWithSamplesAlreadyInSoundRam) {
    const auto m = boot::make_module(2, {{0x200, 1, 10}}, {0}, {Pattern(1, std::vector<Note>(2))});
    spu_get_ram()[0x1010] = 0x5A;
    EXPECT_EQ(load(m, 0xFFFFFFFFu), 2u * 256u + 132u);
    EXPECT_EQ(spu_get_ram()[0x1010], 0x5A);
    EXPECT_EQ(half(kSamples), 0x101u);
    EXPECT_EQ(half(kSamples + 4), (0x1010u + 0x200u) >> 4);
    // An unknown signature resets the sound processor and stops there.
    auto bad = m;
    std::memcpy(&bad[1080], "M.K.", 4);
    set_state(SPEED, 99);
    EXPECT_EQ(load(bad), 0u);
    EXPECT_EQ(state(COUNT), 0u);
    EXPECT_EQ(state(SPEED), 99u);
}

TEST_F(BootModule, RowsKeyVoicesOnWithPitchStartAndVolume) {
    Pattern p(64, std::vector<Note>(4));
    p[0][0] = {1, 428, 0, 0};
    p[0][1] = {2, 214, 0, 0};
    p[0][3] = {1, 856, 12, 32};
    p[1][0] = {0, 404, 0, 0};  // no sample: key-on and pitch only
    p[1][2] = {2, 0, 0, 0};    // no period: volume and start only
    const auto m = boot::make_module(4, {{0x100, 0, 48}, {0x200, 0, 64}}, {0}, {p});
    load(m);
    const std::vector<PortWrite> row0 = tick();
    std::vector<PortWrite> expected = note_writes(0, 48, 0x202, 428);
    const auto ch1 = note_writes(1, 63, 0x222, 214);  // volume 64 plays as 63
    const auto ch3 = note_writes(3, 48, 0x202, 856);
    expected.insert(expected.end(), ch1.begin(), ch1.end());
    expected.insert(expected.end(), ch3.begin(), ch3.end());
    expected.push_back({voice(3, 0), 32u << 8});  // effect 12
    expected.push_back({voice(3, 2), 32u << 8});
    EXPECT_EQ(row0, expected);
    EXPECT_EQ(channel(3, 7), 32u);
    EXPECT_EQ(channel(0, 0, 2), 12u);  // note index
    EXPECT_EQ(channel(0, 2, 2), 428u);
    EXPECT_EQ(state(TICK), 0u);
    EXPECT_EQ(state(ROW), 1u);
    for (int t = 1; t < 6; ++t) EXPECT_TRUE(tick().empty()) << t;
    EXPECT_EQ(tick(), (std::vector<PortWrite>{{0x1F801D88u, 1}, {0x1F801D8Au, 0}, {voice(0, 4), pitch(404)},
                                              {voice(2, 0), 63u << 8}, {voice(2, 2), 63u << 8}, {voice(2, 6), 0x222}}));
    EXPECT_EQ(state(ROW), 2u);
}

// The signature allows up to 99 channels: channel 32 and up key on by the
// low five bits of their index, as the CPU's variable shift takes them.
TEST_F(BootModule, ChannelsPastThirtyOneKeyOnByTheLowFiveBitsOfTheirIndex) {
    Pattern p(64, std::vector<Note>(34));
    p[0][32] = {0, 428, 0, 0};
    p[0][33] = {0, 214, 0, 0};
    load(boot::make_module(34, {{0x100, 0, 48}}, {0}, {p}));
    std::vector<PortWrite> keys;
    for (const PortWrite& x : tick())
        if (x.address == 0x1F801D88u || x.address == 0x1F801D8Au) keys.push_back(x);
    EXPECT_EQ(keys, (std::vector<PortWrite>{{0x1F801D88u, 1}, {0x1F801D8Au, 0}, {0x1F801D88u, 2}, {0x1F801D8Au, 0}}));
}

TEST_F(BootModule, StereoModeSplitsChannelsByTheirIndex) {
    boot::install_player_tables(ram, 0x8000u, 1);
    Pattern p(64, std::vector<Note>(8));
    for (uint8_t c = 0; c < 8; ++c) p[0][c] = {1, 0, 0, 0};
    load(boot::make_module(8, {{0x100, 0, 40}}, {0}, {p}));
    const std::vector<PortWrite> w = tick();
    for (uint32_t c = 0; c < 8; ++c) {
        const bool left = c == 0 || c == 3;
        const uint32_t level = (0x8000u * (40u << 8)) >> 16;
        EXPECT_EQ(w[3 * c], (PortWrite{voice(c, 0), left ? level : 0})) << c;
        EXPECT_EQ(w[3 * c + 1], (PortWrite{voice(c, 2), left ? 0 : level})) << c;
    }
}

// Per-tick effects on one channel: the pitch or volume written on ticks 1..5.
struct TickCase {
    const char* name;
    std::vector<Note> rows;
    uint32_t voice_reg;                    // 4 pitch, 0 left volume
    std::vector<uint32_t> expected;        // per tick 1..5 (0xFFFFFFFF: nothing written)
};

TEST_F(BootModule, PerTickEffectsByTable) {
    const uint32_t none = 0xFFFFFFFFu;
    const std::vector<TickCase> cases = {
        {"slide up clamps at 108", {{1, 120, 1, 5}}, 4, {pitch(115), pitch(110), pitch(108), pitch(108), pitch(108)}},
        {"slide down clamps at 907", {{1, 856, 2, 30}}, 4, {pitch(886), pitch(907), pitch(907), pitch(907), pitch(907)}},
        {"arpeggio note, +x, +y by tick", {{1, 428, 0, 0x47}}, 4,
         {pitch(period(0, 16)), pitch(period(0, 19)), pitch(428), pitch(period(0, 16)), pitch(period(0, 19))}},
        {"arpeggio 0 does nothing", {{1, 428, 0, 0}}, 4, {none, none, none, none, none}},
        {"volume slide 0x10 down by 16", {{1, 428, 10, 0x10}}, 0, {24u << 8, 8u << 8, 0, 0, 0}},
        {"volume slide 0x11 up by 1", {{1, 428, 10, 0x11}}, 0, {41u << 8, 42u << 8, 43u << 8, 44u << 8, 45u << 8}},
        {"volume slide 0x0F down by 15", {{1, 428, 10, 0x0F}}, 0, {25u << 8, 10u << 8, 0, 0, 0}},
        {"volume slide up stops at 63", {{1, 428, 10, 0xF0}}, 0, {55u << 8, 63u << 8, 63u << 8, 63u << 8, 63u << 8}},
        {"retrigger every 2 ticks", {{1, 428, 14, 0x92}}, 0x188, {none, 1, none, 1, none}},
        {"note cut at tick 3", {{1, 428, 14, 0xC3}}, 0, {none, none, 0, none, none}},
    };
    for (const TickCase& c : cases) {
        fresh();
        single(c.rows);
        tick();
        for (uint32_t t = 0; t < 5; ++t) {
            const std::vector<PortWrite> w = tick();
            const uint32_t reg = c.voice_reg == 0x188 ? 0x1F801D88u : voice(0, c.voice_reg);
            uint32_t got = none;
            for (const PortWrite& x : w)
                if (x.address == reg) got = x.value;
            EXPECT_EQ(got, c.expected[t]) << c.name << ", tick " << t + 1;
        }
    }
}

TEST_F(BootModule, TonePortamentoGlidesWithoutKeyOn) {
    single({{1, 302, 0, 0}, {0, 202, 3, 64}});
    for (int t = 0; t < 6; ++t) tick();
    const std::vector<PortWrite> row1 = tick();
    for (const PortWrite& w : row1) EXPECT_NE(w.address, 0x1F801D88u) << "no key-on with command 3";
    EXPECT_EQ(channel(0, 4, 2), 202u);
    EXPECT_EQ(channel(0, 6), 64u);
    std::vector<uint16_t> glide;
    for (int t = 0; t < 3; ++t) {
        tick();
        glide.push_back(static_cast<uint16_t>(channel(0, 2, 2)));
    }
    EXPECT_EQ(glide, (std::vector<uint16_t>{238, 202, 202}));
}

TEST_F(BootModule, VibratoAndTremoloWaveTheirValues) {
    single({{1, 428, 4, 0x48}});
    tick();
    EXPECT_EQ(channel(0, 11), 0x44u);  // the depth nibble takes x, not y
    const uint8_t sine1 = byte(boot::kSineTable + 4);
    tick();
    EXPECT_EQ(channel(0, 9), 4u);
    const std::vector<PortWrite> w = tick();
    const int32_t delta = (sine1 * 4) >> 7;
    EXPECT_EQ(w.back(), (PortWrite{voice(0, 4), pitch(428 + delta)}));
    EXPECT_EQ(channel(0, 2, 2), 428u);

    fresh();
    single({{1, 428, 7, 0x28}});
    tick();
    EXPECT_EQ(channel(0, 12), 0x82u);
}

// Row-start effects: the state after the row that carries them.
TEST_F(BootModule, RowStartEffectsByTable) {
    struct Case {
        const char* name;
        Note note;
        uint32_t field;   // 0x100 + channel offset for a channel byte
        uint32_t expected;
    };
    const std::vector<Case> cases = {
        {"volume 64 stays", {1, 428, 12, 64}, 0x107, 64},
        {"volume 65 becomes 63", {1, 428, 12, 65}, 0x107, 63},
        {"volume 200 becomes 63", {1, 428, 12, 200}, 0x107, 63},
        {"speed 31", {1, 428, 15, 31}, SPEED, 31},
        {"tempo 32 leaves the speed", {1, 428, 15, 32}, SPEED, 6},
        {"tempo 32", {1, 428, 15, 32}, TEMPO, 32},
        {"speed 0 changes nothing", {1, 428, 15, 0}, SPEED, 6},
        {"fine volume up stops at 63", {1, 428, 14, 0xAF}, 0x107, 55},
        {"fine volume down stops at 0", {1, 428, 14, 0xBF}, 0x107, 25},
        {"sample offset", {1, 428, 9, 0x10}, 0x10E, 0x10 << 7},
        {"vibrato waveform", {1, 428, 14, 0x42}, 0x10D, 2},
        {"tremolo waveform", {1, 428, 14, 0x73}, 0x10D, 0x30},
        {"pattern delay", {1, 428, 14, 0xE2}, DELAY, 2},
        {"finetune of the sample", {1, 428, 14, 0x57}, 0x200, 7},
    };
    for (const Case& c : cases) {
        fresh();
        single({c.note});
        tick();
        uint32_t got;
        if (c.field == 0x200) got = byte(kSamples + 2);
        else if (c.field >= 0x100) got = c.field == 0x10E ? channel(0, 14, 2) : channel(0, c.field - 0x100);
        else got = c.field == DELAY ? byte(kState + DELAY) : state(c.field);
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

TEST_F(BootModule, FineSlidesMoveThePeriodOnce) {
    single({{1, 428, 14, 0x13}});
    const std::vector<PortWrite> w = tick();
    EXPECT_EQ(channel(0, 2, 2), 425u);
    EXPECT_EQ(w.back(), (PortWrite{voice(0, 4), pitch(425)}));
    fresh();
    single({{1, 428, 14, 0x24}});
    tick();
    EXPECT_EQ(channel(0, 2, 2), 432u);
}

TEST_F(BootModule, BreaksJumpsLoopsAndDelaysMoveThroughTheSong) {
    // Break 0x32: the next position from row 32; 0x64 (64): row 0.
    for (const auto& [param, row] : {std::pair<uint8_t, uint32_t>{0x32, 32}, {0x64, 0}}) {
        fresh();
        Pattern p(64, std::vector<Note>(1)), empty(64, std::vector<Note>(1));
        p[0][0] = {0, 0, 13, param};
        load(boot::make_module(1, {{0x10, 0, 1}}, {0, 1, 1}, {p, empty}));
        tick();
        EXPECT_EQ(state(POSITION), 1u);
        EXPECT_EQ(state(ROW), 0u);
        for (int t = 0; t < 6; ++t) tick();
        EXPECT_EQ(state(ROW), row + 1) << int(param);
    }
    // A jump past the song's end goes to position 0; two in a row: the first.
    fresh();
    Pattern p(64, std::vector<Note>(2));
    p[0][0] = {0, 0, 11, 9};
    p[0][1] = {0, 0, 11, 1};
    load(boot::make_module(2, {{0x10, 0, 1}}, {0, 0, 0}, {p}));
    tick();
    EXPECT_EQ(state(JUMP), 1u);
    EXPECT_EQ(state(JUMP_POS), 9u);
    for (int t = 0; t < 6; ++t) tick();
    EXPECT_EQ(state(POSITION), 0u);
    EXPECT_EQ(state(ROW), 1u);
    // Pattern loop twice from row 0: rows 0,1,0,1,0,1 then row 2.
    fresh();
    single({{}, {0, 0, 14, 0x62}}, 1);
    std::vector<uint32_t> rows;
    for (int t = 0; t < 8; ++t) {
        rows.push_back(state(ROW));
        tick();
    }
    EXPECT_EQ(rows, (std::vector<uint32_t>{0, 1, 1, 1, 2, 3, 4, 5}));
    // Pattern delay 2: the row start waits 2 x speed ticks.
    fresh();
    single({{0, 0, 14, 0xE2}}, 2);
    std::vector<uint32_t> seen;
    for (int t = 0; t < 8; ++t) {
        tick();
        seen.push_back(state(ROW) * 10 + byte(kState + DELAY));
    }
    EXPECT_EQ(seen, (std::vector<uint32_t>{12, 12, 11, 11, 10, 10, 20, 20}));
}

TEST_F(BootModule, TickPeriodAndVoiceVolumeFormulas) {
    struct Case {
        bool pal;
        uint8_t region;
        uint32_t tempo, period;
    };
    for (const Case c : {Case{true, 'E', 125, 312}, Case{false, 'A', 125, 314}, Case{true, 'A', 255, 0x99FE / 255},
                         Case{false, 'E', 32, 0x9841 / 32}}) {
        psx_write_word(0x1F801814u, c.pal ? 0x08000008u : 0x08000000u);
        set_region(c.region);
        call_routine(kTickPeriod, c.tempo);
        EXPECT_EQ(state(TICK_PERIOD), c.period);
        EXPECT_EQ(state(TEMPO), c.tempo);
    }
    set_word(0x80043D40u, 0x10000u);
    spu_writes.clear();
    call_routine(kVoiceVolume, 5, 63u << 8, static_cast<uint32_t>(-(20 << 8)));
    EXPECT_EQ(spu_writes, (std::vector<PortWrite>{{voice(5, 0), 0x3F00u}, {voice(5, 2), static_cast<uint16_t>(-(20 << 8))}}));
    ctx.gpr[PSX_REG_A0] = 0;
    const Outcome o = call(kTickPeriod);
    EXPECT_NE(o.fatal.find("BREAK @ PC=0x80032B00"), std::string::npos) << o.fatal;
}

TEST_F(BootModule, UploadBlocksRoundUp) {
    std::memset(ram + 0x100000, 0x77, 0x100);
    for (const auto& [length, blocks] : {std::pair<uint32_t, uint32_t>{128, 2}, {65, 2}, {64, 1}, {0, 0}}) {
        spu_get_ram()[0x1010] = 0;
        const FixtureContract contract(ctx, ram, length);
        call_routine(kUpload, 0x80100000u, length);
        contract.expect_kept();
        EXPECT_EQ(psx_read_word(0x1F8010C4u), (blocks << 16) | 0x10u) << length;
        EXPECT_EQ(psx_read_word(0x1F8010C8u) & 0x01000000u, 0u);
        if (blocks) {
            EXPECT_EQ(spu_get_ram()[0x1010], 0x77) << length;
        }
        EXPECT_EQ(ctx.gpr[PSX_REG_A0], 0x1F800000u);
        EXPECT_EQ(ctx.gpr[PSX_REG_V1], 0x01000000u);
        EXPECT_EQ(ctx.gpr[PSX_REG_V0], 0u);
    }
}

TEST_F(BootModule, MusicTimingTicksOnRootCounterOne) {
    load(boot::demo_module());
    std::memcpy(ram + (boot::kModule & 0x1FFFFFu), boot::demo_module().data(), boot::demo_module().size());
    psx_write_half(0x1F801114u, 0x0058u);
    const uint16_t mode = static_cast<uint16_t>(psx_read_half(0x1F801114u));
    call_routine(kMusicStart);
    EXPECT_EQ(psx_read_half(0x1F801114u) & 0x0300u, 0x0100u);
    EXPECT_EQ(half(0x80044E84u), mode);
    const uint16_t deadline = half(0x80044E86u);
    const uint16_t now = static_cast<uint16_t>(psx_read_half(0x1F801110u));
    EXPECT_EQ(static_cast<uint16_t>(deadline - now), state(TICK_PERIOD) & 0xFFFFu);
    // Not yet due: no tick.
    set_half(0x80044E86u, static_cast<uint16_t>(psx_read_half(0x1F801110u) + 100));
    const uint32_t tick_before = state(TICK);
    call_routine(kPace);
    EXPECT_EQ(state(TICK), tick_before);
    // Due: one tick, the deadline a period later.
    set_half(0x80044E86u, static_cast<uint16_t>(psx_read_half(0x1F801110u)));
    const uint16_t due = half(0x80044E86u);
    call_routine(kPace);
    EXPECT_NE(state(TICK), tick_before);
    EXPECT_EQ(half(0x80044E86u), static_cast<uint16_t>(due + state(TICK_PERIOD)));
    // Away from position 0 the song does not pass row 60 by itself.
    set_state(POSITION, 2);
    set_state(ROW, 59);
    set_state(TICK, 5);
    set_state(SPEED, 6);
    set_half(0x80044E86u, static_cast<uint16_t>(psx_read_half(0x1F801110u)));
    call_routine(kPace);
    EXPECT_EQ(state(ROW), 59u);
    EXPECT_EQ(word(0x80043D38u), 59u);
    EXPECT_EQ(word(0x80043D34u), 2u);
    call_routine(boot_ram(0xCD74));  // stop
    EXPECT_EQ(psx_read_half(0x1F801114u) & 0x3FFu, 0x0058u);  // the mode as it was
}

TEST_F(BootModule, SongPositionRequests) {
    struct Case {
        uint32_t routine, alt, position, row;
        uint32_t jump, jump_pos, alt_after;
    };
    const Case cases[] = {
        {kKeep, 1, 1, 30, 0, 0, 1},  {kKeep, 1, 1, 31, 1, 2, 1}, {kKeep, 0, 3, 40, 0, 0, 0},
        {kKeep, 1, 0, 40, 0, 0, 1},  {kEnter, 0, 0, 0, 1, 2, 1}, {kEnter, 1, 0, 0, 0, 0, 1},
        {kRequest3, 1, 1, 30, 0, 0, 0}, {kRequest3, 1, 1, 31, 1, 3, 0}, {kRequest3, 0, 0, 50, 0, 0, 0},
        {kRequest3, 0, 2, 0, 1, 3, 0},  {kRequest4, 1, 0, 0, 1, 4, 0},
    };
    for (const Case& c : cases) {
        set_state(ALT, c.alt);
        set_state(POSITION, c.position);
        set_state(ROW, c.row);
        set_state(JUMP, 0);
        set_state(JUMP_POS, 0);
        call_routine(c.routine);
        EXPECT_EQ(state(JUMP), c.jump) << std::hex << c.routine << " " << c.position << "/" << c.row;
        EXPECT_EQ(state(JUMP_POS), c.jump_pos) << std::hex << c.routine;
        EXPECT_EQ(state(ALT), c.alt_after) << std::hex << c.routine;
    }
}

TEST_F(BootModule, StopResetsTheVoicesAndKeepsTheState) {
    load(boot::demo_module());
    tick();
    const uint32_t row = state(ROW);
    spu_writes.clear();
    call_routine(kStop);
    EXPECT_EQ(state(ROW), row);
    EXPECT_EQ(psx_read_half(0x1F801DAAu), 0x8000u);
    for (uint32_t v = 0; v < 24; ++v) EXPECT_EQ(psx_read_half(voice(v, 8)), 0x000Fu) << v;
}

}  // namespace
}  // namespace Tamarind::test
