#!/usr/bin/env bash
# Optional ThreadSanitizer run (not part of scripts/test.sh): builds the host
# tests with -fsanitize=thread in a build folder of their own and runs the
# menu tests, whose menu host table is called from several threads at once,
# and the runtime's OpenGL render-thread tests (emulation thread and render
# thread sharing the renderer). Arguments replace the default host test
# filter (the render-thread tests are then not run), e.g.
#   bash scripts/tsan.sh 'MenuHost.*'
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build=${TAMARIND_TSAN_BUILD_DIR:-build-tsan}
jobs=${TAMARIND_JOBS:-6}
menus='MenuHost.*:OverlayHooks.*:MenuLoops.*:RewindNavigation.*:RuntimeMenu.*:RuntimeMenuHost.*'
menus+=':PauseMenuWindow.*:PsxProvider.*:ImGuiMenu.*:ImGuiMenuPicture.*:SoftwareMenuRenderer.*'
menus+=':RuntimeUiModel.*:RuntimeUiStandard.*:SelfRelaunch.*:FrameBlend.*:FlashGuard.*:FrameFilters.*'
filter=${1:-$menus}
gl_threads='GlRenderer.RenderThread*:GlRenderer.Oversize*:GlRenderer.DeferredPeek*:GlRenderer.RecordedWide*'
gl_threads+=':GlRenderer.WindowModeFrame*:GlRenderer.ReplacementImages*'
gl_threads+=':GlPresent.RenderThread*:GlPresent.Replayed*'

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAMARIND_BUILD_BENCH=OFF \
  -DCMAKE_C_FLAGS=-fsanitize=thread -DCMAKE_CXX_FLAGS=-fsanitize=thread \
  -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread
targets=(host_tests)
[ $# -eq 0 ] && targets+=(runtime_tests)
cmake --build "$build" --parallel "$jobs" --target "${targets[@]}"
export TSAN_OPTIONS="suppressions=$root/scripts/tsan.supp ${TSAN_OPTIONS:-}"
case "$build" in /*) ;; *) build="$root/$build" ;; esac
export TAMARIND_TEST_TMP="$build/tests/tmp"
mkdir -p "$TAMARIND_TEST_TMP"
# A report makes the run exit non-zero even when every test passes.
run_tests() {
  if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
    xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$@"
  else
    "$@"
  fi
}
run_tests "$build/tests/host_tests" "--gtest_filter=$filter"
if [ $# -eq 0 ]; then
  run_tests "$build/tests/runtime_tests" "--gtest_filter=$gl_threads"
fi
