#!/usr/bin/env bash
# tarnel-logcat as scripts and live folders meet it: folders that hold a front end's own files,
# a last line still being written, --json, option errors, grep's exit codes, and --follow started
# before the folder or the file exists. The log lines are made here with the openssl command line
# under the default run-log key pair, independently of the library's cipher.
#   logcat_cases_test.sh TARNEL_LOGCAT
set -u
. "$(dirname "$0")/logcat_fixture.sh" "$1" cases

# ---- Files the cases read ------------------------------------------------------------------------
mixed=$work/mixed  # a front end's working folder: its run-log sets beside files of its own
mkdir "$mixed"
line 'set 1 older' > "$mixed/log20260101_tarnel.1.log"
line 'set 1 newer' > "$mixed/log20260101_tarnel.log"
line 'set 2' > "$mixed/log20260102_tarnel.log"
for foreign in frontend.log notes.log log2026_tarnel.log logABCDEFGH_tarnel.log log20260101_tarnel.01.log \
               log20260101_tarnel.x.log log20260101_other.log log20260101_tarnel.log.bak; do
  echo "the front end's own text" > "$mixed/$foreign"
done
mkdir "$mixed/log20260103_tarnel.log"  # a folder under a run log's name is no run log either

partial=$work/log20260104_tarnel.log  # the library was writing its third line
{ line 'first'; line 'second'; line 'third' | head -c 20; } > "$partial"
only_partial=$work/only-partial.log
line 'cut' | head -c 10 > "$only_partial"
damaged=$work/damaged.log
{ line 'good 委托'; printf 'not Base64 at all\r\n'; } > "$damaged"
: > "$work/empty.log"

usage_line=$("$logcat" --help | head -n 1)

# ---- The table -------------------------------------------------------------------------------------
# name | exit status | standard output | standard error | the command's arguments
# Standard error is compared up to the usage text that follows an option error. Standard input is
# the file $input names, or empty.
check() {
  local name=$1 status=$2 out=$3 err=$4
  shift 4
  "$logcat" "$@" > "$work/out" 2> "$work/err" < "${input:-/dev/null}"
  local rc=$?
  [ "$rc" = "$status" ] || fail "$name: exit status $rc, expected $status"
  [ "$(cat "$work/out")" = "$out" ] || fail "$name: standard output
$(cat "$work/out")
expected
$out"
  local got_err
  got_err=$(awk -v usage="$usage_line" '$0 == usage { exit } { print }' "$work/err")
  [ "$got_err" = "$err" ] || fail "$name: standard error
$got_err
expected
$err"
}

check "folder: only the library's sets" 0 "set 1 older
set 1 newer
set 2" "" "$mixed"
check "a front end's file named alone is still read, and is no run log" 1 "" \
  "$mixed/frontend.log:1: not a run log (no line decrypts under this key pair; the first: not a whole number of cipher blocks)" \
  "$mixed/frontend.log"
check "incomplete last line: the complete ones, a notice, status 0" 0 "first
second" "$partial:3: incomplete last line (still being written)" "$partial"
input=$partial check "incomplete last line on standard input" 0 "first
second" "(standard input):3: incomplete last line (still being written)" -
check "a file holding only a line being written" 0 "" \
  "$only_partial:1: incomplete last line (still being written)" "$only_partial"
check "grep: a match" 0 "set 2" "" --grep 'set 2' "$mixed"
check "grep: no match is status 1, as grep" 1 "" "" --grep nowhere "$mixed"
check "grep: an empty log matches nothing" 1 "" "" --grep x "$work/empty.log"
check "grep: a match does not hide damage" 1 "good 委托" "$damaged:2: cannot decrypt: not a whole number of cipher blocks" \
  --grep 委托 "$damaged"
check "grep after the operand" 0 "set 1 older" "" "$mixed" --grep older
check "grep as the last argument wants its value" 2 "" "tarnel-logcat: missing value for --grep" "$mixed" --grep
check "grep= with its value" 0 "set 1 newer" "" --grep=newer "$mixed"
check "an unknown long option" 2 "" "tarnel-logcat: unknown option --colour" --colour "$mixed"
check "an unknown short option" 2 "" "tarnel-logcat: unknown option -x" -x "$mixed"
check "a value for an option that takes none" 2 "" "tarnel-logcat: no value is taken by --json" --json=yes "$mixed"
check "raw and json together" 2 "" "tarnel-logcat: --raw and --json exclude each other" --raw --json "$mixed"
check "follow with two operands" 2 "" "tarnel-logcat: --follow takes one run log or one folder" -f "$mixed" "$partial"
check "-- ends the options" 1 "" "tarnel-logcat: --grep: No such file or directory" -- --grep
check "json on a folder with a foreign file" 0 '{"file":"'"$mixed"'/log20260102_tarnel.log","line":1,"time":null,"text":"set 2"}' "" \
  --json --grep 'set 2' "$mixed"

# ---- --json: every line parses, with the fields as the lines carry them ----------------------------
json_log=$work/log20260105_tarnel.log
{
  line '--------------Corvane Tarnel启动 Apr 22 2026--------------'
  line '20260422,09:30:05 [默认]启动成功 "quoted" back\slash	tab'
  rawline '20260422,09:30:06 [\xb2\xdf\xc2\xd4]bad \x81\x20 and \xff bytes\x01'
  line '20260422,9:30:07 not a time'
} > "$json_log"
"$logcat" --json "$json_log" > "$work/json" 2> "$work/err" || fail "json: exit status $?"
[ -s "$work/err" ] && fail "json: standard error: $(cat "$work/err")"
python3 - "$work/json" "$json_log" <<'EOF' || fail "json lines"
import json, sys
lines = open(sys.argv[1], encoding="utf-8").read().splitlines()
name = sys.argv[2]
expected = [
    {"file": name, "line": 1, "time": None, "text": "--------------Corvane Tarnel启动 Apr 22 2026--------------"},
    {"file": name, "line": 2, "time": "20260422,09:30:05", "text": '[默认]启动成功 "quoted" back\\slash\ttab'},
    {"file": name, "line": 3, "time": "20260422,09:30:06", "text": "[策略]bad \\x81  and \\xFF bytes\x01"},
    {"file": name, "line": 4, "time": None, "text": "20260422,9:30:07 not a time"},
]
got = [json.loads(l) for l in lines]
for g, e in zip(got, expected):
    if g != e:
        print("got     ", g, "\nexpected", e)
        sys.exit(1)
if len(got) != len(expected):
    print("got", len(got), "objects, expected", len(expected))
    sys.exit(1)
EOF

# ---- --follow started before what it follows exists ----------------------------------------------
wait_for() {  # file text: waits up to 20 s for the file to hold the text
  for _ in $(seq 200); do
    grep -qF -- "$2" "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}
# The folder case: the front end's own log shows up first and must not be taken for the run log.
# The file case: a run log in a folder that does not exist yet either.
for kind in folder file; do
  later=$work/later-$kind
  operand=$later
  [ $kind = file ] && operand=$later/log20260106_tarnel.log
  "$logcat" -f "$operand" > "$work/follow" 2> "$work/follow.err" &
  follower=$!
  wait_for "$work/follow.err" "waiting for" || fail "$kind: no notice while waiting: $(cat "$work/follow.err")"
  mkdir "$later"
  echo "the front end's own text" > "$later/frontend.log"
  line 'was waited for' | head -c 7 > "$later/log20260106_tarnel.log"
  line 'was waited for' | tail -c +8 >> "$later/log20260106_tarnel.log"
  line 'and then followed' >> "$later/log20260106_tarnel.log"
  wait_for "$work/follow" "and then followed" || fail "$kind: not followed: $(cat "$work/follow")"
  kill -INT "$follower"
  wait "$follower"
  rc=$?
  follower=
  [ $rc = 0 ] || fail "$kind: exit status $rc after the interrupt"
  [ "$(cat "$work/follow")" = "was waited for
and then followed" ] || fail "$kind: followed output: $(cat "$work/follow")"
  [ "$(cat "$work/follow.err")" = "tarnel-logcat: waiting for $operand to appear" ] ||
    fail "$kind: expected one notice on standard error: $(cat "$work/follow.err")"
done

if [ $failures -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "all logcat cases passed"
