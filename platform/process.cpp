// Child processes over posix_spawn: it starts the child without copying the
// caller's memory, is safe in a threaded caller (unlike code run between fork
// and exec), and reports a failed exec (missing program, no permission) as its
// own return value instead of through an exit status.
#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>
#include <utility>

extern char** environ;

namespace Tamarind::platform {
namespace {

class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    int get() const { return fd_; }
    bool is_open() const { return fd_ >= 0; }
    // Never retried on EINTR: Linux has released the number by then.
    void reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

// Moves a descriptor above 0..2, so that putting pipe ends onto the standard
// stream numbers in the child cannot overwrite one another even when the
// caller runs with a standard stream closed.
bool lift_above_stdio(Fd& fd) {
    if (fd.get() > 2) return true;
    const int moved = ::fcntl(fd.get(), F_DUPFD_CLOEXEC, 3);
    if (moved < 0) return false;
    fd = Fd(moved);
    return true;
}

// Both ends close-on-exec, so a child started meanwhile by another thread
// never inherits them (the child's own copies are made by dup2).
int make_pipe(Fd& read_end, Fd& write_end) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return errno;
    read_end = Fd(fds[0]);
    write_end = Fd(fds[1]);
    if (!lift_above_stdio(read_end) || !lift_above_stdio(write_end)) return errno;
    return 0;
}

void set_nonblocking(const Fd& fd) {
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags >= 0) ::fcntl(fd.get(), F_SETFL, flags | O_NONBLOCK);
}

std::string error_message(int error) { return std::system_category().message(error); }

// Exec looks at the effective ids, so the test does too.
bool is_executable_file(const std::string& path, int& error) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        error = errno;
        return false;
    }
    if (!S_ISREG(st.st_mode) || ::faccessat(AT_FDCWD, path.c_str(), X_OK, AT_EACCESS) != 0) {
        error = EACCES;
        return false;
    }
    return true;
}

// find_program with the reason for an empty answer: ENOENT when no file of
// that name exists, EACCES when one does but cannot be run.
std::string lookup_program(const std::string& name, int& error) {
    error = ENOENT;
    if (name.empty()) return {};
    if (name.find('/') != std::string::npos) return is_executable_file(name, error) ? name : std::string();
    std::string dirs;
    if (const char* path = std::getenv("PATH")) {
        dirs = path;
    } else {
        dirs.resize(::confstr(_CS_PATH, nullptr, 0));
        if (!dirs.empty()) ::confstr(_CS_PATH, dirs.data(), dirs.size());
        dirs.resize(std::strlen(dirs.c_str()));
    }
    size_t from = 0;
    while (from <= dirs.size()) {
        size_t to = dirs.find(':', from);
        if (to == std::string::npos) to = dirs.size();
        if (to > from) {
            const std::string candidate = dirs.substr(from, to - from) + "/" + name;
            int why = 0;
            if (is_executable_file(candidate, why)) return candidate;
            if (why == EACCES) error = EACCES;
        }
        from = to + 1;
    }
    return {};
}

ProcessResult failure(int error, std::string text) {
    ProcessResult r;
    r.end = ProcessEnd::failed;
    r.error = error;
    r.error_text = std::move(text);
    return r;
}

ProcessResult cannot_run(const std::string& program, int error, const std::string& why = {}) {
    return failure(error, "cannot run '" + program + "': " + (why.empty() ? error_message(error) : why));
}

// The spawn attributes and file actions, freed on every way out. Their
// setters only fail for want of memory; the first failure is kept.
struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    int failed = 0;
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attr);
    }
    ~SpawnSetup() {
        posix_spawnattr_destroy(&attr);
        posix_spawn_file_actions_destroy(&actions);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
    void step(int rc) {
        if (failed == 0) failed = rc;
    }
    // Handlers are reset by exec anyway; this also undoes signals the caller
    // ignores (an ignored SIGPIPE would outlive exec), and its blocked ones.
    // The flags that make them count are the caller's to set.
    void default_signals() {
        sigset_t all, none;
        sigfillset(&all);
        sigemptyset(&none);
        step(posix_spawnattr_setsigdefault(&attr, &all));
        step(posix_spawnattr_setsigmask(&attr, &none));
    }
};

// The started child until it is reaped; if anything throws meanwhile it is
// killed with its group and reaped, so no zombie or stray child stays behind.
class Child {
public:
    explicit Child(pid_t pid) : pid_(pid) {}
    ~Child() {
        if (!reaped_) {
            kill_group();
            int status;
            reap(status);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // The child is not reaped before the end, so its number (and with it the
    // group's) cannot be reused while the group is being killed.
    void kill_group() const {
        ::kill(-pid_, SIGKILL);
        ::kill(pid_, SIGKILL);  // in case it left its group
    }
    // Whether it has ended, leaving it a zombie until reap().
    bool has_ended() const {
        siginfo_t info{};
        while (::waitid(P_PID, id_t(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
            if (errno != EINTR) return true;  // nothing left to wait for
        }
        return info.si_pid != 0;
    }
    // Waits for the end and answers the wait status; or 0 with the errno
    // when there is none to have (the caller ignores SIGCHLD, so the kernel
    // reaped the child itself).
    int reap(int& status) {
        reaped_ = true;
        status = 0;
        while (::waitpid(pid_, &status, 0) < 0) {
            if (errno != EINTR) return errno;
        }
        return 0;
    }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_;
    bool reaped_ = false;
};

// Writes what the child's input pipe takes now. A child that stops reading
// closes the pipe: the rest of the text is dropped and SIGPIPE, blocked for
// the write, is taken back so it never reaches the caller.
void feed(Fd& in, const std::string& text, size_t& done) {
    sigset_t pipe_only, saved, pending;
    sigemptyset(&pipe_only);
    sigaddset(&pipe_only, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_only, &saved);
    sigpending(&pending);
    const bool was_pending = sigismember(&pending, SIGPIPE) == 1;
    while (in.is_open() && done < text.size()) {
        const size_t chunk = std::min<size_t>(text.size() - done, 1 << 16);
        const ssize_t n = ::write(in.get(), text.data() + done, chunk);
        if (n > 0) {
            done += size_t(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            break;
        } else {
            if (errno == EPIPE && !was_pending) {
                const timespec zero{};
                while (sigtimedwait(&pipe_only, nullptr, &zero) < 0 && errno == EINTR) {
                }
            }
            in.reset();
        }
    }
    if (done == text.size()) in.reset();
    pthread_sigmask(SIG_SETMASK, &saved, nullptr);
}

// Reads what an output pipe holds now; closes it at its end.
void drain(Fd& fd, std::string& into, const std::function<void(const char*, size_t)>& seen, size_t limit,
           bool& truncated) {
    char buf[1 << 16];
    while (fd.is_open()) {
        const ssize_t n = ::read(fd.get(), buf, sizeof buf);
        if (n > 0) {
            size_t keep = size_t(n);
            if (limit && into.size() + keep > limit) {
                keep = limit > into.size() ? limit - into.size() : 0;
                truncated = true;
            }
            into.append(buf, keep);
            if (seen) seen(buf, size_t(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            return;
        } else {
            fd.reset();
        }
    }
}

bool holds_nul(const std::string& s) { return s.find('\0') != std::string::npos; }

bool environment_valid(const std::optional<std::vector<std::string>>& environment) {
    if (!environment) return true;
    for (const std::string& e : *environment) {
        if (holds_nul(e) || e.find('=') == std::string::npos) return false;
    }
    return true;
}

// The strings as the NULL-ended array exec takes (valid while they live).
std::vector<char*> c_strings(const std::vector<std::string>& strings) {
    std::vector<char*> out;
    out.reserve(strings.size() + 1);
    for (const std::string& s : strings) out.push_back(const_cast<char*>(s.c_str()));
    out.push_back(nullptr);
    return out;
}

// The child's environment: the given entries (kept in store), else ours.
char** environment_of(const std::optional<std::vector<std::string>>& environment, std::vector<char*>& store) {
    if (!environment) return environ;
    store = c_strings(*environment);
    return store.data();
}

// posix_spawn with the child's niceness raised by `nice`. Niceness belongs
// to a thread on Linux and a new process takes its creator's, so a thread
// of its own lowers its priority and starts the child: the child runs at
// that priority from its start, and the caller's threads keep theirs (a
// raised niceness could not be lowered back without privilege).
int spawn_niced(pid_t& pid, const std::string& program, const posix_spawn_file_actions_t* actions,
                const posix_spawnattr_t* attr, char* const* args, char* const* envp, int nice) {
    if (nice <= 0) return posix_spawn(&pid, program.c_str(), actions, attr, args, envp);
    int spawned = EAGAIN;
    try {
        std::thread starter([&] {
            const id_t self = static_cast<id_t>(::syscall(SYS_gettid));
            errno = 0;
            const int current = ::getpriority(PRIO_PROCESS, self);
            const int base = errno != 0 ? 0 : current;
            // Best effort: when the priority cannot change the child still runs.
            (void)::setpriority(PRIO_PROCESS, self, std::min(19, base + std::min(nice, 39)));
            spawned = posix_spawn(&pid, program.c_str(), actions, attr, args, envp);
        });
        starter.join();
    } catch (const std::system_error&) {
        return EAGAIN;
    }
    return spawned;
}

}  // namespace

std::filesystem::path find_program(const std::string& name) {
    int error = 0;
    return lookup_program(name, error);
}

ProcessResult run_process(const std::vector<std::string>& argv, const ProcessOptions& options) {
    if (argv.empty()) return failure(EINVAL, "cannot run a program: no program given");
    const std::string& name = argv[0];
    for (const std::string& a : argv) {
        if (holds_nul(a)) return cannot_run(name, EINVAL, "an argument holds a NUL byte");
    }
    if (!environment_valid(options.environment)) {
        return cannot_run(name, EINVAL, "an environment entry is not NAME=value");
    }
    const std::string& folder = options.working_dir.native();
    if (!folder.empty()) {
        struct stat st;
        int error = 0;
        if (::stat(folder.c_str(), &st) != 0) error = errno;
        else if (!S_ISDIR(st.st_mode)) error = ENOTDIR;
        else if (::access(folder.c_str(), X_OK) != 0) error = errno;
        if (error != 0) {
            return cannot_run(name, error, "cannot enter working folder '" + folder + "': " + error_message(error));
        }
    }
    std::string program = name;
    if (name.find('/') == std::string::npos) {
        int error = 0;
        program = lookup_program(name, error);
        if (program.empty()) return cannot_run(name, error, error == ENOENT ? "not found on PATH" : "");
    }

    Fd in_read, in_write, out_read, out_write, err_read, err_write;
    const bool feeds = options.stdin_text.has_value();
    const bool captures_out = options.stdout_to == ProcessOutput::capture;
    const bool captures_err = options.stderr_to == ProcessOutput::capture;
    int pipe_error = 0;
    if (feeds && pipe_error == 0) pipe_error = make_pipe(in_read, in_write);
    if (captures_out && pipe_error == 0) pipe_error = make_pipe(out_read, out_write);
    if (captures_err && pipe_error == 0) pipe_error = make_pipe(err_read, err_write);
    if (pipe_error != 0) return cannot_run(name, pipe_error);

    SpawnSetup setup;
    posix_spawn_file_actions_t* fa = &setup.actions;
    if (feeds) setup.step(posix_spawn_file_actions_adddup2(fa, in_read.get(), 0));
    else setup.step(posix_spawn_file_actions_addopen(fa, 0, "/dev/null", O_RDONLY, 0));
    const Fd* out_ends[2] = {&out_write, &err_write};
    const ProcessOutput modes[2] = {options.stdout_to, options.stderr_to};
    for (int i = 0; i < 2; ++i) {
        const int target = i + 1;
        if (modes[i] == ProcessOutput::capture) {
            setup.step(posix_spawn_file_actions_adddup2(fa, out_ends[i]->get(), target));
        } else if (modes[i] == ProcessOutput::discard) {
            setup.step(posix_spawn_file_actions_addopen(fa, target, "/dev/null", O_WRONLY, 0));
        }
    }
    // Descriptors the caller opened without close-on-exec stay out of the child.
    setup.step(posix_spawn_file_actions_addclosefrom_np(fa, 3));
    if (!folder.empty()) setup.step(posix_spawn_file_actions_addchdir_np(fa, folder.c_str()));

    setup.default_signals();
    // A group of its own, so a timeout also ends whatever the child started.
    setup.step(posix_spawnattr_setpgroup(&setup.attr, 0));
    setup.step(posix_spawnattr_setflags(
        &setup.attr, short(POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP)));
    if (setup.failed != 0) return cannot_run(name, setup.failed);

    std::vector<char*> args = c_strings(argv);
    std::vector<char*> env;
    char** envp = environment_of(options.environment, env);

    pid_t pid = 0;
    const int spawned = spawn_niced(pid, program, &setup.actions, &setup.attr, args.data(), envp, options.nice);
    in_read.reset();
    out_write.reset();
    err_write.reset();
    if (spawned != 0) return cannot_run(program, spawned);

    Child child(pid);
    ProcessResult result;
    const std::string no_text;
    const std::string& text = feeds ? *options.stdin_text : no_text;
    size_t fed = 0;
    for (Fd* fd : {&in_write, &out_read, &err_read}) {
        if (fd->is_open()) set_nonblocking(*fd);
    }
    if (feeds) feed(in_write, text, fed);

    using Clock = std::chrono::steady_clock;
    const bool limited = options.timeout.count() > 0;
    const Clock::time_point deadline = Clock::now() + options.timeout;
    bool timed_out = false;
    bool cancelled = false;
    int watch_error = 0;
    Fd exit_watch;  // a pidfd, readable once the child has ended
    bool exit_watch_tried = false;
    const auto seen_by = [&options](int stream) -> std::function<void(const char*, size_t)> {
        if (!options.on_output && !options.on_stream_output) return {};
        return [&options, stream](const char* data, size_t size) {
            if (options.on_output) options.on_output(data, size);
            if (options.on_stream_output) options.on_stream_output(stream, data, size);
        };
    };
    const std::function<void(const char*, size_t)> seen_out = seen_by(1), seen_err = seen_by(2);
    for (;;) {
        const bool pipes_open = in_write.is_open() || out_read.is_open() || err_read.is_open();
        // Without a timeout the wait for the end is the blocking reap below.
        if (!pipes_open && ((!limited && !options.cancel) || child.has_ended())) break;
        if (options.cancel && options.cancel->load()) {
            cancelled = true;
            break;
        }
        int wait_ms = -1;
        if (limited) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) {
                timed_out = true;
                break;
            }
            wait_ms = int(std::min<long long>(left, INT_MAX));
        }
        if (options.cancel) wait_ms = wait_ms < 0 ? 50 : std::min(wait_ms, 50);
        pollfd fds[3];
        Fd* owners[3];
        nfds_t n = 0;
        const auto watch = [&](Fd& fd, short events) {
            if (!fd.is_open()) return;
            fds[n] = pollfd{fd.get(), events, 0};
            owners[n++] = &fd;
        };
        watch(in_write, POLLOUT);
        watch(out_read, POLLIN);
        watch(err_read, POLLIN);
        if (!pipes_open) {
            // The outputs are closed but the child runs on: wait for its end
            // or the deadline. Without pidfds, look again every 10 ms.
            if (!exit_watch_tried) {
                exit_watch_tried = true;
                exit_watch = Fd(int(::syscall(SYS_pidfd_open, pid, 0)));
            }
            if (exit_watch.is_open()) watch(exit_watch, POLLIN);
            else wait_ms = std::min(wait_ms, 10);
        }
        const int ready = ::poll(fds, n, wait_ms);
        if (ready < 0) {
            if (errno == EINTR) continue;
            watch_error = errno;
            break;
        }
        for (nfds_t i = 0; i < n; ++i) {
            if (fds[i].revents == 0) continue;
            if (owners[i] == &in_write) feed(in_write, text, fed);
            else if (owners[i] == &out_read)
                drain(out_read, result.out, seen_out, options.output_limit, result.output_truncated);
            else if (owners[i] == &err_read)
                drain(err_read, result.err, seen_err, options.output_limit, result.output_truncated);
        }
    }
    if (timed_out || cancelled || watch_error != 0) child.kill_group();
    in_write.reset();
    out_read.reset();
    err_read.reset();
    int status = 0;
    const int reap_error = child.reap(status);
    if (watch_error != 0 || (reap_error != 0 && !timed_out)) {
        // What was read so far still helps to tell what went wrong.
        const int error = watch_error != 0 ? watch_error : reap_error;
        ProcessResult lost = failure(error, "lost track of '" + program + "': " + error_message(error));
        lost.out = std::move(result.out);
        lost.err = std::move(result.err);
        return lost;
    }
    if (timed_out) {
        result.end = ProcessEnd::timed_out;
        result.signal = SIGKILL;
    } else if (WIFEXITED(status)) {
        result.end = ProcessEnd::exited;
        result.exit_code = WEXITSTATUS(status);
    } else {
        result.end = ProcessEnd::signaled;
        result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    }
    return result;
}

int start_program(const std::filesystem::path& program, const std::vector<std::string>& argv,
                  const std::optional<std::vector<std::string>>& environment, std::string* error_text,
                  int* child_id) {
    const auto refuse = [&](int error, const std::string& why) {
        if (error_text) *error_text = "cannot start '" + program.string() + "': " + (why.empty() ? error_message(error) : why);
        return error;
    };
    if (argv.empty() || program.empty()) return refuse(EINVAL, "no program given");
    for (const std::string& a : argv) {
        if (holds_nul(a)) return refuse(EINVAL, "an argument holds a NUL byte");
    }
    if (!environment_valid(environment)) return refuse(EINVAL, "an environment entry is not NAME=value");
    SpawnSetup setup;
    setup.step(posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3));
    setup.default_signals();
    setup.step(posix_spawnattr_setflags(&setup.attr, short(POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK)));
    if (setup.failed != 0) return refuse(setup.failed, {});
    std::vector<char*> args = c_strings(argv);
    std::vector<char*> env;
    char** envp = environment_of(environment, env);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &setup.actions, &setup.attr, args.data(), envp);
    if (spawned != 0) return refuse(spawned, {});
    if (child_id) *child_id = int(pid);
    return 0;
}

std::string describe(const ProcessResult& result) {
    switch (result.end) {
    case ProcessEnd::exited:
        return "exited with status " + std::to_string(result.exit_code);
    case ProcessEnd::signaled: {
        const char* abbrev = sigabbrev_np(result.signal);
        return "killed by signal " + std::to_string(result.signal) +
               (abbrev ? " (SIG" + std::string(abbrev) + ")" : std::string());
    }
    case ProcessEnd::timed_out:
        return "timed out and was killed";
    case ProcessEnd::failed:
        break;
    }
    return result.error_text;
}

namespace {

std::atomic<bool> s_children_end_with_us{false};
std::atomic<pid_t> s_forking_process{0};

// Runs in the new child, right after fork(): only calls that are safe there.
void end_with_parent() {
    if (!s_children_end_with_us.load()) return;
#ifdef __linux__
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
    // The parent may have ended before the request was made.
    if (::getppid() != s_forking_process.load()) ::_exit(127);
}

}  // namespace

void forked_children_end_with_this_process(bool on) {
    static std::once_flag registered;
    std::call_once(registered, [] { ::pthread_atfork(nullptr, nullptr, end_with_parent); });
    s_forking_process.store(::getpid());
    s_children_end_with_us.store(on);
}

}  // namespace Tamarind::platform
