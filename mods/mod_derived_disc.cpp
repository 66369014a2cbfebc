// The derived-disc build: verify the patch, reuse a cached image of the
// right size, else run the decoder with a clean environment and no
// inherited descriptors, kill it when it overruns, verify and publish.
#include "mods/mod_derived_disc.h"

#include "mods/mod_disc_digests.h"
#include "platform/process.h"
#include "runtime/disc/digest.h"
#include "runtime/disc/disc_content.h"

#include <cstdio>
#include <cstdlib>
#include <system_error>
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
    const fs::path named = derived_disc_decoder(state.manager.root);
    if (!is_regular(named)) {
        err = "this mod needs the trusted xdelta3 decoder, but it is missing: " + named.string();
        return false;
    }
    // The file just checked is the one that runs: a bare name would be
    // looked for on PATH, so a relative path is made whole first.
    fs::path decoder = named;
    if (decoder.is_relative()) {
        std::error_code ec;
        const fs::path whole = fs::absolute(decoder, ec);
        if (!ec) decoder = whole;
    }
    const fs::path source = raw_image_path(state.measured_disc_path, &err);
    if (source.empty()) return false;
    const fs::path temp = cache / (plan.fingerprint + ".tmp." + std::to_string(getpid()));
    remove_quietly(temp);

    std::printf("tamarind: building derived disc for %s...\n", disc.package.c_str());
    std::fflush(stdout);
    // No shell, no environment, only the standard streams, its own process
    // group (a kill reaches anything it started) and a time limit.
    Tamarind::platform::ProcessOptions options;
    options.environment = std::vector<std::string>{};
    options.stdout_to = options.stderr_to = Tamarind::platform::ProcessOutput::inherit;
    options.timeout = time_limit;
    const Tamarind::platform::ProcessResult run = Tamarind::platform::run_process(
        {decoder.string(), "-f", "-n", "-D", "-R", "-d", "-s", source.string(), disc.patch.string(), temp.string()},
        options);
    using Tamarind::platform::ProcessEnd;
    if (run.end == ProcessEnd::failed) {
        err = "cannot start trusted xdelta3 decoder (error " + std::to_string(run.error) + ": " + run.error_text +
              ")";
        remove_quietly(temp);
        return false;
    }
    if (run.end == ProcessEnd::timed_out) {
        err = "trusted xdelta3 decoder did not finish within " + std::to_string(time_limit.count()) +
              " ms and was stopped";
        remove_quietly(temp);
        return false;
    }
    if (run.end == ProcessEnd::signaled || run.exit_code != 0) {
        err = run.end == ProcessEnd::signaled
                  ? "trusted xdelta3 decoder was ended by signal " + std::to_string(run.signal)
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
