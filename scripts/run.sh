#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program: the window when a
# display is there, browser mode otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec build/pickwell "$@"
fi
exec build/pickwell --serve "$@"
