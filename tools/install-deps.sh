#!/usr/bin/env bash
# Installs every Debian package Quorvane needs to build, run and test.
# Safe to run again: it installs only what is missing.
# --dev adds the developer's own tools (clang-format and clang-tidy, for
# tools/lint.sh); nothing in the build or the tests needs them.
set -euo pipefail

PACKAGES=(
  # build
  build-essential cmake ninja-build pkg-config ccache
  # libraries
  qt6-base-dev qt6-svg-dev libsodium-dev zlib1g-dev libminizip-dev libjsoncpp-dev
  libsqlite3-dev libutfcpp-dev libsecret-1-dev
  # fonts: a fresh system has none; tests that measure text pin DejaVu Sans
  fonts-dejavu-core
  # tests
  libgtest-dev libgmock-dev dbus gnome-keyring libglib2.0-bin
  # tests on a real desktop: a virtual display, a window manager, the
  # accessibility bus and its client library, and typing through XTest
  xvfb openbox at-spi2-core libatspi2.0-dev libx11-dev libxtst-dev
  zip unzip p7zip-full libarchive-tools python3
  # the drives people back up to, made and mounted by the tests as images:
  # NTFS through ntfs-3g, exFAT through exfat-fuse
  ntfs-3g exfat-fuse exfatprogs
  # opening files and web addresses from the program
  xdg-utils tzdata
  # fuzzing and sanitizers
  clang libclang-rt-14-dev
)
if [ "${1:-}" = "--dev" ]; then
  PACKAGES+=(clang-format clang-tidy)
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
