#!/usr/bin/env bash
# Installs what is missing, builds, and runs the demo script against a
# control: its output is every member result and event; the surface is
# written to build/release/demo.png.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "$(nproc)"
cd build/release
./gridmantle script ../../examples/demo.gms
echo "picture: build/release/demo.png"
