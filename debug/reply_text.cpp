#include "debug/reply_text.h"

#include <new>
#include <stdexcept>

#include "debug/commands/debug_commands.h"
#include "debug/debug_request.h"
#include "debug/debug_server.h"

ReplyText::ReplyText(uint32_t id) : id_(id) {
    try {
        text_ = "{\"id\":" + std::to_string(static_cast<int>(id)) + ",\"ok\":true";
    } catch (const std::bad_alloc&) {
        failed_ = true;
    }
}

bool ReplyText::reserve(size_t bytes, const char* oom_error) {
    oom_error_ = oom_error;
    try {
        text_.reserve(bytes);
    } catch (const std::bad_alloc&) {
        failed_ = true;
    } catch (const std::length_error&) {
        failed_ = true;
    }
    return !failed_;
}

ReplyText& ReplyText::add(const char* format, ...) {
    if (failed_) return *this;
    char local[1024];
    va_list ap;
    va_start(ap, format);
    const int n = std::vsnprintf(local, sizeof local, format, ap);
    va_end(ap);
    if (n < 0) return *this;
    try {
        if (static_cast<size_t>(n) < sizeof local) {
            text_.append(local, static_cast<size_t>(n));
            return *this;
        }
        std::string big(static_cast<size_t>(n) + 1, '\0');
        va_start(ap, format);
        std::vsnprintf(big.data(), big.size(), format, ap);
        va_end(ap);
        big.pop_back();
        text_ += big;
    } catch (const std::bad_alloc&) {
        failed_ = true;
    }
    return *this;
}

ReplyText& ReplyText::item(bool& first) {
    if (!first && !failed_) add(",");
    first = false;
    return *this;
}

void ReplyText::send() const {
    if (failed_) return debug_reply_error(id_, oom_error_);
    debug_server_send_line(text_.c_str());
}

ReplyText& ReplyText::line() {
    if (failed_) return *this;
    debug_server_send_line(text_.c_str());
    text_.clear();
    return *this;
}

int request_int_clamped(const char* line, const char* key, int def, int lo, int hi) {
    int v = json_get_int(line, key, def);
    if (v < lo) v = lo;
    if (v > hi) v = hi;
    return v;
}

void CountedText::add(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    char* at = buf && len < size ? buf + len : nullptr;
    const int room = at ? size - len : 0;
    const int n = std::vsnprintf(at, static_cast<size_t>(room), format, ap);
    va_end(ap);
    if (n > 0) len += n;
}
