// The replay session: one recording or one playback at a time, driven once
// per emulated frame on the emulation thread. Recordings keep their input in
// one preallocated buffer and are only saved up to their latest RAM
// checkpoint, so a file never claims frames its END checkpoint did not see.
#include "state/replay_session.h"

#include <sys/stat.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/atomic_file.h"
#include "runtime/disc/digest.h"
#include "state/host_frame_state.h"
#include "state/replay_file.h"
#include "state/replay_identity.h"
#include "state/session_services.h"
#include "platform/regular_file.h"

namespace {

constexpr size_t kPathMax = 1023;
constexpr uint32_t kDigestCapacity = 16668;
constexpr uint32_t kAnchorMax = 8388608;
constexpr size_t kCodeLogFirst = 4096;
constexpr uint32_t kCheckpointEvery = 60;

ReplaySessionHost s_host{};

int s_state = REPLAY_STATE_IDLE;
int s_result = REPLAY_RESULT_INCOMPLETE;
std::string s_verdict_path;

struct CodeEvent {
    uint32_t frame;
    char kind;
    std::string unit;
};

// ---- Recording data ----
struct Recording {
    std::string path;
    ReplayIdentity identity{};
    char product[REPLAY_PRODUCT_MAX + 1]{};
    char settings[REPLAY_SETTINGS_MAX + 1]{};
    uint64_t profile = 0;
    std::vector<uint16_t> input;  // three words a frame
    uint32_t frames = 0;
    uint32_t steps = 0;
    std::vector<ReplayDigestRecord> digests;
    std::vector<uint8_t> cards;  // card 1, then card 2
    uint32_t card_mask = 0;
    int power_on = 0;
    uint8_t* anchor = nullptr;
    size_t anchor_size = 0;
    ReplayCheckpoint end{};
    bool end_valid = false;
    char code_set[REPLAY_CODE_SET_MAX + 1]{};
    std::string code_log;
    size_t code_log_committed = 0;
    bool code_log_full = false;
    bool prepared = false;
    bool stop_requested = false;
    ~Recording() { std::free(anchor); }
};
std::unique_ptr<Recording> s_rec;

// ---- Playback data ----
struct Playback {
    std::string path;
    std::vector<ReplayStep> steps;
    uint32_t step = 0;
    uint32_t run_left = 0;
    uint32_t frame_count = 0;
    uint32_t applied = 0;
    std::vector<ReplayDigestRecord> digests;
    uint32_t next_digest = 0;
    ReplayCheckpoint end{};
    std::vector<uint8_t> anchor;
    uint32_t digests_checked = 0;
    bool diverged = false;
    uint32_t divergence_frame = 0, divergence_parts = 0, parts_seen = 0;
    bool end_reached = false;
    uint64_t end_cycle = 0, recorded_end_cycle = 0;
    uint32_t differing_pages = 0;
    std::string rec_build, player_build, rec_exe, player_exe, rec_platform, player_platform, rec_codegen,
        player_codegen;
    bool cross_platform = false, power_on = false;
    std::vector<CodeEvent> events;
    size_t next_event = 0;
    bool admitting = false, paced = false, rebuild = false, schedule_on = false;
    bool seen_capture = false;
    uint32_t missing = 0;
    std::string first_missing;
    std::string rec_units, rec_digest, player_units, player_digest;
    int code_set_match = -1;
    long code_log_events = -1;
    bool cards_installed = false, settings_switched = false, takeover_armed = false;
};
Playback s_play;

void osd(const char* text, int ms) {
    if (s_host.osd) s_host.osd(text, ms);
}

uint32_t popcount2(uint32_t mask) { return (mask & 1u) + (mask >> 1 & 1u); }

// ---- Code-set and code-log texts ----

bool hex64(const char* s) {
    for (int i = 0; i < 64; ++i) {
        if (!((s[i] >= '0' && s[i] <= '9') || (s[i] >= 'a' && s[i] <= 'f'))) return false;
    }
    return s[64] == '\0';
}

// The count and digest of a code-set text, both empty unless both are well formed.
void code_set_values(const char* text, std::string& count, std::string& digest) {
    char c[64], d[80];
    replay_identity_line_value(text, "count", c, sizeof c);
    replay_identity_line_value(text, "digest", d, sizeof d);
    const size_t n = std::strlen(c);
    const bool count_ok = n >= 1 && n <= 9 && std::strspn(c, "0123456789") == n;
    if (count_ok && hex64(d)) {
        // The verdict writes the count as a JSON number, which takes no
        // leading zeros.
        const size_t zeros = std::strspn(c, "0");
        count = c + (zeros == n ? n - 1 : zeros);
        digest = d;
    } else {
        count.clear();
        digest.clear();
    }
}

std::vector<std::string> split_lines(const char* lines) {
    std::vector<std::string> out;
    if (!lines) return out;
    const char* p = lines;
    while (*p) {
        const char* e = std::strchr(p, '\n');
        const size_t n = e ? static_cast<size_t>(e - p) : std::strlen(p);
        if (n) out.emplace_back(p, n);
        p += n + (e ? 1 : 0);
    }
    return out;
}

void code_log_add(Recording& r, uint32_t frame, char kind, const char* unit) {
    if (r.code_log_full) return;
    const bool needs_name = kind == 'S' || kind == 'L' || kind == 'I';
    char line[900];
    const int n = std::snprintf(line, sizeof line, "%u %c %s\n", frame, kind, needs_name ? (unit ? unit : "") : "-");
    if ((needs_name && !replay_code_unit_name_ok(unit)) || n <= 0 || static_cast<size_t>(n) >= sizeof line ||
        r.code_log.size() + static_cast<size_t>(n) + 1 > REPLAY_CODE_LOG_MAX) {
        r.code_log_full = true;
        std::fprintf(stderr, "replay: cannot represent another native code event\n");
        return;
    }
    if (r.code_log.capacity() < r.code_log.size() + static_cast<size_t>(n)) {
        r.code_log.reserve(std::max(r.code_log.capacity() * 2, kCodeLogFirst));
    }
    r.code_log.append(line, static_cast<size_t>(n));
}

void code_watcher(char kind, const char* unit) {
    if (s_state != REPLAY_STATE_RECORDING || !s_rec) return;
    if (kind == 'L' || kind == 'I' || kind == 'R' || kind == 'C') code_log_add(*s_rec, s_rec->frames, kind, unit);
}

void code_log_start(Recording& r) {
    int count = 0;
    char* units = s_host.code_set ? s_host.code_set(&count) : nullptr;
    if (units) {
        replay_code_set_text(units, count, r.code_set, sizeof r.code_set);
        std::string c, d;
        code_set_values(r.code_set, c, d);
        std::printf("replay_code_set: recorded=%s:%s\n", c.empty() ? "-" : c.c_str(), d.empty() ? "-" : d.c_str());
        std::fflush(stdout);
        for (const std::string& u : split_lines(units)) code_log_add(r, 0, 'S', u.c_str());
        std::free(units);
    }
    code_log_add(r, 0, 'A', nullptr);
    code_log_add(r, 0, 'K', nullptr);
    if (s_host.code_watch) s_host.code_watch(code_watcher);
}

// ---- Recording ----

void free_recording() {
    if (s_host.code_watch) s_host.code_watch(nullptr);
    s_rec.reset();
}

const char* refuse_record(const char* why) {
    char text[512];
    std::snprintf(text, sizeof text, "Replay not recorded: %s", why);
    osd(text, 2200);
    std::fprintf(stderr, "replay: %s\n", why);
    return nullptr;
}

void take_checkpoint(Recording& r) {
    const uint8_t* ram = s_host.ram ? s_host.ram() : nullptr;
    if (!ram) return;
    replay_file_checkpoint(r.frames, ram, s_host.cycle ? s_host.cycle() : 0, &r.end);
    r.end_valid = true;
    r.code_log_committed = r.code_log.size();
}

void catch_up_checkpoint(Recording& r) {
    if (r.frames > 0 && !r.code_log_full && (!r.end_valid || r.end.frame < r.frames)) take_checkpoint(r);
}

// Written to a temporary file beside the final name, read back from there
// and only then moved to the name, which it never replaces: a run killed
// during the write leaves no torn replay under a final name, only a
// temporary file that the next start removes.
// A name taken meanwhile and a folder where nothing can be made are one
// refusal to the player.
constexpr const char* kCannotCreate = "the file already exists or cannot be created";
int s_fail_readback_buffers = 0;

const char* write_and_verify(Recording& r) {
    Tamarind::platform::AtomicFileWriter writer;
    FILE* f = writer.open(r.path, 0600) ? writer.stream() : nullptr;
    if (!f) return kCannotCreate;
    ReplayFileParts p{};
    p.identity = &r.identity;
    p.input = r.input.data();
    p.frame_count = r.end.frame;
    p.end_checkpoint = &r.end;
    p.anchor = r.power_on ? nullptr : r.anchor;
    p.anchor_size = r.power_on ? 0 : static_cast<uint32_t>(r.anchor_size);
    p.power_on = r.power_on ? 1u : 0u;
    p.card_mask = r.card_mask;
    p.cards = r.card_mask ? r.cards.data() + (r.card_mask == 2 ? REPLAY_CARD_BYTES : 0) : nullptr;
    p.settings = r.settings;
    p.digests = r.digests.data();
    p.digest_count = static_cast<uint32_t>(r.digests.size());
    p.product = r.product[0] ? r.product : nullptr;
    p.code_set = r.code_set[0] ? r.code_set : nullptr;
    const std::string log = r.code_log.substr(0, r.code_log_committed);
    p.code_log = log.empty() ? nullptr : log.c_str();
    std::printf("replay_saving: path=%s\n", r.path.c_str());
    std::fflush(stdout);
    if (const char* why = replay_file_write(f, &p)) return why;  // the writer removes its temporary file

    // The read-back's buffers: without them the replay cannot be checked,
    // and is not kept.
    std::unique_ptr<ReplayFileInfo> info;
    std::vector<ReplayStep> steps;
    try {
        if (s_fail_readback_buffers) throw std::bad_alloc();
        info = std::make_unique<ReplayFileInfo>();
        steps.resize(REPLAY_STEP_CAPACITY);
    } catch (const std::bad_alloc&) {
        return "cannot reopen the replay";
    }
    FILE* back = Tamarind::platform::open_regular_stream(writer.temp_path().c_str(), nullptr);
    if (!back) return "cannot reopen the replay";
    const char* why = replay_file_read(back, info.get(), steps.data(), REPLAY_STEP_CAPACITY);
    std::fclose(back);
    if (why) return why;
    const bool same = info->frame_count == p.frame_count && info->anchor_size == p.anchor_size &&
                      info->digest_count == p.digest_count && info->power_on == p.power_on &&
                      info->card_mask == p.card_mask && std::strcmp(info->code_set, r.code_set) == 0 &&
                      info->code_log_size == log.size();
    if (!same) return "the replay does not read back identically";
    Tamarind::platform::AtomicWriteError error = Tamarind::platform::AtomicWriteError::none;
    if (writer.commit_new(&error)) return nullptr;
    // The content was written and flushed above: what fails here is the
    // sync or the close of the file.
    return error == Tamarind::platform::AtomicWriteError::temp_write ? "close error" : kCannotCreate;
}

void finish_recording() {
    Recording& r = *s_rec;
    if (!r.end_valid || r.end.frame == 0) {
        osd("Replay not saved: nothing was recorded", 2000);
    } else if (const char* why = write_and_verify(r)) {
        char text[512];
        std::snprintf(text, sizeof text, "Replay not saved: %s", why);
        osd(text, 2200);
        std::fprintf(stderr, "replay: %s (%s)\n", why, r.path.c_str());
    } else {
        osd("Replay saved", 2200);
        std::printf("replay_recorded: path=%s frames=%u\n", r.path.c_str(), r.end.frame);
        std::fflush(stdout);
    }
    free_recording();
}

// Idle, then the file (or nothing) and, when given, the notice.
void end_recording(const char* notice) {
    s_state = REPLAY_STATE_IDLE;
    finish_recording();
    if (notice) osd(notice, 3000);
}

int begin_recording(const char* path, int power_on) {
    if (!path || !*path || std::strlen(path) > kPathMax) return refuse_record("no file name"), 0;
    if (s_state != REPLAY_STATE_IDLE) return refuse_record("a replay is playing or recording"), 0;
    // Whatever holds the name, a link leading nowhere included: the save
    // never replaces a name.
    struct stat st;
    if (::lstat(path, &st) == 0) return refuse_record("the file already exists"), 0;
    if (power_on && !(s_host.at_power_on && s_host.at_power_on())) {
        return refuse_record("a replay from power-on must start at boot"), 0;
    }
    char why[512] = "";
    if (!s_host.can_record || !s_host.can_record(why, sizeof why)) return refuse_record(why), 0;
    uint64_t profile = 0;
    if (!s_host.input_contract || !s_host.input_contract(&profile, why, sizeof why)) return refuse_record(why), 0;
    ReplayIdentity id{};
    if (!s_host.identity || !s_host.identity(&id, why, sizeof why)) return refuse_record(why), 0;
    std::unique_ptr<Recording> r;
    try {
        r = std::make_unique<Recording>();
        r->input.resize(3ull * REPLAY_MAX_FRAMES);
        r->digests.reserve(kDigestCapacity);
        r->cards.assign(2ull * REPLAY_CARD_BYTES, 0);
        r->code_log.reserve(kCodeLogFirst);
        r->path = path;
    } catch (...) {
        return refuse_record("out of memory"), 0;
    }
    r->identity = id;
    r->profile = profile;
    if (power_on) {
        if (!s_host.cards_capture || !s_host.cards_capture(r->cards.data(), &r->card_mask)) {
            return refuse_record("the memory cards cannot be read"), 0;
        }
    } else if (!s_host.request_anchor || !s_host.request_anchor()) {
        return refuse_record("the anchor state cannot be saved now"), 0;
    }
    if (s_host.settings_capture) s_host.settings_capture(r->settings, sizeof r->settings);
    if (s_host.product) s_host.product(r->product, sizeof r->product);
    s_rec = std::move(r);
    if (!power_on) {
        s_state = REPLAY_STATE_ARMING;
        return 1;
    }
    s_result = REPLAY_RESULT_INCOMPLETE;
    s_rec->power_on = 1;
    s_state = REPLAY_STATE_RECORDING;
    code_log_start(*s_rec);
    osd("Recording replay from power-on", 1600);
    std::printf("replay_recording: path=%s power_on=1 cards=%u\n", path, s_rec->card_mask);
    std::fflush(stdout);
    return 1;
}

void arm_boundary() {
    uint8_t* blob = nullptr;
    size_t size = 0;
    uint32_t mask = 0;
    const int got = s_host.take_anchor ? s_host.take_anchor(&blob, &size, s_rec->cards.data(), &mask) : -1;
    if (got == 0) return;
    if (got < 0 || !blob || size < 1 || size > kAnchorMax) {
        std::free(blob);
        s_state = REPLAY_STATE_IDLE;
        free_recording();
        osd("Replay not recorded: the anchor state could not be saved", 2400);
        return;
    }
    s_rec->anchor = blob;
    s_rec->anchor_size = size;
    s_rec->card_mask = mask & 3u;
    if (s_rec->stop_requested) {
        s_state = REPLAY_STATE_IDLE;
        free_recording();
        osd("Replay cancelled", 1200);
        return;
    }
    s_state = REPLAY_STATE_RECORDING;
    code_log_start(*s_rec);
    osd("Recording replay", 1200);
    std::printf("replay_recording: path=%s power_on=0\n", s_rec->path.c_str());
    std::fflush(stdout);
}

void record_boundary_work(Recording& r) {
    r.prepared = true;
    if (r.code_log_full) {
        end_recording("Replay recording stopped: native code log is full");
        return;
    }
    const uint32_t f = r.frames;
    if ((f == 1 || (f != 0 && f % kCheckpointEvery == 0)) && !(r.end_valid && r.end.frame == f)) take_checkpoint(r);
    uint32_t d[4];
    if (f % kCheckpointEvery == 0 && r.digests.size() < kDigestCapacity && s_host.state_digest &&
        s_host.state_digest(d)) {
        r.digests.push_back(ReplayDigestRecord{f, d[0], d[1], d[2], d[3]});
    }
}

void record_frame(int16_t buttons, const uint8_t sticks[4]) {
    Recording& r = *s_rec;
    if (!r.prepared) {
        record_boundary_work(r);
        if (s_state != REPLAY_STATE_RECORDING) return;
    }
    r.prepared = false;
    char why[512] = "";
    uint64_t profile = 0;
    const bool contract_ok = s_host.input_contract && s_host.input_contract(&profile, why, sizeof why);
    if (!contract_ok || profile != r.profile) {
        if (contract_ok) std::snprintf(why, sizeof why, "%s", "the controller configuration changed");
        catch_up_checkpoint(r);
        std::fprintf(stderr, "replay_recording_stopped: %s; valid_frames=%u\n", why, r.end_valid ? r.end.frame : 0);
        char text[600];
        std::snprintf(text, sizeof text, "Replay recording stopped: %s", why);
        end_recording(text);
        return;
    }
    if (r.stop_requested) {
        catch_up_checkpoint(r);
        end_recording(nullptr);
        return;
    }
    const uint16_t w[3] = {static_cast<uint16_t>(buttons),
                           static_cast<uint16_t>(sticks ? sticks[0] * 256 + sticks[1] : 0x8080),
                           static_cast<uint16_t>(sticks ? sticks[2] * 256 + sticks[3] : 0x8080)};
    const bool same = r.frames > 0 && std::memcmp(&r.input[3ull * (r.frames - 1)], w, sizeof w) == 0;
    if (r.frames >= REPLAY_MAX_FRAMES || (!same && r.steps >= REPLAY_STEP_CAPACITY)) {
        osd("Replay stopped: length limit reached", 2200);
        catch_up_checkpoint(r);
        s_state = REPLAY_STATE_IDLE;
        finish_recording();
        return;
    }
    std::memcpy(&r.input[3ull * r.frames], w, sizeof w);
    ++r.frames;
    if (!same) ++r.steps;
}

// ---- Playback ----

const char* kResultNames[] = {"incomplete", "in_sync", "diverged", "stopped_by_input", "failed"};

std::string parts_text(uint32_t parts) {
    static const char* names[] = {"core", "av", "aux", "ext"};
    std::string out;
    for (int i = 0; i < 4; ++i) {
        if (!(parts >> i & 1u)) continue;
        if (!out.empty()) out += '+';
        out += names[i];
    }
    return out.empty() ? "none" : out;
}

void json_string(FILE* f, const std::string& s) {
    std::fputc('"', f);
    for (unsigned char c : s) {
        if (c >= 0x01 && c <= 0x1F) {
            std::fprintf(f, "\\u%04x", c);
        } else {
            if (c == '"' || c == '\\') std::fputc('\\', f);
            std::fputc(c, f);
        }
    }
    std::fputc('"', f);
}

// Written beside its name and moved over it: a tool reading the verdict
// never meets half of one, and a link at the name is replaced.
void write_verdict(const char* reason) {
    if (s_verdict_path.empty()) return;
    Tamarind::platform::AtomicFileWriter writer;
    FILE* f = writer.open(s_verdict_path) ? writer.stream() : nullptr;
    if (!f) return;
    const Playback& p = s_play;
    bool first = true;
    const auto key = [&](const char* k) {
        std::fprintf(f, "%s\n  \"%s\": ", first ? "{" : ",", k);
        first = false;
    };
    const auto str = [&](const char* k, const std::string& v) { key(k), json_string(f, v); };
    const auto num = [&](const char* k, unsigned long long v) { key(k), std::fprintf(f, "%llu", v); };
    const auto boolean = [&](const char* k, bool v) { key(k), std::fputs(v ? "true" : "false", f); };
    const auto str_or_null = [&](const char* k, const std::string& v) {
        key(k);
        if (v.empty()) std::fputs("null", f);
        else json_string(f, v);
    };
    str("schema", "tamarind-replay-verdict/1");
    str("result", kResultNames[s_result]);
    num("frames_played", p.applied);
    num("frames_total", p.frame_count);
    key("first_divergence_frame");
    if (p.diverged) std::fprintf(f, "%u", p.divergence_frame);
    else std::fputs("null", f);
    str_or_null("divergence_parts", p.diverged ? parts_text(p.divergence_parts) : std::string());
    str("divergence_parts_seen", parts_text(p.parts_seen));
    num("digests_checked", p.digests_checked);
    if (p.end_reached) {
        num("end_cycle", p.end_cycle);
        num("recorded_end_cycle", p.recorded_end_cycle);
        num("differing_ram_pages", p.differing_pages);
    }
    str("recorded_build", p.rec_build);
    str("player_build", p.player_build);
    str("recorded_exe_sha256", p.rec_exe);
    str("player_exe_sha256", p.player_exe);
    str("recorded_platform", p.rec_platform);
    str("player_platform", p.player_platform);
    str("recorded_codegen", p.rec_codegen);
    str("player_codegen", p.player_codegen);
    boolean("cross_platform", p.cross_platform);
    boolean("power_on", p.power_on);
    key("recorded_code_units");
    std::fputs(p.rec_units.empty() ? "null" : p.rec_units.c_str(), f);
    key("player_code_units");
    std::fputs(p.player_units.empty() ? "null" : p.player_units.c_str(), f);
    str_or_null("recorded_code_digest", p.rec_digest);
    str_or_null("player_code_digest", p.player_digest);
    key("code_set_match");
    std::fputs(p.code_set_match < 0 ? "null" : p.code_set_match ? "true" : "false", f);
    key("code_log_events");
    if (p.code_log_events < 0) std::fputs("null", f);
    else std::fprintf(f, "%ld", p.code_log_events);
    num("code_units_missing_at_start", p.missing);
    str_or_null("native_unit_unavailable", p.first_missing);
    str("replay", p.path);
    str("reason", reason ? reason : "");
    std::fputs("\n}\n", f);
    if (!writer.commit()) std::fprintf(stderr, "replay: the verdict could not be written to %s\n", s_verdict_path.c_str());
}

void end_playback(int result, const char* message) {
    Playback& p = s_play;
    s_result = result;
    write_verdict(message);
    if (p.admitting && s_host.code_admit) s_host.code_admit(0);
    if (p.schedule_on && s_host.code_capture_schedule) s_host.code_capture_schedule(0);
    p.admitting = p.schedule_on = false;
    p.events.clear();
    if (p.settings_switched && s_host.settings_restore) s_host.settings_restore();
    if (p.cards_installed && s_host.cards_restore) s_host.cards_restore();
    p.settings_switched = p.cards_installed = false;
    p.steps.clear();
    p.steps.shrink_to_fit();
    p.digests.clear();
    p.anchor.clear();
    p.anchor.shrink_to_fit();
    s_state = REPLAY_STATE_IDLE;
    if (message) osd(message, 2400);
}

int refuse_play(const char* why) {
    char text[600];
    std::snprintf(text, sizeof text, "Replay not played: %s", why);
    osd(text, 2600);
    std::fprintf(stderr, "replay: %s\n", why);
    s_result = REPLAY_RESULT_FAILED;
    write_verdict(text);
    return 0;
}

// A refusal once the file was read: the buffers it filled go with it (a
// swap with an empty one, since assigning {} keeps the capacity).
int refuse_read_play(const char* why) {
    Playback& p = s_play;
    decltype(p.steps)().swap(p.steps);
    decltype(p.anchor)().swap(p.anchor);
    decltype(p.digests)().swap(p.digests);
    decltype(p.events)().swap(p.events);
    return refuse_play(why);
}

bool read_at(FILE* f, uint32_t offset, void* out, size_t size) {
    return std::fseek(f, static_cast<long>(offset), SEEK_SET) == 0 && std::fread(out, 1, size, f) == size;
}

// Events of a code log; false when it breaks the log's grammar.
bool parse_code_log(const std::string& text, uint32_t frames, std::vector<CodeEvent>& out) {
    if (text.empty() || text.back() != '\n') return false;
    size_t pos = 0;
    uint32_t prev = 0;
    bool any_other = false, seen_a = false;
    char last = 0;
    while (pos < text.size()) {
        const size_t eol = text.find('\n', pos);
        const std::string line = text.substr(pos, eol - pos);
        pos = eol + 1;
        size_t i = 0;
        uint64_t frame = 0;
        // Any number of digits; a value past the frame count stops growing,
        // so it can never wrap back into range.
        for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
            if (frame <= frames) frame = frame * 10 + static_cast<uint64_t>(line[i] - '0');
        }
        if (i == 0 || i + 4 > line.size() || line[i] != ' ' || line[i + 2] != ' ') return false;
        const char kind = line[i + 1];
        const std::string unit = line.substr(i + 3);
        if (frame > frames || frame < prev) return false;
        const bool dash = unit == "-";
        switch (kind) {
        case 'S':
            if (frame != 0 || any_other || seen_a || !replay_code_unit_name_ok(unit.c_str())) return false;
            break;
        case 'A':
            if (frame != 0 || seen_a || any_other || !dash) return false;
            seen_a = true;
            break;
        case 'K':
            if (frame != 0 || last != 'A' || !dash) return false;
            break;
        case 'C':
            if (!seen_a || !dash) return false;
            break;
        case 'R':
            if (!dash) return false;
            break;
        case 'L':
        case 'I':
            if (!replay_code_unit_name_ok(unit.c_str())) return false;
            break;
        default:
            return false;
        }
        if (kind != 'S' && kind != 'A') any_other = true;
        prev = static_cast<uint32_t>(frame);
        last = kind;
        out.push_back(CodeEvent{prev, kind, unit});
    }
    return true;
}

void reset_playback(const char* path) {
    s_play = Playback{};
    s_play.path = path ? path : "";
}

const char* open_playback(FILE* f, ReplayFileInfo& info, std::vector<uint8_t>& cards, std::string& code_log) {
    Playback& p = s_play;
    try {
        p.steps.resize(REPLAY_STEP_CAPACITY);
    } catch (...) {
        return "out of memory";
    }
    if (const char* why = replay_file_read(f, &info, p.steps.data(), REPLAY_STEP_CAPACITY)) return why;
    p.steps.resize(info.step_count);
    p.frame_count = info.frame_count;
    p.power_on = info.power_on != 0;
    if (p.power_on) {
        if (!(s_host.at_power_on && s_host.at_power_on())) return "it starts at power-on: play it from startup";
        if (!info.card_offset) return "its memory card images are missing";
    }
    if (info.card_offset) {
        cards.assign(2ull * REPLAY_CARD_BYTES, 0);
        const size_t first = info.card_mask == 2 ? REPLAY_CARD_BYTES : 0;
        if (!read_at(f, info.card_offset, cards.data() + first, REPLAY_CARD_BYTES * popcount2(info.card_mask))) {
            return "cannot read the memory cards";
        }
    }
    if (!p.power_on) {
        p.anchor.resize(info.anchor_size);
        if (!info.anchor_present || !read_at(f, info.anchor_offset, p.anchor.data(), info.anchor_size)) {
            return "cannot read the anchor";
        }
    }
    p.digests.resize(info.digest_count);
    for (uint32_t i = 0; i < info.digest_count; ++i) {
        uint8_t b[20];
        if (!read_at(f, info.digest_offset + 20 * i, b, sizeof b)) return "cannot read the state digests";
        ReplayDigestRecord& d = p.digests[i];
        d = {replay_file_le32(b), replay_file_le32(b + 4), replay_file_le32(b + 8), replay_file_le32(b + 12),
             replay_file_le32(b + 16)};
        if (d.frame > info.frame_count || (i > 0 && d.frame <= p.digests[i - 1].frame)) return "state digest order";
    }
    if (info.code_log_offset) {
        code_log.resize(info.code_log_size);
        if (!read_at(f, info.code_log_offset, code_log.data(), code_log.size())) return "cannot read the code log";
        if (code_log.find('\0') != std::string::npos || !parse_code_log(code_log, info.frame_count, p.events)) {
            p.events.clear();
            return "its code log is damaged";
        }
        p.code_log_events = static_cast<long>(p.events.size());
    }
    return nullptr;
}

bool unit_present(const std::string& unit) { return s_host.code_unit && s_host.code_unit(unit.c_str(), 0, 0) > 0; }

void note_missing(const CodeEvent& e) {
    std::fprintf(stderr, "replay: native code unit %s (frame %u) is missing from the cache\n", e.unit.c_str(),
                 e.frame);
    if (s_play.missing++ == 0) s_play.first_missing = e.unit;
}

}  // namespace

extern "C" {

void replay_session_set_host(const ReplaySessionHost* host) { s_host = host ? *host : ReplaySessionHost{}; }
const ReplaySessionHost* replay_session_host(void) { return &s_host; }

long replay_code_log_events(const char* text, size_t size, uint32_t frames) {
    if (!text) return -1;
    const std::string log(text, size);
    std::vector<CodeEvent> events;
    if (log.find('\0') != std::string::npos || !parse_code_log(log, frames, events)) return -1;
    return static_cast<long>(events.size());
}

int replay_code_unit_name_ok(const char* name) {
    if (!name) return 0;
    const size_t n = std::strlen(name);
    if (n == 0 || n >= 768) return 0;
    const auto ends = [&](const char* suffix) {
        const size_t k = std::strlen(suffix);
        return n >= k && std::strcmp(name + n - k, suffix) == 0;
    };
    if (!ends(".dll") && !ends(".so")) return 0;
    if (name[0] == '/' || std::strncmp(name, "./", 2) == 0) return 0;
    if (std::strstr(name, "..") || std::strstr(name, "/./") || std::strstr(name, "//")) return 0;
    for (size_t i = 0; i < n; ++i) {
        const char c = name[i];
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                        c == '.' || c == '/' || c == '_';
        if (!ok) return 0;
    }
    return 1;
}

void replay_code_set_text(const char* lines, int count, char* out, size_t size) {
    if (!out || size == 0) return;
    std::vector<std::string> units = split_lines(lines);
    std::sort(units.begin(), units.end());
    PsxSha256Ctx ctx;
    psx_sha256_init(&ctx);
    bool printable = true;
    for (const std::string& u : units) {
        psx_sha256_update(&ctx, u.data(), u.size());
        psx_sha256_update(&ctx, "\n", 1);
        for (unsigned char c : u) printable = printable && c >= 0x20 && c <= 0x7E;
    }
    uint8_t digest[32];
    psx_sha256_final(&ctx, digest);
    std::string text = "count=" + std::to_string(count < 0 ? 0 : count) + "\ndigest=";
    char hex[3];
    for (uint8_t b : digest) {
        std::snprintf(hex, sizeof hex, "%02x", b);
        text += hex;
    }
    text += '\n';
    std::string with_units = text;
    for (const std::string& u : units) with_units += "unit=" + u + "\n";
    if (printable && with_units.size() <= REPLAY_CODE_SET_MAX) text = with_units;
    std::snprintf(out, size, "%s", text.c_str());
}

void replay_session_fail_readback_buffers_for_test(int on) { s_fail_readback_buffers = on ? 1 : 0; }

int replay_session_record_to(const char* path) { return begin_recording(path, 0); }

unsigned replay_session_clear_leftovers(const char* path, int in_folder) {
    if (!path || !*path) return 0;
    const size_t n = in_folder ? Tamarind::platform::atomic_file_clear_stale_in(path, ".psxrpl")
                               : Tamarind::platform::atomic_file_clear_stale(path);
    if (n) std::fprintf(stderr, "tamarind: removed %zu temporary file(s) an interrupted replay write left for %s\n", n, path);
    return static_cast<unsigned>(n);
}
int replay_session_record_power_on(const char* path) { return begin_recording(path, 1); }

void replay_session_prepare_record_boundary(void) {
    if (s_state == REPLAY_STATE_ARMING) {
        arm_boundary();
        return;
    }
    if (s_state == REPLAY_STATE_RECORDING && !s_rec->prepared) record_boundary_work(*s_rec);
}

int replay_session_stop_record(void) {
    if (s_state == REPLAY_STATE_ARMING || s_state == REPLAY_STATE_RECORDING) s_rec->stop_requested = true;
    return s_state - 1;
}

// The host frame's terminal-boundary flag, read through the hook it installs.
static int (*s_terminal_boundary)(void) = nullptr;

void replay_set_terminal_boundary_source(int (*pending)(void)) { s_terminal_boundary = pending; }

int replay_terminal_boundary_pending(void) { return s_terminal_boundary && s_terminal_boundary() ? 1 : 0; }

void replay_session_checkpoint_at_boundary(void) {
    if (s_state != REPLAY_STATE_RECORDING) return;
    catch_up_checkpoint(*s_rec);
}

void replay_session_on_state_restore(void) {
    if (s_state != REPLAY_STATE_RECORDING) return;
    std::fprintf(stderr, "replay_recording_stopped: a save state was restored; valid_frames=%u\n",
                 s_rec->end_valid ? s_rec->end.frame : 0);
    end_recording("Replay recording stopped: a save state was restored");
}

void replay_session_shutdown(void) {
    switch (s_state) {
    case REPLAY_STATE_ARMING:
        s_state = REPLAY_STATE_IDLE;
        free_recording();
        break;
    case REPLAY_STATE_RECORDING:
        s_state = REPLAY_STATE_IDLE;
        finish_recording();
        break;
    case REPLAY_STATE_ANCHOR_LOADING:
    case REPLAY_STATE_PLAYING:
        end_playback(REPLAY_RESULT_INCOMPLETE, nullptr);
        break;
    default:
        break;
    }
}

int replay_session_state(void) { return s_state; }
void replay_session_set_verdict_path(const char* path) { s_verdict_path = path ? path : ""; }
int replay_session_last_result(void) { return s_result; }
int replay_session_owns_p1(void) { return s_state == REPLAY_STATE_PLAYING; }
uint32_t replay_session_digests_checked(void) { return s_play.digests_checked; }

int replay_session_first_divergence(uint32_t* frame, uint32_t* parts) {
    if (!s_play.diverged) return 0;
    if (frame) *frame = s_play.divergence_frame;
    if (parts) *parts = s_play.divergence_parts;
    return 1;
}

int replay_session_play_file(const char* path) {
    if (s_state != REPLAY_STATE_IDLE) return refuse_play("a replay is already playing or recording");
    reset_playback(path);
    Playback& p = s_play;
    // A pipe, folder or device is refused with what it is, never waited on.
    std::string unopened;
    Tamarind::platform::FileKind kind = Tamarind::platform::FileKind::missing;
    FILE* f = path ? Tamarind::platform::open_regular_stream(path, &unopened, &kind) : nullptr;
    if (!f && kind == Tamarind::platform::FileKind::missing) return refuse_play("cannot open the file");
    if (!f) return refuse_play(("the file " + unopened).c_str());
    std::unique_ptr<ReplayFileInfo> info;
    std::vector<uint8_t> cards;
    std::string code_log;
    const char* why = nullptr;
    // The file sizes every buffer (an anchor up to 16 MiB): one that cannot
    // be had refuses the replay, it never ends the program.
    try {
        info = std::make_unique<ReplayFileInfo>();
        why = open_playback(f, *info, cards, code_log);
    } catch (const std::bad_alloc&) {
        why = "out of memory";
    }
    std::fclose(f);
    if (why) return refuse_read_play(why);

    char err[512] = "";
    ReplayIdentity current{};
    if (!s_host.identity || !s_host.identity(&current, err, sizeof err)) return refuse_read_play(err);
    char product[REPLAY_PRODUCT_MAX + 1] = "";
    if (s_host.product) s_host.product(product, sizeof product);
    const int check = replay_identity_check(&info->identity, info->product, &current, product, err, sizeof err);
    if (check == 0) return refuse_read_play(err);

    bool paced = false, keep = false;
    for (const CodeEvent& e : p.events) {
        paced = paced || e.kind == 'A';
        keep = keep || e.kind == 'K';
    }
    p.paced = paced;
    if (paced) {
        bool after_capture = false;
        for (const CodeEvent& e : p.events) {
            if (e.kind == 'C') after_capture = true;
            if (e.kind != 'S' && e.kind != 'L' && e.kind != 'I') continue;
            if (p.power_on && after_capture) continue;
            if (!unit_present(e.unit)) note_missing(e);
        }
        p.rebuild = p.power_on;
        if (p.missing) {
            return refuse_read_play(p.power_on
                                        ? "a native unit from before the first capture is missing from the cache"
                                        : "this anchored replay needs its recorded native units in the cache");
        }
    }

    code_set_values(info->code_set, p.rec_units, p.rec_digest);
    int count = 0;
    char* units = s_host.code_set ? s_host.code_set(&count) : nullptr;
    if (units) {
        char text[REPLAY_CODE_SET_MAX + 1];
        replay_code_set_text(units, count, text, sizeof text);
        std::free(units);
        code_set_values(text, p.player_units, p.player_digest);
    }
    if (!p.rec_digest.empty() && !p.player_digest.empty()) p.code_set_match = p.rec_digest == p.player_digest;
    const auto dash = [](const std::string& s) { return s.empty() ? "-" : s.c_str(); };
    std::printf("replay_code_set: recorded=%s:%s player=%s:%s match=%s\n", dash(p.rec_units), dash(p.rec_digest),
                dash(p.player_units), dash(p.player_digest),
                p.code_set_match < 0 ? "-" : p.code_set_match ? "1" : "0");
    if (p.code_set_match == 0) {
        std::fprintf(stderr,
                     "replay: compiled code differs from the recording: recorded %s units (digest %s), this player "
                     "%s units (digest %s); playing on, it may go out of sync\n",
                     dash(p.rec_units), dash(p.rec_digest), dash(p.player_units), dash(p.player_digest));
    }

    if (p.code_log_events < 0) {
        std::fprintf(stderr, "replay: the file has no code log: native code may start at other frames\n");
    } else {
        if (s_host.code_admit) s_host.code_admit(1);
        p.admitting = true;
        if (paced && s_host.code_capture_schedule) {
            s_host.code_capture_schedule(keep ? 2 : 1);
            p.schedule_on = true;
        }
        uint32_t start_units = 0, start_missing = 0;
        while (p.next_event < p.events.size() && p.events[p.next_event].kind == 'S') {
            const CodeEvent& e = p.events[p.next_event++];
            ++start_units;
            if (s_host.code_admit_unit) s_host.code_admit_unit(e.unit.c_str());
            if (!unit_present(e.unit)) ++start_missing;
        }
        std::printf("replay_code_log: events=%u start_units=%u missing=%u\n", static_cast<unsigned>(p.events.size()),
                    start_units, start_missing);
        if (paced) std::printf("replay_capture_input: %s\n", keep ? "autocapture" : "latest");
        if (start_missing) {
            std::fprintf(stderr,
                         "replay: %u native code units the recording started with are not in this cache; playing "
                         "on, it may go out of sync\n",
                         start_missing);
        }
    }

    char value[128];
    p.rec_build = info->identity.build;
    p.player_build = current.build;
    replay_identity_line_value(info->product, "exe_sha256", value, sizeof value);
    p.rec_exe = value;
    replay_identity_line_value(product, "exe_sha256", value, sizeof value);
    p.player_exe = value;
    replay_identity_line_value(info->product, "platform", value, sizeof value);
    p.rec_platform = value;
    replay_identity_line_value(product, "platform", value, sizeof value);
    p.player_platform = value;
    replay_identity_line_value(info->product, "codegen", value, sizeof value);
    p.rec_codegen = value;
    replay_identity_line_value(product, "codegen", value, sizeof value);
    p.player_codegen = value;
    p.cross_platform = p.rec_build == p.player_build && !p.rec_platform.empty() && !p.player_platform.empty() &&
                       p.rec_platform != p.player_platform;

    char unswitched[512] = "";
    if (s_host.settings_apply) {
        s_host.settings_apply(info->settings, unswitched, sizeof unswitched);
        p.settings_switched = true;
    }
    if (!cards.empty()) {
        if (!s_host.cards_install || !s_host.cards_install(cards.data(), info->card_mask)) {
            end_playback(REPLAY_RESULT_FAILED, "Replay not played: its memory cards cannot be inserted");
            return 0;
        }
        p.cards_installed = true;
    }
    if (!p.power_on && !(s_host.load_anchor && s_host.load_anchor(p.anchor.data(), p.anchor.size()))) {
        end_playback(REPLAY_RESULT_FAILED, "Replay not played: the anchor state cannot be loaded");
        return 0;
    }
    p.end = info->checkpoint;
    p.run_left = p.steps.empty() ? 0 : p.steps[0].frames;
    s_state = p.power_on ? REPLAY_STATE_PLAYING : REPLAY_STATE_ANCHOR_LOADING;
    s_result = REPLAY_RESULT_INCOMPLETE;

    char notice[600];
    if (p.cross_platform) {
        std::snprintf(notice, sizeof notice, "Replay from the same build on another platform (%s)",
                      p.rec_platform.c_str());
        osd(notice, 2600);
    } else if (check == 2) {
        osd("Replay from a different build: it may go out of sync", 2600);
        std::fprintf(stderr, "replay: recorded on build %s (exe %s), this is %s (exe %s)\n", p.rec_build.c_str(),
                     p.rec_exe.empty() ? "?" : p.rec_exe.c_str(), p.player_build.c_str(),
                     p.player_exe.empty() ? "?" : p.player_exe.c_str());
    } else if (p.code_set_match == 0) {
        osd("Replay recorded with other compiled code: it may go out of sync", 2600);
    } else if (unswitched[0]) {
        std::snprintf(notice, sizeof notice, "Replay may go out of sync: different %s", unswitched);
        osd(notice, 2600);
    } else {
        osd("Replay playing", 1200);
    }
    if (unswitched[0]) std::fprintf(stderr, "replay: settings this build cannot switch: %s\n", unswitched);
    std::printf("replay_playing: path=%s frames=%u other_build=%d power_on=%d cross_platform=%d\n", p.path.c_str(),
                p.frame_count, check == 2 ? 1 : 0, p.power_on ? 1 : 0, p.cross_platform ? 1 : 0);
    std::fflush(stdout);
    return 1;
}

}  // extern "C"

namespace {

// Code events up to frame d; false when playback ended.
bool play_code_events(uint32_t d) {
    Playback& p = s_play;
    bool rescan = false;
    while (p.admitting && p.next_event < p.events.size() && p.events[p.next_event].frame <= d) {
        const CodeEvent& e = p.events[p.next_event++];
        if (e.kind == 'C') {
            if (p.rebuild && !(s_host.code_capture && s_host.code_capture())) {
                end_playback(REPLAY_RESULT_FAILED,
                             "Replay stopped: the local compiler could not capture the recorded boundary");
                return false;
            }
        } else if (e.kind == 'R') {
            rescan = true;
        } else if (e.kind == 'S' || e.kind == 'L' || e.kind == 'I') {
            if (!s_host.code_admit_unit || !s_host.code_admit_unit(e.unit.c_str())) {
                end_playback(REPLAY_RESULT_FAILED, "out of memory");
                return false;
            }
            const int got = s_host.code_unit ? s_host.code_unit(e.unit.c_str(), e.kind == 'L', 1) : 0;
            if (got <= 0) {
                p.first_missing = e.unit;
                std::fprintf(stderr, "replay: native code unit %s (frame %u) %s\n", e.unit.c_str(), e.frame,
                             got == 0 ? "is unavailable after local compilation" : "does not load");
                end_playback(REPLAY_RESULT_FAILED, got == 0
                                                       ? "Replay stopped: a native code unit is unavailable after "
                                                         "local compilation"
                                                       : "Replay stopped: a native code unit does not load");
                return false;
            }
            if (e.kind == 'I') rescan = true;
        }
    }
    if (rescan && s_host.code_rescan) s_host.code_rescan();
    return true;
}

void check_digest(uint32_t d) {
    Playback& p = s_play;
    if (p.next_digest >= p.digests.size() || p.digests[p.next_digest].frame != d) return;
    const ReplayDigestRecord& r = p.digests[p.next_digest++];
    uint32_t now[4] = {0, 0, 0, 0};
    if (s_host.state_digest) s_host.state_digest(now);
    ++p.digests_checked;
    const uint32_t rec[4] = {r.core, r.av, r.aux, r.ext};
    uint32_t parts = 0;
    for (int i = 0; i < 4; ++i) parts |= (now[i] != rec[i] ? 1u : 0u) << i;
    p.parts_seen |= parts;
    if (!parts || p.diverged) return;
    p.diverged = true;
    p.divergence_frame = d;
    p.divergence_parts = parts;
    std::printf("replay_diverged: frame=%u parts=%s core=%08x/%08x av=%08x/%08x aux=%08x/%08x ext=%08x/%08x\n", d,
                parts_text(parts).c_str(), now[0], rec[0], now[1], rec[1], now[2], rec[2], now[3], rec[3]);
    std::fflush(stdout);
}

void finish_playback() {
    Playback& p = s_play;
    const uint8_t* ram = s_host.ram ? s_host.ram() : nullptr;
    if (!ram) {
        end_playback(REPLAY_RESULT_FAILED, "Replay stopped: out of memory");
        return;
    }
    std::unique_ptr<ReplayCheckpoint> now(new (std::nothrow) ReplayCheckpoint());
    if (!now) {
        end_playback(REPLAY_RESULT_FAILED, "Replay stopped: out of memory");
        return;
    }
    replay_file_checkpoint(p.applied, ram, s_host.cycle ? s_host.cycle() : 0, now.get());
    p.end_reached = true;
    p.end_cycle = now->cycle;
    p.recorded_end_cycle = p.end.cycle;
    p.differing_pages = 0;
    for (int i = 0; i < 512; ++i) p.differing_pages += now->page_fnv[i] != p.end.page_fnv[i] ? 1u : 0u;
    const bool in_sync = std::memcmp(now->ram_sha256, p.end.ram_sha256, 32) == 0 && now->cycle == p.end.cycle &&
                         (p.parts_seen & ~2u) == 0;
    std::printf("replay_end: frames=%u result=%s cycle=%llu recorded_cycle=%llu differing_pages=%u "
                "digests_checked=%u first_divergence=%lld divergence_parts=%s\n",
                p.frame_count, in_sync ? "in_sync" : "out_of_sync", static_cast<unsigned long long>(p.end_cycle),
                static_cast<unsigned long long>(p.recorded_end_cycle), p.differing_pages, p.digests_checked,
                p.diverged ? static_cast<long long>(p.divergence_frame) : -1LL,
                p.diverged ? parts_text(p.divergence_parts).c_str() : "none");
    std::fflush(stdout);
    if (in_sync) {
        end_playback(REPLAY_RESULT_IN_SYNC, "Replay finished (in sync)");
        return;
    }
    char text[160];
    std::snprintf(text, sizeof text, "Replay finished (out of sync: %u RAM pages, cycle %+lld)", p.differing_pages,
                  static_cast<long long>(p.end_cycle - p.recorded_end_cycle));
    end_playback(REPLAY_RESULT_DIVERGED, text);
}

int play_boundary(int16_t live_buttons, const uint8_t live_sticks[4], int16_t* out_buttons, uint8_t out_sticks[4]) {
    Playback& p = s_play;
    const uint32_t d = p.applied;
    if (!play_code_events(d)) return 0;
    check_digest(d);
    if (d >= p.frame_count) {
        finish_playback();
        return 0;
    }
    static const uint8_t kCentre[4] = {128, 128, 128, 128};
    const uint8_t* sticks = live_sticks ? live_sticks : kCentre;
    const bool idle = static_cast<uint16_t>(live_buttons) == 0xFFFF &&
                      std::all_of(sticks, sticks + 4, [](uint8_t v) { return v >= 80 && v <= 176; });
    if (idle) {
        p.takeover_armed = true;
    } else if (p.takeover_armed) {
        end_playback(REPLAY_RESULT_STOPPED_BY_INPUT, "Playback stopped: you have control");
        return 0;
    }
    while (p.run_left == 0 && p.step + 1 < p.steps.size()) p.run_left = p.steps[++p.step].frames;
    const ReplayStep& s = p.steps[p.step];
    if (out_buttons) *out_buttons = static_cast<int16_t>(s.buttons);
    if (out_sticks) {
        out_sticks[0] = static_cast<uint8_t>(s.pair_a >> 8);
        out_sticks[1] = static_cast<uint8_t>(s.pair_a);
        out_sticks[2] = static_cast<uint8_t>(s.pair_b >> 8);
        out_sticks[3] = static_cast<uint8_t>(s.pair_b);
    }
    ++p.applied;
    if (p.run_left) --p.run_left;
    return 1;
}

}  // namespace

extern "C" int replay_session_boundary(int16_t live_buttons, const uint8_t live_sticks[4], int16_t* out_buttons,
                                       uint8_t out_sticks[4]) {
    switch (s_state) {
    case REPLAY_STATE_RECORDING:
        record_frame(live_buttons, live_sticks);
        return 0;
    case REPLAY_STATE_ANCHOR_LOADING: {
        const int loaded = s_host.take_load_result ? s_host.take_load_result() : -1;
        if (loaded == 0) return 0;
        if (loaded < 0) {
            end_playback(REPLAY_RESULT_FAILED, "Replay not played: its anchor state does not load in this build");
            return 0;
        }
        s_state = REPLAY_STATE_PLAYING;
        return play_boundary(live_buttons, live_sticks, out_buttons, out_sticks);
    }
    case REPLAY_STATE_PLAYING:
        return play_boundary(live_buttons, live_sticks, out_buttons, out_sticks);
    default:
        return 0;
    }
}
