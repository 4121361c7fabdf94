#!/usr/bin/env bash
# The README's first command: builds nolva and the example shop database
# (a storefront plus three attached schemas, built from examples/shop/*.sql),
# then draws the database's map as build/example-map.svg and wraps it into
# the interactive page build/example-map.html.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build/release" -j "$(nproc)" --target nolva example_db >/dev/null

nolva=build/release/tools/nolva
example=build/release/examples
"$nolva" map "$example/shop.db" \
  --attach "$example/billing.db" --attach "$example/inventory.db" --attach "$example/analytics.db" \
  --infer-fks -o build/example-map.svg
"$nolva" view build/example-map.svg -o build/example-map.html
echo "wrote build/example-map.svg and build/example-map.html"
