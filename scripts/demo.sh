#!/usr/bin/env bash
# Builds the library and runs the main job on the bundled example.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build/release" -j "$(nproc)" >/dev/null
"$root/build/release/tools/nolva_example" "$root/build/release/example-map.svg"
echo "map written to build/release/example-map.svg"
