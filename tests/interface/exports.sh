#!/usr/bin/env bash
# The shared library exports exactly what the public header declares: ReqCV_Init, ReqCV_Exit and
# the 582 request functions, and no other symbol.
#   exports.sh <libtarnel.so> <include dir> <C compiler>
set -euo pipefail
lib=$1 include=$2 cc=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

nm -D --defined-only "$lib" | awk '{print $NF}' | grep -v '^$' | sort > "$tmp/exported"
echo '#include <tarnel/tarnel.h>' | "$cc" -std=c99 -E -P -I "$include" -x c - |
  grep -oE '\bReqCV_[A-Za-z0-9_]+[[:space:]]*\(' | sed 's/[[:space:](]//g' | sort -u > "$tmp/declared"

status=0
if ! diff -u "$tmp/declared" "$tmp/exported" > "$tmp/diff"; then
  echo "declared (-) and exported (+) differ:"
  cat "$tmp/diff"
  status=1
fi
requests=$(grep -vc -e '^ReqCV_Init$' -e '^ReqCV_Exit$' "$tmp/declared" || true)
if [[ "$requests" != 582 ]]; then
  echo "expected 582 request functions, the header declares $requests"
  status=1
fi
grep -qx ReqCV_Init "$tmp/exported" && grep -qx ReqCV_Exit "$tmp/exported" || { echo "start/stop missing"; status=1; }
echo "exports: $(wc -l < "$tmp/exported"), request functions declared: $requests"
exit $status
