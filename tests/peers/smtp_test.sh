#!/usr/bin/env bash
# Sending through the real program code to aiosmtpd on loopback: the exact message with
# the right envelope arrives, Python's email package finds its parts intact, a queued
# Outbox message goes out once and only once, and one the server refuses for good stays
# queued without holding up the others. Two accounts with two servers: each message
# arrives at its own account's server, and a server that is down, closing (421) or putting
# mail off (451) holds back only its own.
set -euo pipefail
BUILD=$1
SRC=$2
source "$SRC/tests/peers/peers_lib.sh"
SEND=$BUILD/bench/send_bench
export TZ=UTC
T=$(mktemp -d)
trap 'stop_peers; rm -rf "$T"' EXIT

start_smtp_recorder "$T/smtp"
/usr/bin/python3 - "$T/body" "$T/attachment" <<'PY'
import base64, os, sys
attachment = bytes(range(256)) * 40 + os.urandom(3000)
open(sys.argv[2], "wb").write(attachment)
b64 = base64.encodebytes(attachment).replace(b"\n", b"\r\n")
body = (b'Content-Type: multipart/mixed; boundary="==kesrow=="\r\n\r\n'
        b"--==kesrow==\r\nContent-Type: text/plain; charset=iso-8859-1\r\n\r\n"
        b"First line\r\n.\r\n..two dots\r\n.\r\nna\xefve\r\n"
        b"--==kesrow==\r\nContent-Type: application/octet-stream; name=\"data.bin\"\r\n"
        b"Content-Transfer-Encoding: base64\r\nContent-Disposition: attachment; filename=\"data.bin\"\r\n\r\n"
        + b64 + b"--==kesrow==--\r\n")
open(sys.argv[1], "wb").write(body)
PY

check_received() {  # count, then the expected subjects' prefix and recipients
  /usr/bin/python3 - "$SMTP_OUT" "$T/body" "$T/attachment" "$@" <<'PY'
import email, email.policy, glob, json, re, sys
out, body, attachment = sys.argv[1], open(sys.argv[2], "rb").read(), open(sys.argv[3], "rb").read()
count, subject, rcpts = int(sys.argv[4]), sys.argv[5], json.loads(sys.argv[6])
files = sorted(glob.glob(out + "/*.eml"))
assert len(files) == count, (len(files), count)
ids, checked = set(), 0
for path in files:
    raw = open(path, "rb").read()
    env = json.load(open(path[:-4] + ".json"))
    if not raw.split(b"\r\nSubject: ", 1)[1].startswith(subject.encode()):
        continue
    assert env["from"] == "a@example.com", env
    assert env["to"] == rcpts, env
    lines = raw.split(b"\r\n")
    assert re.fullmatch(rb"Message-Id: <0\.8\.0\.32\.\d{14}\.\d+\.[0-9a-f]{8}@127\.0\.0\.1>", lines[0]), lines[0]
    assert lines[1] == b"X-Mailer: Kesrow Mail v0.80b23 [en]", lines[1]
    assert re.fullmatch(rb"Date: \d\d [A-Z][a-z]{2} \d{4} \d\d:\d\d:\d\d \+0000", lines[2]), lines[2]
    assert lines[3] == b"Reply-to: a@example.com" and lines[4] == b"Mime-Version: 1.0", lines[3:5]
    assert lines[6] == b"From:\tKesrow Bench <a@example.com>", lines[6]
    ids.add(lines[0])
    checked += 1
    # Exactly the body as it was handed over, after the session's own header lines.
    after = raw.split(b"\r\n", 8)[8]
    assert after == body + b"\r\n", after[:300]
    msg = email.message_from_bytes(raw, policy=email.policy.default)
    assert msg.is_multipart(), path
    parts = list(msg.iter_parts())
    assert parts[0].get_content_type() == "text/plain"
    assert b"\r\n.\r\n..two dots\r\n.\r\n" in parts[0].get_payload(decode=True).replace(b"\n", b"\r\n").replace(b"\r\r", b"\r"), parts[0]
    assert parts[1].get_filename() == "data.bin"
    assert parts[1].get_payload(decode=True) == attachment
assert checked and len(ids) == checked, (checked, len(ids))
print("received ok:", len(files), "checked:", checked)
PY
}

echo "== messages to two recipients"
"$SEND" --server "127.0.0.1:$SMTP_PORT" --from a@example.com --to 'b@example.com, Carl <c@example.com>' \
  --count 2 --body-file "$T/body" --data "$T/direct"
check_received 2 "bench" '["b@example.com", "c@example.com"]'

echo "== queued Outbox messages go out once"
"$SEND" --server "127.0.0.1:$SMTP_PORT" --from a@example.com --to b@example.com --count 2 \
  --body-file "$T/body" --data "$T/outbox" --queued
check_received 4 "queued" '["b@example.com"]'
"$SEND" --server "127.0.0.1:$SMTP_PORT" --from a@example.com --to b@example.com --count 2 \
  --body-file "$T/body" --data "$T/outbox" --queued | grep -q '^sent 0 messages'
check_received 4 "queued" '["b@example.com"]'
/usr/bin/python3 - "$SRC/tests/peers" "$T/outbox" <<'PY'
import sys
sys.path.insert(0, sys.argv[1])
from mailbox_reader import read_mailbox
flags = [s["flag"] for _, s in read_mailbox(sys.argv[2], 0)]
assert flags == [b"R", b"R"], flags
PY

echo "== many messages in one session"
"$SEND" --server "127.0.0.1:$SMTP_PORT" --from a@example.com --to b@example.com --count 200 --size 3000 \
  --data "$T/many"
[ "$(ls "$SMTP_OUT"/*.eml | wc -l)" = 204 ]

echo "== a queued message refused for good holds up none behind it"
start_smtp_recorder "$T/refusing" 2
if "$SEND" --server "127.0.0.1:$SMTP_PORT" --from a@example.com --to b@example.com --count 3 \
  --data "$T/refused" --queued; then
  echo "a send with a refused message reported success"; exit 1
fi
subjects() { grep -h '^Subject: ' "$SMTP_OUT"/*.eml | tr -d '\r' | tr '\n' ','; }
[ "$(subjects)" = "Subject: queued 0,Subject: queued 2," ]
outbox_flags() {  # [data folder]
  /usr/bin/python3 - "$SRC/tests/peers" "${1:-$T/refused}" <<'PY'
import sys
sys.path.insert(0, sys.argv[1])
from mailbox_reader import read_mailbox
print("".join(s["flag"].decode() for _, s in read_mailbox(sys.argv[2], 0)))
PY
}
[ "$(outbox_flags)" = RQR ]
# It stays queued: the next Send Queued Messages sends it alone.
"$SEND" --server "127.0.0.1:$SMTP_PORT" --from a@example.com --to b@example.com --count 3 \
  --data "$T/refused" --queued | grep -q '^sent 1 messages'
[ "$(subjects)" = "Subject: queued 0,Subject: queued 2,Subject: queued 1," ]
[ "$(outbox_flags)" = RRR ]

echo "== two accounts, each through its own server"
start_smtp_recorder "$T/first"
FIRST_OUT=$SMTP_OUT
FIRST_PORT=$SMTP_PORT
start_smtp_recorder "$T/second"
arrived() {  # out dir: "subject envelope-sender" of each message, in arrival order
  /usr/bin/python3 - "$1" <<'PY'
import email, email.policy, glob, json, sys
for path in sorted(glob.glob(sys.argv[1] + "/*.eml")):
    msg = email.message_from_bytes(open(path, "rb").read(), policy=email.policy.default)
    env = json.load(open(path[:-4] + ".json"))
    assert msg["From"].addresses[0].addr_spec == env["from"], (msg["From"], env)
    print(msg["Subject"], env["from"], end=",")
PY
}
"$SEND" --server "127.0.0.1:$FIRST_PORT" --from a@example.com --server2 "127.0.0.1:$SMTP_PORT" \
  --from2 two@example.org --to b@example.com --count 4 --data "$T/accounts"
[ "$(arrived "$FIRST_OUT")" = "bench 0 a@example.com,bench 2 a@example.com," ]
[ "$(arrived "$SMTP_OUT")" = "bench 1 two@example.org,bench 3 two@example.org," ]
"$SEND" --server "127.0.0.1:$FIRST_PORT" --from a@example.com --server2 "127.0.0.1:$SMTP_PORT" \
  --from2 two@example.org --to b@example.com --count 3 --data "$T/accounts-queued" --queued \
  | grep -q '^sent 3 messages'
[ "$(arrived "$FIRST_OUT")" = "bench 0 a@example.com,bench 2 a@example.com,queued 0 a@example.com,queued 2 a@example.com," ]
[ "$(arrived "$SMTP_OUT")" = "bench 1 two@example.org,bench 3 two@example.org,queued 1 two@example.org," ]
[ "$(outbox_flags "$T/accounts-queued")" = RRR ]

echo "== the first account's server is down: the second's mail leaves in the same run"
DEAD_PORT=$(free_port)  # nothing listens there
start_smtp_recorder "$T/alive"
ALIVE_OUT=$SMTP_OUT
if "$SEND" --server "127.0.0.1:$DEAD_PORT" --from a@example.com --server2 "127.0.0.1:$SMTP_PORT" \
  --from2 two@example.org --to b@example.com --count 3 --data "$T/dead-first" --queued 2>"$T/dead.err"; then
  echo "a send through a dead server reported success"; exit 1
fi
[ "$(arrived "$ALIVE_OUT")" = "queued 1 two@example.org," ]
[ "$(outbox_flags "$T/dead-first")" = QRQ ]
tr -d '\r' < "$T/dead.err" > "$T/dead.txt"
grep -qx "box: Error #0  frmMain Winsock1_Error #10061 Connection refused by the server" "$T/dead.txt"
grep -qx "The mail to send through 127.0.0.1:$DEAD_PORT stays queued until the next send." "$T/dead.txt"
[ "$(grep -c '^box: ' "$T/dead.txt")" = 1 ]
# With a server there again, the next Send Queued Messages sends the two kept, there only.
start_smtp_recorder "$T/back"
"$SEND" --server "127.0.0.1:$SMTP_PORT" --from a@example.com --server2 "127.0.0.1:$DEAD_PORT" \
  --from2 two@example.org --to b@example.com --count 3 --data "$T/dead-first" --queued \
  | grep -q '^sent 2 messages'
[ "$(arrived "$SMTP_OUT")" = "queued 0 a@example.com,queued 2 a@example.com," ]
[ "$(arrived "$ALIVE_OUT")" = "queued 1 two@example.org," ]
[ "$(outbox_flags "$T/dead-first")" = RRR ]

echo "== the first account's server refuses for a while: the second's mail leaves in the same run"
for reply in "421 4.3.2 service not available, closing" "451 4.7.1 greylisted, try later"; do
  code=${reply%% *}
  start_smtp_recorder "$T/busy-$code" 0 "$reply"
  BUSY_OUT=$SMTP_OUT
  BUSY_PORT=$SMTP_PORT
  start_smtp_recorder "$T/taker-$code"
  if "$SEND" --server "127.0.0.1:$BUSY_PORT" --from a@example.com --server2 "127.0.0.1:$SMTP_PORT" \
    --from2 two@example.org --to b@example.com --count 3 --data "$T/busy-data-$code" --queued 2>"$T/busy.err"; then
    echo "a send through a refusing server reported success"; exit 1
  fi
  [ "$(arrived "$SMTP_OUT")" = "queued 1 two@example.org," ]
  [ -z "$(ls "$BUSY_OUT")" ]
  [ "$(outbox_flags "$T/busy-data-$code")" = QRQ ]
  tr -d '\r' < "$T/busy.err" > "$T/busy.txt"
  [ "$(grep -c '^box: ' "$T/busy.txt")" = 1 ]
  if [ "$code" = 421 ]; then  # the server closes: its other message is not tried
    grep -qx "box: 33Error: Server said $reply" "$T/busy.txt"
    grep -qx "The mail to send through 127.0.0.1:$BUSY_PORT stays queued until the next send." "$T/busy.txt"
  else  # each message is put off alone
    grep -qx "box: The server put these messages off for now; they stay queued until the next send:" "$T/busy.txt"
    grep -qx "queued 0: $reply" "$T/busy.txt"
    grep -qx "queued 2: $reply" "$T/busy.txt"
  fi
  # The server takes mail again: the next Send Queued Messages sends the two kept, once.
  start_smtp_recorder "$T/again-$code"
  "$SEND" --server "127.0.0.1:$SMTP_PORT" --from a@example.com --server2 "127.0.0.1:$DEAD_PORT" \
    --from2 two@example.org --to b@example.com --count 3 --data "$T/busy-data-$code" --queued \
    | grep -q '^sent 2 messages'
  [ "$(arrived "$SMTP_OUT")" = "queued 0 a@example.com,queued 2 a@example.com," ]
  [ "$(outbox_flags "$T/busy-data-$code")" = RRR ]
done

echo "smtp peer test passed"
