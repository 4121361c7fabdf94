#!/usr/bin/env bash
# Builds the project and runs every test, stage by stage:
#   deps       install what the tests need (scripts/install-deps.sh --test)
#   release    g++ release build, warnings as errors, the whole test suite
#   browser    the map viewer's end-to-end tests in headless Chromium
#   clang      clang build, warnings as errors, the whole test suite
#   asan       the whole suite again under AddressSanitizer + UBSan
#   memcheck   the release test programs under valgrind's memcheck
#   fuzz       a bounded run of each libFuzzer target (NOLVA_FUZZ_SECONDS, default 60)
# The CLI tests read real servers: each test run happens inside a throwaway
# PostgreSQL cluster (pg_virtualenv -t: a private directory, so leftover or
# parallel runs never collide). A stage that cannot run fails the run.
# Each stage prints its name, time and result, and the run ends with a table.
#   scripts/test.sh [STAGE...]   (default: every stage, in the order above)
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=$(nproc)
all_stages=(deps release browser clang asan memcheck fuzz)
stages=("$@")
((${#stages[@]})) || stages=("${all_stages[@]}")
for s in "${stages[@]}"; do
  [[ " ${all_stages[*]} " == *" $s "* ]] || { echo "test.sh: unknown stage '$s' (${all_stages[*]})" >&2; exit 2; }
done

# Runs "$@" with the test servers' connection details in its environment.
with_services() {
  command -v pg_virtualenv >/dev/null 2>&1 ||
    { echo "pg_virtualenv not found (package postgresql-common): the PostgreSQL tests cannot run" >&2; return 1; }
  local wrap=()
  [ -x "$root/scripts/with-mariadb.sh" ] && wrap=("$root/scripts/with-mariadb.sh")
  pg_virtualenv -t "${wrap[@]}" "$@"
}

build_and_test() {
  local dir=$1; shift
  cmake -S "$root" -B "$dir" -G Ninja -DNOLVA_WERROR=ON "$@" &&
  cmake --build "$dir" -j "$jobs" &&
  with_services ctest --test-dir "$dir" --output-on-failure -j "$jobs"
}

stage_deps() { "$root/scripts/install-deps.sh" --test; }

stage_release() { build_and_test "$root/build/release" -DCMAKE_BUILD_TYPE=RelWithDebInfo; }

stage_browser() {
  command -v chromium >/dev/null 2>&1 || { echo "chromium not found: the viewer's tests cannot run" >&2; return 1; }
  [ -x "$root/build/release/tools/nolva" ] || { echo "the release build is missing: run the release stage first" >&2; return 1; }
  NOLVA_BUILD_DIR="$root/build/release" NOLVA_BROWSER_ARTIFACTS="$root/build/release/browser-artifacts" \
    node --test "$root"/tests/browser/*.test.mjs
}

stage_clang() {
  command -v clang++ >/dev/null 2>&1 || { echo "clang++ not found" >&2; return 1; }
  CC=clang CXX=clang++ build_and_test "$root/build/clang" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNOLVA_BUILD_BENCH=OFF
}

stage_asan() {
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    build_and_test "$root/build/asan" -DCMAKE_BUILD_TYPE=Debug -DNOLVA_SANITIZE=ON -DNOLVA_BUILD_BENCH=OFF
}

stage_memcheck() {
  command -v valgrind >/dev/null 2>&1 || { echo "valgrind not found" >&2; return 1; }
  "$root/scripts/memcheck.sh" "$root/build/release"
}

stage_fuzz() { "$root/scripts/fuzz.sh" "${NOLVA_FUZZ_SECONDS:-60}"; }

names=() times=() results=()
failed=0
for s in "${stages[@]}"; do
  printf '\n== %s ==\n' "$s"
  start=$(date +%s)
  if "stage_$s"; then result=passed; else result=FAILED; failed=1; fi
  secs=$(( $(date +%s) - start ))
  printf '== %s: %s in %d:%02d ==\n' "$s" "$result" $((secs / 60)) $((secs % 60))
  names+=("$s") times+=("$secs") results+=("$result")
  # Later stages build on the release build and the dependencies.
  if [ "$result" = FAILED ] && { [ "$s" = deps ] || [ "$s" = release ]; }; then break; fi
done

printf '\n%-10s %-8s %s\n' stage result time
for i in "${!names[@]}"; do
  printf '%-10s %-8s %d:%02d\n' "${names[$i]}" "${results[$i]}" $((times[i] / 60)) $((times[i] % 60))
done
for s in "${stages[@]}"; do
  [[ " ${names[*]} " == *" $s "* ]] || printf '%-10s %-8s\n' "$s" "not run"
done
if ((failed)); then echo "some stages failed"; exit 1; fi
echo "all tests passed"
