#!/usr/bin/env bash
# tarnel-logcat against real run logs: a process loads and unloads the library in an empty
# directory, and the reader must give back both banners, report damaged lines by file and line,
# and follow the run-log key settings as the library does.
#   logcat_test.sh TARNEL_LOGCAT LOAD_PROBE LIBTARNEL
set -u
logcat=$(realpath "$1")
probe=$(realpath "$2")
lib=$(realpath "$3")

work=$(mktemp -d /tmp/tarnel-logcat-test.XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

export LC_ALL=C.UTF-8
unset TARNEL_LOG_KEY TARNEL_LOG_IV TARNEL_TRANSPORT_KEY TARNEL_TRANSPORT_IV

start_re='^--------------Corvane Tarnel启动 (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [ 1-3]?[0-9] [0-9]{4}--------------$'
exit_text='--------------Corvane Tarnel退出--------------'
stamp_re='^[0-9]{8},[0-9]{2}:[0-9]{2}:[0-9]{2} '

# Runs the probe in a new empty directory; sets log to the path of the one log it left.
# LeakSanitizer stays off for the probe: what a library leaves on purpose for the life of the
# process (the run log's logger slot; the buffers of a thread that outlives the unload) counts as
# lost once dlclose has unmapped it.
run_probe() {
  local dir=$1
  shift
  mkdir "$work/$dir"
  local before after
  before=$(date +%Y%m%d)
  (cd "$work/$dir" && ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" "$@") ||
    fail "$dir: the load probe failed"
  after=$(date +%Y%m%d)
  local found
  found=$(cd "$work/$dir" && ls log/*)
  if [ "$found" != "log/log${before}_tarnel.log" ] && [ "$found" != "log/log${after}_tarnel.log" ]; then
    fail "$dir: expected log/log${before}_tarnel.log, found: $found"
  fi
  log="$work/$dir/$found"
}

# --- Load and unload: two banners -----------------------------------------------------------
run_probe plain "$probe" "$lib"
[ "$(wc -l < "$log")" -eq 2 ] || fail "expected two lines in $log, got $(wc -l < "$log")"
[ "$(grep -c $'\r$' "$log")" -eq 2 ] || fail "lines do not end in CRLF"

mkdir "$work/reader"
out=$(cd "$work/reader" && "$logcat" "$log")
rc=$?
[ $rc -eq 0 ] || fail "logcat exit status $rc on a sound log"
[ -e "$work/reader/log" ] && fail "logcat opened a run log of its own"
first=$(sed -n 1p <<< "$out")
second=$(sed -n 2p <<< "$out")
[[ $first =~ $start_re ]] || fail "start banner: '$first'"
[ "$second" = "$exit_text" ] || fail "exit banner: '$second'"
[ "$(wc -l <<< "$out")" -eq 2 ] || fail "expected two lines of output, got: $out"
built=$(sed -E 's/.*启动 ([A-Za-z]+ +[0-9]+ [0-9]+)-.*/\1/' <<< "$first")
[ "$(date -d "$built" +%Y%m%d)" -le "$(date +%Y%m%d)" ] || fail "build date '$built' lies in the future"

# The raw bytes are GBK; standard input and "-" read the same.
[ "$("$logcat" --raw "$log" | iconv -f GBK -t UTF-8)" = "$out" ] || fail "--raw is not the GBK of the converted output"
[ "$("$logcat" < "$log")" = "$out" ] || fail "standard input differs"
[ "$("$logcat" - < "$log")" = "$out" ] || fail "\"-\" differs"
[ "$(LC_ALL=C "$logcat" "$log" | sed -n 2p)" = "--------------Corvane Tarnel??--------------" ] ||
  fail "an ASCII terminal should see question marks for what it cannot show"

# --- Damaged lines: reported with file and line, the rest still printed -----------------------
damaged="$work/damaged.log"
{
  sed -n 1p "$log"
  sed -n 1p "$log" | cut -c5-          # three bytes short: no whole number of blocks
  printf 'not Base64 at all\r\n'
  sed -n 2p "$log"
} > "$damaged"
out=$("$logcat" "$damaged" 2> "$work/err")
rc=$?
[ $rc -ne 0 ] || fail "logcat exit status 0 with damaged lines"
grep -q "^$damaged:2: " "$work/err" || fail "line 2 not reported: $(cat "$work/err")"
grep -q "^$damaged:3: " "$work/err" || fail "line 3 not reported: $(cat "$work/err")"
[ "$(wc -l < "$work/err")" -eq 2 ] || fail "only lines 2 and 3 are damaged: $(cat "$work/err")"
[ "$(sed -n 2p <<< "$out")" = "$exit_text" ] || fail "the lines after a damaged one are still printed: $out"
"$logcat" "$work/missing.log" "$log" > /dev/null 2>&1 && fail "a missing file must give a non-zero status"

# --- Key settings: the library and the reader follow the same ones ------------------------------
run_probe keyed env TARNEL_LOG_KEY=0123456789abcdef TARNEL_TRANSPORT_KEY=short "$probe" "$lib"
"$logcat" "$log" > /dev/null 2> "$work/err" && fail "a log under another key pair must not read with the default"
grep -q ":1: " "$work/err" || fail "line 1 of a log under another key pair not reported"
out=$(TARNEL_LOG_KEY=0123456789abcdef "$logcat" "$log")
rc=$?
[ $rc -eq 0 ] || fail "logcat exit status $rc with the log's own key"
[[ $(sed -n 1p <<< "$out") =~ $start_re ]] || fail "keyed start banner: $out"
ignored=$(sed -n 2p <<< "$out")
[[ $ignored =~ $stamp_re ]] || fail "no timestamp on the ignored-setting line: '$ignored'"
[ "${ignored#* }" = "[默认]setting TARNEL_TRANSPORT_KEY ignored: it must be exactly 16 bytes" ] ||
  fail "ignored setting line: '$ignored'"
grep -q short <<< "$out" && fail "the ignored value reached the log"
[ "$(sed -n 3p <<< "$out")" = "$exit_text" ] || fail "keyed exit banner: $out"

out=$(TARNEL_LOG_KEY=short "$logcat" "$work/plain/log/"* 2> "$work/err")
[ "$(sed -n 2p <<< "$out")" = "$exit_text" ] || fail "a setting of the wrong length must leave the default pair"
grep -q "setting TARNEL_LOG_KEY ignored" "$work/err" || fail "the reader does not say it ignored TARNEL_LOG_KEY"

# --- A caller's thread that made a request and ends after the unload ----------------------------
run_probe threaded "$probe" "$lib" --thread
out=$("$logcat" "$log")
[ "$(sed -n 3p <<< "$out")" = "$exit_text" ] || fail "threaded run log: $out"

if [ $failures -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "all logcat checks passed"
