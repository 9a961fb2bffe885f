#!/usr/bin/env bash
# Installs what is missing, builds, runs every test, then the code checks
# (scripts/check-code.sh). Prints the time of each stage.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
start=$SECONDS
scripts/build.sh
echo "== test: build in $((SECONDS - start)) s"
source scripts/lib/node.sh
use_fitting_node
start=$SECONDS
(cd build && ctest --output-on-failure -j2)
echo "== test: tests in $((SECONDS - start)) s"
scripts/check-code.sh
