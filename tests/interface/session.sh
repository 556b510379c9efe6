#!/usr/bin/env bash
# An example front end through its whole session against tarnel-counterpart on 127.0.0.1, each
# in a folder of its own: the data load, an order and its push must reach the front end's
# callbacks, and it must stop cleanly (its run log ends with the exit banner).
#   session.sh <tarnel-counterpart> <front end> <push file> <tarnel-logcat>
set -uo pipefail
counterpart=$(realpath "$1") frontend=$(realpath "$2") pushes=$(realpath "$3") logcat=$(realpath "$4")
export LC_ALL=C.UTF-8
if ! command -v python3 >/dev/null; then
  echo "python3 missing (it picks the free ports): skipped"
  exit 77
fi
tmp=$(mktemp -d)
server=
cleanup() {
  [[ -n $server ]] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT

read -r request_port publish_port < <(python3 -c '
import socket
s = [socket.socket() for _ in range(2)]
for x in s: x.bind(("127.0.0.1", 0))
print(*(x.getsockname()[1] for x in s))')
mkdir "$tmp/server" "$tmp/front"
(cd "$tmp/server" && exec "$counterpart" --request-port "$request_port" --publish-port "$publish_port" \
  --stateful --pushes "$pushes" > out 2>&1) &
server=$!
sleep 0.3
status=0
(cd "$tmp/front" && timeout 60 "$frontend" 127.0.0.1 "$request_port" "$publish_port" session > out 2>&1) || status=$?
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
((status == 0)) || fail "the front end ended with status $status"
# The registration answer is not required: a server that answers at once can publish it before
# the front end's subscription reaches it (the front end then says so and goes on).
for line in '[front end] data load (10000002): done' '[front end] TWAP order ORD-1 pushed' \
            '[front end] platform 1: accepted '; do
  grep -qF "$line" "$tmp/front/out" || fail "missing: $line"
done
"$logcat" --grep 'Corvane Tarnel' "$tmp/front/log" > "$tmp/banners" || fail "the run log does not read back"
[[ $(tail -n 1 "$tmp/banners") == '--------------Corvane Tarnel退出--------------' ]] ||
  fail "the run log does not end with the exit banner: $(cat "$tmp/banners")"
if ((failures)); then
  tail -n 30 "$tmp/front/out" >&2
  exit 1
fi
echo "$(basename "$frontend"): the session ran through"
