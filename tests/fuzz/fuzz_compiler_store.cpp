// The shared overlay compiler store as its verification reads it, picked by
// the first byte: a manifest of any bytes in a store named (and pinned) by
// that manifest's own digest, so the lines themselves are judged; or a pin
// file of any bytes over a sound store. Either the compiler line comes back
// as it was given, with the manifest listing the compiler under its digest,
// or the one refusal names a path.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "harness.h"
#include "host/startup/compiler_store.h"
#include "runtime/disc/digest.h"

namespace fs = std::filesystem;

namespace {

const char kHead[] = "shared overlay compiler unavailable or corrupt: ";
const char kTail[] = "; repair or reinstall the shared compiler store, or rebuild as portable";

std::string text_digest(const std::string& text) {
    uint8_t d[32];
    psx_sha256_compute(text.data(), text.size(), d);
    char hex[65];
    psx_digest_hex(d, sizeof d, hex);
    return hex;
}

void write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    if (FILE* f = std::fopen(p.c_str(), "wb")) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
}

// A fresh store under scratch()/shared holding bin/clang and lib/a, named by
// the digest given, with its manifest and the toolchain's pin.
struct Store {
    fs::path toolchain, folder;
    std::string line;
};

Store make_store(const std::string& manifest, const std::string& name_digest, const std::string& pin) {
    const fs::path root = Tamarind::fuzz::scratch();
    std::error_code ec;
    fs::remove_all(root / "shared", ec);
    fs::remove_all(root / "toolchain", ec);
    Store s{root / "toolchain", root / "shared" / ("overlay-clang-" + name_digest), {}};
    write(s.folder / "bin" / "clang", "#!/bin/sh\n");
    write(s.folder / "lib" / "a", "archive");
    write(s.folder / "SHA256SUMS.txt", manifest);
    write(s.toolchain / "compiler-store.sha256", pin);
    s.line = (s.folder / "bin" / "clang").string();
    return s;
}

std::string good_manifest() {
    return text_digest("#!/bin/sh\n") + "  bin/clang\n" + text_digest("archive") + "  lib/a\n";
}

void verify(const Store& s, const std::string& manifest) {
    compiler_store_release_lock_for_test();
    try {
        const fs::path got = resolve_overlay_compiler_path(s.toolchain, s.line);
        if (got != fs::path(s.line)) {
            std::fprintf(stderr, "the verified compiler is not the line's\n");
            std::abort();
        }
        const std::string listed = text_digest("#!/bin/sh\n") + "  bin/clang\n";
        if (manifest.rfind(listed, 0) != 0 && manifest.find("\n" + listed) == std::string::npos) {
            std::fprintf(stderr, "a manifest without the compiler's line was accepted\n");
            std::abort();
        }
    } catch (const std::runtime_error& e) {
        const std::string what = e.what();
        const size_t head = sizeof kHead - 1, tail = sizeof kTail - 1;
        if (what.size() <= head + tail || what.compare(0, head, kHead) != 0 ||
            what.compare(what.size() - tail, tail, kTail) != 0) {
            std::fprintf(stderr, "a refusal in another form: %s\n", what.c_str());
            std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Tamarind::fuzz::Pick in;
    if (!Tamarind::fuzz::pick(data, size, 2, in)) return 0;
    const std::string text(reinterpret_cast<const char*>(in.data), in.size);
    if (in.choice == 0) {
        const std::string d = text_digest(text);
        verify(make_store(text, d, d + "\n"), text);
    } else {
        const std::string manifest = good_manifest();
        const std::string d = text_digest(manifest);
        verify(make_store(manifest, d, text), manifest);
    }
    return 0;
}
