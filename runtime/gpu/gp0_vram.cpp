// GP0 VRAM commands: fill (0x02), VRAM-to-VRAM copy (0x80), CPU-to-VRAM
// upload (0xA0) with its data words, and the VRAM-to-CPU set-up (0xC0).
#include <cstdint>
#include <memory>

#include "runtime/gpu/gpu_internal.h"
#include "runtime/gpu/widescreen/gpu_ws_config.h"
#include "runtime/gpu/gte/gte_hooks.h"
#include "runtime/gpu/gpu_control.h"
#include "runtime/gpu/gpu_vblank.h"
#include "runtime/gpu/gl/gl_render_pass.h"
#include "runtime/gpu/gpu_display.h"
#include "runtime/gpu/gpu_neighbours.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/gpu/gpu_render.h"
#include "runtime/gpu/gpu_transfer_history.h"
#include "runtime/gpu/gpu_vram_dirty.h"
#include "psx_memory.h"

namespace {

// Staging copy of a finished upload, row stride = transfer width. Only the
// pages an upload touches become resident.
uint16_t vram_write_pixels[512 * 1024];
// A render transaction refused the open upload: its words are taken and
// dropped.
bool vram_write_refused = false;

// Transfer histories for diagnostics, allocated by the first transfer so
// that a run without uploads or read-backs keeps them out of memory.
std::unique_ptr<Tamarind::gp0::UploadRecord[]> a0_history;
int a0_history_count = 0;
int a0_capture_slot = -1;
std::unique_ptr<Tamarind::gp0::ReadbackRecord[]> c0_history_fwd;
uint64_t c0_history_count_fwd = 0;
int c0_capture_slot_fwd = -1;

uint16_t size_or(uint32_t value, uint32_t mask, uint16_t zero_means) {
    const uint16_t v = static_cast<uint16_t>(value & mask);
    return v == 0 ? zero_means : v;
}

uint32_t reg(int index) { return debug_cpu_ptr ? debug_cpu_ptr->gpr[index] : 0; }

void record_upload() {
    a0_capture_slot = -1;
    if (a0_history_count >= Tamarind::gp0::kUploadHistory) return;
    if (!a0_history) a0_history = std::make_unique<Tamarind::gp0::UploadRecord[]>(Tamarind::gp0::kUploadHistory);
    Tamarind::gp0::UploadRecord& r = a0_history[a0_history_count];
    r = Tamarind::gp0::UploadRecord{};
    r.x = vram_write_x;
    r.y = vram_write_y;
    r.w = vram_write_w;
    r.h = vram_write_h;
    r.func = g_debug_current_func_addr;
    r.frame = static_cast<uint32_t>(s_frame_count);
    if (debug_cpu_ptr) {
        r.sp = reg(PSX_REG_SP);
        r.ra = reg(PSX_REG_RA);
        r.s1 = reg(PSX_REG_S1);
        r.s2 = reg(PSX_REG_S2);
        r.a0 = reg(PSX_REG_A0);
        r.a1 = reg(PSX_REG_A1);
        const uint32_t offset = r.sp & 0x1FFFFFFF;
        for (uint32_t i = 0; i < 10 && offset + 4 * (i + 1) <= g_psx_ram_size; ++i) {
            r.stack[i] = psx_read_word(r.sp + 4 * i);
        }
    }
    a0_capture_slot = a0_history_count++;
}

void record_readback() {
    if (!c0_history_fwd) {
        c0_history_fwd = std::make_unique<Tamarind::gp0::ReadbackRecord[]>(Tamarind::gp0::kReadbackHistory);
    }
    const int slot = static_cast<int>(c0_history_count_fwd % Tamarind::gp0::kReadbackHistory);
    Tamarind::gp0::ReadbackRecord& r = c0_history_fwd[slot];
    r = Tamarind::gp0::ReadbackRecord{};
    r.x = vram_read_x;
    r.y = vram_read_y;
    r.w = vram_read_w;
    r.h = vram_read_h;
    r.func = g_debug_current_func_addr;
    r.sp = reg(PSX_REG_SP);
    r.s1 = reg(PSX_REG_S1);
    r.frame = static_cast<uint32_t>(s_frame_count);
    ++c0_history_count_fwd;
    c0_capture_slot_fwd = slot;
}

// Stores one uploaded pixel; returns false once the rectangle is complete.
bool upload_pixel(uint16_t p) {
    const int x = (vram_write_x + vram_write_col) & 1023;
    const int y = (vram_write_y + vram_write_row) & 511;
    if (!vram_write_refused && !(check_mask_bit && (gr_vram_read(x, y) & 0x8000))) {
        vram[y * 1024 + x] = set_mask_bit ? static_cast<uint16_t>(p | 0x8000) : p;
        if (g_psx_vram_dirty_tracking) gpu_vram_dirty_mark_row_impl(static_cast<uint32_t>(y));
    }
    if (++vram_write_col >= vram_write_w) {
        vram_write_col = 0;
        if (++vram_write_row >= vram_write_h) return false;
    }
    return true;
}

}  // namespace

namespace Tamarind::gp0 {

void exec_fill() {
    const uint32_t w1 = gp0_cmd_buf[1], w2 = gp0_cmd_buf[2];
    const int x = static_cast<int>(w1 & 0x3F0);
    const int y = static_cast<int>((w1 >> 16) & 0x1FF);
    const int width = static_cast<int>(((w2 & 0x3FF) + 15) & ~15u);
    const int height = static_cast<int>((w2 >> 16) & 0x1FF);
    const uint16_t colour = colour15(gp0_cmd_buf[0]);
    gr_fill_rect(x, y, width, height, colour);
    gpu_timeline_note(9, w1 & 0x01FF03F0, (w2 & 0x01FF0000) | static_cast<uint32_t>(width));
    // A display buffer cleared while the picture is presented wide takes its
    // revealed sides with it.
    if (ws_mode != 2 || gpu_ws_present_native_43()) return;
    bool buffer = false;
    for (uint32_t i = 0; i < ws_fb_n && i < 4; ++i) buffer = buffer || ws_fb_base[i] == static_cast<uint32_t>(x);
    int32_t target = 0;
    if (!buffer && ws_local_viewport_draw_target(&target) && target == x) buffer = true;
    if (buffer) gr_wide_clear(x, y, height, colour);
}

void exec_copy() {
    const uint32_t w1 = gp0_cmd_buf[1], w2 = gp0_cmd_buf[2], w3 = gp0_cmd_buf[3];
    gr_copy_rect(static_cast<int>(w1 & 0x3FF), static_cast<int>((w1 >> 16) & 0x1FF),
                 static_cast<int>(w2 & 0x3FF), static_cast<int>((w2 >> 16) & 0x1FF),
                 size_or(w3, 0x3FF, 1024), size_or(w3 >> 16, 0x1FF, 512));
}

void exec_cpu_to_vram_setup() {
    const uint32_t w1 = gp0_cmd_buf[1], w2 = gp0_cmd_buf[2];
    vram_write_x = static_cast<uint16_t>(w1 & 0x3FF);
    vram_write_y = static_cast<uint16_t>((w1 >> 16) & 0x1FF);
    vram_write_w = size_or(w2, 0x3FF, 1024);
    vram_write_h = size_or(w2 >> 16, 0x1FF, 512);
    // The words go straight into VRAM, so a render transaction's guard looks
    // at the rectangle before the first of them.
    vram_write_refused = pass_refuse_vram_write("upload", vram_write_x, vram_write_y, vram_write_w, vram_write_h) != 0;
    gr_vram_upload_begin(vram_write_x, vram_write_y, vram_write_w, vram_write_h);
    record_upload();
    vram_write_col = 0;
    vram_write_row = 0;
    vram_write_remaining = (static_cast<uint32_t>(vram_write_w) * vram_write_h + 1) / 2;
    gp0_state = 2;
}

void exec_vram_to_cpu_setup() {
    const uint32_t w1 = gp0_cmd_buf[1], w2 = gp0_cmd_buf[2];
    vram_read_y = static_cast<uint16_t>((w1 >> 16) & 0x1FF);
    vram_read_x = static_cast<uint16_t>(w1 & 0x3FF);
    vram_read_w = size_or(w2, 0x3FF, 1024);
    vram_read_h = size_or(w2 >> 16, 0x1FF, 512);
    record_readback();
    vram_read_active = 1;
    vram_read_col = 0;
    vram_read_row = 0;
}

void cpu_to_vram_word(uint32_t word) {
    if (a0_capture_slot >= 0 && a0_capture_slot < kUploadHistory) {
        UploadRecord& r = a0_history[a0_capture_slot];
        if (r.word_count < 4) r.first_words[r.word_count] = word;
        ++r.word_count;
    }
    if (!upload_pixel(static_cast<uint16_t>(word)) || !upload_pixel(static_cast<uint16_t>(word >> 16))) {
        gp0_commit_cpu_to_vram();  // a pending high half-word is dropped
        return;
    }
    if (--vram_write_remaining == 0) gp0_commit_cpu_to_vram();
}

void readback_capture(uint32_t word, bool ended) {
    if (c0_capture_slot_fwd < 0 || c0_capture_slot_fwd >= kReadbackHistory) return;
    ReadbackRecord& r = c0_history_fwd[c0_capture_slot_fwd];
    if (r.reads < 4) r.data[r.reads] = word;
    ++r.reads;
    if (ended) c0_capture_slot_fwd = -1;
}

void transfers_reset() {
    a0_capture_slot = -1;
    c0_capture_slot_fwd = -1;
}

void transfer_histories_reset() {
    transfers_reset();
    a0_history_count = 0;
    c0_history_count_fwd = 0;
}

const UploadRecord* upload_history() { return a0_history.get(); }
int upload_history_count() { return a0_history_count; }
const ReadbackRecord* readback_history() { return c0_history_fwd.get(); }
uint64_t readback_history_total() { return c0_history_count_fwd; }

}  // namespace Tamarind::gp0

extern "C" void gp0_commit_cpu_to_vram(void) {
    const int x = vram_write_x, y = vram_write_y, w = vram_write_w, h = vram_write_h;
    if (vram_write_refused) {
        vram_write_refused = false;
        gr_vram_upload_set_open(0);
        gp0_state = 0;
        vram_write_remaining = 0;
        a0_capture_slot = -1;
        return;
    }
    for (int r = 0; r < h; ++r) {
        const uint16_t* row = vram + ((y + r) & 511) * 1024;
        for (int c = 0; c < w; ++c) vram_write_pixels[r * w + c] = row[(x + c) & 1023];
    }
    gr_vram_upload_commit(x, y, w, h, vram_write_pixels);
    gpu_display_note_upload(x, y, w, h);
    gp0_state = 0;
    vram_write_remaining = 0;
    a0_capture_slot = -1;
    gpu_mod_vram_upload(x, y, w, h);
}

// ---- The transfer histories as diagnostics read them ----

namespace {

const Tamarind::gp0::UploadRecord* upload_at(int i) {
    return a0_history && i >= 0 && i < a0_history_count ? &a0_history[i] : nullptr;
}

const Tamarind::gp0::ReadbackRecord* readback_at(int i) {
    const uint64_t held = c0_history_count_fwd < Tamarind::gp0::kReadbackHistory
                              ? c0_history_count_fwd
                              : static_cast<uint64_t>(Tamarind::gp0::kReadbackHistory);
    if (!c0_history_fwd || i < 0 || static_cast<uint64_t>(i) >= held) return nullptr;
    const uint64_t seq = c0_history_count_fwd - held + static_cast<uint64_t>(i);
    return &c0_history_fwd[seq % Tamarind::gp0::kReadbackHistory];
}

template <typename T>
void put(T* out, T value) {
    if (out) *out = value;
}

}  // namespace

extern "C" {

int gpu_get_a0_count(void) { return a0_history_count; }

int gpu_get_a0_history(int i, int* x, int* y, int* w, int* h, uint32_t* fw0, uint32_t* fw1, uint32_t* words) {
    const Tamarind::gp0::UploadRecord* r = upload_at(i);
    if (!r) return 0;
    put(x, static_cast<int>(r->x));
    put(y, static_cast<int>(r->y));
    put(w, static_cast<int>(r->w));
    put(h, static_cast<int>(r->h));
    put(fw0, r->first_words[0]);
    put(fw1, r->first_words[1]);
    put(words, r->word_count);
    return 1;
}

int gpu_get_a0_extra(int i, uint32_t* func, uint32_t* sp, uint32_t* ra, uint32_t* s1, uint32_t stack[10]) {
    const Tamarind::gp0::UploadRecord* r = upload_at(i);
    if (!r) return 0;
    put(func, r->func);
    put(sp, r->sp);
    put(ra, r->ra);
    put(s1, r->s1);
    if (stack) {
        for (int k = 0; k < 10; ++k) stack[k] = r->stack[k];
    }
    return 1;
}

int gpu_get_a0_src(int i, uint32_t* s2, uint32_t* a0, uint32_t* a1, uint32_t* frame) {
    const Tamarind::gp0::UploadRecord* r = upload_at(i);
    if (!r) return 0;
    put(s2, r->s2);
    put(a0, r->a0);
    put(a1, r->a1);
    put(frame, r->frame);
    return 1;
}

uint64_t gpu_get_c0_total(void) { return c0_history_count_fwd; }

int gpu_get_c0_count(void) {
    return c0_history_count_fwd < Tamarind::gp0::kReadbackHistory ? static_cast<int>(c0_history_count_fwd)
                                                                   : Tamarind::gp0::kReadbackHistory;
}

int gpu_get_c0_history(int i, int* x, int* y, int* w, int* h, uint32_t* func, uint32_t* sp, uint32_t* s1,
                       uint32_t* fw0, uint32_t* fw1, uint32_t* reads) {
    const Tamarind::gp0::ReadbackRecord* r = readback_at(i);
    if (!r) return 0;
    put(x, static_cast<int>(r->x));
    put(y, static_cast<int>(r->y));
    put(w, static_cast<int>(r->w));
    put(h, static_cast<int>(r->h));
    put(func, r->func);
    put(sp, r->sp);
    put(s1, r->s1);
    put(fw0, r->data[0]);
    put(fw1, r->data[1]);
    put(reads, r->reads);
    return 1;
}

uint32_t gpu_get_c0_frame(int i) {
    const Tamarind::gp0::ReadbackRecord* r = readback_at(i);
    return r ? r->frame : 0;
}

}  // extern "C"
