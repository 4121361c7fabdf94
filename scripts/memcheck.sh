#!/usr/bin/env bash
# Runs every test program of a build under valgrind's memcheck: no invalid
# access, no use of uninitialised memory, no definite or indirect leak.
#   scripts/memcheck.sh [BUILD_DIR]   (default: build/release)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
status=0
for exe in "$build"/tests/*_tests "$build"/tests/c_api_*; do
  [ -x "$exe" ] || continue
  case "$exe" in *cli_tests) continue ;; esac  # the CLI tests drive other processes
  printf 'memcheck %s ... ' "$(basename "$exe")"
  if valgrind -q --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite,indirect \
       --trace-children=no "$exe" --gtest_brief=1 >"$build/memcheck-$(basename "$exe").log" 2>&1; then
    echo ok
  else
    echo "FAILED (see $build/memcheck-$(basename "$exe").log)"
    status=1
  fi
done
exit $status
