#include "host/startup/overlay_worker.h"

#include "codegen/overlay_compile.h"
#include "config/game_config.h"
#include "config/runtime_config.h"
#include "mods/launch_timing.h"
#include "host/startup/compiler_store.h"
#include "host/startup/runtime_paths.h"
#include "runtime/core/switches.h"
#include "runtime/dispatch/game_dispatch.h"
#include "runtime/dynamic/overlay_loader.h"
#include "platform/regular_file.h"

#include <cstdio>
#include <cstring>
#include <sstream>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace fs = std::filesystem;

namespace {

bool set_not_zero(PsxSwitchId id) {
    const char* v = psx_switch(id);
    return v && v[0] && v[0] != '0';
}

std::string switch_text(PsxSwitchId id) {
    const char* v = psx_switch(id);
    return v ? v : "";
}

struct EnvFileValues {
    std::string captures, root;
    bool set = false;
};

EnvFileValues read_env_file(const fs::path& file) {
    EnvFileValues out;
    std::string text;
    if (!Tamarind::platform::read_regular_file(file, text, nullptr, Tamarind::platform::kTextFileLimit)) text.clear();
    std::istringstream in(text);
    std::string raw;
    while (in && std::getline(in, raw)) {
        const std::string line = trim_copy(raw);
        if (line.empty() || line[0] == '#') continue;
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = trim_copy(line.substr(0, eq));
        std::string value = trim_copy(line.substr(eq + 1));
        if (value.size() > 1 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
            value = value.substr(1, value.size() - 2);
        }
        if (key == "PSX_OVERLAY_CAPTURES") {
            out.captures = value;
            out.set = true;
        } else if (key == "PSX_OVERLAY_CAPTURE_ROOT") {
            out.root = value;
            out.set = true;
        }
    }
    return out;
}

fs::path joined(const fs::path& base, const std::string& p) {
    const fs::path path(p);
    return TamarindV4::host_path_is_absolute(path) ? path : base / path;
}

}  // namespace

OverlayWorkerInputs overlay_worker_inputs(const TamarindV4::GameConfig& c, const char* argv0) {
    const TamarindV4::RuntimeConfig& r = c.runtime;
    OverlayWorkerInputs in;
    in.argv0 = argv0 ? argv0 : "";
    in.project_root = c.project_root;
    in.game_id = c.id;
    in.history_on = r.overlay_capture_history;
    in.history_dir = r.overlay_capture_persist_dir;
    in.config_hash = TamarindV4::overlay_codegen_config_hash(c);
    in.native_block = r.overlay_native_block;
    in.backend = r.overlay_backend;
    in.game_config = c.config_path;
    in.compile_cmd_set = r.overlay_autocompile_cmd_set;
    in.compile_cmd = r.overlay_autocompile_cmd;
    in.tcc_cmd_set = r.overlay_autocompile_cmd_tcc_set;
    in.tcc_cmd = r.overlay_autocompile_cmd_tcc;
    in.cps_mode = g_psx_cps_mode != 0;
    return in;
}

fs::path resolve_overlay_capture_path(const fs::path& project_root, const fs::path& exe_dir,
                                      const std::string& game_id) {
    std::string captures = switch_text(PSX_SW_OVERLAY_CAPTURES);
    std::string root = switch_text(PSX_SW_OVERLAY_CAPTURE_ROOT);
    fs::path base = project_root;
    if (captures.empty() && root.empty()) {
        std::vector<fs::path> files = {project_root / ".tamarind.env", project_root / ".env"};
        fs::path folder = exe_dir;
        for (int i = 0; i < 8 && !folder.empty(); ++i) {
            files.push_back(folder / ".tamarind.env");
            const fs::path up = folder.parent_path();
            if (up == folder) break;
            folder = up;
        }
        for (const fs::path& f : files) {
            const EnvFileValues v = read_env_file(f);
            if (!v.set) continue;
            captures = v.captures;
            root = v.root;
            base = f.parent_path();
            break;
        }
    }
    const fs::path fallback = exe_dir / "overlay_captures.json";
    fs::path store = fallback;
    if (!captures.empty()) store = joined(base, captures);
    else if (!root.empty()) store = joined(base, root) / game_id / "overlay_captures.json";
    std::error_code ec;
    fs::create_directories(store.parent_path(), ec);
    if (ec) {
        std::fprintf(stderr, "tamarind: cannot create overlay capture store %s: %s\n",
                     store.parent_path().string().c_str(), ec.message().c_str());
        return fallback;
    }
    return store.lexically_normal();
}

std::vector<std::string> overlay_compile_command(const OverlayToolchain& t, const fs::path& exe_dir,
                                                 const std::string& store, const fs::path& game_config,
                                                 bool cps_mode, const std::string& name, const std::string& compiler) {
    std::vector<std::string> argv = {
        t.interpreter().string(),
        t.driver().string(),
        "--captures",
        store,
        "--game-toml",
        game_config.empty() ? std::string("game.toml") : game_config.string(),
        "--recompiler",
        t.recompiler().string(),
        "--runtime-include",
        t.include().string(),
        "--project-root",
        t.dir.string(),
        "--out-dir",
        (exe_dir / "cache").string(),
    };
    argv.emplace_back("--compiler");
    argv.push_back(name);
    if (name == "gcc" && !compiler.empty()) {
        argv.emplace_back("--gcc");
        argv.push_back(compiler);
    } else if (name == "tcc") {
        argv.emplace_back("--tcc");
        argv.push_back(t.tcc().string());
    }
    if (cps_mode) argv.emplace_back("--cps");
    return argv;
}

void overlay_worker_run(const OverlayWorkerInputs& in) {
    HostLaunchTimingScope timing(HostLaunchStage::overlay_worker, nullptr, nullptr,
                                 TamarindV4::host_launch_timing_ring());
    const fs::path exe_dir = exe_dir_from_argv(in.argv0.c_str());
    const std::string cache = (exe_dir / "cache").string();
    std::string store = resolve_overlay_capture_path(in.project_root, exe_dir, in.game_id).string();
    if (!overlay_capture_set_path(store.c_str())) {
        store = (exe_dir / "overlay_captures.json").string();
        if (!overlay_capture_set_path(store.c_str())) {
            throw std::runtime_error("overlay capture path exceeds runtime limit");
        }
    }
    overlay_capture_set_enabled(1);
    std::printf("tamarind: additive overlay capture store = %s (+ .d history)\n", store.c_str());
    std::string history;
    if (in.history_on && !in.history_dir.empty()) {
        const fs::path folder = in.project_root / in.history_dir;
        std::error_code ec;
        fs::create_directories(folder, ec);
        if (ec) {
            std::fprintf(stderr, "tamarind: cannot create overlay capture history %s: %s\n", folder.string().c_str(),
                         ec.message().c_str());
        } else {
            history = folder.string();
        }
    }
    overlay_capture_configure_history(in.history_on ? 1 : 0, history.empty() ? nullptr : history.c_str(),
                                      in.game_id.c_str());
    overlay_loader_init(cache.c_str(), in.game_id.c_str(), in.config_hash);
    for (uint32_t a : in.native_block) overlay_loader_native_block_add(a);
    if (!in.native_block.empty()) {
        std::printf("tamarind: overlay native blocklist seeded with %zu entr%s\n", in.native_block.size(),
                    in.native_block.size() == 1 ? "y" : "ies");
    }
    overlay_autocapture_set_enabled(0);

    OverlayToolchain t{exe_dir / "overlay_toolchain"};
    std::error_code ec;
    bool ready = false;
    if (fs::exists(fs::symlink_status(t.interpreter(), ec))) {
        ready = set_not_zero(PSX_SW_OVERLAY_ALLOW_STALE_TOOLCHAIN) ||
                autocompile_check_toolchain_hash(t.include().string().c_str(), overlay_loader_codegen_hash()) != 0;
    }
    std::string line;
    if (std::string text; Tamarind::platform::read_regular_file(t.dir / "compiler.txt", text, nullptr, 1 << 20)) {
        std::istringstream f(text);
        std::getline(f, line);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\r' || line.back() == '\n')) line.pop_back();
    }
    const std::string compiler = resolve_overlay_compiler_path(t.dir, line).string();
    if (!line.empty() && !TamarindV4::host_path_is_absolute(line) && compiler.empty()) {
        throw std::runtime_error("bundled overlay compiler is missing: " + (t.dir / line).string());
    }
    bool gcc_available = false;
    if (in.compile_cmd_set || ready) gcc_available = autocompile_toolchain_available() != 0 || !compiler.empty();
    const int backend = overlay_backend_resolve(in.backend.empty() ? nullptr : in.backend.c_str(), gcc_available);
    // A configured command runs as its words, never through a shell.
    const auto words_of = [](const std::string& text) {
        std::vector<std::string> words;
        TamarindV4::split_command_words(text, words);
        return words;
    };
    std::vector<std::string> command;
    if (backend == OVERLAY_BACKEND_TCC) {
        if (in.tcc_cmd_set) {
            command = words_of(in.tcc_cmd);
        } else if (ready) {
            command = overlay_compile_command(t, exe_dir, store, in.game_config, in.cps_mode, "tcc", compiler);
            std::printf("tamarind: tcc tier using bundled toolchain (%s)\n", t.dir.string().c_str());
        } else {
            std::printf("tamarind: tcc tier active but no bundled toolchain at %s (overlay gaps -> interpreter)\n",
                        t.dir.string().c_str());
        }
    } else if (in.compile_cmd_set) {
        command = words_of(in.compile_cmd);
    } else if (ready) {
        command = overlay_compile_command(t, exe_dir, store, in.game_config, in.cps_mode, "gcc", compiler);
        std::printf("tamarind: gcc tier using bundled toolchain (%s) with %s\n", t.dir.string().c_str(),
                    compiler.empty() ? "gcc from PATH" : compiler.c_str());
    }
    if (const std::string env = switch_text(PSX_SW_OVERLAY_AUTOCOMPILE_CMD); !env.empty()) {
        std::vector<std::string> words;
        if (TamarindV4::split_command_words(env, words)) {
            command = std::move(words);
            std::printf("tamarind: overlay autocompile command overridden by environment\n");
        } else {
            std::fprintf(stderr, "tamarind: PSX_OVERLAY_AUTOCOMPILE_CMD has an unterminated quote; ignored\n");
        }
    }
    if (set_not_zero(PSX_SW_OVERLAY_AUTOCOMPILE_OFF)) {
        std::printf("tamarind: overlay autocompile disabled by environment\n");
    } else if (!command.empty()) {
        autocompile_set_cache_paths(cache.c_str(), store.c_str());
        std::string cwd = in.project_root.string();
        if (const std::string env = switch_text(PSX_SW_OVERLAY_AUTOCOMPILE_CWD); !env.empty()) cwd = env;
        autocompile_configure(command, cwd.c_str());
        overlay_autocapture_set_enabled(1);
        std::printf("tamarind: overlay autocompile enabled (%s); cache=%s; captures=%s\n",
                    overlay_backend_name(backend), cache.c_str(), store.c_str());
    }
    std::fflush(stdout);
    code_provider_init(in.backend.empty() ? nullptr : in.backend.c_str(), gcc_available ? 1 : 0);
    timing.mark_ok();
}

namespace {

struct Worker {
    OverlayWorkerInputs inputs;
    std::thread thread;
    std::exception_ptr error;
    bool started = false;
};

Worker& worker() {
    static Worker w;
    return w;
}

}  // namespace

void overlay_worker_start(const OverlayWorkerInputs& in) {
    Worker& w = worker();
    if (w.started) return;
    w.error = nullptr;
    w.started = true;
    try {
        w.inputs = in;
        w.thread = std::thread([&w] {
            try {
                overlay_worker_run(w.inputs);
            } catch (...) {
                w.error = std::current_exception();
            }
        });
    } catch (...) {
        // No copy of the inputs or no thread: the worker's failure, which
        // the join reports.
        w.error = std::current_exception();
    }
}

bool overlay_worker_started() { return worker().started; }

std::exception_ptr overlay_worker_join() {
    Worker& w = worker();
    if (!w.started) return nullptr;
    if (w.thread.joinable()) w.thread.join();
    w.started = false;
    std::exception_ptr e = w.error;
    w.error = nullptr;
    return e;
}
