#!/usr/bin/env bash
# Builds the project and runs every test: the release build with warnings as
# errors, the map viewer's browser tests against it, the whole suite again
# under AddressSanitizer and UndefinedBehaviorSanitizer, the test programs
# under valgrind's memcheck, and a bounded run of each fuzz target
# (NOLVA_FUZZ_SECONDS, default 60).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=$(nproc)

"$root/scripts/install-deps.sh"

# The CLI tests read a real PostgreSQL server: pg_virtualenv (postgresql-common)
# starts a throwaway cluster for the command it wraps, exports PGHOST, PGPORT,
# PGUSER, PGPASSWORD and PGDATABASE to it, and drops the cluster afterwards.
# Without it those tests report themselves skipped. scripts/with-mariadb.sh
# does the same with a throwaway MariaDB server for the MySQL/MariaDB tests.
with_postgres() {
  if command -v pg_virtualenv >/dev/null 2>&1; then
    pg_virtualenv "$@"
  else
    echo "pg_virtualenv not found: the PostgreSQL tests will be skipped"
    "$@"
  fi
}

build_and_test() {
  local dir=$1; shift
  cmake -S "$root" -B "$dir" -G Ninja -DNOLVA_WERROR=ON "$@"
  cmake --build "$dir" -j "$jobs"
  with_postgres "$root/scripts/with-mariadb.sh" ctest --test-dir "$dir" --output-on-failure -j "$jobs"
}

echo "== release build =="
build_and_test "$root/build/release" -DCMAKE_BUILD_TYPE=RelWithDebInfo

echo "== map viewer in headless Chromium =="
NOLVA_BUILD_DIR="$root/build/release" NOLVA_BROWSER_ARTIFACTS="$root/build/release/browser-artifacts" \
  node --test "$root/tests/browser/viewer.test.mjs"

echo "== sanitizer build (ASan + UBSan) =="
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  build_and_test "$root/build/asan" -DCMAKE_BUILD_TYPE=Debug -DNOLVA_SANITIZE=ON -DNOLVA_BUILD_BENCH=OFF

echo "== memcheck (valgrind) over the release test programs =="
"$root/scripts/memcheck.sh" "$root/build/release"

echo "== fuzz smoke runs (libFuzzer, ASan + UBSan) =="
"$root/scripts/fuzz.sh" "${NOLVA_FUZZ_SECONDS:-60}"

echo "all tests passed"
