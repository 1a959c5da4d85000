#!/usr/bin/env bash
# The time check with the real socket control: against xinetd's own TIME service it agrees
# with rdate within a second; against a scripted server it collects split replies, reads
# values past the 2036 wrap, and ends on a reply that is no time, a close and silence.
set -euo pipefail
BUILD=$1
SRC=$2
source "$SRC/tests/peers/peers_lib.sh"
CHECK=$BUILD/bench/time_check
export TZ=UTC
T=$(mktemp -d)
trap 'stop_peers; rm -rf "$T"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# xinetd's internal time service, in the foreground, on a free loopback port.
PORT=$(free_port)
cat > "$T/xinetd.conf" <<CONF
defaults
{
  log_type = FILE $T/xinetd.log
}
service time
{
  type = INTERNAL UNLISTED
  id = time-stream
  socket_type = stream
  protocol = tcp
  wait = no
  user = $(id -un)
  port = $PORT
  bind = 127.0.0.1
  disable = no
}
CONF
/usr/sbin/xinetd -dontfork -f "$T/xinetd.conf" -pidfile "$T/xinetd.pid" &
PEER_PIDS+=($!)
wait_for_port "$PORT"

"$CHECK" --server "127.0.0.1:$PORT" > "$T/ours" || fail "time_check against xinetd: $(cat "$T/ours")"
cat "$T/ours"
rdate -p -o "$PORT" 127.0.0.1 > "$T/rdate"
echo "rdate -p: $(cat "$T/rdate")"
/usr/bin/python3 - "$T/ours" "$T/rdate" <<'PY'
import datetime, re, sys
ours = open(sys.argv[1]).read()
ref = open(sys.argv[2]).read().strip()
ref = re.sub(r"^rdate: \[[^\]]*\]\s*", "", ref)
served = datetime.datetime.strptime(re.search(r"server time: (.*) UTC", ours).group(1), "%Y-%m-%d %H:%M:%S")
theirs = datetime.datetime.strptime(ref, "%a %b %d %H:%M:%S %Z %Y")
assert abs((served - theirs).total_seconds()) <= 1, (served, theirs)
# Both clocks are this machine's: the offset is the rounding second at most.
offset = int(re.search(r"ClockOffset: (-?\d+)", ours).group(1))
assert -2 <= offset <= 1, offset
assert re.search(r"verdict: (Clock Slow|Clocks Match|Clock Fast)", ours), ours
assert re.search(r"lblInfo: 0 days \| 0 hours \| 0 minutes \| \d seconds \| \d+ms Net Lag", ours), ours
PY

# A scripted server: one behaviour per run.
serve() {  # mode [value]
  SCRIPT_PORT=$(free_port)
  /usr/bin/python3 - "$SCRIPT_PORT" "$@" <<'PY' &
import socket, struct, sys, threading, time
port, mode = int(sys.argv[1]), sys.argv[2]
now = int(time.time()) + 2208988800
value = int(sys.argv[3]) if len(sys.argv) > 3 else now % 2**32
if mode == "ahead":  # seconds from this machine's clock
    mode, value = "value", (now + int(sys.argv[3])) % 2**32
s = socket.socket()
s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(("127.0.0.1", port))
s.listen(5)
def answer(c):
    data = struct.pack(">I", value)
    try:
        if mode == "split":
            c.sendall(data[:2]); time.sleep(0.3); c.sendall(data[2:])
        elif mode == "five":
            c.sendall(data + b"x")
        elif mode == "silent":
            time.sleep(30)
        elif mode == "value":
            c.sendall(data)
    except OSError:
        pass  # the readiness probe of wait_for_port hangs up at once
    c.close()
while True:
    threading.Thread(target=answer, args=(s.accept()[0],), daemon=True).start()
PY
  PEER_PIDS+=($!)
  wait_for_port "$SCRIPT_PORT"
}

expect_ok() {  # mode [value], then a pattern the output holds
  local pattern=$1; shift
  serve "$@"
  "$CHECK" --server "127.0.0.1:$SCRIPT_PORT" > "$T/out" 2>&1 || fail "$*: $(cat "$T/out")"
  grep -q -- "$pattern" "$T/out" || fail "$*: expected '$pattern' in: $(cat "$T/out")"
}
expect_failure() {  # text, mode
  local text=$1; shift
  serve "$@"
  if "$CHECK" --server "127.0.0.1:$SCRIPT_PORT" > "$T/out" 2>&1; then fail "$* gave a result"; fi
  grep -qF -- "$text" "$T/out" || fail "$*: expected '$text' in: $(cat "$T/out")"
}

expect_ok "ClockOffset: " split
# Times far from this clock are read (the 32-bit count wraps in 2036) but not offered.
IMPLAUSIBLE="more than a year from this computer's clock: not a plausible time."
expect_failure "The time server answered 2036-02-07 06:28:16 UTC, $IMPLAUSIBLE" value 0
expect_failure "The time server answered 2036-02-07 06:28:21 UTC, $IMPLAUSIBLE" value 5
expect_failure "The time server answered 2036-02-07 06:28:15 UTC, $IMPLAUSIBLE" value 4294967295
expect_failure "The time server answered 2104-02-26 09:42:23 UTC, $IMPLAUSIBLE" value 2147483647
expect_failure "$IMPLAUSIBLE" value 1953981548  # "test" as a time
expect_failure "$IMPLAUSIBLE" ahead $((367 * 86400))
expect_failure "$IMPLAUSIBLE" ahead $((-367 * 86400))
expect_ok "verdict: Clock Slow" ahead 3150
expect_ok "verdict: Clock Fast" ahead $((-300 * 86400))
expect_failure "The time server sent no valid time." five
expect_failure "The time server sent no valid time." empty
expect_failure "The time server did not answer within 15 seconds." silent
PORT_CLOSED=$(free_port)
if "$CHECK" --server "127.0.0.1:$PORT_CLOSED" > "$T/out" 2>&1; then fail "refused gave a result"; fi
grep -q "^box: Winsock error #10061 " "$T/out" || fail "refused: $(cat "$T/out")"
echo "time peer tests passed"
