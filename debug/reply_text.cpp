#include "debug/reply_text.h"

#include "debug/debug_request.h"
#include "debug/debug_server.h"

ReplyText::ReplyText(uint32_t id) {
    text_ = "{\"id\":" + std::to_string(static_cast<int>(id)) + ",\"ok\":true";
}

ReplyText& ReplyText::add(const char* format, ...) {
    char local[1024];
    va_list ap;
    va_start(ap, format);
    const int n = std::vsnprintf(local, sizeof local, format, ap);
    va_end(ap);
    if (n < 0) return *this;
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
    return *this;
}

ReplyText& ReplyText::item(bool& first) {
    if (!first) text_ += ',';
    first = false;
    return *this;
}

void ReplyText::send() const { debug_server_send_line(text_.c_str()); }

ReplyText& ReplyText::line() {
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
