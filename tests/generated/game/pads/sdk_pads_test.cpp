// The controller driver on the native kernel over the machine's serial port
// and pads: set-up and start as the game makes them, the element walked by
// the kernel's priority-1 chain at real vertical blanks, single pads, an
// empty port and a multi-tap read into the receive buffers, the check and
// handler's flags, and a scripted port double for time-outs, a wrong
// acknowledgement byte and an acknowledge that comes before its byte.
#include "generated/game/game_machine.h"
#include "generated/fixture_contract.h"

#include <algorithm>
#include <deque>

#include "runtime/core/bus_hooks.h"
#include "runtime/core/machine_tables.h"
#include "runtime/sio/sio.h"
#include "runtime/sio/sio_pads.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kSioPtr = 0x8009DCB0u, kIStatPtr = 0x8009DCB4u;
constexpr uint32_t kBannerArg = 0x8009DC88u, kBannerFormat = 0x8009DCB8u;
constexpr uint32_t kPortSelect = 0x8009DDE8u, kElement = 0x8009DDF0u;
constexpr uint32_t kReadEnable = 0x8009DE00u, kResetWord = 0x8009DE08u, kKernelRead = 0x8009DE0Cu;
constexpr uint32_t kAckFlag = 0x8009DE30u;
constexpr uint32_t kBuf0 = 0x800DCEACu, kBuf1 = 0x800DCECEu;

constexpr uint32_t kAckSet = 0x80076998u, kPortReset = 0x800769B0u, kWait = 0x80076A24u;
constexpr uint32_t kPortRead = 0x80076A60u, kHandler = 0x800778C4u, kCheck = 0x80077938u;
constexpr uint32_t kCheckTail = 0x80077974u;
constexpr uint32_t kInit = 0x80077B5Cu, kStart = 0x80077B7Cu, kStop = 0x80077B9Cu;
constexpr uint32_t kPadRead = 0x80077BC8u, kTimerAck = 0x80068DE4u, kPrintf = 0x80058E6Cu;
constexpr uint32_t kIStat = 0x1F801070u, kIMask = 0x1F801074u;
constexpr uint32_t kSioBase = 0x1F801040u;

class PadDriver : public GameMachine {
protected:
    void SetUp() override {
        GameMachine::SetUp();
        idle_pc = 0x801F8000u;
        set_word(kSioPtr, kSioBase);
        set_word(kIStatPtr, kIStat);
        set_word(kBannerArg, 0x00ABCDEFu);
        stub(kPrintf, [this](CPUState& c) { prints.push_back({c.gpr[PSX_REG_A0], {c.gpr[PSX_REG_A1]}}); });
        stub(kTimerAck, [this](CPUState& c) { timer_acks.push_back({c.gpr[PSX_REG_A0], c.gpr[PSX_REG_A1]}); });
        sio_set_multitap(0);
        for (int s = 0; s < SIO_PAD_SLOTS; ++s) {
            sio_set_pad_connected(s, 0);
            sio_set_pad_state_slot(s, 0xFFFF);
        }
    }
    void TearDown() override {
        psx_bus_set_trace_hooks(nullptr);
        s_self = nullptr;
        sio_set_multitap(0);
        for (int s = 0; s < SIO_PAD_SLOTS; ++s) sio_set_pad_connected(s, 0);
        psx_bus_set_io_ranges(nullptr, 0);
        GameMachine::TearDown();
    }

    std::vector<uint8_t> bytes(uint32_t a, uint32_t n) const {
        return std::vector<uint8_t>(ram + off(a), ram + off(a) + n);
    }
    // How often the driver's element is on the kernel's priority-1 chain.
    int linked() const {
        int n = 0, steps = 0;
        for (uint32_t e = word(word(PSX_NK_PRIORITY_TABLE_WORD) + 8); e != 0 && steps < 64; e = word(e), ++steps)
            n += (e & 0x1FFFFFFFu) == (kElement & 0x1FFFFFFFu);
        return n;
    }
    // The game's set-up: init with the two buffers, then start; the
    // handler acknowledges the blank itself (no interrupt manager here).
    void init_and_start() {
        for (uint32_t i = 0; i < 0x44; ++i) set_byte(kBuf0 + i, 0xEE);
        ASSERT_EQ(call_routine(kInit, kBuf0, 0x22, kBuf1, 0x22), 1u);
        ASSERT_EQ(call_routine(kStart), 1u);
        ASSERT_EQ(ctx.cop0[PSX_COP0_SR] & 1u, 1u);
    }
    void acknowledge_blanks() { call_routine(kAckSet, 1); }
    // Guest time with real blanks until done() holds.
    bool blanks_until(const std::function<bool()>& done, int frames) {
        return idle_until(done, 700'000ull * frames, 0);
    }

    // Serial-port writes (offset from the base, value) and I_STAT reads,
    // logged through the bus trace hooks.
    struct Write {
        uint32_t offset, value;
        bool operator==(const Write&) const = default;
    };
    void log_port() {
        s_self = this;
        static const PsxBusTraceHooks hooks = {log_read, log_write, nullptr};
        psx_bus_set_trace_hooks(&hooks);
    }
    std::vector<uint32_t> writes_to(uint32_t offset) const {
        std::vector<uint32_t> out;
        for (const Write& w : port_writes)
            if (w.offset == offset) out.push_back(w.value);
        return out;
    }

    // A scripted port in place of the machine's: each transmitted byte
    // takes the next answer, which comes with an acknowledge or not; an
    // early answer raises the acknowledge interrupt status reads before the
    // received byte shows.
    struct Answer {
        uint8_t rx;
        bool ack = true;
        int late = 0;  // status reads before the byte shows
    };
    void script_port(std::vector<Answer> answers) {
        s_self = this;
        script = std::deque<Answer>(answers.begin(), answers.end());
        std::vector<PsxIoRange> ranges;
        for (uint32_t a = PSX_IO_PAGE; a < PSX_IO_PAGE + PSX_IO_PAGE_SIZE; a += 4) {
            const PsxIoRange* r = psx_bus_io_range_at(a);
            if (!r || (!ranges.empty() && ranges.back().base == r->base)) continue;
            ranges.push_back(*r);
            if (r->base <= kSioBase && kSioBase < r->base + r->size) {
                if (r->read != scripted_read) s_next_read = r->read;
                if (r->write != scripted_write) s_next_write = r->write;
                ranges.back().read = scripted_read;
                ranges.back().write = scripted_write;
            }
        }
        ASSERT_EQ(psx_bus_set_io_ranges(ranges.data(), static_cast<uint32_t>(ranges.size())), 1);
    }
    std::deque<Answer> script;
    int sent = 0;

    std::vector<Print> prints;
    std::vector<std::pair<uint32_t, uint32_t>> timer_acks;
    std::vector<Write> port_writes;
    int istat_reads = 0;

    // Each port read as its exit deselects the port: the port, its receive
    // buffer and whether a received byte was left unread for the next read.
    struct Read {
        uint32_t port;
        std::vector<uint8_t> buffer;
        bool unread_byte;
    };
    std::vector<Read> reads;
    bool record_reads = false;

private:
    static inline PadDriver* s_self = nullptr;
    static inline int (*s_next_read)(uint32_t, unsigned, uint32_t*) = nullptr;
    static inline int (*s_next_write)(uint32_t, uint32_t, unsigned) = nullptr;
    static inline bool s_rx_waiting = false;
    static inline uint8_t s_rx = 0;
    static inline int s_late = 0;
    static inline bool s_ack_due = false;
    // The device's acknowledge pulse: interrupt 7.
    static void acknowledge() {
        if (s_ack_due) psx_irq_raise(7, 0);
        s_ack_due = false;
    }

    static void log_read(uint32_t address, uint32_t, int) {
        if (s_self && (address & 0x1FFFFFFFu) == kIStat) ++s_self->istat_reads;
    }
    static void log_write(uint32_t address, uint32_t value, int) {
        const uint32_t p = address & 0x1FFFFFFFu;
        if (s_self && p >= kSioBase && p < kSioBase + 0x10) s_self->port_writes.push_back({p - kSioBase, value});
        if (s_self && s_self->record_reads && p == kSioBase + 0xA && value == 0) {
            const uint32_t port = s_self->word(kPortSelect) ? 1 : 0;
            s_self->reads.push_back({port, s_self->bytes(port ? kBuf1 : kBuf0, 0x22), (sio_peek_stat() & 2u) != 0});
        }
    }
    static int scripted_read(uint32_t address, unsigned width, uint32_t* value) {
        const uint32_t p = address & 0x1FFFFFFFu;
        if (p == kSioBase + 4) {
            if (s_rx_waiting && s_late > 0) acknowledge();  // before the byte shows
            const bool shows = s_rx_waiting && (s_late == 0 || --s_late == 0);
            *value = 1u | (shows ? 2u : 0u);
            return 1;
        }
        if (p == kSioBase && width == 1) {
            *value = s_rx_waiting ? s_rx : 0xFFu;
            s_rx_waiting = false;
            acknowledge();
            return 1;
        }
        return s_next_read(address, width, value);
    }
    static int scripted_write(uint32_t address, uint32_t value, unsigned width) {
        const uint32_t p = address & 0x1FFFFFFFu;
        if (p == kSioBase && width == 1) {
            ++s_self->sent;
            Answer a{0xFF, false};
            if (!s_self->script.empty()) {
                a = s_self->script.front();
                s_self->script.pop_front();
            }
            s_rx = a.rx;
            s_rx_waiting = true;
            s_late = a.late;
            s_ack_due = a.ack;
            return 1;
        }
        if (p >= kSioBase && p < kSioBase + 0x10) return 1;
        return s_next_write(address, value, width);
    }
};

TEST_F(PadDriver, InitAndStartLeaveTheGameSequenceAndLinkTheElementOnce) {
    set_word(kReadEnable, 7);
    set_word(kResetWord, 9);
    set_word(kAckFlag, 5);
    psx_write_word(kIMask, 0x0004u);
    for (uint32_t i = 0; i < 0x44; ++i) set_byte(kBuf0 + i, 0xEE);
    const uint32_t sp = ctx.gpr[PSX_REG_SP];
    EXPECT_EQ(call_routine(kInit, kBuf0, 0x22, kBuf1, 0x22), 1u);
    // The arguments kept in the caller's argument area.
    EXPECT_EQ(word(sp - 0x18), kBuf0);
    EXPECT_EQ(word(sp - 0x18 + 0x0C), 0x22u);
    const std::pair<uint32_t, uint32_t> words[] = {
        {kElement, 0},           {kElement + 4, kHandler}, {kElement + 8, kCheck}, {kElement + 12, 0},
        {kReadEnable, 1},        {kKernelRead, 0},         {0x8009DE10u, kBuf0},  {0x8009DE14u, kBuf1},
        {0x8009DE18u, 0},        {0x8009DE1Cu, 0},         {0x8009DE20u, 0x22},   {0x8009DE24u, 0x22},
        {0x8009DE28u, 0},        {0x8009DE2Cu, 0}};
    for (auto [a, v] : words) EXPECT_EQ(word(a), v) << std::hex << a;
    EXPECT_EQ(bytes(kBuf0, 0x44), std::vector<uint8_t>(0x44, 0));
    ASSERT_EQ(prints.size(), 1u);
    EXPECT_EQ(prints[0].format, kBannerFormat);
    EXPECT_EQ(prints[0].args[0], 0x00ABCDEFu);  // the word, not its address
    EXPECT_EQ(linked(), 0);

    EXPECT_EQ(call_routine(kStart), 1u);
    EXPECT_EQ(linked(), 1);
    EXPECT_EQ(psx_read_word(kIMask) & 0xFFFFu, 0x0005u);
    EXPECT_EQ(word(kAckFlag), 0u);
    EXPECT_EQ(word(kResetWord), 0u);
    EXPECT_EQ(ctx.cop0[PSX_COP0_SR] & 1u, 1u);
    EXPECT_EQ(call_routine(kStart), 1u);
    EXPECT_EQ(linked(), 1);
    EXPECT_EQ(timer_acks, (std::vector<std::pair<uint32_t, uint32_t>>{{3, 0}, {3, 0}}));

    // Stop unlinks and gives the root counter's acknowledge back; the rest stays.
    call_routine(kStop);
    EXPECT_EQ(linked(), 0);
    EXPECT_EQ(timer_acks.back(), (std::pair<uint32_t, uint32_t>{3, 1}));
    EXPECT_EQ(psx_read_word(kIMask) & 1u, 1u);
    EXPECT_EQ(word(kReadEnable), 1u);
}

// The busy-wait counts an unsigned number down in the caller's first
// argument word; the port reset leaves the port deselected.
TEST_F(PadDriver, BusyWaitAndPortReset) {
    struct Case {
        uint32_t n, t6, t7;
    };
    for (const Case c : {Case{0, 0, 0xFFFFFFFFu}, Case{1, 0, 0xFFFFFFFFu}, Case{10, 0, 0xFFFFFFFFu}}) {
        ctx.gpr[24] = 0x1111u;
        call_routine(kWait, c.n);
        EXPECT_EQ(word(ctx.gpr[PSX_REG_SP]), 0xFFFFFFFFu) << c.n;
        EXPECT_EQ(ctx.gpr[PSX_REG_V0], 0u);
        if (c.n == 0) {
            EXPECT_EQ(ctx.gpr[14], 0u);
            EXPECT_EQ(ctx.gpr[15], 0xFFFFFFFFu);
            EXPECT_EQ(ctx.gpr[24], 0x1111u);
        } else {
            EXPECT_EQ(ctx.gpr[24], 0u) << c.n;
            EXPECT_EQ(ctx.gpr[PSX_REG_T9], 0xFFFFFFFFu) << c.n;
        }
    }
    set_word(kResetWord, 0x1234u);
    EXPECT_EQ(call_routine(kPortReset), 0u);
    EXPECT_EQ(word(kResetWord), 0u);
    EXPECT_EQ(sio_peek_ctrl(), 0u);
    EXPECT_EQ(ctx.gpr[PSX_REG_T0], 0x2002u);
    EXPECT_EQ(ctx.gpr[14], 10u);
    EXPECT_EQ(ctx.gpr[15], 9u);
    // The acknowledge flag: the previous value back, the word always written.
    set_word(kAckFlag, 3);
    EXPECT_EQ(call_routine(kAckSet, 3), 3u);
    EXPECT_EQ(call_routine(kAckSet, 0), 3u);
    EXPECT_EQ(word(kAckFlag), 0u);
}

// Real blanks walk the chain: a digital pad on port 0, nothing on port 1.
TEST_F(PadDriver, EveryBlankReadsAPadOnPort0AndNothingOnPort1) {
    sio_set_pad_connected(0, 1);
    sio_set_pad_state_slot(0, 0xBFFEu);
    init_and_start();
    acknowledge_blanks();
    const uint64_t raised = psx_irq_raise_count(0);
    ASSERT_TRUE(blanks_until([&] { return psx_irq_raise_count(0) >= raised + 3; }, 5));
    EXPECT_EQ(bytes(kBuf0, 4), (std::vector<uint8_t>{0x00, 0x41, 0xFE, 0xBF}));
    EXPECT_EQ(bytes(kBuf0 + 4, 0x1E), std::vector<uint8_t>(0x1E, 0));
    EXPECT_EQ(byte(kBuf1), 0xFFu);
    EXPECT_EQ(bytes(kBuf1 + 1, 0x21), std::vector<uint8_t>(0x21, 0));
    EXPECT_EQ(sio_peek_ctrl(), 0u);
    EXPECT_EQ(word(kPortSelect), 0x2000u);

    // The buttons follow the pad at the next blanks.
    sio_set_pad_state_slot(0, 0x7FFFu);
    ASSERT_TRUE(blanks_until([&] { return byte(kBuf0 + 3) == 0x7F; }, 3));
    EXPECT_EQ(byte(kBuf0 + 2), 0xFFu);
    EXPECT_EQ(byte(kBuf0), 0u);
}

// The check answers 1 only for an enabled, pending blank; the handler reads
// the ports while reading is on, makes the kernel's read and acknowledges
// as its flags say, in that order.
TEST_F(PadDriver, CheckAndHandlerFollowTheirFlags) {
    ctx.cop0[PSX_COP0_SR] &= ~1u;
    struct Case {
        uint32_t imask, istat, answer;
    };
    for (const Case c : {Case{0, 1, 0}, Case{1, 0, 0}, Case{1, 1, 1}, Case{0, 0, 0}}) {
        psx_write_word(kIStat, 0);
        psx_write_word(kIMask, c.imask);
        if (c.istat) psx_irq_raise(0, 0);
        EXPECT_EQ(call_routine(kCheck), c.answer) << c.imask << c.istat;
    }
    EXPECT_EQ(call_routine(kCheckTail), 1u);
    refuse_native(0x80077978u);
    EXPECT_EQ(call_routine(kCheckTail), 1u);
    EXPECT_EQ(refused_runs(), 1);

    std::vector<std::string> order;
    stub(kPortRead, [&](CPUState& c) {
        order.push_back("port " + std::to_string(c.gpr[PSX_REG_A0]));
        EXPECT_EQ(psx_read_word(kIStat) & 1u, 1u);
    });
    stub(kPadRead, [&](CPUState&) {
        order.push_back("kernel");
        EXPECT_EQ(psx_read_word(kIStat) & 1u, 1u);
    });
    struct Flags {
        uint32_t read, kernel, ack;
        std::vector<std::string> calls;
    };
    const std::vector<std::string> both = {"port 0", "port 1"};
    for (const Flags& f : {Flags{1, 1, 1, {"port 0", "port 1", "kernel"}}, Flags{1, 0, 0, both},
                           Flags{0, 1, 1, {}}, Flags{0, 0, 0, {}}}) {
        order.clear();
        set_word(kReadEnable, f.read);
        set_word(kKernelRead, f.kernel);
        set_word(kAckFlag, f.ack);
        psx_write_word(kIStat, 0);
        psx_irq_raise(0, 0);
        psx_irq_raise(3, 0);
        const uint32_t sp = ctx.gpr[PSX_REG_SP];
        EXPECT_EQ(call_routine(kHandler, 1), 0u);
        EXPECT_EQ(order, f.calls) << f.read << f.kernel << f.ack;
        EXPECT_EQ(psx_read_word(kIStat) & 9u, f.ack ? 8u : 9u);
        EXPECT_EQ(ctx.gpr[PSX_REG_SP], sp);
    }
}

// The port reader over a scripted port: a pad's identification and data,
// an empty port, a wrong acknowledgement byte, an acknowledge before its
// byte, and the transmit buffer's bytes; every call ends deselected at the
// normal rate.
TEST_F(PadDriver, PortReaderOverAScriptedPort) {
    ctx.cop0[PSX_COP0_SR] &= ~1u;  // no blanks taken: nobody here acknowledges them
    set_word(0x8009DE10u, kBuf0);
    set_word(0x8009DE14u, kBuf1);
    log_port();
    struct Case {
        const char* name;
        uint32_t port;
        std::vector<Answer> answers;
        uint32_t result;
        std::vector<uint8_t> buffer;  // from +0
        int istat_reads;              // -1: not checked
    };
    const std::vector<Case> cases = {
        {"pad", 0, {{0xFF}, {0x41}, {0x5A}, {0x34}, {0x12, false}}, 0, {0x00, 0x41, 0x34, 0x12, 0xEE}, -1},
        {"nothing", 1, {{0xFF, false}}, 0xFFFF, {0xFF, 0xEE}, 82},
        {"wrong 5A", 0, {{0xFF}, {0x41}, {0x5B}}, 0xFFFF, {0xFF, 0x41, 0xEE}, -1},
        {"early ack", 0, {{0xFF}, {0x41}, {0x5A}, {0x34, true, 3}}, 0xFFFF, {0xFF, 0x41, 0xEE}, -1},
        {"second byte early", 0, {{0xFF}, {0x41}, {0x5A}, {0x34}, {0x12, true, 2}}, 0,
         {0x00, 0x41, 0x34, 0x12, 0xEE}, -1},
        {"no ack after id", 0, {{0xFF}, {0x41, false}}, 0xFFFF, {0xFF, 0x41, 0xEE}, -1},
    };
    for (const Case& c : cases) {
        for (uint32_t i = 0; i < 0x44; ++i) set_byte(kBuf0 + i, 0xEE);
        script_port(c.answers);
        port_writes.clear();
        istat_reads = 0;
        sent = 0;
        const uint32_t sp = ctx.gpr[PSX_REG_SP];
        const FixtureContract contract(ctx, ram, c.port);
        EXPECT_EQ(call_routine(kPortRead, c.port), c.result) << c.name;
        contract.expect_kept();
        const uint32_t buf = c.port ? kBuf1 : kBuf0;
        EXPECT_EQ(bytes(buf, static_cast<uint32_t>(c.buffer.size())), c.buffer) << c.name;
        if (c.istat_reads >= 0) {
            EXPECT_EQ(istat_reads, c.istat_reads) << c.name;
            EXPECT_EQ(word(sp - 0x70 + 0x48), 82u) << c.name;
        }
        ASSERT_FALSE(writes_to(0xA).empty());
        EXPECT_EQ(writes_to(0xA).back(), 0u) << c.name;
        EXPECT_EQ(writes_to(0xE).back(), 0x88u) << c.name;
        EXPECT_EQ(writes_to(0xA).front(), c.port ? 0x2002u : 0x0002u) << c.name;
        EXPECT_EQ(word(kPortSelect), c.port ? 0x2000u : 0u) << c.name;
        EXPECT_EQ(ctx.gpr[PSX_REG_SP], sp);
    }

    // An identification with low nibble 0: sixteen halfwords fill the buffer;
    // with a transmit buffer on, its bytes go out in the data phase.
    const uint32_t tx = 0x80100000u;
    set_word(0x8009DE18u, tx);
    set_byte(tx, 1);
    for (uint32_t i = 0; i < 32; ++i) set_byte(tx + 1 + i, static_cast<uint8_t>(0xA0 + i));
    std::vector<Answer> answers = {{0xFF}, {0x40}, {0x5A}};
    for (int i = 0; i < 32; ++i) answers.push_back({static_cast<uint8_t>(i), i != 31});
    script_port(answers);
    port_writes.clear();
    EXPECT_EQ(call_routine(kPortRead, 0), 0u);
    std::vector<uint8_t> want = {0x00, 0x40};
    for (int i = 0; i < 32; ++i) want.push_back(static_cast<uint8_t>(i));
    EXPECT_EQ(bytes(kBuf0, 34), want);
    std::vector<uint32_t> data = writes_to(0);
    ASSERT_EQ(data.size(), 35u);
    EXPECT_EQ(std::vector<uint32_t>(data.begin(), data.begin() + 3), (std::vector<uint32_t>{1, 0x42, 1}));
    for (uint32_t i = 0; i < 32; ++i) EXPECT_EQ(data[3 + i], 0xA0u + i);
}

// A multi-tap on port 0 at real blanks: the first read finds seat A alone
// (the tap sends its four seats from the read after the one that asked),
// then every read gets four slot records, an empty slot marked, at the
// rates of the slots.
TEST_F(PadDriver, MultiTapFillsFourSlotRecords) {
    sio_set_multitap(1);
    sio_set_multitap_port(0);
    for (int s : {0, 1, 3}) sio_set_pad_connected(s, 1);
    sio_set_pad_state_slot(0, 0xFFFEu);
    sio_set_pad_state_slot(1, 0xEFFFu);
    sio_set_pad_state_slot(3, 0x1234u);
    init_and_start();
    acknowledge_blanks();
    const uint64_t first = psx_irq_raise_count(0);
    ASSERT_TRUE(blanks_until([&] { return psx_irq_raise_count(0) >= first + 1; }, 2));
    EXPECT_EQ(bytes(kBuf0, 4), (std::vector<uint8_t>{0x00, 0x41, 0xFE, 0xFF})) << "seat A alone";
    log_port();
    const uint64_t raised = psx_irq_raise_count(0);
    ASSERT_TRUE(blanks_until([&] { return psx_irq_raise_count(0) >= raised + 3; }, 4));
    const std::vector<uint8_t> buf = bytes(kBuf0, 34);
    EXPECT_EQ(buf[0], 0x00);
    EXPECT_EQ(buf[1], 0x80);
    const uint8_t want_low[4] = {0xFE, 0xFF, 0, 0x34}, want_high[4] = {0xFF, 0xEF, 0, 0x12};
    for (int s = 0; s < 4; ++s) {
        const uint8_t* r = buf.data() + 2 + 8 * s;
        if (s == 2) {
            EXPECT_EQ(r[0], 0xFF) << "empty slot";
            continue;
        }
        EXPECT_EQ(r[0], 0x00) << s;
        EXPECT_EQ(r[1], 0x41) << s;
        EXPECT_EQ(r[2], want_low[s]) << s;
        EXPECT_EQ(r[3], want_high[s]) << s;
    }
    // Three whole frames, each read complete: the tap fast at the
    // identification, normal for the first slot, fast for the others,
    // normal at the end; port 1 (nothing there) normal in and out.
    const std::vector<uint32_t> frame = {0x88, 0x22, 0x88, 0x22, 0x88, 0x88, 0x88};
    std::vector<uint32_t> rates;
    for (int f = 0; f < 3; ++f) rates.insert(rates.end(), frame.begin(), frame.end());
    EXPECT_EQ(writes_to(0xE), rates);
    EXPECT_EQ(sio_peek_ctrl(), 0u);
}

// Every read over a multi-tap succeeds, frame after frame, whether a frame
// of guest time passes between the handler's calls or none, and leaves no
// received byte behind for the read of the other port.
TEST_F(PadDriver, EveryReadOverAMultiTapSucceeds) {
    sio_set_multitap(1);
    sio_set_multitap_port(0);
    for (int s : {0, 1, 3, 4}) sio_set_pad_connected(s, 1);
    for (int s = 0; s < 4; ++s) sio_set_pad_state_slot(s, 0xFFFFu ^ (1u << s));
    sio_set_pad_state_slot(4, 0xBFFEu);
    init_and_start();
    acknowledge_blanks();
    const uint64_t first = psx_irq_raise_count(0);
    ASSERT_TRUE(blanks_until([&] { return psx_irq_raise_count(0) >= first + 1; }, 2));
    ASSERT_EQ(byte(kBuf0 + 1), 0x41u) << "the first read asks for the four seats";

    constexpr size_t kFrames = 24;
    const auto check = [&](const char* how) {
        ASSERT_EQ(reads.size(), 2 * kFrames) << how;
        for (size_t i = 0; i < reads.size(); ++i) {
            const Read& r = reads[i];
            const std::vector<uint8_t>& b = r.buffer;
            ASSERT_EQ(r.port, i % 2) << how << " read " << i;
            EXPECT_FALSE(r.unread_byte) << how << " read " << i;
            EXPECT_EQ(b[0], 0x00) << how << " read " << i << " of port " << r.port;
            if (r.port == 1) {
                EXPECT_EQ(std::vector<uint8_t>(b.begin() + 1, b.begin() + 4), (std::vector<uint8_t>{0x41, 0xFE, 0xBF}))
                    << how << " read " << i;
                continue;
            }
            EXPECT_EQ(b[1], 0x80) << how << " read " << i;
            for (int s = 0; s < 4; ++s) {
                const uint8_t* rec = b.data() + 2 + 8 * s;
                EXPECT_EQ(rec[0], s == 2 ? 0xFF : 0x00) << how << " read " << i << " slot " << s;
                if (s != 2) {
                    EXPECT_EQ(rec[2], 0xFFu ^ (1u << s)) << how << " read " << i << " slot " << s;
                }
            }
        }
    };

    log_port();
    record_reads = true;
    ASSERT_TRUE(blanks_until([&] { return reads.size() >= 2 * kFrames; }, kFrames + 2));
    check("a frame apart");

    reads.clear();
    ctx.cop0[PSX_COP0_SR] &= ~1u;  // the handler called again at once
    for (size_t f = 0; f < kFrames; ++f) {
        psx_irq_raise(0, 0);
        EXPECT_EQ(call_routine(kHandler, 1), 0u);
    }
    check("back to back");
}

}  // namespace
}  // namespace Tamarind::test
