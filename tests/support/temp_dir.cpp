#include "support/temp_dir.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace Tamarind::test {

namespace {

// Every folder a test process makes lies under one folder of that process,
// which it removes when it ends. The processes it starts with its own
// environment (a death test's child, the tools it runs) take it through
// TMPDIR, so what they leave behind when they end without their destructors
// goes with it; the game program runs with an environment of its own and
// keeps the system's temporary folder.
struct ProcessTempRoot {
    std::filesystem::path path;
    pid_t owner = 0;
    ProcessTempRoot() {
        std::error_code ec;
        const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
        if (ec) return;
        std::string tmpl = (base / "tamarind-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) return;
        // Others may pass through (a test runs the program as another user
        // in a folder it opens to them) but not list it.
        ::chmod(tmpl.c_str(), 0711);
        path = tmpl;
        owner = getpid();
        setenv("TMPDIR", tmpl.c_str(), 1);
    }
    ~ProcessTempRoot() {
        if (path.empty() || getpid() != owner) return;
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

ProcessTempRoot s_process_temp_root;

}  // namespace

TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "tamarind-test-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
    owner_ = getpid();
}

// A forked child that ends through exit() (a death test's child, say) runs
// the destructors of the parent's static folders too: only the process that
// made a folder removes it.
TempDir::~TempDir() {
    if (getpid() != owner_) return;
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

ScopedCwd::ScopedCwd(const std::filesystem::path& dir) : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
}

ScopedCwd::~ScopedCwd() {
    std::error_code ec;
    std::filesystem::current_path(old_, ec);
}

std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void write_file(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out) throw std::runtime_error("cannot write " + p.string());
}

}  // namespace Tamarind::test
