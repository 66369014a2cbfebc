// A machine for the translated game routines without the game executable:
// the BIOS test machine with the native kernel laid down and answering the
// kernel calls, code words at every translated routine's code range
// registered as the game's text image (so the game dispatch tables route to
// the translations), and the data words a routine reads put at their
// addresses by the test.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "generated/bios/bios_machine.h"
#include "runtime/bios/native_kernel.h"
#include "runtime/boot/boot_services.h"
#include "runtime/bios/bios_backend.h"
#include "runtime/dispatch/dispatch_tables.h"
#include "runtime/dispatch/game_dispatch.h"

namespace Tamarind::test {

// Guest addresses of the test's own stand-ins (outside the game text).
inline constexpr uint32_t kTracePrint = 0x80FE0000u;    // the library's trace printer
inline constexpr uint32_t kIrqTable = 0x801E1000u;      // interrupt-service table (RAM)
inline constexpr uint32_t kIrqCallbackSet = 0x80FE0010u; // its +0x04: DMA callback setter
inline constexpr uint32_t kIrqReset = 0x80FE0020u;      // its +0x0C: service reset
inline constexpr uint32_t kDriverStatus = 0x80FE0030u;  // driver slot +0x38
inline constexpr uint32_t kDriverTable = 0x80096520u;
inline constexpr uint32_t kVblankCount = 0x80069220u;   // the SDK's vertical-blank count (a0 < 0)

class GameMachine : public BiosMachine {
protected:
    struct Print {
        uint32_t format;
        std::vector<uint32_t> args;  // a1..a3, then the stack word at sp + 16
    };

    void SetUp() override {
        BiosMachine::SetUp();
        install_kernel();
        place_code_words();
        register_text();
        s_refused_.clear();
        s_refused_runs_ = 0;
    }
    // The kernel the routines call: the native one, unless a machine builds
    // the translated kernel's tables instead.
    virtual void install_kernel() {
        psx_native_kernel_install(PsxDiscSystemConfig{});
        psx_bios_hle_configure_native();
    }
    void TearDown() override {
        if (g_psx_bios_hle_hook == refused_hook) g_psx_bios_hle_hook = s_next_hook_;
        s_refused_.clear();
        BiosMachine::TearDown();
    }

    // The native code of the routine entered at `entry` is refused from now
    // on: its first word no longer equals the image, so a fall-through into
    // it goes on through the dispatcher. There the refused routine's code
    // would run in the interpreter; the fixture has no guest code, so its
    // translation stands in (entered at the row's entry or resume point,
    // with the pc word it leaves), and the results must agree with the
    // native fall-through's.
    // How often a refused routine ran in the dispatcher's place.
    static int refused_runs() { return s_refused_runs_; }
    void refuse_native(uint32_t entry) {
        const PsxGameDispatchEntry* row = psx_game_row_lookup(entry);
        ASSERT_NE(row, nullptr) << std::hex << entry;
        const PsxCodeRange& range = psx_game_tables->ranges[row->first_range];
        guest_store(range.start, code_word(range.start) ^ 0x00010000u);
        ASSERT_FALSE(psx_game_text_native_ok(entry));
        s_refused_.push_back({range.start & 0x1FFFFFFFu, range.length});
        if (g_psx_bios_hle_hook != refused_hook) {
            s_next_hook_ = g_psx_bios_hle_hook;
            g_psx_bios_hle_hook = refused_hook;
        }
    }

    // A word of the game's text image (code or data inside a code range):
    // written and made part of the reference the dispatcher compares with.
    void set_text_word(uint32_t a, uint32_t v) {
        set_word(a, v);
        register_text();
    }
    // A store through the bus into the game text, as guest code makes it.
    static void guest_store(uint32_t a, uint32_t v) { psx_write_word(a, v); }

    void set_half(uint32_t a, uint16_t v) { std::memcpy(ram + off(a), &v, 2); }
    uint16_t half(uint32_t a) const {
        uint16_t v;
        std::memcpy(&v, ram + off(a), 2);
        return v;
    }
    void set_byte(uint32_t a, uint8_t v) { ram[off(a)] = v; }
    void set_halves(uint32_t a, std::initializer_list<int> values) {
        for (int v : values) {
            set_half(a, static_cast<uint16_t>(v));
            a += 2;
        }
    }

    // A call whose every interrupt check switches the guest away and back
    // (call_switching, with the game dispatch's own check at the resume
    // address made first): the exception vector points at the switching
    // stand-in for the duration instead of the native kernel's entry.
    SwitchedCall switching_call(uint32_t routine, uint32_t a0 = 0, uint32_t a1 = 0, uint32_t a2 = 0, uint32_t a3 = 0) {
        uint32_t vectors[4];
        for (uint32_t k = 0; k < 4; ++k) vectors[k] = word(0x80 + 4 * k);
        set_word(0x80, 0x3C1A0000u);
        set_word(0x84, 0x275A27ACu);
        set_word(0x88, 0x03400008u);
        set_word(0x8C, 0);
        check_resume_address_first = true;
        const SwitchedCall out = call_switching(routine, a0, a1, a2, a3);
        check_resume_address_first = false;
        for (uint32_t k = 0; k < 4; ++k) set_word(0x80 + 4 * k, vectors[k]);
        return out;
    }

    // The graphics library's data as the game executable holds it: the
    // driver table over the library's lower half, the port and register
    // address words of the console's GPU and DMA, the VRAM size tables, the
    // trace printer and the interrupt service's table (test stand-ins that
    // record their calls), the vertical-blank count query (answering
    // `vblanks`), and a state block of 0xEE bytes until the reset.
    void install_gpu_library() {
        const uint32_t slots[16] = {0, 0, 0x8005B93Cu, 0x8005B0F8u, 0x8005B808u, 0x8005B84Cu, 0x8005B89Cu,
                                    0x8005B56Cu, 0x8005B318u, 0, 0x8005B834u, 0x8005B010u, 0, 0x8005BF44u,
                                    kDriverStatus, 0x8005C080u};
        for (uint32_t i = 0; i < 16; ++i) set_word(kDriverTable + 4 * i, slots[i]);
        set_word(0x80096560u, kDriverTable);
        set_word(0x80096564u, kTracePrint);
        const uint32_t ports[9] = {0x1F801810u, 0x1F801814u, 0x1F8010A0u, 0x1F8010A4u, 0x1F8010A8u,
                                   0x1F8010E0u, 0x1F8010E4u, 0x1F8010E8u, 0x1F8010F0u};
        for (uint32_t i = 0; i < 9; ++i) set_word(0x80096638u + 4 * i, ports[i]);
        for (uint32_t t = 0; t < 5; ++t) {
            set_half(0x800965E8u + 4 * t, 1024);
            set_half(0x800965FCu + 4 * t, t == 1 || t == 2 ? 1024 : 512);
        }
        for (uint32_t i = 0; i < 0x80; ++i) set_byte(0x80096568u + i, 0xEE);
        set_word(0x8009D1ECu, kIrqTable);
        set_word(kIrqTable + 0x04, kIrqCallbackSet);
        set_word(kIrqTable + 0x0C, kIrqReset);
        set_word(0x8009D1F4u, 0x1F801074u);
        set_word(0x8009D200u, 0);
        stub(kTracePrint, [this](CPUState& c) {
            prints.push_back({c.gpr[PSX_REG_A0],
                              {c.gpr[PSX_REG_A1], c.gpr[PSX_REG_A2], c.gpr[PSX_REG_A3],
                               word(c.gpr[PSX_REG_SP] + 16)}});
        });
        stub(kIrqCallbackSet, [this](CPUState& c) {
            callback_sets.push_back({c.gpr[PSX_REG_A0], c.gpr[PSX_REG_A1]});
            c.gpr[PSX_REG_V0] = 0;
        });
        stub(kIrqReset, [this](CPUState&) { ++irq_resets; });
        stub(kDriverStatus, [this](CPUState& c) { c.gpr[PSX_REG_V0] = driver_status; });
        stub(kVblankCount, [this](CPUState& c) { c.gpr[PSX_REG_V0] = vblanks; });
    }

    // The library state as the full reset leaves it on the machine's GPU
    // (type 3: the information query answers 2).
    uint32_t reset_gpu_library(uint32_t mode = 0) { return call_routine(0x80059850u, mode); }

    std::vector<Print> prints;
    std::vector<std::pair<uint32_t, uint32_t>> callback_sets;
    int irq_resets = 0;
    uint32_t driver_status = 0;
    uint32_t vblanks = 0;

    // A fixed word per address, so each routine's code range holds bytes the
    // dispatcher can compare with the registered image.
    static uint32_t code_word(uint32_t a) { return (a * 2654435761u) ^ 0x5A5A1234u; }

    // The words are made once and copied in by range: the fuzz targets set a
    // machine up for every input.
    void place_code_words() {
        struct Range {
            uint32_t start;
            std::vector<uint32_t> words;
        };
        static const std::vector<Range> ranges = [] {
            const PsxGameTables& t = k_psx_game_tables;
            std::vector<Range> out;
            for (uint32_t i = 0; i < t.range_count; ++i) {
                Range r{t.ranges[i].start, {}};
                for (uint32_t a = r.start; a < t.ranges[i].start + t.ranges[i].length; a += 4)
                    r.words.push_back(code_word(a));
                out.push_back(std::move(r));
            }
            return out;
        }();
        for (const Range& r : ranges)
            if (!r.words.empty()) std::memcpy(ram + off(r.start & ~3u), r.words.data(), 4 * r.words.size());
    }
    // The game's text image as RAM holds it now: the reference the
    // dispatcher compares each routine's code with.
    void register_text() {
        g_text_image_lo = 0x10000;
        dirty_ram_register_text_image(0x10000, ram + 0x10000, 0x8E000);
    }

private:
    struct Refused {
        uint32_t start, length;
    };
    static int refused_hook(CPUState* c, uint32_t p) {
        for (const Refused& f : s_refused_) {
            if (p - f.start >= f.length) continue;
            const PsxGameDispatchEntry* row = psx_game_row_lookup(p | 0x80000000u);
            if (!row) break;
            c->pc = row->resume_pc;
            row->fn(c);
            ++s_refused_runs_;
            return 1;
        }
        return s_next_hook_ ? s_next_hook_(c, p) : 0;
    }
    static inline std::vector<Refused> s_refused_;
    static inline int s_refused_runs_ = 0;
    static inline PsxBiosHleHookFn s_next_hook_ = nullptr;
};

}  // namespace Tamarind::test
