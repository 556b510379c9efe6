#!/usr/bin/env bash
# tarnel-logcat on rotated sets, folders, --grep, files that are not run logs, and --follow across
# a rotation. The log lines are made here with the openssl command line under the default run-log
# key pair, independently of the library's cipher.
#   logcat_sets_test.sh TARNEL_LOGCAT
set -u
. "$(dirname "$0")/logcat_fixture.sh" "$1" sets

# --- Rotated sets: the highest index is the oldest ----------------------------------------------
logs=$work/log
mkdir "$logs"
line 'day 1 first' > "$logs/log20260101_tarnel.2.log"
line 'day 1 second' > "$logs/log20260101_tarnel.1.log"
{ line 'day 1 third'; line '委托成功 ORD-1'; } > "$logs/log20260101_tarnel.log"
line 'day 2 first' > "$logs/log20260102_tarnel.log"
echo 'not a log' > "$logs/notes.txt"

expect() {  # description expected actual
  [ "$2" = "$3" ] || fail "$1: expected
$2
got
$3"
}
expect "folder" "day 1 first
day 1 second
day 1 third
委托成功 ORD-1
day 2 first" "$("$logcat" "$logs")"
expect "file in use stands for its set" "day 1 first
day 1 second
day 1 third
委托成功 ORD-1" "$("$logcat" "$logs/log20260101_tarnel.log")"
expect "a rotated file named alone" "day 1 second" "$("$logcat" "$logs/log20260101_tarnel.1.log")"
expect "a set without rotated files" "day 2 first" "$(cd "$logs" && "$logcat" log20260102_tarnel.log)"

# --- --grep: matched on the decrypted text ------------------------------------------------------
expect "grep" "day 1 first
day 2 first" "$("$logcat" --grep first "$logs")"
expect "grep for text that is GBK in the log" "委托成功 ORD-1" "$("$logcat" --grep=委托 "$logs")"
expect "grep with --raw prints the GBK bytes" "委托成功 ORD-1" "$("$logcat" --raw --grep 委托 "$logs" | iconv -f GBK -t UTF-8)"
expect "grep without a match" "" "$("$logcat" --grep nowhere "$logs")"
# Base64 of a line is never searched.
expect "grep does not see the ciphertext" "" "$("$logcat" --grep "$(head -c 6 "$logs/log20260102_tarnel.log")" "$logs")"

# --- A file that is not a run log: one message, its first line, status 1 -------------------------
printf 'hello\nworld\n' > "$work/plain.txt"
"$logcat" "$work/plain.txt" > "$work/out" 2> "$work/err"
rc=$?
expect "not a run log: status" 1 "$rc"
expect "not a run log: message" "$work/plain.txt:1: not a run log (no line decrypts under this key pair; the first: not a whole number of cipher blocks)" "$(cat "$work/err")"
{ printf '\r\n'; line 'after a blank line'; } > "$work/blank-first.log"
"$logcat" "$work/blank-first.log" > "$work/out" 2> "$work/err"
expect "a failure before the first good line is still reported by line" "$work/blank-first.log:1: cannot decrypt: not a whole number of cipher blocks" "$(cat "$work/err")"
expect "and the good line printed" "after a blank line" "$(cat "$work/out")"

# --- --follow: appended lines, a line written in two steps, a rotation ----------------------------
live=$work/live
mkdir "$live"
line 'older file' > "$live/log20260103_tarnel.1.log"
line 'before start' > "$live/log20260103_tarnel.log"
: > "$work/follow"  # there before the reader's own redirection is
"$logcat" --follow "$live/log20260103_tarnel.log" > "$work/follow" 2> "$work/follow.err" &
follower=$!

wait_lines() {  # count: waits up to 5 s for the output to have that many lines
  for _ in $(seq 50); do
    [ "$(wc -l < "$work/follow")" -ge "$1" ] && return 0
    sleep 0.1
  done
  return 1
}
wait_lines 2 || fail "follow did not print what was there: $(cat "$work/follow")"
half=$(line 'written in two steps')  # the command substitution drops the final newline
printf '%s' "${half:0:10}" >> "$live/log20260103_tarnel.log"
sleep 0.6
expect "half a line is not printed" "older file
before start" "$(cat "$work/follow")"
printf '%s\n' "${half:10}" >> "$live/log20260103_tarnel.log"
wait_lines 3 || fail "the completed line was not printed: $(cat "$work/follow")"

# The library's rotation: the file in use is renamed to index 1 (older ones move up) and a new
# file starts under the name. The last line before the rename is still read from the old file.
line 'last before rotation' >> "$live/log20260103_tarnel.log"
mv "$live/log20260103_tarnel.1.log" "$live/log20260103_tarnel.2.log"
mv "$live/log20260103_tarnel.log" "$live/log20260103_tarnel.1.log"
line 'first after rotation' > "$live/log20260103_tarnel.log"
wait_lines 5 || fail "the rotation was not followed: $(cat "$work/follow")"
line 'second after rotation' >> "$live/log20260103_tarnel.log"
wait_lines 6 || fail "the new file is not followed: $(cat "$work/follow")"
kill -INT "$follower"
wait "$follower"
rc=$?
follower=
expect "follow: status on interrupt" 0 "$rc"
expect "follow: everything once, in order" "older file
before start
written in two steps
last before rotation
first after rotation
second after rotation" "$(cat "$work/follow")"
expect "follow: no complaints" "" "$(cat "$work/follow.err")"

# Following a file that is not a run log stops at once with the same message.
timeout 5 "$logcat" -f "$work/plain.txt" > /dev/null 2> "$work/err"
expect "follow: not a run log status" 1 "$?"
expect "follow: not a run log message" "$work/plain.txt:1: not a run log (no line decrypts under this key pair; the first: not a whole number of cipher blocks)" "$(cat "$work/err")"
"$logcat" -f "$live" "$logs" > /dev/null 2>&1
expect "follow takes one operand" 2 "$?"

if [ $failures -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "all rotated-set, grep and follow checks passed"
