// Rebuild, profile-guided rebuild and the deferred rebuild script; see rebuild.h.
#include "codegen/rebuild.h"

#include <unistd.h>

#include <cstdio>
#include <string_view>

#include "codegen/toolchain_download.h"
#include "codegen/toolchain_paths.h"
#include "platform/atomic_file.h"
#include "platform/regular_file.h"

int g_ready = 0;
std::string g_build_dir;
std::string g_exe_path;
std::string g_exe_basename;
std::string g_cmake_target;
std::string g_display = "Game";
std::string g_game_toml;
std::string g_cli_path;
std::string g_helper_path;
int g_relaunch_is_helper = 0;

std::string shell_single_quote(const std::string& value) {
    std::string out = "'";
    for (char c : value) {
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    return out + "'";
}

std::string codegen_gen_marker() { return codegen_cfg_field(&CodegenHostConfig::gen_marker, kDefaultGenMarker); }

std::string deferred_rebuild_script_text(bool pgo, const std::string& disc, long parent_pid) {
    std::string s = "#!/bin/sh\n";
    s += "# " + std::string(g_display.find('\n') == std::string::npos ? g_display : "Game") + " - " +
         (pgo ? "PGO optimize" : "rebuilding") + "\n";
    auto var = [&](const char* name, const std::string& value) { s += std::string(name) + "=" + shell_single_quote(value) + "\n"; };
    var("PARENT_PID", std::to_string(parent_pid));
    var("PYTHON", g_python);
    var("CLI", g_cli_path);
    var("ROOT", g_project_root);
    var("CONFIG", g_game_toml);
    var("BUILD_DIR", g_build_dir);
    var("TARGET", g_cmake_target);
    var("EXE_BASE", g_exe_basename);
    var("EXE", g_exe_path);
    var("GAME_NAME", g_display);
    if (const std::string marker = join_path(g_project_root, codegen_gen_marker(), 1199); !marker.empty())
        var("GEN_MARKER", marker);
    if (pgo && !disc.empty()) var("DISC", disc);
    if (!g_toolchain_bin.empty()) var("TC_BIN", g_toolchain_bin);
    s += R"(exec >>"$BUILD_DIR/recomp_deferred_rebuild.log" 2>&1
echo "Waiting for $GAME_NAME to exit..."
# A parent that has exited but is not yet reaped still answers kill -0.
parent_running() {
  kill -0 "$PARENT_PID" 2>/dev/null || return 1
  [ -r "/proc/$PARENT_PID/stat" ] || return 0
  STATE=$(sed 's/^.*) //' "/proc/$PARENT_PID/stat" 2>/dev/null | cut -c1)
  case "$STATE" in Z|X|x) return 1 ;; esac
  return 0
}
while parent_running; do
  sleep 1
done
echo "Ensuring toolchain..."
cd "$ROOT" || exit 1
if [ -n "${TC_BIN:-}" ]; then PATH="$TC_BIN:$PATH"; export PATH; fi
if ! "$PYTHON" "$CLI" ensure-toolchain --project-root "$ROOT"; then
  echo
  echo "Toolchain missing. Download cmake-clang-v1 or set"
  echo "NIMBREL_TOOLCHAIN_DIR / pass --toolchain-zip on rebuild."
  exit 1
fi
)";
    if (pgo) {
        s += R"(echo "PGO optimize (instrument + train + rebuild)..."
"$PYTHON" "$CLI" rebuild --project-root "$ROOT" --config "$CONFIG" --build-dir "$BUILD_DIR" --target "$TARGET" --exe-basename "$EXE_BASE" --disc "$DISC" --force-pgo --pgo-video
)";
    } else {
        s += R"(echo "Building..."
"$PYTHON" "$CLI" rebuild --project-root "$ROOT" --config "$CONFIG" --build-dir "$BUILD_DIR" --target "$TARGET" --exe-basename "$EXE_BASE" --no-pgo --prune-after build-intermediates
)";
    }
    s += R"(if [ $? -ne 0 ]; then
  echo
  echo "Build failed. Fix the errors above, then rebuild manually."
  exit 1
fi
EXE_FINAL=$EXE
PUBLISHED=
if [ -f "$BUILD_DIR/tamarind_exe_name-$TARGET.txt" ]; then
  IFS= read -r PUBLISHED <"$BUILD_DIR/tamarind_exe_name-$TARGET.txt" || true
fi
# Trailing blanks and a carriage return are not part of the name.
CR=$(printf '\r')
while :; do
  case "$PUBLISHED" in
    *" "|*"	"|*"$CR") PUBLISHED=${PUBLISHED%?} ;;
    *) break ;;
  esac
done
case "$PUBLISHED" in
  ""|*/*|*\\*|.|..) ;;
  *) if [ -f "$BUILD_DIR/$PUBLISHED" ]; then EXE_FINAL=$BUILD_DIR/$PUBLISHED; fi ;;
esac
if [ -n "${GEN_MARKER:-}" ] && [ ! -f "$GEN_MARKER" ]; then
  echo
  echo "Build finished but the generated game code is missing:"
  echo "  $GEN_MARKER"
  echo "Launching now would reopen setup in a loop. Please report"
  echo "this to the port maintainer: the boot-EXE name in"
  echo "game.toml disagrees with GEN_MARKER in CMakeLists.txt."
  exit 1
fi
if [ ! -x "$EXE_FINAL" ]; then
  echo
  echo "Build finished but the game executable is missing:"
  echo "  $EXE_FINAL"
  exit 1
fi
echo "Starting $GAME_NAME..."
cd "$ROOT" && exec "$EXE_FINAL" --launcher
)";
    return s;
}

bool write_deferred_rebuild_helper(bool pgo, const std::string& disc, std::string& message) {
    const std::string path = join_path(g_build_dir, kDeferredRebuildScript, 1099);
    if (path.empty()) {
        message = "Failed to form helper path.";
        return false;
    }
    if (!mkdir_p(g_build_dir)) {
        message = "Failed to create build dir: " + g_build_dir;
        return false;
    }
    const std::string text = deferred_rebuild_script_text(pgo, disc, long(::getpid()));
    const std::string_view parts[] = {text};
    if (!Tamarind::platform::atomic_replace_file(path, parts, nullptr, 0755)) {
        message = "Failed to write rebuild helper: " + path;
        return false;
    }
    g_helper_path = path;
    return true;
}

namespace {

bool schedule(bool pgo, const std::string& disc, std::string& helper_out, std::string& message,
              ToolchainProgress progress, void* user) {
    g_relaunch_is_helper = 0;
    if (!g_ready || g_build_dir.empty()) {
        message = "CMake build environment is not available.";
        return false;
    }
    if (pgo) {
        if (g_cfg && g_cfg->build_target && g_cfg->exe_basename && (!g_project_root.empty() || discover_project_root()) &&
            tamarind_codegen_host_sources_missing(g_cfg)) {
            message = "Generated game C is missing \u2014 finish Generate & rebuild in the setup wizard first.";
            return false;
        }
        if (disc.empty() || !path_is_file(disc)) {
            message = "Select a playable disc image before optimizing FMV.";
            return false;
        }
    }
    if (!host_ensure_toolchain_with_progress(1, "", message, progress, user)) return false;
    refresh_active_toolchain();
    if (!find_python()) {
        message = "No usable Python. Install the portable toolchain step (includes CPython under python/), or set "
                  "NIMBREL_PYTHON.";
        return false;
    }
    toolchain_progress(progress, user, 0.40f,
                       pgo ? "Scheduling PGO optimize after exit\u2026" : "Scheduling rebuild after exit\u2026");
    if (!write_deferred_rebuild_helper(pgo, disc, message)) return false;
    g_relaunch_is_helper = 1;
    helper_out = g_helper_path;
    toolchain_progress(progress, user, 1.0f,
                       pgo ? "Exiting so the PGO train + rebuild can run\u2026" : "Exiting so the rebuild can run safely\u2026");
    return true;
}

}  // namespace

bool host_rebuild_game(const std::string&, std::string& helper_out, std::string& message, ToolchainProgress progress,
                       void* user) {
    return schedule(false, "", helper_out, message, progress, user);
}

bool host_pgo_optimize(const std::string& disc, std::string& helper_out, std::string& message,
                       ToolchainProgress progress, void* user) {
    return schedule(true, disc, helper_out, message, progress, user);
}

bool bios_backends_missing() {
    const std::string dir = join_path(g_project_root, "tamarind/generated", 1099);
    if (dir.empty() || !path_is_file(join_path(dir, "Zovirarodu_full.c"))) return true;
    // Only a regular file is read, opened without waiting: the self-check
    // asks this at every run, and a named pipe here would hold it for ever.
    std::FILE* in = Tamarind::platform::open_regular_stream(join_path(dir, "Zovirarodu_dispatch.c"), nullptr);
    if (!in) return true;
    // Read in overlapping windows so a name split across two reads is found.
    constexpr std::string_view name = "Zovirarodu_psx_bios_backend";
    std::string carry, chunk(4096, '\0');
    bool found = false;
    for (size_t n; !found && (n = std::fread(chunk.data(), 1, chunk.size(), in)) > 0;) {
        const std::string window = carry + chunk.substr(0, n);
        found = window.find(name) != std::string::npos;
        carry = window.substr(window.size() > name.size() ? window.size() - name.size() : 0);
    }
    std::fclose(in);
    return !found;
}

bool tamarind_codegen_host_sources_missing(const CodegenHostConfig* config) {
    if (!config || !config->build_target || !config->exe_basename) return false;
    g_cfg = config;
    if (g_project_root.empty() && !discover_project_root()) return false;
    const std::string marker = join_path(g_project_root, codegen_gen_marker(), 1199);
    if (marker.empty() || !path_is_file(marker)) return true;
    return bios_backends_missing();
}
