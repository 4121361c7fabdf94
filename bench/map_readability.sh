#!/usr/bin/env bash
# Readability of the maps that `nolva map` draws of the corpus schemas
# (tests/corpus), beside Graphviz's layouts of the same graphs, all counted
# by nolva-measure on the drawn geometry:
#   crossings   pairs of straight keys that cross (shared ends left out)
#   stk/cut/ovl tables stacked on one spot / names cut by the canvas edge /
#               names overlapping another name
# Graphviz gets each map's graph (tables sized like their circles, no
# labels) and its -Tplain positions are measured with straight keys.
#
#   bench/map_readability.sh [BUILD_DIR]      (default: build/release)
set -euo pipefail
build="${1:-build/release}"
nolva="$build/tools/nolva"
measure="$build/tools/nolva-measure"
corpus="$build/tests/corpus"
for f in "$nolva" "$measure" "$corpus/monitoring.db"; do
  [ -e "$f" ] || { echo "missing $f: build the nolva, nolva-measure and corpus_dbs targets" >&2; exit 1; }
done
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

field() { sed -E "s/.*\"$2\":([0-9]+).*/\1/" <<<"$1"; }
# One map: "crossings stacked/cut/overlapping".
map_figures() {
  local m
  m="$("$measure" "$1")"
  echo "$(field "$m" crossings) $(field "$m" stacked)/$(field "$m" names_cut)/$(field "$m" names_overlapping)"
}
graphviz() {
  local engine="$1" svg="$2"
  if ! command -v "$engine" >/dev/null; then echo "-"; return; fi
  "$measure" --dot "$svg" >"$tmp/g.dot"
  "$engine" -Tplain "$tmp/g.dot" >"$tmp/g.plain"
  field "$("$measure" --plain "$tmp/g.plain" "$svg")" crossings
}

printf '| %-22s | %6s | %4s | %-16s | %-16s | %-16s | %-10s | %5s | %5s |\n' \
  "schema" "tables" "keys" "ring, catalog" "ring, keys" "force" "auto" "neato" "sfdp"
printf '| %-22s | %6s | %4s | %-16s | %-16s | %-16s | %-10s | %5s | %5s |\n' \
  "" "" "" "cross stk/cut/ovl" "cross stk/cut/ovl" "cross stk/cut/ovl" "picks" "cross" "cross"
run_case() {
  local name="$1"; shift
  "$nolva" map "$@" --layout ring --table-order catalog -q -o "$tmp/catalog.svg"
  "$nolva" map "$@" --layout ring -q -o "$tmp/ring.svg"
  "$nolva" map "$@" --layout force -q -o "$tmp/force.svg"
  local summary picked
  summary="$("$nolva" map "$@" -v -o "$tmp/auto.svg" 2>&1 >/dev/null | tr '\r' '\n' | grep -o '[a-z]* layout' | tail -1 || true)"
  picked="${summary% layout}"
  local m
  m="$("$measure" "$tmp/ring.svg")"
  printf '| %-22s | %6s | %4s | %-16s | %-16s | %-16s | %-10s | %5s | %5s |\n' "$name" \
    "$(field "$m" tables)" "$(field "$m" keys)" \
    "$(map_figures "$tmp/catalog.svg")" "$(map_figures "$tmp/ring.svg")" "$(map_figures "$tmp/force.svg")" \
    "${picked:--}" "$(graphviz neato "$tmp/ring.svg")" "$(graphviz sfdp "$tmp/ring.svg")"
}
run_case monitoring "$corpus/monitoring.db"
run_case wiki "$corpus/wiki.db"
run_case webmail "$corpus/webmail.db"
run_case "all three, attached" "$corpus/monitoring.db" --attach "wiki=$corpus/wiki.db" --attach "webmail=$corpus/webmail.db"
