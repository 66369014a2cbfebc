// Rewind. Snapshots go into the snapshot ring as raw machine-state images;
// beside each this module keeps a thumbnail for the strip and the residency
// record of its moment. Loading one drops every newer snapshot, so the
// timeline continues from the chosen moment.
#include "state/rewind.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "mods/mod_snapshots.h"
#include "runtime/bios/boot_state.h"
#include "runtime/core/switches.h"
#include "runtime/dispatch/guest_threads.h"
#include "runtime/dispatch/irq_snapshot.h"
#include "runtime/gpu/gpu_display.h"
#include "runtime/gpu/textures/hd_textures.h"
#include "runtime/interrupts/vblank_events.h"
#include "runtime/mdec/mdec.h"
#include "state/host_frame_state.h"
#include "state/menu_canvas.h"
#include "state/savestate_requests.h"
#include "state/savestate_slots.h"
#include "state/session_services.h"
#include "state/snapshot_ring.h"
#include "state/state_hooks.h"

namespace {

constexpr int kThumbPixels = SAVESTATE_THUMB_W * SAVESTATE_THUMB_H;
constexpr uint64_t kResidencyCap = 32ull * 1024 * 1024;
constexpr int kW = 640, kH = 176;
constexpr uint32_t kStripBackground = 0xE0101218u;
constexpr int kRewindKeyAction = 5;
constexpr uint32_t kFirstRepeatMs = 280, kRepeatMs = 70;
constexpr double kSlideMs = 180.0;

struct Snap {
    uint32_t tick;
    uint32_t pixels[kThumbPixels];
    uint8_t* residency;
    size_t residency_size;
};

int s_enabled = -1;
int s_enabled_pref = -1, s_interval_pref = -1, s_depth_pref = -1;
uint32_t s_interval = 15, s_fmv_interval = 4, s_depth = 50;
// A depth set while configured, for the next configuration (0 none).
uint32_t s_depth_next = 0;

int s_configured = 0;
uint32_t s_bios = 0, s_entry = 0;
RbeSnapRing* s_ring = nullptr;
Snap* s_snaps = nullptr;  // s_depth entries, oldest first
int s_count = 0;
uint64_t s_hd_bytes = 0;
uint32_t s_frame = 0;
uint32_t s_last_capture_frame = ~0u;
int s_capture_due = 0;
int s_title_blocked = 0;
int s_open = 0;
int s_sel = 0;
int s_load_pending = 0;
uint32_t s_load_tick = 0;
int s_anim_dir = 0;
uint32_t s_anim_t0 = 0;
float s_slide = 0;
int s_left_was = 0, s_right_was = 0, s_acc_was = 0, s_can_was = 0;
int s_rep_dir = 0;
uint32_t s_rep_next = 0;
uint32_t s_panel[kW * kH];
int s_panel_dirty = 1;

uint8_t* session_residency(size_t* size) {
    void* record = nullptr;
    *size = 0;
    if (!gpu_hd_textures_residency_save(&record, size)) {
        *size = 0;
        return nullptr;
    }
    return static_cast<uint8_t*>(record);
}
int session_restore_residency(const uint8_t* record, size_t size) {
    return gpu_hd_textures_residency_load(record, size);
}
PsxRewindResidencySource s_residency = session_residency;
PsxRewindResidencySink s_restore_residency = session_restore_residency;

// The nearest of the steps, ties to the smaller.
uint32_t snap_to(uint32_t n, const uint32_t* steps, int count) {
    uint32_t best = steps[0];
    for (int i = 1; i < count; ++i) {
        const uint32_t d_best = n > best ? n - best : best - n;
        const uint32_t d = n > steps[i] ? n - steps[i] : steps[i] - n;
        if (d < d_best) best = steps[i];
    }
    return best;
}
constexpr uint32_t kDepths[] = {50, 100, 150, 200};
constexpr uint32_t kIntervals[] = {1, 4, 8, 12, 15};
uint32_t snap_depth(uint32_t n) { return n == 0 ? 50 : snap_to(n, kDepths, 4); }
uint32_t snap_interval(uint32_t n) { return n == 0 ? 1 : snap_to(n, kIntervals, 5); }

// A switch's decimal value bounded to lo..hi; negative values and values
// too large to read count as above hi.
bool switch_value(PsxSwitchId id, long lo, long hi, long* out) {
    const char* v = psx_switch(id);
    if (!v || !*v) return false;
    errno = 0;
    long n = std::strtol(v, nullptr, 10);
    if (n < 0 || errno == ERANGE || n > hi) n = hi;
    if (n < lo) n = lo;
    *out = n;
    return true;
}

void resolve_depth() {
    long v = s_depth_pref > 0 ? s_depth_pref : 50;
    switch_value(PSX_SW_REWIND_DEPTH, 4, 200, &v);
    s_depth = snap_to(static_cast<uint32_t>(v), kDepths, 4);
}

void resolve() {
    if (s_enabled >= 0) return;
    const char* on = psx_switch(PSX_SW_REWIND);
    s_enabled = on && *on ? on[0] != '0' : s_enabled_pref > 0;
    long v = s_interval_pref > 0 ? s_interval_pref : 15;
    switch_value(PSX_SW_REWIND_INTERVAL, 1, 60, &v);
    s_interval = snap_to(static_cast<uint32_t>(v), kIntervals, 5);
    v = 4;
    switch_value(PSX_SW_REWIND_FMV_INTERVAL, 1, 16, &v);
    s_fmv_interval = static_cast<uint32_t>(v);
    resolve_depth();
}

bool active() {
    resolve();
    return s_enabled == 1 && s_configured && s_ring;
}

void free_residency(Snap& e) {
    s_hd_bytes -= e.residency_size;
    std::free(e.residency);
    e.residency = nullptr;
    e.residency_size = 0;
}

void drop_oldest() {
    rbe_snap_ring_drop_tick(s_ring, s_snaps[0].tick);
    free_residency(s_snaps[0]);
    std::memmove(&s_snaps[0], &s_snaps[1], sizeof(Snap) * static_cast<size_t>(s_count - 1));
    --s_count;
    std::memset(&s_snaps[s_count], 0, sizeof(Snap));
    if (s_sel > 0) --s_sel;
}

void empty_lists() {
    for (int i = 0; i < s_count; ++i) free_residency(s_snaps[i]);
    if (s_snaps) std::memset(s_snaps, 0, sizeof(Snap) * s_depth);
    s_count = 0;
    s_sel = 0;
}

void slide(int dir) {
    s_anim_dir = dir;
    s_anim_t0 = 0;
}

void close_strip() {
    s_open = 0;
    slide(-1);
}

void select(int index) {
    if (index < 0) index = 0;
    if (index > s_count - 1) index = s_count - 1;
    if (index < 0) index = 0;
    if (index != s_sel) s_panel_dirty = 1;
    s_sel = index;
}

void capture(CPUState* cpu, uint32_t hint) {
    const uint32_t r = savestate_resolve_resume_pc(cpu, hint);
    if (!psx_irq_resume_context_snapshot_safe_at(r) || !savestate_resume_pc_ok(r)) return;
    CPUState copy = *cpu;
    copy.pc = r;
    const uint32_t tick = s_frame;
    if (!psx_capture_ring_save(s_ring, tick, &copy, s_bios, s_entry)) return;
    static uint32_t thumb[kThumbPixels];
    savestate_sample_display_thumb(thumb, 0);
    size_t residency_size = 0;
    uint8_t* residency = s_residency(&residency_size);
    if (!residency) residency_size = 0;
    Snap* e = nullptr;
    for (int i = 0; i < s_count; ++i) {
        if (s_snaps[i].tick == tick) e = &s_snaps[i];
    }
    const bool appended = e == nullptr;
    if (appended) {
        if (s_count == static_cast<int>(s_depth)) drop_oldest();
        e = &s_snaps[s_count++];
        e->tick = tick;
    } else {
        free_residency(*e);
    }
    std::memcpy(e->pixels, thumb, sizeof thumb);
    e->residency = residency;
    e->residency_size = residency_size;
    s_hd_bytes += residency_size;
    while (s_hd_bytes > kResidencyCap && s_count > 0) drop_oldest();
    if (appended) s_sel = s_count - 1;
    s_panel_dirty = 1;
    s_capture_due = 0;
    s_last_capture_frame = s_frame;
}

void load(CPUState* cpu, uint32_t hint) {
    const uint32_t r = savestate_resolve_resume_pc(cpu, hint);
    if (!psx_irq_resume_context_snapshot_safe_at(r)) return;
    s_load_pending = 0;
    if (s_open) close_strip();
    if (!cpu) return;
    if (!psx_hle_scheduler_enabled()) {
        std::printf("tamarind: rewind load needs HLE scheduler\n");
        return;
    }
    uint64_t size = 0;
    const uint8_t* image = rbe_snap_ring_peek(s_ring, s_load_tick, &size);
    if (!image) return;
    uint8_t* rollback = nullptr;
    size_t rollback_len = 0;
    if (!boot_state_save_buffer_raw(cpu, s_bios, s_entry, &rollback, &rollback_len)) return;
    size_t residency_size = 0;
    uint8_t* residency = s_residency(&residency_size);
    if (!boot_state_load_buffer_checked(image, static_cast<size_t>(size), s_bios, s_entry, cpu,
                                        savestate_resume_pc_ok)) {
        // Put back the moment the load was asked at, with its residency.
        boot_state_load_buffer_quiet(rollback, rollback_len, s_bios, s_entry, cpu);
        savestate_resync_timing(cpu);
        if (residency && residency_size) s_restore_residency(residency, residency_size);
        std::free(rollback);
        std::free(residency);
        return;
    }
    std::free(rollback);
    std::free(residency);
    const uint32_t tick = s_load_tick;
    rbe_snap_ring_drop_after(s_ring, tick);
    int kept = 0;
    for (int i = 0; i < s_count; ++i) {
        if (s_snaps[i].tick > tick) {
            free_residency(s_snaps[i]);
            continue;
        }
        if (kept != i) std::memcpy(&s_snaps[kept], &s_snaps[i], sizeof(Snap));
        ++kept;
    }
    for (int i = kept; i < s_count; ++i) std::memset(&s_snaps[i], 0, sizeof(Snap));
    s_count = kept;
    if (s_sel >= s_count) s_sel = s_count > 0 ? s_count - 1 : 0;
    s_frame = s_last_capture_frame = tick;
    s_panel_dirty = 1;
    savestate_finish_restore(cpu);
    if (const SavestateFrontendHooks* h = savestate_frontend_hooks(); h->loaded) h->loaded();
    for (int i = 0; i < s_count; ++i) {
        const Snap& e = s_snaps[i];
        if (e.tick == tick && e.residency && e.residency_size) s_restore_residency(e.residency, e.residency_size);
    }
    savestate_osd("Rewind loaded", 1200);
    savestate_resume_guest(cpu->pc);
}

void thumb_at(const Snap& e, int x, int y, int w, int h, int border, uint32_t border_colour) {
    const MenuCanvas canvas{s_panel, kW, kH};
    canvas.fill(x - border, y - border, x + w + border - 1, y - 1, border_colour);
    canvas.fill(x - border, y + h, x + w + border - 1, y + h + border - 1, border_colour);
    canvas.fill(x - border, y, x - 1, y + h - 1, border_colour);
    canvas.fill(x + w, y, x + w + border - 1, y + h - 1, border_colour);
    for (int r = 0; r < h; ++r) {
        for (int c = 0; c < w; ++c) {
            canvas.put(x + c, y + r, e.pixels[(r * 96 / h) * SAVESTATE_THUMB_W + c * 128 / w]);
        }
    }
}

void redraw() {
    const MenuCanvas canvas{s_panel, kW, kH};
    constexpr int up = 270;
    canvas.fill(0, 0, kW - 1, kH - 1, kStripBackground);
    canvas.text(12, 8, "REWIND", 0xFFFFD24Du);
    char text[96];
    if (s_count > 0) {
        std::snprintf(text, sizeof text, "%d / %u   F%u", s_sel + 1, static_cast<unsigned>(s_count),
                      s_snaps[s_sel].tick);
        canvas.text(120, 8, text, 0xFFE8E8E8u);
    } else {
        canvas.text(120, 8, "NO SNAPSHOTS YET", 0xFF888888u);
    }
    canvas.dpad(12, up, 0xFFD7DCE6u);
    canvas.text(36, 159, "SEEK", 0xFFE2E5EBu);
    canvas.cross(116, up, 0xFF5FA8FFu);
    canvas.text(140, 159, "LOAD", 0xFFE2E5EBu);
    canvas.circle(216, up, 0xFFFF6B6Bu, kStripBackground);
    canvas.text(240, 159, "CLOSE", 0xFFE2E5EBu);
    char key[64] = "";
    const SavestateFrontendHooks* hooks = savestate_frontend_hooks();
    const char* label = hooks->key_label ? hooks->key_label(kRewindKeyAction, key, sizeof key) : nullptr;
    std::snprintf(text, sizeof text, "%s MENU", label && *label ? label : "F8");
    canvas.text(512, 159, text, 0xFFAAAAAAu);
    for (int h = 0; h < s_count; ++h) {
        const int x = 260 + (h - s_sel) * 106;
        if (x > kW + 24 || x < -160) continue;  // wholly outside the strip
        if (h == s_sel) thumb_at(s_snaps[h], x, 20, 120, 90, 3, 0xFFFFD24Du);
        else if (h < s_sel) thumb_at(s_snaps[h], x, 28, 96, 72, 1, 0xFF3A3A3Au);
        else thumb_at(s_snaps[h], x + 24, 28, 96, 72, 1, 0xFF3A3A3Au);
    }
    s_panel_dirty = 0;
}

}  // namespace

extern "C" {

void psx_rewind_set_enabled(int on) {
    s_enabled_pref = on ? 1 : 0;
    const char* v = psx_switch(PSX_SW_REWIND);
    if (s_enabled >= 0 && !(v && *v)) s_enabled = s_enabled_pref;
}

void psx_rewind_set_depth(uint32_t n) {
    const uint32_t d = snap_depth(n);
    s_depth_pref = static_cast<int>(d);
    // While configured the lists keep their size until the next
    // configuration: a deeper history would outgrow them.
    if (s_enabled >= 0 && !s_configured) s_depth = d;
    if (s_configured) s_depth_next = d;
}

void psx_rewind_set_interval(uint32_t n) {
    const uint32_t i = n > 13 ? 15 : snap_interval(n);
    s_interval_pref = static_cast<int>(i);
    if (s_enabled >= 0) s_interval = i;
}

void psx_rewind_configure(uint32_t bios_checksum, uint32_t entry_pc) {
    resolve();
    if (s_enabled != 1) return;
    psx_rewind_shutdown();
    // The lists are sized here, so a depth set since takes effect now; the
    // settings were resolved once, and the switch does not override the
    // player's later choice.
    if (s_depth_next) s_depth = s_depth_next;
    s_depth_next = 0;
    s_bios = bios_checksum;
    s_entry = entry_pc;
    s_ring = rbe_snap_ring_create(s_depth);
    s_snaps = static_cast<Snap*>(std::calloc(s_depth, sizeof(Snap)));
    if (!s_ring || !s_snaps) {
        psx_rewind_shutdown();
        std::printf("tamarind: rewind alloc failed \xE2\x80\x94 disabled\n");
        s_enabled = 0;
        return;
    }
    s_configured = 1;
    s_frame = 0;
    s_last_capture_frame = ~0u;
    s_count = s_sel = 0;
    savestate_install_session_hooks();
    std::printf("tamarind: rewind on (interval=%u fmv=%u depth=%u ~%.1fs) \xE2\x80\x94 F8 / View / L3\n", s_interval,
                s_fmv_interval, s_depth, s_interval * s_depth / 60.0);
}

void psx_rewind_shutdown(void) {
    empty_lists();
    rbe_snap_ring_destroy(s_ring);
    s_ring = nullptr;
    std::free(s_snaps);
    s_snaps = nullptr;
    s_configured = 0;
    s_open = 0;
    s_slide = 0;
    s_anim_dir = 0;
    s_load_pending = 0;
    s_capture_due = 0;
}

int psx_rewind_enabled(void) { return active() ? 1 : 0; }

int psx_rewind_discard_history(void) {
    if (!s_configured) return 0;
    const int dropped = s_count;
    rbe_snap_ring_clear(s_ring);
    empty_lists();
    s_load_pending = 0;
    s_last_capture_frame = ~0u;
    s_panel_dirty = 1;
    return dropped;
}

void psx_rewind_note_frame(void) {
    if (!active() || s_open || psx_netplay_active() || s_title_blocked) return;
    ++s_frame;
    uint32_t interval = s_interval;
    if (gpu_display_is_depth24() || mdec_recently_active(8)) interval = s_fmv_interval < interval ? s_fmv_interval : interval;
    if (s_last_capture_frame == ~0u || s_frame - s_last_capture_frame >= interval) s_capture_due = 1;
}

void psx_rewind_poll(CPUState* cpu, uint32_t hint) {
    // Only while every mod's own state can be captured, and not while blanks
    // a card transfer held back wait for the next device service (a state
    // taken then holds a count since the blank that a load refuses).
    if (!active() || !psx_mod_snapshot_ready() || interrupts_vblank_raise_pending()) return;
    if (s_load_pending) {
        load(cpu, hint);
        return;
    }
    if (s_capture_due && cpu && !s_open && !psx_netplay_active() && !s_title_blocked) capture(cpu, hint);
}

int psx_rewind_toggle(void) {
    if (!active()) {
        savestate_osd("Rewind is off \xE2\x80\x94 enable it in Settings", 1800);
        return 0;
    }
    if (psx_netplay_active()) {
        savestate_osd("Rewind off during netplay", 1500);
        return 0;
    }
    if (s_open) {
        close_strip();
        return 1;
    }
    if (s_title_blocked) {
        savestate_osd("Rewind is off in this mode", 1500);
        return 0;
    }
    s_open = 1;
    slide(1);
    s_left_was = s_right_was = s_acc_was = s_can_was = 1;
    s_rep_dir = 0;
    s_rep_next = 0;
    if (s_count > 0) {
        s_sel = s_count - 1;
        savestate_osd("Rewind", 1200);
    } else {
        savestate_osd("Rewind (no snaps yet)", 1200);
    }
    s_panel_dirty = 1;
    return 1;
}

int psx_rewind_cancel(void) {
    if (!s_open) return 0;
    close_strip();
    return 1;
}

int psx_rewind_accept(void) {
    if (!s_open || s_count == 0) return 0;
    s_load_pending = 1;
    s_load_tick = s_snaps[s_sel].tick;
    close_strip();
    return 1;
}

int psx_rewind_move(int delta) {
    if (!s_open || s_count == 0) return 0;
    select(s_sel + delta);
    s_panel_dirty = 1;
    return s_sel;
}

void psx_rewind_nav_held(int left, int right, int accept, int cancel, uint32_t now_ms) {
    if (!s_open) return;
    left = left ? 1 : 0, right = right ? 1 : 0, accept = accept ? 1 : 0, cancel = cancel ? 1 : 0;
    const bool cancel_press = cancel && !s_can_was, accept_press = accept && !s_acc_was;
    const bool left_press = left && !s_left_was, right_press = right && !s_right_was;
    s_left_was = left, s_right_was = right, s_acc_was = accept, s_can_was = cancel;
    if (cancel_press) {
        close_strip();
        return;
    }
    if (accept_press) {
        psx_rewind_accept();
        return;
    }
    if (left_press || right_press) {
        s_rep_dir = left_press ? -1 : 1;
        select(s_sel + s_rep_dir);
        s_rep_next = now_ms + kFirstRepeatMs;
        return;
    }
    if (!left && !right) {
        s_rep_dir = 0;
        return;
    }
    const int held = left ? -1 : 1;
    if (held == s_rep_dir && static_cast<int32_t>(now_ms - s_rep_next) >= 0) {
        select(s_sel + held);
        s_rep_next = now_ms + kRepeatMs;
    }
}

int psx_rewind_set_title_blocked(int blocked) {
    s_title_blocked = blocked ? 1 : 0;
    if (!blocked) return 0;
    const int was_open = s_open;
    s_capture_due = 0;
    if (s_open) close_strip();
    return was_open;
}

int psx_rewind_title_blocked(void) { return s_title_blocked; }
int psx_rewind_is_open(void) { return s_open; }
uint32_t psx_rewind_snap_count(void) { return static_cast<uint32_t>(s_count); }
uint64_t psx_rewind_hd_residency_bytes(void) { return s_hd_bytes & 0xFFFFFFFFu; }
float psx_rewind_slide(void) { return s_slide; }
int psx_rewind_needs_present(void) { return s_slide > 0.01f || s_open || s_anim_dir != 0; }

void psx_rewind_present_tick(uint32_t now_ms) {
    if (!s_anim_dir) return;
    if (!s_anim_t0) s_anim_t0 = now_ms ? now_ms : 1;
    const double t = (static_cast<double>(now_ms) - s_anim_t0) / kSlideMs;
    const double e = t <= 1 ? 1 - (1 - t) * (1 - t) : 1;
    if (s_anim_dir > 0) {
        s_slide = static_cast<float>(e);
        if (e >= 0.999 || t > 1) s_slide = 1, s_anim_dir = 0;
    } else {
        s_slide = static_cast<float>(1 - e);
        if (s_slide <= 0.001f) s_slide = 0, s_anim_dir = 0;
    }
}

int psx_rewind_overlay_image(const uint32_t** pixels, int* w, int* h) {
    static const MenuCanvas strip{s_panel, kW, kH};
    const bool shown = s_slide > 0.01f;
    if (shown && s_panel_dirty) redraw();
    return menu_canvas_serve(shown ? &strip : nullptr, pixels, w, h);
}

uint32_t psx_rewind_interval(void) {
    resolve();
    return s_interval;
}
uint32_t psx_rewind_fmv_interval(void) {
    resolve();
    return s_fmv_interval;
}
uint32_t psx_rewind_depth(void) {
    resolve();
    return s_depth;
}
int psx_rewind_capture_due(void) { return s_capture_due; }
int psx_rewind_ticks(uint32_t* ticks, int cap) {
    for (int i = 0; ticks && i < s_count && i < cap; ++i) ticks[i] = s_snaps[i].tick;
    return s_count;
}
int psx_rewind_selected(void) { return s_sel; }

void psx_rewind_set_residency_source(PsxRewindResidencySource source) {
    s_residency = source ? source : session_residency;
}

void psx_rewind_set_residency_sink(PsxRewindResidencySink sink) {
    s_restore_residency = sink ? sink : session_restore_residency;
}

const uint8_t* psx_rewind_image_for_test(uint32_t tick, uint64_t* size) {
    return s_ring ? rbe_snap_ring_peek(s_ring, tick, size) : nullptr;
}

void psx_rewind_reset_for_test(void) {
    psx_rewind_shutdown();
    s_enabled = -1;
    s_enabled_pref = s_interval_pref = s_depth_pref = -1;
    s_interval = 15, s_fmv_interval = 4, s_depth = 50;
    s_depth_next = 0;
    s_hd_bytes = 0;
    s_title_blocked = 0;
    s_sel = 0;
    s_left_was = s_right_was = s_acc_was = s_can_was = 0;
    s_rep_dir = 0;
    s_panel_dirty = 1;
    s_residency = session_residency;
    s_restore_residency = session_restore_residency;
}

}  // extern "C"
