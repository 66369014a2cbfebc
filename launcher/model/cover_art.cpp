// Cover downloads. The URL and the output path reach curl as single
// arguments of an argument vector, never through a shell, and the URL is
// limited to letters, digits and "-./_" besides its scheme, so nothing the
// host's template holds can become a curl option. curl's own time limit is
// 20 seconds, ours 30; --max-filesize stops a download at the picture limit.
#include "launcher/model/cover_art.h"

#include "platform/process.h"
#include "platform/regular_file.h"

#include <sys/stat.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr const char* kScheme = "https://";
constexpr size_t kSchemeLen = 8;
constexpr const char* kPlaceholder = "{serial}";
constexpr size_t kPlaceholderLen = 8;
constexpr size_t kUrlMax = 448;
constexpr size_t kOutPathMax = 1039;
constexpr size_t kMinPicture = 1024;
constexpr size_t kMaxPicture = 8u * 1024u * 1024u;
constexpr int kMinSide = 64, kMaxSide = 4096;
constexpr int kMaxSerials = 4;
constexpr const char* kCurl = "/usr/bin/curl";

std::string g_test_tool;
std::vector<std::string> g_test_args;

bool url_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '/' || c == '_';
}

bool is_ascii_alpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool regular_file(const char* path) {
    struct stat st;
    return ::stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

uint32_t be(const uint8_t* p, int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = v << 8 | p[i];
    return v;
}

bool sides_ok(uint32_t w, uint32_t h) { return w >= kMinSide && w <= kMaxSide && h >= kMinSide && h <= kMaxSide; }

bool png_size(const uint8_t* d, size_t n, uint32_t* w, uint32_t* h) {
    static const uint8_t kSig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (n < 24 || std::memcmp(d, kSig, 8) != 0 || be(d + 8, 4) != 13 || std::memcmp(d + 12, "IHDR", 4) != 0) {
        return false;
    }
    *w = be(d + 16, 4);
    *h = be(d + 20, 4);
    return true;
}

// Walks the JPEG markers to the first frame header.
bool jpeg_size(const uint8_t* d, size_t n, uint32_t* w, uint32_t* h) {
    if (n < 2 || d[0] != 0xFF || d[1] != 0xD8) return false;
    size_t pos = 2;
    for (int step = 0; step < 4096; ++step) {
        if (pos + 1 >= n || d[pos] != 0xFF) return false;
        const uint8_t m = d[pos + 1];
        if (m == 0xFF) {  // fill byte
            pos += 1;
            continue;
        }
        if (m == 0x01 || (m >= 0xD0 && m <= 0xD7)) {
            pos += 2;
            continue;
        }
        if (m == 0xD8 || m == 0xD9 || m == 0xDA) return false;
        if (pos + 4 > n) return false;
        const uint32_t length = be(d + pos + 2, 2);
        if (length < 2 || length > n - pos - 2) return false;
        if (m >= 0xC0 && m <= 0xC2) {
            if (length < 8) return false;
            const uint8_t* seg = d + pos + 4;
            const uint32_t comps = seg[5];
            if (comps < 1 || comps > 4 || length != 8 + 3 * comps) return false;
            *h = be(seg + 1, 2);
            *w = be(seg + 3, 2);
            return true;
        }
        if ((m >= 0xC3 && m <= 0xCF) && m != 0xC4 && m != 0xC8 && m != 0xCC) return false;
        pos += 2 + length;
    }
    return false;
}

// The job record: the worker reads its inputs without the lock (a new start
// is refused while one runs); the outcome is read and written under it.
struct CoverJob {
    std::string url_template;
    char serials[kMaxSerials][COVER_SERIAL_BYTES] = {};
    int serial_count = 0;
    std::string destination;
    LauncherCoverFetchFn fetch = nullptr;
    void* user = nullptr;
    char saved[COVER_SERIAL_BYTES] = {};
    int result = 0;
    int phase = 0;  // 0 idle, 1 running, 2 finished
    int finished = 0;
};

std::mutex& cover_lock() {
    static std::mutex m;
    return m;
}
CoverJob g_job;

void cover_thread_main() {
    const char* list[kMaxSerials];
    for (int i = 0; i < g_job.serial_count; ++i) list[i] = g_job.serials[i];
    char saved[COVER_SERIAL_BYTES] = {};
    const int result = launcher_cover_fetch_sync(g_job.url_template.c_str(), list, g_job.serial_count,
                                                 g_job.destination.c_str(), g_job.fetch, g_job.user, saved);
    std::lock_guard<std::mutex> hold(cover_lock());
    g_job.result = result;
    std::memcpy(g_job.saved, saved, sizeof saved);
    g_job.phase = 2;
    g_job.finished = 1;
}

bool destination_ok(const char* d) { return d && d[0] && std::strlen(d) <= COVER_DESTINATION_MAX; }

}  // namespace

extern "C" {

int launcher_cover_template_ok(const char* t) {
    if (!t || std::strncmp(t, kScheme, kSchemeLen) != 0) return 0;
    const size_t n = std::strlen(t);
    if (n >= COVER_TEMPLATE_MAX || n <= kSchemeLen) return 0;
    if (!std::isalnum(static_cast<unsigned char>(t[kSchemeLen]))) return 0;
    bool placeholder = false;
    for (size_t i = kSchemeLen; i < n;) {
        if (std::strncmp(t + i, kPlaceholder, kPlaceholderLen) == 0) {
            placeholder = true;
            i += kPlaceholderLen;
        } else if (url_char(t[i])) {
            ++i;
        } else {
            return 0;
        }
    }
    return placeholder ? 1 : 0;
}

int launcher_cover_fetch_offered(const char* t, int suppress) {
    return suppress == 0 && launcher_cover_template_ok(t) ? 1 : 0;
}

int launcher_cover_serial(const char* raw, char out[COVER_SERIAL_BYTES]) {
    if (!raw || !out) return 0;
    char s[11];
    size_t i = 0;
    for (int k = 0; k < 4; ++k, ++i) {
        if (!is_ascii_alpha(raw[i])) return 0;
        s[k] = static_cast<char>(std::toupper(static_cast<unsigned char>(raw[i])));
    }
    s[4] = '-';
    if (raw[i] == '-' || raw[i] == '_') ++i;
    for (int k = 0; k < 5; ++k) {
        if (k == 3 && raw[i] == '.') ++i;
        if (!is_digit(raw[i])) return 0;
        s[5 + k] = raw[i++];
    }
    if (raw[i] != '\0') return 0;
    s[10] = '\0';
    std::memcpy(out, s, sizeof s);
    return 1;
}

int launcher_cover_url(const char* t, const char* raw_serial, char* out, size_t out_size) {
    if (!out || out_size == 0) return 0;
    out[0] = '\0';
    char serial[COVER_SERIAL_BYTES];
    if (!launcher_cover_template_ok(t) || !launcher_cover_serial(raw_serial, serial)) return 0;
    std::string url;
    for (const char* p = t; *p;) {
        if (std::strncmp(p, kPlaceholder, kPlaceholderLen) == 0) {
            url += serial;
            p += kPlaceholderLen;
        } else {
            url += *p++;
        }
    }
    if (url.size() + 1 > out_size) return 0;
    std::memcpy(out, url.c_str(), url.size() + 1);
    return 1;
}

int launcher_cover_tool_available(void) {
    return regular_file(g_test_tool.empty() ? kCurl : g_test_tool.c_str()) ? 1 : 0;
}

int launcher_cover_fetch_curl(void*, const char* url, const char* out_path) {
    const std::string tool = g_test_tool.empty() ? kCurl : g_test_tool;
    if (!regular_file(tool.c_str())) return COVER_FETCH_NO_TOOL;
    if (!url || std::strncmp(url, kScheme, kSchemeLen) != 0) return COVER_FETCH_FAILED;
    const size_t n = std::strlen(url);
    if (n <= kSchemeLen || n >= kUrlMax) return COVER_FETCH_FAILED;
    for (size_t i = kSchemeLen; i < n; ++i) {
        if (!url_char(url[i])) return COVER_FETCH_FAILED;
    }
    if (!out_path || !out_path[0] || std::strlen(out_path) > kOutPathMax) return COVER_FETCH_FAILED;
    std::remove(out_path);

    std::vector<std::string> argv = {tool,      "-s",   "-S",      "-L",         "--max-time", "20",
                                     "--proto", "=https", "--proto-redir", "=https", "--max-filesize", "8M",
                                     "-o",      out_path, "-w",    "%{http_code}"};
    argv.insert(argv.end(), g_test_args.begin(), g_test_args.end());
    argv.push_back(url);
    Tamarind::platform::ProcessOptions options;
    options.stdout_to = Tamarind::platform::ProcessOutput::capture;
    options.stderr_to = Tamarind::platform::ProcessOutput::discard;
    options.timeout = std::chrono::seconds(30);
    options.output_limit = 8;
    const Tamarind::platform::ProcessResult run = Tamarind::platform::run_process(argv, options);
    const bool ran = run.succeeded();

    // curl writes the HTTP code on its standard output: three digits.
    const std::string& code_text = run.out;
    if (code_text.size() < 3 || (code_text.size() >= 4 && is_digit(code_text[3]))) {
        std::remove(out_path);
        return COVER_FETCH_FAILED;
    }
    int code = 0;
    if (is_digit(code_text[0]) && is_digit(code_text[1]) && is_digit(code_text[2])) {
        code = (code_text[0] - '0') * 100 + (code_text[1] - '0') * 10 + (code_text[2] - '0');
    }
    if (ran && code == 200) return COVER_FETCH_OK;
    std::remove(out_path);
    return ran && code == 404 ? COVER_FETCH_NOT_FOUND : COVER_FETCH_FAILED;
}

int launcher_cover_check_bytes(const uint8_t* data, size_t size, int* width, int* height) {
    if (width) *width = 0;
    if (height) *height = 0;
    if (!data || size < kMinPicture || size > kMaxPicture) return 0;
    uint32_t w = 0, h = 0;
    if (!png_size(data, size, &w, &h) && !jpeg_size(data, size, &w, &h)) return 0;
    if (!sides_ok(w, h)) return 0;
    if (width) *width = static_cast<int>(w);
    if (height) *height = static_cast<int>(h);
    return 1;
}

int launcher_cover_check_file(const char* path, int* width, int* height) {
    if (width) *width = 0;
    if (height) *height = 0;
    if (!path) return 0;
    std::string bytes;
    if (!Tamarind::platform::read_regular_file(path, bytes, nullptr, kMaxPicture)) return 0;
    return launcher_cover_check_bytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), width, height);
}

int launcher_cover_fetch_sync(const char* t, const char* const* serials, int count, const char* destination,
                              LauncherCoverFetchFn fetch, void* user, char saved_serial[COVER_SERIAL_BYTES]) {
    if (saved_serial) saved_serial[0] = '\0';
    if (!destination_ok(destination)) return COVER_STATE_NOT_SAVED;
    if (!launcher_cover_template_ok(t)) return COVER_STATE_NO_SOURCE;
    if (!fetch) fetch = launcher_cover_fetch_curl;
    const std::string part = std::string(destination) + ".part";
    if (!serials || count < 1) return COVER_STATE_NO_SERIAL;
    std::vector<std::string> tried;
    bool attempted = false, non_picture = false, network = false, no_tool = false;
    for (int i = 0; i < count && !no_tool; ++i) {
        char serial[COVER_SERIAL_BYTES];
        if (!serials[i] || !serials[i][0] || !launcher_cover_serial(serials[i], serial)) continue;
        bool seen = false;
        for (const std::string& s : tried) seen = seen || s == serial;
        if (seen) continue;
        tried.push_back(serial);
        char url[kUrlMax];
        if (!launcher_cover_url(t, serial, url, sizeof url)) continue;
        std::remove(part.c_str());
        attempted = true;
        switch (fetch(user, url, part.c_str())) {
        case COVER_FETCH_OK:
            if (!launcher_cover_check_file(part.c_str(), nullptr, nullptr)) {
                non_picture = true;
                std::remove(part.c_str());
                break;
            }
            if (std::rename(part.c_str(), destination) != 0) {
                std::remove(destination);
                if (std::rename(part.c_str(), destination) != 0) {
                    std::remove(part.c_str());
                    return COVER_STATE_NOT_SAVED;
                }
            }
            if (saved_serial) std::memcpy(saved_serial, serial, COVER_SERIAL_BYTES);
            return COVER_STATE_SAVED;
        case COVER_FETCH_NO_TOOL:
            no_tool = true;
            break;
        case COVER_FETCH_NOT_FOUND:
            break;
        default:
            network = true;
            break;
        }
    }
    std::remove(part.c_str());
    if (!attempted) return COVER_STATE_NO_SERIAL;
    if (non_picture) return COVER_STATE_NOT_PICTURE;
    if (network) return COVER_STATE_NETWORK;
    if (no_tool) return COVER_STATE_NO_TOOL;
    return COVER_STATE_NO_COVER;
}

int launcher_cover_job_start(const char* t, const char* const* serials, int count, const char* destination,
                             LauncherCoverFetchFn fetch, void* user) {
    if (!destination_ok(destination)) return 0;
    {
        std::lock_guard<std::mutex> hold(cover_lock());
        if (g_job.phase == 1) return 0;
        g_job.serial_count = 0;
        for (int i = 0; serials && i < count && g_job.serial_count < kMaxSerials; ++i) {
            char serial[COVER_SERIAL_BYTES];
            if (!serials[i] || !launcher_cover_serial(serials[i], serial)) continue;
            bool seen = false;
            for (int k = 0; k < g_job.serial_count; ++k) seen = seen || std::strcmp(g_job.serials[k], serial) == 0;
            if (!seen) std::memcpy(g_job.serials[g_job.serial_count++], serial, sizeof serial);
        }
        g_job.url_template = t && std::strlen(t) < COVER_TEMPLATE_MAX ? t : "";
        g_job.destination = destination;
        g_job.fetch = fetch ? fetch : launcher_cover_fetch_curl;
        g_job.user = user;
        g_job.saved[0] = '\0';
        g_job.finished = 0;
        g_job.result = COVER_STATE_NETWORK;
        g_job.phase = 1;
    }
    try {
        std::thread(cover_thread_main).detach();
    } catch (...) {
        std::lock_guard<std::mutex> hold(cover_lock());
        g_job.phase = 0;
        return 0;
    }
    return 1;
}

int launcher_cover_job_poll(char serial_out[COVER_SERIAL_BYTES]) {
    std::lock_guard<std::mutex> hold(cover_lock());
    if (g_job.phase != 2) return g_job.phase;
    if (serial_out) std::memcpy(serial_out, g_job.saved, COVER_SERIAL_BYTES);
    return g_job.result;
}

int launcher_cover_job_take_finished(void) {
    std::lock_guard<std::mutex> hold(cover_lock());
    const int f = g_job.finished;
    g_job.finished = 0;
    return f;
}

const char* launcher_cover_state_text(int code) {
    switch (code) {
    case COVER_STATE_FETCHING: return "Fetching the cover...";
    case COVER_STATE_SAVED: return "Cover saved.";
    case COVER_STATE_NO_COVER: return "No cover for this disc at the source.";
    case COVER_STATE_NETWORK: return "The cover could not be fetched (no network?).";
    case COVER_STATE_NOT_PICTURE: return "The file that came back is not a picture.";
    case COVER_STATE_NO_SERIAL: return "This disc has no serial to look up.";
    case COVER_STATE_NO_TOOL: return "This system has no curl to fetch the cover with.";
    case COVER_STATE_NOT_SAVED: return "The cover could not be saved in the game folder.";
    case COVER_STATE_NO_SOURCE: return "This game does not name a place to fetch covers from.";
    default: return "";
    }
}

void launcher_cover_set_tool_for_test(const char* tool, const char* const* extra_args, int extra_count) {
    g_test_tool = tool ? tool : "";
    g_test_args.clear();
    for (int i = 0; extra_args && i < extra_count; ++i) g_test_args.push_back(extra_args[i] ? extra_args[i] : "");
}

}  // extern "C"
