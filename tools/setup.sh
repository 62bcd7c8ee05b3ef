#!/usr/bin/env bash
# Installs every Debian package the project needs: host build and tests, the bare-metal
# AArch64 toolchain with picolibc, the armhf cross build of the HTTP server, and the
# clients the black-box tests use. The armhf http-parser development package cannot
# sit beside the host one, so the armhf build takes the host header and the armhf
# runtime library. Safe to run again; needs root (or sudo).
set -euo pipefail

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

PACKAGES=(
  build-essential cmake ninja-build pkg-config python3
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  g++-aarch64-linux-gnu binutils-aarch64-linux-gnu picolibc-aarch64-linux-gnu libunicorn-dev
  g++-arm-linux-gnueabihf binutils-arm-linux-gnueabihf
  libasio-dev libhttp-parser-dev libinih-dev
  libhttp-parser2.9:armhf libinih-dev:armhf
  qemu-user curl ffmpeg wrk nginx-light strace
  clang libclang-rt-14-dev clang-format-14
)

missing=()
if ! dpkg --print-foreign-architectures | grep -qx armhf; then
  $SUDO dpkg --add-architecture armhf
fi
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all packages present"
  exit 0
fi
echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
