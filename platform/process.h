/* Running another program and waiting for it: the external tools (compiler
 * toolchain, patchers, disc tools) and the tests that start the game itself.
 * A program is always run from an argument vector, never through a shell, so
 * no argument is ever parsed as shell text. */
#ifndef TAMARIND_PLATFORM_PROCESS_H
#define TAMARIND_PLATFORM_PROCESS_H

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Tamarind::platform {

/* Where one output stream of the child goes. */
enum class ProcessOutput {
    capture, /* into ProcessResult::out / err */
    discard, /* /dev/null */
    inherit, /* the caller's own stream */
};

struct ProcessOptions {
    /* The child's working folder; empty keeps the caller's. */
    std::filesystem::path working_dir;
    /* The child's whole environment as "NAME=value" entries; unset passes
     * on the caller's environment as it is at the call. */
    std::optional<std::vector<std::string>> environment;
    /* Written to the child's standard input, which is then closed; unset
     * gives the child an empty input (/dev/null), never the caller's. */
    std::optional<std::string> stdin_text;
    ProcessOutput stdout_to = ProcessOutput::capture;
    ProcessOutput stderr_to = ProcessOutput::capture;
    /* Zero waits for as long as it takes. When the time runs out the child
     * and everything it started in its process group are killed. */
    std::chrono::milliseconds timeout{0};
    /* When set, called on the caller's thread with each piece of captured
     * output as it arrives (standard output and standard error alike, in the
     * order they are read), besides collecting it: a long-running tool's log
     * can be passed on while it runs. */
    std::function<void(const char* data, size_t size)> on_output;
    /* The same, told which stream the piece came from (1 standard output,
     * 2 standard error): the two are read from separate pipes, so a line
     * one stream writes in pieces can have the other's output between its
     * pieces; a caller that takes lines keeps one per stream. */
    std::function<void(int stream, const char* data, size_t size)> on_stream_output;
    /* Zero keeps everything. Otherwise at most this many bytes are kept of
     * each captured stream; the rest is read and dropped (the child is not
     * stalled) and ProcessResult::output_truncated is set. */
    size_t output_limit = 0;
    /* When given: once it reads true, the child and everything in its
     * process group are killed (looked at every 50 ms), so a caller's
     * shutdown can end a long run from another thread. */
    const std::atomic<bool>* cancel = nullptr;
    /* Added to the child's niceness (capped at 19) from its first
     * instruction, so background work such as a compiler yields to the
     * caller; zero or less keeps the caller's. The caller's own priority
     * never changes. */
    int nice = 0;
};

enum class ProcessEnd {
    exited,    /* ended by itself; exit_code holds its status */
    signaled,  /* killed by a signal; signal holds it */
    timed_out, /* killed because the timeout ran out */
    failed,    /* could not be started or watched; error / error_text say why
                * (a program that is missing or not executable, a working
                * folder that cannot be entered, a NUL inside an argument) */
};

struct ProcessResult {
    ProcessEnd end = ProcessEnd::failed;
    int exit_code = -1; /* the exit status when end is exited, else -1 */
    int signal = 0;     /* the killing signal when end is signaled or timed_out */
    int error = 0;      /* errno of the failure when end is failed */
    std::string error_text;
    std::string out; /* captured standard output (also what came before a kill) */
    std::string err; /* captured standard error */
    bool output_truncated = false; /* output_limit dropped some output */

    bool succeeded() const { return end == ProcessEnd::exited && exit_code == 0; }
};

/* Runs argv[0] with arguments argv and waits until it has ended and its
 * captured outputs are closed. argv[0] is looked up with find_program unless
 * it holds a slash; a relative path with a slash is taken from the working
 * folder. Both outputs are read at once, so neither can fill its pipe and
 * stall the child, and any amount of output is collected. The child gets only
 * its three standard streams (no other descriptor of the caller), default
 * signal handling, an empty signal mask and a process group of its own; no
 * child is left unreaped. Safe to call from several threads at once. */
ProcessResult run_process(const std::vector<std::string>& argv, const ProcessOptions& options = {});

/* Starts the program at path `program` with the argument vector argv (argv[0]
 * is the name the child sees; it may differ from the path) and does not wait
 * for it: the child runs on by itself, outliving the caller. It keeps the
 * caller's three standard streams, working folder and process group, gets
 * default signal handling and no other descriptor, and the given environment
 * ("NAME=value" entries; unset: the caller's). 0 when started, else the
 * errno, with a line in *error_text when it is given. A caller that lives on
 * after the child ended reaps it (waitpid) with the number put in *child_id. */
int start_program(const std::filesystem::path& program, const std::vector<std::string>& argv,
                  const std::optional<std::vector<std::string>>& environment, std::string* error_text = nullptr,
                  int* child_id = nullptr);

/* The program a bare name stands for: the first regular, executable file of
 * that name in the caller's PATH (the system default path when PATH is unset).
 * Empty entries of PATH are skipped rather than read as the current folder.
 * A name holding a slash is answered as it is if it names such a file. Empty
 * when there is none. */
std::filesystem::path find_program(const std::string& name);

/* One line for logs and test messages: "exited with status 2", "killed by
 * signal 9 (Killed)", "timed out and was killed", or the failure text. */
std::string describe(const ProcessResult& result);

/* While on, a child that fork() makes in this process (the spawns above do
 * not fork) is ended when this process ends, whatever ends it: the window
 * library shows its message boxes from a forked child, which a kill of this
 * process would otherwise leave on the screen for ever. */
void forked_children_end_with_this_process(bool on);

}  // namespace Tamarind::platform

#endif
