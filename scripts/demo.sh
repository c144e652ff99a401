#!/usr/bin/env bash
# Builds the libraries and runs the example program against an embedded database of
# its own: build/demo holds the configuration, the DBINITRC entry DEMO and the database,
# made afresh on each run with a password drawn at random. A second program then works
# on the same database through the SQL monitor's dispatcher.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target demo demo_sqlmon oralink92_m orart_admin
demo="$PWD/build/demo"
rm -rf "$demo"
mkdir -m 700 -p "$demo"
umask 077
password=$(od -An -N12 -tx1 /dev/urandom | tr -d ' \n')
printf '[ORACLE]\nCLIDRIVER=oralink92_m\n' >"$demo/DBGATE_S.INI"
# The multi-thread library (under the SQL monitor's multi-thread build) reads its own file.
cp "$demo/DBGATE_S.INI" "$demo/DBGATE_M.INI"
printf '[default]\ndatabase = %s/demo.db\n' "$demo" >"$demo/orart.conf"
printf '%s\n' "$password" | DBGATE_CONFIG_DIR="$demo" ./build/platform/orart/orart_admin create DEMO >/dev/null
printf 'DEMO\ndbtype ORACLE\nusername demo\npassword %s\n&\n' "$password" >"$demo/DBINITRC"
export DBGATE_CONFIG_DIR="$demo" DBINITRC="$demo/DBINITRC" XDG_CONFIG_HOME="$demo"
./build/examples/demo
./build/examples/demo_sqlmon
