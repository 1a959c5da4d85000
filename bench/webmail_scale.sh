#!/usr/bin/env bash
# How a web-mail check grows with the inbox: webmail_bench checks the fake web-mail service
# on loopback holding SMALL and then LARGE unread messages of about 1 KB, each into an empty
# data folder, in one run. Prints both times and their ratio (8 when the check is linear).
#   bench/webmail_scale.sh [BUILD_DIR] [SMALL] [LARGE] [--no-sync]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-$top/build}
SMALL=${2:-500}
LARGE=${3:-4000}
SYNC=${4:-}
source "$top/tests/peers/peers_lib.sh"
T=$(mktemp -d)
trap 'stop_peers; rm -rf "$T"' EXIT

run() {  # count; writes "fetched seconds" to $T/result$count
  local n=$1 fix=$T/fix$1 state=$T/state$1
  mkdir -p "$fix" "$state"
  /usr/bin/python3 - "$fix" "$n" <<'PY'
import os, sys
d, n = sys.argv[1], int(sys.argv[2])
for i in range(n):
    body = b"".join(b"line %d of message %d, some words to fill it\r\n" % (k, i) for k in range(20))
    m = b"From: sender%d@example.org\r\nSubject: message %d\r\n\r\n" % (i, i) + body
    open(os.path.join(d, "%06d.eml" % i), "wb").write(m)
PY
  local port
  port=$(free_port)
  /usr/bin/python3 "$top/tests/peers/webmail_fake.py" "$port" "$fix" "$state" user pass >/dev/null 2>&1 &
  PEER_PIDS+=("$!")
  wait_for_port "$port"
  "$BUILD/bench/webmail_bench" --base "http://127.0.0.1:$port" --user user --pass pass \
      --data "$T/data$n" $SYNC 2>/dev/null |
    sed -n 's/^fetched \([0-9]*\) messages in \([0-9.]*\) s.*/\1 \2/p' > "$T/result$n" || true
  stop_peers
}

got_small= small= got_large= large=
run "$SMALL"
run "$LARGE"
read -r got_small small < "$T/result$SMALL" || true
read -r got_large large < "$T/result$LARGE" || true
[ "$got_small" = "$SMALL" ] && [ "$got_large" = "$LARGE" ] || {
  echo "fetched $got_small of $SMALL and $got_large of $LARGE" >&2
  exit 1
}
echo "$SMALL messages: $small s"
echo "$LARGE messages: $large s"
/usr/bin/python3 -c "print('ratio %.1f (linear: %.1f)' % ($large / $small, $LARGE / $SMALL))"
