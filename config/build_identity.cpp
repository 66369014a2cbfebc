#include "config/build_identity.h"

#include "runtime/disc/digest.h"

#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Names the generated sources this build was made from.
constexpr const char kBuildIdentity[] = "b7400431ea9656e98eb0104cbe65ea0662ad479a934215737da05ee10f1006aa";

}  // namespace

// The player's release number, shown by --version.
const char* build_version() { return "0.1.0"; }
const char* build_execution_label() { return "ENHANCED"; }
const char* build_identity() { return kBuildIdentity; }

namespace {

struct ExecutableDigest {
    bool valid = false;
    uint8_t digest[32] = {};
};

// The running executable's path, read with a growing buffer (512 bytes,
// doubled up to 32,767); empty when it cannot be read or is longer.
std::string running_executable_path() {
    size_t cap = 512;
    for (;;) {
        std::vector<char> buf(cap);
        ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0) return {};
        if (static_cast<size_t>(n) < buf.size()) return std::string(buf.data(), static_cast<size_t>(n));
        if (cap == 32767) return {};
        cap = cap * 2 < 32767 ? cap * 2 : 32767;
    }
}

const ExecutableDigest& executable_digest() {
    static const ExecutableDigest digest = [] {
        ExecutableDigest d;
        try {
            std::string path = running_executable_path();
            if (!path.empty()) d.valid = psx_sha256_file_utf8(path.c_str(), d.digest) == 0;
        } catch (...) {
            d.valid = false;
        }
        return d;
    }();
    return digest;
}

}  // namespace

extern "C" int psx_running_executable_sha256(uint8_t digest[32]) {
    if (!digest) return 0;
    const ExecutableDigest& d = executable_digest();
    if (!d.valid) return 0;
    std::memcpy(digest, d.digest, sizeof d.digest);
    return 1;
}

