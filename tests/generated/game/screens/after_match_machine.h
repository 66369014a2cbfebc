// The screen machine for the screens after a match and the loading tasks:
// ordering table B beside A, the two state tables of the switches poked
// with their case addresses, the mode handler called as the mode table's
// entry calls it (the next mode taken when the mode state word is set), the
// further callees faked (the word copy copies, the others only log), and
// task bodies outside these screens standing in as tasks that end in their
// first turn.
#pragma once

#include "runtime/gpu/gpu_render.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/gpu/sw_renderer.h"
#include "screen_machine.h"

namespace Tamarind::test {

inline constexpr uint32_t kOtB = 0x80122000u;  // the tests' ordering table B of buffer 0
inline constexpr uint32_t kStepWord = 0x800CE63Cu, kLevel = 0x800CE2B2u, kFrameTimer = 0x800CE628u;
inline constexpr uint32_t kResultNodeWord = 0x800DCCD8u, kCounterWord = kPlay + 0x38;
inline constexpr uint32_t kAudio = 0x80024ECCu, kQuad = 0x80045508u, kMarkerFn = 0x80048F68u;
inline constexpr uint32_t kSpriteFn = 0x80045A94u, kSpritesFn = 0x80045618u, kModeSet = 0x8001205Cu;
inline constexpr uint32_t kTaskStart = 0x800187F0u, kTaskStarter = 0x80023C20u, kClearFrames = 0x80056120u;
inline constexpr uint32_t kGpuSync = 0x80059CF0u, kUnpack = 0x800144FCu, kSlotUpload = 0x800143F0u;
inline constexpr uint32_t kWordCopy = 0x8001391Cu, kLoadQueue = 0x80018688u, kReleaseFn = 0x8002F88Cu;
inline constexpr uint32_t kThreeTypes = 0x8004B248u, kStageLights = 0x8004D7BCu, kTextFont = 0x80024A94u;

class AfterMatch : public ScreenMachine {
protected:
    void SetUp() override {
        ScreenMachine::SetUp();
        set_word(0x8010E9F4u, kOtB);  // table B of buffer 0: its first entry
        set_word(0x8010E9F4u + 20, kOtB + 0x1000);
        for (uint32_t i = 0; i < 5; ++i) set_word(0x80010010u + 4 * i, 0x8001DD6Cu + 16 * i);
        for (uint32_t i = 0; i < 6; ++i) set_word(0x80010024u + 4 * i, 0x8001F5ACu + 16 * i);
        for (uint32_t t : kMoreLogged) fake(t);
        fake(kWordCopy, [this](CPUState& c) {  // a2 words from a1 to a0, none when any is 0
            const uint32_t to = c.gpr[PSX_REG_A0], from = c.gpr[PSX_REG_A1], n = c.gpr[PSX_REG_A2];
            if (to && from && n)
                for (uint32_t k = 0; k < n; ++k) set_word(to + 4 * k, word(from + 4 * k));
        });
        for (uint32_t body : kForeignTasks) ending_task(body);
    }

    // A task body that ends in its first turn (as the finish does).
    void ending_task(uint32_t body) {
        stub(body, [this, body](CPUState& c) {
            ran_tasks.push_back(body);
            const uint32_t r = word(kTaskCurrent);
            set_half(kTaskStatus + 2u * half(r + 0xC), 0x10);
            c.gpr[PSX_REG_A0] = 0xFF000000u;
            c.gpr[PSX_REG_RA] = 0x80058608u;
        });
    }

    // One frame of game mode `mode` whose handler is at `handler`, as the
    // mode table's entry calls it; `next` is the mode it then selects when
    // the mode state word is set (0: the entry selects none). The frame's
    // packets start again at the packet area of buffer 0.
    void mode_frame(uint32_t handler, uint32_t next) {
        set_word(kFreePacket, 0x800CEF8Cu);
        task_frame([this, handler, next] {
            call_routine(handler, kMainBlock);
            if (next && word(kModeDone) != 0) {
                set_word(kGameMode, next);
                for (uint32_t w : {0x800CE634u, 0x800CE63Cu, 0x800CE630u, 0x800CE638u, 0x800CE640u}) set_word(w, 0);
            }
        });
    }

    // ---- Drawing through the software rasteriser ---------------------------

    static void gp0(uint32_t w) { psx_write_word(0x1F801810u, w); }
    // The machine's GPU at scale 1, drawing 320 x 240 at (0, 0).
    static void start_drawing() {
        gr_set_backend(0);
        sw_renderer_set_scale(1);
        sw_set_faithful_authority(0);
        sw_set_texture_filter(0);
        gpu_reset_state(1);
        for (uint32_t w : {0xE1000400u, 0xE2000000u, 0xE3000000u, 0xE4000000u | 239u << 10 | 319u, 0xE5000000u,
                           0xE6000000u})
            gp0(w);
    }
    // An ordering table of n entries at `table`, each naming the one below
    // and entry 0 ending it, so a walk from the last draws the higher
    // entries first.
    void clear_table(uint32_t table, uint32_t n) {
        set_word(table, 0x00FFFFFFu);
        for (uint32_t e = 1; e < n; ++e) set_word(table + 4 * e, (table + 4 * (e - 1)) & 0xFFFFFFu);
    }
    // Sends the packets of the chain from `entry` to the GPU as the linked
    // list DMA would.
    void send_chain(uint32_t entry) {
        for (uint32_t a = entry, guard = 0; (a & 0xFFFFFFu) != 0xFFFFFFu && guard < 4096; ++guard) {
            const uint32_t w = word(a);
            for (uint32_t n = 0; n < (w >> 24); ++n) gp0(word(a + 4 + 4 * n));
            a = 0x80000000u | (w & 0xFFFFFFu);
        }
    }
    // Pixels of VRAM at (0, 0) as the screen shows them.
    static std::vector<uint32_t> picture(int w = 320, int h = 240) {
        std::vector<uint32_t> drawn(static_cast<size_t>(w) * h);
        sw_render_display(drawn.data(), w * 4, 0, 0, w, h);
        return drawn;
    }
    // Fills a VRAM rectangle with 16-bit words fn(x, y) (VRAM coordinates).
    static void vram_fill(int x0, int y0, int w, int h, const std::function<uint16_t(int, int)>& fn) {
        gp0(0xA0000000u);
        gp0(static_cast<uint32_t>(y0) << 16 | static_cast<uint32_t>(x0));
        gp0(static_cast<uint32_t>(h) << 16 | static_cast<uint32_t>(w));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; x += 2)
                gp0(uint32_t(fn(x0 + x, y0 + y)) | uint32_t(fn(x0 + x + 1, y0 + y)) << 16);
    }
    static uint16_t rgb15(int r, int g, int b) {
        return static_cast<uint16_t>((r >> 3) | (g >> 3) << 5 | (b >> 3) << 10);
    }

    std::vector<uint32_t> ran_tasks;

    // Callees of these screens outside them that only log.
    static constexpr uint32_t kMoreLogged[] = {
        0x80017F9Cu, 0x8005E19Cu, kTextFont, 0x8004D100u, kStageLights, 0x8004D2CCu, kThreeTypes,
        0x80019E68u, 0x80037714u, 0x800208BCu, kGpuSync, kSlotUpload};
    // Task bodies these screens start that are not theirs.
    static constexpr uint32_t kForeignTasks[] = {0x80020A80u, 0x8004D09Cu};
};

}  // namespace Tamarind::test
