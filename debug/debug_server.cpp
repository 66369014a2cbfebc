// The debug server core: start policy, the I/O thread and the hand-over of
// one request at a time to the emulation thread.
//
// The I/O thread serves every open connection from one readiness loop, so a
// client that is slow to send its line, slow to read its reply or waiting for
// the emulation thread never holds up a "ping" of another client. Each
// connection must deliver its line within a read deadline. Replies are copied
// out of the shared buffer under the lock and sent without it. Each posted
// request carries a sequence number, so the late reply of a request whose
// client gave up is dropped instead of reaching a later connection.
#include "debug/debug_server.h"

#include "debug/call_focus.h"
#include "debug/fn_trace.h"
#include "debug/crash_trace.h"
#include "debug/commands/debug_commands.h"
#include "debug/debug_hooks.h"
#include "debug/debug_request.h"
#include "debug/debug_switches.h"
#include "debug/diag_files.h"
#include "debug/commands/bios_commands.h"
#include "debug/probes.h"
#include "psx_cycles.h"
#include "runtime/core/starvation_ring.h"
#include "runtime/dispatch/cycle_profile.h"
#include "runtime/dispatch/store_bookkeeping.h"
#include "debug/frame_history.h"
#include "platform/socket.h"
#include "runtime/dynamic/dynamic_hooks.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <new>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace Tamarind::platform;

namespace {

constexpr int kBacklog = 16;
constexpr int kWaitSliceMs = 200;
constexpr size_t kLineLimit = 8191;
constexpr int kReplyWaitMs = 30000;
constexpr size_t kSendChunk = 1048576;
constexpr int kSendStallMs = 2000;
constexpr int kSendTotalMs = 15000;
constexpr int kReadDeadlineMs = 5000;
constexpr size_t kMaxConnections = 64;
constexpr size_t kReplyStart = 65536;
constexpr size_t kReplyLimit = 67108864;
constexpr int kBackoffMs = 5;

const char kPong[] = "{\"id\":0,\"ok\":true,\"pong\":true,\"io_thread\":true}\n";
const char kBusy[] = "{\"ok\":false,\"err\":\"emu busy or frozen\"}\n";
const char kReadTimeout[] = "{\"id\":0,\"ok\":false,\"error\":\"no complete request line within 5000 ms\"}\n";

SocketHandle s_listen = kInvalidSocket;
unsigned s_port = DEBUG_SERVER_DEFAULT_PORT;
int s_listen_err = 0;
// Process-lifetime objects are never destroyed: a soft exit runs the exit
// handlers while the I/O thread may still use them.
std::thread* s_io_thread = nullptr;
std::atomic<int> s_io_running{0};
std::mutex* s_io_mutex = nullptr;
WakeSignal* s_wake = nullptr;
bool s_mutex_live = false;  // the server runs: requests may be posted
std::condition_variable& s_sent_cv = *new std::condition_variable;

// Hand-over, guarded by s_io_mutex.
int s_io_state = 0;  // 0 idle, 1 request posted, 2 reply ready
char s_io_req[kLineLimit + 1];
uint64_t s_req_seq = 0;    // sequence of the posted request
uint64_t s_taken_seq = 0;  // the request the emulation thread took last
uint64_t s_sent_seq = 0;   // the last request whose reply was sent (or dropped)

// A request whose answer comes once its work is done (a savestate save at
// its safe point): it keeps the slot (no other request is posted meanwhile)
// until debug_server_finish_deferred hands its line over. Emulation thread;
// the I/O thread sees only the slot.
uint64_t s_running_seq = 0;   // the request run_line runs now (0: in-process)
uint64_t s_defer_token = 0;   // the answer awaited, 0 when none
uint64_t s_defer_seq = 0;     // the request that awaits it
bool s_defer_done = false;
std::string& s_defer_line = *new std::string;
uint64_t s_defer_tokens = 0;
int64_t s_defer_deadline_ms = 0;
void (*s_defer_on_timeout)(void) = nullptr;

// The reply being built (emulation thread, inside a command).
char* s_resp_buf = nullptr;
size_t s_resp_len = 0;
size_t s_resp_cap = 0;
int s_in_command = 0;
bool s_quit_requested = false;

std::atomic<uint64_t> s_tcp_send_stall_ms{0};
std::atomic<uint64_t> s_io_backoffs{0};
void (*s_host_shutdown)(void) = nullptr;
CPUState* s_cpu = nullptr;
int s_requested = 0;
bool s_history_initialized = false;

int64_t now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool reply_reserve(size_t need) {
    if (need <= s_resp_cap) return true;
    size_t cap = s_resp_cap ? s_resp_cap : kReplyStart;
    while (cap < need) cap *= 2;
    if (cap > kReplyLimit) return false;
    char* grown = static_cast<char*>(std::realloc(s_resp_buf, cap));
    if (!grown) return false;
    s_resp_buf = grown;
    s_resp_cap = cap;
    return true;
}

// Runs one request line on the calling (emulation) thread into the reply
// buffer.
void run_line(const char* line) {
    s_resp_len = 0;
    if (s_resp_buf) s_resp_buf[0] = '\0';
    s_in_command = 1;
    if (line[0] != '\0') {
        char name[64];
        debug_request_command_name(line, name);
        // The line check lets only ids of 0..2147483647 through; one in a
        // string that is no such number answers as 0.
        uint64_t wide_id = 0;
        const uint32_t id = debug_request_u64(line, "id", &wide_id) && wide_id <= INT32_MAX ? uint32_t(wide_id) : 0;
        ++g_ls_suppress_record;
        // A handler that runs out of memory answers "oom" in place of the
        // lines it had not stored; the game goes on.
        try {
            if (const char* bad = debug_request_bad_escape(line)) {
                debug_reply_error(id, bad);
            } else {
                debug_command_dispatch(name, id, line);
            }
        } catch (const std::bad_alloc&) {
            debug_reply_error(id, "oom");
        }
        debug_watch_flush_events();
        --g_ls_suppress_record;
    }
    s_in_command = 0;
}

// ---- I/O thread -----------------------------------------------------------

struct Conn {
    enum State { reading, queued, waiting, sending } state = reading;
    SocketHandle fd = kInvalidSocket;
    std::string in;
    std::string line;
    std::string out;
    size_t out_pos = 0;
    int64_t opened_ms = 0;
    int64_t queued_ms = 0;
    int64_t posted_ms = 0;
    int64_t send_start_ms = 0;
    int64_t last_progress_ms = 0;
    uint64_t seq = 0;  // request sequence while waiting or sending its reply
    bool done = false;
};

void start_send(Conn& c, std::string text) {
    c.out = std::move(text);
    c.out_pos = 0;
    c.state = Conn::sending;
    c.send_start_ms = c.last_progress_ms = now_ms();
}

void mark_sent(uint64_t seq) {
    if (seq == 0) return;
    std::lock_guard<std::mutex> lock(*s_io_mutex);
    if (seq > s_sent_seq) s_sent_seq = seq;
    s_sent_cv.notify_all();
}

void finish_conn(Conn& c) {
    if (c.state == Conn::sending) {
        s_tcp_send_stall_ms.fetch_add(static_cast<uint64_t>(now_ms() - c.send_start_ms));
    }
    socket_finish(c.fd);
    c.fd = kInvalidSocket;
    c.done = true;
    mark_sent(c.seq);
}

// A line that is not one whole request is answered with the reason and
// never runs.
void refuse_line(Conn& c, const std::string& why) {
    char escaped[512];
    json_escape_string(escaped, sizeof escaped, why.c_str());
    start_send(c, std::string("{\"id\":0,\"ok\":false,\"error\":\"") + escaped + "\"}\n");
}

// A complete line arrived: answer a ping at once, queue anything else.
void line_complete(Conn& c, std::deque<Conn*>& queue) {
    if (const std::string why = debug_request_line_error(c.line); !why.empty()) {
        refuse_line(c, why);
    } else if (c.line.find("\"ping\"") != std::string::npos) {
        start_send(c, kPong);
    } else {
        c.state = Conn::queued;
        c.queued_ms = now_ms();
        queue.push_back(&c);
    }
}

void read_some(Conn& c, std::deque<Conn*>& queue) {
    // Room for the longest line with its carriage return and line feed.
    char buf[kLineLimit + 2];
    const size_t room = sizeof buf - c.in.size();
    const long n = socket_receive(c.fd, buf, room);
    if (n < 0 || (n == 0 && c.in.empty())) {
        finish_conn(c);  // nothing sent, or the connection failed: dropped
        return;
    }
    if (n == 0) {
        // The client stopped sending (it may still read) before a line feed.
        refuse_line(c, "the request line has no line feed");
        return;
    }
    c.in.append(buf, static_cast<size_t>(n));
    const size_t lf = c.in.find('\n');
    if (lf == std::string::npos) {
        if (c.in.size() >= sizeof buf) refuse_line(c, "request line longer than 8191 bytes");
        return;
    }
    c.line = c.in.substr(0, lf);
    if (!c.line.empty() && c.line.back() == '\r') c.line.pop_back();
    c.in.clear();
    line_complete(c, queue);
}

void write_some(Conn& c) {
    const int64_t now = now_ms();
    while (c.out_pos < c.out.size()) {
        size_t chunk = c.out.size() - c.out_pos;
        if (chunk > kSendChunk) chunk = kSendChunk;
        const long n = socket_send_some(c.fd, c.out.data() + c.out_pos, chunk);
        if (n < 0) {
            finish_conn(c);
            return;
        }
        if (n == 0) break;
        c.out_pos += static_cast<size_t>(n);
        c.last_progress_ms = now;
        // No starvation beat here: this thread holds neither the emulation
        // thread nor the hand-over while it sends, so a send never keeps the
        // emulation thread waiting, and a beat from here would vouch for a
        // thread that may be stuck.
    }
    if (c.out_pos >= c.out.size() || now - c.last_progress_ms > kSendStallMs || now - c.send_start_ms > kSendTotalMs) {
        finish_conn(c);
    }
}

// Collects a finished reply, and posts the next queued request when the
// slot is free. The slot holds one request at a time: a request posted but
// not yet taken, or one whose client was sent away, still runs, so the next
// one waits for it in the queue rather than overwriting it.
void exchange_with_emulation(std::list<Conn>& conns, std::deque<Conn*>& queue) {
    std::string reply;
    uint64_t reply_seq = 0;
    bool have_reply = false;
    {
        std::lock_guard<std::mutex> lock(*s_io_mutex);
        if (s_io_state == 2) {
            reply.assign(s_resp_buf ? s_resp_buf : "", s_resp_len);
            reply_seq = s_req_seq;
            have_reply = true;
            s_io_state = 0;
        }
        if (s_io_state == 0 && !queue.empty()) {
            Conn* c = queue.front();
            queue.pop_front();
            const size_t n = c->line.size() < kLineLimit ? c->line.size() : kLineLimit;
            std::memcpy(s_io_req, c->line.data(), n);
            s_io_req[n] = '\0';
            c->seq = ++s_req_seq;
            c->state = Conn::waiting;
            c->posted_ms = now_ms();
            s_io_state = 1;
        }
    }
    if (!have_reply) return;
    for (Conn& c : conns) {
        if (!c.done && c.state == Conn::waiting && c.seq == reply_seq) {
            start_send(c, std::move(reply));
            return;
        }
    }
    mark_sent(reply_seq);  // its client is gone: the reply is dropped
}

// A wait or an accept that failed for a reason that may last (no descriptor
// left, a broken listener) is tried again after a pause, not at once.
void back_off() {
    s_io_backoffs.fetch_add(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(kBackoffMs));
}

void io_thread_main() {
    std::list<Conn> conns;
    std::deque<Conn*> queue;
    std::vector<PollEntry> entries;
    std::vector<Conn*> polled;
    while (s_io_running.load()) {
        exchange_with_emulation(conns, queue);
        const int64_t now = now_ms();
        int timeout = kWaitSliceMs;
        entries.clear();
        polled.clear();
        entries.push_back({s_wake->socket(), true, false});
        if (conns.size() < kMaxConnections) entries.push_back({s_listen, true, false});
        const size_t fixed = entries.size();
        for (Conn& c : conns) {
            if (c.state == Conn::reading) {
                const int64_t left = c.opened_ms + kReadDeadlineMs - now;
                if (left <= 0) {
                    start_send(c, kReadTimeout);
                } else if (left < timeout) {
                    timeout = static_cast<int>(left);
                }
            } else if (c.state == Conn::waiting && now - c.posted_ms >= kReplyWaitMs) {
                // The request stays posted and may still run; its reply is dropped.
                start_send(c, kBusy);
                c.seq = 0;
            } else if (c.state == Conn::queued && now - c.queued_ms >= kReplyWaitMs) {
                // Never posted, so it never runs: the busy line is its answer.
                queue.erase(std::find(queue.begin(), queue.end(), &c));
                start_send(c, kBusy);
            }
            if (c.state == Conn::reading || c.state == Conn::sending) {
                entries.push_back({c.fd, c.state == Conn::reading, c.state == Conn::sending});
                polled.push_back(&c);
            }
        }
        const int ready = socket_poll(entries.data(), static_cast<int>(entries.size()), timeout);
        if (ready < 0) {
            back_off();
            continue;
        }
        if (entries[0].readable) s_wake->drain();
        if (fixed > 1 && entries[1].readable) {
            for (int i = 0; i < 16 && conns.size() < kMaxConnections; ++i) {
                bool would_block = false;
                int err = 0;
                SocketHandle fd = socket_accept(s_listen, &would_block, &err);
                if (fd == kInvalidSocket) {
                    if (!would_block && s_io_running.load()) back_off();
                    break;
                }
                Conn c;
                c.fd = fd;
                c.opened_ms = now_ms();
                conns.push_back(std::move(c));
            }
        }
        for (size_t i = fixed; i < entries.size(); ++i) {
            Conn& c = *polled[i - fixed];
            if (c.done) continue;
            if (c.state == Conn::reading && (entries[i].readable || entries[i].failed)) {
                read_some(c, queue);
            } else if (c.state == Conn::sending) {
                if (entries[i].failed) {
                    finish_conn(c);
                } else {
                    write_some(c);
                }
            }
        }
        // Sends that could not start during the loop (a ping answered above).
        for (Conn& c : conns) {
            if (!c.done && c.state == Conn::sending && c.out_pos == 0) write_some(c);
        }
        for (auto it = conns.begin(); it != conns.end();) {
            it = it->done ? conns.erase(it) : std::next(it);
        }
    }
    // Shutting down: a request still waiting for its reply gets the busy line.
    for (Conn& c : conns) {
        if (c.done) continue;
        if (c.state == Conn::waiting || c.state == Conn::queued) {
            socket_send_all(c.fd, kBusy, sizeof kBusy - 1, kSendChunk, kSendStallMs, kSendStallMs, nullptr, nullptr);
        } else if (c.state == Conn::sending && c.out_pos < c.out.size()) {
            socket_send_all(c.fd, c.out.data() + c.out_pos, c.out.size() - c.out_pos, kSendChunk, kSendStallMs,
                            kSendTotalMs, nullptr, nullptr);
        }
        finish_conn(c);
    }
}

bool listening() { return s_listen != kInvalidSocket; }

void read_start_switches() {
    const DebugSwitches& sw = debug_switches();
    if (sw.initial_pad_type) {
        const std::string& v = *sw.initial_pad_type;
        char* end = nullptr;
        const long t = std::strtol(v.c_str(), &end, 0);
        if (v.empty() || *end != '\0' || t < 0 || t > 2) {
            std::fprintf(stderr, "tamarind: invalid PSX_DEBUG_INITIAL_PAD_TYPE='%s' (expected 0, 1, or 2)\n", v.c_str());
        } else {
            debug_input_arm_cold_boot_pad(static_cast<int>(t));
            std::printf("tamarind: debug cold-boot pad type=%ld\n", t);
        }
    }
    debug_record_frame_arm_from_switch();
    io_trace_read_watch_from_switch();
    debug_probes_arm_from_switches();
}

// In-process command runs take a reply buffer when the server has none.
bool ensure_reply_buffer() { return s_resp_buf != nullptr || reply_reserve(kReplyStart); }

}  // namespace

extern "C" {

int debug_server_request(int flag) {
    s_requested = flag ? 1 : 0;
    return s_requested;
}

int debug_server_requested(void) {
    const auto& v = debug_switches().debug_server;
    if (v && *v == "0") return 0;
    if (v && *v == "1") return 1;
    return s_requested;
}

void debug_server_apply_request(int port) {
    int on = 0;
    debug_server_get_status(&on, nullptr, nullptr);
    const bool want = debug_server_requested() != 0;
    if (want && !on) debug_server_init(port);
    if (!want && on) debug_server_shutdown();
}

void debug_server_history_init(void) {
    if (!s_history_initialized) {
        s_history_initialized = true;
        debug_command_families_init();
    }
    // The write trace feeds the history, so stores are traced from now on
    // (a runtime reset takes it away again).
    psx_set_write_trace(debug_server_trace_write_check);
}

void debug_server_init(int port) {
    debug_server_history_init();
    if (listening()) return;
    if (port > 0) s_port = static_cast<unsigned>(port);
    read_start_switches();
    bios_commands_init();
    // What killed runs left half-written in the diagnostics folder.
    if (const size_t n = diag_files_clear_stale()) {
        std::printf("tamarind: removed %zu temporary file(s) interrupted debug writes left\n", n);
    }
    s_listen_err = 0;
    ListenResult r = tcp_listen_loopback(static_cast<uint16_t>(s_port), kBacklog);
    if (r.socket == kInvalidSocket) {
        s_listen_err = r.error;
        switch (r.failed_step) {
        case ListenStep::socket:
            std::printf("tamarind: debug server socket() FAILED\n");
            break;
        case ListenStep::exclusive_option:
            std::printf("tamarind: debug server exclusive socket option FAILED (%d)\n", r.error);
            break;
        case ListenStep::bind:
            std::printf("tamarind: debug server bind(%u) FAILED\n", s_port);
            break;
        default:
            break;
        }
        std::fflush(stdout);
        debug_server_shutdown();
        return;
    }
    s_listen = r.socket;
    std::printf("tamarind: debug server LISTENING on 127.0.0.1:%u\n", s_port);
    std::fflush(stdout);
    debug_phase_sampler_start();
    debug_frame_history_alloc();
    fn_trace_alloc();
    call_focus_alloc();
    debug_watch_reset();
    if (!s_io_mutex) s_io_mutex = new std::mutex;
    s_wake = new WakeSignal;
    if (!s_wake->valid() || !ensure_reply_buffer()) {
        debug_server_shutdown();
        return;
    }
    s_io_state = 0;
    s_mutex_live = true;
    s_io_running.store(1);
    try {
        s_io_thread = new std::thread([] {
            pthread_setname_np(pthread_self(), "psx-dbg-io");
            io_thread_main();
        });
    } catch (...) {
        s_io_running.store(0);
        debug_server_shutdown();
    }
}

int debug_server_shutdown(void) {
    s_io_running.store(0);
    if (s_io_thread) {
        if (s_wake) s_wake->notify();
        s_io_thread->join();
        delete s_io_thread;
        s_io_thread = nullptr;
    }
    socket_close(s_listen);
    s_listen = kInvalidSocket;
    delete s_wake;
    s_wake = nullptr;
    if (!s_in_command) {
        // A command that ends the run is still writing into it.
        std::free(s_resp_buf);
        s_resp_buf = nullptr;
        s_resp_len = s_resp_cap = 0;
    }
    s_io_state = 0;
    s_mutex_live = false;
    s_defer_token = s_defer_seq = 0;
    s_defer_done = false;
    return 0;
}

// The deferred answer of seq's request, once it came, as that request's
// reply (under the lock, outside any command).
bool hand_over_deferred(uint64_t seq) {
    if (s_defer_token == 0 || s_defer_seq != seq) return true;  // not deferred
    if (!s_defer_done) return false;
    s_resp_len = 0;
    if (reply_reserve(s_defer_line.size() + 2)) {
        std::memcpy(s_resp_buf, s_defer_line.data(), s_defer_line.size());
        s_resp_buf[s_defer_line.size()] = '\n';
        s_resp_buf[s_defer_line.size() + 1] = '\0';
        s_resp_len = s_defer_line.size() + 1;
    }
    s_defer_token = 0;
    s_defer_seq = 0;
    s_defer_done = false;
    return true;
}

void debug_server_poll(void) {
    starvation_watchdog_heartbeat();
    if (!s_mutex_live || s_in_command) return;
    debug_server_check_watchpoints();
    std::unique_lock<std::mutex> lock(*s_io_mutex);
    if (s_io_state != 1) return;
    if (s_taken_seq == s_req_seq) {
        // Taken already: only a deferred answer may still be due, and one
        // waited for too long is given up so that other clients are served.
        if (s_defer_token != 0 && s_defer_seq == s_req_seq && !s_defer_done && now_ms() >= s_defer_deadline_ms) {
            const uint64_t token = s_defer_token;
            void (*on_timeout)(void) = s_defer_on_timeout;
            s_defer_on_timeout = nullptr;
            lock.unlock();
            if (on_timeout) on_timeout();
            if (s_defer_token == token && !s_defer_done) {
                debug_server_finish_deferred(token, "{\"id\":0,\"ok\":false,\"error\":\"not done within 10 s\"}");
            }
            lock.lock();
            if (s_io_state != 1) return;
        }
        if (s_defer_token != 0 && s_defer_seq == s_req_seq && hand_over_deferred(s_req_seq)) {
            s_io_state = 2;
            if (s_wake) s_wake->notify();
        }
        return;
    }
    char line[kLineLimit + 1];
    std::memcpy(line, s_io_req, sizeof line);
    const uint64_t seq = s_req_seq;
    s_taken_seq = seq;
    lock.unlock();
    s_running_seq = seq;
    run_line(line);
    s_running_seq = 0;
    lock.lock();
    if (s_io_state == 1 && s_req_seq == seq && hand_over_deferred(seq)) {
        s_io_state = 2;
        if (s_wake) s_wake->notify();
    }
    if (!s_quit_requested) return;
    // "quit": its reply reaches the client before the run ends.
    s_sent_cv.wait_for(lock, std::chrono::milliseconds(kSendTotalMs), [seq] { return s_sent_seq >= seq; });
    lock.unlock();
    psx_crash_trace_set_exit_origin("tcp_quit");
    if (s_host_shutdown) {
        s_host_shutdown();
    } else {
        debug_server_shutdown();
    }
    std::fflush(stdout);
    std::exit(0);
}

void debug_server_get_status(int* is_listening, unsigned* port, int* last_error) {
    if (is_listening) *is_listening = listening() ? 1 : 0;
    if (port) *port = s_port;
    if (last_error) *last_error = s_listen_err;
}

int debug_server_is_connected(void) { return 0; }
uint64_t debug_server_get_tcp_stall_ms(void) { return s_tcp_send_stall_ms.load(); }
uint64_t debug_server_get_tcp_drops(void) { return 0; }
uint64_t debug_server_io_backoffs(void) { return s_io_backoffs.load(); }
void debug_server_set_shutdown_callback(void (*fn)(void)) { s_host_shutdown = fn; }

void debug_server_set_cpu(CPUState* cpu) {
    s_cpu = cpu;
    debug_cpu_ptr = cpu;
    debug_server_history_init();
    guest_cycle_profile_install();
}

uint32_t debug_guest_ra(void) { return s_cpu ? s_cpu->gpr[PSX_REG_RA] : 0; }
uint32_t debug_guest_sp(void) { return s_cpu ? s_cpu->gpr[PSX_REG_SP] : 0; }
void debug_server_log_call_entry_fn(unsigned addr) { g_psx_last_fn_entry = addr; }

void debug_server_log_probe(void) {}
void debug_server_log_sio_write(uint64_t, uint64_t, uint64_t) {}
void debug_server_trace_dispatch(uint64_t) {}
void debug_server_log_call_entry_cpu(void) {}
void debug_server_wait_if_paused(void) {}

void debug_server_send_line(const char* text) {
    if (!s_in_command || !text) return;
    const size_t len = std::strlen(text);
    if (!reply_reserve(s_resp_len + len + 2)) return;
    std::memcpy(s_resp_buf + s_resp_len, text, len);
    s_resp_buf[s_resp_len + len] = '\n';
    s_resp_buf[s_resp_len + len + 1] = '\0';
    s_resp_len += len + 1;
}

void debug_server_send_fmt(const char* format, ...) {
    if (!s_in_command) return;
    char local[65536];
    va_list ap;
    va_start(ap, format);
    const int n = std::vsnprintf(local, sizeof local, format, ap);
    va_end(ap);
    if (n < 0) return;
    if (static_cast<size_t>(n) < sizeof local) {
        debug_server_send_line(local);
        return;
    }
    char* big = static_cast<char*>(std::malloc(static_cast<size_t>(n) + 1));
    if (!big) return;
    va_start(ap, format);
    std::vsnprintf(big, static_cast<size_t>(n) + 1, format, ap);
    va_end(ap);
    debug_server_send_line(big);
    std::free(big);
}

const char* debug_server_reply_text(void) { return s_resp_buf ? s_resp_buf : ""; }

uint64_t debug_server_defer_reply(void) {
    if (!s_in_command) return 0;
    s_defer_token = ++s_defer_tokens;
    s_defer_seq = s_running_seq;
    s_defer_done = false;
    s_defer_line.clear();
    s_defer_deadline_ms = now_ms() + DEBUG_SERVER_DEFER_LIMIT_MS;
    s_defer_on_timeout = nullptr;
    return s_defer_token;
}

void debug_server_set_defer_timeout(uint64_t token, void (*on_timeout)(void)) {
    if (token != 0 && token == s_defer_token) s_defer_on_timeout = on_timeout;
}

void debug_server_finish_deferred(uint64_t token, const char* line) {
    if (token == 0 || token != s_defer_token || !line) return;
    if (s_defer_seq == 0) {
        // A request run in-process: its reply is the text of the last command.
        s_defer_token = 0;
        if (s_in_command || !ensure_reply_buffer()) return;
        s_in_command = 1;
        s_resp_len = 0;
        debug_server_send_line(line);
        s_in_command = 0;
        return;
    }
    // Handed to the client at the next poll.
    s_defer_line = line;
    s_defer_done = true;
}

void debug_server_run_command(const char* line) {
    debug_server_history_init();
    if (!ensure_reply_buffer() || !line) return;
    char copy[kLineLimit + 1];
    std::snprintf(copy, sizeof copy, "%s", line);
    run_line(copy);
}

}  // extern "C"

void debug_server_request_quit() { s_quit_requested = true; }
