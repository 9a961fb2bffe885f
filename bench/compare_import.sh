#!/usr/bin/env bash
# Runs the catalogue import benchmark and the plain Python reference on the
# same pages and prints both rates and their ratio (one run each).
#   bench/compare_import.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$build/bench/import_bench" --write-inputs="$work" --benchmark_format=json >"$work/cpp.json"
python3 bench/import_reference.py "$work" "$work/cpp.json"
