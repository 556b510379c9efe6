#!/usr/bin/env bash
# Writes X(ReqCV_...) for every request function the public header declares (start and stop left
# out): list_exports.sh <include dir> <C compiler> <output>
set -euo pipefail
include=$1 cc=$2 out=$3
echo '#include <tarnel/tarnel.h>' | "$cc" -std=c99 -E -P -I "$include" -x c - |
  grep -oE '\bReqCV_[A-Za-z0-9_]+[[:space:]]*\(' | sed 's/[[:space:](]//g' | sort -u |
  grep -v -e '^ReqCV_Init$' -e '^ReqCV_Exit$' | sed 's/.*/X(&)/' > "$out.tmp"
mv "$out.tmp" "$out"
