#!/usr/bin/env bash
# Installs everything the build and the tests need on Debian 12, then the
# page's npm packages. Safe to run again: it installs only what is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  # build
  build-essential cmake ninja-build pkg-config ccache clang-format
  libcurl4-openssl-dev nlohmann-json3-dev libfmt-dev libre2-dev libssl-dev
  libcpp-httplib-dev libwxgtk-webview3.2-dev libsimdjson-dev
  # the statistics service's stores (PostgreSQL's server for its tests)
  libsqlite3-dev libpq-dev postgresql
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev openssl python3 tzdata ca-certificates
  # browser tests
  chromium
  # the window under a virtual display, screenshots, CJK text
  xvfb xauth dbus-x11 imagemagick fonts-noto-cjk
)

# The page build needs Node.js with npm: Debian's, or the newer one a machine
# may already have (its nodejs package carries npm and conflicts with Debian's).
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

# npm packages wherever the project keeps a lockfile.
while IFS= read -r lock; do
  dir=$(dirname "$lock")
  if [ ! -d "$dir/node_modules" ] || [ "$lock" -nt "$dir/node_modules/.package-lock.json" ]; then
    echo "setup: npm ci in $dir"
    (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error)
  fi
done < <(find . -name package-lock.json -not -path '*/node_modules/*' -not -path './build*')
