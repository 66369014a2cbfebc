// The CD-ROM library: its start-up on the machine's drive over a disc made
// by xorriso, under the interrupt manager (the library's handler serving
// cause 2 on real interrupts); and, against a scripted controller whose
// every answer the test chooses, the interrupt reader's cases, the waits
// (also draining the controller inside interrupt dispatch), the issuer's
// time-out, the lid recovery, the handler's loop, the controller reset, and
// the entry points' attempts over a stand-in issuer.
#include "cd_library_layout.h"
#include "irq_machine.h"
#include "generated/game/maths/sdk_maths_models.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>

#include "runtime/cdrom/cdrom.h"
#include "runtime/disc/disc_fixture.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kCmdCallback = 0x8009BD58u, kDataCallback = 0x8009BD5Cu, kEndCallback = 0x8009BD60u;
constexpr uint32_t kDebugLevel = 0x8009BD64u, kDriveStatus = 0x8009BD68u, kShellOpens = 0x8009BD70u;
constexpr uint32_t kLastPosition = 0x8009BD74u, kModeByte = 0x8009BD78u, kLastCommand = 0x8009BD79u;
constexpr uint32_t kCmdStatus = 0x8009C034u, kDataStatus = 0x8009C035u, kDataEnd = 0x8009C036u;
constexpr uint32_t kLidHandled = 0x8009C060u, kCmdResult = 0x8009E0C8u, kDataResult = 0x8009E0D0u;
constexpr uint32_t kEndResult = 0x8009E0D8u, kPolls = 0x8009E0E4u;
constexpr uint32_t kReader = 0x80065494u, kCmdWait = 0x800659D8u, kDataWait = 0x80065C5Cu;
constexpr uint32_t kIssue = 0x80065F2Cu, kLid = 0x8006641Cu, kReset = 0x8006652Cu, kHandler = 0x80067410u;
constexpr uint32_t kStartUpLib = 0x8006766Cu, kDeliverEvent = 0x80067774u, kControl = 0x80064E0Cu;
constexpr uint32_t kNoWait = 0x80064F54u, kControlWait = 0x80065090u, kDispatchingQuery = 0x80068804u;
constexpr uint32_t kBuffer = 0x80100000u, kParams = 0x80100100u;
constexpr uint32_t kCmdNames = 0x80180000u;  // name strings: 0x80180000 + 16 x command

// A controller whose interrupts and response bytes the test queues; every
// write is noted with the index in force.
struct Controller {
    struct Irq {
        uint8_t code;
        std::vector<uint8_t> bytes;
    };
    struct Write {
        uint8_t index, reg, value;
        bool operator==(const Write&) const = default;
    };
    std::deque<Irq> pending;
    std::deque<uint8_t> code_reads;  // register 3 reads answered first (settling)
    size_t pos = 0;
    uint8_t index = 0;
    std::vector<Write> writes;
    std::vector<uint8_t> params;
    std::vector<std::pair<uint8_t, std::vector<uint8_t>>> commands;
    std::function<void(uint8_t)> on_command;

    uint32_t read(uint32_t a) {
        const bool current = !pending.empty();
        switch (a & 3) {
        case 0: return index | (current && pos < pending.front().bytes.size() ? 0x20u : 0u);
        case 1:
            if (index == 1 && current && pos < pending.front().bytes.size()) return pending.front().bytes[pos++];
            return 0;
        case 3:
            if (index != 1) return 0;
            if (!code_reads.empty()) {
                const uint8_t v = code_reads.front();
                code_reads.pop_front();
                return 0xE0u | v;
            }
            return 0xE0u | (current ? pending.front().code : 0u);
        default: return 0;
        }
    }
    void write(uint32_t a, uint32_t v) {
        const uint8_t reg = uint8_t(a & 3), value = uint8_t(v);
        writes.push_back({index, reg, value});
        if (reg == 0) {
            index = value & 3;
        } else if (reg == 1 && index == 0) {
            commands.push_back({value, params});
            params.clear();
            if (on_command) on_command(value);
        } else if (reg == 2 && index == 0) {
            params.push_back(value);
        } else if (reg == 3 && index == 1 && (value & 7) == 7 && !pending.empty()) {
            pending.pop_front();
            pos = 0;
        }
    }

    static inline Controller* active = nullptr;
    static bool ours(uint32_t a) { return (a & 0x1FFFFFFCu) == 0x1F801800u; }
    static uint32_t read_byte(uint32_t a) { return ours(a) ? active->read(a) : psx_read_byte(a); }
    static void write_byte(uint32_t a, uint32_t v) {
        if (ours(a)) active->write(a, v);
        else psx_write_byte(a, v);
    }
};

class CdLibrary : public IrqMachine {
protected:
    void SetUp() override {
        IrqMachine::SetUp();
        lay_out_cd_library([this](uint32_t a, uint32_t v) { set_word(a, v); });
        stub(kDeliverEvent, [this](CPUState& c) { events.push_back({c.gpr[PSX_REG_A0], c.gpr[PSX_REG_A1]}); });
    }
    void TearDown() override {
        Controller::active = nullptr;
        IrqMachine::TearDown();
    }

    // The scripted controller in the machine's place.
    void script() {
        Controller::active = &cd;
        ctx.read_byte = Controller::read_byte;
        ctx.write_byte = Controller::write_byte;
    }
    std::vector<uint8_t> bytes(uint32_t a, size_t n = 8) const {
        std::vector<uint8_t> out;
        for (size_t i = 0; i < n; ++i) out.push_back(byte(a + uint32_t(i)));
        return out;
    }
    // A stand-in noting each call (a0..a3) and answering from results.
    struct Call {
        uint32_t target, a0, a1, a2, a3;
        bool operator==(const Call&) const = default;
    };
    void noting_call(uint32_t target, std::deque<uint32_t>* results = nullptr) {
        stub(target, [this, target, results](CPUState& c) {
            calls.push_back({target, c.gpr[PSX_REG_A0], c.gpr[PSX_REG_A1], c.gpr[PSX_REG_A2], c.gpr[PSX_REG_A3]});
            if (results && !results->empty()) {
                c.gpr[PSX_REG_V0] = results->front();
                results->pop_front();
            } else {
                c.gpr[PSX_REG_V0] = 0;
            }
        });
    }

    // The library's handler run from inside a stand-in, as an interrupt
    // would run it there, the registers kept.
    void nested_handler() {
        CPUState& c = ctx;
        uint32_t saved[32];
        std::memcpy(saved, c.gpr, sizeof saved);
        c.gpr[PSX_REG_RA] = kNestedReturn;
        psx_dispatch_call(&c, kHandler, kNestedReturn);
        std::memcpy(c.gpr, saved, sizeof saved);
    }
    static constexpr uint32_t kNestedReturn = 0x80FE5030u;

    Controller cd;
    std::vector<std::pair<uint32_t, uint32_t>> events;
    std::vector<Call> calls;
};

// ---- On the machine's drive, under the interrupt manager. -------------

const disc_test::GameDisc& game_disc() {
    static TempDir dir;
    static const disc_test::GameDisc d = disc_test::make_game_disc(dir.path());
    return d;
}

TEST_F(CdLibrary, StartUpOnTheDriveInstallsTheEventCallbacks) {
    cdrom_init(game_disc().cue.string().c_str());
    ASSERT_TRUE(cdrom_has_disc());
    start();
    EXPECT_EQ(call_routine(kStartUpLib), 1u);
    EXPECT_EQ(word(kCmdCallback), 0x800676FCu);
    EXPECT_EQ(word(kDataCallback), 0x80067724u);
    EXPECT_EQ(word(kEndCallback), 0x8006774Cu);
    EXPECT_EQ(word(0x8009C168u + 8), kHandler);  // cause 2
    EXPECT_EQ(byte(kCmdStatus), 2u);
    EXPECT_EQ(byte(kLastCommand), 0x0Cu);
    // The banner, then nothing else printed.
    ASSERT_GE(prints.size(), 2u);
    EXPECT_EQ(prints[0].format, 0x80011568u);
    EXPECT_EQ(prints[1].format, 0x80011574u);
    EXPECT_EQ(prints.size(), 2u);
    // A get-status now: the acknowledge reaches the command callback, which
    // posts the CD-ROM event of a command (0x20), and its result the buffer.
    events.clear();
    EXPECT_EQ(call_routine(kControl, 1, 0, kBuffer), 1u);
    blanks(2);
    EXPECT_EQ(events, (std::vector<std::pair<uint32_t, uint32_t>>{{0xF0000003u, 0x20u}}));
    EXPECT_EQ(byte(kBuffer), word(kDriveStatus) & 0xFFu);
    EXPECT_EQ(word(kDriveStatus) & 0x10u, 0u);  // lid closed
    EXPECT_EQ(half(kDispatching), 0u);
}

// ---- Against the scripted controller. --------------------------------

TEST_F(CdLibrary, InterruptReaderCases) {
    script();
    struct Case {
        const char* what;
        uint8_t code;
        std::vector<uint8_t> response;
        uint8_t last_command;
        uint32_t result;
        uint8_t cmd_status, data_status, data_end;
    };
    const Case cases[] = {
        {"ack, completion to come", 3, {0x02}, 0x0A, 1, 3, 0, 0},
        {"ack, no completion", 3, {0x02, 0x11}, 0x01, 2, 2, 0, 0},
        {"ack with an error bit", 3, {0x03}, 0x0A, 2, 5, 0, 0},
        {"complete", 2, {0x02}, 0x0A, 2, 2, 0, 0},
        {"data ready", 1, {0x22}, 0x06, 4, 0, 1, 0},
        {"data end, error bits ignored", 4, {0x1D}, 0x06, 4, 0, 4, 4},
        {"error", 5, {0x13, 0x80}, 0x06, 6, 5, 5, 0},
        {"unknown code", 7, {0x02}, 0x06, 0xFFFFFFFFu, 0, 0, 0},
    };
    for (const Case& c : cases) {
        for (uint32_t a : {kCmdStatus, kDataStatus, kDataEnd}) set_byte(a, 0);
        for (uint32_t a : {kCmdResult, kDataResult, kEndResult}) set_word(a, 0xEEEEEEEEu), set_word(a + 4, 0xEEEEEEEEu);
        set_byte(kLastCommand, c.last_command);
        set_word(kDriveStatus, 0);
        prints.clear();
        cd.pending.push_back({c.code, c.response});
        EXPECT_EQ(call_routine(kReader), c.result) << c.what;
        EXPECT_TRUE(cd.pending.empty()) << c.what << ": acknowledged";
        EXPECT_EQ(byte(kCmdStatus), c.cmd_status) << c.what;
        EXPECT_EQ(byte(kDataStatus), c.data_status) << c.what;
        EXPECT_EQ(byte(kDataEnd), c.data_end) << c.what;
        std::vector<uint8_t> want = c.response;
        want.resize(8, 0);
        if (c.cmd_status) { EXPECT_EQ(bytes(kCmdResult), want) << c.what; }
        if (c.data_status) { EXPECT_EQ(bytes(kDataResult), want) << c.what; }
        if (c.data_end) { EXPECT_EQ(bytes(kEndResult), want) << c.what; }
        EXPECT_EQ(word(kDriveStatus), c.response[0]) << c.what;
        EXPECT_EQ(prints.size(), c.code == 5 ? 1u : c.code == 7 ? 2u : 0u) << c.what;
    }
    // Nothing pending: only the index write.
    cd.writes.clear();
    EXPECT_EQ(call_routine(kReader), 0u);
    ASSERT_EQ(cd.writes.size(), 1u);
    EXPECT_EQ(cd.writes[0].reg, 0u);
    EXPECT_EQ(cd.writes[0].value, 1u);
    // Ten response bytes: eight are read, two stay.
    cd.pending.push_back({2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}});
    cd.pending.push_back({1, {0x22}});
    set_byte(kLastCommand, 1);
    EXPECT_EQ(call_routine(kReader), 2u);
    EXPECT_EQ(bytes(kCmdResult), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    cd.pending.clear();
    // An acknowledge without the status byte leaves the mirror; two opened
    // lids in a row count once; the detailed error line at level 1.
    set_word(0x8009BF1Cu + 4 * 0x0E, 0);
    set_byte(kLastCommand, 0x0E);
    set_word(kDriveStatus, 0x02);
    cd.pending.push_back({3, {0x10}});
    call_routine(kReader);
    EXPECT_EQ(word(kDriveStatus), 0x02u);
    EXPECT_EQ(byte(kCmdStatus), 2u);
    set_byte(kLastCommand, 1);
    set_word(kShellOpens, 0);
    cd.pending.push_back({3, {0x12}});
    cd.pending.push_back({3, {0x12}});
    call_routine(kReader);
    call_routine(kReader);
    EXPECT_EQ(word(kShellOpens), 1u);
    set_word(kDebugLevel, 1);
    prints.clear();
    cd.pending.push_back({5, {0x11, 0x40}});
    call_routine(kReader);
    ASSERT_EQ(prints.size(), 2u);
    EXPECT_EQ(prints[1].format, 0x80011490u);
    EXPECT_EQ(prints[1].args, (std::vector<uint32_t>{kCmdNames + 16, 0x11u}));
    // A code that settles to 0 after reading 3: unknown, -1.
    cd.pending.push_back({3, {0x02}});
    cd.code_reads = {3, 0, 0, 0};
    EXPECT_EQ(call_routine(kReader), 0xFFFFFFFFu);
}

TEST_F(CdLibrary, CommandWaitConsumesTheOutcome) {
    script();
    int queries = 0;
    counting_stub(kDispatchingQuery, &queries, 0);
    set_byte(kCmdStatus, 3);
    EXPECT_EQ(call_routine(kCmdWait, 1, kBuffer), 0u);
    EXPECT_EQ(byte(kCmdStatus), 3u);
    set_byte(kCmdStatus, 5);
    for (uint32_t i = 0; i < 8; ++i) set_byte(kCmdResult + i, uint8_t(0x40 + i));
    EXPECT_EQ(call_routine(kCmdWait, 1, kBuffer), 5u);
    EXPECT_EQ(bytes(kBuffer), bytes(kCmdResult));
    EXPECT_EQ(call_routine(kCmdWait, 0, 0), 2u);  // consumed: 2 from now on
    // The data wait: a data end gives 4 with the end result, then 4 with
    // the data result, then nothing.
    set_byte(kDataEnd, 4);
    set_byte(kDataStatus, 4);
    for (uint32_t i = 0; i < 8; ++i) set_byte(kEndResult + i, uint8_t(0x60 + i)), set_byte(kDataResult + i, uint8_t(0x70 + i));
    EXPECT_EQ(call_routine(kDataWait, 1, kBuffer), 4u);
    EXPECT_EQ(bytes(kBuffer), bytes(kEndResult));
    EXPECT_EQ(call_routine(kDataWait, 1, kBuffer), 4u);
    EXPECT_EQ(bytes(kBuffer), bytes(kDataResult));
    EXPECT_EQ(call_routine(kDataWait, 1, kBuffer), 0u);
    EXPECT_GE(queries, 6);
    EXPECT_TRUE(cd.writes.empty());  // outside dispatch the controller is left alone
}

// Inside interrupt dispatch the waits drain the controller themselves:
// data callback, then command callback, for each interrupt; the index bits
// written back.
TEST_F(CdLibrary, WaitsDrainTheControllerInsideDispatch) {
    script();
    set_half(kDispatching, 1);
    set_word(kDataCallback, kRoutineA);
    set_word(kCmdCallback, kRoutineB);
    std::vector<std::pair<char, uint32_t>> order;
    stub(kRoutineA, [&](CPUState& c) { order.push_back({'d', c.gpr[PSX_REG_A0]}); });
    stub(kRoutineB, [&](CPUState& c) { order.push_back({'c', c.gpr[PSX_REG_A0]}); });
    for (uint32_t wait : {kCmdWait, kDataWait}) {
        order.clear();
        set_byte(kLastCommand, 0x09);
        set_byte(kCmdStatus, 0);
        set_byte(kDataStatus, 0);
        cd.index = 2;
        cd.pending.push_back({3, {0x02}});  // acknowledged, completion to come: no callback
        cd.pending.push_back({1, {0x22}});  // data
        cd.pending.push_back({5, {0x03}});  // error: both
        cd.pending.push_back({2, {0x02}});  // complete
        const uint32_t v0 = call_routine(wait, 0, kBuffer);
        EXPECT_EQ(v0, wait == kCmdWait ? 2u : 5u);
        EXPECT_EQ(order, (std::vector<std::pair<char, uint32_t>>{{'d', 1}, {'d', 5}, {'c', 5}, {'c', 2}}));
        EXPECT_EQ(cd.index, 2u);
    }
}

// The waits and the issuer are cut into pieces that run on into each other
// or jump between them; refused native fall-throughs give the same results.
TEST_F(CdLibrary, WaitPiecesAgreeWhenRefused) {
    script();
    auto run = [&] {
        std::vector<uint32_t> out;
        for (uint32_t i = 0; i < 8; ++i) set_byte(kCmdResult + i, uint8_t(0x40 + i)), set_byte(kEndResult + i, uint8_t(0x60 + i)), set_byte(kDataResult + i, uint8_t(0x70 + i));
        set_byte(kCmdStatus, 5);
        out.push_back(call_routine(kCmdWait, 0, kBuffer));
        out.push_back(call_routine(kCmdWait, 1, 0));
        set_byte(kDataEnd, 4);
        set_byte(kDataStatus, 4);
        for (int i = 0; i < 3; ++i) out.push_back(call_routine(kDataWait, 1, kBuffer + 8 * uint32_t(i)));
        set_byte(kDataStatus, 1);
        out.push_back(call_routine(kDataWait, 1, 0));
        set_byte(kCmdStatus, 2);
        cd.on_command = [this](uint8_t) { set_byte(kCmdStatus, 2); };
        out.push_back(call_routine(kIssue, 9, 0, kBuffer + 32, 0));
        cd.on_command = nullptr;
        for (uint8_t b : bytes(kBuffer, 40)) out.push_back(b);
        out.push_back(ctx.gpr[PSX_REG_SP]);
        return out;
    };
    const auto native = run();
    EXPECT_EQ(native[0], 5u);
    EXPECT_EQ(native[2], 4u);
    for (uint32_t piece : {0x80065A44u, 0x80065BF4u, 0x80065C30u, 0x80065CD0u, 0x80065E6Cu, 0x80065ED4u, 0x80065EDCu,
                           0x80065EECu, 0x80065EFCu, 0x80065F04u, 0x80065F4Cu})
        refuse_native(piece);
    EXPECT_EQ(run(), native);
    EXPECT_GE(refused_runs(), 10);
}

// The issuer's wait with a controller that never answers: the poll counter
// set near its limit, the two-line report, the reset, -1.
TEST_F(CdLibrary, IssuerTimesOutWithItsReport) {
    script();
    set_word(kDebugLevel, 0);
    stub(kVsync, [this](CPUState& c) {
        c.gpr[PSX_REG_V0] = 100;
        if (word(kPolls) == 0) set_word(kPolls, 0x1DFFFFu);
    });
    set_byte(kCmdStatus, 2);
    set_byte(kModeByte, 0x33);
    const std::vector<uint8_t> mode{0xA0};
    set_byte(kParams, mode[0]);
    EXPECT_EQ(call_routine(kIssue, 0x0E, kParams, kBuffer, 0), 0xFFFFFFFFu);
    ASSERT_EQ(cd.commands.size(), 1u);
    EXPECT_EQ(cd.commands[0].first, 0x0Eu);
    EXPECT_EQ(cd.commands[0].second, mode);
    ASSERT_EQ(prints.size(), 2u);
    EXPECT_EQ(prints[0].format, 0x80011458u);
    EXPECT_EQ(prints[1].format, 0x80011468u);
    EXPECT_EQ(prints[1].args[0], 0x8001150Cu);
    EXPECT_EQ(prints[1].args[1], kCmdNames + 16 * 0x0E);
    EXPECT_EQ(byte(kCmdStatus), 2u);   // the reset's idle status
    EXPECT_EQ(byte(kModeByte), 0u);
    EXPECT_GT(word(kPolls), 0x1E0000u);
    // Parameters missing: -2, nothing written.
    cd.writes.clear();
    EXPECT_EQ(call_routine(kIssue, 2, 0, 0, 0), 0xFFFFFFFEu);
    EXPECT_TRUE(cd.writes.empty());
}

// The issuer with an answering controller: the acknowledge ends its wait,
// a completed set-mode keeps its byte, set-location its four.
TEST_F(CdLibrary, IssuerRecordsModeAndPosition) {
    script();
    cd.on_command = [this](uint8_t c) { cd.pending.push_back({3, {0x02, c}}); };
    // Outside dispatch the handler serves the controller: run it from the
    // count query the wait makes.
    stub(kVsync, [this](CPUState& c) {
        if (!cd.pending.empty()) nested_handler();
        c.gpr[PSX_REG_V0] = 0;
    });
    set_byte(kCmdStatus, 2);
    set_byte(kParams, 0x80);
    EXPECT_EQ(call_routine(kIssue, 0x10E, kParams, kBuffer, 0), 0u);
    EXPECT_EQ(byte(kModeByte), 0x80u);
    EXPECT_EQ(bytes(kBuffer, 2), (std::vector<uint8_t>{0x02, 0x0E}));
    for (uint32_t i = 0; i < 4; ++i) set_byte(kParams + i, uint8_t(0x10 + i));
    EXPECT_EQ(call_routine(kIssue, 2, kParams, 0, 0), 0u);
    EXPECT_EQ(bytes(kLastPosition, 4), (std::vector<uint8_t>{0x10, 0x11, 0x12, 0x13}));
    EXPECT_EQ(cd.commands.back().second, (std::vector<uint8_t>{0x10, 0x11, 0x12}));
    // No wait: 0 at once, the status still 0.
    cd.on_command = nullptr;
    EXPECT_EQ(call_routine(kIssue, 1, 0, 0, 1), 0u);
    EXPECT_EQ(byte(kCmdStatus), 0u);
}

TEST_F(CdLibrary, HandlerServesEachReadingAndKeepsTheIndex) {
    script();
    std::deque<uint32_t> readings{6, 2, 4, 1, 0};
    stub(kReader, [&](CPUState& c) {
        c.gpr[PSX_REG_V0] = readings.front();
        readings.pop_front();
    });
    std::vector<char> order;
    set_word(kDataCallback, kRoutineA);
    set_word(kCmdCallback, kRoutineB);
    stub(kRoutineA, [&](CPUState&) { order.push_back('d'); });
    stub(kRoutineB, [&](CPUState&) { order.push_back('c'); });
    cd.index = 1;
    cd.pending.push_back({0, std::vector<uint8_t>(8, 0)});  // index/status reads 0x21
    call_routine(kHandler);
    EXPECT_TRUE(readings.empty());
    EXPECT_EQ(order, (std::vector<char>{'d', 'c', 'c', 'd'}));
    EXPECT_EQ(cd.writes.back(), (Controller::Write{1, 0, 1}));
}

TEST_F(CdLibrary, LidRecoveryWaitsForTheLidThenRetriesCommand16) {
    std::deque<uint32_t> results;
    int passes = 0, refusals = 1;
    stub(kIssue, [&](CPUState& c) {
        const uint32_t cmd = c.gpr[PSX_REG_A0];
        calls.push_back({kIssue, cmd, c.gpr[PSX_REG_A1], c.gpr[PSX_REG_A2], c.gpr[PSX_REG_A3]});
        c.gpr[PSX_REG_V0] = 0;
        if (cmd == 1 && ++passes == 300) set_word(kDriveStatus, 0x02);  // closed on the 300th
        if (cmd == 0x16 && refusals-- > 0) c.gpr[PSX_REG_V0] = 0xFFFFFFFFu;
    });
    set_word(kCmdCallback, kRoutineA);
    EXPECT_EQ(call_routine(kLid), 0u);  // nothing outstanding
    EXPECT_TRUE(calls.empty());
    set_word(kShellOpens, 3);
    set_word(kDriveStatus, 0x12);
    EXPECT_EQ(call_routine(kLid), 3u);
    EXPECT_EQ(word(kLidHandled), 3u);
    EXPECT_EQ(word(kCmdCallback), kRoutineA);
    std::vector<uint32_t> lid_prints;
    for (const Print& p : prints) lid_prints.push_back(p.format);
    EXPECT_EQ(lid_prints, (std::vector<uint32_t>{0x80011514u, 0x80011514u, 0x80011524u}));  // passes 1, 257
    ASSERT_EQ(calls.size(), 300u + 3u);
    EXPECT_EQ(calls[300], (Call{kIssue, 0x16, 0x8009C064u, 0, 0}));
    EXPECT_EQ(calls[301].a0, 1u);
    EXPECT_EQ(calls[302].a0, 0x16u);
}

TEST_F(CdLibrary, ResetAcknowledgesEverythingQueued) {
    script();
    cd.pending.push_back({3, {0x02}});
    cd.pending.push_back({2, {0x02}});
    set_byte(kDataEnd, 4);
    set_byte(kDataStatus, 1);
    set_byte(kCmdStatus, 0);
    set_byte(kModeByte, 0xA0);
    call_routine(kReset);
    EXPECT_TRUE(cd.pending.empty());
    EXPECT_EQ(byte(kDataEnd), 0u);
    EXPECT_EQ(byte(kDataStatus), 0u);
    EXPECT_EQ(byte(kCmdStatus), 2u);
    EXPECT_EQ(byte(kModeByte), 0u);
    EXPECT_EQ(cd.index, 0u);
    EXPECT_EQ(psx_read_word(0x1F801020u), 0x1325u);
    // Nothing pending: no acknowledge.
    cd.writes.clear();
    call_routine(kReset);
    for (const Controller::Write& w : cd.writes) EXPECT_FALSE(w.index == 1 && w.reg == 3 && w.value == 7);
}

// The entry points' attempts over a stand-in issuer and lid recovery.
TEST_F(CdLibrary, EntryPointAttempts) {
    std::deque<uint32_t> issues;
    noting_call(kIssue, &issues);
    noting_call(kLid);
    set_word(kCmdCallback, kRoutineA);
    auto of = [&](uint32_t target) {
        std::vector<Call> out;
        for (const Call& c : calls)
            if (c.target == target) out.push_back(c);
        return out;
    };
    // Get-status: one issue, no lid recovery, the callback word untouched.
    EXPECT_EQ(call_routine(kControl, 1, 0, kBuffer), 1u);
    EXPECT_EQ(calls, (std::vector<Call>{{kIssue, 1, 0, kBuffer, 0}}));
    // Four refusals give 0; the callback put back.
    calls.clear();
    issues = {1, 1, 1, 1};
    EXPECT_EQ(call_routine(kControl, 9, 0, 0), 0u);
    EXPECT_EQ(of(kIssue).size(), 4u);
    EXPECT_EQ(of(kLid).size(), 4u);
    EXPECT_EQ(word(kCmdCallback), kRoutineA);
    // 0x10 while status bit 5 is clear: never sent.
    calls.clear();
    set_word(kDriveStatus, 0);
    EXPECT_EQ(call_routine(kControl, 0x10, 0, 0), 0u);
    EXPECT_TRUE(of(kIssue).empty());
    EXPECT_EQ(of(kLid).size(), 4u);
    // A positioned command: set location, then the command; refused once.
    calls.clear();
    issues = {0, 1, 0, 0};
    EXPECT_EQ(call_routine(kControl, 0x115, kParams, kBuffer), 1u);
    const std::vector<uint32_t> want{kLid, 2, 0x15, kLid, 2, 0x15};
    std::vector<uint32_t> got;
    for (const Call& c : calls) got.push_back(c.target == kIssue ? c.a0 : c.target);
    EXPECT_EQ(got, want);
    // Without waiting for the acknowledge.
    calls.clear();
    EXPECT_EQ(call_routine(kNoWait, 0x09, 0), 1u);
    EXPECT_EQ(of(kIssue).back(), (Call{kIssue, 9, 0, 0, 1}));
    // Then the end awaited: a failed end gives 0 after one attempt.
    calls.clear();
    std::deque<uint32_t> waits{5};
    noting_call(kCmdWait, &waits);
    EXPECT_EQ(call_routine(kControlWait, 0x0A, 0, kBuffer), 0u);
    EXPECT_EQ(of(kIssue).size(), 1u);
    ASSERT_EQ(of(kCmdWait).size(), 1u);
    EXPECT_EQ(of(kCmdWait)[0].a0, 0u);
    EXPECT_EQ(of(kCmdWait)[0].a1, kBuffer);
}

// ---- Sector reads. ------------------------------------------------------

// Byte-exact sectors from the drive in each mode: the library started on the
// drive, the position set, the read started and waited for; each sector
// lands words-per-sector apart.
TEST_F(CdLibrary, SectorsReadFromTheDriveInEachMode) {
    const disc_test::GameDisc& disc = game_disc();
    const std::vector<uint8_t> raw = disc_test::read_bytes(disc.data_bin);
    cdrom_init(disc.cue.string().c_str());
    start();
    ASSERT_EQ(call_routine(kStartUpLib), 1u);
    struct Case {
        uint32_t mode, words, offset, size;  // where the drive's bytes come from in a raw sector
    };
    // The drive model gives 2048-byte sectors for mode bit 4 alone, so in
    // mode 0x90 only the first sector's user data is compared.
    const Case cases[] = {{0x80, 512, 24, 2048}, {0xA0, 585, 12, 2340}, {0x90, 582, 24, 2048}};
    constexpr uint32_t kDest = 0x80120000u, kLba = 16, kCount = 3;
    for (const Case& c : cases) {
        const auto pos = maths::position(kLba);
        for (uint32_t i = 0; i < 3; ++i) set_byte(kParams + i, pos[i]);
        set_byte(kParams + 3, 0);
        ASSERT_EQ(call_routine(kControl, 2, kParams, 0), 1u);
        for (uint32_t a = kDest; a < kDest + 4 * 585 * (kCount + 1); a += 4) set_word(a, 0xEEEEEEEEu);
        ASSERT_EQ(call_routine(0x80065290u, kCount, kDest, c.mode), 1u) << c.mode;
        EXPECT_EQ(word(0x8009C04Cu), c.words);
        EXPECT_EQ(call_routine(0x80065270u, 0, kBuffer), 0u) << c.mode;
        for (uint32_t n = 0; n < (c.mode == 0x90 ? 1u : kCount); ++n) {
            const uint8_t* want = raw.data() + size_t(kLba + n) * 2352 + c.offset;
            EXPECT_EQ(bytes(kDest + 4 * c.words * n, c.size), std::vector<uint8_t>(want, want + c.size))
                << c.mode << " sector " << n;
        }
        EXPECT_EQ(word(kDest + 4 * c.words * kCount), 0xEEEEEEEEu) << c.mode;
        EXPECT_EQ(word(kCmdCallback), 0x800676FCu);  // the callbacks from before the read
        EXPECT_EQ(word(kDataCallback), 0x80067724u);
        EXPECT_EQ(word(0x8009C050u), 0u);
    }
    EXPECT_EQ(prints.size(), 2u);  // the banner only: no retry, no time-out
}

// The read wait restarts a read whose last report is more than 60 blanks
// old; the data callback counts sectors down and ends the read.
TEST_F(CdLibrary, ReadWaitRestartsAStalledRead) {
    uint32_t now = 1000;
    stub(kVsync, [&](CPUState& c) { c.gpr[PSX_REG_V0] = now; });
    int restarts = 0;
    counting_stub(0x80066A88u, &restarts, 3);
    set_word(0x8009C050u, 3);
    set_word(0x8009C054u, 940);  // 60 blanks ago: no restart
    EXPECT_EQ(call_routine(0x80066EFCu, 1, 0), 3u);
    EXPECT_EQ(restarts, 0);
    set_word(0x8009C054u, 939);
    EXPECT_EQ(call_routine(0x80066EFCu, 1, kBuffer), 3u);
    EXPECT_EQ(restarts, 1);
    EXPECT_EQ(bytes(kBuffer), bytes(kDataResult));
    // A failed read: -1 after one pass, whatever the mode.
    set_word(0x8009C050u, 0xFFFFFFFFu);
    set_word(0x8009C054u, now);
    EXPECT_EQ(call_routine(0x80066EFCu, 0, 0), 0xFFFFFFFFu);
}

TEST_F(CdLibrary, DataCallbackEndsTheRead) {
    std::deque<uint32_t> none;
    noting_call(0x80067320u);
    noting_call(kIssue);
    noting_call(kRoutineA);
    set_word(kEndCallback, kRoutineA);
    set_word(0x8009C058u, 0x800676FCu);
    set_word(0x8009C05Cu, 0x80067724u);
    set_word(0x8009C044u, 0x80120000u);
    set_word(0x8009C04Cu, 512);
    set_word(0x8009C050u, 2);
    call_routine(0x800674F0u, 1, kDataResult);
    EXPECT_EQ(word(0x8009C050u), 1u);
    EXPECT_EQ(word(0x8009C044u), 0x80120800u);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].target, 0x80067320u);
    EXPECT_EQ(calls[0].a0, 0x80120000u);
    EXPECT_EQ(calls[0].a1, 512u);
    calls.clear();
    call_routine(0x800674F0u, 1, kDataResult);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[1], (Call{kIssue, 9, 0, 0, 0}));
    EXPECT_EQ(calls[2].target, kRoutineA);
    EXPECT_EQ(calls[2].a0, 2u);
    EXPECT_EQ(calls[2].a1, kDataResult);
    EXPECT_EQ(word(kCmdCallback), 0x800676FCu);
    EXPECT_EQ(word(kDataCallback), 0x80067724u);
    // An error with the budget spent: no restart, the end reports 5.
    calls.clear();
    set_word(0x8009C038u, 0);
    set_word(0x8009C050u, 3);
    call_routine(0x800674F0u, 5, kDataResult);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].a0, 5u);
}

// A lid opened through the drive while a read runs: the drive's error
// restarts the read, whose retry waits out the open lid with get-status,
// re-issues command 0x16, positions the drive again and reads every sector
// byte-exact; the opening is counted and handled once.
TEST_F(CdLibrary, ALidOpenedMidReadIsRecovered) {
    const disc_test::GameDisc& disc = game_disc();
    const std::vector<uint8_t> raw = disc_test::read_bytes(disc.data_bin);
    constexpr uint32_t kDest = 0x80120000u, kLba = 16, kCount = 24;
    ASSERT_GE(disc.data_sectors, kLba + kCount);
    cdrom_init(disc.cue.string().c_str());
    start();
    ASSERT_EQ(call_routine(kStartUpLib), 1u);
    const auto pos = maths::position(kLba);
    for (uint32_t i = 0; i < 3; ++i) set_byte(kParams + i, pos[i]);
    set_byte(kParams + 3, 0);
    ASSERT_EQ(call_routine(kControl, 2, kParams, 0), 1u);
    for (uint32_t a = kDest; a < kDest + 2048 * kCount; a += 4) set_word(a, 0xEEEEEEEEu);
    ASSERT_EQ(call_routine(0x80065290u, kCount, kDest, 0x80), 1u);
    ASSERT_TRUE(idle_until([&] { return static_cast<int32_t>(word(0x8009C050u)) <= int32_t(kCount) - 4; },
                           600'000ull * 120, 0));
    const uint32_t opens = word(kShellOpens);
    const uint64_t opened = psx_cycle_count;
    debug_force_cd_reinsert();
    EXPECT_EQ(call_routine(0x80065270u, 0, kBuffer), 0u);  // the read wait: complete
    EXPECT_GE(psx_cycle_count - opened, 100ull * 33868800 / 60) << "not before the lid has been open two seconds";
    for (uint32_t n = 0; n < kCount; ++n) {
        const uint8_t* want = raw.data() + size_t(kLba + n) * 2352 + 24;
        ASSERT_EQ(bytes(kDest + 2048 * n, 2048), std::vector<uint8_t>(want, want + 2048)) << "sector " << n;
    }
    EXPECT_EQ(word(kShellOpens), opens + 1);
    EXPECT_EQ(word(kLidHandled), word(kShellOpens));
    EXPECT_EQ(word(kDriveStatus) & 0x10u, 0u);
    std::vector<uint32_t> formats;
    for (const Print& p : prints) formats.push_back(p.format);
    EXPECT_NE(std::find(formats.begin(), formats.end(), 0x80011580u), formats.end()) << "a retry reported";
    EXPECT_NE(std::find(formats.begin(), formats.end(), 0x80011514u), formats.end()) << "the open lid reported";
    EXPECT_EQ(word(kCmdCallback), 0x800676FCu);  // the callbacks from before the read
    EXPECT_EQ(word(kDataCallback), 0x80067724u);
}

}  // namespace
}  // namespace Tamarind::test
