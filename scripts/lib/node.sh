# Which Node.js the page's tools run on, and when a folder's npm packages must
# be installed again. Sourced by the scripts in scripts/ (bash); the decisions
# are plain functions so tests/scripts/node_test.sh can call them with made-up
# inputs.

checkout=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

# Where setup.sh puts the Node runtime package when the machine's Node is too
# old or missing (inside the build area, so deleting build/ removes it too).
node_runtime_dir="$checkout/build/node"
node_runtime_bin="$node_runtime_dir/node_modules/.bin"

# The oldest Node the page's tools accept, from frontend/package.json's engines.
node_required() {
  local need
  need=$(sed -n 's/^ *"node": *">=\([0-9.]*\)".*/\1/p' "$checkout/frontend/package.json")
  [ -n "$need" ] || { echo "frontend/package.json names no Node version under engines" >&2; return 1; }
  echo "$need"
}

# True when version $1 ("v20.19.0" or "20.19.0"; empty when there is no Node)
# is at least version $2.
version_at_least() {
  local have=${1#v} need=${2#v}
  [ -n "$have" ] || return 1
  [ "$(printf '%s\n%s\n' "$need" "$have" | sort -V | head -n1)" = "$need" ]
}

# The runtime package's CPU name for `uname -m` $1 (a folder of
# scripts/node-runtime/); fails for a CPU the registry has no package for.
node_runtime_cpu() {
  case $1 in
    x86_64 | amd64) echo x64 ;;
    aarch64 | arm64) echo arm64 ;;
    *) return 1 ;;
  esac
}

# Prints "system" when the Node on PATH (version $1, empty when none) is new
# enough for version $2, else "runtime": the pinned package from the registry.
node_choice() {
  if version_at_least "$1" "$2"; then echo system; else echo runtime; fi
}

# What an npm install depends on: the Node version it ran under ($1) and the
# lockfile's content ($2, a path). A Node change matters because npm silently
# skips optional native packages an older Node cannot load.
npm_stamp() {
  printf 'node %s lock %s\n' "$1" "$(sha256sum <"$2" | cut -d' ' -f1)"
}

# True when a folder's packages must be installed again: the stamp written at
# the last install ($1, empty when none or no node_modules) differs from now ($2).
npm_ci_needed() {
  [ -z "$1" ] || [ "$1" != "$2" ]
}

# Runs npm ci in folder $1 when its lockfile or the Node version changed since
# the last install there, then remembers both.
npm_ci_when_changed() {
  local dir=$1 stamp_file="$1/node_modules/.pickwell-install" now
  now=$(npm_stamp "$(node --version)" "$dir/package-lock.json")
  if npm_ci_needed "$(cat "$stamp_file" 2>/dev/null)" "$now"; then
    echo "setup: npm ci in $dir (Node $(node --version))"
    (cd "$dir" && npm ci --no-audit --no-fund)
    echo "$now" >"$stamp_file"
  fi
}

# Puts the Node that fits first on PATH: the machine's own when new enough,
# else the runtime setup.sh installed. Fails when there is neither.
use_fitting_node() {
  local need
  need=$(node_required) || return 1
  if [ "$(node_choice "$(node --version 2>/dev/null)" "$need")" = system ]; then
    return 0
  fi
  if [ ! -x "$node_runtime_bin/node" ]; then
    echo "Node.js $need or newer is needed: run scripts/setup.sh" >&2
    return 1
  fi
  PATH="$node_runtime_bin:$PATH"
  export PATH
}
