#!/usr/bin/env bash
# Installs every Debian package the project needs. Safe to run again: packages
# already present are skipped, so a warm machine spends no time here.
set -euo pipefail

PACKAGES=(
  # build
  build-essential cmake ninja-build ccache pkg-config python3 git
  # libraries
  libsdl2-dev libstb-dev dpkg-dev libtoml11-dev libfmt-dev zlib1g-dev
  libzstd-dev liblzma-dev libflac-dev libwebp-dev libxxhash-dev
  nlohmann-json3-dev libssl-dev libarchive-dev libboost-context-dev libfreetype-dev
  libharfbuzz-dev fonts-noto-color-emoji libgl-dev libegl-dev libx11-dev
  # the launcher's text font, its Japanese fallback and its monochrome emoji
  # and symbols
  fonts-lato fonts-noto-cjk fonts-symbola
  libgl1-mesa-dri libegl-mesa0 libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth
  # test tools
  imagemagick webp libjpeg-turbo-progs xxhash pngcheck python3-pil
  mame-tools xorriso gcc-mipsel-linux-gnu qemu-user tcc xdelta3 sox netcat-openbsd iproute2
  zip unzip p7zip-full
  # the launcher's cover download tool, and the certificate its loopback test makes
  curl openssl
  # the launcher window tests read window sizes from the X server
  x11-utils
  # the game window tests resize the window and type keys as a player does,
  # also under a window manager
  xdotool openbox
  # screenshots and shaders of the OpenGL presenter
  glslang-tools
  universal-ctags
  # the sanitizer build and the fuzz targets (libFuzzer, symbolized reports)
  clang libclang-rt-14-dev llvm
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "setup: all packages present"
fi

# Dear ImGui is built by the project from Debian's source package, with
# 32-bit characters (cmake/Dependencies.cmake looks in /usr/src/imgui-src).
imgui_src=/usr/src/imgui-src
if [ ! -f "$imgui_src/imgui-1.86+ds/imgui.cpp" ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  # Source packages come from the mirrors the machine already uses: the same
  # URIs, suites and components as its binary entries.
  entries="$(dirname "$0")/apt_source_entries.sh"
  if ! bash "$entries" has-src; then
    parts=""
    eval "$(apt-config shell parts Dir::Etc::sourceparts/d)"
    bash "$entries" src | $SUDO tee "${parts:-/etc/apt/sources.list.d/}debian-src.sources" >/dev/null
    $SUDO apt-get update -qq
  fi
  $SUDO mkdir -p "$imgui_src"
  (cd "$imgui_src" && $SUDO apt-get source -qq imgui=1.86+ds-1)
  echo "setup: Dear ImGui sources in $imgui_src"
fi
