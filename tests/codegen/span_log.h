// The host spans the machine and native code production report, kept in
// order of their end (from any thread) while the log is installed.
#pragma once

#include <mutex>
#include <vector>

#include "runtime/core/diag_hooks.h"

namespace Tamarind::test {

struct SpanRecord {
    int kind;
    int argument;
};

class SpanLog {
public:
    SpanLog() {
        self() = this;
        const PsxDiagHooks hooks = {nullptr, nullptr, [] { return uint64_t{1}; }, note};
        psx_set_diag_hooks(&hooks);
    }
    ~SpanLog() {
        psx_set_diag_hooks(nullptr);
        self() = nullptr;
    }
    std::vector<int> kinds() {
        std::lock_guard<std::mutex> hold(lock_);
        std::vector<int> out;
        for (const SpanRecord& r : spans_) out.push_back(r.kind);
        return out;
    }
    std::vector<SpanRecord> spans() {
        std::lock_guard<std::mutex> hold(lock_);
        return spans_;
    }

private:
    static SpanLog*& self() {
        static SpanLog* log = nullptr;
        return log;
    }
    static void note(int kind, uint64_t, int argument) {
        if (SpanLog* log = self()) {
            std::lock_guard<std::mutex> hold(log->lock_);
            log->spans_.push_back({kind, argument});
        }
    }
    std::mutex lock_;
    std::vector<SpanRecord> spans_;
};

}  // namespace Tamarind::test
