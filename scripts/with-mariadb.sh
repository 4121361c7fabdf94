#!/usr/bin/env bash
# Runs CMD beside a throwaway MariaDB server:
#
#   scripts/with-mariadb.sh CMD [ARG...]
#
# The server lives in a fresh temporary folder (its data, socket, pid file and
# log), listens on 127.0.0.1 at a free port and on its own socket, and is
# stopped and deleted when CMD ends, fails or is interrupted. The machine's own
# MariaDB/MySQL installation and its option files are never used (--no-defaults
# everywhere), so two runs side by side never meet.
#
# CMD sees:
#   NOLVA_TEST_MYSQL_URL       mysql://USER:PASSWORD@127.0.0.1:PORT/ (no database)
#   NOLVA_TEST_MYSQL_HOST, NOLVA_TEST_MYSQL_PORT, NOLVA_TEST_MYSQL_SOCKET,
#   NOLVA_TEST_MYSQL_USER, NOLVA_TEST_MYSQL_PASSWORD
# The user may do anything on the server; the password is new on every run.
# CMD's exit status is the script's. Without mariadbd on the machine, CMD runs
# alone with a note (the tests that need the server then skip themselves).
set -euo pipefail

if [ $# -eq 0 ]; then
  echo "usage: $0 CMD [ARG...]" >&2
  exit 2
fi

if ! command -v mariadbd >/dev/null 2>&1 || ! command -v mariadb-install-db >/dev/null 2>&1; then
  echo "with-mariadb: mariadbd not found: the MariaDB tests will be skipped" >&2
  exec "$@"
fi

tmp=$(mktemp -d "${TMPDIR:-/tmp}/nolva-mariadb.XXXXXX")
server_pid=

stop_server() {
  if [ -n "$server_pid" ] && kill -0 "$server_pid" 2>/dev/null; then
    kill -TERM "$server_pid" 2>/dev/null || true
    # A clean shutdown takes a moment; a server that hangs is killed.
    for _ in $(seq 1 300); do
      kill -0 "$server_pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  server_pid=
}
cleanup() {
  stop_server
  rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

as_user=()
if [ "$(id -u)" -eq 0 ]; then as_user=(--user=root); fi

if ! mariadb-install-db --no-defaults --datadir="$tmp/data" --auth-root-authentication-method=normal \
     --skip-test-db "${as_user[@]}" >"$tmp/install.log" 2>&1; then
  echo "with-mariadb: mariadb-install-db failed:" >&2
  cat "$tmp/install.log" >&2
  exit 1
fi

socket=$tmp/sock
started=
# A port is free when nothing answers on it; another program may still take it
# first, so a server that cannot bind is started again on another port.
for _ in 1 2 3 4 5 6 7 8; do
  port=$((20000 + RANDOM % 40000))
  if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then continue; fi
  mariadbd --no-defaults "${as_user[@]}" --datadir="$tmp/data" --socket="$socket" \
    --port="$port" --bind-address=127.0.0.1 --skip-networking=0 --skip-name-resolve \
    --pid-file="$tmp/mariadbd.pid" --log-error="$tmp/error.log" \
    --innodb-buffer-pool-size=128M --innodb-flush-log-at-trx-commit=2 --sync-binlog=0 \
    --max-connections=200 --table-open-cache=4000 --table-definition-cache=12000 2>>"$tmp/startup.log" &
  server_pid=$!
  for _ in $(seq 1 600); do
    if mariadb-admin --no-defaults --socket="$socket" -uroot --connect-timeout=2 ping >/dev/null 2>&1; then
      started=1
      break
    fi
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$started" ] && break
  stop_server
done
if [ -z "$started" ]; then
  echo "with-mariadb: the server did not start:" >&2
  tail -n 20 "$tmp/startup.log" "$tmp/error.log" >&2 2>/dev/null || true
  exit 1
fi

user=nolva_test
password="Pw-$(od -An -N9 -tx1 /dev/urandom | tr -d ' \n')"
mariadb --no-defaults --socket="$socket" -uroot <<SQL
CREATE USER '$user'@'localhost' IDENTIFIED BY '$password';
CREATE USER '$user'@'127.0.0.1' IDENTIFIED BY '$password';
GRANT ALL ON *.* TO '$user'@'localhost' WITH GRANT OPTION;
GRANT ALL ON *.* TO '$user'@'127.0.0.1' WITH GRANT OPTION;
SQL

export NOLVA_TEST_MYSQL_URL="mysql://$user:$password@127.0.0.1:$port/"
export NOLVA_TEST_MYSQL_HOST=127.0.0.1 NOLVA_TEST_MYSQL_PORT=$port NOLVA_TEST_MYSQL_SOCKET=$socket
export NOLVA_TEST_MYSQL_USER=$user NOLVA_TEST_MYSQL_PASSWORD=$password

# CMD runs in the background so that a signal to this script is handled at
# once: CMD gets it too, then the server is stopped and its folder deleted.
"$@" <&0 &
cmd_pid=$!
trap 'kill -INT "$cmd_pid" 2>/dev/null; wait "$cmd_pid" 2>/dev/null; exit 130' INT
trap 'kill -TERM "$cmd_pid" 2>/dev/null; wait "$cmd_pid" 2>/dev/null; exit 143' TERM HUP
status=0
wait "$cmd_pid" || status=$?
exit "$status"
