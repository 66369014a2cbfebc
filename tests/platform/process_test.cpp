// Child processes: outputs, status and signals, start failures, working
// folder, environment, input, timeouts, and that nothing is left behind.
#include "platform/process.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"

namespace Tamarind::platform {
namespace {

using Tamarind::test::TempDir;
using Tamarind::test::write_file;

ProcessResult sh(const std::string& script, ProcessOptions options = {}) {
    return run_process({"sh", "-c", script}, options);
}

// The numbers of the descriptors open in this process.
std::vector<int> open_fds() {
    std::vector<int> fds;
    DIR* d = opendir("/proc/self/fd");
    if (!d) return fds;
    while (const dirent* e = readdir(d)) {
        if (e->d_name[0] != '.' && std::atoi(e->d_name) != dirfd(d)) fds.push_back(std::atoi(e->d_name));
    }
    closedir(d);
    return fds;
}

TEST(Process, CapturesBothOutputsSeparately) {
    ProcessResult r = run_process({"echo", "hello", "two words", "$HOME", "*"});
    EXPECT_EQ(r.end, ProcessEnd::exited);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_TRUE(r.succeeded());
    EXPECT_EQ(r.out, "hello two words $HOME *\n") << "arguments reach the program untouched, no shell between";
    EXPECT_EQ(r.err, "");

    r = sh("printf out; printf err >&2; printf more");
    EXPECT_EQ(r.out, "outmore");
    EXPECT_EQ(r.err, "err");
}

// A long-running tool's log is passed on while it runs: the callback sees
// the first line before the tool has ended.
TEST(Process, OutputIsHandedOnAsItArrives) {
    ProcessOptions options;
    std::string seen;
    bool first_line_before_end = false;
    options.on_output = [&](const char* data, size_t size) {
        seen.append(data, size);
        if (seen == "first\n") first_line_before_end = true;
    };
    const ProcessResult r =
        run_process({"sh", "-c", "echo first; sleep 0.3; echo second >&2; echo third"}, options);
    EXPECT_TRUE(r.succeeded());
    EXPECT_TRUE(first_line_before_end);
    EXPECT_EQ(r.out, "first\nthird\n");
    EXPECT_EQ(r.err, "second\n");
    EXPECT_EQ(seen.size(), r.out.size() + r.err.size());
}

// A line one stream writes in two pieces, with the other stream's line
// written between them: told apart by stream, each line arrives whole.
TEST(Process, StreamOutputSaysWhichStreamEachPieceCameFrom) {
    ProcessOptions options;
    std::string by_stream[3];
    options.on_stream_output = [&](int stream, const char* data, size_t size) {
        ASSERT_TRUE(stream == 1 || stream == 2) << stream;
        by_stream[stream].append(data, size);
    };
    const ProcessResult r = run_process(
        {"sh", "-c", "printf 'Traceback:' >&2; sleep 0.2; echo plain; sleep 0.2; printf '\\n' >&2"}, options);
    EXPECT_TRUE(r.succeeded());
    EXPECT_EQ(by_stream[1], "plain\n");
    EXPECT_EQ(by_stream[2], "Traceback:\n");
}

TEST(Process, ExitStatusesAndSignalsAreToldApart) {
    struct Case {
        const char* script;
        ProcessEnd end;
        int exit_code;
        int signal;
        const char* description;
    } cases[] = {
        {"exit 0", ProcessEnd::exited, 0, 0, "exited with status 0"},
        {"exit 3", ProcessEnd::exited, 3, 0, "exited with status 3"},
        {"exit 255", ProcessEnd::exited, 255, 0, "exited with status 255"},
        {"kill -TERM $$", ProcessEnd::signaled, -1, SIGTERM, "killed by signal 15 (SIGTERM)"},
        {"kill -KILL $$", ProcessEnd::signaled, -1, SIGKILL, "killed by signal 9 (SIGKILL)"},
    };
    for (const Case& c : cases) {
        const ProcessResult r = sh(c.script);
        EXPECT_EQ(r.end, c.end) << c.script;
        EXPECT_EQ(r.exit_code, c.exit_code) << c.script;
        EXPECT_EQ(r.signal, c.signal) << c.script;
        EXPECT_EQ(r.succeeded(), c.exit_code == 0) << c.script;
        EXPECT_EQ(describe(r), c.description);
    }
}

TEST(Process, LargeOutputsOnBothStreamsDoNotStall) {
    // 4 MiB on each stream, written interleaved: a runner reading one stream
    // at a time would leave the child blocked on the other, full pipe.
    const ProcessResult r = sh("i=0; while [ $i -lt 64 ]; do head -c 65536 /dev/zero; "
                               "head -c 65536 /dev/zero | tr '\\0' e >&2; i=$((i+1)); done");
    ASSERT_EQ(r.end, ProcessEnd::exited) << describe(r);
    EXPECT_EQ(r.out, std::string(4u << 20, '\0'));
    EXPECT_EQ(r.err, std::string(4u << 20, 'e'));
}

TEST(Process, LargeInputIsFedWhileTheOutputIsRead) {
    std::string text;
    for (int i = 0; text.size() < (3u << 20); ++i) text += "line " + std::to_string(i) + "\n";
    ProcessOptions o;
    o.stdin_text = text;
    const ProcessResult r = run_process({"cat"}, o);
    EXPECT_TRUE(r.succeeded()) << describe(r);
    EXPECT_EQ(r.out.size(), text.size());
    EXPECT_TRUE(r.out == text);
}

TEST(Process, InputIsEmptyUnlessGiven) {
    EXPECT_EQ(run_process({"wc", "-c"}).out, "0\n") << "the caller's input is never passed on";
    ProcessOptions o;
    o.stdin_text = "";
    EXPECT_EQ(run_process({"wc", "-c"}, o).out, "0\n");
    o.stdin_text = std::string("a\0b", 3);
    EXPECT_EQ(run_process({"wc", "-c"}, o).out, "3\n");
}

TEST(Process, AChildThatStopsReadingItsInputDoesNotHurtTheCaller) {
    ProcessOptions o;
    o.stdin_text = std::string(8u << 20, 'x');
    const ProcessResult r = run_process({"head", "-c", "5"}, o);
    EXPECT_TRUE(r.succeeded()) << describe(r);
    EXPECT_EQ(r.out, "xxxxx");
    sigset_t pending;
    sigpending(&pending);
    EXPECT_EQ(sigismember(&pending, SIGPIPE), 0) << "no SIGPIPE left for the caller";
}

TEST(Process, MissingProgramsAreAClearFailure) {
    TempDir dir;
    write_file(dir / "not_executable", "#!/bin/sh\n");
    struct Case {
        std::vector<std::string> argv;
        int error;
        std::string text;
    } cases[] = {
        {{"tamarind-no-such-program-anywhere"}, ENOENT,
         "cannot run 'tamarind-no-such-program-anywhere': not found on PATH"},
        {{(dir / "absent").string()}, ENOENT,
         "cannot run '" + (dir / "absent").string() + "': No such file or directory"},
        {{(dir / "not_executable").string()}, EACCES,
         "cannot run '" + (dir / "not_executable").string() + "': Permission denied"},
        {{dir.path().string()}, EACCES, "cannot run '" + dir.path().string() + "': Permission denied"},
        {{""}, ENOENT, "cannot run '': not found on PATH"},
        {{}, EINVAL, "cannot run a program: no program given"},
        {{"echo", std::string("a\0b", 3)}, EINVAL, "cannot run 'echo': an argument holds a NUL byte"},
    };
    for (const Case& c : cases) {
        const ProcessResult r = run_process(c.argv);
        EXPECT_EQ(r.end, ProcessEnd::failed) << c.text;
        EXPECT_EQ(r.error, c.error) << c.text;
        EXPECT_EQ(r.error_text, c.text);
        EXPECT_EQ(describe(r), c.text);
        EXPECT_FALSE(r.succeeded());
    }
}

TEST(Process, WorkingFolder) {
    TempDir dir;
    write_file(dir / "marker", "here");
    ProcessOptions o;
    o.working_dir = dir.path();
    ProcessResult r = run_process({"cat", "marker"}, o);
    EXPECT_TRUE(r.succeeded()) << describe(r) << r.err;
    EXPECT_EQ(r.out, "here");

    // A relative program path is taken from the working folder.
    write_file(dir / "tool", "#!/bin/sh\necho tool ran in \"$PWD\"\n");
    ASSERT_EQ(chmod((dir / "tool").c_str(), 0755), 0);
    r = run_process({"./tool"}, o);
    EXPECT_EQ(r.out, "tool ran in " + dir.path().string() + "\n") << describe(r);

    o.working_dir = dir / "missing";
    r = run_process({"true"}, o);
    EXPECT_EQ(r.end, ProcessEnd::failed);
    EXPECT_EQ(r.error, ENOENT);
    EXPECT_EQ(r.error_text, "cannot run 'true': cannot enter working folder '" + (dir / "missing").string() +
                                "': No such file or directory");
    o.working_dir = dir / "marker";
    r = run_process({"true"}, o);
    EXPECT_EQ(r.error, ENOTDIR) << r.error_text;
}

TEST(Process, EnvironmentIsInheritedOrReplacedWhole) {
    ASSERT_EQ(setenv("TAMARIND_PROCESS_TEST", "inherited", 1), 0);
    EXPECT_EQ(sh("printf %s \"$TAMARIND_PROCESS_TEST\"").out, "inherited");

    ProcessOptions o;
    o.environment = std::vector<std::string>{"ONLY=this one", "EMPTY="};
    const ProcessResult r = run_process({"env"}, o);
    unsetenv("TAMARIND_PROCESS_TEST");
    EXPECT_TRUE(r.succeeded()) << describe(r);
    EXPECT_EQ(r.out, "ONLY=this one\nEMPTY=\n");

    o.environment = std::vector<std::string>{};
    EXPECT_EQ(run_process({"env"}, o).out, "") << "an empty environment is not the inherited one";
    o.environment = std::vector<std::string>{"NO_EQUALS_SIGN"};
    EXPECT_EQ(run_process({"env"}, o).error_text, "cannot run 'env': an environment entry is not NAME=value");
}

TEST(Process, OutputsCanBeDiscarded) {
    ProcessOptions o;
    o.stdout_to = ProcessOutput::discard;
    o.stderr_to = ProcessOutput::discard;
    ProcessResult r = sh("echo out; echo err >&2; exit 4", o);
    EXPECT_EQ(r.exit_code, 4);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    o.stdout_to = ProcessOutput::capture;
    r = sh("echo out; echo err >&2", o);
    EXPECT_EQ(r.out, "out\n");
    EXPECT_EQ(r.err, "");
}

TEST(Process, TimeoutKillsTheChildAndWhatItStarted) {
    ProcessOptions o;
    o.timeout = std::chrono::milliseconds(300);
    // The shell starts sleep as a child of its own, which also holds the
    // output pipe: only killing the whole group ends the wait.
    ProcessResult r = sh("echo started; sleep 60; echo not reached", o);
    EXPECT_EQ(r.end, ProcessEnd::timed_out);
    EXPECT_EQ(r.signal, SIGKILL);
    EXPECT_EQ(r.exit_code, -1);
    EXPECT_EQ(r.out, "started\n") << "what came before the kill is kept";
    EXPECT_EQ(describe(r), "timed out and was killed");

    // A child that closed its outputs but runs on is still timed.
    r = sh("exec >&- 2>&-; sleep 60", o);
    EXPECT_EQ(r.end, ProcessEnd::timed_out);

    // Without outputs to watch at all.
    o.stdout_to = o.stderr_to = ProcessOutput::discard;
    r = sh("sleep 60", o);
    EXPECT_EQ(r.end, ProcessEnd::timed_out);

    // A quick child under a timeout ends normally.
    o.timeout = std::chrono::milliseconds(60000);
    r = sh("exec >&- 2>&-; exit 7", o);
    EXPECT_EQ(r.end, ProcessEnd::exited);
    EXPECT_EQ(r.exit_code, 7);
}

TEST(Process, NoChildOrDescriptorIsLeftBehind) {
    // A descriptor opened without close-on-exec must not reach the child.
    const int leaky = open("/dev/null", O_RDONLY);
    ASSERT_GE(leaky, 3);
    const std::vector<int> before = open_fds();
    const ProcessResult r = run_process({"ls", "/proc/self/fd"});
    EXPECT_EQ(r.out, "0\n1\n2\n3\n") << "0..2, and 3 for the folder ls itself reads";
    close(leaky);

    ProcessOptions o;
    o.stdin_text = "x";
    o.timeout = std::chrono::milliseconds(200);
    for (const char* script : {"exit 0", "kill -9 $$", "sleep 60", "cat >/dev/null"}) sh(script, o);
    run_process({"tamarind-no-such-program-anywhere"});
    std::vector<int> after = open_fds();
    after.push_back(leaky);
    std::sort(after.begin(), after.end());
    after.erase(std::unique(after.begin(), after.end()), after.end());
    EXPECT_EQ(after, before) << "every pipe end is closed";
    errno = 0;
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1) << "no child is left, not even a zombie";
    EXPECT_EQ(errno, ECHILD);
}

TEST(Process, ThreadsRunChildrenAtOnceWithoutSharingDescriptors) {
    // Each thread's pipes are open while the others start children: none of
    // them may reach another thread's child.
    std::vector<std::string> outs(8), listings(8);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < outs.size(); ++t) {
        threads.emplace_back([t, &outs, &listings] {
            ProcessOptions o;
            o.stdin_text = std::string(100000, char('a' + t));
            for (int i = 0; i < 10; ++i) {
                outs[t] += run_process({"tr", "a-z", "A-Z"}, o).out.substr(0, 1);
                listings[t] += run_process({"ls", "/proc/self/fd"}).out;
            }
        });
    }
    for (std::thread& th : threads) th.join();
    std::string one_listing;
    for (int i = 0; i < 10; ++i) one_listing += "0\n1\n2\n3\n";
    for (size_t t = 0; t < outs.size(); ++t) {
        EXPECT_EQ(outs[t], std::string(10, char('A' + t)));
        EXPECT_EQ(listings[t], one_listing) << "thread " << t;
    }
}

TEST(Process, FindProgramSearchesThePath) {
    const std::filesystem::path sh_path = find_program("sh");
    ASSERT_FALSE(sh_path.empty());
    EXPECT_TRUE(sh_path.is_absolute()) << sh_path;
    EXPECT_EQ(sh_path.filename(), "sh");
    EXPECT_EQ(find_program("tamarind-no-such-program-anywhere"), "");
    EXPECT_EQ(find_program(""), "");
    EXPECT_EQ(find_program("/bin/sh"), "/bin/sh");
    EXPECT_EQ(find_program("/dev/null"), "") << "not a regular file";

    TempDir dir;
    write_file(dir / "mytool", "#!/bin/sh\necho mine\n");
    write_file(dir / "plain", "");
    ASSERT_EQ(chmod((dir / "mytool").c_str(), 0755), 0);
    const std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    // An empty entry would mean the current folder; it is never searched.
    setenv("PATH", (":" + dir.path().string() + ":" + old_path).c_str(), 1);
    const std::filesystem::path found = find_program("mytool");
    const ProcessResult r = run_process({"mytool"});
    const std::filesystem::path plain = find_program("plain");
    {
        Tamarind::test::ScopedCwd cwd(dir.path());
        setenv("PATH", ":/nonexistent", 1);
        EXPECT_EQ(find_program("mytool"), "");
    }
    setenv("PATH", old_path.c_str(), 1);
    EXPECT_EQ(found, dir / "mytool");
    EXPECT_EQ(r.out, "mine\n");
    EXPECT_EQ(plain, "") << "not executable";
}

}  // namespace
}  // namespace Tamarind::platform
