// Savestate requests and the safe-point poll. A state is only written or
// restored where translated code can be resumed by address, with no mod hook
// or host call half-way through, so every save and load is queued and done
// by the poll the machine core runs from its interrupt checks.
#include "state/savestate_requests.h"

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "mods/mod_hooks.h"
#include "mods/mod_snapshots.h"
#include "runtime/bios/boot_state.h"
#include "runtime/cdrom/cdrom.h"
#include "runtime/core/cycle_freeze.h"
#include "runtime/dispatch/guest_threads.h"
#include "runtime/dispatch/irq_snapshot.h"
#include "runtime/dispatch/restore_resync.h"
#include "runtime/dispatch/run_loop.h"
#include "runtime/dynamic/mod_code.h"
#include "runtime/gpu/textures/hd_textures.h"
#include "runtime/interrupts/vblank_events.h"
#include "runtime/sio/memcard.h"
#include "state/host_frame_state.h"
#include "state/replay_services.h"
#include "state/savestate_slots.h"
#include "state/session_services.h"
#include "state/state_hooks.h"
#include "platform/regular_file.h"

namespace {

constexpr unsigned kLastSlot = SAVESTATE_QUICK_SLOT;
constexpr size_t kCardBytes = SAVESTATE_ANCHOR_CARD_BYTES / 2;
constexpr double kSaveDeferMs = 2000.0;
constexpr off_t kResidencyMax = 64 << 20;

int s_save_pending = -1;
int s_load_pending = -1;
int s_save_defer_slot = -1;
double s_save_defer_t0 = 0;
uint32_t s_last_save_pc = 0;
int s_save_failed = 0;
int s_load_failed = 0;
int s_load_completed = 0;
uint8_t* s_load_blob = nullptr;
size_t s_load_blob_len = 0;
int s_load_blob_quiet = 0;
int s_anchor_pending = 0;
int s_anchor_wait_load = 0;
int s_anchor_result = 0;
uint8_t* s_anchor_blob = nullptr;
size_t s_anchor_len = 0;
uint8_t s_anchor_cards[SAVESTATE_ANCHOR_CARD_BYTES];
uint32_t s_anchor_cards_mask = 0;
SavestateCheckpointFn s_checkpoint_fn = nullptr;
int s_checkpoint_deferred_logged = 0;
int s_title_blocked = 0;
int s_restored_into_guest = 0;

PsxSavestateStatus s_status = {0, 0, 0, 0, -1};
uint32_t s_status_polls = 0;
const char* s_status_wait = "";

// Who hears when the queued save is done (the debug server answers its
// client then), and the reason of the last refused request.
SavestateSaveDone s_save_done = nullptr;
void* s_save_done_ctx = nullptr;
char s_refusal[160] = "";

SavestateFrontendHooks s_frontend = {};
SavestateLoadObserver s_load_observer = nullptr;
double (*s_clock)(void) = nullptr;

double now_ms() {
    if (s_clock) return s_clock();
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

void notify(int is_load, int slot, int ok) {
    if (s_frontend.notify) s_frontend.notify(is_load, slot, ok);
}
void notify_refused(int op, int slot, const char* reason) {
    std::snprintf(s_refusal, sizeof s_refusal, "%s", reason);
    if (s_frontend.refused) s_frontend.refused(op, slot, reason);
}

// The queued save is written (ok 1) or failed: its requester hears it once.
void report_save(int ok, const char* path, const char* reason) {
    const SavestateSaveDone done = s_save_done;
    void* ctx = s_save_done_ctx;
    s_save_done = nullptr;
    s_save_done_ctx = nullptr;
    if (done) done(ctx, ok, path ? path : "", reason ? reason : "");
}

uint32_t bios_checksum() {
    uint32_t checksum = 0;
    savestate_get_integrity(&checksum, nullptr);
    return checksum;
}
uint32_t entry_pc() {
    uint32_t entry = 0;
    savestate_get_integrity(nullptr, &entry);
    return entry;
}

}  // namespace

// The services guest execution polls; they go in with the first request
// (or rewind's configuration), since until then there is nothing to poll.
extern "C" void savestate_install_session_hooks(void) {
    static const PsxSessionHooks hooks = {savestate_poll,         psx_netplay_poll_snap,
                                          psx_selfcheck_poll,     psx_rewind_poll,
                                          psx_netplay_active,     psx_selfcheck_enabled,
                                          psx_netplay_rb_recover_null_pc, psx_netplay_rb_sticky_bb_pc};
    psx_set_session_hooks(&hooks);
}

namespace {

void set_pending() {
    savestate_install_session_hooks();
    g_psx_savestate_pending = 1;
}

void drop_load_blob() {
    std::free(s_load_blob);
    s_load_blob = nullptr;
    s_load_blob_len = 0;
    s_load_blob_quiet = 0;
}

void drop_anchor_blob() {
    std::free(s_anchor_blob);
    s_anchor_blob = nullptr;
    s_anchor_len = 0;
}

bool anchor_busy() { return s_anchor_pending || s_anchor_wait_load; }

// Steps shared by every request after the netplay and anchor checks: the
// content scope, the title block, the netplay profile and the configuration.
// op and slot are what a refusal tells the player; not_configured is the
// line printed when unconfigured (null: the slot form, which also notifies).
bool scope_allows(int op, int slot, const char* not_configured) {
    const char* reason = nullptr;
    if (!savestate_content_scope_valid()) reason = "Save states require a verified content plan";
    else if (s_title_blocked) reason = "Save states are unavailable in this game mode";
    else if (!psx_mod_netplay_savestates_supported()) reason = "Save states are unavailable in this netplay mode";
    if (reason) {
        std::printf("savestate: %s\n", reason);
        notify_refused(op, slot, reason);
        return false;
    }
    if (!savestate_configured()) {
        if (not_configured) {
            std::printf("%s", not_configured);
        } else {
            std::printf("savestate: not configured\n");
            notify_refused(op, slot, "Save states are not available yet");
        }
        return false;
    }
    return true;
}

bool netplay_refuses() {
    if (!psx_netplay_active()) return false;
    std::printf(psx_netplay_is_host() ? "savestate: during netplay use host Shift+F / F (synced path)\n"
                                      : "savestate: netplay guest cannot save/load (host-only)\n");
    return true;
}

// The ladder of the slot requests after the netplay check.
bool slot_request_allowed(int op, unsigned slot) {
    if (anchor_busy()) return false;
    if (!scope_allows(op, static_cast<int>(slot), nullptr)) return false;
    if (slot > kLastSlot) return false;
    // One save at a time: a second one would replace the first before it is
    // written, and the first's requester was told it is being made.
    if (op == 0 && s_save_pending >= 0) {
        std::printf("savestate: slot %u not saved: the save of slot %d is still being made\n", slot, s_save_pending);
        notify_refused(0, static_cast<int>(slot), "A save is still being made; try again when it is done");
        return false;
    }
    if (op == 1 && !psx_hle_scheduler_enabled()) {
        std::printf("savestate: load requires the HLE scheduler (default); PSX_HLE_SCHEDULER=0 run cannot load "
                    "states.\n");
        notify_refused(1, static_cast<int>(slot), "Cannot load: this run uses the legacy thread scheduler");
        return false;
    }
    return true;
}

void begin_save(int slot) {
    s_save_pending = slot;
    s_status_wait = "boundary";
    s_save_failed = 0;
    s_last_save_pc = 0;
    s_save_defer_slot = -1;
    s_save_defer_t0 = 0;
    s_status_polls = 0;
    set_pending();
    s_status.last_op_is_load = 0;
    s_status.last_slot = slot;
}

int accept_save(unsigned slot) {
    begin_save(static_cast<int>(slot));
    return 1;
}

int accept_load(unsigned slot) {
    s_load_pending = static_cast<int>(slot);
    s_status_wait = "boundary";
    s_load_failed = 0;
    s_load_completed = 0;
    s_status_polls = 0;
    set_pending();
    s_status.last_op_is_load = 1;
    s_status.last_slot = static_cast<int>(slot);
    return 1;
}

int queue_blob(const void* blob, size_t len, int quiet) {
    if (anchor_busy()) return 0;
    if (!scope_allows(1, -1, "savestate: load_blob \xE2\x80\x94 not configured\n")) return 0;
    if (!blob || len == 0 || len > SAVESTATE_BLOB_MAX_BYTES) return 0;
    if (!psx_hle_scheduler_enabled()) {
        std::printf("savestate: load_blob requires the HLE scheduler\n");
        return 0;
    }
    auto* copy = static_cast<uint8_t*>(std::malloc(len));
    if (!copy) {
        std::printf("savestate: load_blob malloc(%zu) failed\n", len);
        return 0;
    }
    std::memcpy(copy, blob, len);
    drop_load_blob();
    s_load_blob = copy;
    s_load_blob_len = len;
    s_load_blob_quiet = quiet;
    s_load_pending = 0;
    s_load_failed = 0;
    s_load_completed = 0;
    set_pending();
    return 1;
}

bool at_resume_point(const CPUState* cpu, uint32_t hint, uint32_t r) {
    const bool at_context = cpu && cpu->pc != 0 && ((cpu->pc ^ r) & 0x1FFFFFFFu) == 0;
    return at_context || hint != 0;
}

void finish_op(int ok) {
    ++s_status.generation;
    s_status.last_ok = ok;
}

void poll_checkpoint(CPUState* cpu, uint32_t hint) {
    if (!s_checkpoint_fn || !cpu) return;
    const uint32_t r = savestate_resolve_resume_pc(cpu, hint);
    if (at_resume_point(cpu, hint, r) && psx_irq_resume_context_snapshot_safe_at(r) && savestate_resume_pc_ok(r)) {
        CPUState copy = *cpu;
        copy.pc = r;
        g_psx_savestate_pending = (s_save_pending >= 0 || s_load_pending >= 0) ? 1 : 0;
        const SavestateCheckpointFn fn = s_checkpoint_fn;
        s_checkpoint_fn = nullptr;
        fn(&copy, bios_checksum(), entry_pc());
        return;
    }
    if (!s_checkpoint_deferred_logged) {
        s_checkpoint_deferred_logged = 1;
        std::fprintf(stderr, "savestate: checkpoint deferred: no safe resume PC (hint=0x%08X cpu=0x%08X)\n", hint,
                     cpu->pc);
    }
}

void save_anchor(CPUState* cpu, uint32_t r) {
    g_psx_savestate_pending = s_load_pending >= 0 ? 1 : 0;
    CPUState copy = *cpu;
    copy.pc = r;
    s_save_pending = -1;
    s_save_defer_slot = -1;
    s_anchor_pending = 0;
    std::memset(s_anchor_cards, 0, sizeof s_anchor_cards);
    s_anchor_cards_mask = 0;
    for (int card = 0; card < 2; ++card) {
        if (memcard_export_raw(card, s_anchor_cards + card * kCardBytes) == 0) s_anchor_cards_mask |= 1u << card;
    }
    uint8_t* buffer = nullptr;
    size_t size = 0;
    bool ok = memcard_replay_supported() && boot_state_save_buffer(&copy, bios_checksum(), entry_pc(), &buffer, &size);
    // The recording starts from the state as restored, so the anchor is
    // loaded straight back and only becomes ready once that load is done.
    ok = ok && queue_blob(buffer, size, 0);
    if (ok) {
        s_load_blob_quiet = 1;
        s_anchor_wait_load = 1;
        s_anchor_blob = buffer;
        s_anchor_len = size;
    } else {
        std::free(buffer);
        s_anchor_result = -1;
        s_save_failed = 1;
    }
    finish_op(ok ? 1 : 0);
}

// The HD-texture residency of the moment goes beside the state; with no
// record (no native pack session) a stale file of the slot's earlier state
// must not be restored with the new one.
void write_residency(unsigned slot) {
    char path[SAVESTATE_NAME_MAX];
    if (!slot_file_path(slot, savestate_disc_scope(), "hdres", path, sizeof path)) return;
    void* record = nullptr;
    size_t size = 0;
    const bool have = gpu_hd_textures_residency_save(&record, &size) && record && size;
    if (!have || !savestate_write_file_durable(path, record, size)) std::remove(path);
    std::free(record);
}

// After a slot load: hands the slot's residency record (1 byte to 64 MiB)
// to the texture session.
void restore_residency(unsigned slot) {
    char path[SAVESTATE_NAME_MAX];
    if (!slot_file_path(slot, savestate_disc_scope(), "hdres", path, sizeof path)) return;
    FILE* f = Tamarind::platform::open_regular_stream(path, nullptr);
    if (!f) return;
    std::vector<uint8_t> record;
    struct stat st;
    const bool sized = ::fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 1 &&
                       st.st_size <= kResidencyMax;
    if (sized) {
        record.resize(static_cast<size_t>(st.st_size));
        if (std::fread(record.data(), 1, record.size(), f) != record.size()) record.clear();
    }
    std::fclose(f);
    if (record.empty()) return;
    if (!gpu_hd_textures_residency_load(record.data(), record.size())) {
        std::printf("savestate: slot %u HD texture residency not restored (different pack or VRAM); replacements "
                    "resume on new uploads\n",
                    slot);
    }
}

void save_slot(CPUState* cpu, uint32_t hint, uint32_t r) {
    const int slot = s_save_pending;
    s_save_pending = -1;
    s_save_defer_slot = -1;
    g_psx_savestate_pending = s_load_pending >= 0 ? 1 : 0;
    if (hint == 0) std::printf("savestate: slot %d resume_pc was 0 \xE2\x80\x94 using fallback pc=0x%08X\n", slot, r);
    char path[SAVESTATE_NAME_MAX] = "";
    bool ok = savestate_slot_path(static_cast<unsigned>(slot), path, sizeof path) != 0;
    int write_errno = 0;
    if (ok) {
        CPUState copy = *cpu;
        copy.pc = r;
        errno = 0;
        ok = boot_state_save(&copy, bios_checksum(), entry_pc(), path) != 0;
        write_errno = errno;
    }
    if (ok) {
        s_last_save_pc = r;
        s_save_failed = 0;
        savestate_capture_thumb(static_cast<unsigned>(slot));
        write_residency(static_cast<unsigned>(slot));
    } else {
        s_last_save_pc = 0;
        s_save_failed = 1;
    }
    g_psx_savestate_pending = 0;
    finish_op(ok ? 1 : 0);
    std::printf("savestate: %s slot %d @ pc=0x%08X -> %s\n", ok ? "SAVED" : "SAVE FAILED", slot, r, path);
    char reason[192] = "";
    if (!ok && !path[0]) std::snprintf(reason, sizeof reason, "the slot has no file name");
    else if (!ok && write_errno) std::snprintf(reason, sizeof reason, "the state could not be written: %s", std::strerror(write_errno));
    else if (!ok) std::snprintf(reason, sizeof reason, "the state could not be written");
    report_save(ok ? 1 : 0, path, reason);
    notify(0, slot, ok ? 1 : 0);
}

// 1 when the save is done (or failed), 0 while it waits for a resume PC.
void poll_save(CPUState* cpu, uint32_t hint) {
    const uint32_t r = savestate_resolve_resume_pc(cpu, hint);
    const int safe = psx_irq_resume_context_snapshot_safe_at(r);
    if (cpu && savestate_resume_pc_ok(r) && safe && at_resume_point(cpu, hint, r)) {
        if (s_anchor_pending) save_anchor(cpu, r);
        else save_slot(cpu, hint, r);
        return;
    }
    const double t = now_ms();
    const int slot = s_save_pending;
    char detail[256];
    std::snprintf(detail, sizeof detail,
                  "(hint=0x%08X cpu=0x%08X compiled=0x%08X last=0x%08X sticky=0x%08X ra=0x%08X safe=%d site=%d)", hint,
                  cpu ? cpu->pc : 0u, psx_compiled_irq_resume_pc(), psx_last_irq_check_pc(),
                  psx_netplay_rb_sticky_bb_pc(), cpu ? cpu->gpr[PSX_REG_RA] : 0u, safe,
                  static_cast<int>(psx_irq_resume_context_snapshot_site()));
    // The wait is silent: most saves find their point within a few polls,
    // and one that never does says why in its failure line below.
    if (s_save_defer_slot != slot) {
        s_save_defer_slot = slot;
        s_save_defer_t0 = t;
    }
    if (t - s_save_defer_t0 < kSaveDeferMs) return;
    finish_op(0);
    s_save_pending = -1;
    s_save_defer_slot = -1;
    s_last_save_pc = 0;
    s_save_failed = 1;
    g_psx_savestate_pending = 0;
    std::printf("savestate: SAVE FAILED slot %d \xE2\x80\x94 no safe resume PC %s\n", slot, detail);
    report_save(0, "", "no safe point to save at came within 2 s");
    if (s_anchor_pending) {
        s_anchor_pending = 0;
        s_anchor_result = -1;
    } else {
        notify(0, slot, 0);
    }
}

// Loads the slot's file under another roster disc, mounting that disc and
// keeping the current one to put back on failure. reason gets a text for
// the player when the disc could not be mounted.
bool load_cross_disc(unsigned slot, int disc, const char* path, CPUState* cpu, char* reason, size_t reason_size) {
    uint8_t head[256];
    size_t got = 0;
    if (FILE* f = Tamarind::platform::open_regular_stream(path, nullptr)) {
        got = std::fread(head, 1, sizeof head, f);
        std::fclose(f);
    }
    if (got == 0 || !boot_state_check_buffer(head, got, bios_checksum(), entry_pc(), nullptr, 0)) {
        std::printf("savestate: slot %u (disc %d) is not a state of this build\n", slot, disc);
        return false;
    }
    if (!cdrom_disc_restore_begin(savestate_disc_roster_position(disc))) {
        std::snprintf(reason, reason_size, "This state needs disc %d, which could not be mounted", disc);
        return false;
    }
    const bool ok = boot_state_load_checked(path, bios_checksum(), entry_pc(), cpu, savestate_resume_pc_ok) != 0;
    cdrom_disc_restore_end(ok ? 1 : 0);
    if (!ok) return false;
    savestate_set_disc_scope(disc);
    psx_rewind_discard_history();
    psx_savestate_menu_note_slots_changed();
    std::printf("savestate: slot %u mounted disc %d for its state\n", slot, disc);
    return true;
}

void fail_load(CPUState* cpu, uint8_t* rollback, size_t rollback_len) {
    if (rollback) {
        boot_state_load_buffer_quiet(rollback, rollback_len, bios_checksum(), entry_pc(), cpu);
        savestate_resync_timing(cpu);
        std::free(rollback);
    }
    if (s_anchor_wait_load) {
        s_anchor_wait_load = 0;
        s_anchor_result = -1;
        drop_anchor_blob();
    }
    finish_op(0);
    g_psx_savestate_pending = 0;
}

void poll_load(CPUState* cpu) {
    const int slot = s_load_pending;
    const int quiet = s_load_blob_quiet && s_load_blob;
    s_load_pending = -1;
    g_psx_savestate_pending = s_save_pending >= 0 ? 1 : 0;
    const double t0 = now_ms();
    uint8_t* rollback = nullptr;
    size_t rollback_len = 0;
    if (!boot_state_save_buffer_raw(cpu, bios_checksum(), entry_pc(), &rollback, &rollback_len)) {
        drop_load_blob();
        s_load_failed = 1;
        std::printf("savestate: LOAD FAILED slot %d (cannot capture rollback)\n", slot);
        if (!quiet) notify(1, slot, 0);
        fail_load(cpu, nullptr, 0);
        return;
    }
    const bool blob = s_load_blob && s_load_blob_len;
    bool ok = false;
    if (blob) {
        ok = boot_state_load_buffer_checked(s_load_blob, s_load_blob_len, bios_checksum(), entry_pc(), cpu,
                                            savestate_resume_pc_ok) != 0;
        const size_t len = s_load_blob_len;
        drop_load_blob();
        if (!ok) {
            std::printf("savestate: LOAD FAILED blob (%zu bytes, entry=%08X)\n", len, entry_pc());
            s_load_failed = 1;
            if (!quiet) notify(1, slot, 0);
            fail_load(cpu, rollback, rollback_len);
            return;
        }
    } else {
        const int disc = savestate_slot_disc(static_cast<unsigned>(slot));
        const int current = savestate_disc_scope();
        char path[SAVESTATE_NAME_MAX];
        if (!slot_file_path(static_cast<unsigned>(slot), disc ? disc : current, "pst", path, sizeof path)) {
            std::printf("savestate: LOAD FAILED slot %d (no path)\n", slot);
            s_load_failed = 1;
            if (!quiet) notify(1, slot, 0);
            fail_load(cpu, rollback, rollback_len);
            return;
        }
        char reason[256] = "";
        if (disc == 0 || disc == current) {
            ok = boot_state_load_checked(path, bios_checksum(), entry_pc(), cpu, savestate_resume_pc_ok) != 0;
        } else {
            ok = load_cross_disc(static_cast<unsigned>(slot), disc, path, cpu, reason, sizeof reason);
        }
        if (!ok && !reason[0]) std::snprintf(reason, sizeof reason, "%s", boot_state_disc_refusal());
        if (!ok) {
            std::printf("savestate: LOAD FAILED slot %d %s\n", slot, path);
            s_load_failed = 1;
            if (reason[0]) {
                std::printf("savestate: %s\n", reason);
                if (!quiet) notify_refused(1, slot, reason);
            } else if (!quiet) {
                notify(1, slot, 0);
            }
            fail_load(cpu, rollback, rollback_len);
            return;
        }
    }
    std::free(rollback);
    const double t1 = now_ms();
    savestate_finish_restore(cpu);
    s_load_completed = 1;
    s_restored_into_guest = 1;
    if (s_anchor_wait_load) {
        s_anchor_wait_load = 0;
        s_anchor_result = 1;
    }
    finish_op(1);
    g_psx_savestate_pending = 0;
    if (s_frontend.loaded) s_frontend.loaded();
    if (s_load_observer) s_load_observer();
    if (!blob) restore_residency(static_cast<unsigned>(slot));
    const double t2 = now_ms();
    std::printf("savestate: LOADED slot %d -> resuming pc=0x%08X (boot=%.1f frontend=%.1f poll_total=%.1f ms)%s\n",
                slot, cpu->pc, t1 - t0, t2 - t1, t2 - t0, blob ? " [blob]" : "");
    if (!quiet) notify(1, slot, 1);
    savestate_resume_guest(cpu->pc);
}

}  // namespace

extern "C" {

void savestate_resync_timing(CPUState* cpu) {
    psx_cycles_resync_after_restore(cpu);
    interrupts_resync_after_restore();
}

void savestate_finish_restore(CPUState* cpu) {
    savestate_resync_timing(cpu);
    // The drive's block already re-based its deadlines and brought back the
    // lid of the saved moment; only the post-load boost is added.
    cdrom_accelerate_after_savestate();
}

// The restored state takes over here. Outside the run loop (tests, the
// first start) the loop picks the PC up when it is entered.
void savestate_resume_guest(uint32_t pc) {
    if (g_in_scheduler_run) psx_scheduler_resume_at(pc);
    psx_scheduler_arm_resume(pc);
}

void savestate_osd(const char* text, int duration_ms) {
    if (s_frontend.osd) s_frontend.osd(text, duration_ms);
}

void savestate_set_frontend_hooks(const SavestateFrontendHooks* hooks) {
    s_frontend = hooks ? *hooks : SavestateFrontendHooks{};
}
const SavestateFrontendHooks* savestate_frontend_hooks(void) { return &s_frontend; }
void savestate_set_load_observer(SavestateLoadObserver observer) { s_load_observer = observer; }

int savestate_request_save(int slot) {
    s_refusal[0] = '\0';
    if (netplay_refuses()) return 0;
    return savestate_request_save_protocol(static_cast<unsigned>(slot));
}

int savestate_request_save_reported(int slot, SavestateSaveDone done, void* ctx) {
    if (!savestate_request_save(slot)) return 0;
    s_save_done = done;
    s_save_done_ctx = ctx;
    return 1;
}

const char* savestate_last_refusal(void) { return s_refusal; }

void savestate_cancel_reported_save(const char* reason) {
    if (!s_save_done || s_save_pending < 0 || s_anchor_pending) return;
    std::printf("savestate: SAVE FAILED slot %d: %s\n", s_save_pending, reason);
    s_save_pending = s_save_defer_slot = -1;
    s_save_failed = 1;
    g_psx_savestate_pending = s_load_pending >= 0 ? 1 : 0;
    finish_op(0);
    report_save(0, "", reason);
}

int savestate_request_load(int slot) {
    s_refusal[0] = '\0';
    if (netplay_refuses()) return 0;
    if (!slot_request_allowed(1, static_cast<unsigned>(slot))) return 0;
    return accept_load(static_cast<unsigned>(slot));
}

int savestate_request_save_protocol(unsigned slot) {
    if (!slot_request_allowed(0, slot)) return 0;
    return accept_save(slot);
}

// Checks before it drops a queued blob, so that a refusal changes nothing
// queued; an accepted slot load replaces the blob load.
int savestate_request_load_protocol(unsigned slot) {
    if (!slot_request_allowed(1, slot)) return 0;
    drop_load_blob();
    return accept_load(slot);
}

int savestate_request_load_blob_protocol(const void* blob, size_t len) { return queue_blob(blob, len, 0); }

int savestate_request_load_blob_quiet(const void* blob, size_t size) { return queue_blob(blob, size, 1); }

int savestate_request_load_file_quiet(const char* path) {
    if (!path || !*path) return 0;
    // A pipe, folder or device is refused with what it is, never waited on.
    std::string why;
    uint64_t size = 0;
    FILE* f = Tamarind::platform::open_regular_stream(path, &why, nullptr, &size);
    if (!f) {
        std::printf("savestate: cannot load '%s': it %s\n", path, why.c_str());
        return 0;
    }
    if (size == 0 || size > SAVESTATE_SLOT_MAX_BYTES) {
        std::fclose(f);
        std::printf("savestate: cannot load '%s': not a readable state file of 1 byte to 16 MiB\n", path);
        return 0;
    }
    const size_t len = static_cast<size_t>(size);
    auto* data = static_cast<uint8_t*>(std::malloc(len));
    // One byte more than the size asks whether the file grew since stat.
    const size_t got = data ? std::fread(data, 1, len, f) : 0;
    const bool whole = got == len && std::fgetc(f) == EOF;
    std::fclose(f);
    if (!data || !whole) {
        std::printf("savestate: cannot load '%s': short read\n", path);
        std::free(data);
        return 0;
    }
    char reason[160] = "";
    int ok = boot_state_check_buffer(data, len, bios_checksum(), entry_pc(), reason, sizeof reason);
    if (!ok) {
        std::printf("savestate: cannot load '%s': %s\n", path, reason[0] ? reason : "incompatible state");
    } else {
        ok = queue_blob(data, len, 0);
        if (ok) s_load_blob_quiet = 1;
    }
    std::free(data);
    return ok;
}

int savestate_request_anchor(void) {
    if (netplay_refuses()) return 0;
    if (!psx_hle_scheduler_enabled() || anchor_busy() || s_save_pending >= 0 || s_load_pending >= 0) return 0;
    if (!scope_allows(0, 0, nullptr)) return 0;
    begin_save(0);
    drop_anchor_blob();
    s_anchor_result = 0;
    s_anchor_pending = 1;
    return 1;
}

int savestate_take_anchor(uint8_t** blob, size_t* size, uint8_t* cards, uint32_t* cards_mask) {
    const int result = s_anchor_result;
    s_anchor_result = 0;
    if (result <= 0) return result;
    if (blob) *blob = s_anchor_blob;
    else std::free(s_anchor_blob);
    if (size) *size = s_anchor_len;
    if (cards) std::memcpy(cards, s_anchor_cards, sizeof s_anchor_cards);
    if (cards_mask) *cards_mask = s_anchor_cards_mask;
    s_anchor_blob = nullptr;
    s_anchor_len = 0;
    return 1;
}

void savestate_anchor_reset(void) {
    drop_anchor_blob();
    s_anchor_pending = s_anchor_wait_load = s_anchor_result = 0;
    s_anchor_cards_mask = 0;
}

int savestate_request_checkpoint(SavestateCheckpointFn fn) {
    if (!fn || s_checkpoint_fn) return 0;
    s_checkpoint_fn = fn;
    s_checkpoint_deferred_logged = 0;
    set_pending();
    return 1;
}

int savestate_take_load_completed(void) {
    const int v = s_load_completed;
    s_load_completed = 0;
    return v;
}
int savestate_take_load_failed(void) {
    const int v = s_load_failed;
    s_load_failed = 0;
    return v;
}
int savestate_take_save_failed(void) {
    const int v = s_save_failed;
    s_save_failed = 0;
    return v;
}
uint32_t savestate_last_save_pc(void) { return s_last_save_pc; }
int savestate_pending(void) { return s_save_pending >= 0 || s_load_pending >= 0; }
int savestate_restored_into_guest(void) { return s_restored_into_guest; }

void savestate_get_status(PsxSavestateStatus* status) {
    if (!status) return;
    *status = s_status;
    status->pending = g_psx_savestate_pending;
}

int savestate_status_json(char* buf, int cap) {
    if (!buf || cap <= 0) return 0;
    const int n = std::snprintf(
        buf, static_cast<size_t>(cap),
        "\"generation\":%u,\"pending\":%d,\"last_ok\":%d,\"last_op\":\"%s\",\"last_slot\":%d,\"polls\":%u,"
        "\"wait\":\"%s\"",
        s_status.generation, static_cast<int>(g_psx_savestate_pending), s_status.last_ok,
        s_status.last_op_is_load ? "load" : "save", s_status.last_slot, s_status_polls,
        savestate_pending() ? s_status_wait : "");
    if (n < 0 || n >= cap) {
        buf[0] = '\0';
        return 0;
    }
    return n;
}

int savestate_title_blocked(void) { return s_title_blocked; }
void savestate_set_title_blocked(int on) {
    s_title_blocked = on ? 1 : 0;
    if (on) cancel_pending_states();
}

void cancel_pending_states(void) {
    if (s_save_pending >= 0 || s_save_defer_slot >= 0) s_save_failed = 1;
    report_save(0, "", "the save was cancelled: save states became unavailable");
    if (s_load_pending >= 0) s_load_failed = 1;
    s_save_pending = s_load_pending = s_save_defer_slot = -1;
    s_last_save_pc = 0;
    g_psx_savestate_pending = 0;
    drop_load_blob();
    if (anchor_busy()) s_anchor_result = -1;
    s_anchor_pending = s_anchor_wait_load = 0;
    drop_anchor_blob();
}

int savestate_resume_pc_ok(uint32_t pc) {
    return pc != 0 && (pc & 3u) == 0 && psx_is_dispatchable(pc) && pc != 0x80000000u && pc != 0x80000080u &&
           pc != 0xBFC00180u;
}

uint32_t savestate_resolve_resume_pc(CPUState* cpu, uint32_t hint) {
    const uint32_t candidates[] = {
        psx_irq_resume_context_snapshot_site() ? psx_irq_resume_context_snapshot_pc() : 0u,
        hint,
        cpu ? cpu->pc : 0u,
        psx_compiled_irq_resume_pc(),
        psx_last_irq_check_pc(),
        psx_netplay_rb_sticky_bb_pc(),
        cpu ? cpu->gpr[PSX_REG_RA] : 0u,
    };
    for (uint32_t pc : candidates) {
        if (savestate_resume_pc_ok(pc)) return pc;
    }
    return 0;
}

void savestate_poll(CPUState* cpu, uint32_t hint) {
    if (s_save_pending < 0 && s_load_pending < 0 && !s_checkpoint_fn) return;
    ++s_status_polls;
    if (psx_mod_function_entry_active()) {
        s_status_wait = "mod_callback";
        return;
    }
    // A mod whose own state cannot be captured now holds the request; it
    // never times out on that.
    if (!psx_mod_snapshot_ready()) {
        s_status_wait = "mod_snapshot";
        return;
    }
    if (psx_snapshot_host_call_depth() || func_override_active() || g_psx_guest_time_frozen) {
        s_status_wait = "host_continuation";
        return;
    }
    // Blanks a card transfer held back and has just let go are raised at the
    // next device service, after this check; a state taken before then
    // would hold a count since the blank that a load refuses.
    if (interrupts_vblank_raise_pending()) {
        s_status_wait = "vblank";
        return;
    }
    s_status_wait = "resume_pc";
    poll_checkpoint(cpu, hint);
    if (s_save_pending >= 0) {
        poll_save(cpu, hint);
        if (s_save_pending >= 0) return;  // deferred: a queued load waits too
    }
    if (s_load_pending >= 0 && cpu) {
        const uint32_t r = savestate_resolve_resume_pc(cpu, hint);
        if (psx_irq_resume_context_snapshot_safe_at(r)) poll_load(cpu);
    }
}

void savestate_set_clock_for_test(double (*clock)(void)) { s_clock = clock; }

void savestate_requests_reset_for_test(void) {
    cancel_pending_states();
    savestate_anchor_reset();
    s_save_failed = s_load_failed = s_load_completed = 0;
    s_checkpoint_fn = nullptr;
    s_checkpoint_deferred_logged = 0;
    s_title_blocked = 0;
    s_restored_into_guest = 0;
    s_status = {0, 0, 0, 0, -1};
    s_status_polls = 0;
    s_status_wait = "";
    s_frontend = {};
    s_clock = nullptr;
    s_save_done = nullptr;
    s_save_done_ctx = nullptr;
    s_refusal[0] = '\0';
}

}  // extern "C"
