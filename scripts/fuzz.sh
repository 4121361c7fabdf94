#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for a bounded time.
#   scripts/fuzz.sh [SECONDS_PER_TARGET] [TARGET...]   (default: 60 s, all targets)
# New corpus entries go to build/fuzz/corpus/<name>; a crash input is written
# to build/fuzz/artifacts/ and the script fails. Keep such an input as a
# regression case in fuzz/regressions/<name>/ once it is fixed.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
seconds=${1:-60}
shift || true
build=$root/build/fuzz

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DNOLVA_BUILD_FUZZ=ON -DNOLVA_SANITIZE=ON -DNOLVA_BUILD_TESTS=OFF -DNOLVA_BUILD_BENCH=OFF \
  -DNOLVA_BUILD_TOOLS=OFF -DBUILD_TESTING=OFF -DNOLVA_WERROR=ON >/dev/null

targets=("$@")
if ((${#targets[@]} == 0)); then
  for src in "$root"/fuzz/fuzz_*.cpp; do
    name=$(basename "$src" .cpp)
    targets+=("${name#fuzz_}")
  done
fi

cmake --build "$build" -j "$(nproc)" --target "${targets[@]/#/fuzz_}"
mkdir -p "$build/artifacts"
# Inputs kept by earlier runs stay; this run is judged by what it writes.
stamp=$build/artifacts/.run-start
touch "$stamp"
for name in "${targets[@]}"; do
  corpus=$build/corpus/$name
  mkdir -p "$corpus"
  exe=$build/fuzz/fuzz_$name
  [ -x "$exe" ] || { echo "fuzz: $exe was not built" >&2; exit 1; }
  echo "== fuzz $name for ${seconds}s =="
  log=$build/fuzz-$name.log
  # libFuzzer exits 0 when the time is up; any other status (a crash, a slow
  # or leaking input, an out-of-memory stop, a fuzzer that could not start)
  # fails the run, whether or not it wrote an artifact.
  status=0
  ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 \
    "$exe" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
    -max_len=65536 -print_final_stats=1 -artifact_prefix="$build/artifacts/$name-" \
    "$corpus" "$root/fuzz/corpus/$name" >"$log" 2>&1 || status=$?
  grep -E '^(stat::number_of_executed_units|stat::new_units_added|#[0-9]+ +DONE|==[0-9]+==ERROR|SUMMARY)' "$log" || true
  if ((status != 0)); then
    echo "fuzz $name: the fuzzer exited with status $status (log: $log)" >&2
    tail -n 30 "$log" >&2
    exit 1
  fi
  if [ -n "$(find "$build/artifacts" -name "$name-*" -newer "$stamp" -print -quit)" ]; then
    echo "fuzz $name: crash input kept in $build/artifacts" >&2
    exit 1
  fi
done
