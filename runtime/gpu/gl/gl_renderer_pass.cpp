// The OpenGL renderer's cores lent to presentation, stereo and the precision GPU,
// and its render-pass transactions (stereo, local view, local pair).
#include "runtime/gpu/gl/gl_renderer_state.h"


// ---------------------------------------------------------------------------
// What the presenter borrows.

Tamarind::gl::PresentCore Tamarind::gl::present_core() {
    PresentCore c;
    c.window = s_win;
    c.context = s_ctx;
    c.raster_ok = s_raster_ok;
    c.program = s_present_prog;
    c.vao = s_present_vao;
    c.out_scale = s_out_scale;
    c.live_scale = s_hr_scale;
    c.alloc_scale = s_hr_alloc;
    c.max_dim = s_gl_max_dim;
    c.vram_budget = s_vram_budget;
    c.dyn_on = s_dyn_on != 0;
    return c;
}

Tamarind::gl::PresentSource Tamarind::gl::present_source(int x, int w) {
    PresentSource src;
    src.tex = s_hr_tex;
    src.fbo = s_hr_fbo;
    src.scale = s_out_scale;
    if (!s_hiw) return src;
    s_hiw_last_x0 = x;
    s_hiw_last_x1 = x + w;
    const HiWindow* t = hiw_ensure(x, x + w);
    if (!t) {
        src.scale = s_hr_scale;
        return src;
    }
    src.tex = t->tex;
    src.fbo = t->fbo;
    src.col0 = t->x0;
    src.tex_w = t->x1 - t->x0;
    src.surface = false;
    return src;
}

bool Tamarind::gl::present_wide_source(int base_x, PresentWide* out) {
    if (g_wide_w <= 0) return false;
    for (int i = 0; i < 4; ++i) {
        if (!s_wide_fbo[i] || s_wide_base[i] != base_x) continue;
        out->tex = s_wide_tex[i];
        out->fbo = s_wide_fbo[i];
        out->wide_w = g_wide_w;
        out->alloc_scale = s_wide_as[i];
        out->offset = g_wide_off;
        out->centre = wide_fast_center_valid() && !s_view_enabled && !s_hiw && 2 * g_wide_off < g_wide_w;
        out->slot = i;
        return true;
    }
    return false;
}

void Tamarind::gl::present_wide_lines_shown(int slot, int y, int h) {
    if (!s_alloc_scale || slot < 0 || slot >= 4) return;
    const int y0 = std::max(y, 0), y1 = std::min(y + h, 512);
    if (y0 >= y1) return;
    int& lo = s_dyn_wide_y0[slot];
    int& hi = s_dyn_wide_y1[slot];
    if (lo >= hi) {
        lo = y0;
        hi = y1;
    } else {
        lo = std::min(lo, y0);
        hi = std::max(hi, y1);
    }
}

bool Tamarind::gl::present_wide_mirrored(int base_x) {
    if (s_rthm_wide_w <= 0) return false;
    for (int b : s_rthm_base) {
        if (b == base_x) return true;
    }
    return false;
}

void Tamarind::gl::present_flush(int flat_site, int textured_site) {
    flush_flat_batch_impl(flat_site);
    if (s_tb_n) flush_tex_batch_impl(textured_site);
    hiw_flush_queue();
    if (s_up.n) flush_cpu_upload();
}

uint64_t* Tamarind::gl::present_dirty_cells() { return s_present_dirty; }

uint64_t Tamarind::gl::present_dirty_marks(bool clear) {
    const uint64_t n = s_probe_dirty_marks;
    if (clear) s_probe_dirty_marks = 0;
    return n;
}

void Tamarind::gl::present_coherence(int kind, int x0, int y0, int x1, int y1) { coh_record(kind, x0, y0, x1, y1); }

bool Tamarind::gl::present_records() { return rth_gate(); }

void Tamarind::gl::present_take(const char* label) { gl_rth_acquire(label); }

Tamarind::gl::PresentGl Tamarind::gl::present_gl;

namespace glrender {
// The presenter takes the core's entry points (its own, or those a test's
// loader left).
void lend_present_gl(bool on) {
    PresentGl g;
    if (on) {
        g.ok = true;
#define PRESENT_GL_LEND(type, name) \
    g.name = p_##name;              \
    g.ok = g.ok && g.name;
        PRESENT_GL_PROCS(PRESENT_GL_LEND)
#undef PRESENT_GL_LEND
        g.timers = g.ok;
#define PRESENT_GL_LEND_TIMER(type, name) \
    g.name = p_##name;                    \
    g.timers = g.timers && g.name;
        PRESENT_GL_TIMER_PROCS(PRESENT_GL_LEND_TIMER)
#undef PRESENT_GL_LEND_TIMER
#define PRESENT_GL_LEND_THREAD(type, name) g.name = p_##name;
        PRESENT_GL_THREAD_PROCS(PRESENT_GL_LEND_THREAD)
#undef PRESENT_GL_LEND_THREAD
        g.geometry = g.ok;
#define PRESENT_GL_LEND_GEOMETRY(type, name) \
    g.name = p_##name;                       \
    g.geometry = g.geometry && g.name;
        PRESENT_GL_GEOMETRY_PROCS(PRESENT_GL_LEND_GEOMETRY)
#undef PRESENT_GL_LEND_GEOMETRY
    }
    present_gl = g;
}
}  // namespace glrender

bool Tamarind::gl::present_bloom_classify(bool on) {
    if ((s_bcls_on != 0) == on) return false;
    s_bcls_on = on ? 1 : 0;
    recompute_pgxp_wanted();
    return true;
}

unsigned Tamarind::gl::present_surface_renderbuffer(unsigned fbo) {
    if (!fbo) return 0;
    if (fbo == s_hr_fbo) return s_hr_rb;
    for (int i = 0; i < s_hiw_n; ++i) {
        if (s_hiw_t[i].fbo == fbo) return s_hiw_t[i].rb;
    }
    for (int i = 0; i < 4; ++i) {
        if (s_wide_fbo[i] == fbo) return s_wide_rb[i];
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Render transactions: a run of guest code on top of the live machine that
// must leave VRAM as it found it. The rectangle it draws into is backed up
// on every image of VRAM at the start and written back at the end; writes
// outside it are journaled first (or refused once the journal is full).

namespace {

struct PassTarget {
    GLuint tex = 0, rb = 0, fbo = 0;
    int w = 0, h = 0;
};

// The dirty bookkeeping a transaction's draws move.
struct PassBook {
    VramRect cpu_dirty{}, pack_dirty{}, stencil_stale{};
    uint64_t present_dirty[32]{};
    UploadQueue up{};
    int gpu_dirty = 0, stencil_valid = 1;
    PresentBook presenter{};
};

struct PassBackup {
    PassTarget hr, raw, wide;
    GLuint wide_src = 0;
    std::vector<uint16_t> cpu;
    PassBook book;
    int x = 0, y = 0, w = 0, h = 0, scale = 0;
    bool valid = false;
};

struct PassJournalTargets {
    PassTarget hr, raw;
};

}  // namespace

// The flush sites of the transaction's own flushes, as the batch statistics
// report them to tools.
constexpr int kSitePassBegin = 0x204F, kSitePassJournalFlat = 0x2024, kSitePassJournalTextured = 0x2025,
              kSiteEyeCapture = 0x2191, kSiteLocalViewCommit = 0x20EB;

static int s_pass_kind = 0, s_pass_local = 0;
static uint32_t s_pass_leaks = 0, s_pass_allocs = 0, s_pass_verify_result = 0;
static uint64_t s_pj_total = 0, s_pass_reuses = 0, s_pass_local_views = 0, s_pass_dirty_marks = 0;
static int s_pass_force_refuse = -1, s_pass_verify = -1, s_pass_fail_targets = 0, s_pass_fail_verify_buffers = 0;
static RenderPassJournal s_pj_cpu;
static PassJournalTargets s_pj[RENDER_PASS_JOURNAL_ENTRIES];
static PassBackup s_pass_backup;
static RenderPassBeginDiag s_pass_diag;
static std::vector<uint8_t> s_pv_hr_before, s_pv_hr_after;
static std::vector<uint16_t> s_pv_raw_before, s_pv_raw_after;
static uint64_t s_pv_hash_before = 0;

static bool pass_forced() {
    if (s_pass_force_refuse < 0) {
        s_pass_force_refuse = psx_switch_on(PSX_SW_RENDER_PASS_REFUSE) ? 1 : 0;
        if (s_pass_force_refuse) log_line("tamarind: render passes refused by the backend (PSX_RENDER_PASS_REFUSE, debug)\n");
    }
    return s_pass_force_refuse == 1;
}

static bool pass_verify_on() {
    if (s_pass_verify < 0) s_pass_verify = psx_switch_on(PSX_SW_RENDER_PASS_VERIFY) ? 1 : 0;
    return s_pass_verify == 1;
}

// No usable GL state for any kind: no context, no rasterisation, no
// high-resolution surface, or a 24-bit display (which shows the CPU copy).
static bool pass_no_gl() {
    return !s_ctx || !s_raster_ok || !s_hr_fbo || (!on_render_thread() && gpu_display_is_depth24());
}

// The refusal switch is read, and named, by the first query of any kind,
// whatever the GL state.
static int pass_stereo_status() {
    const bool forced = pass_forced();
    if (pass_no_gl()) return 1;
    return (s_cpu_auth_dual || s_hd_native_authority || s_hiw || g_wide_w >= 1 || forced) ? 2 : 0;
}

static int pass_local_view_status() {
    const bool forced = pass_forced();
    if (pass_no_gl()) return 1;
    return (!s_cpu_auth_dual || s_hiw || forced) ? 2 : 0;
}

static int pass_local_pair_status() {
    const bool forced = pass_forced();
    if (pass_no_gl()) return 1;
    return (s_hd_native_authority || s_hiw || forced) ? 2 : 0;
}

static uint64_t pass_fold_vram() { return s_vram ? render_pass_fold(RENDER_PASS_FOLD_START, s_vram, kVramBytes) : 0; }

static void pass_target_free(PassTarget& t) {
    if (t.fbo) p_glDeleteFramebuffers(1, &t.fbo);
    if (t.tex) glDeleteTextures(1, &t.tex);
    if (t.rb) p_glDeleteRenderbuffers(1, &t.rb);
    t = PassTarget{};
}

// A colour target of w x h (with a depth-stencil renderbuffer when asked);
// one of that size already made is kept.
static int pass_make_color_fbo(PassTarget& t, bool depth_stencil, int w, int h, GLint internal, GLenum format,
                               GLenum type) {
    if (s_pass_fail_targets) return 0;
    if (t.fbo && t.w == w && t.h == h) return 1;
    const GLenum before = glGetError();
    if (before != GL_NO_ERROR && !s_pass_diag.gl_error_before) s_pass_diag.gl_error_before = before;
    drain_gl_errors();
    pass_target_free(t);
    ++s_pass_allocs;
    t.tex = make_tex(internal, w, h, format, type);
    if (depth_stencil) {
        p_glGenRenderbuffers(1, &t.rb);
        p_glBindRenderbuffer(GL_RENDERBUFFER, t.rb);
        p_glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
        p_glBindRenderbuffer(GL_RENDERBUFFER, 0);
    }
    const int ok = make_fbo(&t.fbo, t.tex, t.rb);
    s_pass_diag.fbo_status = s_last_fbo_status;
    const GLenum err = glGetError();
    if (err != GL_NO_ERROR && !s_pass_diag.gl_error) s_pass_diag.gl_error = err;
    if (!ok || err != GL_NO_ERROR) {
        t.w = t.h = 0;
        return 0;
    }
    t.w = w;
    t.h = h;
    return 1;
}

static void pass_blit(GLuint src, GLuint dst, int sx, int sy, int dx, int dy, int w, int h, GLbitfield mask) {
    hiw_flush_queue();
    p_glBindFramebuffer(GL_READ_FRAMEBUFFER, src);
    p_glBindFramebuffer(GL_DRAW_FRAMEBUFFER, dst);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glStencilMask(0xFF);
    p_glBlitFramebuffer(sx, sy, sx + w, sy + h, dx, dy, dx + w, dy + h, mask, GL_NEAREST);
    p_glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    p_glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
}

// A verification buffer of n elements; one that cannot be allocated is left
// empty (the verification then fails) rather than throwing out through the
// transaction's C code (tests make the allocation fail).
template <typename T>
static bool pass_verify_buffer(std::vector<T>& v, size_t n) {
    try {
        if (s_pass_fail_verify_buffers) throw std::bad_alloc();
        v.assign(n, 0);
        return true;
    } catch (const std::bad_alloc&) {
        std::vector<T>().swap(v);
        return false;
    }
}

// The pass rectangle as the high-resolution surface (RGBA bytes) and the raw
// surface (16-bit words) hold it.
static void pass_verify_read(std::vector<uint8_t>& hr, std::vector<uint16_t>& raw) {
    hiw_flush_queue();
    const int S = s_hr_scale;
    const bool have_hr = pass_verify_buffer(hr, static_cast<size_t>(s_pass_w) * S * s_pass_h * S * 4);
    const bool have_raw = pass_verify_buffer(raw, static_cast<size_t>(s_pass_w) * s_pass_h);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    if (have_hr) {
        p_glBindFramebuffer(GL_READ_FRAMEBUFFER, s_hr_fbo);
        glReadBuffer(GL_COLOR_ATTACHMENT0);
        glReadPixels(s_pass_x * S, s_pass_y * S, s_pass_w * S, s_pass_h * S, GL_RGBA, GL_UNSIGNED_BYTE, hr.data());
    }
    if (have_raw) {
        p_glBindFramebuffer(GL_READ_FRAMEBUFFER, s_raw_fbo);
        glReadBuffer(GL_COLOR_ATTACHMENT0);
        glReadPixels(s_pass_x, s_pass_y, s_pass_w, s_pass_h, GL_RED_INTEGER, GL_UNSIGNED_SHORT, raw.data());
    }
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    p_glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
}

static void pass_book_save(PassBook& b) {
    b.cpu_dirty = s_cpu_dirty;
    b.pack_dirty = s_pack_dirty;
    b.stencil_stale = s_stencil_stale;
    std::memcpy(b.present_dirty, s_present_dirty, sizeof b.present_dirty);
    b.up = s_up;
    b.gpu_dirty = s_gpu_dirty;
    b.stencil_valid = s_stencil_valid;
    b.presenter = present_book_save();
}

static void pass_book_restore(const PassBook& b) {
    s_cpu_dirty = b.cpu_dirty;
    s_pack_dirty = b.pack_dirty;
    s_stencil_stale = b.stencil_stale;
    std::memcpy(s_present_dirty, b.present_dirty, sizeof b.present_dirty);
    ++s_vram_change_seq;
    s_up = b.up;
    s_gpu_dirty = b.gpu_dirty;
    s_stencil_valid = b.stencil_valid;
    present_book_restore(b.presenter);
}

// The wide surface that starts at column x, -1 when none.
static int pass_wide_slot_at(int x) {
    if (g_wide_w < 1) return -1;
    for (int i = 0; i < 4; ++i) {
        if (s_wide_fbo[i] && s_wide_base[i] == x) return i;
    }
    return -1;
}

static int pass_fail(const char* reason) {
    s_pass_diag.reason = reason;
    return 0;
}

static int pass_backup_take(int x, int y, int w, int h) {
    PassBackup& b = s_pass_backup;
    const int S = s_hr_scale;
    b.valid = false;
    s_pass_diag.resource = "backup_hr";
    if (!pass_make_color_fbo(b.hr, true, w * S, h * S, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE)) return pass_fail("backup_hr");
    s_pass_diag.resource = "backup_raw";
    if (!pass_make_color_fbo(b.raw, false, w, h, GL_R16UI, GL_RED_INTEGER, GL_UNSIGNED_SHORT)) {
        return pass_fail("backup_raw");
    }
    pass_blit(s_hr_fbo, b.hr.fbo, x * S, y * S, 0, 0, w * S, h * S, GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    pass_blit(s_raw_fbo, b.raw.fbo, x, y, 0, 0, w, h, GL_COLOR_BUFFER_BIT);
    b.wide_src = 0;
    const int slot = pass_wide_slot_at(x);
    if (slot >= 0) {
        s_pass_diag.resource = "backup_wide";
        if (!pass_make_color_fbo(b.wide, true, g_wide_w * S, h * S, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE)) {
            return pass_fail("backup_wide");
        }
        pass_blit(s_wide_fbo[slot], b.wide.fbo, 0, y * S, 0, 0, g_wide_w * S, h * S,
                  GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        b.wide_src = s_wide_fbo[slot];
    }
    try {
        b.cpu.assign(static_cast<size_t>(w) * h, 0);
    } catch (const std::bad_alloc&) {
        b.cpu = std::vector<uint16_t>();
        return pass_fail("backup_cpu");
    }
    for (int row = 0; row < h; ++row) std::memcpy(&b.cpu[static_cast<size_t>(row) * w], s_vram + (y + row) * 1024 + x, w * 2u);
    pass_book_save(b.book);
    b.x = x;
    b.y = y;
    b.w = w;
    b.h = h;
    b.scale = S;
    return 1;
}

static int pass_availability(int kind) {
    switch (kind) {
        case 1: return pass_stereo_status();
        case 2: return pass_local_view_status();
        default: return pass_local_pair_status();
    }
}

// The display aspect is wider than 4:3.
static bool pass_aspect_wide() {
    int num = 4, den = 3;
    present_display_aspect(&num, &den);
    return 4 * den < 3 * num;
}

bool Tamarind::gl::stereo_make_target(unsigned* tex, unsigned* fbo, int* tw, int* th, int w, int h) {
    PassTarget t;
    t.tex = *tex;
    t.fbo = *fbo;
    t.w = *tw;
    t.h = *th;
    const int ok = pass_make_color_fbo(t, false, w, h, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);
    *tex = t.tex;
    *fbo = t.fbo;
    *tw = t.w;
    *th = t.h;
    return ok != 0;
}

int Tamarind::gl::stereo_core_scale() { return s_hr_scale; }
bool Tamarind::gl::stereo_core_pass_active() { return s_pass_active != 0; }
bool Tamarind::gl::stereo_core_context() { return s_ctx != nullptr; }
int Tamarind::gl::stereo_core_availability(int mode) {
    return mode == 2 ? pass_local_pair_status() : pass_stereo_status();
}

// kind 1 stereo eye, 2 local view, 3 local-pair view.
static int transaction_begin(int x, int y, int w, int h, int reuse, int kind) {
    s_pass_diag = RenderPassBeginDiag{};
    const int status = pass_availability(kind);
    s_pass_diag.status = static_cast<uint32_t>(status);
    s_pass_diag.hr_scale = s_hr_scale;
    s_pass_diag.out_scale = s_out_scale;
    s_pass_diag.active = s_pass_active;
    if (status != 0) return pass_fail("gl_status");
    if (s_pass_active) return pass_fail("gl_active");
    if (x < 0 || y < 0 || w < 1 || h < 1 || x > 1024 - w || y > 512 - h) return pass_fail("rect_range");
    const int S = s_hr_scale;
    s_pass_diag.requested_w = s_pass_diag.capture_w = w * S;
    s_pass_diag.requested_h = s_pass_diag.capture_h = h * S;
    flush_both(kSitePassBegin);
    if (s_raster_ok) flush_cpu_upload();
    if (kind == 1 || kind == 3) {
        StereoPairSlot& stage = stereo_staging();
        stage.x = x;
        stage.y = y;
        stage.w = w;
        stage.h = h;
    }
    const PassBackup& b = s_pass_backup;
    const int slot = pass_wide_slot_at(x);
    const GLuint wide_now = slot >= 0 ? s_wide_fbo[slot] : 0;
    if (reuse && b.valid && b.x == x && b.y == y && b.w == w && b.h == h && b.scale == S && b.wide_src == wide_now) {
        ++s_pass_reuses;
    } else if (!pass_backup_take(x, y, w, h)) {
        return 0;
    }
    s_pass_diag.resource = nullptr;
    s_pass_x = x;
    s_pass_y = y;
    s_pass_w = w;
    s_pass_h = h;
    if (pass_verify_on()) {
        pass_verify_read(s_pv_hr_before, s_pv_raw_before);
        s_pv_hash_before = pass_fold_vram();
    }
    s_pj_cpu.count = 0;
    s_pass_kind = kind;
    s_pass_local = kind == 2 || (kind == 3 && s_cpu_auth_dual);
    s_pass_active = 1;
    return 1;
}

static void pass_mark_present_dirty(int x, int y, int w, int h) {
    const int x1 = std::min(x + w, 1024) - 1, y1 = std::min(y + h, 512) - 1;
    if (x1 < x || y1 < y) return;
    const int lo = x >> 4, hi = x1 >> 4;
    const uint64_t bits = (hi >= 63 ? ~0ull : ((1ull << (hi + 1)) - 1)) & ~((1ull << lo) - 1);
    for (int row = y >> 4; row <= (y1 >> 4); ++row) s_present_dirty[row] |= bits;
    ++s_pass_dirty_marks;
    ++s_vram_change_seq;
}

// Puts every image of VRAM back as the begin found it; a commit keeps the
// high-resolution colour of the rectangle (a local view's picture).
static uint32_t transaction_restore(bool commit) {
    if (!s_pass_active) return 0;
    const int S = s_hr_scale;
    for (int i = s_pj_cpu.count - 1; i >= 0; --i) {
        const PassJournalTargets& t = s_pj[i];
        const int x = s_pj_cpu.x[i], y = s_pj_cpu.y[i], w = s_pj_cpu.w[i], h = s_pj_cpu.h[i];
        pass_blit(t.hr.fbo, s_hr_fbo, 0, 0, x * S, y * S, w * S, h * S, GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        pass_blit(t.raw.fbo, s_raw_fbo, 0, 0, x, y, w, h, GL_COLOR_BUFFER_BIT);
    }
    render_pass_journal_rollback(&s_pj_cpu, s_vram, 1024);
    PassBackup& b = s_pass_backup;
    const GLbitfield mask = commit ? GL_STENCIL_BUFFER_BIT : (GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    pass_blit(b.hr.fbo, s_hr_fbo, 0, 0, b.x * S, b.y * S, b.w * S, b.h * S, mask);
    pass_blit(b.raw.fbo, s_raw_fbo, 0, 0, b.x, b.y, b.w, b.h, GL_COLOR_BUFFER_BIT);
    const int slot = pass_wide_slot_at(b.x);
    if (b.wide_src && slot >= 0 && s_wide_fbo[slot] == b.wide_src) {
        pass_blit(b.wide.fbo, b.wide_src, 0, 0, 0, b.y * S, g_wide_w * S, b.h * S, mask);
        wst_add(slot, 0, 0, g_wide_w, b.y + b.h);
    }
    for (int row = 0; row < b.h; ++row) {
        std::memcpy(s_vram + (b.y + row) * 1024 + b.x, &b.cpu[static_cast<size_t>(row) * b.w], b.w * 2u);
    }
    pass_book_restore(b.book);
    s_pass_active = 0;
    s_pass_kind = 0;
    s_pass_local = 0;
    b.valid = !commit;
    uint32_t result = 0;
    if (commit) {
        pass_mark_present_dirty(b.x, b.y, b.w, b.h);
        result = 1;
    } else if (pass_verify_on()) {
        pass_verify_read(s_pv_hr_after, s_pv_raw_after);
        result = !s_pv_hr_before.empty() && !s_pv_raw_before.empty() && s_pv_hr_after == s_pv_hr_before &&
                 s_pv_raw_after == s_pv_raw_before && pass_fold_vram() == s_pv_hash_before;
    }
    s_pass_verify_result = result;
    return result;
}

namespace glrender {
void pass_backup_invalidate() { s_pass_backup.valid = false; }

void pass_release_all() {
    if (s_ctx) {
        pass_target_free(s_pass_backup.hr);
        pass_target_free(s_pass_backup.raw);
        pass_target_free(s_pass_backup.wide);
        for (PassJournalTargets& t : s_pj) {
            pass_target_free(t.hr);
            pass_target_free(t.raw);
        }
        stereo_release_all();
    }
    s_pass_backup = PassBackup{};
    render_pass_journal_free(&s_pj_cpu);
    s_pass_active = 0;
    s_pass_kind = s_pass_local = 0;
    // The switches are read again by the next context.
    s_pass_force_refuse = s_pass_verify = -1;
}

// The render-pass guard of every VRAM write (fill, copy destination, poke,
// upload).
int pass_guard_refuse(const char* label, int x, int y, int w, int h) {
    if (!s_pass_active) return 0;
    const int verdict =
        render_pass_vram_policy(&s_pj_cpu, s_pass_x, s_pass_y, s_pass_w, s_pass_h, 1024, 512, 1, &x, &y, &w, &h);
    if (verdict == RENDER_PASS_VRAM_PASS) return 0;
    if (verdict == RENDER_PASS_VRAM_JOURNAL && s_pj_cpu.count < RENDER_PASS_JOURNAL_ENTRIES) {
        const int i = s_pj_cpu.count;
        const int S = s_hr_scale;
        PassJournalTargets& t = s_pj[i];
        if (pass_make_color_fbo(t.hr, true, w * S, h * S, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE) &&
            pass_make_color_fbo(t.raw, false, w, h, GL_R16UI, GL_RED_INTEGER, GL_UNSIGNED_SHORT)) {
            flush_flat_batch_impl(kSitePassJournalFlat);
            if (s_tb_n) flush_tex_batch_impl(kSitePassJournalTextured);
            flush_cpu_upload();
            if (render_pass_journal_add(&s_pj_cpu, s_vram, 1024, x, y, w, h) == i) {
                pass_blit(s_hr_fbo, t.hr.fbo, x * S, y * S, 0, 0, w * S, h * S,
                          GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
                pass_blit(s_raw_fbo, t.raw.fbo, x, y, 0, 0, w, h, GL_COLOR_BUFFER_BIT);
                ++s_pj_total;
                return 0;
            }
        }
    }
    if (++s_pass_leaks <= 8) {
        log_line("tamarind: render pass refused %s %d,%d %dx%d outside %d,%d %dx%d\n", label, x, y, w, h, s_pass_x,
                 s_pass_y, s_pass_w, s_pass_h);
    }
    return 1;
}

// Fills and uploads wrap around VRAM's edges: every piece they reach is
// guarded, and one refused piece refuses the whole write.
int pass_guard_refuse_wrapped(const char* label, int x, int y, int w, int h) {
    if (!s_pass_active || w < 1 || h < 1) return 0;
    VramRect parts[4];
    const int n = split_wrapped(x & 1023, y & 511, std::min(w, 1024), std::min(h, 512), parts);
    int refused = 0;
    for (int i = 0; i < n; ++i) {
        const VramRect& r = parts[i];
        refused |= pass_guard_refuse(label, r.x0, r.y0, r.x1 - r.x0 + 1, r.y1 - r.y0 + 1);
    }
    return refused;
}
}  // namespace glrender

extern "C" {

int pass_refuse_write(const char* label, int x, int y, int w, int h) { return pass_guard_refuse(label, x, y, w, h); }

int pass_refuse_vram_write(const char* label, int x, int y, int w, int h) {
    return pass_guard_refuse_wrapped(label, x, y, w, h);
}

int gl_renderer_stereo_unavailable(void) {
    gl_rth_acquire("stereo_unavailable");
    return pass_stereo_status();
}

int gl_renderer_local_view_unavailable(void) { return pass_local_view_status(); }

int gl_renderer_local_pair_unavailable(void) {
    gl_rth_acquire("local_pair_unavailable");
    return pass_local_pair_status();
}

int gl_renderer_pass_unavailable(void) { return 1; }

void gl_renderer_pass_force_refuse(int on) { s_pass_force_refuse = on ? 1 : 0; }

int gl_renderer_stereo_begin(int x, int y, int w, int h, int reuse) {
    gl_rth_acquire("stereo_begin");
    return transaction_begin(x, y, w, h, reuse, 1);
}

int gl_renderer_local_pair_begin(int x, int y, int w, int h, int reuse) {
    gl_rth_acquire("local_pair_begin");
    if (!s_pass_active && pass_local_pair_status() == 0) ensure_cpu();
    return transaction_begin(x, y, w, h, reuse, 3);
}

int gl_renderer_local_view_begin(int x, int y, int w, int h) {
    gl_rth_acquire("local_view_begin");
    return transaction_begin(x, y, w, h, 0, 2);
}

int gl_renderer_stereo_end(uint32_t eye, int keep) {
    gl_rth_acquire("stereo_end");
    if (!s_pass_active) return 0;
    flush_both(kSiteEyeCapture);
    flush_cpu_upload();
    StereoPairSlot& stage = stereo_staging();
    // An image this eye left from an earlier pair is not this pair's.
    if (eye < 2) stage.staged &= ~(1u << eye);
    const int S = s_hr_scale;
    GLuint src_fbo = s_hr_fbo;
    int src_x = s_pass_x, src_w = s_pass_w;
    const int slot = pass_wide_slot_at(s_pass_x);
    if (s_pass_kind == 3 && stereo_wide_canvas() && pass_aspect_wide() && g_wide_w > s_pass_w && slot >= 0) {
        const int centre = g_wide_w - 2 * g_wide_off;
        if (wide_fast_center_valid() && !s_view_enabled && centre > 0) {
            pass_blit(s_hr_fbo, s_wide_fbo[slot], s_pass_x * S, s_pass_y * S, g_wide_off * S, s_pass_y * S, centre * S,
                      s_pass_h * S, GL_COLOR_BUFFER_BIT);
            wst_add(slot, 0, 0, g_wide_w, s_pass_y + s_pass_h);
        }
        src_fbo = s_wide_fbo[slot];
        src_x = 0;
        src_w = g_wide_w;
    }
    if (!keep) {
        transaction_restore(false);
        return 1;
    }
    if (eye > 1 || (eye == 1 && stage.logical_w != src_w)) {
        transaction_restore(false);
        return 0;
    }
    if (eye == 0) stage.logical_w = src_w;
    const uint64_t cw = static_cast<uint64_t>(src_w) * S, ch = static_cast<uint64_t>(s_pass_h) * S;
    if (cw * ch > 16777216ull) {
        transaction_restore(false);
        return 0;
    }
    int ok = stereo_make_target(&stage.tex[eye], &stage.fbo[eye], &stage.eye_w[eye], &stage.eye_h[eye],
                                static_cast<int>(cw), static_cast<int>(ch));
    if (ok) {
        drain_gl_errors();
        pass_blit(src_fbo, stage.fbo[eye], src_x * S, s_pass_y * S, 0, 0, static_cast<int>(cw), static_cast<int>(ch),
                  GL_COLOR_BUFFER_BIT);
        ok = glGetError() == GL_NO_ERROR;
    }
    if (ok) stage.staged |= 1u << eye;
    transaction_restore(false);
    return ok;
}

int gl_renderer_local_view_end(int keep) {
    gl_rth_acquire("local_view_end");
    if (!s_pass_active || !s_pass_local) return 0;
    flush_both(kSiteLocalViewCommit);
    flush_cpu_upload();
    transaction_restore(keep != 0);
    if (keep) ++s_pass_local_views;
    return 1;
}

void gl_renderer_pass_begin_diag(RenderPassBeginDiag* out) {
    gl_rth_acquire("pass_begin_diag");
    if (out) *out = s_pass_diag;
}

uint32_t gl_renderer_pass_leaks(void) {
    gl_rth_acquire("pass_leaks");
    return s_pass_leaks;
}

uint32_t gl_renderer_pass_verify_vram(void) {
    gl_rth_acquire("pass_verify_vram");
    return s_pass_verify_result;
}

uint64_t gl_renderer_pass_journaled(void) {
    gl_rth_acquire("pass_journaled");
    return s_pj_total;
}

uint64_t gl_renderer_pass_backups_reused(void) {
    gl_rth_acquire("pass_backups_reused");
    return s_pass_reuses;
}

uint64_t gl_renderer_pass_local_views(void) { return s_pass_local_views; }

void gl_renderer_test_fail_pass_targets(int on) { s_pass_fail_targets = on ? 1 : 0; }
void gl_renderer_test_fail_pass_verify_buffers(int on) { s_pass_fail_verify_buffers = on ? 1 : 0; }

int gl_renderer_pass_begin(int, int, int, int, uint32_t) { return 0; }
void gl_renderer_pass_end(int) {}
void gl_renderer_pass_note_cost(double) {}
void gl_renderer_pass_service_presents(void) {}
void gl_renderer_pass_dump_arm(const char*, int) {}
void gl_renderer_pass_set_flip_shown(uint32_t) {}
int gl_renderer_pass_ready(void) { return 0; }

int gl_renderer_pass_plan(uint32_t* out) {
    if (out) *out = 0;
    return 0;
}

void gl_renderer_pass_plan_diag(GlPassPlanDiag* out) {
    if (out) *out = GlPassPlanDiag{};
}

void gl_renderer_pass_diag(GlPassDiag* out) {
    if (out) *out = GlPassDiag{};
}

int gl_renderer_pass_image_textures(uint64_t* bytes) {
    if (bytes) *bytes = 0;
    return 0;
}

int gl_renderer_pass_active(void) { return s_pass_active; }

uint32_t gl_renderer_stereo_staged(void) { return stereo_staging().staged; }

uint32_t gl_renderer_stereo_eye_texture(uint32_t eye, int* width, int* height) {
    const StereoPairSlot& stage = stereo_staging();
    const bool have = eye < 2 && (stage.staged & (1u << eye));
    if (width) *width = have ? stage.eye_w[eye] : 0;
    if (height) *height = have ? stage.eye_h[eye] : 0;
    return have ? stage.tex[eye] : 0;
}

}

// ---------------------------------------------------------------------------
// What the presentation GPU borrows.

Tamarind::gl::PgpuCore Tamarind::gl::pgpu_core() {
    PgpuCore c;
    c.context = s_ctx;
    c.raster_ok = s_raster_ok;
    c.gl_backend = gr_backend() == 1 ? 1 : 0;
    c.depth24_skip = s_depth24_skip_up;
    c.pass_active = s_pass_active;
    c.raw_fbo = s_raw_fbo;
    c.out_scale = s_out_scale;
    c.max_dim = s_gl_max_dim;
    c.dither = s_dither_mode;
    c.accurate = s_accurate_blend;
    return c;
}

bool Tamarind::gl::pgpu_core_foreign() { return s_rth_on.load() && !rt_on_render_thread() && !rt_held(); }

void Tamarind::gl::pgpu_core_flush() {
    if (s_up.n) flush_cpu_upload();
    flush_flat_batch_impl(341);
    if (s_tb_n) flush_tex_batch_impl(341);
    pack_flush();
}

unsigned Tamarind::gl::pgpu_core_program(bool textured) {
    return textured ? build_program_ex((std::string(kVertexPlacement) + kTexVertex).c_str(), kTexFragment, 1)
                    : build_program_ex((std::string(kVertexPlacement) + kGeoVertex).c_str(), kGeoFragment, 0);
}

void Tamarind::gl::pgpu_core_blend(int mode) {
    if (mode < 0) {
        cap_blend(false);
        p_glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
    } else {
        apply_psx_blend(mode);
    }
}

void Tamarind::gl::pgpu_core_mask(int set_mask, int check_mask) { mask_stencil_ex(set_mask, check_mask); }

void Tamarind::gl::pgpu_core_caps(bool* blend, bool* stencil) {
    glcap_init();
    *blend = (s_glcap_on && s_glcap_blend != 0xFF) ? s_glcap_blend != 0 : glIsEnabled(GL_BLEND) == GL_TRUE;
    *stencil = (s_glcap_on && s_glcap_stencil != 0xFF) ? s_glcap_stencil != 0
                                                         : glIsEnabled(GL_STENCIL_TEST) == GL_TRUE;
}

void Tamarind::gl::pgpu_core_set_caps(bool blend, bool stencil) {
    cap_blend(blend);
    cap_stencil(stencil);
}

void Tamarind::gl::pgpu_core_reset_caps() {
    glcap_disable();
    cap_blend(false);
    cap_stencil(false);
}

void* Tamarind::gl::pgpu_core_proc(const char* name) { return load_proc(name); }

uint64_t Tamarind::gl::pgpu_core_raw_epoch() { return s_pgpu_raw_epoch; }

void Tamarind::gl::pgpu_core_bump_epoch() { ++s_pgpu_raw_epoch; }

void Tamarind::gl::pgpu_core_ws_env() { (void)rth_gate(); }

void Tamarind::gl::present_note_swap_ns(uint64_t ns) { s_rthf_swap_ns.fetch_add(ns); }

uint64_t gl_renderer_render_thread_swap_ns(void) { return s_rthf_swap_ns.load(); }
