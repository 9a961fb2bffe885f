#!/usr/bin/env bash
# The set-up decisions of scripts/lib/node.sh, as tables: which Node the page's
# tools run on, and when a folder's npm packages are installed again. Fake
# `node` and `npm` programs stand in for the real ones.
set -uo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

expect() { # NAME WANTED GOT
  if [ "$2" != "$3" ]; then
    echo "FAIL $1: wanted '$2', got '$3'"
    failures=$((failures + 1))
  fi
}

# A fake program NAME in DIR that prints VERSION for --version and logs the
# rest of its calls to $work/calls.
fake() { # DIR NAME VERSION
  mkdir -p "$1"
  printf '#!/bin/sh\n[ "$1" = --version ] && { echo %s; exit 0; }\necho "$(basename "$0") $*" >>"%s/calls"\n' \
    "$3" "$work" >"$1/$2"
  chmod +x "$1/$2"
}

source "$source_dir/scripts/lib/node.sh"

# The requirement is read from the page's package.json.
[[ $(node_required) =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || expect "node_required" "a version" "$(node_required)"

# Which Node: the machine's own when new enough, else the runtime package.
while read -r have need wanted; do
  [ "$have" = - ] && have=""
  expect "node_choice '$have' $need" "$wanted" "$(node_choice "$have" "$need")"
done <<'TABLE'
-         20.19.0 runtime
v18.20.4  20.19.0 runtime
v20.18.3  20.19.0 runtime
v20.9.0   20.19.0 runtime
v20.19.0  20.19.0 system
v20.20.2  20.19.0 system
v22.1.0   20.19.0 system
v100.0.0  20.19.0 system
TABLE

# The runtime package by CPU, and none where the registry has none.
while read -r machine wanted; do
  expect "node_runtime_cpu $machine" "$wanted" "$(node_runtime_cpu "$machine" || echo none)"
done <<'TABLE'
x86_64  x64
aarch64 arm64
armv7l  none
i686    none
TABLE
for cpu in x64 arm64; do
  grep -q "\"node-linux-$cpu\"" "$source_dir/scripts/node-runtime/$cpu/package-lock.json" ||
    expect "scripts/node-runtime/$cpu" "a lockfile naming node-linux-$cpu" "none"
done

# When to install again: the stamps of the last install and of now, from the
# Node version and the lockfile's content (not its age).
printf 'one' >"$work/lock-a"
printf 'two' >"$work/lock-b"
cp "$work/lock-a" "$work/lock-a-copy"
touch -d '2020-01-01' "$work/lock-b"
while read -r case before_node before_lock now_node now_lock wanted; do
  before=""
  [ "$before_node" = - ] || before=$(npm_stamp "$before_node" "$work/$before_lock")
  now=$(npm_stamp "$now_node" "$work/$now_lock")
  got=no
  npm_ci_needed "$before" "$now" && got=yes
  expect "npm_ci_needed: $case" "$wanted" "$got"
done <<'TABLE'
never-installed        -        -           v24.24.0 lock-a yes
nothing-changed        v24.24.0 lock-a      v24.24.0 lock-a no
same-lock-rewritten    v24.24.0 lock-a      v24.24.0 lock-a-copy no
node-changed           v18.20.4 lock-a      v24.24.0 lock-a yes
older-but-other-lock   v24.24.0 lock-a      v24.24.0 lock-b yes
TABLE

# Putting Node on PATH, with an old machine Node, a new one, and none.
base_path=$PATH
while read -r case system runtime wanted; do
  root="$work/$case"
  node_runtime_bin="$root/runtime"
  mkdir -p "$root/bin"
  [ "$system" = - ] || fake "$root/bin" node "$system"
  [ "$runtime" = - ] || fake "$node_runtime_bin" node "$runtime"
  PATH="$root/bin:/usr/bin:/bin"
  got=$(use_fitting_node 2>/dev/null && node --version || echo failed)
  PATH=$base_path
  expect "use_fitting_node: $case" "$wanted" "$got"
done <<'TABLE'
old-node-runtime-installed   v18.20.4 v24.24.0 v24.24.0
new-enough-node              v22.1.0  v24.24.0 v22.1.0
old-node-no-runtime          v18.20.4 -        failed
TABLE

# npm ci runs once per change: a second set-up with the same Node and lockfile
# does nothing, a new Node installs again.
page="$work/install/page"
mkdir -p "$page/node_modules"
cp "$work/lock-a" "$page/package-lock.json"
fake "$work/install/bin" npm 10.0.0
: >"$work/calls"
for node_version in v18.20.4 v18.20.4 v24.24.0 v24.24.0; do
  fake "$work/install/bin" node "$node_version"
  PATH="$work/install/bin:$base_path" npm_ci_when_changed "$page" >/dev/null
done
expect "npm ci runs" "2" "$(grep -c '^npm ci' "$work/calls")"

if ((failures)); then
  echo "$failures failed"
  exit 1
fi
echo "all set-up decisions hold"
