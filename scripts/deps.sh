#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the fonts need (and
# Xvfb, xdotool, ImageMagick and the X fixes library (the pointer) for the
# real-window test of the viewer; the
# Unicode conformance files; doxygen; ATK, AT-SPI and pyatspi for the
# accessibility test; Orca for the screen-reader test, which speaks through a
# silent speech server of its own, not Orca's speech daemon; GTK 3 for its
# adapter and example; Qt 5's widgets for the Qt adapter and xprop for its
# accessibility test; SQLite and its shell for the SQLite row source and its
# tests), only
# those that are missing. Needs root (or sudo) when something is missing.
set -euo pipefail
pkgs=(build-essential cmake ninja-build pkg-config python3
      libfreetype-dev libharfbuzz-dev libfontconfig-dev libicu-dev libpng-dev libsdl2-dev
      libgtest-dev libgmock-dev pango1.0-tools libbenchmark-dev clang libclang-rt-14-dev
      fonts-dejavu-core fonts-noto-core fonts-noto-cjk fonts-noto-color-emoji unicode-data
      doxygen libatk1.0-dev libatk-bridge2.0-dev at-spi2-core dbus python3-pyatspi orca
      xvfb xdotool imagemagick libx11-dev libxfixes3 libgtk-3-dev qtbase5-dev x11-utils
      libsqlite3-dev sqlite3)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "installing: ${missing[*]}" >&2
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
