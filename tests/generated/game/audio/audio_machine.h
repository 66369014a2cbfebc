// A machine for the audio request layer and the CD data loader: the game's
// jump tables pointing at the routines' case entries, and fakes for the
// console-SDK routines they call (CD-ROM, sound and SPU libraries), served
// through the dispatcher's override hook. The fakes log every call in order;
// the CD fakes answer one scripted result per call (or a default), keep the
// drive's result bytes, a position and a small disc of sectors for reads;
// the sound fakes hand out bank handles, sequence ids and voices and model
// the piecewise sample transfer.
#pragma once

#include <algorithm>
#include <deque>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "generated/game/game_machine.h"
#include "generated/game/audio/audio_layout.h"

namespace Tamarind::test {

struct FakeCall {
    uint32_t fn;
    std::vector<uint32_t> args;  // a0..a3, then the stack words the callee reads
};

// The small request handler's cases in the order the test table maps ids to
// them, and ids this test data gives them.
inline constexpr uint32_t kPauseCase = 0x80024FA8u, kStopCase = 0x80025314u, kMonoCase = 0x8002539Cu,
                          kStereoCase = 0x800253B0u, kIdleStopCase = 0x800253C8u, kMusicStopCase = 0x80025430u,
                          kSilenceCase = 0x8002546Cu, kFade1Case = 0x80025484u, kFade2Case = 0x8002549Cu,
                          kFade3Case = 0x800254B4u, kFade4Case = 0x800254CCu, kReleaseACase = 0x800254F4u,
                          kReleaseBCase = 0x8002554Cu, kReleaseCCase = 0x800255A4u, kReverb25Case = 0x800255FCu,
                          kReverb10Case = 0x80025620u, kSlot5Case = 0x80025644u, kSlot6Case = 0x80025680u,
                          kSlot7Case = 0x800256C0u, kSlot8Case = 0x80025700u, kResetCase = 0x80025740u,
                          kSmallExit = 0x80025780u;
// id -> case of the test's small request table (ids not named: the exit).
inline const std::map<uint32_t, uint32_t> kSmallIds = {
    {1, kPauseCase},       {2, kStopCase},        {3, kMonoCase},       {4, kStereoCase},    {5, kIdleStopCase},
    {6, kMusicStopCase},   {7, kSilenceCase},     {8, kFade1Case},      {9, kFade2Case},     {10, kFade3Case},
    {11, kFade4Case},      {12, kReleaseACase},   {13, kReleaseBCase},  {14, kStopCase},     {15, kSilenceCase},
    {16, kReleaseCCase},   {17, kReverb25Case},   {18, kReverb10Case},  {19, kSlot5Case},    {20, kSlot6Case},
    {21, kSlot7Case},      {22, kSlot8Case},      {23, kResetCase},     {60, kSmallExit}};

// The stop switch: stop id -> its case.
inline const std::map<uint32_t, uint32_t> kStopCases = {
    {0x108B, 0x80025CB4u}, {0x108F, 0x80025CBCu}, {0x1096, 0x80025CC4u}, {0x109B, 0x80025CCCu},
    {0x10AD, 0x80025CD4u}, {0x10BA, 0x80025CDCu}, {0x10DB, 0x80025CE4u}, {0x10E2, 0x80025CECu},
    {0x10F5, 0x80025CF4u}, {0x10F8, 0x80025CFCu}, {0x10F9, 0x80025D04u}, {0x10AA, 0x80025D54u}};

// The loader's state cases (30.101's table).
inline const std::map<uint32_t, uint32_t> kStateCases = {
    {0x01, 0x80027F3Cu}, {0x15, 0x8002826Cu}, {0x16, 0x800282D8u}, {0x17, 0x8002833Cu}, {0x18, 0x80028368u},
    {0x19, 0x80028394u}, {0x1A, 0x8002841Cu}, {0x1B, 0x80028448u}, {0x1C, 0x8002846Cu}, {0x1D, 0x80028494u},
    {0x1E, 0x800284F4u}, {0x1F, 0x8002851Cu}, {0x20, 0x80027B08u}, {0x24, 0x80027F7Cu}, {0x25, 0x80027FD0u},
    {0x26, 0x80028040u}, {0x27, 0x800280A0u}, {0x28, 0x800280DCu}, {0x29, 0x80028100u}, {0x2A, 0x8002812Cu},
    {0x2B, 0x80028150u}, {0x2C, 0x80028178u}, {0x2D, 0x800281CCu}, {0x2E, 0x800281F4u}, {0x33, 0x800285C0u},
    {0x34, 0x80028620u}, {0x35, 0x800286B0u}, {0x36, 0x80028728u}, {0x37, 0x800287B0u}, {0x38, 0x800287DCu},
    {0x39, 0x80028808u}, {0x3A, 0x8002882Cu}, {0x3B, 0x80028850u}, {0x3C, 0x80028894u}, {0x3D, 0x800288B4u},
    {0x3E, 0x80028954u}, {0x3F, 0x800289F4u}, {0x40, 0x80028AE0u}, {0x41, 0x80028B54u}, {0x42, 0x80028B80u},
    {0x43, 0x80028BA4u}, {0x44, 0x80028BC4u}, {0x45, 0x80028BE0u}, {0x46, 0x80028C24u}, {0x47, 0x80028C6Cu},
    {0x48, 0x80028DF8u}, {0x49, 0x80028EE0u}, {0x4A, 0x80028F0Cu}, {0x4B, 0x80028F84u}, {0x4C, 0x80028FACu},
    {0x4D, 0x80029048u}, {0x4E, 0x800290E4u}, {0x4F, 0x80027AA8u}};
inline constexpr uint32_t kLoaderTail = 0x8002919Cu;
// The gate cases, and the test's choice of case per state.
inline constexpr uint32_t kGateByPause = 0x800293A8u, kGate0 = 0x800293B8u, kGate2 = 0x800293C4u,
                          kGate3 = 0x800293CCu, kGate1 = 0x800293D4u, kGateKeep = 0x800293DCu;
inline uint32_t test_gate_case(uint32_t state) {
    if (state == 0 || state == 0x20 || state == 0x23) return kGateByPause;
    if (state == 1) return kGate0;
    if (state >= 0x15 && state <= 0x1F) return kGate1;
    if (state >= 0x24 && state <= 0x2E) return kGate3;
    if (state >= 0x33 && state <= 0x4E) return kGate3;
    if (state == 0x4F) return kGate2;
    return kGateKeep;
}

// The bank request cases in address order; the test table gives case i the
// id 0xF001 + i.
inline std::vector<uint32_t> bank_cases() {
    std::vector<uint32_t> c = {0x80026340u, 0x800263D8u, 0x80026C20u, 0x80026C38u, 0x80026B94u, 0x800270B4u,
                               0x800270ACu, 0x80027094u};
    for (uint32_t k = 0x01; k <= 0x0F; ++k) c.push_back(0x8002646Cu + 0x2C * (k - 0x01));
    for (uint32_t k = 0x10; k <= 0x29; ++k) c.push_back(0x8002671Cu + 0x2C * (k - 0x10));
    for (uint32_t k = 0x2A; k <= 0x2F; ++k) c.push_back(0x80026BDCu + 8 * (k - 0x2A));
    for (uint32_t k = 0x31; k <= 0x41; ++k) c.push_back(0x80026C58u + 0x2C * (k - 0x31));
    for (uint32_t k = 0x42; k <= 0x52; ++k) c.push_back(0x80026F44u + 8 * (k - 0x42));
    for (uint32_t k = 0x6F; k <= 0x7C; ++k) c.push_back(0x800270FCu + 8 * (k - 0x6F));
    for (uint32_t k = 0x53; k <= 0x63; ++k) c.push_back(0x80026FCCu + 8 * (k - 0x53));
    for (uint32_t k = 0x64; k <= 0x69; ++k) c.push_back(0x80027054u + 8 * (k - 0x64));
    std::sort(c.begin(), c.end());
    return c;
}

// One effect of the sound-effect table.
struct Effect {
    uint32_t id;
    int16_t program = 1, tone = 2, note = 0x3C, fine = 0;
    uint16_t left = 100, right = 90;
    uint8_t repeat = 0;
    uint32_t bank_key = 0x11;
};

// One bank file record.
struct BankFile {
    uint32_t key, first_sector = 1000, header_bytes = 0x40, header_sectors = 2, body_sector = 1002,
                  body_sectors = 10;
};

// One CD track record.
struct Track {
    uint8_t left = 100, right = 90, channel = 1, file = 2;
    int32_t length = 100;  // units of 6 ticks
    int32_t first_sector = 1000;
    uint8_t loop = 0;
};

// The game's jump tables of the audio routines as the tests give them:
// small requests by kSmallIds, the stop switch, bank cases in address order
// from 0xF001, the loader's states and the test's gate cases.
template <class SetWord>
void install_audio_jump_tables(SetWord set_word) {
    for (uint32_t id = 1; id <= 60; ++id) {
        auto it = kSmallIds.find(id);
        set_word(SMALL_REQUEST_JUMP_TABLE + 4 * (id - 1), it == kSmallIds.end() ? kSmallExit : it->second);
    }
    for (uint32_t i = 0; i <= 0x6E; ++i) {
        auto it = kStopCases.find(0x108B + i);
        set_word(SOUND_STOP_JUMP_TABLE + 4 * i, it == kStopCases.end() ? 0x80025D58u : it->second);
    }
    const std::vector<uint32_t> cases = bank_cases();
    for (uint32_t i = 0; i < cases.size(); ++i) set_word(BANK_REQUEST_JUMP_TABLE + 4 * i, cases[i]);
    for (uint32_t s = 0; s <= 0x4F; ++s) {
        auto it = kStateCases.find(s);
        set_word(CD_LOADER_STATE_TABLE + 4 * s, it == kStateCases.end() ? kLoaderTail : it->second);
        set_word(CD_LOADER_GATE_TABLE + 4 * s, test_gate_case(s));
    }
}

class AudioMachine : public GameMachine {
protected:
    void SetUp() override {
        GameMachine::SetUp();
        ctx.gpr[PSX_REG_GP] = 0x8009DCC8u;
        install_jump_tables();
        install_fakes();
        // The loader at rest, slots empty, no music.
        for (uint32_t k = 0; k < 13; ++k) {
            set_word(SOUND_BANK_HANDLES + 4 * k, 999);
            set_word(SOUND_BANK_KEYS + 4 * k, 999);
        }
        set_word(MUSIC_SEQUENCE_IDS, 999);
        set_word(MUSIC_SEQUENCE_IDS + 4, 999);
        set_word(PENDING_AUDIO_REQUEST, 0xFFFFFFFFu);
    }

    // ---- Game data ----------------------------------------------------------
    void install_jump_tables() {
        install_audio_jump_tables([this](uint32_t a, uint32_t v) { set_word(a, v); });
    }
    // The id of a bank case under the test table.
    static uint32_t bank_id(uint32_t case_address) {
        const std::vector<uint32_t> cases = bank_cases();
        for (uint32_t i = 0; i < cases.size(); ++i)
            if (cases[i] == case_address) return 0xF001u + i;
        return 0;
    }

    void set_effect(uint32_t index, const Effect& e) {
        const uint32_t at = SOUND_EFFECT_TABLE + 44 * index;
        for (uint32_t i = 0; i < 44; i += 4) set_word(at + i, 0xA5A5A5A5u);  // bytes not read
        set_word(at, e.id);
        set_half(at + 0x18, static_cast<uint16_t>(e.program));
        set_half(at + 0x1A, static_cast<uint16_t>(e.tone));
        set_half(at + 0x1C, static_cast<uint16_t>(e.note));
        set_half(at + 0x1E, static_cast<uint16_t>(e.fine));
        set_half(at + 0x22, e.left);
        set_half(at + 0x24, e.right);
        set_byte(at + 0x26, e.repeat);
        set_word(at + 0x28, e.bank_key);
    }
    // Every table entry gets an id no request uses.
    void clear_effects() {
        for (uint32_t i = 0; i < SOUND_EFFECT_RECORDS; ++i) set_effect(i, Effect{0xDEAD0000u + i});
    }
    void set_slot(uint32_t slot, uint32_t key, uint32_t handle) {
        set_word(SOUND_BANK_KEYS + 4 * slot, key);
        set_word(SOUND_BANK_HANDLES + 4 * slot, handle);
    }
    void set_bank_file(uint32_t index, const BankFile& b) {
        const uint32_t at = SOUND_BANK_FILE_TABLE + 44 * index;
        set_word(at + 0x00, b.first_sector);
        set_word(at + 0x04, b.header_bytes);
        set_word(at + 0x08, b.header_sectors);
        set_word(at + 0x0C, b.body_sector);
        set_word(at + 0x14, b.body_sectors);
        set_word(at + 0x1C, b.key);
    }
    // Every bank file record gets a key no request uses.
    void clear_bank_files() {
        for (uint32_t i = 0; i < 130; ++i) set_bank_file(i, BankFile{0xBEEF0000u + i});
    }
    void set_track(uint32_t index, const Track& t) {
        const uint32_t at = CD_TRACK_TABLE + 40 * index;
        set_byte(at + 0, t.left);
        set_byte(at + 1, t.right);
        set_byte(at + 2, t.channel);
        set_byte(at + 3, t.file);
        set_word(at + 4, static_cast<uint32_t>(t.length));
        set_word(at + 8, static_cast<uint32_t>(t.first_sector));
        set_byte(at + 12, t.loop);
    }
    void set_music(uint32_t index, uint32_t request, uint8_t left, uint8_t right, uint32_t sector = 0,
                   uint32_t bytes = 0, int16_t sectors = 0) {
        const uint32_t at = MUSIC_TABLE + 40 * index;
        set_word(at, request);
        set_word(at + 0x18, sector);
        set_word(at + 0x1C, bytes);
        set_half(at + 0x20, static_cast<uint16_t>(sectors));
        set_byte(at + 0x23, left);
        set_byte(at + 0x24, right);
    }

    uint8_t state() const { return byte(CD_LOADER_STATE); }
    void set_state(uint8_t s) { set_byte(CD_LOADER_STATE, s); }
    int16_t shalf(uint32_t a) const { return static_cast<int16_t>(half(a)); }
    std::vector<uint32_t> history() const {
        return {word(AUDIO_REQUEST_HISTORY), word(AUDIO_REQUEST_HISTORY + 4), word(AUDIO_REQUEST_HISTORY + 8)};
    }

    // ---- Running --------------------------------------------------------------
    // Runs routine with a0, or, while switching, with the guest switched away
    // at every interrupt check and resumed through the check's resume entry
    // (a check without one fails the test).
    void run(uint32_t routine, uint32_t a0 = 0) {
        if (!switching_) {
            call_routine(routine, a0);
            return;
        }
        // The switch is taken where the exception vector leads (the stand-in
        // of call_switching), not by the native kernel's exception service.
        uint32_t vector[4];
        for (uint32_t i = 0; i < 4; ++i) vector[i] = word(0x80 + 4 * i);
        const uint32_t to_stand_in[4] = {0x3C1A0000u, 0x275A27ACu, 0x03400008u, 0};
        for (uint32_t i = 0; i < 4; ++i) set_word(0x80 + 4 * i, to_stand_in[i]);
        s_kernel_hook = g_psx_bios_hle_hook;
        g_psx_bios_hle_hook = kernel_calls_only;
        const SwitchedCall s = call_switching_game(routine, a0);
        g_psx_bios_hle_hook = s_kernel_hook;
        for (uint32_t i = 0; i < 4; ++i) set_word(0x80 + 4 * i, vector[i]);
        EXPECT_TRUE(s.returned) << std::hex << routine << " " << s.fatal << " after " << std::dec
                                << s.switches.size() << " switches, the last at 0x" << std::hex
                                << (s.switches.empty() ? 0u : s.switches.back());
        switches_ += s.switches.size();
    }
    void request(uint32_t id) { run(AUDIO_REQUEST, id); }
    // One loader tick; the vertical-blank count moves on by one after it.
    void tick() {
        run(CD_LOADER_TICK);
        ++vblank;
    }

    // call_switching for game code: every interrupt check switches the guest
    // away, and it comes back through the resume entry of the check's
    // address. A game row is entered with the pc word as the dispatcher
    // enters it once its own check at that address has passed (the check
    // just taken: the raised software interrupt would take it again); a fake
    // or a kernel address goes through the dispatcher.
    SwitchedCall call_switching_game(uint32_t routine, uint32_t a0) {
        SwitchedCall out;
        ctx.gpr[PSX_REG_A0] = a0;
        static uint32_t s_epc, s_check;
        stub(0x27ACu, [](CPUState& c) {
            s_epc = c.cop0[PSX_COP0_EPC];
            s_check = psx_last_irq_check_pc();
            stop_run();
        });
        const int32_t defer = g_psx_cyc_bb_defer;
        ctx.cop0[PSX_COP0_SR] |= 0x101u;
        ctx.cop0[PSX_COP0_CAUSE] |= 0x100u;
        Outcome o = call(routine);
        while (o.stopped && out.switches.size() < 100000) {
            const uint32_t sr = ctx.cop0[PSX_COP0_SR];
            ctx.cop0[PSX_COP0_SR] = (sr & ~0xFu) | ((sr >> 2) & 0xFu);
            psx_irq_delivery_reset();
            g_psx_cyc_bb_defer = defer;
            g_psx_dispatch_depth = 0;
            if (s_check == kSentinel) {
                o.returned = true;
                break;
            }
            out.switches.push_back(s_epc);
            if (s_epc == PSX_EXC_SENTINEL) {
                out.fatal = "the check that continues at 0x" + hex(s_check) + " has no resume point";
                break;
            }
            o = resume_at(s_epc);
        }
        ctx.cop0[PSX_COP0_CAUSE] &= ~0x300u;
        unstub(0x27ACu);
        if (out.fatal.empty()) out.fatal = o.fatal;
        out.returned = o.returned;
        return out;
    }
    Outcome resume_at(uint32_t pc) {
        const PsxGameDispatchEntry* row = psx_game_row_lookup(pc);
        if (!row || faked_.count(pc & 0x1FFFFFFFu)) return resume(pc);
        bool back = false;
        stub(kSentinel, [&back](CPUState& c) {
            back = true;
            c.cop0[PSX_COP0_CAUSE] &= ~0x300u;
            c.gpr[PSX_REG_RA] = 0;
        });
        const Outcome out = guarded(100000, [&] {
            ctx.pc = row->resume_pc;
            row->fn(&ctx);
            if (ctx.pc != 0) psx_dispatch(&ctx, ctx.pc);
            return back;
        });
        unstub(kSentinel);
        return out;
    }

    // The scenario run twice from the same machine: plainly, and switched
    // away at every interrupt check. The game's words, tables and buffers
    // and the library calls must come out the same.
    template <class Scenario>
    void expect_same_when_switched(Scenario scenario) {
        const std::vector<uint8_t> start(ram, ram + 0x200000);
        const uint32_t vblank0 = vblank, position0 = position, left0 = samples_left;
        clear_log();
        scenario();
        const std::vector<uint8_t> plain(ram, ram + 0x200000);
        const std::vector<uint32_t> plain_calls = callees();
        std::memcpy(ram, start.data(), start.size());
        vblank = vblank0;
        position = position0;
        samples_left = left0;
        clear_log();
        switching_ = true;
        switches_ = 0;
        scenario();
        switching_ = false;
        EXPECT_GT(switches_, 0u);
        EXPECT_EQ(callees(), plain_calls);
        const uint32_t regions[][2] = {{0x9D000u, 0xA0000u}, {0xDC000u, 0xDF000u}, {0x190000u, 0x1B0000u}};
        for (const auto& r : regions) {
            for (uint32_t a = r[0]; a < r[1]; ++a) {
                if (ram[a] != plain[a]) {
                    ADD_FAILURE() << "guest byte 0x" << std::hex << (0x80000000u | a) << " differs";
                    break;
                }
            }
        }
    }
    void ticks(int n) {
        for (int i = 0; i < n; ++i) tick();
    }

    // ---- Fakes --------------------------------------------------------------
    void fake(uint32_t address, std::function<void(CPUState&)> fn) {
        faked_.insert(address & 0x1FFFFFFFu);
        stub(address, std::move(fn));
    }
    void install_fakes() {
        for (uint32_t fn : {CD_READY_CALLBACK, CD_CONTROL_WAIT, CD_MIX, SND_KEY_OFF_VOICE, SND_VOICE_VOLUME_SET,
                            SND_VOICES_RESET, SND_SEQ_VOLUME, SND_SEQ_TABLE, SND_TICK_MODE, SND_TICK_START,
                            SND_TICK_STOP, SND_SPU_QUIT, SND_MONO, SND_STEREO, SND_REVERB_ON, SND_REVERB_TYPE,
                            SND_REVERB_DEPTH, SND_VOICE_COUNT, SND_ONE_SHOT, SND_SEQ_PLAY, SND_CD_VOLUME,
                            SND_SERVICE, SND_SEQ_STOP, SND_SEQ_TICK, SND_KEY_OFF_NOTE, SND_BANK_CLOSE,
                            SND_SEQ_CLOSE, SND_SEQ_PAUSE, SPU_INPUT_SWITCH, SPU_REVERB_CLEAR, SPU_TRANSFER_SYNC,
                            SPU_TRANSFER_MODE, SPU_TRANSFER_ADDRESS, SND_BANK_OPEN, SND_SEQ_OPEN,
                            SND_TRANSFER_WAIT, SPU_COMMON_ATTR}) {
            fake(fn, [this, fn](CPUState& c) {
                log(fn, c);
                c.gpr[PSX_REG_V0] = result(fn);
            });
        }
        defaults_[SND_BANK_OPEN] = 7;
        defaults_[SND_TRANSFER_WAIT] = 1;
        defaults_[CD_SYNC] = 2;
        defaults_[CD_CONTROL] = 1;
        defaults_[CD_READ] = 1;
        fake(SND_KEY_ON_TONE, [this](CPUState& c) {
            log(SND_KEY_ON_TONE, c, {word(c.gpr[PSX_REG_SP] + 0x10), word(c.gpr[PSX_REG_SP] + 0x14),
                                     word(c.gpr[PSX_REG_SP] + 0x18)});
            c.gpr[PSX_REG_V0] = result(SND_KEY_ON_TONE);
        });
        fake(SND_VOICE_VOLUME_GET, [this](CPUState& c) {
            log(SND_VOICE_VOLUME_GET, c);
            const uint32_t v = c.gpr[PSX_REG_A0];
            set_half(c.gpr[PSX_REG_A1], static_cast<uint16_t>(voice_left[v % 24]));
            set_half(c.gpr[PSX_REG_A2], static_cast<uint16_t>(voice_right[v % 24]));
            c.gpr[PSX_REG_V0] = 0;
        });
        fake(SPU_CAPTURE_READ, [this](CPUState& c) {
            log(SPU_CAPTURE_READ, c);
            c.gpr[PSX_REG_V0] = capture_half;
        });
        fake(VSYNC, [this](CPUState& c) {
            log(VSYNC, c);
            c.gpr[PSX_REG_V0] = c.gpr[PSX_REG_A0] == 0xFFFFFFFFu ? vblank : 0;
        });
        fake(CD_SYNC, [this](CPUState& c) {
            log(CD_SYNC, c);
            const uint32_t r = result(CD_SYNC);
            if ((r == 2 || r == 5) && c.gpr[PSX_REG_A1] != 0) put_status(c.gpr[PSX_REG_A1]);
            c.gpr[PSX_REG_V0] = r;
        });
        fake(CD_CONTROL, [this](CPUState& c) {
            log(CD_CONTROL, c);
            const uint32_t r = result(CD_CONTROL);
            const uint8_t cmd = static_cast<uint8_t>(c.gpr[PSX_REG_A0]);
            const uint32_t p = c.gpr[PSX_REG_A1];
            std::vector<uint8_t> params;
            const size_t n = cmd == 0x02 ? 3 : cmd == 0x0D ? 2 : cmd == 0x0E ? 1 : 0;
            for (size_t i = 0; p != 0 && i < n; ++i) params.push_back(byte(p + static_cast<uint32_t>(i)));
            drive.push_back({cmd, params, r != 0});
            if (r != 0 && cmd == 0x02 && p != 0) position = sector_of(byte(p), byte(p + 1), byte(p + 2));
            if (r != 0 && c.gpr[PSX_REG_A2] != 0) put_status(c.gpr[PSX_REG_A2]);
            c.gpr[PSX_REG_V0] = r;
        });
        fake(CD_POSITION, [this](CPUState& c) {
            log(CD_POSITION, c);
            const uint32_t n = c.gpr[PSX_REG_A0] + 150, at = c.gpr[PSX_REG_A1];
            set_byte(at, bcd(n / 4500));
            set_byte(at + 1, bcd((n / 75) % 60));
            set_byte(at + 2, bcd(n % 75));
            c.gpr[PSX_REG_V0] = at;
        });
        fake(CD_READ, [this](CPUState& c) {
            log(CD_READ, c);
            const uint32_t r = result(CD_READ);
            if (r != 0) {
                for (uint32_t s = 0; s < c.gpr[PSX_REG_A0]; ++s) {
                    auto it = disc.find(position + s);
                    for (uint32_t i = 0; i < 2048; ++i)
                        set_byte(c.gpr[PSX_REG_A1] + 2048 * s + i, it == disc.end() ? 0 : it->second[i]);
                }
            }
            c.gpr[PSX_REG_V0] = r;
        });
        fake(CD_READ_SYNC, [this](CPUState& c) {
            log(CD_READ_SYNC, c);
            c.gpr[PSX_REG_V0] = result(CD_READ_SYNC);
        });
        fake(SND_TRANSFER_PIECE, [this](CPUState& c) {
            log(SND_TRANSFER_PIECE, c);
            const int16_t slot = static_cast<int16_t>(c.gpr[PSX_REG_A2]);
            if (slot < 0 || slot > 16) {
                c.gpr[PSX_REG_V0] = 0xFFFFFFFFu;
                return;
            }
            if (samples_left == 0) samples_left = sample_bytes;
            const uint32_t n = std::min(c.gpr[PSX_REG_A1], samples_left);
            pieces.push_back({c.gpr[PSX_REG_A0], n});
            samples_left -= n;
            c.gpr[PSX_REG_V0] = samples_left != 0 ? 0xFFFFFFFEu : static_cast<uint32_t>(slot);
        });
    }

    // Calls of one callee, in order.
    std::vector<FakeCall> calls_of(uint32_t fn) const {
        std::vector<FakeCall> out;
        for (const FakeCall& c : calls)
            if (c.fn == fn) out.push_back(c);
        return out;
    }
    size_t count(uint32_t fn) const { return calls_of(fn).size(); }
    // The callees called since the log was last cleared, in order.
    std::vector<uint32_t> callees() const {
        std::vector<uint32_t> out;
        for (const FakeCall& c : calls) out.push_back(c.fn);
        return out;
    }
    void clear_log() {
        calls.clear();
        drive.clear();
        pieces.clear();
    }
    // Drive commands that were acknowledged, as "0D 02 01" text.
    std::vector<std::string> sent() const {
        std::vector<std::string> out;
        for (const DriveCommand& d : drive) {
            if (!d.acknowledged) continue;
            std::ostringstream s;
            s << std::hex << std::uppercase;
            s.width(2);
            s.fill('0');
            s << static_cast<int>(d.cmd);
            for (uint8_t p : d.params) {
                s << ' ';
                s.width(2);
                s << static_cast<int>(p);
            }
            out.push_back(s.str());
        }
        return out;
    }
    void script(uint32_t fn, std::initializer_list<uint32_t> values) {
        for (uint32_t v : values) results_[fn].push_back(v);
    }
    void set_default(uint32_t fn, uint32_t v) { defaults_[fn] = v; }

    static uint8_t bcd(uint32_t v) { return static_cast<uint8_t>(((v / 10) << 4) | (v % 10)); }
    static uint32_t from_bcd(uint8_t b) { return (b >> 4) * 10u + (b & 15u); }
    static uint32_t sector_of(uint8_t m, uint8_t s, uint8_t f) {
        return (from_bcd(m) * 60u + from_bcd(s)) * 75u + from_bcd(f) - 150u;
    }

    struct DriveCommand {
        uint8_t cmd;
        std::vector<uint8_t> params;
        bool acknowledged;
    };
    struct Piece {
        uint32_t from, bytes;
    };

    std::vector<FakeCall> calls;
    std::vector<DriveCommand> drive;
    std::vector<Piece> pieces;
    uint8_t status[8] = {0x02, 0, 0, 0, 0, 0, 0, 0};  // the drive's result bytes; bit 0x10 of 0 = lid open
    uint32_t vblank = 1000;
    uint32_t capture_half = 0;
    uint32_t position = 0;                      // the drive position last set
    std::map<uint32_t, std::vector<uint8_t>> disc;  // sector -> 2048 bytes
    uint32_t sample_bytes = 0x1000, samples_left = 0;
    int16_t voice_left[24] = {}, voice_right[24] = {};

private:
    void log(uint32_t fn, const CPUState& c, std::vector<uint32_t> stack = {}) {
        FakeCall call{fn, {c.gpr[PSX_REG_A0], c.gpr[PSX_REG_A1], c.gpr[PSX_REG_A2], c.gpr[PSX_REG_A3]}};
        call.args.insert(call.args.end(), stack.begin(), stack.end());
        calls.push_back(std::move(call));
    }
    uint32_t result(uint32_t fn) {
        auto& q = results_[fn];
        if (!q.empty()) {
            const uint32_t v = q.front();
            q.pop_front();
            return v;
        }
        auto it = defaults_.find(fn);
        return it == defaults_.end() ? 0 : it->second;
    }
    void put_status(uint32_t at) {
        for (uint32_t i = 0; i < 8; ++i) set_byte(at + i, status[i]);
    }

    static int kernel_calls_only(CPUState* c, uint32_t physical) {
        return physical == 0x80u || physical == 0x27ACu ? 0 : s_kernel_hook(c, physical);
    }
    static inline PsxBiosHleHookFn s_kernel_hook = nullptr;

    std::map<uint32_t, std::deque<uint32_t>> results_;
    std::map<uint32_t, uint32_t> defaults_;
    std::set<uint32_t> faked_;
    bool switching_ = false;
    size_t switches_ = 0;
};

}  // namespace Tamarind::test
