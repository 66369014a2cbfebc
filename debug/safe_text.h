// Bounded text building for crash and freeze reports: no allocation, no
// locale, no stdio, so it is usable inside a signal handler. A piece that
// does not fit is dropped whole by the caller (ok() turns false).
#pragma once

#include <cstddef>
#include <cstdint>

class SafeText {
public:
    SafeText(char* buffer, size_t capacity) : buf_(buffer), cap_(capacity) { clear(); }
    // From now on a full buffer is written to the open file `fd` and emptied,
    // so a text longer than the buffer streams out; a failed write turns
    // ok() false for good. finish() writes what is left.
    void stream_to(int fd) { fd_ = fd; }
    bool finish();
    void clear() {
        len_ = 0;
        ok_ = cap_ > 0;
        if (cap_) buf_[0] = '\0';
    }
    SafeText& s(const char* text);
    SafeText& c(char ch);
    SafeText& u(uint64_t value);
    SafeText& i(int64_t value);
    // value in hexadecimal with at least min_digits digits (no prefix).
    SafeText& x(uint64_t value, int min_digits, bool upper = true);
    // "0x%08X" in quotes.
    SafeText& q_hex8(uint32_t value);
    // text escaped for a JSON string (quote and backslash get a backslash;
    // control characters are dropped, or become blanks), at most max_out bytes.
    SafeText& esc(const char* text, size_t max_out, bool controls_to_space);
    // bytes as lower-case hexadecimal digit pairs.
    SafeText& hex_bytes(const uint8_t* bytes, size_t count);
    // Appends another text whole, or nothing when it does not fit.
    SafeText& piece(const SafeText& other);
    bool ok() const { return ok_; }
    size_t size() const { return len_; }
    const char* data() const { return buf_; }
    // Moves the end back (for rewriting a tail).
    void truncate(size_t length) {
        if (length <= len_) {
            len_ = length;
            buf_[len_] = '\0';
            ok_ = true;
        }
    }

private:
    void put(const char* p, size_t n);
    // Streaming: writes the buffer out; false when the file refused it.
    bool drain();
    char* buf_;
    size_t cap_;
    size_t len_ = 0;
    bool ok_ = true;
    int fd_ = -1;
    bool write_failed_ = false;
};

// A piece built on the stack, appended to a report whole or not at all.
template <size_t N>
class SafePiece : public SafeText {
public:
    SafePiece() : SafeText(storage_, N) {}

private:
    char storage_[N];
};

// Writes bytes to a new temporary file "<name>.tmp.<pid>.<n>" and renames it
// over name, with async-signal-safe calls only (relative to the current
// folder). False when it failed.
bool safe_write_file_replacing(const char* name, const char* data, size_t size);

// Guest memory without side effects (async-signal-safe): the scratchpad or
// RAM, never devices or ROM; clipped at the end of the memory. The count
// copied.
uint32_t safe_peek_guest(uint32_t addr, uint8_t* out, uint32_t len);
// One peek entry: ,"name":{"addr":"0x...","len":N,"hex":"..."} (no comma
// when first).
void safe_peek_entry(SafeText& t, const char* name, uint32_t addr, uint32_t len, bool first);
