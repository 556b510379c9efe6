# What the tarnel-logcat test scripts share, sourced with the tool's path and the script's name:
# a scratch folder removed at exit (with a follower left running), a failure count, and run-log
# lines made with the openssl command line under the default run-log key pair, independently of
# the library's cipher.
#   . logcat_fixture.sh TARNEL_LOGCAT NAME
logcat=$(realpath "$1")
work=$(mktemp -d "/tmp/tarnel-logcat-$2.XXXXXX")
follower=
cleanup() {
  [ -n "$follower" ] && kill "$follower" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

export LC_ALL=C.UTF-8
unset TARNEL_LOG_KEY TARNEL_LOG_IV
hex() { printf '%s' "$1" | od -An -tx1 | tr -d ' \n'; }
key=$(hex 9bKxPd3HsJ6wQaTf) iv=$(hex R4tWq8LmZ2vNcY7e)
# One run-log line (CRLF) holding the bytes given (printf %b escapes), and one holding UTF-8 text
# as GBK.
rawline() { printf '%b' "$1" | openssl enc -aes-128-cbc -K "$key" -iv "$iv" -a -A; printf '\r\n'; }
line() { rawline "$(printf '%s' "$1" | iconv -f UTF-8 -t GBK | od -An -tx1 | tr -d '\n' | sed 's/ /\\x/g')"; }
