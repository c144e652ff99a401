#!/usr/bin/env bash
# Installs the build into a private prefix and builds the example program against the
# installed layer with pkg-config, as an application would; the installed drivers must
# find the run time beside them.
set -euo pipefail
build=$1
src=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cmake --install "$build" --prefix "$tmp/usr" >/dev/null
lib=$(ls -d "$tmp"/usr/lib*/ | head -1)
export PKG_CONFIG_PATH="$(dirname "$(find "$tmp/usr" -name dbgate.pc)")"
for f in "$tmp"/usr/include/dbgate/sqlcli.h "$tmp"/usr/bin/orart_admin "$lib"/libdbgate_s.so "$lib"/libdbgate_m.so \
         "$lib"/liboralink92_m.so "$lib"/liborart.so; do
  [ -e "$f" ] || { echo "missing: $f"; exit 1; }
done
cc -o "$tmp/demo" "$src/examples/demo.c" $(pkg-config --define-variable=prefix="$tmp/usr" --cflags --libs dbgate) -Wl,-rpath,"$lib"
# Every library the installed pieces need resolves inside the prefix or the system.
for f in "$tmp/demo" "$lib"/liboralink92_m.so "$tmp"/usr/bin/orart_admin; do
  if ldd "$f" | grep -q "not found"; then ldd "$f"; echo "unresolved: $f"; exit 1; fi
  if ldd "$f" | grep -q "$build"; then ldd "$f"; echo "reaches into the build tree: $f"; exit 1; fi
done
echo "installed layer builds and links"
