#!/usr/bin/env bash
# A deleting fetch of many messages from Dovecot on loopback, killed with kill -9 at several
# points (early, while RETRs are in flight, later in the fetch, while the DELEs go out), then
# fetched once more to its end. Every message must then be stored whole exactly once:
# none lost (a message is either still on the server or stored whole) and none twice.
# Slow; not part of ctest.
#   bench/kill_fetch.sh [BUILD_DIR] [COUNT]     (KEEP=DIR keeps a copy of the data folder)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-$top/build}
COUNT=${2:-20000}
source "$top/tests/peers/peers_lib.sh"
T=$(mktemp -d)
trap 'stop_peers; [ -n "${KEEP:-}" ] && cp -r "$T/kesrow" "$KEEP"; rm -rf "$T"' EXIT
export TZ=UTC

start_dovecot "$T/dovecot" alice secret
populate_maildir "$COUNT" 2048
mkdir -p "$T/kesrow"
fetch() {
  "$BUILD/bench/fetch_bench" --server "127.0.0.1:$DOVECOT_PORT" --user alice --pass secret --data "$T/kesrow" "$@"
}
stored_count() {
  /usr/bin/python3 - "$T/kesrow" <<'PY'
import re, sys
try:
    text = open(sys.argv[1] + "/krtoc1.ini", "rb").read().decode("latin-1")
    m = re.search(r"(?im)^\s*length\s*=\s*(\d+)", text)
    print(int(m.group(1)) if m else 0)
except OSError:
    print(0)
PY
}

# Each kill waits until the mailbox has grown by the given number of messages (or, for the
# last points, the fetch has stored what there is and is deleting), then kills at once.
kill_after() {  # what target_stored [extra_sleep [port]]
  local what=$1 target=$2 extra=${3:-0} port=${4:-$DOVECOT_PORT}
  # The program itself in the background (not a subshell around it), so the kill hits it.
  "$BUILD/bench/fetch_bench" --server "127.0.0.1:$port" --user alice --pass secret --data "$T/kesrow" \
    > "$T/run.log" 2>&1 &
  local pid=$! deadline=$((SECONDS + 120))
  while kill -0 "$pid" 2>/dev/null && [ "$(stored_count)" -lt "$target" ] && [ $SECONDS -lt $deadline ]; do
    sleep 0.02
  done
  [ "$extra" != 0 ] && sleep "$extra"
  if kill -0 "$pid" 2>/dev/null; then
    kill -9 "$pid"
    wait "$pid" 2>/dev/null || true
    echo "killed $what: $(stored_count) stored, $(maildir_count) on the server"
  else
    wait "$pid" 2>/dev/null || true
    echo "($what: the fetch ended before the kill) $(stored_count) stored, $(maildir_count) on the server"
  fi
}

kill_after "early" 1
kill_after "in the first window" "$(( $(stored_count) + 5 ))"
kill_after "mid-fetch" "$(( $(stored_count) + COUNT / 4 ))"
kill_after "late in the fetch" "$(( $(stored_count) + COUNT / 4 ))"
# DELEs go out only after a check whose last message was new: new mail arrives, and the
# check that stores it is killed while it deletes. On loopback the DELEs in their window
# take a few milliseconds; through a link of 5 ms each way they take a second or more.
populate_maildir 500 2048
COUNT=$((COUNT + 500))
start_delay_proxy "$DOVECOT_PORT" 5
kill_after "during the DELEs" "$COUNT" 0.3 "$PROXY_PORT"
echo "honest fetch:"
fetch
echo "after it: $(stored_count) stored, $(maildir_count) on the server"

TOP="$top" /usr/bin/python3 - "$T/kesrow" "$DOVECOT_DIR/home/$DOVECOT_USER/Maildir" "$COUNT" <<'PY'
import os, re, sys
sys.path.insert(0, os.path.join(os.environ["TOP"], "tests/peers"))
from mailbox_reader import read_index
folder, maildir, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
# As mailbox_reader.read_mailbox, with the records found in one pass over the file.
def read_mailbox(folder, n):
    index = read_index(os.path.join(folder, "krtoc%d.ini" % n))
    length = int(index.get("main", {}).get("length", b"0").strip() or 0)
    path = os.path.join(folder, "krmbx%d.dat" % n)
    data = open(path, "rb").read() if os.path.exists(path) else b""
    at = {m.group(1): m.start() for m in re.finditer(rb"\x05([^\x05\x06]{16})\x06", data)}
    out = []
    for m in range(length):
        s = index["msg%d" % m]
        p = at[s["msgid"]]
        out.append((data[p + 18 : p + 18 + int(s["msglen"])], s))
    return out
def number(text):
    m = re.search(rb"Subject: message (\d+)", text)
    return int(m.group(1)) if m else None
def expected(n):
    head = b"Subject: message %d\r\nFrom: Bench <bench@example.com>\r\nTo: alice@example.com\r\n\r\n" % n
    line = b"x" * 70 + b"\r\n"
    body = line * max(1, (2048 - len(head)) // len(line))
    return head + body
stored = {}
bad = 0
for record, section in read_mailbox(folder, 1):
    n = number(record)
    if n is None or record.rstrip(b"\r\n") != expected(n).rstrip(b"\r\n"):
        bad += 1
        continue
    stored[n] = stored.get(n, 0) + 1
server = set()
for sub in ("cur", "new"):
    for name in os.listdir(os.path.join(maildir, sub)):
        n = number(open(os.path.join(maildir, sub, name), "rb").read(4096))
        if n is not None:
            server.add(n)
twice = sorted(n for n, c in stored.items() if c > 1)
lost = [n for n in range(1, count + 1) if n not in stored and n not in server]
print("stored %d distinct, %d records cut or damaged, %d stored twice, %d on the server, %d lost"
      % (len(stored), bad, len(twice), len(server), len(lost)))
if bad or twice or lost:
    print("FAIL", "twice:", twice[:10], "lost:", lost[:10])
    sys.exit(1)
print("PASS")
PY
