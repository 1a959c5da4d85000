#!/usr/bin/env bash
# How a web-mail check grows with the inbox: webmail_bench checks the fake web-mail service
# on loopback holding each COUNT of unread messages of about 1 KB, each into an empty data
# folder, in one run. Prints each time, and the client's CPU time over the check (as
# webmail_bench reads it) a message, with their ratios to the first count's (the counts' own
# ratio, and 1.0 a message, when the check is linear).
#   bench/webmail_scale.sh [BUILD_DIR] [COUNT...] [--no-sync]
# Counts default to 500 4000 16000. WEBMAIL_BENCH names other webmail_bench programs,
# separated by blanks, each measured beside the build's at every count (say, an older build).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$top/build
if [ $# -gt 0 ] && [[ $1 != --* ]] && ! [[ $1 =~ ^[0-9]+$ ]]; then BUILD=$1; shift; fi
COUNTS=() SYNC=
for a in "$@"; do
  if [ "$a" = --no-sync ]; then SYNC=--no-sync; else COUNTS+=("$a"); fi
done
[ ${#COUNTS[@]} -gt 0 ] || COUNTS=(500 4000 16000)
PROGRAMS=("$BUILD/bench/webmail_bench")
for p in ${WEBMAIL_BENCH:-}; do PROGRAMS+=("$p"); done
source "$top/tests/peers/peers_lib.sh"
T=$(mktemp -d)
trap 'stop_peers; rm -rf "$T"' EXIT

run() {  # program-number count; prints "fetched seconds cpu-seconds"
  local prog=${PROGRAMS[$1]} n=$2 fix=$T/fix$2 state=$T/state$1-$2
  mkdir -p "$fix" "$state"
  [ -e "$fix/done" ] || /usr/bin/python3 - "$fix" "$n" <<'PY'
import os, sys
d, n = sys.argv[1], int(sys.argv[2])
for i in range(n):
    body = b"".join(b"line %d of message %d, some words to fill it\r\n" % (k, i) for k in range(20))
    m = b"From: sender%d@example.org\r\nSubject: message %d\r\n\r\n" % (i, i) + body
    open(os.path.join(d, "%06d.eml" % i), "wb").write(m)
open(os.path.join(d, "done"), "w").close()
PY
  local port
  port=$(free_port)
  /usr/bin/python3 "$top/tests/peers/webmail_fake.py" "$port" "$fix" "$state" user pass >/dev/null 2>&1 &
  PEER_PIDS+=("$!")
  wait_for_port "$port"
  "$prog" --base "http://127.0.0.1:$port" --user user --pass pass --data "$T/data$1-$n" $SYNC 2>/dev/null |
    sed -n 's/^fetched \([0-9]*\) messages in \([0-9.]*\) s.*; CPU \([0-9.]*\) s.*/\1 \2 \3/p' || true
  stop_peers
  rm -rf "$T/data$1-$n" "$state"
}

status=0
for i in "${!PROGRAMS[@]}"; do echo "program $i: ${PROGRAMS[$i]}"; done
# Each count is measured for every program before the next count, so that a machine that
# grows busier sways them alike.
declare -A first
for n in "${COUNTS[@]}"; do
  for i in "${!PROGRAMS[@]}"; do
    got= s= cpu=
    read -r got s cpu < <(run "$i" "$n") || true
    if [ "${got:-}" != "$n" ] || [ -z "${cpu:-}" ]; then
      echo "  program $i: fetched ${got:-none} of $n" >&2
      status=1
      continue
    fi
    first[$i]=${first[$i]:-$n:$s:$cpu}
    /usr/bin/python3 -c "
n, s, c = $n, $s, $cpu
n0, s0, c0 = (float(x) for x in '${first[$i]}'.split(':'))
print('  program $i, %6d messages: %7.3f s, ratio %5.1f (linear: %.1f); CPU %7.3f s, %.3f ms a message, ratio %.2f'
      % (n, s, s / s0, n / n0, c, c * 1000 / n, (c / n) / (c0 / n0)))"
  done
done
exit $status
