#!/usr/bin/env bash
# The main job: installs what is missing, builds, and shows the control on
# the example file: in a window (`gridmantle view`) when there is a display,
# otherwise as a picture written by `gridmantle render`.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "$(nproc)"
example=examples/cities.csv
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && build/release/gridmantle view "$example"; then
  exit 0
fi
echo "no window here: drawing the list to a picture instead" >&2
build/release/gridmantle render "$example" -o build/release/cities.png --size 640x400
echo "picture: build/release/cities.png"
