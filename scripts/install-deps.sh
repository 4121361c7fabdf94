#!/usr/bin/env bash
# Installs, with apt-get, whatever this machine lacks. Safe to run again:
# packages already present are skipped.
#   scripts/install-deps.sh --build   what building and running nolva needs
#                                     (compiler, CMake, Ninja, SQLite, libpq,
#                                     libpg_query and MariaDB Connector/C)
#   scripts/install-deps.sh --test    that plus every test's tools: the test
#                                     frameworks, PostgreSQL and MariaDB servers, clang,
#                                     valgrind, Chromium, Node.js and the
#                                     browser tests' npm packages (the default)
set -euo pipefail
mode=${1:---test}
case "$mode" in
  --build|--test) ;;
  -h|--help) sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
  *) echo "install-deps.sh: unknown option '$mode' (--build or --test)" >&2; exit 2 ;;
esac

build_packages=(
  g++ cmake ninja-build pkg-config            # build
  libsqlite3-dev                              # the SQLite reader
  libpq-dev                                   # the PostgreSQL reader
  libpg-query-dev                             # PostgreSQL's parser, for SQL files in that dialect
  libmariadb-dev                              # the MySQL/MariaDB reader (Connector/C)
  zlib1g-dev                                  # the viewer page packs its map with gzip
  libxml2-dev                                 # nolva-measure reads a map's geometry
)
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev  # tests and benchmarks
  sqlite3                                     # fixtures of the CLI tests
  postgresql postgresql-common                # a throwaway server for the CLI tests (pg_virtualenv)
  mariadb-server mariadb-client               # a throwaway server for the CLI tests (scripts/with-mariadb.sh)
  clang libclang-rt-14-dev                    # the clang build and the libFuzzer targets
  valgrind
  python3 python3-jsonschema                  # SARIF output checked against its schema
  locales                                     # a comma-decimal locale for the locale-independence test
  chromium fonts-dejavu-core                  # the map viewer's browser tests
  graphviz                                    # the peer layouts that the map benchmark compares with
)

packages=("${build_packages[@]}")
if [ "$mode" = --test ]; then
  packages+=("${test_packages[@]}")
  # Node.js and npm run the browser tests; the machine may bring its own.
  if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
    packages+=(nodejs npm)
  fi
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  SUDO=
  if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

[ "$mode" = --test ] || exit 0

# The browser tests drive Chromium through playwright-core, at the version
# that tests/browser/package-lock.json pins (no browser is downloaded).
browser_tests="$(dirname "$0")/../tests/browser"
if [ ! -f "$browser_tests/node_modules/playwright-core/package.json" ] ||
   [ "$browser_tests/package-lock.json" -nt "$browser_tests/node_modules/.package-lock.json" ]; then
  echo "installing the browser tests' npm packages"
  (cd "$browser_tests" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
fi
