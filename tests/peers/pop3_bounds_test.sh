#!/usr/bin/env bash
# A POP3 server on loopback that sends more than a reply may hold (a greeting without a line
# end, a message whose data never ends, with and without an announced size): a line too
# long ends the check at once with its error; a message past its bound, or one announced
# larger than the store can hold, is dropped as it arrives, so the check ends only when the
# server closes. Nothing is stored.
# Memory figures: bench/hostile_pop3.py.
set -euo pipefail
BUILD=$1
SRC=$2
FETCH=$BUILD/bench/fetch_bench
T=$(mktemp -d)
SERVER=
trap '[ -z "$SERVER" ] || kill "$SERVER" 2>/dev/null || true; rm -rf "$T"' EXIT

for mode in greeting retr retr-nosize retr-huge; do
  echo "== $mode"
  rm -f "$T/port"
  # 64 MB at most: without the bound the check would end by the server's close instead.
  /usr/bin/python3 "$SRC/bench/hostile_pop3.py" "$mode" "$T/port" 64 &
  SERVER=$!
  for _ in $(seq 100); do [ -s "$T/port" ] && break; sleep 0.05; done
  status=0
  "$FETCH" --server "127.0.0.1:$(cat "$T/port")" --user u --pass p --data "$T/$mode" \
    >"$T/out" 2>"$T/err" || status=$?
  wait "$SERVER" || true
  SERVER=
  cat "$T/err"
  [ "$status" = 1 ]
  case $mode in
    greeting) told='Error: the server sent a line that is too long' ;;
    *) told='Error: the server closed the connection' ;;
  esac
  grep -qx "check ended with: $told" "$T/err"
  [ ! -e "$T/$mode/krtoc1.ini" ] || ! grep -q '^\[Msg' "$T/$mode/krtoc1.ini"
done
# A message sending 300 MB after announcing 1000 octets is dropped as it comes and left on
# the server (one box names it); the message after it is fetched.
echo "== more"
rm -f "$T/port"
/usr/bin/python3 "$SRC/bench/hostile_pop3.py" more "$T/port" 300 &
SERVER=$!
for _ in $(seq 100); do [ -s "$T/port" ] && break; sleep 0.05; done
status=0
"$FETCH" --server "127.0.0.1:$(cat "$T/port")" --user u --pass p --data "$T/more" >"$T/out" 2>"$T/err" || status=$?
wait "$SERVER" || true
SERVER=
cat "$T/out" "$T/err"
[ "$status" = 1 ]  # the box
grep -q '^fetched 1 of 2 messages' "$T/out"
[ "$(grep -c '^box: ' "$T/err")" = 1 ]
grep -qx 'box: Message 1: the server sent more than it announced; it was skipped and stays on the server.' "$T/err"
! grep -q 'check ended with: Error' "$T/err"
grep -q '^Subject=two' "$T/more/krtoc1.ini"
! grep -q 'liar' "$T/more/krtoc1.ini"
hwm=$(sed -n "s/^VmHWM:[[:space:]]*\([0-9]*\) kB/\1/p" "$T/out")
[ "$hwm" -lt 100000 ]
echo "ok"
