// Overlay capture: capture files and their commit (history folder, latest
// file, durable addendum), the DMA hooks that keep code the game is about to
// overwrite, and the writer thread that commits those frozen copies.
#include "codegen/overlay_capture.h"

#include "codegen/codegen_services.h"
#include "codegen/overlay_compile.h"
#include "platform/atomic_file.h"
#include "platform/regular_file.h"
#include "platform/thread_traits.h"
#include "psx_memory.h"
#include "runtime/core/diag_hooks.h"
#include "runtime/disc/digest.h"
#include "runtime/dma/dma.h"
#include "runtime/dynamic/overlay_loader.h"
#include "runtime/interp/dirty_dispatch.h"
#include "runtime/interp/fntrace.h"
#include "runtime/interp/interp.h"
#include "runtime/validity/dirty_ram.h"

#include <atomic>
#include <cctype>
#include <cstdarg>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr size_t kPathMax = 768;
constexpr uint32_t kBitmapBytes = 0x800000u / 32u;  // one bit per word of the 8 MiB window
constexpr uint32_t kLoadTableMax = 4096;
constexpr uint32_t kPreserveCap = 64;

// ---- commit state ----
// The locks, the condition and the writer thread are never destroyed: a
// process that exits without teardown (the writer still waiting for work)
// must neither abort on a joinable thread nor hang destroying a condition
// that thread waits on.
std::mutex& s_commit_mutex = *new std::mutex;
std::string s_capture_path = "overlay_captures.json";
uint64_t s_latest_commit_seq = 0;
std::atomic<int> s_latest_autocap_only{0};
std::string s_commit_failure;
std::atomic<uint64_t> s_snapshot_seq{0};

// ---- durable history ----
std::mutex& s_history_mutex = *new std::mutex;
bool s_history_enabled = false;
std::string s_history_persist_dir;
std::string s_history_addendum;
std::string s_history_game_id;
std::string s_history_session;
uint32_t s_history_sequence = 0;
uint64_t s_history_last_sig = 0;
bool s_history_written = false;

// ---- hooks ----
uint32_t s_enabled = 0;
uint32_t s_active = 0;
struct CaptureLoadRecord {
    uint32_t address;
    uint32_t length;
    uint8_t* bytes;
};
CaptureLoadRecord s_entries[kLoadTableMax];
uint32_t s_count = 0;

// ---- preserve queue ----
struct PreserveNode {
    CaptureSnapshot snap;
    PreserveNode* next;
    uint32_t attempts;
};
std::mutex& s_preserve_mutex = *new std::mutex;
std::condition_variable& s_preserve_cond = *new std::condition_variable;
std::thread& s_preserve_thread = *new std::thread;
PreserveNode* s_preserve_head = nullptr;
PreserveNode* s_preserve_tail = nullptr;
uint32_t s_preserve_held = 0, s_preserve_held_peak = 0, s_preserve_enqueued = 0;
bool s_preserve_stop = false;
bool s_preserve_hold = false;  // tests: the writer leaves the queue alone
bool s_preserve_refuse = false;  // tests: the writer cannot be started
uint32_t s_preserve_sync_commits = 0, s_preserve_lost = 0, s_preserve_write_failures = 0, s_preserve_abandoned = 0;

const CaptureAutocapHandoff* s_autocap_handoff = nullptr;

bool test_bit(const uint8_t* bits, uint32_t word_index) { return (bits[word_index >> 3] >> (word_index & 7)) & 1u; }

bool file_exists(const std::string& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0;
}

// A capture folder's file opened for reading only when it is a regular
// file: a named pipe put at a history or journal name would otherwise hold
// the committing thread in its open for good. *missing: nothing is there.
std::FILE* open_store_file(const std::string& p, bool* missing = nullptr) {
    struct stat st;
    const bool there = ::stat(p.c_str(), &st) == 0;
    if (missing) *missing = !there && errno == ENOENT;
    if (!there || !S_ISREG(st.st_mode)) return nullptr;
    return Tamarind::platform::open_regular_stream(p, nullptr);
}

// Forces a written stream to disk; false when any step failed.
bool flush_and_sync(FILE* f) { return std::fflush(f) == 0 && ::fsync(fileno(f)) == 0; }

std::string dir_of(const std::string& p);

std::mutex& s_synced_mutex = *new std::mutex;
// Kept only for tests (from their reset on), so a long run holds none.
bool s_record_synced = false;
std::vector<std::string>& s_synced_folders = *new std::vector<std::string>;

// A rename is durable only once the folder that holds the name is on disk:
// until then a power cut may bring back the old entry (or none). Like the
// moved file's content, a folder that cannot be forced is not a failure of
// the move itself.
void sync_folder_of(const std::string& moved) {
    Tamarind::platform::sync_folder_of(moved);
    std::lock_guard<std::mutex> lock(s_synced_mutex);
    if (s_record_synced) s_synced_folders.push_back(dir_of(moved));
}

void note_failure(const char* step, int err) {
    char buf[200];
    std::snprintf(buf, sizeof buf, "%s: errno %d (%s)", step, err, std::strerror(err));
    s_commit_failure = buf;
}

std::string fmt_str(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string fmt_str(const char* format, ...) {
    char buf[2048];
    va_list ap;
    va_start(ap, format);
    const int n = std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    if (n < 0) return std::string();
    if (static_cast<size_t>(n) < sizeof buf) return std::string(buf, static_cast<size_t>(n));
    std::string big(static_cast<size_t>(n) + 1, '\0');
    va_start(ap, format);
    std::vsnprintf(big.data(), big.size(), format, ap);
    va_end(ap);
    big.resize(static_cast<size_t>(n));
    return big;
}

const char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

void put_b64(FILE* f, const uint8_t* p, uint32_t n) {
    char out[4];
    uint32_t i = 0;
    for (; i + 3 <= n; i += 3) {
        const uint32_t v = (uint32_t(p[i]) << 16) | (uint32_t(p[i + 1]) << 8) | p[i + 2];
        out[0] = kB64[v >> 18];
        out[1] = kB64[(v >> 12) & 63];
        out[2] = kB64[(v >> 6) & 63];
        out[3] = kB64[v & 63];
        std::fwrite(out, 1, 4, f);
    }
    if (n - i == 1) {
        const uint32_t v = uint32_t(p[i]) << 16;
        out[0] = kB64[v >> 18];
        out[1] = kB64[(v >> 12) & 63];
        out[2] = out[3] = '=';
        std::fwrite(out, 1, 4, f);
    } else if (n - i == 2) {
        const uint32_t v = (uint32_t(p[i]) << 16) | (uint32_t(p[i + 1]) << 8);
        out[0] = kB64[v >> 18];
        out[1] = kB64[(v >> 12) & 63];
        out[2] = kB64[(v >> 6) & 63];
        out[3] = '=';
        std::fwrite(out, 1, 4, f);
    }
}

// One PC list of a window: words whose bit is set in bits (and in plane,
// when given), each as offset | tag.
void put_pcs(FILE* f, uint32_t start, uint32_t end, const uint8_t* bits, const uint8_t* plane, uint32_t tag) {
    std::fputc('[', f);
    bool first = true;
    for (uint32_t off = start; off < end; off += 4) {
        const uint32_t w = off >> 2;
        if (!test_bit(bits, w) || (plane && !test_bit(plane, w))) continue;
        std::fprintf(f, first ? "\"0x%08X\"" : ", \"0x%08X\"", off | tag);
        first = false;
    }
    std::fputc(']', f);
}

// The folder of p, whole: a folder cut short is another folder.
std::string dir_of(const std::string& p) {
    const size_t cut = p.find_last_of("/\\");
    if (cut == std::string::npos || p.empty()) return ".";
    return p.substr(0, cut);
}

std::string json_escape_path(const std::string& s) {
    std::string out;
    for (const unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04X", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// The capture with whitespace outside strings dropped; false when the file
// ends inside a string or cannot be read.
bool compact_capture(const std::string& path, std::string& out) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    bool in_string = false, ok = true;
    int c;
    while ((c = std::fgetc(f)) != EOF) {
        if (!in_string) {
            if (std::isspace(c)) continue;
            if (c == '"') in_string = true;
            out += static_cast<char>(c);
            continue;
        }
        out += static_cast<char>(c);
        if (c == '\\') {
            const int next = std::fgetc(f);
            if (next == EOF) {
                ok = false;
                break;
            }
            out += static_cast<char>(next);
        } else if (c == '"') {
            in_string = false;
        }
    }
    if (std::ferror(f) || in_string) ok = false;
    std::fclose(f);
    return ok;
}

bool append_addendum_line(const std::string& line) {
    const std::string& path = s_history_addendum;
    bool need_newline = false;
    bool missing = false;
    if (FILE* r = open_store_file(path, &missing)) {
        if (std::fseek(r, -1, SEEK_END) == 0) need_newline = std::fgetc(r) != '\n';
        std::fclose(r);
    } else if (!missing) {
        std::printf("tamarind: failed to append overlay capture history %s\n", path.c_str());
        return false;
    }
    FILE* f = std::fopen(path.c_str(), "ab");
    bool ok = f != nullptr;
    if (ok && need_newline) ok = std::fputc('\n', f) != EOF;
    if (ok) ok = std::fwrite(line.data(), 1, line.size(), f) == line.size();
    if (ok) ok = flush_and_sync(f);
    if (f && std::fclose(f) != 0) ok = false;
    if (!ok) std::printf("tamarind: failed to append overlay capture history %s\n", path.c_str());
    return ok;
}

std::string addendum_head(int schema, const char* reason, uint64_t sig) {
    return fmt_str("{\"schema\": \"tamarind overlay capture addendum v%d\", \"game\": \"%s\", \"session\": \"%s\", "
                   "\"sequence\": %u, \"reason\": \"%s\", \"fnv64\": \"%016llX\"",
                   schema, s_history_game_id.c_str(), s_history_session.c_str(), s_history_sequence, reason,
                   static_cast<unsigned long long>(sig));
}

// Durable history of one committed capture (history file in place).
void journal_commit(const std::string& history, const char* reason, uint64_t sig) {
    std::lock_guard<std::mutex> lock(s_history_mutex);
    if (!s_history_enabled) return;
    if (s_history_written && sig == s_history_last_sig) return;
    ++s_history_sequence;
    if (!s_history_persist_dir.empty()) {
        const std::string snap = fmt_str("%s/%s_%s_%04u_%016llX.json", s_history_persist_dir.c_str(),
                                         s_history_game_id.c_str(), s_history_session.c_str(), s_history_sequence,
                                         static_cast<unsigned long long>(sig));
        if (copy_file_atomic(history.c_str(), snap.c_str())) {
            if (append_addendum_line(addendum_head(2, reason, sig) + ", \"snapshot\": \"" + json_escape_path(snap) +
                                     "\"}\n")) {
                s_history_last_sig = sig;
                s_history_written = true;
            }
            return;
        }
        std::printf("tamarind: failed to persist overlay capture snapshot %s\n", snap.c_str());
        // A fallback line leaves the journal state alone so that the next
        // commit of the same capture tries the snapshot again.
        std::string body;
        if (compact_capture(history, body)) {
            append_addendum_line(addendum_head(1, reason, sig) + ", \"captures\": " + body + "}\n");
        } else {
            std::printf("tamarind: failed to append overlay capture history %s\n", s_history_addendum.c_str());
        }
        return;
    }
    std::string body;
    if (!compact_capture(history, body)) {
        std::printf("tamarind: failed to append overlay capture history %s\n", s_history_addendum.c_str());
        return;
    }
    if (append_addendum_line(addendum_head(1, reason, sig) + ", \"captures\": " + body + "}\n")) {
        s_history_last_sig = sig;
        s_history_written = true;
    }
}

// ---- preserve writer ----

void free_snapshot_buffers(CaptureSnapshot& s) {
    std::free(s.ram);
    std::free(s.dispatch);
    std::free(s.segments);
    std::free(s.exec);
    std::free(s.pages);
    s.ram = s.dispatch = s.segments = s.exec = nullptr;
    s.pages = nullptr;
}

uint64_t commit_snapshot(const CaptureSnapshot& s, const char* reason) {
    return write_and_commit_snapshot(s.page_words, s.pages, s.dispatch, s.segments, s.exec, s.ram, reason, s.seq);
}

void preserve_writer_main() {
    // Preserving is a background duty: the emulation thread keeps its frames.
    Tamarind::platform::name_this_thread("overlay-preserve-write");
    Tamarind::platform::lower_this_thread(CAPTURE_WRITER_NICE);
    uint32_t streak = 0;
    std::unique_lock<std::mutex> lock(s_preserve_mutex);
    for (;;) {
        s_preserve_cond.wait(lock, [] { return (s_preserve_head != nullptr && !s_preserve_hold) || s_preserve_stop; });
        if (!s_preserve_head) break;  // stopped with the queue drained
        PreserveNode* node = s_preserve_head;
        s_preserve_head = node->next;
        if (!s_preserve_head) s_preserve_tail = nullptr;
        node->next = nullptr;
        lock.unlock();
        const uint64_t sig = commit_snapshot(node->snap, "preserve-outgoing");
        lock.lock();
        if (sig != 0) {
            free_snapshot_buffers(node->snap);
            delete node;
            --s_preserve_held;
            streak = 0;
            continue;
        }
        ++node->attempts;
        ++streak;
        ++s_preserve_write_failures;
        if (!s_preserve_stop || (node->attempts <= 4 && streak <= 4)) {
            if (s_preserve_tail) s_preserve_tail->next = node;
            else s_preserve_head = node;
            s_preserve_tail = node;
            const uint32_t pause = node->attempts >= 4 ? 1000u : node->attempts * 100u;
            lock.unlock();
            std::this_thread::sleep_for(std::chrono::milliseconds(pause));
            lock.lock();
            continue;
        }
        if (s_preserve_abandoned++ == 0) {
            std::fprintf(stderr, "tamarind: ERROR: outgoing overlay snapshot could not be retained after shutdown "
                                 "retries (further ones are counted, not printed)\n");
        }
        free_snapshot_buffers(node->snap);
        delete node;
        --s_preserve_held;
    }
}

uint32_t ram_page_count() { return g_psx_ram_size >> 12; }

// Whether any word of the pages covering [from, to) ran.
bool pages_executed(uint32_t first_page, uint32_t last_page) {
    const uint8_t* bytes = g_dirty_ram_exec_pc_bitmap + first_page * 128u;
    const size_t n = (last_page - first_page + 1u) * 128u;
    uint64_t any = 0;
    for (size_t i = 0; i + 8 <= n; i += 8) {
        uint64_t v;
        std::memcpy(&v, bytes + i, 8);
        any |= v;
    }
    return any != 0;
}

void install_path(const char* path) {
    s_capture_path = path;
}

void make_history_session() {
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &tm);
    s_history_session = fmt_str("%s-p%d", stamp, static_cast<int>(::getpid())).substr(0, 63);
}

}  // namespace

extern "C" {

uint64_t capture_sig_update(uint64_t state, const void* data, size_t size) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) {
        state ^= p[i];
        state *= 0x100000001B3ull;
    }
    return state;
}

void capture_executed_pages(uint32_t* out, uint32_t word_count, const uint8_t* exec_bits, uint32_t from, uint32_t to,
                            int widen) {
    std::memset(out, 0, word_count * sizeof(uint32_t));
    if (to > g_psx_ram_size) to = g_psx_ram_size;
    if (from >= to) return;
    uint32_t first = from >> 12, last = (to - 1u) >> 12;
    if (widen) {
        if (first > 0) --first;
        if (last + 1u < ram_page_count()) ++last;
    }
    for (uint32_t p = first; p <= last && p < word_count * 32u; ++p) {
        const uint8_t* b = exec_bits + p * 128u;
        bool any = false;
        for (int i = 0; i < 128 && !any; ++i) any = b[i] != 0;
        if (any) out[p >> 5] |= 1u << (p & 31);
    }
}

int write_json_window(FILE* f, uint32_t first_page, uint32_t end_page, int* first_flag, const uint32_t* pages,
                      const uint8_t* dispatch_bits, const uint8_t* segment_bits, const uint8_t* exec_bits,
                      const uint8_t* ram) {
    // The RAM copy holds only g_psx_ram_size bytes: no window reads past it.
    if (end_page > ram_page_count()) end_page = ram_page_count();
    uint32_t run_start = 0;
    bool open = false;
    for (uint32_t p = first_page; p <= end_page; ++p) {
        const bool set = p < end_page && ((pages[p >> 5] >> (p & 31)) & 1u);
        if (set && !open) {
            open = true;
            run_start = p;
        }
        if (set || !open) continue;
        open = false;
        const uint32_t start = run_start << 12, wend = p << 12;
        uint32_t size = wend - start, guard = 0;
        if (static_cast<uint64_t>(g_psx_ram_size) >= static_cast<uint64_t>(wend) + 4u) {
            size += 4;
            guard = 4;
        }
        bool evidence = false;
        for (uint32_t w = start >> 2; w < (wend >> 2) && !evidence; ++w) {
            evidence = test_bit(exec_bits, w) || test_bit(dispatch_bits, w);
        }
        if (!evidence) continue;
        std::fputs(*first_flag ? "" : ",\n", f);
        *first_flag = 0;
        std::fprintf(f, "  {\n    \"schema\": \"tamarind overlay capture v3\",\n");
        std::fprintf(f, "    \"load_addr\": \"0x%08X\",\n", (start & g_psx_ram_mask & 0x7FFFFFu) | 0x80000000u);
        std::fprintf(f, "    \"size\": %u,\n    \"guard_bytes\": %u,\n    \"bytes_b64\": \"", size, guard);
        put_b64(f, ram + start, size);
        std::fputs("\",\n    \"executed_pcs\": ", f);
        put_pcs(f, start, wend, exec_bits, nullptr, 0x80000000u);
        std::fputs(",\n    \"dispatch_entry_pcs\": ", f);
        put_pcs(f, start, wend, dispatch_bits, nullptr, 0x80000000u);
        std::fputs(",\n    \"dispatch_entry_segments\": {\"kuseg\": ", f);
        put_pcs(f, start, wend, dispatch_bits, segment_bits, 0);
        std::fputs(", \"kseg0\": ", f);
        put_pcs(f, start, wend, dispatch_bits, segment_bits + kBitmapBytes, 0x80000000u);
        std::fputs(", \"kseg1\": ", f);
        put_pcs(f, start, wend, dispatch_bits, segment_bits + 2u * kBitmapBytes, 0xA0000000u);
        std::fputs("},\n    \"function_entry_pcs\": [],\n    \"seeds\": ", f);
        put_pcs(f, start, wend, dispatch_bits, nullptr, 0x80000000u);
        std::fputs("\n  }", f);
    }
    return std::ferror(f) ? 0 : 1;
}

int write_json_snapshot(const char* path, uint32_t word_count, const uint32_t* pages, const uint8_t* dispatch_bits,
                        const uint8_t* segment_bits, const uint8_t* exec_bits, const uint8_t* ram) {
    FILE* f = std::fopen(path, "wb");
    if (!f) return 0;
    const uint32_t total = word_count * 32u;
    uint32_t floor_page = g_overlay_region_floor / 4096u;
    if (floor_page < 16) floor_page = 16;
    if (floor_page > total) floor_page = total;
    const uint32_t low = total < 16 ? total : 16;
    int first = 1;
    std::fputs("[\n", f);
    write_json_window(f, 0, low, &first, pages, dispatch_bits, segment_bits, exec_bits, ram);
    write_json_window(f, low, floor_page, &first, pages, dispatch_bits, segment_bits, exec_bits, ram);
    write_json_window(f, floor_page, total, &first, pages, dispatch_bits, segment_bits, exec_bits, ram);
    std::fputs("\n]\n", f);
    bool ok = !std::ferror(f) && flush_and_sync(f);
    if (std::fclose(f) != 0) ok = false;
    return ok ? 1 : 0;
}

uint64_t capture_file_sig(const char* path) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return 0;
    uint64_t state = CAPTURE_SIG_BASIS;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) state = capture_sig_update(state, buf, n);
    const bool bad = std::ferror(f) != 0;
    std::fclose(f);
    return bad ? 0 : state;
}

int capture_files_equal(const char* a, const char* b) {
    FILE* fa = open_store_file(a);
    FILE* fb = fa ? open_store_file(b) : nullptr;
    int same = fb != nullptr;
    // On the heap: 128 KiB of thread-local buffers would be static TLS in
    // every thread, and threads made with a 64 KiB stack (SDL's audio
    // thread) could no longer be created.
    std::vector<char> ba(same ? 65536 : 0), bb(same ? 65536 : 0);
    while (same) {
        const size_t na = std::fread(ba.data(), 1, ba.size(), fa), nb = std::fread(bb.data(), 1, bb.size(), fb);
        if (na != nb || std::memcmp(ba.data(), bb.data(), na) != 0 || std::ferror(fa) || std::ferror(fb)) same = 0;
        if (na == 0) break;
    }
    if (fa) std::fclose(fa);
    if (fb) std::fclose(fb);
    return same;
}

int copy_file_atomic(const char* src, const char* dst) {
    const std::string temp = fmt_str("%s.tmp-p%d", dst, static_cast<int>(::getpid()));
    FILE* in = std::fopen(src, "rb");
    FILE* out = in ? std::fopen(temp.c_str(), "wb") : nullptr;
    bool ok = out != nullptr;
    char buf[65536];
    while (ok) {
        const size_t n = std::fread(buf, 1, sizeof buf, in);
        if (n == 0) {
            ok = !std::ferror(in);
            break;
        }
        ok = std::fwrite(buf, 1, n, out) == n;
    }
    if (ok) ok = flush_and_sync(out);
    if (out && std::fclose(out) != 0) ok = false;
    if (in) std::fclose(in);
    if (ok) ok = std::rename(temp.c_str(), dst) == 0;
    if (ok) sync_folder_of(dst);
    if (!ok && out) std::remove(temp.c_str());
    return ok ? 1 : 0;
}

int capture_copy_file(const char* src, const char* dst) {
    FILE* in = std::fopen(src, "rb");
    if (!in) {
        note_failure("open the snapshot to copy it", errno);
        return 0;
    }
    FILE* out = std::fopen(dst, "wb");
    if (!out) {
        note_failure("create the history temp file", errno);
        std::fclose(in);
        return 0;
    }
    const char* failed = nullptr;
    int err = 0;
    char buf[65536];
    for (;;) {
        const size_t n = std::fread(buf, 1, sizeof buf, in);
        if (n == 0) {
            if (std::ferror(in)) failed = "read the snapshot to copy it", err = errno;
            break;
        }
        if (std::fwrite(buf, 1, n, out) != n) {
            failed = "write the history temp file", err = errno;
            break;
        }
    }
    if (!failed && !flush_and_sync(out)) failed = "flush the history temp file", err = errno;
    if (std::fclose(out) != 0 && !failed) failed = "close the history temp file", err = errno;
    std::fclose(in);
    if (failed) {
        note_failure(failed, err);
        std::remove(dst);
        return 0;
    }
    return 1;
}

uint64_t capture_commit_temp(const char* temp_path, const char* reason, uint64_t seq) {
    const uint64_t sig = capture_file_sig(temp_path);
    if (sig == 0) {
        std::remove(temp_path);
        return 0;
    }
    bool history_ok = true;
    std::string history;
    {
        std::lock_guard<std::mutex> lock(s_commit_mutex);
        const std::string dir = s_capture_path + ".d";
        ::mkdir(dir.c_str(), 0777);
        history = fmt_str("%s/%016llX.json", dir.c_str(), static_cast<unsigned long long>(sig));
        bool identical = false;
        for (uint32_t suffix = 1; file_exists(history); ++suffix) {
            if (capture_files_equal(history.c_str(), temp_path)) {
                identical = true;
                break;
            }
            history = fmt_str("%s/%016llX-%u.json", dir.c_str(), static_cast<unsigned long long>(sig), suffix);
        }
        if (!identical) {
            s_commit_failure.clear();
            const std::string htemp =
                fmt_str("%s.%lu.%llu.tmp", history.c_str(), static_cast<unsigned long>(::getpid()),
                        static_cast<unsigned long long>(seq));
            if (!capture_copy_file(temp_path, htemp.c_str())) {
                history_ok = false;
            } else if (std::rename(htemp.c_str(), history.c_str()) != 0) {
                note_failure("rename the history temp file into place", errno);
                history_ok = false;
            } else {
                sync_folder_of(history);
            }
            if (!history_ok) {
                std::remove(htemp.c_str());
                std::fprintf(stderr, "tamarind: ERROR: additive capture history write failed: %s [%s]\n",
                             history.c_str(), s_commit_failure.c_str());
            }
        }
        const bool is_preserve = reason && std::strncmp(reason, "preserve", 8) == 0;
        if (seq < s_latest_commit_seq || (s_latest_autocap_only.load() && is_preserve)) {
            std::remove(temp_path);
        } else if (std::rename(temp_path, s_capture_path.c_str()) == 0) {
            sync_folder_of(s_capture_path);
            s_latest_commit_seq = seq;
        } else {
            note_failure("replace the latest file", errno);
            std::remove(temp_path);
            std::fprintf(stderr, "tamarind: ERROR: latest capture write failed: %s [%s]\n", s_capture_path.c_str(),
                         s_commit_failure.c_str());
        }
    }
    if (!history_ok) return 0;
    journal_commit(history, reason ? reason : "", sig);
    return sig;
}

uint64_t write_and_commit_snapshot(uint32_t word_count, const uint32_t* pages, const uint8_t* dispatch_bits,
                                   const uint8_t* segment_bits, const uint8_t* exec_bits, const uint8_t* ram,
                                   const char* reason, uint64_t seq) {
    std::string temp;
    {
        std::lock_guard<std::mutex> lock(s_commit_mutex);
        temp = fmt_str("%s.%lu.%llu.tmp", s_capture_path.c_str(), static_cast<unsigned long>(::getpid()),
                       static_cast<unsigned long long>(seq));
    }
    if (!write_json_snapshot(temp.c_str(), word_count, pages, dispatch_bits, segment_bits, exec_bits, ram)) {
        std::remove(temp.c_str());
        return 0;
    }
    return capture_commit_temp(temp.c_str(), reason, seq);
}

const char* capture_commit_failure(void) { return s_commit_failure.c_str(); }
void capture_set_latest_autocap_only(int on) { s_latest_autocap_only.store(on ? 1 : 0); }
uint64_t capture_next_seq(void) { return ++s_snapshot_seq; }

int overlay_capture_init(const char* dir) {
    const std::string p = std::string(dir ? dir : ".") + "/overlay_captures.json";
    if (p.size() >= kPathMax) return 0;
    {
        std::lock_guard<std::mutex> lock(s_commit_mutex);
        install_path(p.c_str());
    }
    // A writer that cannot start leaves outgoing code to the emulation
    // thread's own commit: the folder is still taken.
    preserve_writer_start();
    return 1;
}
int overlay_capture_set_out_dir(const char* dir) { return overlay_capture_init(dir); }

const char* overlay_capture_path(void) { return s_capture_path.c_str(); }
int overlay_capture_active(void) { return s_active != 0; }
uint32_t overlay_capture_count(void) { return s_count; }

uint32_t overlay_capture_get_region_crc(uint32_t addr, uint32_t size) {
    uint8_t* buf = static_cast<uint8_t*>(std::calloc(size ? size : 1, 1));
    if (!buf) return 0;
    for (uint32_t i = 0; i < s_count; ++i) {
        const CaptureLoadRecord& r = s_entries[i];
        if (r.address < addr || r.address - addr >= size) continue;
        const uint32_t at = r.address - addr;
        const uint32_t n = std::min(r.length, size - at);
        std::memcpy(buf + at, r.bytes, n);
    }
    const uint32_t crc = crc32_compute(buf, size);
    std::free(buf);
    return crc;
}

void capture_snapshot_free(CaptureSnapshot* snapshot) {
    if (!snapshot) return;
    free_snapshot_buffers(*snapshot);
    std::free(snapshot);
}

CaptureSnapshot* capture_snapshot_create(uint32_t from, uint32_t to) {
    CaptureSnapshot* s = static_cast<CaptureSnapshot*>(std::calloc(1, sizeof(CaptureSnapshot)));
    if (!s) return nullptr;
    s->ram_size = g_psx_ram_size;
    s->page_words = dirty_ram_get_bitmap_word_count();
    s->ram = static_cast<uint8_t*>(std::malloc(g_psx_ram_size));
    s->dispatch = static_cast<uint8_t*>(std::malloc(kBitmapBytes));
    s->segments = static_cast<uint8_t*>(std::malloc(3u * kBitmapBytes));
    s->exec = static_cast<uint8_t*>(std::malloc(kBitmapBytes));
    s->pages = static_cast<uint32_t*>(std::calloc(s->page_words ? s->page_words : 1, sizeof(uint32_t)));
    if (!s->ram || !s->dispatch || !s->segments || !s->exec || !s->pages) {
        capture_snapshot_free(s);
        return nullptr;
    }
    std::memcpy(s->ram, g_psx_ram, g_psx_ram_size);
    std::memcpy(s->dispatch, g_dirty_ram_dispatch_pc_bitmap, kBitmapBytes);
    std::memcpy(s->segments, g_dirty_ram_dispatch_seg_bitmap, 3u * kBitmapBytes);
    std::memcpy(s->exec, g_dirty_ram_exec_pc_bitmap, kBitmapBytes);
    capture_executed_pages(s->pages, s->page_words, s->exec, from, to, 1);
    s->seq = capture_next_seq();
    return s;
}

int preserve_writer_start(void) {
    std::lock_guard<std::mutex> lock(s_preserve_mutex);
    if (!s_preserve_thread.joinable()) {
        if (s_preserve_refuse) return 0;
        s_preserve_stop = false;
        try {
            s_preserve_thread = std::thread(preserve_writer_main);
        } catch (...) {
            return 0;
        }
    }
    return 1;
}

int preserve_snapshot_enqueue_owned(CaptureSnapshot* snapshot) {
    if (!snapshot || !preserve_writer_start()) return 0;
    PreserveNode* node = new (std::nothrow) PreserveNode{};
    if (!node) return 0;
    node->snap = *snapshot;
    std::free(snapshot);
    {
        std::lock_guard<std::mutex> lock(s_preserve_mutex);
        if (s_preserve_tail) s_preserve_tail->next = node;
        else s_preserve_head = node;
        s_preserve_tail = node;
        ++s_preserve_enqueued;
        if (++s_preserve_held > s_preserve_held_peak) s_preserve_held_peak = s_preserve_held;
    }
    s_preserve_cond.notify_one();
    return 1;
}

void capture_clear_evidence(uint32_t from, uint32_t to) {
    if (to > 0x800000u) to = 0x800000u;
    for (uint32_t off = from; off < to; off += 4096u) {
        const uint32_t page = off >> 12;
        // 1024 words of a page are 128 bytes of each word bitmap.
        std::memset(g_dirty_ram_exec_pc_bitmap + page * 128u, 0, 128);
        std::memset(g_dirty_ram_dispatch_pc_bitmap + page * 128u, 0, 128);
        for (int plane = 0; plane < 3; ++plane) std::memset(g_dirty_ram_dispatch_seg_bitmap[plane] + page * 128u, 0, 128);
        g_dirty_ram_exec_page_bitmap[page >> 5] &= ~(1u << (page & 31));
    }
}

}  // extern "C"

namespace {

void record_dma_load(uint32_t address, uint32_t length, const uint8_t* data) {
    if (!s_active) {
        if (!fntrace_is_game_started()) return;
        s_active = 1;
    }
    for (uint32_t i = 0; i < s_count; ++i) {
        CaptureLoadRecord& r = s_entries[i];
        if (r.address != address) continue;
        if (r.length == length && std::memcmp(r.bytes, data, length) == 0) return;
        uint8_t* copy = static_cast<uint8_t*>(std::malloc(length));
        if (!copy) return;
        std::memcpy(copy, data, length);
        std::free(r.bytes);
        r.bytes = copy;
        r.length = length;
        overlay_loader_check_cache();
        return;
    }
    if (s_count >= kLoadTableMax) return;
    uint8_t* copy = static_cast<uint8_t*>(std::malloc(length));
    if (!copy) return;
    std::memcpy(copy, data, length);
    s_entries[s_count++] = CaptureLoadRecord{address, length, copy};
    overlay_loader_check_cache();
}

void preserve_outgoing(uint32_t address, uint32_t length) {
    const uint32_t off = address & g_psx_ram_mask & 0x7FFFFFu;
    if (off >= g_psx_ram_size) return;
    uint64_t end = static_cast<uint64_t>(off) + length;
    if (end > g_psx_ram_size) end = g_psx_ram_size;
    const uint32_t first = off >> 12, last = static_cast<uint32_t>((end - 1u) >> 12);
    if (!pages_executed(first, last)) return;
    const uint32_t from = first << 12, to = (last + 1u) << 12;
    uint32_t held;
    {
        std::lock_guard<std::mutex> lock(s_preserve_mutex);
        held = s_preserve_held;
    }
    bool queued = false;
    const bool at_cap = held >= kPreserveCap;
    if (!at_cap && preserve_writer_start()) {
        CaptureSnapshot* s = capture_snapshot_create(from, to);
        if (s && preserve_snapshot_enqueue_owned(s)) queued = true;
        else capture_snapshot_free(s);
    }
    if (!queued) {
        const uint32_t words = dirty_ram_get_bitmap_word_count();
        uint32_t* pages = static_cast<uint32_t*>(std::calloc(words ? words : 1, sizeof(uint32_t)));
        uint64_t sig = 0;
        if (pages) {
            capture_executed_pages(pages, words, g_dirty_ram_exec_pc_bitmap, from, to, 1);
            sig = write_and_commit_snapshot(words, pages, g_dirty_ram_dispatch_pc_bitmap,
                                            &g_dirty_ram_dispatch_seg_bitmap[0][0], g_dirty_ram_exec_pc_bitmap,
                                            g_psx_ram, "preserve-sync-fallback", capture_next_seq());
            std::free(pages);
        }
        std::lock_guard<std::mutex> lock(s_preserve_mutex);
        if (sig != 0 && at_cap) {
            ++s_preserve_sync_commits;
        } else if (sig == 0 && s_preserve_lost++ == 0) {
            std::fprintf(stderr, "tamarind: ERROR: could not preserve outgoing overlay evidence; discarding stale "
                                 "epoch (further losses are counted, not printed)\n");
        }
    }
    capture_clear_evidence(from, to);
}

}  // namespace

extern "C" {

void overlay_capture_on_dma(uint32_t address, uint32_t length, const uint8_t* data) {
    if (!s_enabled || length == 0) return;
    const uint64_t start = psx_diag_span_begin();
    record_dma_load(address, length, data);
    psx_diag_span_end(PSX_SPAN_CAPTURE_ON_DMA, start, static_cast<int>(length));
}

void overlay_capture_before_dma(uint32_t address, uint32_t length) {
    if (!s_enabled || !s_active || length == 0) return;
    const uint64_t start = psx_diag_span_begin();
    preserve_outgoing(address, length);
    psx_diag_span_end(PSX_SPAN_CAPTURE_BEFORE_DMA, start, static_cast<int>(length));
}

void overlay_capture_install(void) {
    static const DmaLoadObserver observer = {overlay_capture_before_dma, overlay_capture_on_dma};
    dma_set_load_observer(&observer);
}

}  // extern "C"

void overlay_capture_write_json() {
    if (!s_active) return;
    const uint32_t words = dirty_ram_get_bitmap_word_count();
    uint32_t* pages = static_cast<uint32_t*>(std::calloc(words ? words : 1, sizeof(uint32_t)));
    if (!pages) return;
    capture_executed_pages(pages, words, g_dirty_ram_exec_pc_bitmap, 0, g_psx_ram_size, 0);
    write_and_commit_snapshot(words, pages, g_dirty_ram_dispatch_pc_bitmap, &g_dirty_ram_dispatch_seg_bitmap[0][0],
                              g_dirty_ram_exec_pc_bitmap, g_psx_ram, "shutdown-or-manual", capture_next_seq());
    std::free(pages);
}

void overlay_capture_wait_pending() {
    if (s_autocap_handoff && s_autocap_handoff->take_job) {
        int committed = 0;
        if (CaptureSnapshot* job = s_autocap_handoff->take_job(&committed)) {
            if (committed) {
                capture_snapshot_free(job);
            } else if (!preserve_snapshot_enqueue_owned(job)) {
                std::fprintf(stderr, "tamarind: ERROR: periodic overlay snapshot could not be queued for shutdown retry\n");
                capture_snapshot_free(job);
            }
        }
    }
    {
        std::lock_guard<std::mutex> lock(s_preserve_mutex);
        s_preserve_stop = true;
    }
    s_preserve_cond.notify_all();
    if (s_preserve_thread.joinable()) s_preserve_thread.join();
    if (s_preserve_enqueued || s_preserve_sync_commits || s_preserve_lost) {
        std::printf("tamarind: overlay capture: %u outgoing snapshots queued (most at once %u, cap %u), %u committed on "
                    "the emulation thread at the cap, %u dropped and %u given up at quit because the store could not "
                    "be written\n",
                    s_preserve_enqueued, s_preserve_held_peak, kPreserveCap, s_preserve_sync_commits, s_preserve_lost,
                    s_preserve_abandoned);
    }
}

extern "C" {

void overlay_capture_set_autocap_handoff(const CaptureAutocapHandoff* handoff) { s_autocap_handoff = handoff; }

void overlay_capture_get_stats(OverlayCaptureStats* out) {
    std::lock_guard<std::mutex> lock(s_preserve_mutex);
    *out = OverlayCaptureStats{s_preserve_enqueued, s_preserve_held, s_preserve_held_peak, s_preserve_sync_commits,
                               s_preserve_lost, s_preserve_write_failures, s_preserve_abandoned};
}

void overlay_capture_hold_writer_for_test(int hold) {
    {
        std::lock_guard<std::mutex> lock(s_preserve_mutex);
        s_preserve_hold = hold != 0;
    }
    s_preserve_cond.notify_all();
}

void overlay_capture_refuse_writer_for_test(int refuse) {
    std::lock_guard<std::mutex> lock(s_preserve_mutex);
    s_preserve_refuse = refuse != 0;
}

const char* overlay_capture_synced_folder_for_test(unsigned index) {
    std::lock_guard<std::mutex> lock(s_synced_mutex);
    return index < s_synced_folders.size() ? s_synced_folders[index].c_str() : nullptr;
}

void overlay_capture_reset_for_test(void) {
    {
        std::lock_guard<std::mutex> lock(s_preserve_mutex);
        s_preserve_stop = true;
        s_preserve_hold = false;
        s_preserve_refuse = false;
    }
    s_preserve_cond.notify_all();
    if (s_preserve_thread.joinable()) s_preserve_thread.join();
    s_preserve_stop = false;
    s_preserve_held = s_preserve_held_peak = s_preserve_enqueued = 0;
    s_preserve_sync_commits = s_preserve_lost = s_preserve_write_failures = s_preserve_abandoned = 0;
    for (uint32_t i = 0; i < s_count; ++i) std::free(s_entries[i].bytes);
    s_count = 0;
    s_enabled = s_active = 0;
    s_capture_path = "overlay_captures.json";
    s_latest_commit_seq = 0;
    s_latest_autocap_only.store(0);
    s_commit_failure.clear();
    s_history_enabled = false;
    s_history_persist_dir.clear();
    s_history_sequence = 0;
    s_history_last_sig = 0;
    s_history_written = false;
    s_autocap_handoff = nullptr;
    std::lock_guard<std::mutex> lock(s_synced_mutex);
    s_synced_folders.clear();
    s_record_synced = true;
}

}  // extern "C"

// ---- configuration (start-up) ----

int overlay_capture_set_path(const char* path) {
    const size_t n = path ? std::strlen(path) : 0;
    if (n >= kPathMax) {
        std::printf("tamarind: overlay capture path is too long (%zu bytes)\n", n);
        return 0;
    }
    {
        std::lock_guard<std::mutex> lock(s_commit_mutex);
        install_path(n ? path : "overlay_captures.json");
    }
    autocompile_note_capture_path(s_capture_path);
    // A writer that cannot start leaves outgoing code to the emulation
    // thread's own commit: the path is still taken.
    preserve_writer_start();
    return 1;
}

void overlay_capture_set_enabled(int on) {
    s_enabled = on != 0;
    autocompile_note_capture_enabled(on != 0);
}

void overlay_capture_configure_history(int enable, const char* persist_dir, const char* game_id) {
    autocompile_note_history(enable != 0, persist_dir, game_id);
    std::lock_guard<std::mutex> lock(s_history_mutex);
    s_history_enabled = enable != 0;
    s_history_persist_dir.clear();
    s_history_sequence = 0;
    s_history_last_sig = 0;
    s_history_written = false;
    std::string id;
    for (const char* p = game_id ? game_id : ""; *p && id.size() < 63; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        id += (std::isalnum(c) || c == '-') ? static_cast<char>(c) : '_';
    }
    s_history_game_id = id.empty() ? "UNKNOWN" : id;
    if (persist_dir && *persist_dir) s_history_persist_dir = persist_dir;
    std::string path;
    {
        std::lock_guard<std::mutex> commit(s_commit_mutex);
        path = s_capture_path;
    }
    s_history_addendum = dir_of(path) + "/overlay_captures.addendum.jsonl";
    make_history_session();
    if (s_history_enabled) {
        std::printf("tamarind: durable overlay capture history enabled (%s%s%s)\n", s_history_addendum.c_str(),
                    s_history_persist_dir.empty() ? "" : "; immutable dir=", s_history_persist_dir.c_str());
    }
}

const char* overlay_capture_history_game_id() { return s_history_game_id.c_str(); }
