#!/usr/bin/env bash
# `cmake --install` of the build in $1 into a fresh prefix lays the program out
# as a desktop program: the executable that answers --version and finds its
# window module, a valid menu entry that starts it, and the icon in each
# hicolor size it claims.
set -uo pipefail
build_dir=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

cmake --install "$build_dir" --prefix "$prefix" >/dev/null || fail "cmake --install"

[ "$("$prefix/bin/pickwell" --version)" = 2.0.29 ] || fail "installed pickwell --version"
# The window module is found where it was installed: on a display that does
# not exist, the window itself (not the loading) is what fails.
window_error=$(DISPLAY=:pickwell-none "$prefix/bin/pickwell" --config-dir "$prefix/config" 2>&1)
[[ $window_error == *"cannot start the window shell"* ]] || fail "installed window module: $window_error"

entry=$prefix/share/applications/pickwell.desktop
desktop-file-validate --no-hints "$entry" || fail "desktop-file-validate"
while IFS= read -r line; do
  grep -qxF "$line" "$entry" || fail "menu entry lacks '$line'"
done <<'TABLE'
Name=阿岚蹲货 2026
Comment=Apple Store 门店取货监控
Exec=pickwell
Icon=pickwell
Categories=Network;Utility;
TABLE

[ -s "$prefix/share/icons/hicolor/scalable/apps/pickwell.svg" ] || fail "scalable icon"
for size in 16 24 32 48 64 128 256; do
  png=$prefix/share/icons/hicolor/${size}x${size}/apps/pickwell.png
  file -b "$png" | grep -q "PNG image data, $size x $size," || fail "$png is not a ${size}px PNG"
done

((failures == 0)) || exit 1
echo "installs as a desktop program"
