#!/usr/bin/env bash
# Sets up the machine, checks the C/C++ formatting, builds every preset (warnings are errors)
# and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup.sh
echo "=== format"
bash tools/check-format.sh
jobs=$(nproc)
for preset in host host-asan aarch64 armhf; do
  echo "=== build: $preset"
  cmake --preset "$preset" -DVANTA_WERROR=ON > /dev/null
  cmake --build --preset "$preset" -j "$jobs"
done
for preset in host host-asan aarch64 armhf; do
  echo "=== test: $preset"
  ctest --preset "$preset" -j "$jobs"
done
