// The movie player's machine: the graphics library on the machine's GPU
// (gpu_machine.h), the movie decoder and its DMA channels reached through
// the decoder driver's address words, its quantisation and scale tables,
// and the frame expander's code tables. The CD-ROM streaming reader is a
// stand-in over a film of frames the test encodes (each handed out with its
// 32-byte header, the stream's end called at a chosen query), the sound
// and CD calls only log, and the two controller-port routines of the
// game's table are test stand-ins that may fill the held-button words.
// The decoder output's completion reaches the slice callback as the
// interrupt manager will deliver it: the DMA interrupt enabled for channel
// 1, and a handler chain element of the kernel whose first function
// acknowledges the channel's completion and whose second is the callback.
#pragma once

#include <array>
#include <cmath>
#include <cstring>
#include <functional>

#include "generated/game/gpu/gpu_machine.h"
#include "runtime/gpu/gpu_display.h"
#include "generated/game/sdk/vlc_codec.h"

namespace Tamarind::test {

inline constexpr uint32_t kMovieRecord = 0x80148000u, kMoviePointer = 0x8009DE6Cu;
inline constexpr uint32_t kSequence = 0x80023554u, kSliceCallback = 0x80023160u, kStreamEnd = 0x8002326Cu;
inline constexpr uint32_t kFetch = 0x8002327Cu, kFetchDecode = 0x800233D8u, kDoneWait = 0x80023460u;
inline constexpr uint32_t kRingNext = 0x800684C8u, kRingRelease = 0x800685F4u, kVblankWait = 0x80069220u;
inline constexpr uint32_t kStreamSetup = 0x80067818u, kReadStart = 0x80067784u, kCdCommand = 0x80064E0Cu;
inline constexpr uint32_t kCdWait = 0x80065090u, kCdReady = 0x800678A0u, kCdVolume = 0x8007253Cu;
inline constexpr uint32_t kCdInput = 0x80073A84u, kRingSetup = 0x80068438u, kSectorPosition = 0x800186CCu;
inline constexpr uint32_t kPortRoutine0 = 0x80FE4000u, kPortRoutine1 = 0x80FE4010u;
inline constexpr uint32_t kAcknowledge = 0x80FE4020u, kChainNode = 0x801E4000u, kNestedReturn = 0x80FE4030u;
inline constexpr uint32_t kFilm = 0x80150000u;    // the frames' data, 0x4000 bytes apart, inside the ring
inline constexpr uint32_t kHeaders = 0x80148048u; // their headers, 32 bytes each
inline constexpr uint32_t kDicr = 0x1F8010F4u, kIStat = 0x1F801070u, kIMask = 0x1F801074u;

class MovieMachine : public GameGpu {
protected:
    struct Call {
        uint32_t target, a0, a1, a2, a3, s16;
    };
    struct Film {
        std::vector<uint16_t> data;  // header halfwords and bitstream
        uint16_t width, height;
    };

    void SetUp() override {
        GameGpu::SetUp();
        // The decoder driver's register words, tables and code tables.
        const uint32_t regs[6] = {0x1F801080u, 0x1F801084u, 0x1F801088u, 0x1F801090u, 0x1F801094u, 0x1F801098u};
        for (uint32_t i = 0; i < 6; ++i) set_word(0x800844CCu + 4 * i, regs[i]);
        set_word(0x800844FCu, 0x1F801820u);
        set_word(0x80084500u, 0x1F801824u);
        set_word(0x80084504u, 0x1F8010F0u);
        set_word(0x800843C4u, 0x40000001u);  // both quantisation tables follow
        for (uint32_t i = 0; i < 128; ++i) set_byte(0x800843C8u + i, static_cast<uint8_t>(i % 64 == 0 ? 2 : 4));
        set_word(0x80084448u, 0x60000000u);  // the scale table follows
        for (uint32_t k = 0; k < 8; ++k)
            for (uint32_t n = 0; n < 8; ++n) {
                const double c = (k == 0 ? std::sqrt(0.5) : 1.0) * std::cos((2.0 * n + 1.0) * k * 3.14159265358979323846 / 16.0);
                set_half(0x8008444Cu + 2 * (8 * k + n), static_cast<uint16_t>(static_cast<int16_t>(std::lround(32767.0 * c))));
            }
        // Built once: the fuzz target sets a machine up for every input.
        static const std::vector<vlc::Entry> ac = vlc::ac_table(), ac_long = vlc::ac_long_table(),
                                             luma = vlc::dc_table(vlc::dc_luma_codes()),
                                             chroma = vlc::dc_table(vlc::dc_chroma_codes());
        put_table(vlc::kAcTable, ac);
        put_table(vlc::kAcLongTable, ac_long);
        put_table(vlc::kDcLumaTable, luma);
        put_table(vlc::kDcChromaTable, chroma);
        set_word(0x80084508u, 0x00FFFFFFu);  // the expander's output limit
        install_fakes();
        // Ports 0 and 1 of the controller table.
        set_half(0x800CE5D4u, 0);
        set_half(0x800CE5D6u, 1);
        set_word(0x80078E18u, kPortRoutine0);
        set_word(0x80078E1Cu, kPortRoutine1);
        // The decoder output's completion as an interrupt: the kernel's own
        // CD handlers gone (the game's start-up removes them), channel 1's
        // interrupt enabled, and the handler chain element of the callback.
        set_word(0xB018u, 0);
        psx_write_word(kDicr, 0x00820000u);
        psx_write_word(kIMask, psx_read_word(kIMask) | 8u);
        set_word(kChainNode, 0);
        set_word(kChainNode + 4, kSliceCallback);
        set_word(kChainNode + 8, kAcknowledge);
        ctx.gpr[PSX_REG_A0] = 0;
        ctx.gpr[PSX_REG_A1] = kChainNode;
        EXPECT_EQ(psx_native_bios_service(&ctx, 0xC0, 0x02), 1);
        ctx.cop0[PSX_COP0_SR] |= 0x401u;
    }

    // Each entry as its four halfwords in order.
    void put_table(uint32_t at, const std::vector<vlc::Entry>& t) {
        static_assert(sizeof(vlc::Entry) == 8, "four halfwords");
        std::memcpy(ram + off(at), t.data(), sizeof(vlc::Entry) * t.size());
    }

    // A logged stand-in (a0..a3 and the fifth argument).
    void fake(uint32_t target, std::function<void(CPUState&)> fn = {}) {
        stub(target, [this, target, fn](CPUState& c) {
            calls.push_back({target, c.gpr[PSX_REG_A0], c.gpr[PSX_REG_A1], c.gpr[PSX_REG_A2], c.gpr[PSX_REG_A3],
                             word(c.gpr[PSX_REG_SP] + 16)});
            if (fn) fn(c);
        });
    }
    std::vector<Call> of(uint32_t target) const {
        std::vector<Call> out;
        for (const Call& c : calls)
            if (c.target == target) out.push_back(c);
        return out;
    }

    // A guest routine called from inside a stand-in, the registers kept.
    void nested_call(CPUState& c, uint32_t routine) {
        uint32_t saved[32];
        std::memcpy(saved, c.gpr, sizeof saved);
        c.gpr[PSX_REG_RA] = kNestedReturn;
        psx_dispatch_call(&c, routine, kNestedReturn);
        std::memcpy(c.gpr, saved, sizeof saved);
    }

    void install_fakes() {
        for (uint32_t t : {kStreamSetup, kCdWait, kCdReady, kCdVolume, kCdInput, kRingSetup, kRingRelease,
                           0x80064DDCu, 0x8006522Cu})
            fake(t);
        fake(kStreamSetup, [this](CPUState& c) { stream_end_routine = word(c.gpr[PSX_REG_SP] + 16); });
        fake(kCdWait, [this](CPUState& c) {
            if (c.gpr[PSX_REG_A0] == 0xEu) mode_bytes.push_back(byte(c.gpr[PSX_REG_A1]));
        });
        // The vertical-blank routine: the wait of a pass (a0 = 0); the count
        // the graphics library's time-out asks for (a0 < 0) as before.
        stub(kVblankWait, [this](CPUState& c) {
            if (static_cast<int32_t>(c.gpr[PSX_REG_A0]) < 0) {
                c.gpr[PSX_REG_V0] = vblanks;
                return;
            }
            ++passes;
            GpuDisplayInfo info{};
            gpu_get_display_info(&info);
            display_enabled.push_back(!info.disabled);
            if (on_pass) on_pass(passes);
        });
        fake(kSectorPosition, [this](CPUState& c) {  // sector + 150 as BCD minute, second, sector
            const uint32_t s = c.gpr[PSX_REG_A0] + 150, at = c.gpr[PSX_REG_A1];
            auto bcd = [](uint32_t v) { return static_cast<uint8_t>((v / 10) << 4 | (v % 10)); };
            set_byte(at, bcd(s / 75 / 60));
            set_byte(at + 1, bcd(s / 75 % 60));
            set_byte(at + 2, bcd(s % 75));
        });
        fake(kCdCommand, [this](CPUState& c) { c.gpr[PSX_REG_V0] = seek_failures > 0 ? (--seek_failures, 0u) : 1u; });
        fake(kReadStart, [this](CPUState& c) { c.gpr[PSX_REG_V0] = read_failures > 0 ? (--read_failures, 0u) : 1u; });
        fake(kRingNext, [this](CPUState& c) { hand_out(c); });
        for (uint32_t port : {kPortRoutine0, kPortRoutine1})
            fake(port, [this](CPUState& c) {
                if (on_port) on_port(passes, c.gpr[PSX_REG_A1]);
            });
        // The interrupt manager's part: channel 1's completion acknowledged
        // (its flag and the DMA interrupt) and the callback run while one is
        // installed for channel 1.
        stub(kAcknowledge, [this](CPUState& c) {
            c.gpr[PSX_REG_V0] = 0;
            const uint32_t dicr = psx_read_word(kDicr);
            if (!(dicr & 0x02000000u)) return;
            psx_write_word(kDicr, (dicr & 0x00FF0000u) | 0x02000000u);
            psx_write_word(kIStat, ~8u);
            ++completions;
            uint32_t installed = 0;
            for (const auto& [channel, routine] : callback_sets)
                if (channel == 1) installed = routine;
            if (installed == kSliceCallback && slices_enabled) c.gpr[PSX_REG_V0] = 1;
        });
    }

    // The reader's frame hand-out: the film's frames in turn, each with its
    // header in the ring's header area; none while starved; the stream's
    // end called at the query chosen.
    void hand_out(CPUState& c) {
        ++queries;
        if (queries == end_at_query && stream_end_routine) nested_call(c, stream_end_routine);
        if (film.empty() || starve > 0) {
            if (starve > 0) --starve;
            c.gpr[PSX_REG_V0] = 1;
            return;
        }
        const uint32_t k = handed % film.size(), data = kFilm + 0x4000u * k, header = kHeaders + 32 * k;
        const Film& f = film[k];
        for (size_t i = 0; i < f.data.size(); ++i) set_half(data + 2 * static_cast<uint32_t>(i), f.data[i]);
        set_word(header + 8, handed);
        set_half(header + 16, f.width);
        set_half(header + 18, f.height);
        set_word(header + 20, word(data) ^ (corrupt_next ? 1u : 0u));
        set_word(header + 24, word(data + 4));
        corrupt_next = false;
        set_word(c.gpr[PSX_REG_A0], data);
        set_word(c.gpr[PSX_REG_A1], header);
        ++handed;
        c.gpr[PSX_REG_V0] = 0;
    }

    // A frame of width x height pixels whose macroblocks (column by column,
    // as the decoder hands slices out) take their colours from fn(column,
    // row) = {y, cr, cb} DC values.
    static Film make_frame(uint16_t width, uint16_t height, const std::function<std::array<int, 3>(int, int)>& fn) {
        vlc::Frame f;
        f.version = 2;
        f.scale = 1;
        for (int c = 0; c < width / 16; ++c)
            for (int r = 0; r < height / 16; ++r) {
                const std::array<int, 3> v = fn(c, r);
                f.blocks.push_back({v[1], {}});
                f.blocks.push_back({v[2], {}});
                for (int y = 0; y < 4; ++y) f.blocks.push_back({v[0], {}});
            }
        // The run-level words the decoder gets: whole blocks of 32 (the
        // padding end codes after the last block make up the rest).
        const size_t halves = vlc::expected(f).size() - 2;
        f.head0 = static_cast<uint16_t>(halves / 2 / 32 * 32);
        return {vlc::encode(f), width, height};
    }

    // The movie played to its end; the record's frame rectangles and the
    // display then as the sequence left them.
    void play(uint64_t step_limit = 50000000) {
        const Outcome o = call(kSequence, step_limit);
        ASSERT_TRUE(o.returned) << o.fatal << (o.step_limit ? " step limit" : "");
        EXPECT_EQ(ctx.gpr[PSX_REG_V0], 0u);
    }
    // The displayed picture, as the display registers show VRAM.
    static std::vector<uint32_t> shown(int w = 320, int h = 240) {
        GpuDisplayInfo info{};
        gpu_get_display_info(&info);
        std::vector<uint32_t> out(static_cast<size_t>(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) out[static_cast<size_t>(y) * w + x] = gpu_display_pixel_argb(&info, x, y);
        return out;
    }

    std::vector<Call> calls;
    std::vector<Film> film;
    std::vector<bool> display_enabled;
    std::vector<uint8_t> mode_bytes;  // the mode byte of each set-mode command
    std::function<void(int)> on_pass;
    std::function<void(int, uint32_t)> on_port;
    uint32_t stream_end_routine = 0, queries = 0, handed = 0, end_at_query = 0, starve = 0;
    int passes = 0, completions = 0, seek_failures = 0, read_failures = 0;
    bool slices_enabled = true, corrupt_next = false;
};

}  // namespace Tamarind::test
