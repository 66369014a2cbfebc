// The OpenXR readiness receipt, written whole through a temporary file.
#include "host/frame/openxr_ready.h"

#include <SDL.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "config/atomic_file.h"
#include "runtime/core/switches.h"
#include "state/savestate_requests.h"
#include "state/session_services.h"

extern "C" {
uint64_t g_openxr_ready_execution_generation;
}

namespace {

struct LoadRequest {
    uint64_t counter = 0;  // 0: none recorded yet
    uint64_t execution = 0;
    int32_t status_generation = 0;
    int32_t slot = -1;
    const char* error = nullptr;
};
LoadRequest g_openxr_ready_load_request;

struct LoadState {
    uint64_t execution = 0;
    uint64_t counter = 0;
    int32_t baseline = 0;
    int32_t wanted = 0;
    int32_t seen = 0;
    int32_t done = 0;
    int32_t result = 0;
    int32_t slot = -1;
    const char* error = nullptr;
};

struct Tick {
    bool initialized = false;
    bool requested = false;
    std::filesystem::path path;
    uint64_t observed_execution = 0;
    LoadState load;
    bool published_for_session = false;
    uint64_t submission_floor = 0;
    uint64_t observed_session = 0;
    uint64_t retry_at_ms = 0;
};
Tick g_tick;

void (*g_stats_reader)(PsxOpenxrStats*) = nullptr;
void (*g_status_reader)(PsxSavestateStatus*) = nullptr;
uint64_t (*g_clock)() = nullptr;

uint64_t next_generation(uint64_t g) { return g == UINT64_MAX ? 1 : g + 1; }

void read_stats(PsxOpenxrStats* s) {
    *s = PsxOpenxrStats{};
    if (g_stats_reader) {
        g_stats_reader(s);
    } else {
        psx_openxr_stats(s);
    }
}

void read_status(PsxSavestateStatus* s) {
    *s = PsxSavestateStatus{};
    if (g_status_reader) {
        g_status_reader(s);
    } else {
        savestate_get_status(s);
    }
}

uint64_t now_ms() { return g_clock ? g_clock() : SDL_GetTicks64(); }

void reset_load(LoadState& l) {
    l.execution = g_openxr_ready_execution_generation;
    l.counter = 0;
    l.baseline = 0;
    l.wanted = l.wanted ? 1 : 0;
    l.seen = 0;
    l.done = l.wanted ? 0 : 1;
    l.result = 0;
    l.error = nullptr;
}

void take_request(LoadState& l) {
    const LoadRequest& r = g_openxr_ready_load_request;
    if (!l.wanted || r.execution != l.execution || r.counter == 0 || r.counter == l.counter) return;
    l.counter = r.counter;
    l.seen = 1;
    l.baseline = r.status_generation;
    l.result = 0;
    l.slot = r.slot;
    l.error = r.error;
    l.done = r.error ? 1 : 0;  // a refused request is known at once
}

void start(Tick& t) {
    t.initialized = true;
    const char* file = psx_switch(PSX_SW_OPENXR_READY_FILE);
    if (!file || !*file) return;
    std::error_code ec;
    const std::filesystem::file_status st = std::filesystem::symlink_status(file, ec);
    if (ec && st.type() != std::filesystem::file_type::not_found) {
        std::fprintf(stderr, "tamarind: refusing %s OpenXR readiness path '%s'\n", "unreadable", file);
        return;
    }
    if (st.type() != std::filesystem::file_type::not_found) {
        std::fprintf(stderr, "tamarind: refusing %s OpenXR readiness path '%s'\n", "existing", file);
        return;
    }
    t.path = file;
    t.requested = true;
    t.load = LoadState{};
    t.load.execution = g_openxr_ready_execution_generation;
    const char* slot_text = psx_switch(PSX_SW_LOAD_SLOT);
    if (slot_text && *slot_text) {
        t.load.wanted = 1;
        t.load.slot = openxr_ready_parse_slot(slot_text);
        if (t.load.slot < 0) openxr_ready_record_load_request(-1, "state_load_request_invalid");
    } else {
        t.load.done = 1;
    }
    t.observed_execution = g_openxr_ready_execution_generation;
}

std::string receipt(bool ready, const char* error, uint64_t frame, const PsxOpenxrStats& s) {
    char savestate[512];
    if (savestate_status_json(savestate, sizeof savestate) <= 0) savestate[0] = '\0';
    char buf[2048];
    std::snprintf(buf, sizeof buf,
                  "{\"schema\":2,\"ready\":%d,\"error\":\"%s\",\"frame\":%" PRIu64
                  ",\"openxr\":{\"session_generation\":%" PRIu64 ",\"submitted_session_generation\":%" PRIu64
                  ",\"running\":%u,\"tracking\":%u,\"submitted\":%" PRIu64 ",\"empty\":%" PRIu64
                  ",\"failures\":%" PRIu64 "},\"savestate\":{%s}}\n",
                  ready ? 1 : 0, error, frame, s.session_generation, s.submitted_session_generation, s.running,
                  s.tracking, s.submitted, s.empty, s.failures, savestate);
    return buf;
}

}  // namespace

extern "C" void openxr_ready_record_load_request(int slot, const char* name) {
    PsxSavestateStatus st{};
    read_status(&st);
    g_openxr_ready_load_request.counter = next_generation(g_openxr_ready_load_request.counter);
    g_openxr_ready_load_request.execution = g_openxr_ready_execution_generation;
    g_openxr_ready_load_request.status_generation = static_cast<int32_t>(st.generation);
    g_openxr_ready_load_request.slot = slot;
    g_openxr_ready_load_request.error = name;
}

extern "C" void openxr_ready_report_tick(uint64_t frame) {
    Tick& t = g_tick;
    if (!t.initialized) start(t);
    if (!t.requested) return;
    PsxOpenxrStats s{};
    if (g_openxr_ready_execution_generation != t.observed_execution) {
        reset_load(t.load);
        t.observed_execution = g_openxr_ready_execution_generation;
        take_request(t.load);
        read_stats(&s);
        t.published_for_session = false;
        t.submission_floor = s.submitted;
    } else {
        take_request(t.load);
        read_stats(&s);
    }
    if (s.session_generation != 0 && s.session_generation != t.observed_session) {
        if (t.observed_session != 0) {
            reset_load(t.load);
            take_request(t.load);
        }
        t.observed_session = s.session_generation;
        t.published_for_session = false;
        t.submission_floor = s.submitted;
    }
    PsxSavestateStatus st{};
    read_status(&st);
    LoadState& l = t.load;
    if (l.wanted && l.seen && !st.pending && !l.done && static_cast<int32_t>(st.generation) > l.baseline &&
        st.last_op_is_load && st.last_slot == l.slot) {
        l.done = 1;
        l.result = st.last_ok;
        t.submission_floor = s.submitted;  // frames after the load count
    }
    const uint64_t now = now_ms();
    if (now < t.retry_at_ms || t.published_for_session) return;
    bool ready = false;
    const char* error = "";
    if (l.wanted && !l.done) return;
    if (l.wanted && !l.result) {
        error = l.error ? l.error : "state_load_failed";
    } else {
        if (s.session_generation == 0 || s.submitted_session_generation != s.session_generation || !s.enabled ||
            !s.running || s.submitted <= t.submission_floor) {
            return;
        }
        ready = true;
    }
    std::string why;
    if (psx::atomic_write_file(t.path, receipt(ready, error, frame, s), &why)) {
        t.published_for_session = true;
    } else {
        t.retry_at_ms = now + 1000;
        std::fprintf(stderr, "tamarind: cannot publish OpenXR startup receipt '%s': %s\n", t.path.string().c_str(),
                     why.c_str());
    }
}

void openxr_ready_note_execution_start() {
    g_openxr_ready_execution_generation = next_generation(g_openxr_ready_execution_generation);
}

int openxr_ready_parse_slot(const char* text) {
    if (!text) return -1;
    char* end = nullptr;
    errno = 0;
    const long slot = std::strtol(text, &end, 10);
    if (end == text || *end || errno || slot < 0 || slot > 11) return -1;
    return static_cast<int>(slot);
}

void openxr_ready_set_stats_reader(void (*reader)(PsxOpenxrStats*)) { g_stats_reader = reader; }

void openxr_ready_set_status_reader(void (*reader)(PsxSavestateStatus*)) { g_status_reader = reader; }
void openxr_ready_set_clock_for_test(uint64_t (*now)()) { g_clock = now; }
void openxr_ready_set_request_counter_for_test(uint64_t counter) { g_openxr_ready_load_request.counter = counter; }

void openxr_ready_reset_for_test() {
    g_tick = Tick{};
    g_openxr_ready_load_request = LoadRequest{};
    g_openxr_ready_execution_generation = 0;
    g_stats_reader = nullptr;
    g_status_reader = nullptr;
    g_clock = nullptr;
}
