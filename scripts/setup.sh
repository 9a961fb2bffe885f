#!/usr/bin/env bash
# Installs everything the build and the tests need on Debian 12, a Node.js the
# page's tools accept, then the page's npm packages. Safe to run again: it
# installs only what is missing or out of date.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/node.sh

packages=(
  # build
  build-essential cmake ninja-build pkg-config ccache clang-format
  libcurl4-openssl-dev nlohmann-json3-dev libfmt-dev libre2-dev libssl-dev
  libcpp-httplib-dev libwxgtk-webview3.2-dev libsimdjson-dev
  # the statistics service's stores (PostgreSQL's server for its tests)
  libsqlite3-dev libpq-dev postgresql
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev openssl python3 tzdata ca-certificates
  # the code checks: clang's thread-safety analysis (Debian 12's default clang
  # cannot compile <expected>; 19 can, with g++ 12's library)
  clang-19
  # browser tests
  chromium
  # the window under a virtual display, screenshots, CJK text
  xvfb xauth dbus-x11 imagemagick fonts-noto-cjk xdotool
  # the status emoji of the target table
  fonts-noto-color-emoji
  # the menu entry and icon sizes, the .deb's dependencies (dpkg-shlibdeps, file)
  librsvg2-bin dpkg-dev file desktop-file-utils
)

# npm installs the page's tools (and, where the machine's Node is too old for
# them, a newer Node): Debian's, or the one a machine may already have (a
# nodejs package from elsewhere carries npm and conflicts with Debian's).
command -v npm >/dev/null || packages+=(nodejs npm)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "setup: installing ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Debian 12's Node (18) is too old for the page's tools: then the runtime
# package for this CPU, pinned with its checksum in scripts/node-runtime/CPU,
# goes into build/node, and the scripts put it first on PATH.
system_node=$(node --version 2>/dev/null || true)
if [ "$(node_choice "$system_node" "$(node_required)")" = runtime ]; then
  cpu=$(node_runtime_cpu "$(uname -m)") || {
    echo "setup: no Node.js runtime package for $(uname -m): install Node.js $(node_required) or newer" >&2
    exit 1
  }
  echo "setup: Node.js ${system_node:-(none)} is older than $(node_required); using the runtime package in build/node"
  mkdir -p "$node_runtime_dir"
  cp "scripts/node-runtime/$cpu/package.json" "scripts/node-runtime/$cpu/package-lock.json" "$node_runtime_dir/"
  npm_ci_when_changed "$node_runtime_dir"
fi
use_fitting_node

# The page's npm packages wherever the project keeps a lockfile.
while IFS= read -r lock; do
  npm_ci_when_changed "$(dirname "$lock")"
done < <(find . -name package-lock.json -not -path '*/node_modules/*' -not -path './build*' -not -path './scripts/*')
