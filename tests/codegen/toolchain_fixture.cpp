#include "codegen/toolchain_fixture.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <memory>

#include "codegen/rebuild.h"
#include "codegen/toolchain_download.h"
#include "codegen/toolchain_generate.h"
#include "codegen/toolchain_health.h"
#include "codegen/toolchain_paths.h"
#include "codegen/toolchain_project.h"

namespace fs = std::filesystem;
using Tamarind::test::write_file;

namespace codegen_test {

namespace {

const char* kCmake = "#!/bin/sh\necho 'cmake version 3.25.1'\nexit 0\n";
const char* kLinker = "#!/bin/sh\nexit 0\n";
const char* kClang = "#!/bin/sh\nexec /usr/bin/clang \"$@\"\n";
const char* kClangBroken = "#!/bin/sh\nexit 1\n";

void put(const fs::path& p, const std::string& text, fs::perms perms) {
    fs::create_directories(p.parent_path());
    write_file(p, text);
    fs::permissions(p, perms);
}

}  // namespace

void make_pack(const fs::path& root, const PackOptions& o) {
    const auto exec = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec;
    put(root / "bin/cmake", kCmake, exec);
    if (o.clang) put(root / "bin/clang", o.clang_runs ? kClang : kClangBroken, exec);
    if (o.linker) put(root / "bin/ld.lld", kLinker, exec);
    if (!o.version.empty())
        put(root / "nimbrel-toolchain.json", "{\n  \"version\": \"" + o.version + "\"\n}\n",
            fs::perms::owner_read | fs::perms::owner_write);
}

std::vector<ArchiveEntry> pack_entries(const std::string& prefix, const PackOptions& o) {
    std::vector<ArchiveEntry> e = {{prefix + "bin/", "", 0755, ""}, {prefix + "bin/cmake", kCmake, 0755, ""}};
    if (o.clang) e.push_back({prefix + "bin/clang", o.clang_runs ? kClang : kClangBroken, 0755, ""});
    if (o.linker) e.push_back({prefix + "bin/ld.lld", kLinker, 0755, ""});
    if (!o.version.empty())
        e.push_back({prefix + "nimbrel-toolchain.json", "{\"version\": \"" + o.version + "\"}\n", 0644, ""});
    return e;
}

void write_zip(const fs::path& zip, const std::vector<ArchiveEntry>& entries) {
    std::unique_ptr<archive, int (*)(archive*)> a(archive_write_new(), archive_write_free);
    ASSERT_EQ(archive_write_set_format_zip(a.get()), ARCHIVE_OK);
    ASSERT_EQ(archive_write_open_filename(a.get(), zip.c_str()), ARCHIVE_OK);
    for (const auto& e : entries) {
        std::unique_ptr<archive_entry, void (*)(archive_entry*)> en(archive_entry_new(), archive_entry_free);
        archive_entry_set_pathname(en.get(), e.name.c_str());
        if (!e.link_target.empty()) {
            archive_entry_set_filetype(en.get(), AE_IFLNK);
            archive_entry_set_symlink(en.get(), e.link_target.c_str());
            archive_entry_set_perm(en.get(), 0777);
        } else if (!e.name.empty() && e.name.back() == '/') {
            archive_entry_set_filetype(en.get(), AE_IFDIR);
            archive_entry_set_perm(en.get(), 0755);
        } else {
            archive_entry_set_filetype(en.get(), AE_IFREG);
            archive_entry_set_perm(en.get(), e.mode);
            archive_entry_set_size(en.get(), la_int64_t(e.content.size()));
        }
        ASSERT_EQ(archive_write_header(a.get(), en.get()), ARCHIVE_OK) << e.name;
        if (!e.content.empty()) {
            ASSERT_EQ(archive_write_data(a.get(), e.content.data(), e.content.size()), la_ssize_t(e.content.size()));
        }
    }
    ASSERT_EQ(archive_write_close(a.get()), ARCHIVE_OK);
}

std::vector<std::string> listing(const fs::path& dir) {
    std::vector<std::string> out;
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(dir, ec))) return out;
    for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string rel = it->path().lexically_relative(dir).string();
        if (it->is_symlink()) rel += " -> " + fs::read_symlink(it->path()).filename().string();
        out.push_back(rel);
    }
    std::sort(out.begin(), out.end());
    return out;
}

namespace {
const std::string kDeepLevel(200, 'd');
}

DeepWorkingFolder::DeepWorkingFolder(const fs::path& base, std::string leaf)
    : start_(fs::current_path()), leaf_(std::move(leaf)) {
    fs::create_directories(base);
    fs::current_path(base);
    while (fs::current_path().string().size() < 4200) {
        fs::create_directory(kDeepLevel);
        fs::current_path(kDeepLevel);
        ++depth_;
    }
}

DeepWorkingFolder::~DeepWorkingFolder() {
    std::error_code ec;
    fs::remove_all(leaf_, ec);
    for (; depth_ > 0; --depth_) {
        fs::current_path("..", ec);
        fs::remove_all(kDeepLevel, ec);
    }
    fs::current_path(start_, ec);
}

void HostWorld::SetUp() {
    tc_reset_environment();
    codegen_host_allow_children();
    fs::create_directories(path("work"));
    cwd_.emplace(path("work"));
    fs::create_directories(path("nobin"));
    fs::create_directories(path("tmp"));
    tc_setenv("PATH", path("nobin").string());
    tc_setenv("TMPDIR", path("tmp").string());
    tc_setenv("NIMBREL_TOOLCHAIN_CACHE", cache().string());
    for (const char* v : {"NIMBREL_DATA_HOME", "XDG_DATA_HOME", "HOME", "NIMBREL_TOOLCHAIN_DIR", "TAMARIND_TOOLCHAIN_DIR",
                          "TOOLCHAIN_DIR", "CMAKE", "NIMBREL_PYTHON", "PYTHON", "TAMARIND_TOOLCHAIN_READONLY",
                          "NIMBREL_TOOLCHAIN_MIN_VERSION", "NIMBREL_TOOLCHAIN_DOWNLOAD", "NIMBREL_TOOLCHAIN_SKIP_UPDATE",
                          "CMAKE_PREFIX_PATH", "TAMARIND_PROJECT_ROOT", "RUCKUSRECOMP_PROJECT_ROOT"})
        tc_unsetenv(v);
    g_toolchain_bin.clear();
    g_cli_toolchain_bin.clear();
    g_cmake.clear();
    g_project_root.clear();
    g_python.clear();
    g_tc_rejected.clear();
    g_tc_repair_note.clear();
    g_tc_check_step = "";
    g_cfg = nullptr;
    g_ready = 0;
    g_build_dir.clear();
    g_exe_path.clear();
    g_cli_path.clear();
    g_game_toml.clear();
    g_helper_path.clear();
    g_relaunch_is_helper = 0;
    g_wizard_bios.clear();
    g_wizard_bios_explicit = 0;
    g_wizard_discs.clear();
    g_wizard_disc_count = 0;
    toolchain_forget_added_pins();
}

void HostWorld::TearDown() {
    cwd_.reset();
    tc_reset_environment();
}

void HostWorld::make_project(const fs::path& root) {
    fs::create_directories(root / "tamarind");
    write_file(root / "game.toml", "[game]\n");
    write_file(root / "tamarind/tamarind_cli.py", "# generator\n");
}

void HostWorld::enter_relaunch_world() {
    make_project(path("proj"));
    g_project_root = path("proj").string();
    fs::create_directories(path("product"));
    fs::create_directories(path("cwd"));
    cwd_.emplace(path("cwd"));
}

void HostWorld::use_system_path() { tc_setenv("PATH", path("nobin").string() + ":/usr/bin:/bin"); }

}  // namespace codegen_test
