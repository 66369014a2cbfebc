// Configuration values from the start-up text, and executables: the header
// reader, the loader over a scripted file (B0 0x32/0x34/0x36 stand-ins),
// the run routine's zero area, stack and registers, the load-and-run
// service's path rules, and the start routine.
#include "rom_machine.h"
#include "generated/fixture_contract.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kKey = 0x80120000u, kDest = 0x80121000u, kRecord = 0x80122000u;

class RomExec : public RomMachine {
protected:
    void SetUp() override {
        RomMachine::SetUp();
        stub(0xBFC04F64u, [this](CPUState& c) {
            prints_.push_back({c.gpr[PSX_REG_A0], c.gpr[PSX_REG_A1], c.gpr[PSX_REG_A2]});
        });
        kernel_stub(0xB0, 0x32, [this](CPUState& c) {
            opened_ = cstring(c.gpr[PSX_REG_A0]);
            EXPECT_EQ(c.gpr[PSX_REG_A1], 1u);
            c.gpr[PSX_REG_V0] = file_.empty() && !open_empty_ ? 0xFFFFFFFFu : 3u;
        });
        kernel_stub(0xB0, 0x34, [this](CPUState& c) {
            EXPECT_EQ(c.gpr[PSX_REG_A0], 3u);
            const uint32_t n = std::min<uint32_t>(c.gpr[PSX_REG_A2], static_cast<uint32_t>(file_.size() - pos_));
            for (uint32_t i = 0; i < n; ++i) ram[off(c.gpr[PSX_REG_A1] + i)] = file_[pos_ + i];
            pos_ += n;
            reads_.push_back(c.gpr[PSX_REG_A2]);
            c.gpr[PSX_REG_V0] = n;
        });
        kernel_stub(0xB0, 0x36, [this](CPUState& c) {
            EXPECT_EQ(c.gpr[PSX_REG_A0], 3u);
            ++closes_;
        });
    }
    uint32_t config(const std::string& text, const std::string& key = "TCB", const std::string& after = "") {
        put(0x8598, text);
        put(0x8598 + static_cast<uint32_t>(text.size()) + 1, after);
        put(kKey, key);
        set_word(kDest, 0xDDDDDDDDu);
        prints_.clear();
        call_routine(0x1FC06AE4u, kDest, kKey);
        return word(kDest);
    }
    // An executable: header with the execution parameters, then the text.
    void make_file(uint32_t entry, uint32_t load, const std::vector<uint8_t>& text) {
        file_.assign(2048, 0);
        const uint32_t params[15] = {entry, 0x80088000u, load, static_cast<uint32_t>(text.size()), 0, 0, 0, 0};
        std::memcpy(file_.data() + 16, params, sizeof params);
        file_.insert(file_.end(), text.begin(), text.end());
        pos_ = 0;
    }

    std::vector<std::vector<uint32_t>> prints_;
    std::vector<uint8_t> file_;
    size_t pos_ = 0;
    std::vector<uint32_t> reads_;
    std::string opened_;
    int closes_ = 0;
    bool open_empty_ = false;
};

TEST_F(RomExec, ConfigurationValues) {
    struct Row {
        std::string text, after;
        uint32_t value;
        bool stored;
    } rows[] = {
        {"TCB = 4\n", "", 4, true},
        {"TCB=1f", "", 0x1F, true},
        {"EVENT = 8\r\nTCB = 801FFF00\r\n", "", 0x801FFF00u, true},
        {"TCB\n\t= 4", "", 4, true},          // white space, line ends included, before '='
        {"TCB\nX = 4", "", 0, false},         // then only '=' or the end may come
        {"TCB =", "", 0, true},               // '=' and the end: 0
        {"TCB = 5;", "", 0, false},           // a byte that is no digit, space or end
        {"X TCB = 4", "", 0, false},          // not at a line start
        {"TCBX = 4", "", 0, false},           // a longer word stops the parse
        {"STACK = 4", "", 0, false},          // absent
        {"TCB", "7", 7, true},                // the scan goes on past the terminator
        {"TCB = 123456789", "", 0x23456789u, true},  // the last eight digits
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        const uint32_t v = config(r.text, "TCB", r.after);
        if (r.stored) {
            EXPECT_EQ(v, r.value);
            ASSERT_EQ(prints_.size(), 1u);
            EXPECT_EQ(prints_[0], (std::vector<uint32_t>{0xBFC09A84u, kKey, r.value}));
        } else {
            EXPECT_EQ(v, 0xDDDDDDDDu);
            EXPECT_TRUE(prints_.empty());
        }
    }
    EXPECT_EQ(ctx.gpr[PSX_REG_SP], 0x801FFF00u);
}

TEST_F(RomExec, HeaderReaderAndLoader) {
    make_file(0x80010000u, 0x80010000u, {1, 2, 3, 4, 5, 6, 7, 8});
    std::memset(ram + off(kRecord), 0xAA, 60);
    EXPECT_EQ(call_routine(0x1FC06324u, 3, kRecord), 1u);
    EXPECT_EQ(word(kRecord), 0x80010000u);
    EXPECT_EQ(word(kRecord + 12), 8u);
    // A short file: its length, the record untouched.
    file_.assign(100, 0x11);
    pos_ = 0;
    std::memset(ram + off(kRecord), 0xAA, 60);
    EXPECT_EQ(call_routine(0x1FC06324u, 3, kRecord), 100u);
    EXPECT_EQ(word(kRecord), 0xAAAAAAAAu);
    // The loader: header, text to the load address, close, flush.
    make_file(0x80010000u, 0x80010100u, {9, 8, 7, 6});
    put(0x80130000u, "cdrom:\\GAME.EXE;1");
    reads_.clear();
    EXPECT_EQ(call_routine(0x1FC063E4u, 0x80130000u, kRecord), 1u);
    EXPECT_EQ(opened_, "cdrom:\\GAME.EXE;1");
    EXPECT_EQ(reads_, (std::vector<uint32_t>{0x800, 4}));
    EXPECT_EQ(bytes(0x80010100u, 4), (std::vector<uint8_t>{9, 8, 7, 6}));
    EXPECT_EQ(closes_, 1);
    EXPECT_EQ(psx_read_word(0xFFFE0130u), 0x1E988u);  // the cache was flushed
    // An open failure: 0, nothing to close. An empty file: closed, 0.
    file_.clear();
    EXPECT_EQ(call_routine(0x1FC063E4u, 0x80130000u, kRecord), 0u);
    EXPECT_EQ(closes_, 1);
    open_empty_ = true;
    pos_ = 0;
    EXPECT_EQ(call_routine(0x1FC063E4u, 0x80130000u, kRecord), 0u);
    EXPECT_EQ(closes_, 2);
    EXPECT_EQ(ctx.gpr[PSX_REG_SP], 0x801FFF00u);
}

TEST_F(RomExec, RunClearsTheZeroAreaSetsTheStackAndReturnsOne) {
    std::memset(ram + off(kRecord), 0, 60);
    set_word(kRecord, 0x80010000u);
    set_word(kRecord + 4, 0x80088000u);
    set_word(kRecord + 24, 0x80100000u);
    set_word(kRecord + 28, 6);  // rounded up to two words
    set_word(kRecord + 32, 0x801FFF00u);
    set_word(kRecord + 36, 0x100);
    for (uint32_t a = 0x80100000u; a < 0x80100010u; a += 4) set_word(a, 0xFFFFFFFFu);
    std::vector<uint32_t> seen;
    stub(0x80010000u, [&](CPUState& c) {
        seen = {c.gpr[PSX_REG_A0], c.gpr[PSX_REG_A1], c.gpr[PSX_REG_GP], c.gpr[PSX_REG_SP], c.gpr[PSX_REG_FP],
                c.gpr[PSX_REG_RA]};
        c.gpr[PSX_REG_SP] = 0x1234;  // the program's own
    });
    ctx.gpr[PSX_REG_GP] = 0x11;
    ctx.gpr[PSX_REG_FP] = 0x22;
    ctx.gpr[PSX_REG_S0] = 0x33;
    EXPECT_EQ(call_routine(0x1FC06634u, kRecord, 1, 0), 1u);
    EXPECT_EQ(seen, (std::vector<uint32_t>{1, 0, 0x80088000u, 0x80200000u, 0x80200000u, 0xBFC06694u}));
    EXPECT_EQ(word(0x80100000u), 0u);
    EXPECT_EQ(word(0x80100004u), 0u);
    EXPECT_EQ(word(0x80100008u), 0xFFFFFFFFu);
    EXPECT_EQ(ctx.gpr[PSX_REG_SP], 0x801FFF00u);
    EXPECT_EQ(ctx.gpr[PSX_REG_GP], 0x11u);
    EXPECT_EQ(ctx.gpr[PSX_REG_FP], 0x22u);
    EXPECT_EQ(ctx.gpr[PSX_REG_S0], 0x33u);
    // A stack address of 0 keeps the caller's stack.
    set_word(kRecord + 28, 0);
    set_word(kRecord + 32, 0);
    {
        // A program that returns: the run keeps the calling contract.
        const FixtureContract contract(ctx, ram, 0x6634);
        call_routine(0x1FC06634u, kRecord, 1, 0);
        contract.expect_kept();
    }
    EXPECT_EQ(seen[3], 0x801FFF00u);
    // A zero area that runs past 0x7FFFFFFF traps in the guest's add.
    set_word(kRecord + 24, 0x7FFFFFFCu);
    set_word(kRecord + 28, 8);
    ctx.gpr[PSX_REG_A0] = kRecord;
    EXPECT_NE(call(0x1FC06634u).fatal.find("OVERFLOW"), std::string::npos);
}

TEST_F(RomExec, StartAndLoadAndRun) {
    // Start: interrupts on and off again, the display on, then the run.
    std::vector<std::pair<uint32_t, uint32_t>> at_run;
    stub(0xBFC06634u, [&](CPUState& c) { at_run.push_back({c.gpr[PSX_REG_A0], c.cop0[PSX_COP0_SR]}); });
    ctx.cop0[PSX_COP0_SR] = 0;
    call_routine(0x1FC06C54u, kRecord, 1, 0);
    ASSERT_EQ(at_run.size(), 1u);
    EXPECT_EQ(at_run[0].first, kRecord);
    EXPECT_EQ(at_run[0].second & 0x401u, 0x400u);  // bit 10 from the first call, bit 0 cleared again
    EXPECT_EQ(psx_read_word(0x1F801814u) & 0x00800000u, 0u);  // the display is enabled
    // Load and run: the path's rules, and the fallback to the path at 0.
    struct Case {
        const char* path;
        const char* loaded;
    } cases[] = {{"cdrom:\\abc;1", "cdrom:\\ABC;1"},
                 {"bootfile", "bootfile;1"},
                 {"cd:x", "cd:X;1"},
                 {"this/path/is/much/too/long/for/the/buffer", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::vector<std::string> loads;
        stub(0xBFC063E4u, [&](CPUState& cs) {
            loads.push_back(cs.gpr[PSX_REG_A0] ? cstring(cs.gpr[PSX_REG_A0]) : std::string("(0)"));
            EXPECT_EQ(cs.gpr[PSX_REG_A1], 0x8558u);
            cs.gpr[PSX_REG_V0] = loads.size() == 1 && *c.loaded ? 1 : 0;
        });
        at_run.clear();
        prints_.clear();
        set_word(0x8578, 0x11);
        set_word(0x857C, 0x22);
        stub(0xBFC04F64u, [&](CPUState& cs) {
            prints_.push_back({cs.gpr[PSX_REG_A0], cs.gpr[PSX_REG_A1], 0});
            if (cs.gpr[PSX_REG_A0] == 0xBFC09A68u) interrupt_next_check();
        });
        put(0x80130000u, c.path);
        ctx.gpr[PSX_REG_A0] = 0x80130000u;
        ctx.gpr[PSX_REG_A1] = 0x801FF000u;
        ctx.gpr[PSX_REG_A2] = 0x800u;
        ctx.gpr[PSX_REG_SP] = 0x801FFF00u;
        EXPECT_EQ(call(0x1FC0648Cu).fatal, kInterrupted);
        EXPECT_EQ(ctx.cop0[PSX_COP0_EPC], 0xBFC065D4u);  // the final loop
        no_interrupts();
        ASSERT_EQ(loads.size(), 2u);
        EXPECT_EQ(loads[0], c.loaded);
        EXPECT_EQ(loads[1], "(0)");
        std::vector<uint32_t> formats;
        for (const auto& p : prints_) formats.push_back(p[0]);
        if (*c.loaded) {
            ASSERT_EQ(at_run.size(), 1u);
            EXPECT_EQ(word(0x8558 + 32), 0x801FF000u);
            EXPECT_EQ(word(0x8558 + 36), 0x800u);
            EXPECT_EQ(formats, (std::vector<uint32_t>{0xBFC09A4Cu, 0xBFC09A68u}));
        } else {
            EXPECT_TRUE(at_run.empty());
            EXPECT_EQ(formats, (std::vector<uint32_t>{0xBFC09A3Cu, 0xBFC09A4Cu, 0xBFC09A68u}));
        }
        EXPECT_EQ(word(0x8554), 0x11u);  // the record's stack words were kept
        EXPECT_EQ(word(0x8550), 0x22u);
    }
}

}  // namespace
}  // namespace Tamarind::test
