#!/usr/bin/env bash
# Mail checks through the real program code against Dovecot on loopback: every message is
# stored byte for byte, deleted from the server unless mail is left there, a second check
# fetches nothing new, and filters act on real incoming mail.
set -euo pipefail
BUILD=$1
SRC=$2
source "$SRC/tests/peers/peers_lib.sh"
FETCH=$BUILD/bench/fetch_bench
PASSWORD='Pw-9xQ-secret'
T=$(mktemp -d)
trap 'status=$?; [ $status = 0 ] || tail -n 20 "$T"/err* >&2 2>/dev/null; stop_peers; rm -rf "$T"' EXIT

start_dovecot "$T/dovecot" alice "$PASSWORD"
mkdir -p "$T/fixtures"
/usr/bin/python3 - "$T/fixtures" <<'PY'
import sys, os
out = sys.argv[1]
big = b"".join(b"line %06d of a long message\r\n" % i for i in range(12000))
messages = [
    b"Subject: plain\r\nFrom: Ann <ann@example.com>\r\nTo: alice@example.com\r\n\r\nHello Alice.\r\n",
    b"Subject: dots\r\n\r\n.\r\n..two\r\n. blank\r\n-ERR not a reply\r\n+OK not either\r\nend\r\n",
    b"Subject: empty body\r\n\r\n",
    b"Subject: caf\xe9\r\n\r\nna\xefve \x80\x81\xff bytes\r\n",
    b"Subject: big\r\n\r\n" + big,
    b"Subject: trailing\r\n\r\ntext\r\n\r\n\r\n",
    b"Subject: drop me now\r\n\r\nunwanted\r\n",
    b"Subject: keep\r\n\r\nplease copy this one\r\n",
]
for i, m in enumerate(messages):
    open(os.path.join(out, "%02d" % i), "wb").write(m)
PY
for f in "$T"/fixtures/*; do add_message "$f"; done

check_stored() {  # data folder, mailbox, fixture names expected in order
  /usr/bin/python3 - "$SRC/tests/peers" "$@" <<'PY'
import sys
sys.path.insert(0, sys.argv[1])
from mailbox_reader import read_mailbox
folder, n, names = sys.argv[2], int(sys.argv[3]), sys.argv[4:]
fixtures = sys.argv[2].rsplit("/", 1)[0] + "/fixtures/"
stored = read_mailbox(folder, n)
assert len(stored) == len(names), (len(stored), names)
for (record, section), name in zip(stored, names):
    want = open(fixtures + name, "rb").read()
    while want.endswith(b"\r\n"):
        want = want[:-2]
    if b"\r\n\r\n" not in want:
        want += b"\r\n\r\n"
    assert record == want, (name, record[:200], want[:200])
    # A filter's copy in another account's mailbox stands for no message of that one's server.
    if n == 1:
        assert section["flag"] == b"U" and section["uidl"], section
    else:
        assert section["flag"] == b"U" and not section.get("uidl") and section.get("notfromserver") == b"1", section
print("stored ok:", len(stored))
PY
}

echo "== a check that leaves the mail on the server"
"$FETCH" --server "127.0.0.1:$DOVECOT_PORT" --user alice --pass "$PASSWORD" --data "$T/left" --leave \
  >"$T/out1" 2>"$T/err1"
cat "$T/out1"
check_stored "$T/left" 1 00 01 02 03 04 05 06 07
[ "$(maildir_count)" = 8 ]

echo "== a second check fetches nothing new"
"$FETCH" --server "127.0.0.1:$DOVECOT_PORT" --user alice --pass "$PASSWORD" --data "$T/left" --leave \
  >"$T/out2" 2>"$T/err2"
cat "$T/out2"
grep -q '^fetched 0 of 8 messages' "$T/out2"
check_stored "$T/left" 1 00 01 02 03 04 05 06 07
[ "$(maildir_count)" = 8 ]

echo "== filters on real mail, and the server emptied"
mkdir -p "$T/filtered"
printf '[filt0]\r\nkeysubj0=drop me\r\ndelete=1\r\nboolean=True\r\n[filt1]\r\nkeybody0=please copy\r\ncopyen=1\r\ncopyto=2\r\nboolean=True\r\n' \
  > "$T/filtered/krfilt.ini"
"$FETCH" --server "127.0.0.1:$DOVECOT_PORT" --user alice --pass "$PASSWORD" --data "$T/filtered" \
  --accounts 3 >"$T/out3" 2>"$T/err3"
cat "$T/out3"
check_stored "$T/filtered" 1 00 01 02 03 04 05 07
check_stored "$T/filtered" 2 07
[ "$(maildir_count)" = 0 ]

echo "== a wrong password ends the check with the server's text"
if "$FETCH" --server "127.0.0.1:$DOVECOT_PORT" --user alice --pass "${PASSWORD}x" --data "$T/wrong" \
  >"$T/out4" 2>"$T/err4"; then
  echo "a wrong password was accepted" >&2
  exit 1
fi
grep -q 'box: Error: Server said  3 -ERR' "$T/err4"

echo "== a relative data folder keeps the run's settings inside it"
mkdir -p "$T/cwd" "$T/home"
(cd "$T/cwd" && HOME="$T/home" XDG_CONFIG_HOME= "$FETCH" --server "127.0.0.1:$DOVECOT_PORT" \
  --user alice --pass "$PASSWORD" --data rel >"$T/out5" 2>"$T/err5")
[ -f "$T/cwd/rel/settings/kesrow/registry" ]
if [ -e "$T/home/.config/kesrow" ]; then
  echo "a relative data folder wrote the user's own settings" >&2
  exit 1
fi

echo "== the password shows nowhere"
if grep -rF -- "$PASSWORD" "$T"/out* "$T"/err* "$T"/left/kesrow.log "$T"/filtered/kesrow.log \
   "$T"/wrong/kesrow.log "$T"/cwd/rel/kesrow.log 2>/dev/null; then
  echo "the password was shown" >&2
  exit 1
fi
echo "pop3 peer test passed"
