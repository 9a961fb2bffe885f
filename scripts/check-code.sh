#!/usr/bin/env bash
# The code checks, each in its own build folder, each timed:
#
#   thread-safety  clang-19 with -Wthread-safety -Werror over every source
#                  file (program, window, statistics service, tests, benchmarks),
#                  compiled for the analysis only, nothing linked (build-clang/)
#   asan           every GoogleTest program under AddressSanitizer and
#                  UndefinedBehaviorSanitizer (build-asan/)
#   tsan           the concurrency tests under ThreadSanitizer: the programs of
#                  base (clock, context, HTTP client), app (monitoring loop,
#                  alerts, Desktop operations) and shell (dispatcher, browser
#                  mode) (build-tsan/)
#
# scripts/check-code.sh runs all three; scripts/check-code.sh STAGE... runs the
# named ones. Any failing stage fails the script (after the others have run).
# Run scripts/setup.sh first (scripts/test.sh does).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/node.sh
use_fitting_node

jobs=${JOBS:-2}
stages=("$@")
((${#stages[@]})) || stages=(thread-safety asan tsan)

# Configures build folder $1 with the options that follow: optimised a
# little (the sanitizers slow the tests down enough), with line numbers.
configure() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Check -DCMAKE_CXX_FLAGS_CHECK="-O1 -g1" "$@" >/dev/null
}

# The GoogleTest programs: one per folder of tests/ with *_test.cpp files.
gtest_programs() {
  local dir
  for dir in tests/*/; do
    compgen -G "$dir*_test.cpp" >/dev/null && echo "$(basename "$dir")_test"
  done
}

# Each stage stops at its first failing step ("|| return": errexit does not
# apply inside a function called as a condition).
thread_safety() {
  configure build-clang -DCMAKE_CXX_COMPILER=clang++-19 -DCMAKE_CXX_FLAGS=-Werror || return
  python3 scripts/lib/syntax_check.py build-clang "$jobs"
}

asan() {
  configure build-asan -DPICKWELL_SANITIZE=address -DPICKWELL_BENCH=OFF || return
  ninja -C build-asan -j"$jobs" $(gtest_programs) || return
  (cd build-asan && ASAN_OPTIONS=detect_leaks=1 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest -j"$jobs" --output-on-failure --no-tests=error -L '^gtest_')
}

tsan() {
  configure build-tsan -DPICKWELL_SANITIZE=thread -DPICKWELL_BENCH=OFF || return
  ninja -C build-tsan -j"$jobs" base_test app_test shell_test || return
  (cd build-tsan && TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/../scripts/lib/tsan-suppressions.txt" \
    ctest -j"$jobs" --output-on-failure --no-tests=error -L '^gtest_(base|app|shell)$')
}

failed=()
for stage in "${stages[@]}"; do
  case $stage in
    thread-safety | asan | tsan) ;;
    *)
      echo "check-code: unknown stage $stage (thread-safety, asan, tsan)" >&2
      exit 2
      ;;
  esac
  echo "== check-code: $stage"
  start=$SECONDS
  result=passed
  if ! "${stage//-/_}"; then
    result=FAILED
    failed+=("$stage")
  fi
  echo "== check-code: $stage $result in $((SECONDS - start)) s"
done
if ((${#failed[@]})); then
  echo "check-code: failed: ${failed[*]}" >&2
  exit 1
fi
