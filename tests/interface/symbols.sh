#!/usr/bin/env bash
# The symbols file of libtarnel0 follows the exports: scripts/symbols --check passes on the sources
# as they are, and fails when an export appears in the header or disappears from it without the
# file changing; a symbol keeps the version it first appeared in.
#   symbols.sh <source dir> <C compiler>
set -uo pipefail
src=$(cd "$1" && pwd)
export CC=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

mkdir "$tmp/added"
cp -r "$src/include/tarnel" "$tmp/added/"
echo 'int ReqCV_Added(void);' >> "$tmp/added/tarnel/tarnel.h"
{ cat "$src/debian/libtarnel0.symbols"; echo " ReqCV_Gone@Base 0.1.0"; } > "$tmp/gone.symbols"
sed 's/^\( ReqCV_Exit@Base\) .*/\1 0.0.1/' "$src/debian/libtarnel0.symbols" > "$tmp/older.symbols"

# name | expected status | a line the report must hold | header folder | symbols file
while IFS='|' read -r name status line include file; do
  out=$(TARNEL_INCLUDE_DIR=$include TARNEL_SYMBOLS_FILE=$file "$src/scripts/symbols" --check 2>&1)
  rc=$?
  [[ $rc == "$status" ]] || fail "$name: status $rc, expected $status: $out"
  [[ -z $line ]] || grep -qxF -- "$line" <<<"$out" || fail "$name: no line '$line' in: $out"
done <<EOT
the sources as they are|0||$src/include|$src/debian/libtarnel0.symbols
an export appears|1|+ ReqCV_Added@Base 0.1.0|$tmp/added|$src/debian/libtarnel0.symbols
an export disappears|1|- ReqCV_Gone@Base 0.1.0|$src/include|$tmp/gone.symbols
a symbol keeps its first version|0||$src/include|$tmp/older.symbols
EOT

if ((failures)); then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "the symbols file follows the exports"
