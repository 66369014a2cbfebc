// A machine for the translated screens and round routines: the game machine
// with every callee outside them faked through the override hook (each call
// logged with a0..a3 and the first two stack arguments; the record, motion
// and mode routines keep the few fields the screens read back; random
// numbers come from a queue; atan2, sine and cosine are integer models),
// the round's handler tables poked with the Parts' handler addresses, and
// task services standing in for the engine's: a start opens a kernel thread
// on a task record, a finish marks the task 0x10 and gives the frame back,
// the frame's closing pass closes the thread and marks it 0x11, and a disc
// request completes after a set number of frame ticks. A frame runs in the
// order the loading tasks rely on: the mode handler, the loader byte, the
// task pass (each task thread run until it yields), the posted audio
// request, the disc ticks, then the closing pass.
#pragma once

#include <algorithm>
#include <deque>
#include <functional>
#include <set>
#include <vector>

#include "generated/game/game_machine.h"
#include "runtime/dispatch/guest_threads.h"
#include "runtime/dispatch/run_loop.h"
#include "generated/game/trig_models.h"

namespace Tamarind::test {

inline constexpr uint32_t kPlay = 0x800DB090u, kMainBlock = 0x800CE2ACu;
inline constexpr uint32_t kRecords = 0x800DB164u, kSides = 0x800DCB64u, kControls = 0x800DCC84u;
inline constexpr uint32_t kFrameCounter = 0x800CE624u, kGameMode = 0x800CE62Cu, kModeDone = 0x800CE630u;
inline constexpr uint32_t kStateWord = 0x800CE634u, kBufferIndex = 0x800CE644u, kFreePacket = 0x800CE6CCu;
inline constexpr uint32_t kAudioWord = 0x800CE77Cu, kLoaderByte = 0x800CE780u, kTaskStatus = 0x800CE61Cu;
inline constexpr uint32_t kTaskHead = 0x800CE60Cu, kTaskCurrent = 0x800CE614u, kLoadRing = 0x800CE674u;
inline constexpr uint32_t kLoadIndex = 0x800CE670u;
inline constexpr uint32_t kOtA = 0x80120000u;       // the tests' ordering table A of buffer 0
inline constexpr uint32_t kTaskRecords = 0x801D0000u;  // four task records, 0x424 bytes each (clear of
                                                       // the character data blocks and the movie area)
inline constexpr uint32_t kNodes = 0x80150000u;        // nodes the fake pool hands out, 0xCC each
inline constexpr uint32_t kMainResume = 0x80FE2000u;   // where the main thread waits in a task pass

// Fields of the play state block and the records.
inline constexpr uint32_t kCount = kPlay + 0x39, kPhase = kPlay + 0x3C, kStep = kPlay + 0x40;
inline constexpr uint32_t kSub = kPlay + 0x44, kTimer = kPlay + 0x48, kCountdown = kPlay + 0x4C;
inline constexpr uint32_t kScene = kPlay + 0x50, kTaskIndex = kPlay + 0x3A, kResultNode = kPlay + 0x1C48;
inline constexpr uint32_t kRule = kPlay + 0x1C4C, kStage = kPlay + 0x1C4D, kWinner = kPlay + 0x1CD5;
inline constexpr uint32_t kRank = kPlay + 0x1C54, kAward = kPlay + 0x1C60, kRound = kPlay + 0x1CDF;
inline constexpr uint32_t kLastRound = kPlay + 0x1CDE, kPorts = kPlay + 0x1C44, kMeter = kPlay + 0x1CCC;
inline constexpr uint32_t rec(uint32_t i) { return kRecords + 0x80u * i; }
inline constexpr uint32_t side(uint32_t i) { return kSides + 24u * i; }
inline constexpr uint32_t pad_held(uint32_t k) { return 0x800CE530u + 20u * k; }
inline constexpr uint32_t pad_new(uint32_t k) { return 0x800CE53Cu + 20u * k; }

class ScreenMachine : public GameMachine {
protected:
    struct Call {
        uint32_t target, a0, a1, a2, a3, s16, s20;
        bool operator==(const Call&) const = default;
    };

    void SetUp() override {
        GameMachine::SetUp();
        install_fakes();
        install_tables();
        set_word(0x8010E9CCu, kOtA);  // ordering table A of buffer 0: its first entry
        set_word(0x8010E9CCu + 20, kOtA + 0x1000);
        set_word(kFreePacket, 0x800CEF8Cu);
        set_word(kAudioWord, 0xFFFFFFFFu);
    }

    // ---- Fakes -------------------------------------------------------------

    // A logged stand-in at target; fn runs after the call is logged.
    void fake(uint32_t target, std::function<void(CPUState&)> fn = {}) {
        stub(target, [this, target, fn](CPUState& c) {
            const uint32_t sp = c.gpr[PSX_REG_SP];
            calls.push_back({target, c.gpr[PSX_REG_A0], c.gpr[PSX_REG_A1], c.gpr[PSX_REG_A2], c.gpr[PSX_REG_A3],
                             word(sp + 16), word(sp + 20)});
            if (fn) fn(c);
        });
    }
    // A logged stand-in returning v0.
    void fake_value(uint32_t target, uint32_t v0) {
        fake(target, [v0](CPUState& c) { c.gpr[PSX_REG_V0] = v0; });
    }

    void install_fakes() {
        for (uint32_t t : kLogged) fake(t);
        fake(0x8001205Cu, [this](CPUState& c) {  // mode set
            set_word(kGameMode, c.gpr[PSX_REG_A0]);
            for (uint32_t w : {0x800CE634u, 0x800CE63Cu, 0x800CE630u, 0x800CE638u, 0x800CE640u}) set_word(w, 0);
        });
        fake(0x800586C8u, [this](CPUState& c) {  // random number
            uint32_t v = 0;
            if (!randoms.empty()) {
                v = randoms.front();
                randoms.pop_front();
            }
            c.gpr[PSX_REG_V0] = v;
        });
        fake(0x80060FB4u, [](CPUState& c) {
            c.gpr[PSX_REG_V0] = static_cast<uint32_t>(
                trig::atan2(static_cast<int32_t>(c.gpr[PSX_REG_A0]), static_cast<int32_t>(c.gpr[PSX_REG_A1])));
        });
        fake(0x80063E3Cu, [](CPUState& c) {
            c.gpr[PSX_REG_V0] = static_cast<uint32_t>(trig::sine(static_cast<int32_t>(c.gpr[PSX_REG_A0])));
        });
        fake(0x80063F18u, [](CPUState& c) {
            c.gpr[PSX_REG_V0] = static_cast<uint32_t>(trig::cosine(static_cast<int32_t>(c.gpr[PSX_REG_A0])));
        });
        fake(0x80016154u, [](CPUState& c) {  // step toward a goal
            const int16_t cur = static_cast<int16_t>(c.gpr[PSX_REG_A0]), goal = static_cast<int16_t>(c.gpr[PSX_REG_A1]);
            const int16_t d = static_cast<int16_t>(goal - cur), s = static_cast<int16_t>(c.gpr[PSX_REG_A2]);
            int32_t r = (-s <= d && d <= s) ? goal : (d > 0 ? cur + s : cur - s);
            c.gpr[PSX_REG_V0] = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(r)));
        });
        fake(0x8002B7C0u, [](CPUState& c) {  // turn an angle toward a goal
            const int32_t goal = static_cast<int16_t>(c.gpr[PSX_REG_A0]), cur = static_cast<int16_t>(c.gpr[PSX_REG_A1]);
            const int32_t step = static_cast<int16_t>(c.gpr[PSX_REG_A2]);
            const int32_t d = std::abs(goal - cur);
            int32_t r;
            if (d <= step || d >= 0x1000 - step) r = goal;
            else if (((goal - cur) & 0xFFF) <= 0x7FF) r = (cur + step) & 0xFFF;
            else r = (cur - step) & 0xFFF;
            c.gpr[PSX_REG_V0] = static_cast<uint32_t>(r);
        });
        // Record routines: the fields the screens read back.
        fake(0x8002F88Cu, [this](CPUState& c) {  // release: cleared but for the index byte
            const uint32_t r = c.gpr[PSX_REG_A0];
            const uint8_t index = byte(r + 0x60);
            for (uint32_t o = 0; o < 0x80; o += 4) set_word(r + o, 0);
            set_byte(r + 0x60, index);
        });
        for (uint32_t t : {0x8002F660u, 0x8002F6C0u})
            fake(t, [this](CPUState& c) { set_byte(c.gpr[PSX_REG_A0] + 0x61, static_cast<uint8_t>(c.gpr[PSX_REG_A1])); });
        fake(0x8002F7D0u, [this](CPUState& c) {  // display flag flipped in every part
            for_parts(c.gpr[PSX_REG_A0], [this](uint32_t p) { set_word(p + 0x68, word(p + 0x68) ^ 0x80000000u); });
        });
        fake(0x8002F490u, [this](CPUState& c) {
            const uint8_t v = static_cast<uint8_t>(c.gpr[PSX_REG_A1]);
            for_parts(c.gpr[PSX_REG_A0], [this, v](uint32_t p) { set_byte(p + 0x30, v); });
        });
        fake(0x80013BF8u, [this](CPUState& c) {  // a node of the pool, fields 0; 0 when empty
            uint32_t n = 0;
            if (!pool_empty) {
                n = kNodes + 0xCCu * nodes_taken++;
                for (uint32_t o = 0; o < 0xCC; o += 4) set_word(n + o, 0);
            }
            c.gpr[PSX_REG_V0] = n;
        });
        fake(0x8002954Cu, [this](CPUState& c) { c.gpr[PSX_REG_V0] = loader_busy; });
        fake(0x80019398u, [this](CPUState& c) { c.gpr[PSX_REG_V0] = glyphs; });
        fake(0x8004C980u, [this](CPUState& c) {  // a clear bit 0..13 of a0, from the random queue
            std::vector<uint32_t> free;
            for (uint32_t b = 0; b < 14; ++b)
                if (!(c.gpr[PSX_REG_A0] & (1u << b))) free.push_back(b);
            uint32_t v = 0;
            if (!randoms.empty()) {
                v = randoms.front();
                randoms.pop_front();
            }
            c.gpr[PSX_REG_V0] = free.empty() ? 0 : free[v % free.size()];
        });
        install_task_services();
    }

    // The part nodes of record r: its count byte +0x62 of them from +0x54.
    void for_parts(uint32_t r, const std::function<void(uint32_t)>& fn) {
        uint32_t p = word(r + 0x54);
        for (uint32_t n = byte(r + 0x62); n != 0 && p != 0; --n, p = word(p + 4)) fn(p);
    }
    // Gives record i a chain of n part nodes (0xCC apart from at) and returns
    // the first.
    uint32_t give_parts(uint32_t r, uint32_t at, uint32_t n) {
        set_word(r + 0x54, n ? at : 0);
        set_byte(r + 0x62, static_cast<uint8_t>(n));
        for (uint32_t k = 0; k < n; ++k) set_word(at + 0xCC * k + 4, k + 1 < n ? at + 0xCC * (k + 1) : 0);
        return at;
    }

    // The handler tables with the addresses the round's Parts give.
    void install_tables() {
        const uint32_t phases[3] = {0x8001A408u, 0x80019F0Cu, 0x8001B5A4u};
        const uint32_t steps[8] = {0x8001A448u, 0x8001A4B8u, 0x8001A568u, 0x8001A9F4u,
                                   0x8001AC70u, 0x8001AD60u, 0x8001AEBCu, 0x8001AF14u};
        const uint32_t ends[8] = {0x8001B6B0u, 0x8001B83Cu, 0x8001BA4Cu, 0x8001BBECu,
                                  0x8001BE54u, 0x8001C0A4u, 0x8001C7F0u, 0x8001CC50u};
        for (uint32_t i = 0; i < 3; ++i) set_word(0x80078E9Cu + 4 * i, phases[i]);
        for (uint32_t i = 0; i < 8; ++i) set_word(0x80078EA8u + 4 * i, steps[i]);
        for (uint32_t i = 0; i < 8; ++i) set_word(0x80078EC8u + 4 * i, ends[i]);
    }

    // ---- Frames ------------------------------------------------------------

    // One frame of the round: the frame counter raised, then the phase
    // handler through the phase table.
    void frame() {
        set_word(kFrameCounter, word(kFrameCounter) + 1);
        const uint32_t handler = word(0x80078E9Cu + 4u * half(kPhase));
        call_routine(handler, kPlay);
    }

    // The resume points of the routine entered at entry: every row of its
    // native function but its entry's.
    std::vector<uint32_t> resume_points(uint32_t entry) const {
        std::vector<uint32_t> out;
        const PsxGameDispatchEntry* e = psx_game_row_lookup(entry);
        if (!e) return out;
        for (uint32_t i = 0; i < psx_game_tables->row_count; ++i) {
            const PsxGameDispatchEntry& row = psx_game_tables->rows[i];
            if (row.fn == e->fn && row.resume_pc != 0) out.push_back(row.resume_pc);
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    // The routine called with a0..a3 once plainly and once with every
    // interrupt check switching the guest away and back through the resume
    // point of its address: the same result, calls and guest memory (but
    // the stack's page) both ways, from the same random numbers and pool.
    // The checks' addresses go into resumed.
    void expect_switching_like_plain(std::set<uint32_t>& resumed, uint32_t routine, uint32_t a0 = 0, uint32_t a1 = 0,
                                     uint32_t a2 = 0, uint32_t a3 = 0) {
        const std::vector<uint8_t> before(ram, ram + 0x200000);
        const std::deque<uint32_t> script = randoms;
        const uint32_t taken = nodes_taken;
        calls.clear();
        const uint32_t v0 = call_routine(routine, a0, a1, a2, a3);
        const std::vector<Call> plain_calls = calls;
        const std::vector<uint8_t> plain(ram + 0x10000, ram + 0x1FF000);
        std::copy(before.begin(), before.end(), ram);
        randoms = script;
        nodes_taken = taken;
        calls.clear();
        const SwitchedCall r = switching_call(routine, a0, a1, a2, a3);
        EXPECT_TRUE(r.returned) << std::hex << routine << " " << r.fatal;
        EXPECT_EQ(ctx.gpr[PSX_REG_V0], v0) << std::hex << routine;
        EXPECT_EQ(calls, plain_calls) << std::hex << routine;
        const auto diff = std::mismatch(plain.begin(), plain.end(), ram + 0x10000);
        EXPECT_TRUE(diff.first == plain.end()) << std::hex << routine << ": guest memory differs from 0x"
                                               << 0x80010000u + (diff.first - plain.begin());
        resumed.insert(r.switches.begin(), r.switches.end());
    }
    // The resume points of the routine at entry that no check in resumed
    // came back through.
    std::vector<uint32_t> never_resumed(uint32_t entry, const std::set<uint32_t>& resumed) const {
        std::vector<uint32_t> out;
        for (uint32_t a : resume_points(entry))
            if (!resumed.count(a)) out.push_back(a);
        return out;
    }

    // One frame in the loading tasks' order, with handler as the mode
    // handler's work.
    void task_frame(const std::function<void()>& handler) {
        set_word(kFrameCounter, word(kFrameCounter) + 1);
        handler();
        set_byte(kLoaderByte, static_cast<uint8_t>(loader_busy));
        task_pass();
        const uint32_t request = word(kAudioWord);
        if (static_cast<int32_t>(request) >= 0) {
            posted.push_back(request);
            set_word(kAudioWord, 0xFFFFFFFFu);
        }
        for (Disc& d : discs)
            if (d.ticks > 0 && --d.ticks == 0) set_half(d.slot + 6, 1);
        if (loader_ticks > 0 && --loader_ticks == 0) loader_busy = 0;
        close_tasks();
    }

    // ---- Task services ---------------------------------------------------

    struct Disc {
        uint32_t slot, entry;
        int ticks;
    };

    static uint32_t task_record(uint32_t k) { return kTaskRecords + 0x424u * k; }
    uint32_t tcb_of(uint32_t handle) const { return word(0x110) + PSX_TCB_SIZE * (handle & 0xFFFFu); }

    void install_task_services() {
        for (uint32_t k = 0; k < 4; ++k) free_records.insert(k);
        fake(0x800187F0u, [this](CPUState& c) {  // start
            if (free_records.empty()) {
                c.gpr[PSX_REG_V0] = 0xFFFFFFFFu;
                return;
            }
            const uint32_t k = *free_records.begin();
            free_records.erase(free_records.begin());
            const uint32_t r = task_record(k), entry = c.gpr[PSX_REG_A0], param = c.gpr[PSX_REG_A1];
            if (c.gpr[PSX_REG_A2] != 0)
                for (uint32_t w = 0; w < 4; ++w) set_word(r + 0x14 + 4 * w, word(c.gpr[PSX_REG_A2] + 4 * w));
            const uint32_t saved[4] = {c.gpr[PSX_REG_A0], c.gpr[PSX_REG_A1], c.gpr[PSX_REG_A2], c.gpr[PSX_REG_V0]};
            c.gpr[PSX_REG_A0] = entry;
            c.gpr[PSX_REG_A1] = r + 0x420;
            c.gpr[PSX_REG_A2] = 0;
            EXPECT_EQ(psx_native_bios_service(&c, 0xB0, 0x0E), 1);
            const uint32_t handle = c.gpr[PSX_REG_V0];
            c.gpr[PSX_REG_A0] = saved[0];
            c.gpr[PSX_REG_A1] = saved[1];
            c.gpr[PSX_REG_A2] = saved[2];
            set_word(r, 0);
            set_word(r + 8, handle);
            set_half(r + 0xC, static_cast<uint16_t>(k));
            set_half(r + 0xE, static_cast<uint16_t>(param));
            uint32_t tail = 0;
            for (uint32_t t = word(kTaskHead); t != 0; t = word(t)) tail = t;
            if (tail) set_word(tail, r);
            else set_word(kTaskHead, r);
            set_word(r + 4, tail);
            set_half(kTaskStatus + 2 * k, 1);
            c.gpr[PSX_REG_V0] = k;
            started.push_back(entry);
        });
        fake(0x800188BCu, [this](CPUState& c) {  // finish: status 0x10, back to the main thread
            const uint32_t r = word(kTaskCurrent);
            set_half(kTaskStatus + 2u * half(r + 0xC), 0x10);
            c.gpr[PSX_REG_A0] = 0xFF000000u;
            c.gpr[PSX_REG_RA] = 0x80058608u;
        });
        fake(0x80018688u, [this](CPUState& c) {  // disc request
            const uint32_t i = half(kLoadIndex) & 7u, slot = kLoadRing + 8 * i;
            set_word(slot, c.gpr[PSX_REG_A0]);
            set_half(slot + 4, static_cast<uint16_t>(c.gpr[PSX_REG_A1]));
            set_half(slot + 6, 0);
            set_half(kLoadIndex, static_cast<uint16_t>((i + 1) & 7u));
            discs.push_back({slot, c.gpr[PSX_REG_A0], disc_ticks});
            c.gpr[PSX_REG_V0] = slot;
        });
        // The main thread, switched back to: the task pass goes on.
        stub(kMainResume, [](CPUState& c) {
            psx_scheduler_set_return_tcb(0);
            c.gpr[PSX_REG_RA] = 0;
        });
    }

    // Runs every task of the list on its thread until it yields or ends.
    void task_pass() {
        for (uint32_t r = word(kTaskHead); r != 0; r = word(r)) {
            if (half(kTaskStatus + 2u * half(r + 0xC)) != 1) continue;
            set_word(kTaskCurrent, r);
            const uint32_t t = tcb_of(word(r + 8)), main = tcb_of(0xFF000000u);
            psx_save_context_to_tcb(&ctx, main, kMainResume);
            psx_sched_set_current_tcb(&ctx, t);
            const Outcome o = guarded(200000, [this] {
                psx_scheduler_run(&ctx);
                return true;
            });
            EXPECT_TRUE(o.returned) << o.fatal << (o.step_limit ? " step limit" : "");
            EXPECT_EQ(psx_sched_current_tcb(&ctx), main);
        }
        set_word(kTaskCurrent, 0);
    }

    // Closes every task whose status is 0x10: thread closed, record unlinked
    // and free, status 0x11.
    void close_tasks() {
        for (uint32_t r = word(kTaskHead), prev = 0; r != 0;) {
            const uint32_t next = word(r), k = half(r + 0xC);
            if (half(kTaskStatus + 2 * k) != 0x10) {
                prev = r;
                r = next;
                continue;
            }
            const uint32_t saved = ctx.gpr[PSX_REG_A0];
            ctx.gpr[PSX_REG_A0] = word(r + 8);
            EXPECT_EQ(psx_native_bios_service(&ctx, 0xB0, 0x0F), 1);
            ctx.gpr[PSX_REG_A0] = saved;
            if (prev) set_word(prev, next);
            else set_word(kTaskHead, next);
            set_half(kTaskStatus + 2 * k, 0x11);
            free_records.insert(k);
            r = next;
        }
    }

    // ---- Logs --------------------------------------------------------------

    std::vector<Call> of(uint32_t target) const {
        std::vector<Call> out;
        for (const Call& c : calls)
            if (c.target == target) out.push_back(c);
        return out;
    }
    std::vector<uint32_t> targets() const {
        std::vector<uint32_t> out;
        for (const Call& c : calls) out.push_back(c.target);
        return out;
    }
    // Motions chosen, in order: (record, motion) for a record's own table,
    // (record, 0x100 + motion) for the global one.
    std::vector<std::pair<uint32_t, uint32_t>> motions() const {
        std::vector<std::pair<uint32_t, uint32_t>> out;
        for (const Call& c : calls)
            if (c.target == 0x8002F660u || c.target == 0x8002F6C0u)
                out.emplace_back(c.a0, c.target == 0x8002F660u ? c.a1 : 0x100 + c.a1);
        return out;
    }
    std::vector<uint32_t> audio() const {
        std::vector<uint32_t> out;
        for (const Call& c : of(0x80024ECCu)) out.push_back(c.a0);
        return out;
    }

    std::vector<Call> calls;
    std::deque<uint32_t> randoms;
    std::vector<uint32_t> posted, started;
    std::vector<Disc> discs;
    std::set<uint32_t> free_records;
    uint32_t loader_busy = 0, glyphs = 0, nodes_taken = 0;
    int disc_ticks = 1, loader_ticks = 0;
    bool pool_empty = false;

    // Callees that only log (and leave v0 as it was).
    static constexpr uint32_t kLogged[] = {
        0x800296E8u, 0x80037E18u, 0x8002FB50u, 0x80034AFCu, 0x80043EB8u, 0x800632E0u, 0x80045508u, 0x80056120u,
        0x80012F08u, 0x800141A4u, 0x80014204u, 0x80024ECCu, 0x80045618u, 0x80045898u, 0x80045A94u, 0x80045C54u,
        0x80046A18u, 0x80046FD0u, 0x800471FCu, 0x80047498u, 0x80048AE4u, 0x80048F68u, 0x80012E00u, 0x80012E60u,
        0x80013964u, 0x8002F4CCu, 0x8002F818u, 0x8002BE90u, 0x80055CACu, 0x80030A0Cu, 0x80018D84u, 0x80019084u,
        0x80017984u, 0x8002FAACu, 0x80015F50u, 0x80016078u, 0x8002F720u, 0x8002C59Cu, 0x8005604Cu, 0x80023C20u,
        0x800144FCu};
};

}  // namespace Tamarind::test
