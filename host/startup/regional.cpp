#include "host/startup/regional.h"

#include "config/atomic_file.h"
#include "config/config_toml.h"
#include "config/toml_file.h"
#include "host/startup/runtime_paths.h"
#include "platform/process.h"
#include "runtime/disc/digest.h"
#include "runtime/disc/disc_identity.h"
#include "runtime/disc/disc_path.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace TamarindV4::regional {

namespace {

struct State {
    fs::path self;
    fs::path root;
    std::vector<Profile> profiles;
    bool disc_selection_locked = false;
    std::vector<std::string> launch_flags;
    std::string selected_disc;
    const Profile* pending = nullptr;
    std::string pending_disc;
};

State g;

const char* kCatalog = "regional-launch.toml";
const char* kSelection = "europe-selection.toml";

fs::path weakly(const fs::path& p) {
    std::error_code ec;
    fs::path out = fs::weakly_canonical(p, ec);
    return ec ? p.lexically_normal() : out;
}

bool same_file(const fs::path& a, const fs::path& b) {
    if (a == b) return true;
    std::error_code ec;
    const bool eq = fs::equivalent(a, b, ec);
    return !ec && eq;
}

bool is_self(const fs::path& backend) { return same_file(backend, g.self); }

std::string normal_absolute(const std::string& disc) {
    std::error_code ec;
    fs::path abs = fs::absolute(fs::path(disc), ec);
    return (ec ? fs::path(disc) : abs).lexically_normal().string();
}

std::string remembered_disc() {
    const fs::path file = g.root / kSelection;
    std::error_code ec;
    if (!fs::exists(file, ec)) return {};
    try {
        const toml::value doc = parse_toml_file(file);
        return cfg::text(cfg::need(doc, "disc"));
    } catch (const std::exception&) {
        std::fprintf(stderr, "Ignoring unreadable European selection record\n");
        return {};
    }
}

bool has_prefix_dotdot(const fs::path& rel) { return rel.empty() || *rel.begin() == ".."; }

}  // namespace

void reset_for_test() { g = State{}; }

void load(const char* argv0) {
    g.self = weakly(fs::absolute(fs::path(argv0 ? argv0 : "")));
    if (const std::string module = running_executable_path(); !module.empty()) g.self = weakly(module);
    g.profiles.clear();
    g.root.clear();
    fs::path folder = g.self.parent_path();
    fs::path found;
    for (int tries = 0; tries < 4 && !folder.empty(); ++tries) {
        std::error_code ec;
        if (fs::is_regular_file(folder / kCatalog, ec)) {
            found = folder;
            break;
        }
        const fs::path up = folder.parent_path();
        if (up == folder) break;
        folder = up;
    }
    if (found.empty()) return;
    const fs::path root = weakly(found);
    const toml::value doc = parse_toml_file(root / kCatalog);
    bool locked = false;
    if (const toml::value* v = cfg::find(doc, "disc_selection_locked"); v && v->is_boolean()) locked = v->as_boolean();
    std::vector<Profile> profiles;
    for (const toml::value& e : toml::find<std::vector<toml::value>>(doc, "profile")) {
        Profile p;
        p.id = toml::find<std::string>(e, "id");
        p.sha256 = toml::find<std::string>(e, "sha256");
        const int64_t size = toml::find<int64_t>(e, "size");
        const std::string backend = toml::find<std::string>(e, "backend");
        if (backend.empty() || host_path_is_absolute(backend)) {
            throw std::runtime_error("Profile backend must be relative");
        }
        p.backend = weakly(root / backend);
        if (has_prefix_dotdot(p.backend.lexically_relative(root))) {
            throw std::runtime_error("Profile backend escapes package");
        }
        if (p.id.empty() || p.sha256.size() != 64 || size == 0) throw std::runtime_error("Invalid regional identity");
        p.size = static_cast<uint64_t>(size);
        for (const Profile& q : profiles) {
            if (q.id == p.id || same_file(q.backend, p.backend)) throw std::runtime_error("Duplicate regional profile");
        }
        profiles.push_back(std::move(p));
    }
    bool declared = false;
    for (const Profile& p : profiles) declared = declared || is_self(p.backend);
    if (!declared) throw std::runtime_error("Executable not declared in regional catalog");
    g.root = root;
    g.disc_selection_locked = locked;
    g.profiles = std::move(profiles);
}

const Profile* identify(const fs::path& disc, bool require_backend) {
    const DiscPathResolution mount = resolve_disc_path(disc);
    const DiscIdentity id = identify_disc(disc);
    if (!id.image_opened || !id.iso_header_found || mount.fell_back) return nullptr;
    const fs::path data = mount.data_path.empty() ? mount.mount_path : mount.data_path;
    std::string digest;
    for (const Profile& p : g.profiles) {
        if (p.id != id.serial) continue;
        std::error_code ec;
        const uintmax_t size = fs::file_size(data, ec);
        if (ec || size != p.size) continue;
        if (digest.empty()) {
            uint8_t d[32];
            if (psx_sha256_file(data, d) != PsxFileHashResult::ok) return nullptr;
            char hex[65];
            psx_digest_hex(d, sizeof d, hex);
            digest = hex;
        }
        if (digest != p.sha256) continue;
        if (require_backend && !fs::is_regular_file(p.backend, ec)) continue;
        return &p;
    }
    return nullptr;
}

void remember(const Profile& profile, const std::string& disc) {
    toml::value doc(toml::table{{"profile", profile.id}, {"disc", disc}});
    const std::string text = toml::format(doc, 0, 17);
    std::string error;
    if (!psx::atomic_write_file(g.root / kSelection, text, &error)) {
        // A selection written but not moved over the old one is a failed
        // commit, not a failed write.
        throw std::runtime_error(error == "atomic replace failed" ? "Cannot commit regional selection"
                                                                  : "Cannot save regional selection");
    }
}

int spawn(const Profile& profile, const std::string& disc) {
    std::vector<std::string> argv = {profile.backend.string(), "--disc", disc};
    argv.insert(argv.end(), g.launch_flags.begin(), g.launch_flags.end());
    std::string error;
    if (Tamarind::platform::start_program(profile.backend, argv, std::nullopt, &error) != 0) {
        std::fprintf(stderr, "regional launcher: %s\n", error.c_str());
        return 1;
    }
    remember(profile, disc);
    return 0;
}

int picked(const char* disc) {
    if (g.profiles.empty()) return 0;
    try {
        const std::string path = normal_absolute(disc ? disc : "");
        const Profile* p = identify(path, true);
        if (!p) return -1;
        if (is_self(p->backend)) {
            remember(*p, path);
            return 0;
        }
        g.pending = p;
        g.pending_disc = path;
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "regional selection: %s\n", e.what());
        return -1;
    }
}

int handoff() {
    if (!g.pending) return 1;
    try {
        return spawn(*g.pending, g.pending_disc);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "regional handoff: %s\n", e.what());
        return 1;
    }
}

namespace {

int startup_inner(int argc, char** argv) {
    load(argc > 0 ? argv[0] : nullptr);
    if (g.profiles.empty()) return -1;
    std::string disc;
    bool disc_given = false, probe = false, select_only = false, exec_probe = false, ui_route = false;
    g.launch_flags.clear();
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strcmp(a, "--disc") == 0 && i + 1 < argc) {
            disc = argv[++i];
            disc_given = true;
        } else if (std::strcmp(a, "--regional-probe") == 0) {
            probe = true;
        } else if (std::strcmp(a, "--regional-select-only") == 0) {
            select_only = true;
        } else if (std::strcmp(a, "--regional-exec-probe") == 0) {
            exec_probe = true;
            g.launch_flags.emplace_back(a);
        } else if (std::strcmp(a, "--regional-ui-route-probe") == 0) {
            ui_route = exec_probe = true;
            g.launch_flags.emplace_back("--regional-exec-probe");
        } else if (std::strcmp(a, "--game") == 0 && i + 1 < argc) {
            ++i;
        } else {
            g.launch_flags.emplace_back(a);
        }
    }
    if (!disc_given) disc = remembered_disc();
    if (disc.empty()) return (select_only || probe) ? 1 : -1;
    disc = normal_absolute(disc);
    const Profile* p = identify(disc, true);
    if (!p) {
        std::fprintf(stderr, "Unsupported European disc or missing backend\n");
        return (disc_given || select_only || probe) ? 1 : -1;
    }
    if (select_only || probe) {
        if (select_only) remember(*p, disc);
        std::printf("regional profile=%s backend=%s\n", p->id.c_str(), p->backend.filename().string().c_str());
        std::fflush(stdout);
        return 0;
    }
    if (is_self(p->backend)) {
        if (exec_probe) {
            std::printf("regional entered=%s\n", p->id.c_str());
            std::fflush(stdout);
            return 0;
        }
        g.selected_disc = disc;
        remember(*p, disc);
        return -1;
    }
    if (ui_route) return picked(disc.c_str()) == 1 ? handoff() : 1;
    return spawn(*p, disc);
}

}  // namespace

int startup(int argc, char** argv) {
    try {
        return startup_inner(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "regional launcher: %s\n", e.what());
        return 1;
    }
}

std::string selected_disc() { return g.selected_disc; }
bool has_profiles() { return !g.profiles.empty(); }
bool disc_selection_locked() { return g.disc_selection_locked; }
fs::path root() { return g.root; }
fs::path self() { return g.self; }
const std::vector<Profile>& profiles() { return g.profiles; }
const std::vector<std::string>& launch_flags() { return g.launch_flags; }

}  // namespace TamarindV4::regional
