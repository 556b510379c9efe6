#!/usr/bin/env bash
# Regenerates the reference into the build folder and compares it with docs/reference.md:
# check-reference.sh GENERATOR PREPROCESSED_HEADER INCLUDE_DIR COMMITTED GENERATED
set -euo pipefail
gen=$1 pre=$2 include=$3 committed=$4 generated=$5
"$gen" "$pre" "$include" "$generated"
if ! cmp -s "$committed" "$generated"; then
  echo "docs/reference.md is not current; run scripts/gen-reference. Differences (committed, generated):"
  diff -u "$committed" "$generated" | head -n 60 || true
  exit 1
fi
