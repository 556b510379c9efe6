#!/usr/bin/env bash
# Installs the build into a temporary prefix and builds the example front end against the
# installed copy twice: with find_package(tarnel) (the C and the C++ example) and with pkg-config
# once the installed tree has been moved.
#   install.sh <build dir> <source dir> <C compiler>
set -euo pipefail
build=$(cd "$1" && pwd) src=$(cd "$2" && pwd) cc=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

cmake --install "$build" --prefix "$tmp/prefix" >/dev/null
cmake -S "$src/tests/interface/consumer" -B "$tmp/consumer" -DCMAKE_PREFIX_PATH="$tmp/prefix" \
      -DCMAKE_C_COMPILER="$cc" -DFRONTEND_SOURCE="$src/examples/frontend.c" \
      -DFRONTEND_CPP_SOURCE="$src/examples/frontend.cpp" >/dev/null
cmake --build "$tmp/consumer" >/dev/null
test -x "$tmp/consumer/frontend" && test -x "$tmp/consumer/frontend-cpp"

# tarnel.pc of a private prefix finds the tree from its own folder: it still does once moved.
mv "$tmp/prefix" "$tmp/moved"
libdir=$(dirname "$(find "$tmp/moved" -name tarnel.pc)")
flags=$(PKG_CONFIG_PATH=$libdir pkg-config --cflags --libs tarnel)
for flag in $flags; do
  case $flag in -L*|-I*) [[ -d ${flag:2} && $(cd "${flag:2}" && pwd) == "$tmp/moved/"* ]] ||
    { echo "tarnel.pc of the moved tree gives $flag"; exit 1; } ;; esac
done
"$cc" -std=c11 -D_POSIX_C_SOURCE=200809L "$src/examples/frontend.c" -o "$tmp/frontend-pc" $flags
# It loads the installed library: run without arguments it prints its usage, not a loader error.
out=$(LD_LIBRARY_PATH="$libdir/.." "$tmp/frontend-pc" 2>&1 || true)
grep -q usage <<<"$out" || { echo "$out"; exit 1; }
echo "installed libtarnel builds a front end with find_package and with pkg-config"
