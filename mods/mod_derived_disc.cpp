// The derived-disc build: verify the patch, reuse a cached image of the
// right size, else run the decoder with a clean environment and no
// inherited descriptors, kill it when it overruns, verify and publish.
#include "mods/mod_derived_disc.h"

#include "mods/mod_disc_digests.h"
#include "runtime/disc/digest.h"
#include "runtime/disc/disc_content.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace TamarindV4 {
namespace {

namespace fs = std::filesystem;

bool is_regular(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec) && !ec;
}

void remove_quietly(const fs::path& p) {
    std::error_code ec;
    fs::remove(p, ec);
}

// The patch is a plain file, not a disc image: its digest is its bytes'.
bool patch_digest(const fs::path& patch, std::string& digest) {
    uint8_t d[32];
    if (psx_sha256_file(patch, d) != PsxFileHashResult::ok) return false;
    char hex[65];
    psx_digest_hex(d, sizeof d, hex);
    digest = hex;
    return true;
}

// A plan fingerprint names cache files, so only lower-case hex is taken.
bool safe_fingerprint(const std::string& fp) {
    if (fp.empty()) return false;
    for (const char c : fp) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

struct DecoderRun {
    bool started = false;
    int start_error = 0;
    bool timed_out = false;
    int exit_code = 0;
    int signal = 0;
};

DecoderRun run_decoder(const fs::path& decoder, const std::vector<std::string>& args,
                       std::chrono::milliseconds limit) {
    DecoderRun run;
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    char* envp[] = {nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only the standard streams reach the decoder; its input is empty.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // Its own process group, so a kill reaches anything it started.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, decoder.c_str(), &actions, &attr, argv.data(), envp);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        run.start_error = rc;
        return run;
    }
    run.started = true;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (done < 0 && errno != EINTR) return run;  // nothing left to wait for
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(-pid, SIGKILL);
            kill(pid, SIGKILL);
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            run.timed_out = true;
            return run;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (WIFEXITED(status)) {
        run.exit_code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        run.signal = WTERMSIG(status);
    }
    return run;
}

}  // namespace

fs::path derived_disc_decoder(const fs::path& mods_folder) {
    const char* env = std::getenv("TAMARIND_XDELTA3");
    if (env && *env) return fs::path(env);
    const fs::path beside = mods_folder.parent_path() / "xdelta3";
    if (is_regular(beside)) return beside;
    return "/usr/bin/xdelta3";
}

bool materialize_derived_disc(RuntimeMods& state, const ModResolution& plan, fs::path& output, std::string* error,
                              std::chrono::milliseconds time_limit) {
    output.clear();
    if (plan.derived_discs.empty()) return true;
    std::string scratch;
    std::string& err = error ? *error : scratch;
    const ModResolution::DerivedDisc& disc = plan.derived_discs.front();

    std::string digest;
    if (!patch_digest(disc.patch, digest) || digest != disc.patch_sha256) {
        err = disc.package + ": derived-disc patch checksum failed";
        return false;
    }
    if (!safe_fingerprint(plan.fingerprint)) {
        err = disc.package + ": derived disc needs the plan fingerprint";
        return false;
    }
    const fs::path cache = state.manager.root / "cache";
    const fs::path cached = cache / (plan.fingerprint + ".bin");
    {
        std::error_code ec;
        const bool regular = fs::is_regular_file(cached, ec);
        const uintmax_t size = regular && !ec ? fs::file_size(cached, ec) : 0;
        if (regular && !ec && size == disc.output_size) {
            output = cached;
            return true;
        }
    }
    {
        std::error_code ec;
        fs::create_directories(cache, ec);
        if (ec) {
            err = "cannot create derived-disc cache: " + ec.message();
            return false;
        }
    }
    const fs::path decoder = derived_disc_decoder(state.manager.root);
    if (!is_regular(decoder)) {
        err = "this mod needs the trusted xdelta3 decoder, but it is missing: " + decoder.string();
        return false;
    }
    const fs::path source = raw_image_path(state.measured_disc_path, &err);
    if (source.empty()) return false;
    const fs::path temp = cache / (plan.fingerprint + ".tmp." + std::to_string(getpid()));
    remove_quietly(temp);

    std::printf("tamarind: building derived disc for %s...\n", disc.package.c_str());
    std::fflush(stdout);
    const DecoderRun run = run_decoder(decoder,
                                       {decoder.string(), "-f", "-n", "-D", "-R", "-d", "-s", source.string(),
                                        disc.patch.string(), temp.string()},
                                       time_limit);
    if (!run.started) {
        err = "cannot start trusted xdelta3 decoder (error " + std::to_string(run.start_error) + ": " +
              std::strerror(run.start_error) + ")";
        remove_quietly(temp);
        return false;
    }
    if (run.timed_out) {
        err = "trusted xdelta3 decoder did not finish within " + std::to_string(time_limit.count()) +
              " ms and was stopped";
        remove_quietly(temp);
        return false;
    }
    if (run.signal != 0 || run.exit_code != 0) {
        err = run.signal != 0 ? "trusted xdelta3 decoder was ended by signal " + std::to_string(run.signal)
                              : "trusted xdelta3 decoder failed with exit code " + std::to_string(run.exit_code);
        remove_quietly(temp);
        return false;
    }
    {
        std::error_code ec;
        const bool regular = fs::is_regular_file(temp, ec);
        const uintmax_t size = regular && !ec ? fs::file_size(temp, ec) : 0;
        if (!regular || ec || size != disc.output_size) {
            remove_quietly(temp);
            err = disc.package + ": derived disc has the wrong output size";
            return false;
        }
    }
    if (!disc_content_sha256(temp, digest, nullptr) || digest != disc.output_sha256) {
        remove_quietly(temp);
        err = disc.package + ": derived disc checksum failed";
        return false;
    }
    std::error_code ec;
    fs::rename(temp, cached, ec);
    if (ec) {
        remove_quietly(cached);
        ec.clear();
        fs::rename(temp, cached, ec);
        if (ec) {
            remove_quietly(temp);
            err = "cannot publish derived-disc cache: " + ec.message();
            return false;
        }
    }
    std::printf("tamarind: cached derived disc %s\n", cached.string().c_str());
    std::fflush(stdout);
    output = cached;
    return true;
}

}  // namespace TamarindV4
