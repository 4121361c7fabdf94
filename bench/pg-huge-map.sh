#!/bin/sh
# The PostgreSQL benchmark of `nolva map` at 100,000 tables, in a throwaway
# cluster (pg_virtualenv -t). Building the catalog dominates the first run;
# durability is switched off for it, which the reads do not depend on.
#   bench/pg-huge-map.sh [BUILD_DIR]      (default: build/release)
# NOLVA_BENCH_TABLES=20000 bench/pg-huge-map.sh runs a smaller catalog.
set -eu
build=${1:-build/release}
exec pg_virtualenv -t -o fsync=off -o synchronous_commit=off -o full_page_writes=off \
    "$build/bench/bench_pg_huge_map"
