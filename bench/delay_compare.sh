#!/usr/bin/env bash
# A deleting check over a slow link, side by side with mpop in one run: Dovecot on loopback
# behind bench/delay_proxy.py, which delays every byte DELAY_MS each way. fetch_bench and
# mpop each fetch and delete COUNT messages of 2 KB through the same proxy, RUNS times in
# turn; prints each time and the ratio. With MODE "one-at-a-time" the proxy takes PIPELINING
# out of the CAPA answer and mpop is told not to pipeline; "leave" keeps the mail on the
# server (both clients).
#   bench/delay_compare.sh [BUILD_DIR] [COUNT] [DELAY_MS] [MODE] [RUNS]
# MODE: pipelining (default), one-at-a-time or leave.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-$top/build}
COUNT=${2:-1000}
DELAY=${3:-10}
MODE=${4:-pipelining}
RUNS=${5:-3}
source "$top/tests/peers/peers_lib.sh"
T=$(mktemp -d)
trap 'stop_peers; rm -rf "$T"' EXIT
export TZ=UTC

start_dovecot "$T/dovecot" alice secret
strip=()
[ "$MODE" = one-at-a-time ] && strip=(--strip-pipelining)
start_delay_proxy "$DOVECOT_PORT" "$DELAY" "${strip[@]}"

leave=()
keep=off
if [ "$MODE" = leave ]; then
  leave=(--leave)
  keep=on
fi
pipelining=auto
[ "$MODE" = one-at-a-time ] && pipelining=off

now() { date +%s.%N; }
since() { /usr/bin/python3 -c "print('%.2f' % ($(now) - $1))"; }
# The server holds exactly COUNT new messages.
fresh_server() {
  find "$DOVECOT_DIR/home/$DOVECOT_USER/Maildir/cur" "$DOVECOT_DIR/home/$DOVECOT_USER/Maildir/new" -type f -delete
  populate_maildir "$COUNT" 2048
}

echo "$COUNT messages of 2 KB, $DELAY ms each way ($((2 * DELAY)) ms round trip), $MODE"
for run in $(seq "$RUNS"); do
  fresh_server
  rm -rf "$T/kesrow"
  t0=$(now)
  "$BUILD/bench/fetch_bench" --server "127.0.0.1:$PROXY_PORT" --user alice --pass secret --data "$T/kesrow" \
    "${leave[@]}" > "$T/ours.log"
  ours=$(since "$t0")
  ours_left=$(maildir_count)

  fresh_server
  rm -rf "$T/mpop" "$T/mpop.uidls"
  mkdir -p "$T/mpop/cur" "$T/mpop/new" "$T/mpop/tmp"
  cat > "$T/mpoprc" <<RC
account bench
host 127.0.0.1
port $PROXY_PORT
user alice
password secret
auth user
tls off
pipelining $pipelining
delivery maildir $T/mpop
keep $keep
uidls_file $T/mpop.uidls
RC
  chmod 600 "$T/mpoprc"
  t0=$(now)
  mpop -C "$T/mpoprc" -q bench
  theirs=$(since "$t0")
  theirs_left=$(maildir_count)
  got=$(find "$T/mpop/new" "$T/mpop/cur" -type f | wc -l)
  echo "run $run: kesrow $ours s ($(sed -n 's/^fetched \([0-9]*\) of.*/\1/p' "$T/ours.log") stored, $ours_left left)," \
       "mpop $theirs s ($got stored, $theirs_left left)," \
       "kesrow / mpop = $(/usr/bin/python3 -c "print('%.2f' % ($ours / $theirs))")"
done
