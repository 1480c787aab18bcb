#!/usr/bin/env bash
# Prepares a Debian 12 machine for the project and builds it.
#
#   tools/setup.sh [normal|asan|both|run|none]     (default: normal)
#
# Installs the Debian packages below that are missing (quiet when none is),
# then configures and builds:
#   normal -> build/       (Ninja, RelWithDebInfo)
#   asan   -> build-asan/  (the same with AddressSanitizer + UBSan)
#   run    -> build/, only the target "world": the programs and generated
#             files a running world needs, no test programs (tools/run.sh)
#   none   -> nothing is built
# Safe to run again and again.
set -euo pipefail

# Every package the project needs, in one place.
PACKAGES=(
  build-essential g++ cmake ninja-build pkg-config git
  libsdl2-dev libfreetype-dev libfribidi-dev libpng-dev libsodium-dev
  libgtest-dev libgmock-dev libbenchmark-dev zlib1g-dev
  xfonts-base xfonts-efont-unicode fonts-kacst fonts-dejavu-core
  xvfb xdotool x11-apps x11-utils
  ca-certificates
)
# Callers may ask for more (tools/fuzz.sh: clang and its fuzzer runtime).
read -r -a EXTRA <<<"${EXTRA_PACKAGES:-}"
PACKAGES+=("${EXTRA[@]}")

REPO="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
MODE="${1:-normal}"
case "$MODE" in
  normal|asan|both|run|none) ;;
  *) echo "usage: $0 [normal|asan|both|run|none]" >&2; exit 2 ;;
esac

install_missing() {
  local missing=() pkg
  for pkg in "${PACKAGES[@]}"; do
    if [[ "$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)" != "install ok installed" ]]; then
      missing+=("$pkg")
    fi
  done
  [[ ${#missing[@]} -eq 0 ]] && return 0

  local sudo=()
  if [[ "$(id -u)" -ne 0 ]]; then
    if command -v sudo >/dev/null 2>&1; then
      sudo=(sudo)
    else
      echo "setup: missing packages (need root to install): ${missing[*]}" >&2
      exit 1
    fi
  fi
  echo "setup: installing ${missing[*]}"
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# configure <dir> [cmake options...]
configure() {
  local dir="$REPO/$1"
  shift
  # A tree configured with another generator cannot be reconfigured for Ninja.
  if [[ -f "$dir/CMakeCache.txt" ]] && ! grep -q '^CMAKE_GENERATOR:INTERNAL=Ninja$' "$dir/CMakeCache.txt"; then
    rm -rf "$dir/CMakeCache.txt" "$dir/CMakeFiles"
  fi
  local log
  log="$(mktemp)"
  if ! cmake -S "$REPO" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >"$log" 2>&1; then
    cat "$log" >&2
    rm -f "$log"
    echo "setup: configuring $dir failed" >&2
    exit 1
  fi
  rm -f "$log"
}

# configure_and_build <dir> [cmake options...]
configure_and_build() {
  configure "$@"
  cmake --build "$REPO/$1"
}

install_missing
if [[ "$MODE" == normal || "$MODE" == both ]]; then
  configure_and_build build
fi
if [[ "$MODE" == run ]]; then
  configure build
  cmake --build "$REPO/build" --target world
fi
if [[ "$MODE" == asan || "$MODE" == both ]]; then
  configure_and_build build-asan -DSANITIZE=ON
fi
