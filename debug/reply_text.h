// Building one reply line in pieces with printf formatting (C locale).
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>

class ReplyText {
public:
    explicit ReplyText(uint32_t id);
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ReplyText&
    add(const char* format, ...);
    // A separating comma before every list item but the first.
    ReplyText& item(bool& first);
    size_t size() const { return text_.size(); }
    const std::string& text() const { return text_; }
    // Makes room for a reply of `bytes`; false when memory runs out. From
    // then on any growth that fails turns the reply into the error `oom_error`
    // (the command's own text for running out of memory).
    bool reserve(size_t bytes, const char* oom_error);
    // Memory ran out while the text was built.
    bool failed() const { return failed_; }
    // Sends the text as one reply line, or the out-of-memory error.
    void send() const;
    // Sends the text so far as one line of a reply of several lines and
    // starts the next line empty.
    ReplyText& line();

private:
    std::string text_;
    uint32_t id_ = 0;
    const char* oom_error_ = "oom";
    bool failed_ = false;
};

// The value of an optional integer key, or def; values below lo become lo and
// above hi become hi.
int request_int_clamped(const char* line, const char* key, int def, int lo, int hi);

// Appends printf-formatted text (C locale) to a caller's buffer that may be
// null or too small, counting the length of the whole text (the snprintf
// contract over many pieces).
struct CountedText {
    char* buf;
    int size;
    int len = 0;
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    void
    add(const char* format, ...);
    int remaining() const { return size - len; }
};
