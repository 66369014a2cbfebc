#include "debug/safe_text.h"

#include "psx_memory.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

bool write_all(int fd, const char* data, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t w = write(fd, data + done, size - done);
        if (w <= 0) return false;
        done += static_cast<size_t>(w);
    }
    return true;
}

}  // namespace

bool SafeText::drain() {
    if (write_failed_ || !write_all(fd_, buf_, len_)) {
        write_failed_ = true;
        ok_ = false;
        return false;
    }
    len_ = 0;
    buf_[0] = '\0';
    return true;
}

bool SafeText::finish() {
    if (fd_ < 0) return ok_;
    return drain() && ok_;
}

void SafeText::put(const char* p, size_t n) {
    if (!ok_) return;
    if (len_ + n + 1 > cap_) {
        if (fd_ < 0 || !drain()) {
            ok_ = false;
            return;
        }
        if (n + 1 > cap_) {
            if (!write_all(fd_, p, n)) write_failed_ = true, ok_ = false;
            return;
        }
    }
    std::memcpy(buf_ + len_, p, n);
    len_ += n;
    buf_[len_] = '\0';
}

SafeText& SafeText::s(const char* text) {
    if (text) put(text, std::strlen(text));
    return *this;
}

SafeText& SafeText::c(char ch) {
    put(&ch, 1);
    return *this;
}

SafeText& SafeText::u(uint64_t value) {
    char tmp[24];
    int n = 0;
    do {
        tmp[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value);
    char out[24];
    for (int k = 0; k < n; ++k) out[k] = tmp[n - 1 - k];
    put(out, static_cast<size_t>(n));
    return *this;
}

SafeText& SafeText::i(int64_t value) {
    if (value < 0) {
        c('-');
        return u(static_cast<uint64_t>(-(value + 1)) + 1);
    }
    return u(static_cast<uint64_t>(value));
}

SafeText& SafeText::x(uint64_t value, int min_digits, bool upper) {
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char tmp[16];
    int n = 0;
    do {
        tmp[n++] = digits[value & 15];
        value >>= 4;
    } while (value);
    while (n < min_digits && n < 16) tmp[n++] = '0';
    char out[16];
    for (int k = 0; k < n; ++k) out[k] = tmp[n - 1 - k];
    put(out, static_cast<size_t>(n));
    return *this;
}

SafeText& SafeText::q_hex8(uint32_t value) { return s("\"0x").x(value, 8).c('"'); }

SafeText& SafeText::esc(const char* text, size_t max_out, bool controls_to_space) {
    if (!text) return *this;
    size_t written = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        char item[2];
        size_t n = 0;
        if (*p == '"' || *p == '\\') {
            item[0] = '\\';
            item[1] = static_cast<char>(*p);
            n = 2;
        } else if (*p < 0x20) {
            if (!controls_to_space) continue;
            item[0] = ' ';
            n = 1;
        } else {
            item[0] = static_cast<char>(*p);
            n = 1;
        }
        if (written + n > max_out) break;
        put(item, n);
        written += n;
    }
    return *this;
}

SafeText& SafeText::hex_bytes(const uint8_t* bytes, size_t count) {
    static const char kDigits[] = "0123456789abcdef";
    for (size_t k = 0; k < count; ++k) {
        const char pair[2] = {kDigits[bytes[k] >> 4], kDigits[bytes[k] & 15]};
        put(pair, 2);
    }
    return *this;
}

SafeText& SafeText::piece(const SafeText& other) {
    if (other.ok() && ok_ && (fd_ >= 0 || len_ + other.size() + 1 <= cap_)) {
        put(other.data(), other.size());
    }
    return *this;
}

bool safe_write_file_replacing(const char* name, const char* data, size_t size) {
    // A temporary name of this process's own ("<name>.tmp.<pid>.<n>", the
    // form every atomic write uses), created new: a name something else
    // holds already (a pipe, a link, a file left behind) is never opened, so
    // the write neither waits for a reader nor lands in another file.
    static std::atomic<uint32_t> s_serial{0};
    char tmp[512];
    for (int attempt = 0; attempt < 32; ++attempt) {
        SafeText t(tmp, sizeof tmp);
        t.s(name).s(".tmp.").u(static_cast<uint64_t>(getpid())).c('.').u(s_serial.fetch_add(1));
        if (!t.ok()) return false;
        const int fd = open(tmp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return false;
        }
        bool ok = write_all(fd, data, size);
        if (close(fd) != 0) ok = false;
        if (ok && rename(tmp, name) == 0) return true;
        unlink(tmp);
        return false;
    }
    return false;
}

uint32_t safe_peek_guest(uint32_t addr, uint8_t* out, uint32_t len) {
    const uint32_t phys = addr & 0x1FFFFFFFu;
    if (phys >= 0x1F800000u && phys < 0x1F800000u + PSX_SCRATCHPAD_SIZE) {
        if (!g_psx_scratchpad) return 0;
        const uint32_t off = phys - 0x1F800000u;
        const uint32_t n = len < PSX_SCRATCHPAD_SIZE - off ? len : PSX_SCRATCHPAD_SIZE - off;
        std::memcpy(out, g_psx_scratchpad + off, n);
        return n;
    }
    if (addr & 0x1F800000u) return 0;
    if (!g_psx_ram || g_psx_ram_size == 0) return 0;
    const uint32_t off = addr & 0x7FFFFFu & g_psx_ram_mask;
    if (off >= g_psx_ram_size) return 0;
    const uint32_t n = len < g_psx_ram_size - off ? len : g_psx_ram_size - off;
    std::memcpy(out, g_psx_ram + off, n);
    return n;
}

void safe_peek_entry(SafeText& t, const char* name, uint32_t addr, uint32_t len, bool first) {
    static uint8_t bytes[PSX_SCRATCHPAD_SIZE];
    const uint32_t n = safe_peek_guest(addr, bytes, len > sizeof bytes ? sizeof bytes : len);
    if (!first) t.c(',');
    t.c('"').s(name).s("\":{\"addr\":").q_hex8(addr).s(",\"len\":").u(n).s(",\"hex\":\"").hex_bytes(bytes, n).s("\"}");
}
