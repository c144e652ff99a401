#!/usr/bin/env bash
# Runs examples/odbc_demo on a SQLite data source of its own: odbcinst.ini, odbc.ini and
# a DBINITRC entry ODBCDEMO in a fresh folder, then checks what it printed.
set -euo pipefail
demo=${1:?demo program}
driver=${2:?SQLite ODBC driver}
dir=$(mktemp -d /tmp/dbgate-odbcdemo-XXXXXX)
trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/cfg" "$dir/home"
printf '[SQLite3]\nDriver=%s\n' "$driver" >"$dir/odbcinst.ini"
printf '[DEMOLITE]\nDriver=SQLite3\nDatabase=%s/demo.db\n' "$dir" >"$dir/odbc.ini"
printf 'ODBCDEMO\ndbtype ODBC\ndbname DEMOLITE\n&\n' >"$dir/DBINITRC"
out=$(ODBCSYSINI="$dir" ODBCINI="$dir/odbc.ini" DBINITRC="$dir/DBINITRC" DBGATE_CONFIG_DIR="$dir/cfg" \
      XDG_CONFIG_HOME="$dir/home" LC_ALL=C "$demo")
printf '%s\n' "$out"
expect() {
  grep -qxF -- "$1" <<<"$out" || { echo "missing line: $1" >&2; exit 1; }
}
expect "connected to ODBCDEMO"
expect "inserted   3 rows"
expect "row        1 Ada      2024-01-15"
expect "row        3 Edsger   (null)"
expect "table      members TABLE privileges SDUIR--"
expect "column     3 joined DATE              remarks \" |date\""
grep -q "^refused    SQLSTATE=" <<<"$out" || { echo "no refused statement" >&2; exit 1; }
expect "done"
