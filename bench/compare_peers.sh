#!/usr/bin/env bash
# Side-by-side speed against reference clients on the same loopback servers:
# fetch_bench and mpop fetching 10,000 messages of 2 KB from Dovecot (and fetch_bench again
# with five filters set, and with every flush to disk stubbed), send_bench and msmtp
# sending 1,000 messages to aiosmtpd, and a check of 3,000 messages in the main window with the checked mailbox shown
# and not shown (offscreen, and under Xvfb when xvfb-run is there). Prints messages per
# second, times and the ratios.
#   bench/compare_peers.sh [BUILD_DIR] [FETCH_COUNT] [SEND_COUNT] [WINDOW_COUNT]
# SEND_COUNT 0 or WINDOW_COUNT 0 leaves that part out.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-$top/build}
FETCH_COUNT=${2:-10000}
SEND_COUNT=${3:-1000}
WINDOW_COUNT=${4:-3000}
source "$top/tests/peers/peers_lib.sh"
T=$(mktemp -d)
trap 'stop_peers; rm -rf "$T"' EXIT
export TZ=UTC

now() { date +%s.%N; }
rate() { /usr/bin/python3 -c "print('%.0f' % ($1 / ($3 - $2)))"; }

start_dovecot "$T/dovecot" alice secret
populate_maildir "$FETCH_COUNT" 2048

t0=$(now)
"$BUILD/bench/fetch_bench" --server "127.0.0.1:$DOVECOT_PORT" --user alice --pass secret --data "$T/kesrow"
t1=$(now)
ours_fetch=$(rate "$FETCH_COUNT" "$t0" "$t1")
[ "$(maildir_count)" = 0 ]

populate_maildir "$FETCH_COUNT" 2048
mkdir -p "$T/mpop/cur" "$T/mpop/new" "$T/mpop/tmp"
cat > "$T/mpoprc" <<RC
account bench
host 127.0.0.1
port $DOVECOT_PORT
user alice
password secret
auth user
tls off
delivery maildir $T/mpop
keep off
uidls_file $T/mpop.uidls
RC
chmod 600 "$T/mpoprc"
t0=$(now)
mpop -C "$T/mpoprc" -q bench
t1=$(now)
mpop_fetch=$(rate "$FETCH_COUNT" "$t0" "$t1")
echo "fetch: kesrow $ours_fetch msg/s, mpop $mpop_fetch msg/s"
/usr/bin/python3 -c "print('fetch time: kesrow / mpop = %.2f' % ($mpop_fetch / $ours_fetch))"

# Five filters, one per keyword list, none matching: every message is read for each of
# them (the body as the text of its parts), and nothing is dropped.
populate_maildir "$FETCH_COUNT" 2048
mkdir -p "$T/filters"
/usr/bin/python3 - "$T/filters/krfilt.ini" <<'PY'
import sys
lists = ["keybody0=zebrafish", "keysubj0=invoice", "keyfrom0=m\u00fcller", "keyhead0=x-spam: yes",
         "keyto0=sales@"]
with open(sys.argv[1], "w", encoding="utf-8", newline="\r\n") as f:
    for n, key in enumerate(lists):
        f.write("[filt%d]\n%s\nplayen=1\nplayfle=\nboolean=True\n" % (n, key))
PY
t0=$(now)
"$BUILD/bench/fetch_bench" --server "127.0.0.1:$DOVECOT_PORT" --user alice --pass secret --data "$T/filters"
t1=$(now)
filtered_fetch=$(rate "$FETCH_COUNT" "$t0" "$t1")
echo "fetch with five filters: kesrow $filtered_fetch msg/s"
/usr/bin/python3 -c "print('fetch time with five filters: kesrow / mpop = %.2f (goal at most 0.5)' % ($mpop_fetch / $filtered_fetch))"

populate_maildir "$FETCH_COUNT" 2048
t0=$(now)
"$BUILD/bench/fetch_bench" --server "127.0.0.1:$DOVECOT_PORT" --user alice --pass secret --data "$T/nosync" --no-sync
t1=$(now)
echo "fetch with flushes stubbed: kesrow $(rate "$FETCH_COUNT" "$t0" "$t1") msg/s"

if [ "$WINDOW_COUNT" != 0 ]; then
  window() {  # label, data folder, extra arguments
    populate_maildir "$WINDOW_COUNT" 2048
    local label=$1 dir=$2
    shift 2
    "$@" --server "127.0.0.1:$DOVECOT_PORT" --user alice --pass secret --data "$dir" | sed "s/^/$label: /"
  }
  window offscreen "$T/w1" env QT_QPA_PLATFORM=offscreen "$BUILD/bench/window_fetch_bench"
  window offscreen "$T/w2" env QT_QPA_PLATFORM=offscreen "$BUILD/bench/window_fetch_bench" --hidden
  if command -v xvfb-run >/dev/null; then
    window xvfb "$T/w3" env -u QT_QPA_PLATFORM xvfb-run -a "$BUILD/bench/window_fetch_bench"
    window xvfb "$T/w4" env -u QT_QPA_PLATFORM xvfb-run -a "$BUILD/bench/window_fetch_bench" --hidden
  fi
fi
[ "$SEND_COUNT" = 0 ] && exit 0

start_smtp_recorder "$T/smtp"
t0=$(now)
"$BUILD/bench/send_bench" --server "127.0.0.1:$SMTP_PORT" --from a@example.com --to b@example.com \
  --count "$SEND_COUNT" --size 2048 --data "$T/send"
t1=$(now)
ours_send=$(rate "$SEND_COUNT" "$t0" "$t1")

cat > "$T/msmtprc" <<RC
account bench
host 127.0.0.1
port $SMTP_PORT
from a@example.com
auth off
tls off
account default : bench
RC
chmod 600 "$T/msmtprc"
/usr/bin/python3 - "$T/msg" <<'PY'
import sys
line = b"x" * 74 + b"\r\n"
open(sys.argv[1], "wb").write(b"Subject: msmtp\r\nFrom: a@example.com\r\nTo: b@example.com\r\n\r\n" + line * 26)
PY
t0=$(now)
for _ in $(seq "$SEND_COUNT"); do msmtp -C "$T/msmtprc" b@example.com < "$T/msg"; done
t1=$(now)
msmtp_send=$(rate "$SEND_COUNT" "$t0" "$t1")
echo "send: kesrow $ours_send msg/s, msmtp $msmtp_send msg/s"
/usr/bin/python3 -c "print('ratios: fetch %.2fx mpop, send %.2fx msmtp' % ($ours_fetch / $mpop_fetch, $ours_send / $msmtp_send))"
