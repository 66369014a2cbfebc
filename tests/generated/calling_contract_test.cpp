// Every listed game and BIOS routine keeps the calling contract on random
// data (calling_contract.h). The routines are split into shards, one ctest
// case each; every call is bounded by guest cycles, dispatches and memory
// accesses. The few that cannot be checked this way are named with their
// reason in calling_contract_left_out.list and checked by their own tests.
#include "generated/calling_contract.h"

#include <gtest/gtest-spi.h>

#include <cstdlib>

#include "generated/fixture_contract.h"
#include "runtime/bios/psx_bios.h"
#include "runtime/dma/dma.h"
#include "runtime/interp/fntrace.h"

namespace Tamarind::test::contract {
namespace {

constexpr int kShards = 24;

// The registers a routine keeps, and the ones a callee may change.
constexpr int kKept[] = {16, 17, 18, 19, 20, 21, 22, 23, 28, 29, 30};
constexpr int kScratch[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 24, 25, 26, 27};

const char* reg_name(int r) {
    static const char* const names[32] = {"zero", "at", "v0", "v1", "a0", "a1", "a2", "a3", "t0", "t1", "t2",
                                          "t3",   "t4", "t5", "t6", "t7", "s0", "s1", "s2", "s3", "s4", "s5",
                                          "s6",   "s7", "t8", "t9", "k0", "k1", "gp", "sp", "fp", "ra"};
    return names[r];
}

std::string hex(uint32_t v) {
    std::ostringstream o;
    o << "0x" << std::hex << v;
    return o.str();
}

// A small fast generator (splitmix64): a call fills megabytes.
class Rng {
public:
    explicit Rng(uint64_t seed) : s_(seed) {}
    uint64_t next() {
        uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    uint32_t operator()() { return static_cast<uint32_t>(next() >> 16); }

private:
    uint64_t s_;
};

// Random words for guest memory and registers, in one of a few mixes of
// record pointers into the heap (aligned), small counts and indices, zeros
// and anything: the mix decides which paths a routine can take and end on.
struct Mix {
    uint32_t pointers, smalls, zeros;  // out of 8, the rest anything
};
constexpr Mix kMixes[] = {{4, 2, 1}, {8, 0, 0}, {0, 0, 0}, {6, 2, 0}, {0, 8, 0},
                          {0, 0, 8}, {4, 2, 1}, {8, 0, 0}, {2, 6, 0}, {6, 2, 0}};
constexpr int kCallsPerRoutine = static_cast<int>(sizeof kMixes / sizeof kMixes[0]);

class Words {
public:
    Words(uint32_t seed, int mix) : rng_(seed) {
        // What each of the eight draws of a word gives: 0 a pointer, 1 a
        // small value, 2 zero, 3 anything.
        const Mix& m = kMixes[mix];
        for (uint32_t k = 0; k < 8; ++k)
            kind_[k] = k < m.pointers ? 0 : k < m.pointers + m.smalls ? 1 : k < m.pointers + m.smalls + m.zeros ? 2 : 3;
    }
    uint32_t operator()() {
        const uint64_t z = rng_.next();
        const uint32_t v = static_cast<uint32_t>(z >> 32);
        const uint32_t at = static_cast<uint32_t>((uint64_t{v} * (kHeapHi - kHeapLo)) >> 32);
        const uint32_t choices[4] = {0x80000000u | ((phys(kHeapLo) + at) & ~3u), v & 0xFu, 0, v};
        return choices[kind_[z & 7u]];
    }
    uint32_t any() { return rng_(); }
    // n words of the mix at p.
    void fill(uint8_t* p, uint32_t n) {
        for (uint32_t i = 0; i < n; ++i, p += 4) {
            const uint32_t v = (*this)();
            std::memcpy(p, &v, 4);
        }
    }

private:
    Rng rng_;
    uint8_t kind_[8];
};

// The fixture of one kind of routine: the BIOS machine for the BIOS's
// routines, the game machine (without a kernel: every kernel call is a
// callee) for the game's.
template <class Machine>
class ContractMachine : public Machine {
protected:
    // The machine set up from scratch.
    virtual void fresh() = 0;
    // Random words over guest memory below kFilledEnd (the routines' code
    // and the vectors kept).
    virtual void fill(Words& w) = 0;
    // The code of the routine that holds guest address p.
    virtual bool span_of(uint32_t p, Span& s) const = 0;

    // One call of r on the random machine of seed and mix, with sp at stack.
    Outcome run(const Routine& r, uint32_t seed, int mix, uint32_t stack) {
        fresh();
        active_.clear();
        entered_.clear();
        active_.push_back(r.code);
        if (r.bios && r.code.start >= kBootRom && r.code.start < kBootEnd) active_.push_back(boot_ram_span(r.code));
        Words w(seed, mix);
        fill(w);
        CPUState& c = this->ctx;
        for (int k = 1; k < 32; ++k) c.gpr[k] = w();
        for (int k : kKept) c.gpr[k] = w.any();
        c.gpr[PSX_REG_SP] = stack;
        c.gpr[PSX_REG_RA] = kReturn;
        c.hi = w.any();
        c.lo = w.any();
        hilo_breach_.clear();
        note_hilo(c);
        const uint64_t ready_at_entry = c.muldiv_ready_cycle;
        for (uint32_t a = stack - kStackDepth; a < stack + kCallerFrame; a += 4) this->set_word(a, w());
        uint32_t kept[32];
        std::memcpy(kept, c.gpr, sizeof kept);
        stack_ = stack;
        seed_ = seed;
        mix_ = mix;
        callees_ = 0;
        returned_to_ = 0;
        accesses_ = 0;
        frame_stores_.clear();
        ended_ = End::Budget;
        detail_.clear();
        set_callbacks(c, true);
        s_run = this;
        this->answer_rest = [this](CPUState& cpu, uint32_t p) { return answer(cpu, p); };
        g_psx_bios_hle_hook = nullptr;
        psx_cycle_sample_hook = budget_spent;
        psx_cycle_sample_period = kCycleBudget;
        psx_next_cycle_sample = psx_cycle_count + kCycleBudget;
        const auto o = this->guarded(kStepBudget, [&] {
            psx_dispatch_call(&c, r.entry, kReturn);
            ended_ = End::Returned;
            return true;
        });
        psx_cycle_sample_hook = nullptr;
        psx_cycle_sample_period = 0;
        psx_in_device_service = 0;
        this->answer_rest = nullptr;
        s_run = nullptr;
        set_callbacks(c, false);

        Outcome out;
        out.end = ended_;
        out.detail = detail_;
        if (!o.fatal.empty()) {
            out.end = End::Fault;
            out.detail = o.fatal.substr(0, o.fatal.find('\n'));
        } else if (o.step_limit) {
            out.end = End::Budget;
            out.detail = "dispatch budget";
        } else if (g_psx_bail_first != 0) {
            // The guest jumped to address 0 (the dispatcher then unwinds to
            // the caller): code the guest would not have.
            out.end = End::Exception;
            out.detail = "jump to 0";
        }
        if (out.end == End::WrongStack) {
            out.signature = "sp " + hex(c.gpr[PSX_REG_SP] - stack);
            out.detail = "sp+" + hex(c.gpr[PSX_REG_SP] - stack);
        }
        if (out.end != End::Returned) return out;
        check_hilo(c);
        out.hilo = hilo_breach_;
        out.used_unit = c.muldiv_ready_cycle != ready_at_entry;
        std::ostringstream bad, sig;
        for (int k : kKept) {
            if (c.gpr[k] == kept[k]) continue;
            bad << " " << reg_name(k) << " " << hex(kept[k]) << " -> " << hex(c.gpr[k]);
            sig << " " << reg_name(k);
        }
        for (const auto& [pc, at] : frame_stores_) {
            bad << " a store at pc " << hex(pc) << " into the caller's frame at sp+" << hex(at);
            sig << " " << hex(pc) << "@" << hex(at);
        }
        out.detail = bad.str();
        out.signature = sig.str();
        return out;
    }

    // The calls of one routine, one per mix. A call that ends must keep the
    // contract; a breach counts when it follows the stack to its second
    // place. The code of other routines that ran inside a kept call (the
    // next pieces of a guest function, entered by a jump with its frame
    // open or by running on into them) is noted in `ran`.
    struct Verdict {
        int ended = 0;
        std::string why;  // why a call that did not end stopped
    };
    Verdict check(const Routine& r, bool report, std::set<uint32_t>& ran) {
        static const auto multiplies = multiplying();
        Verdict v;
        bool used_unit = false;
        for (int mix = 0; mix < kCallsPerRoutine; ++mix) {
            const uint32_t seed = seed_of(r, mix);
            const Outcome o = run(r, seed, mix, kStacks[0]);
            if (o.end != End::Returned && o.end != End::WrongStack) {
                if (v.why.empty()) v.why = std::string(end_name(o.end)) + ": " + o.detail;
                continue;
            }
            ++v.ended;
            used_unit |= o.used_unit;
            if (report && !o.hilo.empty())
                ADD_FAILURE() << r.name << " (seed " << hex(seed) << ", mix " << mix << "): " << o.hilo;
            if (o.end == End::Returned && o.detail.empty()) {
                ran.insert(entered_.begin(), entered_.end());
                continue;
            }
            const Outcome moved = run(r, seed, mix, kStacks[1]);
            if (report && moved.end == o.end && moved.signature == o.signature)
                ADD_FAILURE() << r.name << " (seed " << hex(seed) << ", mix " << mix << "): " << end_name(o.end)
                              << " " << o.detail;
        }
        if (report && multiplies.count(r.name) && !used_unit)
            ADD_FAILURE() << r.name << " never went through the multiply unit (" << multiplies.at(r.name)
                          << "): " << v.ended << " of " << kCallsPerRoutine << " calls ended";
        return v;
    }

    // Every routine of the shard keeps the contract where its calls end; a
    // routine none of whose calls ends must have run inside a kept call of
    // one of the routines just before it (a later piece of the same guest
    // function), or be left out with its reason.
    void check_shard(const std::vector<Routine>& all, int shard) {
        const auto skipped = left_out();
        std::vector<const Routine*> by_address;
        for (const Routine& r : all) by_address.push_back(&r);
        std::sort(by_address.begin(), by_address.end(),
                  [](const Routine* a, const Routine* b) { return a->code.start < b->code.start; });
        std::set<uint32_t> ran;
        std::set<const Routine*> looked_at;
        std::vector<std::pair<const Routine*, std::string>> unended;
        int checked = 0;
        for (size_t i = static_cast<size_t>(shard); i < all.size(); i += kShards) {
            const Routine& r = all[i];
            if (skipped.count(r.name)) continue;
            const Verdict v = check(r, true, ran);
            looked_at.insert(&r);
            if (v.ended == 0) unended.push_back({&r, v.why});
            ++checked;
        }
        for (const auto& [r, why] : unended) {
            auto at = std::find(by_address.begin(), by_address.end(), r);
            for (int k = 0; k < kPiecesBefore && at != by_address.begin() && !ran.count(r->code.start); ++k) {
                const Routine* before = *--at;
                if (!skipped.count(before->name) && looked_at.insert(before).second) check(*before, false, ran);
            }
            EXPECT_TRUE(ran.count(r->code.start))
                << r->name << " never ended on random data (" << why
                << "), nor ran inside a call of the routines before it";
        }
        EXPECT_GT(checked, 0);
    }

private:
    void set_callbacks(CPUState& c, bool watched) {
        c.read_word = watched ? load_word : psx_read_word;
        c.read_half = watched ? load_half : psx_read_half;
        c.read_byte = watched ? load_byte : psx_read_byte;
        c.write_word = watched ? store_word : psx_write_word;
        c.write_half = watched ? store_half : psx_write_half;
        c.write_byte = watched ? store_byte : psx_write_byte;
    }
    void enter(const Span& s) {
        active_.push_back(s);
        entered_.insert(s.start);
    }
    bool in_active(uint32_t p) const {
        for (const Span& s : active_)
            if (s.holds(p)) return true;
        return false;
    }
    // Ends the call. The jump out abandons the native frames of the run
    // without running a destructor, so nothing on them may own memory: the
    // reason goes into detail_ by a statement of its own (its temporaries
    // gone at its end) before the stop, never as an argument of it.
    [[noreturn]] void stop(End end) {
        ended_ = end;
        BiosMachine::stop_run();
    }

    // A callee: the registers it may change scrambled, back to ra.
    void callee(CPUState& c) {
        check_hilo(c);
        Words w(seed_ ^ (++callees_ * 0x9E3779B9u), mix_);
        for (int k : kScratch) c.gpr[k] = w();
        c.hi = w.any();
        c.lo = w.any();
        note_hilo(c);
    }
    // hi and lo as the caller or the last callee left them, and the
    // multiply unit's ready cycle then: since that point hi or lo may have
    // changed only with the unit busy again.
    void note_hilo(const CPUState& c) {
        hi_ = c.hi;
        lo_ = c.lo;
        ready_ = c.muldiv_ready_cycle;
    }
    void check_hilo(const CPUState& c) {
        if ((c.hi != hi_ || c.lo != lo_) && c.muldiv_ready_cycle == ready_ && hilo_breach_.empty())
            hilo_breach_ = "hi:lo " + hex(hi_) + ":" + hex(lo_) + " -> " + hex(c.hi) + ":" + hex(c.lo) +
                           " without the multiply unit (at pc " + hex(c.pc) + ")";
    }

    // Every dispatch no stand-in took: the routine's own code runs, a call
    // out is answered by a callee, a jump out runs the next piece of the
    // same guest function.
    bool answer(CPUState& c, uint32_t p) {
        // Back at the return address with another stack pointer (with the
        // same one the dispatcher ends the call itself).
        if (p == phys(kReturn)) stop(End::WrongStack);
        if (g_psx_in_exception || p == 0x80u) {
            detail_ = "exception, cause " + hex(c.cop0[PSX_COP0_CAUSE]) + " at " + hex(c.cop0[PSX_COP0_EPC]);
            stop(End::Exception);
        }
        // A routine entered natively (one guest function running on into
        // the next) is the caller as much as the first.
        Span last{};
        if (!in_active(phys(g_psx_last_fn_entry)) && span_of(phys(g_psx_last_fn_entry), last)) enter(last);
        const uint32_t ra = phys(c.gpr[PSX_REG_RA]);
        if (in_active(p)) {
            // Back from a callee: ra no longer names a return into this
            // code, so a later jump out that keeps it is not taken for a
            // call (a routine that needs its return address keeps it in its
            // frame; the callee may leave anything in ra).
            if (p == returned_to_) c.gpr[PSX_REG_RA] = kStaleRa;
            returned_to_ = 0;
            return false;
        }
        // A call: ra names a return into this code, or into the next piece
        // of the same guest function, which then runs too.
        Span back{};
        if (in_active(ra) || (ra != phys(kReturn) && span_of(ra, back))) {
            if (!in_active(ra)) enter(back);
            callee(c);
            returned_to_ = ra;
            return true;
        }
        // A jump out with ra not ours: a tail call once the frame is closed,
        // else a hand-over to the next piece of the same guest function.
        if (c.gpr[PSX_REG_SP] == stack_ && ra == phys(kReturn)) {
            callee(c);
            return true;
        }
        Span next{};
        if (span_of(p, next)) {
            enter(next);
            return false;
        }
        // A jump to where no routine is: on these records the guest would
        // run something that is not code.
        detail_ = "jump to " + hex(p);
        stop(End::Exception);
    }

    // Every access counts against the budget: a loop the translation runs
    // without charging its passes still ends.
    static void count_access() {
        ContractMachine* self = s_run;
        if (self && ++self->accesses_ > kAccessBudget) {
            self->detail_ = "access budget";
            self->stop(End::Budget);
        }
    }
    static uint32_t load_word(uint32_t a) {
        count_access();
        return psx_read_word(a);
    }
    static uint32_t load_half(uint32_t a) {
        count_access();
        return psx_read_half(a);
    }
    static uint32_t load_byte(uint32_t a) {
        count_access();
        return psx_read_byte(a);
    }
    // A store into the caller's frame above its four argument slots.
    static void note_store(uint32_t a, uint32_t width) {
        count_access();
        ContractMachine* self = s_run;
        if (!self) return;
        const uint32_t p = phys(a), sp = phys(self->stack_);
        if (p + width > sp + 16u && p < sp + kCallerFrame) self->frame_stores_.push_back({g_debug_last_store_pc, p - sp});
    }
    static void store_word(uint32_t a, uint32_t v) {
        note_store(a, 4);
        psx_write_word(a, v);
    }
    static void store_half(uint32_t a, uint32_t v) {
        note_store(a, 2);
        psx_write_half(a, v);
    }
    static void store_byte(uint32_t a, uint32_t v) {
        note_store(a, 1);
        psx_write_byte(a, v);
    }
    // The cycle budget, at the device service that passes it.
    static void budget_spent(uint64_t, uint32_t, uint64_t) {
        if (!s_run) return;
        psx_in_device_service = 0;
        s_run->detail_ = "cycle budget";
        s_run->stop(End::Budget);
    }

    std::vector<Span> active_;    // the code the call runs natively
    std::set<uint32_t> entered_;  // code starts of the other routines among it
    std::vector<std::pair<uint32_t, uint32_t>> frame_stores_;  // pc, offset from sp
    uint32_t hi_ = 0, lo_ = 0;
    uint64_t ready_ = 0;
    std::string hilo_breach_;
    End ended_ = End::Budget;
    std::string detail_;
    uint32_t stack_ = 0, seed_ = 0, callees_ = 0, returned_to_ = 0;
    int mix_ = 0;
    uint64_t accesses_ = 0;
    static inline ContractMachine* s_run = nullptr;
};

// The machine's DMA with the GPU's end of it a sink: a linked list walked
// through random records can hold megabytes of drawing commands, and what
// the GPU would draw is no part of the contract.
inline void quiet_gpu_dma() {
    static DmaDevicePorts ports;
    ports = *dma_machine_device_ports();
    ports.gpu_write_gp0 = [](uint32_t) {};
    ports.gpu_submit_gp0_node = [](uint32_t, uint32_t, const uint32_t*) {};
    dma_set_device_ports(&ports);
}

class BiosContract : public ContractMachine<BiosMachine>, public ::testing::WithParamInterface<int> {
protected:
    void fresh() override {
        reset_machine();
        quiet_gpu_dma();
    }
    void fill(Words& w) override {
        w.fill(ram + 0x100, (phys(kFilledEnd) - 0x100) / 4);
        w.fill(bios_rom, 0x80000u / 4);
        // The kernel's RAM and its copy in ROM agree, so its routines stay
        // translated.
        std::memcpy(bios_rom + kKernelRomOffset, ram + 0x500, 0x4BA0 - 0x500);
        install_vectors();
    }
    bool span_of(uint32_t p, Span& s) const override {
        static const std::vector<Routine> all = bios_routines();
        for (const Routine& r : all) {
            if (r.code.holds(p)) {
                s = r.code;
                return true;
            }
            if (r.code.start >= kBootRom && r.code.start < kBootEnd && boot_ram_span(r.code).holds(p)) {
                s = boot_ram_span(r.code);
                return true;
            }
        }
        return false;
    }
};

class GameContract : public ContractMachine<GameMachine>, public ::testing::WithParamInterface<int> {
protected:
    void install_kernel() override {}
    void fresh() override {
        reset_machine();
        // Past the boot: the game's routines at 0x80030000.. own their
        // addresses, which the BIOS's boot program shares until then.
        fntrace_mark_game_started(&ctx);
        quiet_gpu_dma();
    }
    void fill(Words& w) override {
        w.fill(ram + 0x100, (phys(kFilledEnd) - 0x100) / 4);
        install_vectors();
        place_code_words();
        register_text();
    }
    bool span_of(uint32_t p, Span& s) const override {
        const PsxGameDispatchEntry* row = psx_game_row_lookup(p | 0x80000000u);
        if (!row || row->range_count == 0) return false;
        const PsxCodeRange& range = psx_game_tables->ranges[row->first_range];
        s = {phys(range.start), phys(range.start) + range.length};
        return true;
    }
};

TEST_P(BiosContract, KeepsTheCallingContract) {
    static const std::vector<Routine> all = bios_routines();
    check_shard(all, GetParam());
}

TEST_P(GameContract, KeepsTheCallingContract) {
    static const std::vector<Routine> all = game_routines();
    check_shard(all, GetParam());
}

// The list of routines left out names listed routines only, each with its
// reason, so that it cannot hide a routine that no longer exists.
TEST(CallingContract, LeftOutRoutinesAreListedWithTheirReason) {
    std::set<std::string> names;
    for (const Routine& r : bios_routines()) names.insert(r.name);
    for (const Routine& r : game_routines()) names.insert(r.name);
    const auto skipped = left_out();
    EXPECT_FALSE(skipped.empty());
    for (const auto& [name, why] : skipped) {
        EXPECT_TRUE(names.count(name)) << name << " is no listed routine";
        EXPECT_GT(why.size(), 20u) << name << " has no reason";
    }
    EXPECT_GT(names.size(), 2000u);
}

// The list of multiplying routines names listed routines only, each with
// what it forms, and none of them is left out of the check.
TEST(CallingContract, MultiplyingRoutinesAreListedAndChecked) {
    std::set<std::string> names;
    for (const Routine& r : bios_routines()) names.insert(r.name);
    for (const Routine& r : game_routines()) names.insert(r.name);
    const auto skipped = left_out();
    const auto multiplies = multiplying();
    EXPECT_GT(multiplies.size(), 50u);
    for (const auto& [name, what] : multiplies) {
        EXPECT_TRUE(names.count(name)) << name << " is no listed routine";
        EXPECT_FALSE(skipped.count(name)) << name << " is left out of the check";
        EXPECT_GT(what.size(), 8u) << name << " says nothing of its product";
    }
}

// The check the left-out routines get on their fixtures sees a register
// that was not kept and a store into the caller's frame, and leaves the four
// argument slots to the routine.
TEST(CallingContract, FixtureCheckSeesALostRegisterAndAStoreIntoTheFrame) {
    static CPUState c{};
    std::vector<uint8_t> ram(0x200000);
    c.gpr[PSX_REG_SP] = 0x801FF000u;
    {
        const FixtureContract k(c, ram.data(), 1);
        c.gpr[19] = 0;
        EXPECT_NONFATAL_FAILURE(k.expect_kept(), "register 19 not kept");
    }
    {
        const FixtureContract k(c, ram.data(), 2);
        ram[0x1FF000 + 40] ^= 1;
        EXPECT_NONFATAL_FAILURE(k.expect_kept(), "caller's frame at sp+40");
    }
    {
        const FixtureContract k(c, ram.data(), 3);
        c.gpr[PSX_REG_SP] += 8;
        EXPECT_NONFATAL_FAILURE(k.expect_kept(), "sp not kept");
        c.gpr[PSX_REG_SP] -= 8;
    }
    const FixtureContract k(c, ram.data(), 4);
    ram[0x1FF000 + 12] ^= 1;  // an argument slot
    k.expect_kept();
}

INSTANTIATE_TEST_SUITE_P(Shard, BiosContract, ::testing::Range(0, kShards));
INSTANTIATE_TEST_SUITE_P(Shard, GameContract, ::testing::Range(0, kShards));

}  // namespace
}  // namespace Tamarind::test::contract
