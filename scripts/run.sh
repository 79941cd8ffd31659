#!/usr/bin/env bash
# Installs what is missing, builds, and shows the demo list: rendered to
# build/demo.png, and in a window when a display is there.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "$(nproc)"
build/release/gridmantle script examples/demo.gms
