// The code provider (the live compile tier seen from the runtime), the
// session seal and the compile tier's status JSON.
#include "codegen/compile_status.h"

#include "codegen/overlay_compile.h"
#include "psx_cycles.h"
#include "runtime/dynamic/overlay_loader.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

int configured_op() { return autocompile_configured(); }
int request_op() { return autocompile_request(); }
int busy_op() { return autocompile_busy(); }
uint32_t failure_count_op() { return autocompile_failure_count(); }

const CodeProviderOps s_gcc = {"gcc", configured_op, request_op, busy_op, autocompile_poll_main, failure_count_op};
const CodeProviderOps* s_active = &s_gcc;

const char* state_name(int state) {
    switch (state) {
        case 0: return "idle";
        case 1: return "running";
        case 2: return "done";
        default: return "?";
    }
}

std::string escaped(const char* text, size_t length, size_t budget) {
    std::string out(budget, '\0');
    out.resize(json_escape_into(out.data(), out.size(), text, length));
    return out;
}

// Appends with snprintf semantics; remembers whether everything fitted.
struct Writer {
    char* buf;
    size_t size;
    size_t len = 0;
    bool fits = true;
    void put(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        va_list ap;
        va_start(ap, format);
        const size_t room = len < size ? size - len : 0;
        const int n = std::vsnprintf(room ? buf + len : nullptr, room, format, ap);
        va_end(ap);
        if (n < 0) {
            fits = false;
            return;
        }
        if (static_cast<size_t>(n) >= room) fits = false;
        len += static_cast<size_t>(n);
    }
};

}  // namespace

const CodeProviderOps* code_provider_active() { return s_active; }

void code_provider_init(const char* backend, int gcc_available) {
    if (code_provider_session_interpreted_sealed()) return;
    overlay_backend_resolve(backend, gcc_available);
    s_active = &s_gcc;
    code_provider_note_init(backend, gcc_available);
}

int code_provider_session_interpreted_sealed() {
    return overlay_loader_session_interpreted_sealed() && autocompile_session_interpreted_sealed();
}

int code_provider_session_seal_interpreted() {
    if (code_provider_session_interpreted_sealed()) return 1;
    if (psx_get_cycle_count() != 0 || !overlay_loader_session_can_seal_interpreted()) return 0;
    const int was = autocompile_session_interpreted_sealed();
    if (!autocompile_session_set_interpreted(1)) return 0;
    if (!overlay_loader_session_set_interpreted(1)) {
        autocompile_session_set_interpreted(was);
        return 0;
    }
    return 1;
}

int code_provider_session_end_interpreted() {
    if (!overlay_loader_session_interpreted_sealed() && !autocompile_session_interpreted_sealed()) return 1;
    const int was = autocompile_session_interpreted_sealed();
    if (!autocompile_session_set_interpreted(0)) return 0;
    if (!overlay_loader_session_set_interpreted(0)) {
        autocompile_session_set_interpreted(was);
        return 0;
    }
    return 1;
}

size_t json_escape_into(char* out, size_t size, const char* text, size_t length) {
    size_t n = 0;
    for (size_t i = 0; i < length && size > 8 && n < size - 8; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            out[n++] = '\\';
            out[n++] = static_cast<char>(c);
        } else if (c == '\n') {
            out[n++] = '\\';
            out[n++] = 'n';
        } else if (c == '\t') {
            out[n++] = '\\';
            out[n++] = 't';
        } else if (c == '\r') {
            continue;
        } else if (c < 0x20 || c >= 0x80) {
            n += static_cast<size_t>(std::snprintf(out + n, 7, "\\u%04x", c));
        } else {
            out[n++] = static_cast<char>(c);
        }
    }
    if (size) out[n < size ? n : size - 1] = '\0';
    return n;
}

int autocompile_status_json(char* buffer, size_t size) {
    const AutocompileSnapshot s = autocompile_snapshot(false);
    const char* reason = autocompile_degraded_reason();
    const std::string why = reason ? escaped(reason, std::strlen(reason), 721) : std::string();
    const size_t tail_from = s.output.size() > 900 ? s.output.size() - 900 : 0;
    const std::string tail = escaped(s.output.data() + tail_from, s.output.size() - tail_from, 2049);
    Writer w{buffer, buffer ? size : 0};
    w.put("{\"degraded\":%d,\"degraded_reason\":\"%s\",\"configured\":%d,\"state\":\"%s\",\"runs\":%u,\"fails\":%u,"
          "\"rescans\":%u,\"last_exit\":%d,\"consecutive_fails\":%u,\"retry_ms\":%llu,\"shard_ok\":%u,"
          "\"shard_fail\":%u,\"shard_skipped\":%u,\"shard_fail_total\":%llu,\"shard_result_seen\":%d,",
          reason ? 1 : 0, why.c_str(), autocompile_configured(), state_name(s.state), s.runs, s.fails, s.rescans,
          s.last_exit, s.consecutive_fails, static_cast<unsigned long long>(s.retry_ms), s.shard_ok, s.shard_fail,
          s.shard_skipped, static_cast<unsigned long long>(s.shard_fail_total), s.shard_result_seen ? 1 : 0);
    w.put("\"publish_ready\":%u,\"publish_ready_highwater\":%u,\"publish_preparing\":%u,\"publish_prepare_count\":%u,"
          "\"publish_prepare_fail\":%u,\"publish_prepare_retry\":%u,\"publish_prepare_giveup\":%u,"
          "\"publish_prepare_total_us\":%llu,\"publish_prepare_max_us\":%llu,\"publish_prepare_last_us\":%llu,"
          "\"output_tail\":\"%s\"}",
          s.publish_ready, s.publish_ready_highwater, s.publish_preparing, s.prepare_count, s.prepare_fail,
          s.prepare_retry, s.prepare_giveup, static_cast<unsigned long long>(s.prepare_total_us),
          static_cast<unsigned long long>(s.prepare_max_us), static_cast<unsigned long long>(s.prepare_last_us),
          tail.c_str());
    return static_cast<int>(w.len);
}

int autocompile_report_json(char* buffer, size_t size) {
    if (!buffer || size < 3) return 0;
    const AutocompileSnapshot s = autocompile_snapshot(true);
    uint64_t compiled = s.units_ok_total, failed = s.shard_fail_total, skipped = s.units_skipped_total;
    uint32_t runs_with_result = s.runs_with_result;
    if (s.state != 0 && s.shard_result_seen) {
        // The run in progress already reported its result: count it.
        compiled += s.shard_ok;
        failed += s.shard_fail;
        skipped += s.shard_skipped;
        ++runs_with_result;
    }
    Writer w{buffer, size};
    w.put("{\"configured\":%d,\"consistent\":%d,\"state\":\"%s\",\"runs\":%u,\"runs_failed\":%u,"
          "\"runs_with_result\":%u,\"units_attempted\":%llu,\"units_compiled\":%llu,\"units_failed\":%llu,"
          "\"units_skipped\":%llu,\"fail_lines\":%u,\"runs_stopped_at_quit\":%u,\"failure_classes_max\":8,"
          "\"failure_text_max\":239,\"fail_lines_in_unnamed_classes\":%u,\"failure_classes\":[",
          autocompile_configured(), s.consistent ? 1 : 0, state_name(s.state), s.runs, s.fails, runs_with_result,
          static_cast<unsigned long long>(compiled + failed), static_cast<unsigned long long>(compiled),
          static_cast<unsigned long long>(failed), static_cast<unsigned long long>(skipped), s.fail_lines,
          s.runs_stopped_at_quit, s.fail_lines_unclassed);
    char text[1456];
    for (uint32_t i = 0; i < s.fail_class_count && i < 8; ++i) {
        const AutocompileFailClass& c = s.fail_class[i];
        // Each text is forced to end inside its field: a torn copy stays bounded.
        const std::string tag = escaped(c.tag, strnlen(c.tag, sizeof c.tag - 1), sizeof text);
        const std::string first = escaped(c.first, strnlen(c.first, sizeof c.first - 1), sizeof text);
        json_escape_into(text, sizeof text, c.first_error, strnlen(c.first_error, sizeof c.first_error - 1));
        w.put("%s{\"class\":\"%s\",\"count\":%u,\"first\":\"%s\",\"first_error\":\"%s\"}", i ? "," : "", tag.c_str(),
              c.count, first.c_str(), text);
    }
    const size_t tail_from = s.output.size() > 2000 ? s.output.size() - 2000 : 0;
    const std::string tail = escaped(s.output.data() + tail_from, s.output.size() - tail_from, 12009);
    w.put("],\"output_tail_max\":2000,\"output_tail\":\"%s\"}", tail.c_str());
    if (!w.fits) {
        std::memcpy(buffer, "{}", 3);
        return 2;
    }
    return static_cast<int>(w.len);
}
