#!/usr/bin/env bash
# Installs, with apt-get, whatever this machine lacks to build and test the
# project. Safe to run again: packages already present are skipped.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config            # build
  libgtest-dev libgmock-dev libbenchmark-dev  # tests and benchmarks
  libxml2-dev                                 # well-formedness checks of the SVG
  libsqlite3-dev sqlite3                      # the CLI's SQLite reader and the example database
  libpq-dev postgresql postgresql-common      # the CLI's PostgreSQL reader and its test server
  libmariadb-dev mariadb-server mariadb-client  # the CLI's MySQL/MariaDB reader and its test server
  clang libclang-rt-14-dev                    # libFuzzer targets
  valgrind
  locales                                     # a comma-decimal locale for the locale-independence test
  chromium fonts-dejavu-core                  # the map viewer's browser tests
)
# Node.js and npm run the browser tests; the machine may bring its own.
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  packages+=(nodejs npm)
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

# The browser tests drive Chromium through playwright-core, at the version
# that tests/browser/package-lock.json pins (no browser is downloaded).
browser_tests="$(dirname "$0")/../tests/browser"
if [ ! -f "$browser_tests/node_modules/playwright-core/package.json" ] ||
   [ "$browser_tests/package-lock.json" -nt "$browser_tests/node_modules/.package-lock.json" ]; then
  echo "installing the browser tests' npm packages"
  (cd "$browser_tests" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
fi
