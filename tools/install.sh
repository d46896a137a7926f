#!/usr/bin/env bash
# Installs Quorvane for the current user under ~/.local (or PREFIX): the
# program with its Resources folder in libexec/quorvane, the command
# "quorvane" in bin/ (a link to it), the desktop entry, its icons and the
# program's file types (*.encrypted, *.encrypted-key). Builds
# in ./build-install (reused between runs). Needs no root.
#
#   tools/install.sh            install into ~/.local
#   PREFIX=/opt/q tools/install.sh
#   tools/install.sh --uninstall
set -euo pipefail
cd "$(dirname "$0")/.."
PREFIX=${PREFIX:-"$HOME/.local"}
BUILD_DIR=${BUILD_DIR:-build-install}
APP_ID=org.quorvane.Quorvane

if [ "${1:-}" = "--uninstall" ]; then
  manifest="$BUILD_DIR/install_manifest.txt"
  if [ ! -f "$manifest" ]; then
    echo "Nothing to uninstall: $manifest not found." >&2
    exit 1
  fi
  while IFS= read -r file || [ -n "$file" ]; do
    rm -f -- "$file"
  done < "$manifest"
  rm -f -- "$PREFIX/bin/quorvane"
  # The program's own folder only; shared folders stay.
  if [ -d "$PREFIX/libexec/quorvane" ]; then
    find "$PREFIX/libexec/quorvane" -depth -type d -empty -delete
  fi
  if command -v update-desktop-database > /dev/null; then
    update-desktop-database -q "$PREFIX/share/applications" || true
  fi
  if command -v update-mime-database > /dev/null && [ -d "$PREFIX/share/mime/packages" ]; then
    update-mime-database "$PREFIX/share/mime" > /dev/null || true
  fi
  echo "Quorvane removed from $PREFIX."
  exit 0
fi

if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DCMAKE_INSTALL_PREFIX="$PREFIX"
else
  cmake -S . -B "$BUILD_DIR" -DCMAKE_INSTALL_PREFIX="$PREFIX" > /dev/null
fi
cmake --build "$BUILD_DIR" --target quorvane -j"${JOBS:-$(nproc)}"
cmake --install "$BUILD_DIR"

desktop_file="$PREFIX/share/applications/$APP_ID.desktop"
# The desktop's session may not have $PREFIX/bin on its path: the entry names
# the installed command by its full path (quoted when it holds spaces; a path
# with other special characters keeps the plain command name).
program="$PREFIX/bin/quorvane"
if [[ "$program" =~ ^[A-Za-z0-9/._+-]+$ ]]; then
  sed -i "s|^Exec=quorvane |Exec=$program |" "$desktop_file"
elif [[ "$program" =~ ^[A-Za-z0-9/._+\ -]+$ ]]; then
  sed -i "s|^Exec=quorvane |Exec=\"$program\" |" "$desktop_file"
fi
if command -v desktop-file-validate > /dev/null; then
  desktop-file-validate "$desktop_file"
fi
# Let the desktop see the new entry, icons and file types at once (all three
# tools are optional).
if command -v update-mime-database > /dev/null; then
  update-mime-database "$PREFIX/share/mime" > /dev/null || true
fi
if command -v update-desktop-database > /dev/null; then
  update-desktop-database -q "$PREFIX/share/applications" || true
fi
if command -v gtk-update-icon-cache > /dev/null && [ -f "$PREFIX/share/icons/hicolor/index.theme" ]; then
  gtk-update-icon-cache -q -t "$PREFIX/share/icons/hicolor" || true
fi

echo "Quorvane installed in $PREFIX."
case ":$PATH:" in
  *":$PREFIX/bin:"*) ;;
  *) echo "Note: $PREFIX/bin is not on your PATH; the desktop entry works regardless." ;;
esac
