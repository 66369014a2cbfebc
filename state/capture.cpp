// Scripted capture: an unattended run driven from the command line. It can
// play scripted pad input, write presented frames as numbered image files,
// record the sound output to a WAV file, start from a savestate file and stop
// at a given frame. Emulation thread, except the readback test and the
// picture store, which the presenting code calls, possibly from the render
// thread: the picture is handed over under a lock, and the flags and the
// vertical-blank count that side reads are atomics.
#include "state/session_services.h"

#include "state/host_frame_state.h"
#include "config/c_number.h"
#include "platform/atomic_file.h"
#include "runtime/gpu/present/png_writer.h"
#include "platform/regular_file.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <filesystem>
#include <mutex>
#include <new>
#include <vector>

namespace {

constexpr uint64_t kUnbounded = UINT64_MAX;
// The most sample frames whose bytes the WAV header's RIFF size (36 + data)
// can still count.
constexpr uint64_t kWavMostSampleFrames = (UINT32_MAX - 36ull) / 4;

struct ScriptEvent {
    uint64_t frame;
    uint16_t held;
};

struct Capture {
    bool requested = false, finished = false;
    std::string out, wav_path, script_path, load_state;
    int width = 0, height = 0;
    uint64_t from = 0, to = kUnbounded, every = 1, exit_at = kUnbounded;
    bool ppm = false;
    uint64_t index = 0, frames_written = 0;
    // The WAV is written beside its name and moved over it when the capture
    // finishes: its header holds the final sizes only then.
    std::unique_ptr<Tamarind::platform::AtomicFileWriter> wav_file;
    FILE* wav = nullptr;  // wav_file's stream
    uint64_t samples = 0;
    bool wav_started = false, wav_stopped = false;
    std::vector<ScriptEvent> events[2];
    size_t next[2] = {0, 0};
    uint16_t held[2] = {0xFFFF, 0xFFFF};
    bool script_loaded = false, player2_scripted = false;
};

Capture s_capture;

// What the presenting side touches.
struct Shared {
    std::atomic<bool> active{false}, failed{false};
    std::atomic<uint64_t> vblanks{0};
    std::mutex lock;  // guards the picture
    std::vector<uint8_t> picture;
    int pic_w = 0, pic_h = 0;
    bool has_picture = false;
};

Shared s_shared;

const char* const kValueOptions[] = {
    "--capture-out", "--capture-size", "--capture-from", "--capture-to", "--capture-every",
    "--capture-format", "--capture-wav", "--input-script", "--load-state", "--exit-at-frame",
};

bool known_option(const char* arg) {
    for (const char* name : kValueOptions) {
        if (std::strcmp(arg, name) == 0) return true;
    }
    return false;
}

// A frame number of the command line, in the one reader every numeric option
// goes through; false after naming what is wrong with it.
bool frame_number(const char* name, const char* text, uint64_t& out) {
    long long v = 0;
    const std::string why = TamarindV4::c_integer_in_range(text, 0, INT64_MAX, v);
    if (!why.empty()) {
        std::fprintf(stderr, "tamarind capture: bad %s '%s' (%s)\n", name, text, why.c_str());
        return false;
    }
    out = static_cast<uint64_t>(v);
    return true;
}

// Paths are kept whole: one the system cannot open is refused when it is
// opened, with the system's reason.
std::string path_text(const char* value) { return value; }

// Applies an accepted option; false when its value is malformed.
bool apply(const char* name, const char* value) {
    Capture& c = s_capture;
    if (std::strcmp(name, "--capture-size") == 0) {
        // Each side whole: a side that wraps, or a word after it, would name
        // another size than the one given.
        const char* cross = std::strchr(value, 'x');
        long long w = 0, h = 0;
        if (!cross ||
            !TamarindV4::c_integer_in_range(std::string_view(value, size_t(cross - value)), 64, 16384, w).empty() ||
            !TamarindV4::c_integer_in_range(cross + 1, 64, 16384, h).empty()) {
            std::fprintf(stderr, "tamarind capture: bad --capture-size '%s' (want WxH)\n", value);
            return false;
        }
        c.width = int(w);
        c.height = int(h);
    } else if (std::strcmp(name, "--capture-out") == 0) {
        c.out = path_text(value);
    } else if (std::strcmp(name, "--capture-from") == 0) {
        return frame_number(name, value, c.from);
    } else if (std::strcmp(name, "--capture-to") == 0) {
        return frame_number(name, value, c.to);
    } else if (std::strcmp(name, "--capture-every") == 0) {
        if (!frame_number(name, value, c.every)) return false;
        if (c.every == 0) c.every = 1;
    } else if (std::strcmp(name, "--capture-format") == 0) {
        c.ppm = std::strcmp(value, "ppm") == 0;
    } else if (std::strcmp(name, "--capture-wav") == 0) {
        c.wav_path = path_text(value);
    } else if (std::strcmp(name, "--input-script") == 0) {
        c.script_path = path_text(value);
    } else if (std::strcmp(name, "--load-state") == 0) {
        c.load_state = path_text(value);
    } else {
        return frame_number(name, value, c.exit_at);
    }
    return true;
}

uint16_t button_bit(const std::string& name) {
    static const struct {
        const char* name;
        uint16_t bit;
    } kButtons[] = {{"SELECT", 0x0001}, {"L3", 0x0002},       {"R3", 0x0004},     {"START", 0x0008},
                    {"UP", 0x0010},     {"RIGHT", 0x0020},    {"DOWN", 0x0040},   {"LEFT", 0x0080},
                    {"L2", 0x0100},     {"R2", 0x0200},       {"L1", 0x0400},     {"R1", 0x0800},
                    {"TRIANGLE", 0x1000}, {"TRI", 0x1000},    {"T", 0x1000},      {"CIRCLE", 0x2000},
                    {"O", 0x2000},      {"CROSS", 0x4000},    {"X", 0x4000},      {"SQUARE", 0x8000},
                    {"SQ", 0x8000},     {"S", 0x8000}};
    for (const auto& b : kButtons) {
        if (name == b.name) return b.bit;
    }
    return 0;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

constexpr size_t kMaxScriptLine = 511;

// The next line of the file, its line feed left out; false at the end.
bool read_line(FILE* f, std::string& line) {
    line.clear();
    int ch = std::getc(f);
    if (ch == EOF) return false;
    for (; ch != EOF && ch != '\n'; ch = std::getc(f)) {
        // Past the limit only the length matters.
        if (line.size() <= kMaxScriptLine) line.push_back(char(ch));
    }
    return true;
}

// Reads the input script; false (with the message printed) on the first
// problem.
bool load_script(Capture& c) {
    // A pipe, folder or device is refused with what it is, never waited on.
    std::string why;
    Tamarind::platform::FileKind kind = Tamarind::platform::FileKind::missing;
    FILE* f = Tamarind::platform::open_regular_stream(c.script_path, &why, &kind);
    if (!f) {
        if (kind == Tamarind::platform::FileKind::missing) why.clear();
        std::fprintf(stderr, "tamarind capture: cannot open --input-script %s%s%s\n", c.script_path.c_str(),
                     why.empty() ? "" : ": it ", why.c_str());
        return false;
    }
    std::string line;
    int number = 0;
    bool ok = true;
    while (ok && read_line(f, line)) {
        ++number;
        // A longer line is refused whole: read in pieces, its tail would
        // pass for a line of its own.
        if (line.size() > kMaxScriptLine) {
            std::fprintf(stderr, "tamarind capture: %s:%d: line longer than %zu characters\n", c.script_path.c_str(),
                         number, kMaxScriptLine);
            ok = false;
            break;
        }
        if (const size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        const char* p = line.c_str();
        while (is_space(*p)) ++p;
        if (!*p) continue;
        if (*p < '0' || *p > '9') {
            std::fprintf(stderr, "tamarind capture: %s:%d: expected frame number\n", c.script_path.c_str(), number);
            ok = false;
            break;
        }
        const uint64_t frame = std::strtoull(p, const_cast<char**>(&p), 10);
        while (is_space(*p)) ++p;
        int player = 0;
        if (*p >= '0' && *p <= '9' && p[1] == ':') {
            player = *p == '2' ? 1 : 0;
            p += 2;
        }
        uint16_t held = 0xFFFF;
        for (;;) {
            while (is_space(*p) || *p == '+' || *p == ',') ++p;
            if (!*p) break;
            std::string name;
            while (*p && !is_space(*p) && *p != '+' && *p != ',') {
                if (name.size() < 15) name.push_back(char(*p >= 'a' && *p <= 'z' ? *p - 'a' + 'A' : *p));
                ++p;
            }
            if (name == "-" || name == "NONE") continue;
            const uint16_t bit = button_bit(name);
            if (!bit) {
                std::fprintf(stderr, "tamarind capture: %s:%d: unknown button '%s'\n", c.script_path.c_str(), number,
                             name.c_str());
                ok = false;
                break;
            }
            held = uint16_t(held & ~bit);
        }
        if (!ok) break;
        if (player == 1) c.player2_scripted = true;
        try {
            c.events[player].push_back(ScriptEvent{frame, held});
        } catch (const std::bad_alloc&) {
            std::fprintf(stderr, "tamarind capture: out of memory\n");
            std::fflush(stderr);
            std::exit(2);
        }
    }
    std::fclose(f);
    c.script_loaded = ok;
    return ok;
}

// Every folder along the path, ending at a "/" or "\\", and the path's own
// folder are made as they are named, so the frames are written where the
// path says; errors are ignored (a frame that cannot be written says so).
// A letter and a colon at the start are a folder's name on this host, not a
// drive, and are made as well.
void create_folders(const std::string& path) {
    std::error_code ec;
    for (size_t i = 1; i < path.size(); ++i) {
        if (path[i] == '/' || path[i] == '\\') std::filesystem::create_directory(path.substr(0, i), ec);
    }
    std::filesystem::create_directory(path, ec);
}

void write_wav_header(FILE* f, uint64_t samples) {
    const uint32_t data = uint32_t(samples * 4);
    auto u32 = [f](uint32_t v) {
        const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        std::fwrite(b, 1, 4, f);
    };
    auto u16 = [f](uint16_t v) {
        const uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
        std::fwrite(b, 1, 2, f);
    };
    std::fwrite("RIFF", 1, 4, f);
    u32(36 + data);
    std::fwrite("WAVEfmt ", 1, 8, f);
    u32(16);
    u16(1);
    u16(2);
    u32(44100);
    u32(176400);
    u16(4);
    u16(16);
    std::fwrite("data", 1, 4, f);
    u32(data);
}

// Encodes the last stored picture (black at the requested size before the
// first one) under the lock, so a picture arriving meanwhile waits.
bool encode_frame(FILE* f, bool ppm, int width, int height) {
    Shared& sh = s_shared;
    std::lock_guard<std::mutex> hold(sh.lock);
    if (!sh.has_picture) {
        sh.pic_w = width > 0 ? width : 640;
        sh.pic_h = height > 0 ? height : 480;
        try {
            sh.picture.assign(size_t(sh.pic_w) * size_t(sh.pic_h) * 3, 0);
        } catch (const std::bad_alloc&) {
            std::fprintf(stderr, "tamarind capture: cannot allocate first frame\n");
            sh.pic_w = sh.pic_h = 0;
            sh.failed = true;
            return false;
        }
        sh.has_picture = true;
    }
    if (ppm) {
        return std::fprintf(f, "P6\n%d %d\n255\n", sh.pic_w, sh.pic_h) > 0 &&
               std::fwrite(sh.picture.data(), 1, sh.picture.size(), f) == sh.picture.size();
    }
    return png_write_channels_compressed(f, sh.picture.data(), uint32_t(sh.pic_w), uint32_t(sh.pic_h)) == 1;
}

// A frame file is written beside its name and moved over it, so a frame
// is never seen half written and a link at its name is replaced.
void write_frame(Capture& c, uint64_t frame) {
    char number[32];
    std::snprintf(number, sizeof number, "%06llu", static_cast<unsigned long long>(frame));
    const std::string name = c.out + "/frame_" + number + (c.ppm ? ".ppm" : ".png");  // whole, never cut
    Tamarind::platform::AtomicFileWriter writer;
    FILE* f = writer.open(name) ? writer.stream() : nullptr;
    bool ok = f != nullptr && encode_frame(f, c.ppm, c.width, c.height);
    if (s_shared.failed) return;
    // A frame is made again by running the capture again: no sync per frame.
    if (ok) ok = writer.commit(nullptr, false);
    if (!ok) {
        std::fprintf(stderr, "tamarind capture: cannot write '%s'\n", name.c_str());
        s_shared.failed = true;
        return;
    }
    ++c.frames_written;
}

void wav_start(Capture& c) {
    if (c.wav && !c.wav_started) c.wav_started = true;
}

void wav_stop(Capture& c) {
    if (c.wav && c.wav_started) c.wav_stopped = true;
}

}  // namespace

extern "C" {

int psx_capture_parse_arg(int argc, char** argv, int* index) {
    if (!argv || !index || *index < 0 || *index >= argc) return 0;
    const char* arg = argv[*index];
    const bool known = known_option(arg);
    if (!known) {
        if (std::strncmp(arg, "--capture-", 10) == 0) std::fprintf(stderr, "tamarind capture: unknown option %s\n", arg);
        return 0;
    }
    if (*index + 1 >= argc) {
        std::fprintf(stderr, "tamarind capture: %s needs a value\n", arg);
        return 0;
    }
    if (!apply(arg, argv[*index + 1])) return 0;
    ++*index;
    s_capture.requested = true;
    return 1;
}

int psx_capture_requested(void) { return s_capture.requested ? 1 : 0; }
int psx_capture_active(void) { return s_shared.active ? 1 : 0; }
int psx_capture_failed(void) { return s_shared.failed ? 1 : 0; }

void psx_capture_size(int* width, int* height) {
    if (width) *width = s_capture.width;
    if (height) *height = s_capture.height;
}

const char* psx_capture_load_state_path(void) {
    return s_capture.load_state.empty() ? nullptr : s_capture.load_state.c_str();
}

uint64_t psx_capture_frame_index(void) { return s_capture.index; }

void psx_capture_begin(void) {
    Capture& c = s_capture;
    Shared& sh = s_shared;
    if (!c.requested || sh.active || sh.failed) return;
    if (!c.script_path.empty() && !load_script(c)) sh.failed = true;
    if (!c.out.empty()) create_folders(c.out);
    if (!c.wav_path.empty()) {
        c.wav_file = std::make_unique<Tamarind::platform::AtomicFileWriter>();
        errno = 0;
        c.wav = c.wav_file->open(c.wav_path) ? c.wav_file->stream() : nullptr;
        if (c.wav) write_wav_header(c.wav, 0);
        if (!c.wav || std::ferror(c.wav)) {
            // The writer refuses a name that ends in a separator before any
            // system call, so no error is set: that name is a folder's.
            std::fprintf(stderr, "tamarind capture: cannot start WAV '%s': %s\n", c.wav_path.c_str(),
                         std::strerror(errno ? errno : EISDIR));
            c.wav_file.reset();
            c.wav = nullptr;
            sh.failed = true;
        }
    }
    // A failed step still starts the capture: the run prints its start and
    // done lines, closes the WAV file and ends at the next vertical blank.
    sh.active = true;
    std::printf("tamarind capture: out=%s size=%dx%d from=%llu to=%llu every=%llu wav=%s script=%s\n",
                c.out.empty() ? "(none)" : c.out.c_str(), c.width, c.height, static_cast<unsigned long long>(c.from),
                static_cast<unsigned long long>(c.to == kUnbounded ? 0 : c.to),
                static_cast<unsigned long long>(c.every), c.wav_path.empty() ? "(none)" : c.wav_path.c_str(),
                c.script_path.empty() ? "(none)" : c.script_path.c_str());
    std::fflush(stdout);
}

int psx_capture_vblank(void) {
    Capture& c = s_capture;
    Shared& sh = s_shared;
    if (sh.failed) return 1;
    if (!sh.active) return 0;
    const uint64_t b = sh.vblanks;
    c.index = b;
    sh.vblanks = b + 1;
    if (b == 0) {
        if (c.from == 0) wav_start(c);
        return 0;
    }
    const uint64_t f = b - 1;
    if (c.out.empty() || f < c.from) {
        if (f >= c.to) wav_stop(c);
    } else if (f > c.to) {
        wav_stop(c);
    } else {
        if ((f - c.from) % c.every == 0) write_frame(c, f);
        if (f >= c.to) wav_stop(c);
    }
    if (b >= c.from) wav_start(c);
    const uint64_t end = c.exit_at < c.to ? c.exit_at : c.to;
    return sh.failed || (end != kUnbounded && end < b) ? 1 : 0;
}

int psx_capture_wants_readback(void) {
    // The options are set before the capture becomes active and never after.
    const Capture& c = s_capture;
    const uint64_t b = s_shared.vblanks;
    if (!s_shared.active || c.out.empty() || b + 1 < c.from) return 0;
    return c.to == kUnbounded || b <= c.to + 2 ? 1 : 0;
}

void psx_capture_store_frame(const uint8_t* rgb, int width, int height) {
    Shared& sh = s_shared;
    if (!rgb || width <= 0 || height <= 0) return;
    const size_t bytes = size_t(width) * size_t(height) * 3;
    std::lock_guard<std::mutex> hold(sh.lock);
    if (width != sh.pic_w || height != sh.pic_h || sh.picture.size() != bytes) {
        try {
            sh.picture.resize(bytes);
        } catch (const std::bad_alloc&) {
            std::fprintf(stderr, "tamarind capture: cannot allocate frame buffer\n");
            sh.failed = true;
            return;
        }
        sh.pic_w = width;
        sh.pic_h = height;
    }
    std::memcpy(sh.picture.data(), rgb, bytes);
    sh.has_picture = true;
}

void psx_capture_audio(const void* samples, uint32_t sample_frames) {
    Capture& c = s_capture;
    if (!s_shared.active || s_shared.failed || !c.wav || !c.wav_started || c.wav_stopped || !samples) return;
    // The header's sizes are 32-bit: past them it would name a small file.
    if (c.samples + sample_frames > kWavMostSampleFrames) {
        std::fprintf(stderr, "tamarind capture: WAV sample write failed: a WAV holds at most 4 GiB of samples\n");
        s_shared.failed = true;
        return;
    }
    if (std::fwrite(samples, 4, sample_frames, c.wav) != sample_frames) {
        std::fprintf(stderr, "tamarind capture: WAV sample write failed\n");
        s_shared.failed = true;
        return;
    }
    c.samples += sample_frames;
}

int psx_capture_input(int* port1, int* port2) {
    Capture& c = s_capture;
    for (int p = 0; p < 2; ++p) {
        while (c.next[p] < c.events[p].size() && c.events[p][c.next[p]].frame <= c.index) {
            c.held[p] = c.events[p][c.next[p]++].held;
        }
    }
    if (port1) *port1 = c.held[0];
    if (port2) *port2 = c.player2_scripted ? c.held[1] : -1;
    return c.script_loaded ? 1 : 0;
}

void psx_capture_finish(void) {
    Capture& c = s_capture;
    if (!s_shared.active || c.finished) return;
    c.finished = true;
    if (c.wav) {
        bool ok = std::fseek(c.wav, 0, SEEK_SET) == 0;
        if (ok) write_wav_header(c.wav, c.samples);
        ok = ok && c.wav_file->commit();
        c.wav_file.reset();
        c.wav = nullptr;
        if (!ok) {
            std::fprintf(stderr, "tamarind capture: WAV finalization failed\n");
            s_shared.failed = true;
        }
    }
    int w = 0, h = 0;
    {
        std::lock_guard<std::mutex> hold(s_shared.lock);
        w = s_shared.pic_w;
        h = s_shared.pic_h;
    }
    std::printf("tamarind capture: done frames_written=%llu audio_samples=%llu present_size=%dx%d handlers=%llu\n",
                static_cast<unsigned long long>(c.frames_written), static_cast<unsigned long long>(c.samples), w, h,
                static_cast<unsigned long long>(s_shared.vblanks.load()));
    std::fflush(stdout);
}

void psx_capture_count_wav_samples_for_test(uint64_t sample_frames) { s_capture.samples = sample_frames; }

void psx_capture_reset_for_test(void) {
    s_capture = Capture{};
    Shared& sh = s_shared;
    sh.active = false;
    sh.failed = false;
    sh.vblanks = 0;
    std::lock_guard<std::mutex> hold(sh.lock);
    sh.picture.clear();
    sh.pic_w = sh.pic_h = 0;
    sh.has_picture = false;
}

}  // extern "C"
