#!/usr/bin/env bash
# Tries Pickwell as a new user would, on a pristine Debian 12 (bookworm) made
# with debootstrap from this machine's own Debian mirror: clones the checkout's
# committed state into it, runs the test command as root, then scripts/run.sh
# until it prints its address; builds the .deb there and installs it with apt
# into a second pristine root, where `pickwell --version` must answer. Prints
# the time each step took. Needs root and about 8 GB under WORK_DIR; takes from
# ten minutes to an hour. Not part of the test command. A pristine root left in
# WORK_DIR/pristine by an earlier check is used again instead of a new
# debootstrap; the two roots made from it are always new.
#
#   scripts/check-fresh-debian.sh [WORK_DIR]    (default: a new /var/tmp/pickwell-fresh.*)
set -euo pipefail
checkout=$(cd "$(dirname "$0")/.." && pwd)
[ "$(id -u)" -eq 0 ] || { echo "check-fresh-debian: run it as root (debootstrap, mount, chroot)" >&2; exit 1; }
work=${1:-$(mktemp -d /var/tmp/pickwell-fresh.XXXXXX)}
mkdir -p "$work"
pristine=$work/pristine # debootstrap's result, copied into the two roots below
build_root=$work/build  # where the test command and run.sh run
deb_root=$work/deb      # where only the .deb is installed
commit=$(git -C "$checkout" rev-parse HEAD)
timings=()
mounted=()
started=()

# The first URI this machine's apt uses for SUITE (one-line and deb822 files).
apt_uri() {
  local file
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] || continue
    awk -v suite="$1" '$1 == "deb" { line = $0; sub(/\[[^]]*\] */, "", line); split(line, f, " "); if (f[3] == suite) print f[2] }
      /^$/ { uri = "" } /^URIs:/ { uri = $2 }
      /^Suites:/ { for (i = 2; i <= NF; i++) if ($i == suite && uri != "") print uri }' "$file"
  done | sed -n 1p
}
mirror=$(apt_uri bookworm)
security=$(apt_uri bookworm-security)
mirror=${mirror:-http://deb.debian.org/debian}
security=${security:-http://deb.debian.org/debian-security}

step() { # NAME COMMAND...
  local name=$1 start=$SECONDS
  shift
  echo "=== $name" >&2
  "$@"
  timings+=("$(printf '%-44s %5d s' "$name" $((SECONDS - start)))")
  echo "=== $name: done in $((SECONDS - start)) s" >&2
}

print_timings() {
  echo "--- timings (commit $commit, Debian mirror $mirror)"
  ((${#timings[@]} == 0)) || printf '%s\n' "${timings[@]}"
}

# Ends what this script started inside the roots, then unmounts, last first.
clean_up() {
  local status=$? pid
  for pid in "${started[@]}"; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; done
  for root in "$build_root" "$deb_root"; do
    for pid in $(ls /proc | grep -E '^[0-9]+$'); do
      [ "$(readlink "/proc/$pid/root" 2>/dev/null)" = "$root" ] && kill "$pid" 2>/dev/null
    done
  done
  sleep 1
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount "${mounted[i]}" 2>/dev/null || umount -l "${mounted[i]}" || echo "check-fresh-debian: could not unmount ${mounted[i]}" >&2
  done
  print_timings
  if ((status == 0)); then echo "--- fresh Debian 12 check passed"; else echo "--- fresh Debian 12 check FAILED (status $status); roots kept in $work"; fi
}
trap clean_up EXIT
trap 'exit 130' INT TERM

make_pristine_root() {
  if [ -f "$pristine/etc/debian_version" ]; then
    echo "reusing the pristine root in $pristine (Debian $(cat "$pristine/etc/debian_version"))" >&2
    return
  fi
  command -v debootstrap >/dev/null || DEBIAN_FRONTEND=noninteractive apt-get install -y -qq debootstrap
  debootstrap --variant=minbase bookworm "$pristine" "$mirror" >"$work/debootstrap.log"
  cat >"$pristine/etc/apt/sources.list" <<SOURCES
deb $mirror bookworm main
deb $mirror bookworm-updates main
deb $security bookworm-security main
SOURCES
  # Packages installed into a chroot must not start their services here.
  printf '#!/bin/sh\nexit 101\n' >"$pristine/usr/sbin/policy-rc.d"
  chmod +x "$pristine/usr/sbin/policy-rc.d"
}

# What Chromium, the X server and apt need from the kernel inside ROOT.
mount_system() { # ROOT
  mount -t proc proc "$1/proc" && mounted+=("$1/proc")
  mount -t sysfs sysfs "$1/sys" && mounted+=("$1/sys")
  mount --bind /dev "$1/dev" && mounted+=("$1/dev")
  mount -t devpts -o newinstance,ptmxmode=0666 devpts "$1/dev/pts" && mounted+=("$1/dev/pts")
  mount -t tmpfs -o mode=1777 shm "$1/dev/shm" && mounted+=("$1/dev/shm")
}

# A new machine on this network is set up the way this one is: its name
# servers, the certificate authorities added here (a network that inspects TLS
# needs them) and npm's global settings that point at them.
join_network() { # ROOT
  cp /etc/resolv.conf "$1/etc/resolv.conf"
  if [ -d /usr/local/share/ca-certificates ]; then
    mkdir -p "$1/usr/local/share/ca-certificates"
    cp -r /usr/local/share/ca-certificates/. "$1/usr/local/share/ca-certificates/"
  fi
  if [ -f /etc/npmrc ]; then cp /etc/npmrc "$1/etc/npmrc"; fi
}

copy_roots() {
  local root
  for root in "$build_root" "$deb_root"; do
    rm -rf "$root"
    cp -a "$pristine" "$root"
    join_network "$root"
    mount_system "$root"
  done
}

# A login-like environment: no display, so run.sh takes browser mode.
in_root() { # ROOT COMMAND
  chroot "$1" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM=dumb \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin bash -c "$2"
}

clone_checkout() {
  git clone -q --no-local "$checkout" "$build_root/root/pickwell"
  git -C "$build_root/root/pickwell" checkout -q "$commit"
}

run_until_address() {
  local out=$work/run.stdout pid address=""
  in_root "$build_root" 'cd /root/pickwell && exec scripts/run.sh' >"$out" 2>"$work/run.stderr" &
  pid=$!
  started+=("$pid")
  for _ in $(seq 600); do
    address=$(grep -m1 -E '^http://127\.0\.0\.1:[0-9]+/\?token=' "$out" || true)
    [ -n "$address" ] && break
    kill -0 "$pid" 2>/dev/null || { tail -n 30 "$work/run.stderr" >&2; return 1; }
    sleep 1
  done
  [ -n "$address" ] || { echo "run.sh printed no address" >&2; return 1; }
  echo "run.sh: $address" >&2
  [ "$(wc -l <"$out")" -eq 1 ] || { echo "run.sh wrote more than the address on standard output:" >&2; cat "$out" >&2; return 1; }
  curl -fsS -o /dev/null -w 'the page answered %{http_code}\n' "$address" >&2
  kill "$pid" && wait "$pid" || true
}

build_deb() {
  in_root "$build_root" 'cd /root/pickwell/build && cpack -G DEB'
  cp "$build_root"/root/pickwell/build/pickwell_*.deb "$deb_root/tmp/"
}

install_deb() {
  in_root "$deb_root" 'apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq /tmp/pickwell_*.deb >/dev/null && dpkg -s pickwell | grep -E "^(Version|Depends):" && ls /usr/share/applications/pickwell.desktop /usr/share/icons/hicolor/*/apps/pickwell.* && echo "pickwell --version: $(pickwell --version)"'
}

echo "check-fresh-debian: commit $commit, Debian mirror $mirror, work in $work" >&2
step "debootstrap bookworm (minbase)" make_pristine_root
step "copy the root twice, mount proc/sys/dev" copy_roots
step "clone the checkout" clone_checkout
step "scripts/test.sh (the README's test command)" in_root "$build_root" 'cd /root/pickwell && scripts/test.sh'
step "scripts/run.sh until its address" run_until_address
step "cpack -G DEB" build_deb
step "apt install the .deb in a pristine root" install_deb
