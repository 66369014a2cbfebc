// The graphics library's lower half on the machine's GPU and DMA: the
// request queue (at once or queued, parameter copies, a full queue), the
// executor as the GPU DMA completion handler (driven by the test when a
// transfer ends), drawing sync, the time-out guard, the GPU reset and type
// detection, the VRAM transfers and fills, and the ordering-table clear.
// The interrupt-mask setter, the completion setter, the vertical-blank
// count and the prints are test stand-ins that record their calls; the GP0,
// GP1 and DMA words are read from the stores logged on the bus.
#include <functional>

#include "gpu_machine.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kIssue = 0x8005B93Cu, kIssueInPlace = 0x8005B918u, kExecutor = 0x8005BC30u;
constexpr uint32_t kSync = 0x8005C080u, kGpuReset = 0x8005BF44u, kDetect = 0x8005C368u;
constexpr uint32_t kFillBytes = 0x8005C448u, kUploadExec = 0x8005B318u, kDownloadExec = 0x8005B56Cu;
constexpr uint32_t kFillExec = 0x8005B0F8u, kOtClear = 0x8005B010u;
constexpr uint32_t kSetMask = 0x8006882Cu;

// State block words.
constexpr uint32_t kQueueMode = 0x80096569u, kPendingFlag = 0x80096570u, kCallbackWord = 0x80096574u;
constexpr uint32_t kLast = 0x8009665Cu, kWrite = 0x8009666Cu, kRead = 0x80096670u;
constexpr uint32_t kDeadline = 0x80096680u, kPolls = 0x80096684u;
constexpr uint32_t kShadow = 0x8009DFA8u, kRecords = 0x80118690u, kFillBuffer = 0x8009DF68u;
constexpr uint32_t record(uint32_t i) { return kRecords + 96u * i; }

// Test executors and callback (outside the game text).
constexpr uint32_t kExec = 0x80FE0100u, kCallback = 0x80FE0110u;
constexpr uint32_t kParam = 0x80140000u, kNops = 0x80180000u;
constexpr uint32_t kInitialMask = 0x000Du;

class GameGpuQueue : public GameGpu {
protected:
    struct Run {
        uint32_t a0, a1, mask;
        std::vector<uint32_t> words;  // the first 16 words at a0
    };

    void SetUp() override {
        GameGpu::SetUp();
        stub(kSetMask, [this](CPUState& c) {
            c.gpr[PSX_REG_V0] = irq_mask;
            irq_mask = c.gpr[PSX_REG_A0] & 0xFFFFu;
            mask_log.push_back(irq_mask);
        });
        stub(kExec, [this](CPUState& c) {
            Run run{c.gpr[PSX_REG_A0], c.gpr[PSX_REG_A1], irq_mask, {}};
            for (uint32_t i = 0; i < 16; ++i) run.words.push_back(word(c.gpr[PSX_REG_A0] + 4 * i));
            runs.push_back(run);
        });
        stub(kCallback, [this](CPUState&) { ++callbacks; });
        stub(kVblankCount, [this](CPUState& c) {
            ++vblank_calls;
            c.gpr[PSX_REG_V0] = vblank_fn ? vblank_fn(vblank_calls) : vblanks;
        });
        callback_sets.clear();
    }

    uint32_t issue(uint32_t executor, uint32_t param, uint32_t size, uint32_t arg) {
        return call_routine(kIssue, executor, param, size, arg);
    }
    void set_indices(uint32_t write, uint32_t read) {
        set_word(kWrite, write);
        set_word(kRead, read);
    }
    // A block transfer of NOP words on the GPU DMA channel: busy for 16
    // cycles a block.
    void start_nop_dma(uint32_t blocks) {
        for (uint32_t i = 0; i < 16 * blocks; ++i) set_word(kNops + 4 * i, 0);
        psx_write_word(kGpuDmaMadr, kNops);
        psx_write_word(kGpuDmaBcr, blocks << 16 | 16u);
        psx_write_word(kGpuDmaChcr, 0x01000201u);
        ASSERT_TRUE(gpu_dma_busy());
    }
    // Records 0..n-1 as requests of the test executor.
    void preset_requests(uint32_t n) {
        for (uint32_t i = 0; i < n; ++i) {
            set_word(record(i), kExec);
            set_word(record(i) + 4, kParam + 0x100);
            set_word(record(i) + 8, 0x1000u + i);
        }
        set_indices(n, 0);
    }
    static size_t count_stores(uint32_t address, uint32_t value) {
        size_t n = 0;
        for (const auto& [a, v] : g_io) n += a == address && v == value;
        return n;
    }

    uint32_t irq_mask = kInitialMask;
    std::vector<uint32_t> mask_log;
    std::vector<Run> runs;
    int callbacks = 0;
    int vblank_calls = 0;
    std::function<uint32_t(int)> vblank_fn;
};

TEST_F(GameGpuQueue, IssueRunsAtOnceOrQueues) {
    struct Case {
        const char* what;
        uint8_t mode;
        uint32_t pending;  // requests of the test executor already queued
        bool busy, callback, at_once;
        uint32_t result;
        size_t runs;  // executor runs during the issue
    } cases[] = {
        {"queue mode 0 runs at once whatever waits", 0, 3, true, true, true, 0, 1},
        {"an idle GPU with an empty queue runs at once", 1, 0, false, false, true, 0, 1},
        {"a callback queues even on an idle GPU; the kick runs it", 1, 0, false, true, false, 0, 1},
        {"a busy GPU DMA channel queues; the kick does nothing", 1, 0, true, false, false, 1, 0},
        {"pending requests queue; the kick runs them all", 1, 2, false, false, false, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set_byte(kQueueMode, c.mode);
        preset_requests(c.pending);
        set_word(kCallbackWord, c.callback ? kCallback : 0);
        set_word(kPendingFlag, 0);
        if (c.busy) start_nop_dma(64);
        for (uint32_t i = 0; i < 16; ++i) set_word(kParam + 4 * i, 0xC0DE0000u + i);
        runs.clear();
        mask_log.clear();
        callback_sets.clear();
        callbacks = 0;

        EXPECT_EQ(issue(kExec, kParam, 8, 0xA5A5u), c.result);
        ASSERT_EQ(runs.size(), c.runs);
        const Run* ours = runs.empty() ? nullptr : &runs.back();
        if (c.at_once) {
            EXPECT_EQ(ours->a0, kParam) << "the caller's block, never a copy";
            EXPECT_EQ(ours->a1, 0xA5A5u);
            EXPECT_EQ(ours->mask, 0u) << "interrupts held off";
            EXPECT_EQ(word(kLast), kExec);
            EXPECT_EQ(word(kLast + 4), kParam);
            EXPECT_EQ(word(kLast + 8), 0xA5A5u);
            EXPECT_EQ(word(kWrite), c.pending) << "nothing queued";
            EXPECT_TRUE(callback_sets.empty());
            EXPECT_EQ(mask_log, (std::vector<uint32_t>{0, kInitialMask}));
            EXPECT_EQ(word(kPendingFlag), 1u);
        } else {
            ASSERT_FALSE(callback_sets.empty());
            EXPECT_EQ(callback_sets.front(), (std::pair<uint32_t, uint32_t>{2, kExecutor}));
            EXPECT_EQ(word(kWrite), c.pending + 1);
            EXPECT_EQ(word(record(c.pending)), kExec);
            EXPECT_EQ(word(record(c.pending) + 4), record(c.pending) + 12) << "the copy";
            EXPECT_EQ(word(record(c.pending) + 8), 0xA5A5u);
            if (ours) {
                EXPECT_EQ(ours->a0, record(c.pending) + 12);
                EXPECT_EQ(ours->words[0], 0xC0DE0000u);
                EXPECT_EQ(ours->words[1], 0xC0DE0001u);
                EXPECT_EQ(ours->mask, 0u);
            }
            EXPECT_EQ(mask_log.front(), 0u);
            EXPECT_EQ(mask_log.back(), kInitialMask);
            EXPECT_EQ(callbacks, c.callback ? 1 : 0) << "delivered once everything drained";
            EXPECT_EQ(word(kPendingFlag), c.callback ? 0u : 1u);
        }
        if (c.busy) finish_gpu_dma();
    }
}

TEST_F(GameGpuQueue, CallbackRunsOnceAfterTheDrain) {
    // An upload that starts a DMA block: the callback waits for its end.
    set_word(kCallbackWord, kCallback);
    set_text(kParam, {0, 300, 32, 32});
    EXPECT_EQ(issue(kUploadExec, kParam, 8, 0x80150000u), 0u);
    EXPECT_TRUE(gpu_dma_busy());
    EXPECT_EQ(callbacks, 0);
    EXPECT_EQ(word(kPendingFlag), 1u);
    EXPECT_EQ(callback_sets, (std::vector<std::pair<uint32_t, uint32_t>>{{2, kExecutor}}))
        << "with a callback the completion handler stays";

    finish_gpu_dma();
    EXPECT_EQ(call_routine(kExecutor), 0u);
    EXPECT_EQ(callbacks, 1);
    EXPECT_EQ(word(kPendingFlag), 0u);
    EXPECT_EQ(call_routine(kExecutor), 0u);
    EXPECT_EQ(callbacks, 1) << "once per burst";
}

TEST_F(GameGpuQueue, ThreeQueuedTransfersStartOnePerCompletion) {
    // Uploads of 32 x 32 pixels: 32 blocks each, longer than an executor
    // run.
    start_nop_dma(64);
    constexpr uint32_t kSource = 0x80150000u;
    for (uint32_t i = 0; i < 3; ++i) {
        for (uint32_t k = 0; k < 1024; ++k)
            set_half(kSource + 0x800 * i + 2 * k, static_cast<uint16_t>(0x1000 * i + k + 1));
        set_text(kParam, {static_cast<int>(100 + 32 * i), 400, 32, 32});
        EXPECT_EQ(issue(kUploadExec, kParam, 8, kSource + 0x800 * i), i + 1);
    }
    EXPECT_EQ(callback_sets, (std::vector<std::pair<uint32_t, uint32_t>>(3, {2, kExecutor})));
    EXPECT_EQ(count_stores(kGp0Port, 0xA0000000u), 0u);

    // Each end of a transfer runs the executor as the completion handler
    // would: it starts exactly the next upload.
    for (uint32_t k = 1; k <= 3; ++k) {
        finish_gpu_dma();
        EXPECT_EQ(call_routine(kExecutor), 3 - k);
        EXPECT_EQ(count_stores(kGp0Port, 0xA0000000u), k);
        EXPECT_TRUE(gpu_dma_busy()) << k;
        EXPECT_EQ(callback_sets.size(), k == 3 ? 4u : 3u) << "removed just before the last one runs";
    }
    EXPECT_EQ(callback_sets.back(), (std::pair<uint32_t, uint32_t>{2, 0}));
    finish_gpu_dma();
    EXPECT_EQ(call_routine(kExecutor), 0u);
    for (uint32_t i = 0; i < 3; ++i)
        for (uint32_t k = 0; k < 1024; ++k)
            ASSERT_EQ(vram[(400 + k / 32) * 1024 + 100 + 32 * i + k % 32], static_cast<uint16_t>(0x1000 * i + k + 1))
                << i << " " << k;
}

TEST_F(GameGpuQueue, ParameterIsCopiedByItsSize) {
    struct Case {
        uint32_t size, copied_words;
    } cases[] = {{0, 0}, {6, 1}, {8, 2}, {64, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        start_nop_dma(64);
        for (uint32_t i = 0; i < 16; ++i) {
            set_word(kParam + 4 * i, 0x11110000u + i);
            set_word(record(0) + 12 + 4 * i, 0);
        }
        set_indices(0, 0);
        runs.clear();
        EXPECT_EQ(issue(kExec, kParam, c.size, 7), 1u);
        // The caller reuses its block at once.
        for (uint32_t i = 0; i < 16; ++i) set_word(kParam + 4 * i, 0x22220000u + i);
        finish_gpu_dma();
        EXPECT_EQ(call_routine(kExecutor), 0u);
        ASSERT_EQ(runs.size(), 1u);
        if (c.size == 0) {
            EXPECT_EQ(runs[0].a0, kParam);
            EXPECT_EQ(runs[0].words[0], 0x22220000u) << "the caller's block as it is now";
        } else {
            EXPECT_EQ(runs[0].a0, record(0) + 12);
            for (uint32_t i = 0; i < 16; ++i)
                EXPECT_EQ(runs[0].words[i], i < c.copied_words ? 0x11110000u + i : 0u) << i;
        }
    }

    // Without a copy by the other entry: the record holds the address itself.
    start_nop_dma(64);
    set_indices(0, 0);
    EXPECT_EQ(call_routine(kIssueInPlace, kExec, kParam, 0x77), 1u);
    EXPECT_EQ(word(record(0) + 4), kParam);
    EXPECT_EQ(word(record(0) + 8), 0x77u);
    finish_gpu_dma();
}

TEST_F(GameGpuQueue, FullQueueExpiresThroughTheGuard) {
    preset_requests(63);
    for (uint32_t i = 0; i < 24; ++i) set_word(record(63) + 4 * i, 0x5A5A5A5Au);
    set_word(kLast, 0x1111u);
    set_word(kLast + 4, 0x2222u);
    set_word(kLast + 8, 0x3333u);
    start_nop_dma(0x400);
    const uint32_t dpcr = io_word(kDmaDpcr);
    // The poll counter set near its limit once the guard has started: the
    // third check finds it past 0xF0000.
    vblank_fn = [this](int call) {
        if (call == 2) set_word(kPolls, 0xEFFFFu);
        return 1000u;
    };
    g_io.clear();
    mask_log.clear();

    EXPECT_EQ(issue(kExec, kParam, 8, 0), 0xFFFFFFFFu);
    EXPECT_EQ(vblank_calls, 4) << "the start and three checks";
    EXPECT_TRUE(runs.empty()) << "the executor found the channel busy";
    EXPECT_EQ(word(kWrite), 0u);
    EXPECT_EQ(word(kRead), 0u);
    for (uint32_t i = 0; i < 24; ++i) ASSERT_EQ(word(record(63) + 4 * i), 0x5A5A5A5Au) << "not queued";

    ASSERT_EQ(kernel_prints.size(), 2u);
    EXPECT_EQ(kernel_prints[0].format, 0x80010FC8u);
    EXPECT_EQ(kernel_prints[0].args[0], 63u);
    EXPECT_EQ(kernel_prints[0].args[1] & 0x14000000u, 0x14000000u) << "the status word";
    EXPECT_EQ(kernel_prints[0].args[2], 0x01000201u) << "the channel-control word";
    EXPECT_EQ(kernel_prints[0].args[3], io_word(kGpuDmaMadr)) << "the base address";
    EXPECT_EQ(kernel_prints[1].format, 0x80010FFCu);
    EXPECT_EQ(kernel_prints[1].args, (std::vector<uint32_t>{0x1111u, 0x2222u, 0x3333u, kernel_prints[1].args[3]}));

    std::vector<std::pair<uint32_t, uint32_t>> reset;
    for (const auto& e : g_io)
        if (e.first == kGpuDmaChcr || e.first == kDmaDpcr || e.first == kGp1Port) reset.push_back(e);
    EXPECT_EQ(reset, (std::vector<std::pair<uint32_t, uint32_t>>{
                         {kGpuDmaChcr, 0x401u}, {kDmaDpcr, dpcr | 0x800u}, {kGp1Port, 0x02000000u},
                         {kGp1Port, 0x01000000u}}));
    EXPECT_FALSE(gpu_dma_busy());
    EXPECT_EQ(mask_log, (std::vector<uint32_t>{0, kInitialMask})) << "only the expiry's reset masks";
}

TEST_F(GameGpuQueue, ExecutorOnABusyChannelDoesNothing) {
    preset_requests(2);
    set_word(kPendingFlag, 1);
    set_word(kCallbackWord, kCallback);
    set_word(kLast, 0xAAAAu);
    start_nop_dma(64);
    EXPECT_EQ(call_routine(kExecutor), 1u);
    EXPECT_EQ(word(kWrite), 2u);
    EXPECT_EQ(word(kRead), 0u);
    EXPECT_EQ(word(kPendingFlag), 1u);
    EXPECT_EQ(word(kLast), 0xAAAAu);
    EXPECT_TRUE(mask_log.empty());
    EXPECT_TRUE(runs.empty());
    EXPECT_EQ(callbacks, 0);
    finish_gpu_dma();

    // Idle and empty, a request issued since: the callback once.
    set_indices(0, 0);
    EXPECT_EQ(call_routine(kExecutor), 0u);
    EXPECT_EQ(callbacks, 1);
    EXPECT_EQ(word(kPendingFlag), 0u);
    EXPECT_EQ(call_routine(kExecutor), 0u);
    EXPECT_EQ(callbacks, 1);
}

TEST_F(GameGpuQueue, DrawingSyncWaitsOrAnswers) {
    struct Case {
        const char* what;
        uint32_t mode, pending;
        bool busy, never_ready;
        uint32_t vblank_start;
        uint32_t result;
        int checks;  // guard checks made (-1: not counted)
    } cases[] = {
        {"query: 5 pending on an idle GPU, drained by one run, still 5", 1, 5, false, false, 0, 5, 0},
        {"query: nothing pending, DMA busy", 1, 0, true, false, 0, 1, 0},
        {"query: nothing pending, idle", 1, 0, false, false, 0, 0, 0},
        {"wait: requests drain, then the GPU is idle", 0, 3, false, false, 0, 0, -1},
        {"wait: a transfer still running is waited for", 0, 0, true, false, 0, 0, -1},
        {"wait: a GPU never ready expires after 240 vertical blanks", 0, 0, false, true, 50, 0xFFFFFFFFu, 241},
        {"wait: a deadline past the largest count expires at once", 0, 0, false, true, 0x7FFFFF50u, 0xFFFFFFFFu,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        preset_requests(c.pending);
        if (c.busy) start_nop_dma(64);
        set_word(kGp1Sink, 0);  // a status word that never shows the GPU ready
        set_word(0x8009663Cu, c.never_ready ? kGp1Sink : kGp1Port);
        vblank_calls = 0;
        const uint32_t start = c.vblank_start;
        vblank_fn = [start](int call) { return start + static_cast<uint32_t>(call - 1); };
        runs.clear();
        kernel_prints.clear();

        EXPECT_EQ(call_routine(kSync, c.mode), c.result);
        EXPECT_EQ(runs.size(), c.pending);
        EXPECT_EQ(word(kRead), word(kWrite));
        if (c.checks >= 0) {
            EXPECT_EQ(vblank_calls - (c.mode == 0 ? 1 : 0), c.checks);
        }
        if (c.mode == 0 && c.result == 0) {
            EXPECT_FALSE(gpu_dma_busy());
        }
        if (c.result == 0xFFFFFFFFu) {
            EXPECT_EQ(word(kDeadline), start + 240);
            EXPECT_EQ(word(kWrite), 0u);
            EXPECT_EQ(kernel_prints.size(), 2u);
        }
        set_word(0x8009663Cu, kGp1Port);
        if (gpu_dma_busy()) finish_gpu_dma();
    }
}

// ---- GPU reset and type --------------------------------------------------------

TEST_F(GameGpuQueue, ResetModes) {
    struct Case {
        uint32_t mode, result;
        std::vector<uint32_t> gp1;
        bool stops_dma, clears;
    } cases[] = {
        {0, 3, {0x00000000u, 0x10000007u}, true, true},
        {8, 4, {0x00000000u, 0x10000007u, 0x09000001u}, true, true},
        {1, 0, {0x02000000u, 0x01000000u}, true, false},
        {3, 0, {}, false, false},
    };
    set_word(0x8009663Cu, kGp1Relay);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        for (uint32_t i = 0; i < 256; ++i) set_byte(kShadow + i, 0xAB);
        for (uint32_t i = 0; i < 6144; ++i) set_byte(kRecords + i, 0xCD);
        set_byte(kShadow + 256, 0x77);
        set_byte(kRecords + 6144, 0x77);
        set_indices(5, 9);
        const uint32_t dpcr = io_word(kDmaDpcr);
        clear_logs();
        mask_log.clear();

        EXPECT_EQ(call_routine(kGpuReset, c.mode), c.result);
        EXPECT_EQ(g_gp1, c.gp1);
        EXPECT_EQ(stores_to(kGpuDmaChcr), c.stops_dma ? std::vector<uint32_t>{0x401u} : std::vector<uint32_t>{});
        EXPECT_EQ(stores_to(kDmaDpcr), c.stops_dma ? std::vector<uint32_t>{dpcr | 0x800u} : std::vector<uint32_t>{});
        if (!c.stops_dma) {
            EXPECT_TRUE(g_io.empty()) << "no register written";
        }
        EXPECT_EQ(word(kWrite), 0u);
        EXPECT_EQ(word(kRead), 0u);
        EXPECT_EQ(mask_log, (std::vector<uint32_t>{0, kInitialMask}));
        size_t zeros = 0;
        for (uint32_t i = 0; i < 256; ++i) zeros += byte(kShadow + i) == 0;
        for (uint32_t i = 0; i < 6144; ++i) zeros += byte(kRecords + i) == 0;
        EXPECT_EQ(zeros, c.clears ? 6400u : 0u);
        EXPECT_EQ(byte(kShadow + 256), 0x77u);
        EXPECT_EQ(byte(kRecords + 6144), 0x77u);
    }
}

TEST_F(GameGpuQueue, TypeDetectionByTheProbe) {
    // Stand-in ports: the information query answers the data word; the
    // probe reads status bit 12 from the status word.
    set_word(0x80096638u, kGp0Stand);
    set_word(0x8009663Cu, kGp1Sink);
    struct Case {
        uint32_t answer, status, mode, type;
        std::vector<uint32_t> control;  // GP1 words
        bool probed;
    } cases[] = {
        {0xFF000002u, 0, 0, 3, {0x10000007u}, false},  // only the low 24 bits of the answer count
        {2, 0x1000u, 8, 4, {0x10000007u, 0x09000001u}, false},
        {0x1234u, 0x2FFFu, 8, 0, {0x10000007u}, true},  // bit 12 not set: type 0 whatever the mode
        {0x1234u, 0x1000u, 0, 1, {0x10000007u}, true},
        {0x1234u, 0x3000u, 8, 2, {0x10000007u, 0x20000504u}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        set_word(kGp0Stand, c.answer);
        set_word(kGp1Sink, c.status);
        clear_logs();
        EXPECT_EQ(call_routine(kDetect, c.mode), c.type);
        EXPECT_EQ(g_gp1, c.control);
        // The probe: a drawing-mode word that keeps the status word's low 14
        // bits and sets bit 12, to the data port.
        EXPECT_EQ(stores_to(kGp0Stand),
                  c.probed ? std::vector<uint32_t>{0xE1001000u | (c.status & 0x3FFFu)} : std::vector<uint32_t>{});
    }
}

TEST_F(GameGpuQueue, ByteFill) {
    for (uint32_t i = 0; i < 8; ++i) set_byte(kParam + i, 0x11);
    call_routine(kFillBytes, kParam, 0x1FF, 0);
    EXPECT_EQ(byte(kParam), 0x11u) << "a count of 0 writes nothing";
    EXPECT_EQ(call_routine(kFillBytes, kParam + 1, 0x1FF, 5), 0xFFFFFFFFu);
    const uint8_t want[8] = {0x11, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x11, 0x11};
    for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(byte(kParam + i), want[i]) << i;
}

// ---- VRAM transfers -----------------------------------------------------------

TEST_F(GameGpuQueue, TransfersSplitIntoCpuWordsAndDmaBlocks) {
    constexpr uint32_t kSource = 0x80150000u;
    for (uint32_t k = 0; k < 2048; ++k) set_half(kSource + 2 * k, static_cast<uint16_t>(0x4000u + k));
    struct Case {
        std::vector<int> rect;
        uint32_t result;
        int stored_w, stored_h;
        uint32_t cpu_words, blocks;
    } cases[] = {
        {{0, 300, 1, 1}, 0, 1, 1, 1, 0},
        {{16, 300, 16, 2}, 0, 16, 2, 0, 1},
        {{40, 300, 17, 2}, 0, 17, 2, 1, 1},
        {{0, 310, 2000, 1}, 0, 1024, 1, 0, 32},   // width clamped to the limit itself
        {{0, 320, 3, 3}, 0, 3, 3, 5, 0},          // an odd pixel count rounds up
        {{0, 300, 4, -3}, 0xFFFFFFFFu, 4, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rect[2]);
        set_text(kParam, c.rect);
        clear_logs();
        EXPECT_EQ(call_routine(kUploadExec, kParam, kSource), c.result);
        EXPECT_EQ(static_cast<int16_t>(half(kParam + 4)), c.stored_w);
        EXPECT_EQ(static_cast<int16_t>(half(kParam + 6)), c.stored_h);
        if (c.result != 0) {
            EXPECT_TRUE(g_io.empty()) << "nothing sent";
            continue;
        }
        std::vector<uint32_t> gp0 = {0x01000000u, 0xA0000000u, word(kParam), word(kParam + 4)};
        for (uint32_t i = 0; i < c.cpu_words; ++i) gp0.push_back(word(kSource + 4 * i));
        EXPECT_EQ(stores_to(kGp0Port), gp0);
        if (c.blocks == 0) {
            EXPECT_EQ(g_gp1, (std::vector<uint32_t>{0x04000000u}));
            EXPECT_TRUE(stores_to(kGpuDmaChcr).empty()) << "by the CPU only";
        } else {
            EXPECT_EQ(g_gp1, (std::vector<uint32_t>{0x04000000u, 0x04000002u}));
            EXPECT_EQ(stores_to(kGpuDmaMadr), (std::vector<uint32_t>{kSource + 4 * c.cpu_words}));
            EXPECT_EQ(stores_to(kGpuDmaBcr), (std::vector<uint32_t>{c.blocks << 16 | 0x10u}));
            EXPECT_EQ(stores_to(kGpuDmaChcr), (std::vector<uint32_t>{0x01000201u}));
            finish_gpu_dma();
        }
        const int w = c.stored_w, h = c.stored_h, x = c.rect[0], y = c.rect[1];
        for (int k = 0; k < w * h; ++k) ASSERT_EQ(vram[(y + k / w) * 1024 + x + k % w], static_cast<uint16_t>(0x4000 + k)) << k;
    }

    // The read-back of the 17 x 2 block: one word by the CPU, one block by
    // DMA into the destination + 4.
    constexpr uint32_t kBack = 0x80160000u;
    set_text(kParam, {40, 300, 17, 2});
    clear_logs();
    EXPECT_EQ(call_routine(kDownloadExec, kParam, kBack), 0u);
    EXPECT_EQ(g_gp1, (std::vector<uint32_t>{0x04000000u, 0x04000003u}));
    EXPECT_EQ(stores_to(kGp0Port), (std::vector<uint32_t>{0x01000000u, 0xC0000000u, word(kParam), word(kParam + 4)}));
    EXPECT_EQ(stores_to(kGpuDmaMadr), (std::vector<uint32_t>{kBack + 4}));
    EXPECT_EQ(stores_to(kGpuDmaChcr), (std::vector<uint32_t>{0x01000200u}));
    finish_gpu_dma();
    for (uint32_t k = 0; k < 34; ++k) ASSERT_EQ(half(kBack + 2 * k), static_cast<uint16_t>(0x4000u + k)) << k;
}

// ---- VRAM fill -------------------------------------------------------------------

TEST_F(GameGpuQueue, FillTakesTheGpuFillOnlyWhenAlignedTo64) {
    // A drawing area and offset of the test's own, which the general path
    // must leave as it found them.
    for (uint32_t w : {0xE3000000u | 10u | 20u << 10, 0xE4000000u | 300u | 200u << 10,
                       0xE5000000u | 5u | (static_cast<uint32_t>(-3) & 0x7FFu) << 11})
        psx_write_word(kGp0Port, w);
    // The fields of an answer (the GPU leaves earlier bits above them).
    auto gpu_info = [](uint32_t index) {
        psx_write_word(kGp1Port, 0x10000000u | index);
        return psx_read_word(kGp0Port) & (index == 5 ? 0x3FFFFFu : 0xFFFFFu);
    };
    const uint32_t area_tl = gpu_info(3), area_br = gpu_info(4), offset = gpu_info(5);

    struct Case {
        std::vector<int> rect;
        uint32_t colour;
        bool aligned;
        int stored_w, stored_h;
    } cases[] = {
        {{64, 40, 128, 8}, 0x00F80010u, true, 128, 8},
        {{64, 60, 100, 8}, 0xFF0010F8u, false, 100, 8},   // only the colour's low 24 bits
        {{0, 80, 0, 8}, 0x00FFFFFFu, true, 0, 8},          // a zero width is aligned
        {{16, 100, 5000, -3}, 0x00101010u, false, 1023, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rect[0] * 1000 + c.rect[2]);
        set_text(kParam, c.rect);
        for (uint32_t i = 0; i < 12; ++i) set_word(kFillBuffer + 4 * i, 0xDDDDDDDDu);
        clear_logs();
        EXPECT_EQ(call_routine(kFillExec, kParam, c.colour), 0u);
        EXPECT_EQ(static_cast<int16_t>(half(kParam + 4)), c.stored_w);
        EXPECT_EQ(static_cast<int16_t>(half(kParam + 6)), c.stored_h);
        const uint32_t rect0 = word(kParam), rect1 = word(kParam + 4), rgb = c.colour & 0xFFFFFFu;
        std::vector<uint32_t> buffer;
        for (uint32_t i = 0; i < 12; ++i) buffer.push_back(word(kFillBuffer + 4 * i));
        if (c.aligned) {
            EXPECT_EQ(buffer, (std::vector<uint32_t>{0x04FFFFFFu, 0xE6000000u, 0x02000000u | rgb, rect0, rect1,
                                                     0xDDDDDDDDu, 0xDDDDDDDDu, 0xDDDDDDDDu, 0xDDDDDDDDu,
                                                     0xDDDDDDDDu, 0xDDDDDDDDu, 0xDDDDDDDDu}));
            EXPECT_EQ(g_gp1, (std::vector<uint32_t>{0x04000002u})) << "no information query";
        } else {
            // The restoring words carry the answers' 24 bits.
            buffer[9] &= 0xFF0FFFFFu;
            buffer[10] &= 0xFF0FFFFFu;
            buffer[11] &= 0xFF3FFFFFu;
            EXPECT_EQ(buffer, (std::vector<uint32_t>{0x0709DF88u, 0xE3000000u, 0xE4FFFFFFu, 0xE5000000u,
                                                     0xE6000000u, 0x60000000u | rgb, rect0, rect1, 0x03FFFFFFu,
                                                     0xE3000000u | area_tl, 0xE4000000u | area_br,
                                                     0xE5000000u | offset}));
            EXPECT_EQ(g_gp1, (std::vector<uint32_t>{0x10000003u, 0x10000004u, 0x10000005u, 0x04000002u}));
        }
        EXPECT_EQ(stores_to(kGpuDmaMadr), (std::vector<uint32_t>{kFillBuffer}));
        EXPECT_EQ(stores_to(kGpuDmaChcr), (std::vector<uint32_t>{0x01000401u}));
        EXPECT_EQ(gpu_info(3), area_tl);
        EXPECT_EQ(gpu_info(4), area_br);
        EXPECT_EQ(gpu_info(5), offset);
        const uint16_t c15 = static_cast<uint16_t>((rgb & 0xFF) >> 3 | ((rgb >> 11) & 31) << 5 | ((rgb >> 19) & 31) << 10);
        for (int j = 0; j < c.stored_h; ++j)
            for (int i = 0; i < c.stored_w; ++i)
                ASSERT_EQ(vram[(c.rect[1] + j) * 1024 + c.rect[0] + i], c15) << i << "," << j;
    }
}

// ---- Ordering-table clear ------------------------------------------------------

TEST_F(GameGpuQueue, OrderingTableClearByChannelSix) {
    constexpr uint32_t kTable = 0x80170000u;
    for (uint32_t n : {1u, 5u, 300u}) {
        SCOPED_TRACE(n);
        for (uint32_t i = 0; i <= n; ++i) set_word(kTable + 4 * i, 0x5555AAAAu);
        clear_logs();
        set_word(kPolls, 0x1234u);
        EXPECT_EQ(call_routine(kOtClear, kTable, n), n);
        EXPECT_EQ(word(kTable), 0x00FFFFFFu);
        for (uint32_t i = 1; i < n; ++i) ASSERT_EQ(word(kTable + 4 * i), (kTable + 4 * (i - 1)) & 0xFFFFFFu) << i;
        EXPECT_EQ(word(kTable + 4 * n), 0x5555AAAAu);
        EXPECT_EQ(stores_to(0x1F8010E8u), (std::vector<uint32_t>{0u, 0x11000002u}));
        EXPECT_EQ(stores_to(kOtcDmaMadr), (std::vector<uint32_t>{kTable + 4 * (n - 1)}));
        EXPECT_EQ(stores_to(kOtcDmaBcr), (std::vector<uint32_t>{n}));
        EXPECT_NE(io_word(kDmaDpcr) & 0x08000000u, 0u);
        EXPECT_EQ(word(kPolls), 0u) << "finished when first polled: the guard started, never checked";
    }

    // A channel that never finishes (its control word in RAM): -1 once the
    // guard expires.
    constexpr uint32_t kStuck = 0x801E3030u;
    set_word(0x80096654u, kStuck);
    vblank_calls = 0;
    vblank_fn = [](int call) { return static_cast<uint32_t>(call) * 100u; };
    EXPECT_EQ(call_routine(kOtClear, kTable, 4), 0xFFFFFFFFu);
    EXPECT_EQ(word(kStuck), 0x11000002u);
    EXPECT_EQ(vblank_calls, 4) << "expired at the third check, 300 blanks after the start";
    EXPECT_EQ(kernel_prints.size(), 2u);
}

}  // namespace
}  // namespace Tamarind::test
