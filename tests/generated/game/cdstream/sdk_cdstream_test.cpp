// The CD-ROM library's streaming reader: the DMA channel start and word copy
// over the machine's DMA controller, the ring calls, the data-ready handler
// and payload transfer fed from guest memory (its outcomes, the fit at the
// ring's end, the wrap, the pieces agreeing when their native code is
// refused), and the same stream read from the machine's drive under the
// interrupt manager, which must give the game the same frames.
#include "cd_stream_machine.h"
#include "generated/game/maths/sdk_maths_models.h"

#include <deque>
#include <fstream>
#include <functional>

#include "runtime/cdrom/cdrom.h"
#include "runtime/dma/dma.h"
#include "runtime/disc/disc_fixture.h"
#include "support/temp_dir.h"

namespace Tamarind::test {
namespace {

using namespace cdstream;

class CdStream : public CdStreamMachine {
protected:
    // The DMA start's fifth to seventh arguments on the caller's stack.
    uint32_t dma_start(uint32_t n, uint32_t madr, uint32_t blocks, uint32_t size, uint32_t chcr, uint32_t irq) {
        const uint32_t sp = ctx.gpr[PSX_REG_SP];
        set_word(sp + 16, chcr);
        set_word(sp + 20, irq);
        set_word(sp + 24, 0xEEEEEEEEu);
        return call_routine(kDmaStart, n, madr, blocks, size);
    }
    uint16_t status(uint32_t entry) const { return half(kRing + 32 * entry); }
    void set_status(uint32_t entry, uint16_t v) { set_half(kRing + 32 * entry, v); }
};

// Reads of one register answered "busy" or "idle", counted.
struct ScriptedChcr {
    static inline uint32_t address = 0, reads = 0;
    static inline bool busy = false;
    static uint32_t read_word(uint32_t a) {
        if ((a & 0x1FFFFFFFu) != address) return psx_read_word(a);
        ++reads;
        return busy ? 0x01000000u : psx_read_word(a) & ~0x01000000u;
    }
};

// ---- DMA channel start and word copy. ---------------------------------

// Channel 6 (the ordering-table clear) started for real: the completion
// interrupt switched by the low byte of the sixth argument, the channel
// enabled, the registers written, the control register read once before
// and once after; a channel that stays busy is reported after 65,536
// further reads and started all the same.
TEST_F(CdStream, DmaStartSwitchesTheInterruptAndStartsTheChannel) {
    constexpr uint32_t kTableEnd = 0x80120000u + 4 * 15, kChcr6 = 0x1F8010E8u;
    ScriptedChcr::address = kChcr6;
    ctx.read_word = ScriptedChcr::read_word;
    struct Case {
        bool busy;
        uint32_t irq, dicr_before, dicr_after, reads;
        size_t prints;
    };
    const Case cases[] = {
            {false, 1, 0x00800000u, 0x00C00000u, 2, 0},
            {false, 0x0201, 0x00800000u, 0x00C00000u, 2, 0},  // only the low byte counts
            {false, 2, 0x00C40000u, 0x00840000u, 2, 0},
            {false, 0, 0x00C00000u, 0x00800000u, 2, 0},
            {true, 1, 0x00800000u, 0x00C00000u, 1 + 65536 + 1 + 1, 1},
    };
    for (const Case& c : cases) {
        psx_write_word(irqm::kDicr, c.dicr_before);
        psx_write_word(irqm::kDpcr, 0);
        for (uint32_t a = 0x80120000u; a <= kTableEnd + 4; a += 4) set_word(a, 0xEEEEEEEEu);
        ScriptedChcr::busy = c.busy;
        ScriptedChcr::reads = 0;
        prints.clear();
        const uint32_t v0 = dma_start(6, kTableEnd, 0, 16, 0x11000002u, c.irq);
        EXPECT_EQ(psx_read_word(irqm::kDicr) & 0x00FF0000u, c.dicr_after & 0x00FF0000u) << c.irq;
        EXPECT_EQ(psx_read_word(irqm::kDpcr), 1u << 27);
        EXPECT_EQ(psx_read_word(0x1F8010E4u), 16u);
        EXPECT_EQ(ScriptedChcr::reads, c.reads);
        // The table cleared by the channel, each entry linking to the one below.
        EXPECT_EQ(word(kTableEnd), (kTableEnd - 4) & 0x00FFFFFFu);
        EXPECT_EQ(word(kTableEnd - 60), 0x00FFFFFFu);
        EXPECT_EQ(word(kTableEnd + 4), 0xEEEEEEEEu);
        EXPECT_EQ(v0, c.busy ? 0x01000000u : psx_read_word(kChcr6) & ~0x01000000u);
        EXPECT_EQ(word(ctx.gpr[PSX_REG_SP] - 56 + 16), v0);  // the value read back kept in its frame
        ASSERT_EQ(prints.size(), c.prints);
        if (c.busy) { EXPECT_EQ(prints[0].format, 0x800115D8u); }
        if (c.busy) { EXPECT_EQ(prints[0].args[0], 0x01000000u); }
    }
}

// A channel-3 transfer still running when the start is called ends inside
// the wait: every pass takes guest time, the drive's words keep arriving,
// and the new transfer starts after the whole payload, without the time-out
// report (a wait in which no time passed would read 65,536 times, report
// and start the running transfer over).
TEST_F(CdStream, DmaStartWaitsForTheRunningTransferToEnd) {
    static uint32_t next_word;
    next_word = 0x5000u;
    static DmaDevicePorts ports;
    ports = *dma_machine_device_ports();
    ports.cdrom_dma_ready = [] { return 1; };
    ports.cdrom_dma_read = [] { return next_word++; };
    dma_set_device_ports(&ports);
    constexpr uint32_t kMadr3 = 0x1F8010B0u, kChcr3 = 0x1F8010B8u, kPayload = 0x80150000u, kHeader = 0x80160000u;
    for (uint32_t i = 0; i < 512; ++i) set_word(kPayload + 4 * i, 0), set_word(kHeader + 4 * i, 0);
    psx_write_word(irqm::kDpcr, 1u << 15);
    psx_write_word(kMadr3, kPayload);
    psx_write_word(kMadr3 + 4, 504u);
    psx_write_word(kChcr3, 0x11000000u);
    ASSERT_NE(psx_read_word(kChcr3) & 0x01000000u, 0u) << "the payload transfer runs";
    const uint64_t before = psx_get_cycle_count();
    dma_start(3, kHeader, 0, 8, 0x11000000u, 0);
    EXPECT_TRUE(prints.empty()) << "the time-out was reported";
    EXPECT_GE(psx_get_cycle_count() - before, 504u) << "the wait took the transfer's time";
    for (uint32_t i = 0; i < 504; ++i) ASSERT_EQ(word(kPayload + 4 * i), 0x5000u + i) << i;
    idle(2000);
    for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(word(kHeader + 4 * i), 0x5000u + 504u + i) << i;
    EXPECT_EQ(word(kPayload + 4 * 504), 0u);
    dma_set_device_ports(nullptr);
}

TEST_F(CdStream, WordCopy) {
    constexpr uint32_t kFrom = 0x80120000u, kTo = 0x80121000u;
    for (uint32_t i = 0; i < 4; ++i) set_word(kFrom + 4 * i, 0x11111111u * (i + 1)), set_word(kTo + 4 * i, 0);
    ctx.gpr[PSX_REG_V0] = 0x1234u;
    call_routine(kCopy, kTo, kFrom, 0);
    EXPECT_EQ(word(kTo), 0u);
    EXPECT_EQ(ctx.gpr[PSX_REG_V0], 0x1234u);
    call_routine(kCopy, kTo, kFrom, 3);
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(word(kTo + 4 * i), 0x11111111u * (i + 1));
    EXPECT_EQ(word(kTo + 12), 0u);
    EXPECT_EQ(ctx.gpr[PSX_REG_V0], 0u);
}

// ---- Ring calls. -------------------------------------------------------

TEST_F(CdStream, RingResetAndStreamParameters) {
    for (uint32_t a = kRing; a < kRing + 32 * 6; a += 4) set_word(a, 0xEEEEEEEEu);
    for (uint32_t a : {kReadIx, kWriteIx, kFrameIx, kPending, kDeferred, kFrameNo, kSource, kChannel})
        set_word(a, 0xEEEEEEEEu);
    arm(5, 3, 1, 9);
    for (uint32_t e = 0; e < 5; ++e) {
        EXPECT_EQ(word(kRing + 32 * e), 0u) << e;  // the whole first word
        EXPECT_EQ(word(kRing + 32 * e + 4), 0xEEEEEEEEu) << e;
    }
    EXPECT_EQ(word(kRing + 32 * 5), 0xEEEEEEEEu);
    for (uint32_t a : {kReadIx, kWriteIx, kFrameIx, kPending, kDeferred, kFrameNo, kSource, kChannel})
        EXPECT_EQ(word(a), 0u) << std::hex << a;
    EXPECT_EQ(word(kRingWord), kRing);
    EXPECT_EQ(word(kCountWord), 5u);
    EXPECT_EQ(word(kModeBit), 1u);  // mode 3: bit 0 kept
    EXPECT_EQ(word(kSearch), 1u);
    EXPECT_EQ(word(kStartFrame), 1u);
    EXPECT_EQ(word(kEndFrame), 9u);
    EXPECT_EQ(word(kFrameCb), kFrameCallback);
    EXPECT_EQ(word(kEndCb), kEndCallback);
    // The entry clear with a count of 0 stores nothing.
    set_word(kRing, 0x1234u);
    call_routine(kClear, 0, 0);
    EXPECT_EQ(word(kRing), 0x1234u);
}

// The drive start sends set-mode (the mode's low byte) and start-reading
// and answers the read command's result; with mode bit 8 it first attaches
// the handler as the data callback and the frame completion to channel 3.
TEST_F(CdStream, DriveStartAttachesTheReaderOnlyWithModeBit8) {
    start();
    std::vector<std::pair<uint32_t, uint32_t>> commands;
    std::deque<uint32_t> answers;
    stub(0x80064E0Cu, [&](CPUState& c) {
        const uint32_t a1 = c.gpr[PSX_REG_A1];
        commands.push_back({c.gpr[PSX_REG_A0], a1 ? byte(a1) : 0x100u});
        c.gpr[PSX_REG_V0] = answers.empty() ? 1 : answers.front();
        if (!answers.empty()) answers.pop_front();
    });
    set_word(kDataOnly, 0xEEEEEEEEu);
    set_word(cdlib::kDataCallback, 0x80067724u);
    const uint32_t slot = word(irqm::kDmaSlots + 12);
    answers = {0, 1};  // a refused set-mode is not looked at
    EXPECT_EQ(call_routine(kDriveStart, 0xC0), 1u);
    EXPECT_EQ(commands, (std::vector<std::pair<uint32_t, uint32_t>>{{0x0E, 0xC0}, {0x1B, 0x100}}));
    EXPECT_EQ(word(kDataOnly), 0xEEEEEEEEu);
    EXPECT_EQ(word(cdlib::kDataCallback), 0x80067724u);
    EXPECT_EQ(word(irqm::kDmaSlots + 12), slot);
    commands.clear();
    answers = {1, 0};
    EXPECT_EQ(call_routine(kDriveStart, 0x1C0), 0u);
    EXPECT_EQ(commands, (std::vector<std::pair<uint32_t, uint32_t>>{{0x0E, 0xC0}, {0x1B, 0x100}}));
    EXPECT_EQ(word(kDataOnly), 1u);
    EXPECT_EQ(word(cdlib::kDataCallback), kHandler);
    EXPECT_EQ(word(irqm::kDmaSlots + 12), kFrameDone);
    call_routine(kDriveStart, 0x1E0);
    EXPECT_EQ(word(kDataOnly), 0u);  // whole sectors
}

TEST_F(CdStream, TakeAndGiveBack) {
    arm(8, 1, 1, 0);
    const uint32_t slots = kRing + 32 * 8;
    // Nothing ready: 1, nothing changed.
    set_status(0, 3);
    EXPECT_EQ(call_routine(kTake, kPayloadWord, kHeaderWord), 1u);
    EXPECT_EQ(status(0), 3u);
    // A frame of three at entry 2.
    set_word(kReadIx, 2);
    set_status(2, 2);
    set_half(kRing + 32 * 2 + 6, 3);
    set_status(3, 3);
    set_status(4, 3);
    EXPECT_EQ(call_routine(kTake, kPayloadWord, kHeaderWord), 0u);
    EXPECT_EQ(status(2), 4u);
    EXPECT_EQ(word(kPayloadWord), slots + 2016 * 2);
    EXPECT_EQ(word(kHeaderWord), kRing + 32 * 2);
    // Given back: a payload address of an entry not taken is refused.
    EXPECT_EQ(call_routine(kGive, slots + 2016 * 3), 1u);
    EXPECT_EQ(status(3), 3u);
    EXPECT_EQ(call_routine(kGive, slots + 2016 * 2), 0u);
    for (uint32_t e : {2u, 3u, 4u}) EXPECT_EQ(status(e), 0u) << e;
    EXPECT_EQ(word(kReadIx), 5u);
    // A wrap marker with no end frame: the read index goes to 0, the marker stays.
    set_status(5, 1);
    set_status(0, 0);
    EXPECT_EQ(call_routine(kTake, kPayloadWord, kHeaderWord), 1u);
    EXPECT_EQ(word(kReadIx), 0u);
    EXPECT_EQ(status(5), 1u);
    // With an end frame the marker is cleared, and the frame at 0 taken.
    set_word(kReadIx, 5);
    set_word(kEndFrame, 9);
    set_status(0, 2);
    set_half(kRing + 6, 1);
    EXPECT_EQ(call_routine(kTake, kPayloadWord, kHeaderWord), 0u);
    EXPECT_EQ(status(5), 0u);
    EXPECT_EQ(word(kHeaderWord), kRing);
    EXPECT_EQ(word(kPayloadWord), slots);
    // Counts of 0 and below clear nothing: the read index stays at the frame.
    for (int count : {0, -2}) {
        set_status(0, 4);
        set_half(kRing + 6, static_cast<uint16_t>(count));
        EXPECT_EQ(call_routine(kGive, slots), 0u);
        EXPECT_EQ(status(0), 4u);
        EXPECT_EQ(word(kReadIx), 0u);
    }
}

// The entry clear and the give-back take guest time for every entry they
// free, as their loops do on the console: a longer run costs the same
// amount more per entry.
TEST_F(CdStream, RingLoopsTakeTimeForEveryEntry) {
    arm(64, 1, 1, 0);
    const uint32_t slots = kRing + 32 * 64;
    const auto cycles = [](auto&& call) {
        const uint64_t before = psx_get_cycle_count();
        call();
        return psx_get_cycle_count() - before;
    };
    const auto clear = [&](uint32_t n) { return cycles([&] { call_routine(kClear, 0, n); }); };
    const auto give = [&](uint16_t n) {
        set_status(0, 4);
        set_half(kRing + 6, n);
        set_word(kReadIx, 0);
        return cycles([&] { EXPECT_EQ(call_routine(kGive, slots), 0u); });
    };
    const uint64_t clear_pass = clear(2) - clear(1);
    EXPECT_GT(clear_pass, 0u);
    EXPECT_EQ(clear(40) - clear(1), 39 * clear_pass);
    const uint64_t give_pass = give(2) - give(1);
    EXPECT_GT(give_pass, 0u);
    EXPECT_EQ(give(7) - give(1), 6 * give_pass);
}

// ---- The handler fed from memory. --------------------------------------

// Sectors before the start frame dropped without an outcome; frames stored
// with their payloads contiguous, completed at once (the memory source runs
// the completion itself), taken by the game; at the ring's end a frame
// that does not fit goes to entry 0 behind a wrap marker; the end frame
// ends the stream.
TEST_F(CdStream, MemorySourceFilesWholeFrames) {
    auto run = [&] {
        taken.clear();
        frame_calls.clear();
        end_calls = 0;
        std::vector<uint8_t> sectors = stream_of({{0, 2}});
        const auto frames = stream_of({{1, 3}, {2, 1}, {3, 2}, {4, 4}, {5, 2}, {9, 1}});
        sectors.insert(sectors.end(), frames.begin(), frames.end());
        arm(10, 1, 1, 9);
        from_memory(sectors);
        set_word(kOutcome, 0xEEu);
        std::vector<uint32_t> codes;
        for (size_t s = 0; s < sectors.size() / 2048; ++s) {
            codes.push_back(event());
            consume();
        }
        EXPECT_EQ(word(kSourceIx), sectors.size() / 2048);
        EXPECT_EQ(word(kPending), 0u);
        return codes;
    };
    const auto codes = run();
    EXPECT_EQ(codes, (std::vector<uint32_t>{0xEE, 0xEE, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 7}));
    // Frame 4 would end at entry 9, the last: it wraps to entry 0.
    const std::vector<Taken> want = {expected(0, 1, 3), expected(3, 2, 1), expected(4, 3, 2), expected(0, 4, 4),
                                     expected(4, 5, 2)};
    EXPECT_EQ(taken, want);
    EXPECT_EQ(frame_calls, (std::vector<uint32_t>{3, 4, 6, 4, 6}));
    EXPECT_EQ(end_calls, 1);
    EXPECT_EQ(word(kSearch), 1u);
    EXPECT_EQ(status(6), 0u);  // the wrap marker, cleared by the game (an end frame is set)
    // The pieces the handler runs on into, refused natively, agree.
    for (uint32_t piece : {0x80067F40u, 0x80067FA0u, 0x80067FB8u}) refuse_native(piece);
    EXPECT_EQ(run(), codes);
    EXPECT_EQ(taken, want);
    EXPECT_GE(refused_runs(), 5);
}

// With 77 entries and the write index at 70 a frame of 6 sectors fits and
// one of 7 does not: with no end frame the stream ends there (a wrap marker
// left, the end callback told); with one the frame goes to entry 0 when it
// is free, else it is dropped.
TEST_F(CdStream, FitAtTheRingsEnd) {
    struct Case {
        uint16_t sectors;
        uint32_t end_frame;
        bool entry0_free;
        uint32_t code, marker, frame_ix, write_ix, search;
        int ends;
    };
    const Case cases[] = {
            {6, 0, true, 10, 3, 70, 71, 0, 0},
            {7, 0, true, 8, 1, 70, 70, 1, 1},
            {7, 9, true, 10, 1, 0, 1, 0, 0},
            {7, 9, false, 9, 0, 70, 70, 0, 0},
    };
    for (const Case& c : cases) {
        arm(77, 1, 0, c.end_frame);
        end_calls = 0;
        set_word(kWriteIx, 70);
        set_word(kFrameIx, 70);
        set_word(kSearch, 0);
        if (!c.entry0_free) set_status(0, 4);
        from_memory(stream_of({{5, c.sectors}}));
        EXPECT_EQ(event(), c.code) << c.sectors << " " << c.end_frame;
        EXPECT_EQ(status(70), c.marker);
        EXPECT_EQ(word(kFrameIx), c.frame_ix);
        EXPECT_EQ(word(kWriteIx), c.write_ix);
        EXPECT_EQ(word(kSearch), c.search);
        EXPECT_EQ(end_calls, c.ends);
        EXPECT_EQ(status(0), c.entry0_free ? (c.frame_ix == 0 ? 3u : 0u) : 4u);
    }
}

// Events the handler refuses or sectors it drops, each with its outcome.
TEST_F(CdStream, RefusedEventsAndDroppedSectors) {
    constexpr uint32_t kBusyWord = 0x801F0100u;
    struct Case {
        const char* what;
        std::function<void()> set;
        std::vector<uint8_t> sectors;
        uint32_t code, source_ix, write_ix;
    };
    const auto one = stream_sector(1, 0, 2);
    auto second_first = stream_of({{1, 2}});
    std::copy_n(stream_sector(1, 0, 2).begin(), 2048, second_first.begin() + 2048);
    const Case cases[] = {
            {"another channel", [] {}, stream_sector(1, 0, 1, 3), 5, 0, 0},
            {"not a stream sector", [] {}, stream_sector(1, 0, 1, 0, 0x0161), 5, 0, 0},
            {"ring full", [this] { set_status(0, 3); }, one, 4, 1, 0},
            {"drive status bit 2",
             [this] {
                 stub(kDataQuery, [this](CPUState& c) {
                     set_byte(c.gpr[PSX_REG_A1], 0x04);
                     c.gpr[PSX_REG_V0] = 1;
                 });
             },
             one, 3, 0, 0},
            {"query error", [this] { stub(kDataQuery, [](CPUState& c) { c.gpr[PSX_REG_V0] = 5; }); }, one, 0xEE, 0, 0},
            {"completion pending", [this] { set_word(kPending, 1); }, one, 0xEE, 0, 0},
            {"transfer running",
             [this] {
                 set_word(0x8009C0C4u, kBusyWord);
                 set_word(kBusyWord, 0x01000000u);
             },
             one, 1, 1, 0},
            {"first sector again", [] {}, second_first, 6, 2, 0},
            {"end frame", [this] { set_word(kEndFrame, 1); }, one, 7, 1, 0},
    };
    for (const Case& c : cases) {
        arm(8, 1, 0, 0);
        end_calls = 0;
        from_memory(c.sectors);
        set_word(0x8009C0C4u, 0x1F801098u);
        c.set();
        set_word(kOutcome, 0xEEu);
        uint32_t code = 0;
        for (size_t s = 0; s < c.sectors.size() / 2048; ++s) code = event();
        EXPECT_EQ(code, c.code) << c.what;
        EXPECT_EQ(word(kSourceIx), c.source_ix) << c.what;
        EXPECT_EQ(word(kWriteIx), c.write_ix) << c.what;
        EXPECT_EQ(word(kDeferred), c.code == 1 ? 1u : 0u) << c.what;
        EXPECT_EQ(end_calls, c.code == 7 ? 1 : 0) << c.what;
        if (c.code != 4) { EXPECT_EQ(status(0), 0u) << c.what; }  // dropped sectors leave their entry free
        if (c.code == 6) { EXPECT_EQ(status(1), 0u) << c.what; }
    }
}

// Word writes to the two bus delay registers, in order.
struct DelayWrites {
    static inline std::vector<std::pair<uint32_t, uint32_t>> seen;
    static void write_word(uint32_t a, uint32_t v) {
        const uint32_t p = a & 0x1FFFFFFFu;
        if (p == 0x1F801018u || p == 0x1F801020u) seen.push_back({p, v});
        psx_write_word(a, v);
    }
};

// The bus settings around the header and payload transfers of a frame's
// only sector, by mode bit 0; with no frame callback the completion only
// marks the frame ready.
TEST_F(CdStream, BusSettingsByModeAndACompletionWithoutCallback) {
    ctx.write_word = DelayWrites::write_word;
    using W = std::vector<std::pair<uint32_t, uint32_t>>;
    const W header = {{0x1F801018u, 0x20943u}, {0x1F801020u, 0x1323u}, {0x1F801018u, 0x20843u}, {0x1F801020u, 0x1325u}};
    for (uint32_t mode : {1u, 0u}) {
        arm(8, mode, 0, 0);
        set_word(kFrameCb, 0);
        from_memory(stream_of({{3, 1}}));
        DelayWrites::seen.clear();
        EXPECT_EQ(event(), 10u);
        W want = header;
        const W payload = mode ? W{{0x1F801018u, 0x20943u}, {0x1F801020u, 0x1323u}, {0x1F801020u, 0x1325u}}
                               : W{{0x1F801018u, 0x21020843u}, {0x1F801020u, 0x1325u}};
        want.insert(want.end(), payload.begin(), payload.end());
        EXPECT_EQ(DelayWrites::seen, want) << mode;
        EXPECT_EQ(status(0), 2u);
        EXPECT_EQ(word(kFrameIx), 1u);
        EXPECT_EQ(word(kPending), 0u);
        EXPECT_TRUE(frame_calls.empty());
    }
}

// ---- The drive. --------------------------------------------------------

constexpr uint32_t kStreamLba = 20;

// Two sectors of another kind, then the stream frames and the end frame, on
// a Mode 2 disc of form 1 sectors.
std::vector<uint8_t> disc_stream() {
    std::vector<uint8_t> user(size_t(kStreamLba) * 2048, 0x5A);
    auto frames = stream_of({{1, 3}, {2, 1}, {3, 2}, {4, 4}, {5, 2}, {9, 1}});
    user.insert(user.end(), 2 * 2048, 0);
    user.insert(user.end(), frames.begin(), frames.end());
    user.insert(user.end(), 40 * 2048, 0);
    return user;
}

const std::string& stream_disc() {
    static TempDir dir;
    static const std::string cue = [] {
        disc_test::write_bytes(dir.path() / "stream.bin", disc_test::mode2_form1_track(disc_stream()));
        const auto path = dir.path() / "stream.cue";
        std::ofstream(path) << "FILE \"stream.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n";
        return path.string();
    }();
    return cue;
}

// The loader's way: ring, parameters, seek (repeated until accepted), the
// drive start in the streaming mode (repeated until it answers nonzero),
// then frames taken at every vertical blank until the end callback. The
// game gets what the memory source gives it; in whole-sector mode each
// entry's last four bytes are the sector's address and mode bytes.
TEST_F(CdStream, TheDriveGivesTheSameFramesAsMemory) {
    const std::vector<Taken> want = {expected(0, 1, 3), expected(3, 2, 1), expected(4, 3, 2), expected(0, 4, 4),
                                     expected(4, 5, 2)};
    cdrom_init(stream_disc().c_str());
    ASSERT_TRUE(cdrom_has_disc());
    start();
    ASSERT_EQ(call_routine(cdlib::kStartUp), 1u);
    for (uint32_t mode : {0x1C0u, 0x1E0u}) {
        taken.clear();
        frame_calls.clear();
        end_calls = 0;
        arm(10, 1, 1, 9);
        const auto pos = maths::position(kStreamLba);
        for (uint32_t i = 0; i < 3; ++i) set_byte(0x80100000u + i, pos[i]);
        int tries = 0;
        while (call_routine(0x80064E0Cu, 0x15, 0x80100000u, 0) == 0) ASSERT_LT(++tries, 10);
        while (call_routine(kDriveStart, mode) == 0) ASSERT_LT(++tries, 10);
        tails.clear();
        for (int b = 0; b < 600 && end_calls == 0; ++b) {
            blanks(1);
            consume();
        }
        EXPECT_EQ(end_calls, 1) << mode;
        call_routine(0x80064E0Cu, 9, 0, 0);  // pause
        EXPECT_EQ(taken, want) << mode;
        EXPECT_EQ(frame_calls, (std::vector<uint32_t>{3, 4, 6, 4, 6})) << mode;
        if (mode == 0x1E0u) {
            // The first entries of frames 1..5: sectors 2, 5, 6, 8, 12 of the stream.
            std::vector<uint32_t> want_tails;
            for (uint32_t s : {2u, 5u, 6u, 8u, 12u}) {
                const auto p = maths::position(int32_t(kStreamLba + s));
                want_tails.push_back(p[0] | p[1] << 8 | p[2] << 16 | 2u << 24);
            }
            EXPECT_EQ(tails, want_tails);
        }
    }
    EXPECT_EQ(prints.size(), 2u);  // the banner only
}

}  // namespace
}  // namespace Tamarind::test
