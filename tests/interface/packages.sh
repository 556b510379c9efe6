#!/usr/bin/env bash
# The Debian packages that scripts/package made: their names and dependencies, what Debian wants of
# them (lintian, where installed), their contents unpacked into a scratch root (dpkg -x, nothing
# installed on the machine), tarnel.pc as installed and as unpacked, the C and the C++ example
# built against that root with find_package and with pkg-config, and the C++ example run against
# the packaged tarnel-counterpart on 127.0.0.1.
#   packages.sh <folder with the .deb files> <source dir>
set -uo pipefail
export LC_ALL=C.UTF-8
dist=$(cd "$1" && pwd) src=$(cd "$2" && pwd)
if ! command -v dpkg-deb >/dev/null; then
  echo "dpkg-deb missing: the package test is skipped"
  exit 0
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

deb() { ls "$dist"/"$1"_*.deb 2>/dev/null | head -n 1; }
lib=$(deb libtarnel0) dev=$(deb libtarnel-dev) tools=$(deb tarnel-tools)
[[ -n $lib && -n $dev && -n $tools ]] || { echo "FAIL: expected libtarnel0, libtarnel-dev and tarnel-tools in $dist"; exit 1; }

# Dependencies: the library's from what it links, the development files on the very same library.
depends=$(dpkg-deb -f "$lib" Depends)
# fmt comes with spdlog: Debian's spdlog package is named after the fmt it was built with.
for p in libzmq5 'libspdlog1\.[0-9]*-fmt' libssl3 libstdc++6; do
  grep -q "\b$p" <<<"$depends" || fail "libtarnel0 does not depend on $p: $depends"
done
version=$(dpkg-deb -f "$lib" Version)
[[ $(dpkg-deb -f "$dev" Depends) == *"libtarnel0 (= $version)"* ]] ||
  fail "libtarnel-dev must depend on libtarnel0 (= $version): $(dpkg-deb -f "$dev" Depends)"
grep -q libzmq5 <<<"$(dpkg-deb -f "$tools" Depends)" || fail "tarnel-tools does not depend on libzmq5"

# What goes where: the SONAME file in the runtime package, the link name in the development one.
lib_files=$(dpkg-deb -c "$lib") dev_files=$(dpkg-deb -c "$dev") tools_files=$(dpkg-deb -c "$tools")
grep -q '/libtarnel\.so\.0 ' <<<"$lib_files" || fail "libtarnel0 lacks libtarnel.so.0"
grep -q '/libtarnel\.so ' <<<"$lib_files" && fail "libtarnel0 holds the link name"
grep -q '/libtarnel\.so -> ' <<<"$dev_files" || fail "libtarnel-dev lacks the link name"
for f in include/tarnel/tarnel.h include/tarnel/tarnel.hpp include/tarnel/version.h tarnelConfig.cmake tarnel.pc; do
  grep -q "$f\$" <<<"$dev_files" || fail "libtarnel-dev lacks $f"
done
for f in usr/bin/tarnel-logcat usr/bin/tarnel-counterpart; do
  grep -q "$f\$" <<<"$tools_files" || fail "tarnel-tools lacks $f"
done

# Distribution standard: each package's copyright and changelog, the tools' manual pages, the
# library's symbols file as in the sources and ldconfig by trigger (no maintainer scripts), and
# Multi-Arch.
for p in "$lib" "$dev" "$tools"; do
  name=$(dpkg-deb -f "$p" Package)
  for f in copyright changelog.gz; do
    grep -q "usr/share/doc/$name/$f\$" <<<"$(dpkg-deb -c "$p")" || fail "$name lacks usr/share/doc/$name/$f"
  done
done
for f in tarnel-logcat tarnel-counterpart; do
  grep -q "usr/share/man/man1/$f\.1\.gz\$" <<<"$tools_files" || fail "tarnel-tools lacks the manual page of $f"
done
control=$tmp/control
dpkg-deb -e "$lib" "$control"
cmp -s "$control/symbols" "$src/debian/libtarnel0.symbols" || fail "libtarnel0's symbols file differs from debian/"
[[ $(cat "$control/triggers" 2>/dev/null) == "activate-noawait ldconfig" ]] || fail "libtarnel0 lacks the ldconfig trigger"
for f in postinst postrm; do [[ -e $control/$f ]] && fail "libtarnel0 has a $f script"; done
for want in "$lib:same" "$dev:same" "$tools:foreign"; do
  [[ $(dpkg-deb -f "${want%:*}" Multi-Arch) == "${want##*:}" ]] || fail "$(basename "${want%:*}"): Multi-Arch is not ${want##*:}"
done
if command -v lintian >/dev/null; then
  lintian --fail-on error,warning "$lib" "$dev" "$tools" || fail "lintian rejects the packages"
fi

root=$tmp/root
for p in "$lib" "$dev" "$tools"; do dpkg -x "$p" "$root"; done
libdir=$(dirname "$(find "$root" -name libtarnel.so.0)")
pcdir=$(dirname "$(find "$root" -name tarnel.pc)")

cmake -S "$src/tests/interface/consumer" -B "$tmp/consumer" -DCMAKE_PREFIX_PATH="$root/usr" \
      -DFRONTEND_SOURCE="$src/examples/frontend.c" -DFRONTEND_CPP_SOURCE="$src/examples/frontend.cpp" >/dev/null &&
  cmake --build "$tmp/consumer" >/dev/null || fail "the examples do not build with find_package"
# tarnel.pc as installed under /usr: plain paths, which pkg-config leaves out for the system's own
# folders. The same file in the unpacked tree: the tree as the sysroot puts it in front.
multiarch=${libdir#"$root"}
pc() { PKG_CONFIG_PATH=$pcdir PKG_CONFIG_LIBDIR=/nonexistent pkg-config "$@" tarnel; }
for check in "libdir|$multiarch|--variable=libdir" "includedir|/usr/include|--variable=includedir" \
             "libs|-ltarnel|--libs" "cflags||--cflags" \
             "libs in the unpacked tree|-L$libdir -ltarnel|--libs|$root" \
             "cflags in the unpacked tree|-I$root/usr/include|--cflags|$root"; do
  IFS='|' read -r name want option sysroot <<<"$check"
  got=$(PKG_CONFIG_SYSROOT_DIR=$sysroot pc "$option")
  [[ $(echo $got) == "$want" ]] || fail "tarnel.pc $name: '$got', expected '$want'"
done
c++ -std=c++17 "$src/examples/frontend.cpp" -o "$tmp/frontend-pc" $(PKG_CONFIG_SYSROOT_DIR=$root pc --cflags --libs) ||
  fail "the C++ example does not build with pkg-config"

# The C++ example against the packaged counterpart, read back by the packaged tarnel-logcat.
LD_LIBRARY_PATH=$libdir "$src/tests/interface/session.sh" "$root/usr/bin/tarnel-counterpart" \
  "$tmp/consumer/frontend-cpp" "$src/examples/demo-pushes.txt" "$root/usr/bin/tarnel-logcat" ||
  fail "the C++ example built against the packages did not run its session"

if ((failures)); then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "the packages unpack, build both examples and run the C++ one against the packaged counterpart"
