// Compile-tier commands: a capture written now, a compile run started now,
// and the state of autocapture and the live compile tier.
#include "codegen/autocapture.h"
#include "codegen/codegen_services.h"
#include "codegen/compile_status.h"
#include "codegen/overlay_capture.h"
#include "debug/reply_text.h"

#include <string>

void cmd_overlay_capture_dump(uint32_t id, const char*) {
    overlay_capture_write_json();
    ReplyText(id).add(",\"capture_entries\":%u}", overlay_capture_count()).send();
}

void cmd_autocompile_run(uint32_t id, const char*) {
    const CodeProviderOps* p = code_provider_active();
    const int started = p && p->request ? p->request() : 0;
    ReplyText(id).add(",\"started\":%d,\"backend\":\"%s\"}", started, p && p->name ? p->name : "").send();
}

void cmd_autocompile_status(uint32_t id, const char*) {
    uint32_t enabled = 0, triggers = 0, backoff = 1, futile = 0, job_attempts = 0, provider_attempts = 0;
    uint64_t last_delta = 0;
    int active = 0, write_state = 0, job = 0, pending = 0;
    overlay_autocapture_get_status(&enabled, &triggers, &last_delta);
    overlay_autocapture_get_futility(&backoff, &futile);
    overlay_autocapture_get_gates(&active, &write_state, &job, &job_attempts, &pending, &provider_attempts);
    const uint64_t since = overlay_autocapture_ms_since_sample();
    std::string compile(4096, '\0');
    const int n = autocompile_status_json(compile.data(), compile.size());
    compile.resize(n > 0 && static_cast<size_t>(n) < 4096 ? static_cast<size_t>(n) : 0);
    if (compile.empty()) compile = "{}";
    ReplyText(id)
        .add(",\"autocapture_enabled\":%u,\"triggers\":%u,\"futile_skips\":%u,\"backoff_mult\":%u,"
             "\"last_pressure\":%llu,\"last_insns_pressure\":%llu,",
             enabled, triggers, futile, backoff, static_cast<unsigned long long>(last_delta),
             static_cast<unsigned long long>(overlay_autocapture_last_insns_delta()))
        .add("\"autocapture\":{\"wedged\":%d,\"gate\":\"%s\",\"ms_since_sample\":%llu,\"capture_active\":%d,"
             "\"write_state\":%d,\"write_job_pending\":%d,\"write_job_attempts\":%u,\"provider_pending\":%d,"
             "\"provider_attempts\":%u},",
             enabled && since > 30000 ? 1 : 0, overlay_autocapture_gate_name(), static_cast<unsigned long long>(since),
             active, write_state, job, job_attempts, pending, provider_attempts)
        .add("\"compile\":%s}", compile.c_str())
        .send();
}
