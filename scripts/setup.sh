#!/usr/bin/env bash
# Installs what the build needs (Debian 12, as root or with sudo), then
# configures and builds.  Usage: scripts/setup.sh [install|debug|release|fuzz]
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(cmake ninja-build ccache g++ clang libclang-rt-14-dev qt6-base-dev libxml2-dev zlib1g-dev
          libssl-dev libdeflate-dev libgtest-dev libgmock-dev libbenchmark-dev
          libx11-dev xvfb xauth x11-utils libxtst6 openbox fonts-liberation2)
mode="${1:-debug}"
# The benchmarks' production forwarder, a leg of bench_relais beside the relay.
if [ "$mode" = release ]; then PACKAGES+=(haproxy); fi

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

jobs="$(nproc)"
case "$mode" in
  install)
    ;;
  debug|fuzz)
    # One clang tree for the sanitized tests and the fuzz targets: each
    # source is compiled once.
    CC=clang CXX=clang++ cmake -S . -B build/debug -G Ninja -DCMAKE_BUILD_TYPE=Debug \
      -DSORV_SANITIZE=ON -DSORV_FUZZ=ON
    cmake --build build/debug -j "$jobs"
    ;;
  release)
    cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DSORV_TESTS=OFF -DSORV_BENCH=ON
    cmake --build build/release -j "$jobs"
    ;;
  *)
    echo "usage: $0 [install|debug|release|fuzz]" >&2
    exit 2
    ;;
esac
