// A whole machine driven directly for machine-state image tests: guest code
// run by the interpreter on the machine's own RAM, with every device on the
// scheduler, and a guest loop that keeps RAM, the scratchpad, the GPU (VRAM
// fills), the sound processor (a keyed-on voice playing what the loop writes
// through the data port), the root counters, the multiplier and the GTE
// busy. Header-only so the benchmark can use it too.
#pragma once

#include <xxhash.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cpu_state.h"
#include "psx_irq.h"
#include "psx_memory.h"
#include "runtime/bios/boot_state.h"
#include "runtime/cdrom/cdrom.h"
#include "runtime/dispatch/cpu_context.h"
#include "runtime/dispatch/irq_snapshot.h"
#include "runtime/dispatch/restore_resync.h"
#include "runtime/dispatch/runtime_reset.h"
#include "runtime/interp/dirty_dispatch.h"
#include "runtime/interp/interp.h"
#include "runtime/interrupts/interrupts.h"
#include "runtime/interrupts/vblank_events.h"
#include "runtime/core/video_timing.h"
#include "runtime/sio/sio_internal.h"
#include "psx_memory.h"
#include "tests/runtime/interp/mips_asm.h"

namespace Tamarind::test {

// One section of an image as stored.
struct ImageSection {
    uint32_t id = 0, flag = 0;
    std::vector<uint8_t> payload;
};

// The header and the sections of an image, read as far as its structure
// holds (no more than the header's count, each inside the bytes); the digest
// section is left out.
inline std::vector<ImageSection> image_sections(const uint8_t* data, size_t size) {
    std::vector<ImageSection> out;
    if (size < BOOT_STATE_HEADER_BYTES) return out;
    uint32_t count;
    std::memcpy(&count, data + 28, 4);
    size_t pos = BOOT_STATE_HEADER_BYTES;
    for (uint32_t i = 0; i < count && size - pos >= BOOT_STATE_SECTION_HEADER_BYTES; ++i) {
        ImageSection s;
        uint64_t len;
        std::memcpy(&s.id, data + pos, 4);
        std::memcpy(&s.flag, data + pos + 4, 4);
        std::memcpy(&len, data + pos + 8, 8);
        if (len > size - pos - BOOT_STATE_SECTION_HEADER_BYTES) break;
        s.payload.assign(data + pos + 16, data + pos + 16 + len);
        pos += 16 + static_cast<size_t>(len);
        if (s.id != BOOT_STATE_SEC_DIGESTS) out.push_back(std::move(s));
    }
    return out;
}

// An image of the given header words and sections with a correct count and
// fresh digests, as the writer makes them: an edit made to a section then
// meets that section's own checks rather than the digest.
inline std::vector<uint8_t> seal_image(const uint8_t* header, const std::vector<ImageSection>& secs) {
    std::vector<uint8_t> out(header, header + BOOT_STATE_HEADER_BYTES);
    const uint32_t count = static_cast<uint32_t>(secs.size() + 1);
    std::memcpy(out.data() + 28, &count, 4);
    std::vector<uint8_t> digests(16 + 16 * secs.size(), 0);
    const uint32_t covered = count - 1;
    std::memcpy(digests.data(), &covered, 4);
    const uint64_t hh = XXH3_64bits(out.data(), BOOT_STATE_HEADER_BYTES);
    std::memcpy(digests.data() + 8, &hh, 8);
    auto put_header = [&out](uint32_t id, uint32_t flag, uint64_t len) {
        uint8_t h[16];
        std::memcpy(h, &id, 4);
        std::memcpy(h + 4, &flag, 4);
        std::memcpy(h + 8, &len, 8);
        out.insert(out.end(), h, h + 16);
    };
    for (size_t i = 0; i < secs.size(); ++i) {
        const size_t start = out.size();
        put_header(secs[i].id, secs[i].flag, secs[i].payload.size());
        out.insert(out.end(), secs[i].payload.begin(), secs[i].payload.end());
        const uint64_t dh = XXH3_64bits(out.data() + start, out.size() - start);
        std::memcpy(digests.data() + 16 + 16 * i, &secs[i].id, 4);
        std::memcpy(digests.data() + 16 + 16 * i + 8, &dh, 8);
    }
    put_header(BOOT_STATE_SEC_DIGESTS, 0, digests.size());
    out.insert(out.end(), digests.begin(), digests.end());
    return out;
}

// A memory-card sector command that exchanges a byte every quarter of a
// vertical-blank period for the given number of periods, holding the blank
// back all that time, and then ends as the guest ends one: by letting the
// card's select go through the serial port's control register. Nothing
// services the devices after that store, so the held blanks are still due.
inline void card_transfer_holds_the_blank_then_ends(int periods) {
    const uint32_t period = g_psx_vblank_cycles;
    mmio_write16(0x1F80104Au, SIO_CTRL_SELECT | SIO_CTRL_TX_ENABLE);
    active_device = 2;
    mc_state = 5;
    interrupts_set_cycles_since_vblank(period - 1);
    for (int quarter = 0; quarter < 4 * periods; ++quarter) {
        sio_trace_seq++;
        interrupts_advance_cycles(period / 4);
    }
    mmio_write16(0x1F80104Au, 0);
}

// Identity words the test images carry.
inline constexpr uint32_t kStateBios = 0x0BADB105u;
inline constexpr uint32_t kStateEntry = 0x80010000u;

class StateMachine {
public:
    static constexpr uint32_t kCode = 0x80010000u;
    static constexpr uint32_t kLoop = kCode + 4u * 15u;  // first word of the loop

    // A machine at program start with the loop program at kCode.
    void reset() {
        reset_empty();
        const std::vector<uint32_t> words = program();
        uint8_t* ram = memory_get_ram_ptr();
        for (size_t i = 0; i < words.size(); ++i) std::memcpy(ram + (kCode & 0x1FFFFFu) + 4 * i, &words[i], 4);
        ctx.gpr[PSX_REG_SP] = 0x801FFF00u;
        pc = kCode;
    }

    // A fresh machine with nothing loaded, to restore an image into.
    void reset_empty() {
        psx_runtime_reset_all();
        psx_cpu_context_reset(&ctx);
        memory_set_sr_ptr(&ctx.cop0[PSX_COP0_SR]);
        psx_irq_set_cause_ptr(&ctx.cop0[PSX_COP0_CAUSE]);
        dirty_ram_span_set(kCode & 0x1FFFFFFFu, (kCode & 0x1FFFFFFFu) + 0x1000u);
        pc = 0;
    }

    void release() {
        dirty_ram_span_set(0, 0);
        psx_runtime_reset_all();
    }

    // Interprets n instructions; false when the interpreter met one it does
    // not run.
    bool run(uint64_t n) {
        const uint8_t* ram = memory_get_ram_ptr();
        for (uint64_t i = 0; i < n; ++i) {
            uint32_t insn;
            std::memcpy(&insn, ram + (pc & 0x1FFFFCu), 4);
            uint32_t next = 0;
            const int transfer = exec_one_fetched(&ctx, pc, insn, &next);
            if (g_unsupported_seen) return false;
            pc = transfer ? ctx.pc : next;
        }
        ctx.pc = pc;
        return true;
    }

    // Runs on to the top of the loop, where no load is in flight: the point
    // the guest is stopped at for a save.
    bool run_to_loop_top() {
        for (int i = 0; i < 64; ++i) {
            if (pc == kLoop) return true;
            if (!run(1)) return false;
        }
        return pc == kLoop;
    }

    // What the caller of a load completes: guest time and interrupt delivery
    // around the restored state (the drive's block re-bases itself), then
    // the restored PC.
    void resync_after_load() {
        psx_cycles_resync_after_restore(&ctx);
        interrupts_resync_after_restore();
        pc = ctx.pc;
    }

    // A raw image of the machine as it is (uncompressed: equal machines give
    // equal bytes), and the file form (compressed) in memory.
    std::vector<uint8_t> raw_image() { return saved(boot_state_save_buffer_raw); }
    std::vector<uint8_t> image() { return saved(boot_state_save_buffer); }

    int load(const std::vector<uint8_t>& image) {
        const int ok = boot_state_load_buffer(image.data(), image.size(), kStateBios, kStateEntry, &ctx);
        if (ok) resync_after_load();
        return ok;
    }

    // A machine n instructions into its run, stopped where it can be saved.
    bool start(uint64_t n) {
        reset();
        return run(n) && run_to_loop_top();
    }

    CPUState ctx{};
    uint32_t pc = 0;

private:
    using SaveFn = int (*)(CPUState*, uint32_t, uint32_t, uint8_t**, size_t*);
    std::vector<uint8_t> saved(SaveFn save) {
        ctx.pc = pc;
        uint8_t* data = nullptr;
        size_t size = 0;
        std::vector<uint8_t> out;
        if (save(&ctx, kStateBios, kStateEntry, &data, &size)) out.assign(data, data + size);
        std::free(data);
        return out;
    }

    static std::vector<uint32_t> program() {
        using namespace Tamarind::test::mips;
        enum : uint32_t { zero = 0, t0 = 8, t1 = 9, t2 = 10, t3 = 11, t4 = 12, t5 = 13, t6 = 14, t7 = 15 };
        enum : uint32_t { s0 = 16, s1 = 17, s2 = 18, t8 = 24, t9 = 25 };
        auto andi = [](uint32_t rt, uint32_t rs, uint32_t imm) { return i_type(0x0C, rs, rt, imm); };
        auto sh = [](uint32_t rt, int32_t off, uint32_t base) {
            return i_type(0x29, base, rt, static_cast<uint32_t>(off));
        };
        auto sll = [](uint32_t rd, uint32_t rt, uint32_t sa) { return r_type(0, rt, rd, sa, 0x00); };
        auto and_ = [](uint32_t rd, uint32_t rs, uint32_t rt) { return r_type(rs, rt, rd, 0, 0x24); };
        auto mtc2 = [](uint32_t rt, uint32_t rd) { return (0x12u << 26) | (4u << 21) | (rt << 16) | (rd << 11); };
        auto mfc2 = [](uint32_t rt, uint32_t rd) { return (0x12u << 26) | (0u << 21) | (rt << 16) | (rd << 11); };
        constexpr uint32_t kRtps = 0x4A180001u;
        std::vector<uint32_t> p = {
            lui(s0, 0x1F80),  // I/O and scratchpad base
            lui(s1, 0x8002),  // data
            addiu(s2, zero, 0),
            // Sound: on, voice 0 at pitch 0x1000 from sound RAM 0x1000 with
            // a slow envelope, keyed on.
            ori(t0, zero, 0xC000), sh(t0, 0x1DAA, s0),
            ori(t0, zero, 0x3FFF), sh(t0, 0x1C00, s0),
            ori(t0, zero, 0x1000), sh(t0, 0x1C04, s0),
            ori(t0, zero, 0x0200), sh(t0, 0x1C06, s0),
            ori(t0, zero, 1), sh(t0, 0x1D88, s0),
            ori(t0, zero, 0x0200), sh(t0, 0x1DA6, s0),  // data port at sound RAM 0x1000
            // The loop (kLoop).
            addiu(s2, s2, 1),
            sw(s2, 0, s1),
            mult(s2, s2),
            mflo(t0),
            sw(t0, 4, s1),
            andi(t5, s2, 0xFF), sll(t5, t5, 2), addu(t5, t5, s0), sw(s2, 0, t5),  // scratchpad
            lui(t1, 0x0200), andi(t6, s2, 0x7FFF), addu(t1, t1, t6), sw(t1, 0x1810, s0),  // GP0 fill
            // x from the counter's low bits, y from the next ones: the blocks
            // walk VRAM and what was drawn before a save stays there.
            sll(t7, s2, 4), andi(t7, t7, 0x3F0), sll(t9, s2, 14), lui(t8, 0x01F0), and_(t9, t9, t8),
            addu(t7, t7, t9), sw(t7, 0x1810, s0),
            lui(t2, 0x0010), ori(t2, t2, 0x0010), sw(t2, 0x1810, s0),
            sh(s2, 0x1C02, s0),                    // voice 0 right volume
            sh(s2, 0x1DA8, s0),                    // the voice's samples, through the data port
            lw(t3, 0x1100, s0), sw(t3, 8, s1),     // root counter 0
            mtc2(s2, 0), kRtps, mfc2(t4, 14), NOP, sw(t4, 12, s1),
            lw(t8, 8, s1), addu(t9, t8, s2), sw(t9, 16, s1),
            j(kLoop), NOP,
        };
        return p;
    }
};

}  // namespace Tamarind::test
