#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program: the window when a
# display is there, browser mode otherwise. Set-up and build output goes to
# standard error, so in browser mode the address is the only line on standard
# output.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh >&2
scripts/build.sh >&2
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec build/pickwell "$@"
fi
exec build/pickwell --serve "$@"
