#!/usr/bin/env bash
# Installs the build into a temporary prefix and builds a small consumer
# against it twice: through find_package and through pkg-config.
set -euo pipefail
build_dir=$1
consumer=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
cmake --install "$build_dir" --prefix "$prefix" >/dev/null

test -f "$prefix/include/nolva_render.h"
ls "$prefix"/lib*/libnolva_ravuzo.so.* >/dev/null

cmake -S "$consumer" -B "$work/cmake-build" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/cmake-build" >/dev/null
"$work/cmake-build/consumer"

export PKG_CONFIG_PATH=$(echo "$prefix"/lib*/pkgconfig)
cc -std=c11 -Wall -Werror "$consumer/consumer.c" $(pkg-config --cflags --libs nolva_ravuzo) \
   -Wl,-rpath,"$(pkg-config --variable=libdir nolva_ravuzo)" -o "$work/pc-consumer"
"$work/pc-consumer"
echo "install consumer: ok (find_package and pkg-config)"
