#!/usr/bin/env bash
# The README's first command: installs only what building nolva needs, builds
# nolva and the example shop database (a storefront plus three attached
# schemas, built from examples/shop/*.sql), then draws the database's map as
# build/example-map.svg and as the interactive page build/example-map.html.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build/demo

step() { printf '\n== %s ==\n' "$*"; }
fail() { printf '\ndemo: %s\n' "$*" >&2; exit 1; }

step "build packages (apt-get, only what is missing)"
"$root/scripts/install-deps.sh" --build || fail "installing the build packages failed (see above)"

step "configure (CMake, Ninja) in build/demo"
mkdir -p "$root/build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DNOLVA_BUILD_TESTS=OFF -DNOLVA_BUILD_BENCH=OFF >"$build.configure.log" 2>&1 ||
  { cat "$build.configure.log" >&2; fail "configuring failed (the output above is CMake's)"; }

step "build nolva and the example database (about a minute on two cores)"
# Ninja prints each step; on a failure its output ends with the compiler's error.
cmake --build "$build" -j "$(nproc)" --target nolva example_db ||
  fail "the build failed: the compiler's error is printed above"

step "draw the map"
nolva=$build/tools/nolva
example=$build/examples
set -x
"$nolva" map "$example/shop.db" \
  --attach "$example/billing.db" --attach "$example/inventory.db" --attach "$example/analytics.db" \
  --infer-fks -o build/example-map.svg
"$nolva" map "$example/shop.db" \
  --attach "$example/billing.db" --attach "$example/inventory.db" --attach "$example/analytics.db" \
  --infer-fks --html -o build/example-map.html
{ set +x; } 2>/dev/null
echo
echo "wrote build/example-map.svg and build/example-map.html (open either in a browser)"
