#!/usr/bin/env bash
# Web-mail retrieval end to end: the bench checks a fake web-mail service on loopback with
# the real socket control, straight and through a proxy; records, requests, failures, a
# second check, kills in the middle, unsafe rows and forged subjects.
set -euo pipefail
BUILD=$1
SRC=$2
source "$SRC/tests/peers/peers_lib.sh"
BENCH=$BUILD/bench/webmail_bench
FAKE=$SRC/tests/peers/webmail_fake.py
T=$(mktemp -d)
trap 'stop_peers; rm -rf "$T"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
USER_NAME="ann b"
PASS='p&ss w'$'\xc3\xb6''rd'

# The fixture messages: CR LF headers; bodies with bare LF, blank lines at both ends,
# 8-bit bytes, markup-like text and entities; a folded header line.
mkdir -p "$T/fix"
/usr/bin/python3 - "$T/fix" <<'PY'
import sys, os
d = sys.argv[1]
msgs = [
    b"From: Ann <ann@example.org>\r\nTo: bob@example.org\r\nSubject: plain one\r\nDate: Tue, 5 Mar 2024 14:03:09 +0100\r\n\r\nHello Bob,\r\nsee you.\r\n",
    b"From: \"Caf\xe9\" <cafe@example.org>\r\nSubject: eight \xe9\xff bits\r\nX-Long: first\r\n\tsecond\r\n\r\n\r\n\r\nna\xefve caf\xe9\nbare LF line\n\n",
    b"From: c@example.org\r\nSubject: filter me: a < b & \"c\"\r\n\r\n<b>not a tag</b> &nbsp; &amp; 5 > 3\r\n\tindented\r\n\r\n",
    b"From: d@example.org\r\nSubject: last\r\n\r\n" + b"".join(b"line %d of a longer body\r\n" % i for i in range(200)),
]
for i, m in enumerate(msgs):
    open(os.path.join(d, "%02d.eml" % i), "wb").write(m)
PY

FAKE_PID=
start_fake() {  # fixture folder
  FAKE_STATE=$T/state.$RANDOM
  mkdir -p "$FAKE_STATE"
  FAKE_PORT=$(free_port)
  /usr/bin/python3 "$FAKE" "$FAKE_PORT" "$1" "$FAKE_STATE" "$USER_NAME" "$PASS" &
  FAKE_PID=$!
  PEER_PIDS+=("$FAKE_PID")
  wait_for_port "$FAKE_PORT"
}
stop_fake() { kill "$FAKE_PID" 2>/dev/null || true; wait "$FAKE_PID" 2>/dev/null || true; }
mode() { echo "$1" > "$FAKE_STATE/mode"; }
bench() {  # data folder, then more arguments; output in $T/out, status in RC
  local data=$1; shift
  if "$BENCH" --base "http://127.0.0.1:$FAKE_PORT" --user "$USER_NAME" --pass "$PASS" --data "$data" "$@" \
      > "$T/out" 2>&1; then RC=0; else RC=1; fi
  if grep -aqF "$PASS" "$T/out" "$data/kesrow.log" 2>/dev/null; then fail "the password was shown"; fi
  if grep -aqF "passwd=" "$T/out" "$data/kesrow.log" 2>/dev/null; then fail "the form body was shown"; fi
}
filter() {  # a filter that would drop one fixture: web-mail mail passes no filter
  printf '[filt0]\r\nkeysubj0=filter me\r\ndelete=1\r\nboolean=True\r\n' > "$1/krfilt.ini"
}

# check_mailbox DATA FIXTURES [padding]: mailbox 1 holds the fixtures in order, as a page
# gives them back (header as the header parser normalises it, body with CR LF and trimmed),
# and no placeholder.
check_mailbox() {
  /usr/bin/python3 - "$1" "$2" "$SRC/tests/peers" "${3:-0}" <<'PY' || fail "mailbox of $1 differs"
import os, re, sys
sys.path.insert(0, sys.argv[3])
from mailbox_reader import read_mailbox
folder, fix, pad = sys.argv[1], sys.argv[2], int(sys.argv[4])
def crlf(b): return re.sub(rb"(?<!\r)\n", b"\r\n", b)
def trim(b):
    while b.startswith(b"\r\n"): b = b[2:]
    while b.endswith(b"\r\n"): b = b[:-2]
    return b
want = []
for name in sorted(f for f in os.listdir(fix) if f.endswith(".eml")):
    raw = open(os.path.join(fix, name), "rb").read()
    p = raw.find(b"\r\n\r\n")
    head, body = raw[:p], raw[p + 4:]
    if pad: body += b"y" * (16 * 1024 * 1024 - len(body) - 4096)
    h = re.sub(rb"\r\n(?=[ \t])", b"", trim(crlf(head))).replace(b"\t", b" ")
    h = b"\r\n".join(l for l in h.split(b"\r\n") if l)
    want.append(h + b"\r\n\r\n" + trim(crlf(body)))
got = read_mailbox(folder, 1)
ok = len(got) == len(want)
for i, (rec, s) in enumerate(got):
    if i >= len(want) or rec != want[i] or s.get("uidl", b"") != b"":
        print("entry %d:\n got  %r\n want %r\n %r" % (i, rec[:300], want[i][:300] if i < len(want) else None, s))
        ok = False
sys.exit(0 if ok else 1)
PY
}

# check_requests STATE FORM HOSTHEADER: every request is the one the service expects,
# byte for byte, the cookie the same 32 hex digits throughout.
check_requests() {
  /usr/bin/python3 - "$1" "$2" "$3" "$USER_NAME" "$PASS" <<'PY' || fail "requests differ"
import re, sys
state, prefix, host, user, password = sys.argv[1:6]
raw = open(state + "/requests", "rb").read()
reqs, i = [], 0
while i < len(raw):
    m = re.match(rb"=== (\d+)\n", raw[i:])
    n = int(m.group(1)); s = i + m.end()
    reqs.append(raw[s:s + n]); i = s + n + 1
def enc(v):
    return "".join(c if (c.isascii() and c.isalnum()) or c in ".-_*" else "+" if c == " " else "%%%02X" % ord(c)
                   for c in v.encode("utf-8").decode("latin-1"))
cookie = re.search(rb"Cookie: SITESERVER=ID=([0-9a-f]{32})\r\n", reqs[0]).group(1).decode()
accept = "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, application/vnd.ms-excel, application/msword, */*\r\n"
ua = "User-Agent: Mozilla/4.0 (compatible; MSIE 4.01; Windows NT)\r\n"
body = "login=%s&curmbox=ACTIVE&passwd=%s&frames=no&curmbox=ACTIVE&js=yes&Enter.x=30&Enter.y=29" % (enc(user), enc(password))
login = ("POST %s/cgi-bin/start HTTP/1.1\r\n" % prefix + accept + "Accept-Language: en-us\r\n"
         "Content-Type: application/x-www-form-urlencoded\r\nAccept-Encoding: identity\r\n" + ua +
         "Host: %s\r\nContent-Length: %d\r\nConnection: Keep-Alive\r\nCookie: SITESERVER=ID=%s\r\n\r\n" % (host, len(body), cookie) + body)
ok = reqs[0] == login.encode("latin-1")
if not ok: print("login:\n got  %r\n want %r" % (reqs[0], login))
for n, r in enumerate(reqs[1:], 1):
    m = re.match(rb"GET (\S+) HTTP/1.1\r\n", r)
    want = ("GET %s HTTP/1.1\r\n" % m.group(1).decode() + accept + "Accept-Language: en-us\r\nAccept-Encoding: identity\r\n" +
            ua + "Host: %s\r\nConnection: Keep-Alive\r\nCookie: SITESERVER=ID=%s\r\n\r\n" % (host, cookie)).encode()
    target = m.group(1).decode()
    if not target.startswith(prefix + "/cgi-bin/getmsg?disk=1&msg=") or r != want:
        print("request %d:\n got  %r\n want %r" % (n, r, want)); ok = False
sys.exit(0 if ok else 1)
PY
}
placeholders() { grep -c "placeholder$" "$T/out" || true; }
entries() { grep -cE "^[0-9]+"$'\t' "$T/out" || true; }

# ---- Straight to the service, then a second check ----
start_fake "$T/fix"
D=$T/straight; mkdir -p "$D"; filter "$D"
bench "$D"
[ $RC = 0 ] || { cat "$T/out"; fail "straight check"; }
grep -q "fetched 4 messages in" "$T/out" || { cat "$T/out"; fail "straight count"; }
check_mailbox "$D" "$T/fix"
check_requests "$FAKE_STATE" "" "127.0.0.1:$FAKE_PORT"
sums=$(sha256sum "$D"/krmbx1.dat "$D"/krtoc1.ini)
bench "$D"
[ $RC = 0 ] && grep -q "fetched 0 messages" "$T/out" && grep -q "status: Done checking mail" "$T/out" \
  || { cat "$T/out"; fail "second check"; }
[ "$(sha256sum "$D"/krmbx1.dat "$D"/krtoc1.ini)" = "$sums" ] || fail "the second check changed the mailbox"
stop_fake

# ---- Through a proxy: absolute request lines, the service's bare name ----
start_fake "$T/fix"
D=$T/proxy; bench "$D" --proxy mail.example
[ $RC = 0 ] || { cat "$T/out"; fail "proxy check"; }
check_mailbox "$D" "$T/fix"
check_requests "$FAKE_STATE" "http://mail.example" "mail.example"
stop_fake

# ---- Framings that read whole ----
for m in continue chunks close; do
  start_fake "$T/fix"; mode "$m"
  D=$T/ok-$m; bench "$D"
  [ $RC = 0 ] || { cat "$T/out"; fail "mode $m"; }
  check_mailbox "$D" "$T/fix"
  [ "$(grep -c '^=== ' "$FAKE_STATE/requests")" = 5 ] || fail "mode $m: a request went twice"
  stop_fake
done

# ---- Inboxes that are not one: a box, and the mailbox untouched ----
for m in welcome garbage 302 404; do
  start_fake "$T/fix"; mode "$m"
  D=$T/bad-$m; bench "$D"
  [ $RC = 1 ] && grep -q "^box: " "$T/out" || { cat "$T/out"; fail "mode $m: no box"; }
  ! grep -q "Done checking mail" "$T/out" || fail "mode $m: told as done"
  [ "$(entries)" = 0 ] || fail "mode $m: mailbox touched"
  stop_fake
done
grep -q "^box: Error: Server said HTTP/1.1 404 Not Found" "$T/out" || fail "404 box"
start_fake "$T/fix"; mode nonew
D=$T/nonew; bench "$D"
[ $RC = 0 ] && grep -q "status: Done checking mail" "$T/out" && [ "$(entries)" = 0 ] || fail "no new mail"
stop_fake

# ---- Pages that fail wait for the next check, then come once ----
for m in 500 shortlen cut big gzip; do
  start_fake "$T/fix"; mode "$m"
  D=$T/page-$m; bench "$D"
  [ $RC = 1 ] && grep -q "^box: 4 message(s) could not be fetched and wait for the next check." "$T/out" \
    || { cat "$T/out"; fail "mode $m"; }
  [ "$(placeholders)" = 4 ] || fail "mode $m: placeholders"
  mode normal; bench "$D"
  [ $RC = 0 ] && [ "$(placeholders)" = 0 ] || { cat "$T/out"; fail "mode $m, next check"; }
  check_mailbox "$D" "$T/fix"
  stop_fake
done

# ---- Killed inside a page, and between pages: each message once, no placeholder left ----
for m in stall stallbefore; do
  start_fake "$T/fix"; mode "$m"
  D=$T/kill-$m; mkdir -p "$D"
  "$BENCH" --base "http://127.0.0.1:$FAKE_PORT" --user "$USER_NAME" --pass "$PASS" --data "$D" > "$T/out" 2>&1 &
  pid=$!
  for _ in $(seq 100); do [ -e "$FAKE_STATE/stalled" ] && break; sleep 0.1; done
  [ -e "$FAKE_STATE/stalled" ] || fail "mode $m never stalled"
  sleep 0.2
  kill -9 "$pid"; wait "$pid" 2>/dev/null || true
  mode normal; bench "$D"
  [ $RC = 0 ] && [ "$(placeholders)" = 0 ] || { cat "$T/out"; fail "after a kill in mode $m"; }
  check_mailbox "$D" "$T/fix"
  stop_fake
done

# ---- Unsafe row addresses are never requested; subjects cannot forge index lines ----
start_fake "$T/fix"; mode unsafe
D=$T/unsafe; bench "$D"
[ $RC = 0 ] || { cat "$T/out"; fail "unsafe rows"; }
check_mailbox "$D" "$T/fix"
check_requests "$FAKE_STATE" "" "127.0.0.1:$FAKE_PORT"
stop_fake
start_fake "$T/fix"; mode crlf
D=$T/crlf; bench "$D"
[ $RC = 0 ] || { cat "$T/out"; fail "forged subjects"; }
check_mailbox "$D" "$T/fix"
[ "$(grep -c '^\[Msg0\]' "$D/krtoc1.ini")" = 1 ] || fail "a subject forged a section"
stop_fake

# ---- One page of 16 MiB ----
mkdir -p "$T/one"; cp "$T/fix/00.eml" "$T/one/"
start_fake "$T/one"; mode huge16
D=$T/huge; bench "$D"
[ $RC = 0 ] || { cat "$T/out"; fail "16 MiB page"; }
check_mailbox "$D" "$T/one" 1
stop_fake
echo "web-mail peer test passed"
