#!/usr/bin/env bash
# Messages composed in a real composer window (offscreen) go out through the real SMTP
# session to aiosmtpd on loopback, read cleanly with Python's email package, come back from
# Dovecot through the real POP3 check, and show their text and every file, byte for byte,
# in the real viewer. A queued message goes out intact with Send Queued Messages; a reply's
# quote reads as a quote by RFC 3676.
set -euo pipefail
BUILD=$1
SRC=$2
source "$SRC/tests/peers/peers_lib.sh"
COMPOSE=$BUILD/bench/compose_bench
FETCH=$BUILD/bench/fetch_bench
VIEW=$BUILD/bench/view_bench
CHECK=$SRC/tests/composer/check_mime.py
export TZ=UTC QT_QPA_PLATFORM=offscreen
T=$(mktemp -d)
trap 'stop_peers; rm -rf "$T"' EXIT

start_smtp_recorder "$T/smtp"
start_dovecot "$T/dovecot" ann secret

mkdir -p "$T/files" "$T/sig"
/usr/bin/python3 - "$T/files" <<'PY'
import os, sys
d = sys.argv[1]
open(os.path.join(d, "notes.txt"), "wb").write(b"plain notes\r\n" * 40)
open(os.path.join(d, "na\u00efve r\u00e9sum\u00e9.txt".encode().decode()), "wb").write("Grüße\n".encode() * 10)
open(os.path.join(d, "empty.bin"), "wb").write(b"")
open(os.path.join(d, "all256.bin"), "wb").write(bytes(range(256)))
open(os.path.join(d, "latin1.txt"), "wb").write(b"caf\xe9 cr\xe8me br\xfbl\xe9e\r\nsecond line")
open(os.path.join(d, "body.rtf"), "wb").write(b"{\\rtf1\\ansi Hello {\\b bold} world\\par}")
for n in (1, 2, 3):
    open(os.path.join(d, f"page{n}.txt"), "wb").write(f"page {n}\r\n".encode() * n)
PY
# Signature 0 in the store's format: one quoted value per file.
printf '"Best regards, Ann"\r\n' > "$T/sig/krsig.sig"
printf '"{\\rtf1\\ansi Best regards, {\\b Ann}\\par}"\r\n' > "$T/sig/krsig.rtf"

SENT=0
compose() {  # expected count after, then compose_bench arguments
  local want=$1
  shift
  "$COMPOSE" --from ann@example.org --name "Ann Example" --send "127.0.0.1:$SMTP_PORT" "$@" \
    --out "$T/composed.eml" 2> "$T/compose.err" || { cat "$T/compose.err" >&2; exit 1; }
  SENT=$((SENT + 1))
  [ "$(ls "$SMTP_OUT"/*.eml | wc -l)" -eq "$want" ]
  LAST=$(printf '%s/%05d.eml' "$SMTP_OUT" "$want")
}

echo "== ASCII"
compose 1 --to bob@example.org --cc cy@example.org --subject "Plain ASCII" \
  --body 'Hello Bob,\nsee the notes.' --attach "$T/files/notes.txt" --data "$T/d1"
/usr/bin/python3 "$CHECK" "$LAST" --to bob@example.org --subject "Plain ASCII" \
  --text-contains "see the notes." --attach "notes.txt=$T/files/notes.txt"
grep -q '"to": \["bob@example.org", "cy@example.org"\]' "${LAST%.eml}.json"

echo "== UTF-8 subject, body and file name"
UFILE="$T/files/naïve résumé.txt"
compose 2 --to bob@example.org --subject "Grüße – ☃" --body 'Grüße aus Köln ☃' \
  --attach "$UFILE" --data "$T/d2"
/usr/bin/python3 "$CHECK" "$LAST" --to bob@example.org --subject "Grüße – ☃" \
  --text-contains "Grüße aus Köln ☃" --attach "naïve résumé.txt=$UFILE"

echo "== windows-1252 body"
compose 3 --to bob@example.org --subject "Latin" --body-file "$T/files/latin1.txt" --data "$T/d3"
/usr/bin/python3 "$CHECK" "$LAST" --subject "Latin" --text-contains "café crème brûlée"
grep -qi 'charset=windows-1252' "$LAST"

echo "== rich text with signature"
mkdir -p "$T/d4" && cp "$T/sig/"* "$T/d4/"
compose 4 --to bob@example.org --subject "Rich" --rtf "$T/files/body.rtf" --signature 0 \
  --data "$T/d4"
/usr/bin/python3 "$CHECK" "$LAST" --subject "Rich" --text-contains "Hello bold world" \
  --text-contains "Best regards, Ann" --rtf-contains "bold" --rtf-contains "Ann"

echo "== an empty file and all 256 bytes"
compose 5 --to bob@example.org --subject "Bytes" --body 'Two files.' \
  --attach "$T/files/empty.bin" --attach "$T/files/all256.bin" --data "$T/d5"
/usr/bin/python3 "$CHECK" "$LAST" --subject "Bytes" --attach "empty.bin=$T/files/empty.bin" \
  --attach "all256.bin=$T/files/all256.bin"

echo "== long links arrive whole, files in the order attached, a name with a comma"
LINK1='https://docs.example.com/document/d/1AbCdEfGhIjKlMnOpQrStUvWxYz0123456789abcdefghijklmnopqrstuvwxyz/edit?usp=sharing&ref=mail'
LINK2="https://shop.example.com/reset?token=$(printf 'a%.0s' $(seq 1 1200))&user=ann"
PARA="Please open $LINK1 before the meeting, and reset your password at $LINK2 today. > Not a quote, and From here on every word stays whole when the reader quotes it."
compose 6 --to '"Doe, John" <john@example.test>' --subject "Links" --body "$PARA\nSecond line." \
  --attach "$T/files/page1.txt" --attach "$T/files/page2.txt" --attach "$T/files/page3.txt" \
  --data "$T/d9"
/usr/bin/python3 "$CHECK" "$LAST" --to john@example.test --to-count 1 --subject "Links" \
  --text-line "$LINK1" --text-line "$LINK2" --text-line "$PARA" --words "$PARA Second line." \
  --ordered --attach "page1.txt=$T/files/page1.txt" --attach "page2.txt=$T/files/page2.txt" \
  --attach "page3.txt=$T/files/page3.txt"
grep -q '"to": \["john@example.test"\]' "${LAST%.eml}.json"

echo "== queued, then Send Queued Messages"
compose 7 --to bob@example.org --subject "Queued" --body 'Waited in the Outbox.' \
  --attach "$T/files/all256.bin" --queue --data "$T/d6"
/usr/bin/python3 "$CHECK" "$LAST" --to bob@example.org --subject "Queued" \
  --text-contains "Waited in the Outbox." --attach "all256.bin=$T/files/all256.bin"

echo "== a reply to a reply: each quoted paragraph one line at its depth"
QUOTE1="This is a long paragraph of the message replied to, quoted at depth one, and long enough to be sent in several lines."
QUOTE2="And this is an older quote at depth two, which the reply to a reply quotes again, also long enough to be broken."
compose 8 --to bob@example.org --subject "Re: Re: Plans" --data "$T/d10" \
  --body "Agreed.\n\nBob writes:\n\n> $QUOTE1\n> \n> > $QUOTE2\n> > > deep\n\n"
/usr/bin/python3 "$CHECK" "$LAST" --subject "Re: Re: Plans" --text-line "Agreed." \
  --quote "1=$QUOTE1" --quote "1=" --quote "2=$QUOTE2" --quote "3=deep" --words "$QUOTE1 $QUOTE2"

echo "== enciphered, without a connection; a stop at a check"
"$COMPOSE" --to bob@example.org --subject "Secret" --body 'Hidden text' --encrypt key \
  --attach "$T/files/all256.bin" --out "$T/secret.eml" --data "$T/d7" 2> /dev/null
/usr/bin/python3 "$CHECK" "$T/secret.eml" --subject "Secret"
grep -q '^Content-Type: application/kr-encrypt;' "$T/secret.eml"
! grep -q 'Hidden text' "$T/secret.eml"
[ "$(ls "$SMTP_OUT"/*.eml | wc -l)" -eq 8 ]
if "$COMPOSE" --to "" --subject "Nobody" --body x --data "$T/d8" > /dev/null 2> "$T/stop.err"; then
  echo "a draft without recipients was sent" >&2
  exit 1
fi
grep -q 'Invalid Address Book ID, please re-enter ID.' "$T/stop.err"

echo "== into Dovecot, back through the check, shown by the viewer"
for f in "$SMTP_OUT"/*.eml; do add_message "$f"; done
"$FETCH" --server "127.0.0.1:$DOVECOT_PORT" --user ann --pass secret --data "$T/fetch" --leave \
  > "$T/fetch.out"
view_and_extract() {  # index, expected text piece, files...
  local m=$1 piece=$2
  shift 2
  "$VIEW" --data "$T/fetch" --mailbox 1 --index "$m" > "$T/view.out" 2> "$T/view.err"
  /usr/bin/python3 - "$T/view.out" "$piece" <<'PY'
import sys
shown = open(sys.argv[1], "rb").read()
assert sys.argv[2].encode("utf-8", "surrogateescape") in shown, shown[-400:]
PY
  local n=0 entry
  for entry in $(/usr/bin/python3 - "$T/view.out" <<'PY'
import re, sys
for line in open(sys.argv[1], encoding="utf-8", errors="replace"):
    m = re.match(r"  (\d+)[* ] (.*)", line.rstrip("\n"))
    if m and not m.group(2).lower().startswith(("text/plain", "application/rtf")):
        print(m.group(1))
PY
  ); do
    "$VIEW" --data "$T/fetch" --mailbox 1 --index "$m" --extract "$entry" --to "$T/x$n" > /dev/null 2>&1
    n=$((n + 1))
  done
  /usr/bin/python3 - "$T" "$n" "$@" <<'PY'
import hashlib, sys
t, n, want = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
got = sorted(hashlib.sha256(open(f"{t}/x{i}", "rb").read()).hexdigest() for i in range(n))
exp = sorted(hashlib.sha256(open(p, "rb").read()).hexdigest() for p in want)
assert got == exp, (got, exp)
PY
  rm -f "$T"/x*
}
view_and_extract 0 "see the notes." "$T/files/notes.txt"
view_and_extract 1 "Grüße aus Köln" "$UFILE"
view_and_extract 2 "second line"
view_and_extract 3 "Best regards, Ann"
view_and_extract 4 "Two files." "$T/files/empty.bin" "$T/files/all256.bin"
view_and_extract 5 "$PARA" "$T/files/page1.txt" "$T/files/page2.txt" "$T/files/page3.txt"
view_and_extract 6 "Waited in the Outbox." "$T/files/all256.bin"
view_and_extract 7 "> > $QUOTE2"
echo "compose ok: $SENT messages"
