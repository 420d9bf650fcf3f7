#!/usr/bin/env bash
# Installs everything Tonalith needs to build, test and run on Debian 12.
# Safe to run again; needs root (or sudo).
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6svg6 qt6-qpa-plugins
  libgl-dev
  libespeak-ng-dev espeak-ng espeak-ng-data
  libicu-dev  # numbers, dates and money in each voice's language
  flite1-dev
  libsoxr-dev libpulse-dev
  lame
  libzip-dev libexpat1-dev
  fonts-liberation2 fontconfig
  xvfb xauth
  googletest libgtest-dev libgmock-dev
  python3-mutagen  # the tests read the MP3s' tags back with an independent reader
  strace  # the tests look at the system calls of the built tool (connections, syncs)
  python3-openpyxl python3-xlsxwriter  # the tests write workbooks with formulas as scripts write them
  desktop-file-utils appstream groff-base dpkg-dev  # the install test checks the desktop entry, metainfo, man pages and package
  at-spi2-core dbus python3-pyatspi xdotool  # the accessibility test reads the window as a screen reader does
  clang libclang-rt-14-dev
  clang-format  # the code style check in scripts/test.sh
)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  as_root env DEBIAN_FRONTEND=noninteractive apt-get update
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
else
  echo "All build and run dependencies are installed."
fi
