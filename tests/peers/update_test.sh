#!/usr/bin/env bash
# The update check with the real socket control against a recording HTTP server on loopback:
# the query carries the settings exactly, and every shape of reply reads as it should.
set -euo pipefail
BUILD=$1
SRC=$2
source "$SRC/tests/peers/peers_lib.sh"
CHECK=$BUILD/bench/update_check
T=$(mktemp -d)
trap 'stop_peers; rm -rf "$T"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

PORT=$(free_port)
/usr/bin/python3 - "$PORT" "$T" <<'PY' &
import http.server, json, os, sys, time
port, folder = int(sys.argv[1]), sys.argv[2]

class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    def log_message(self, *args): pass
    def handle(self):
        try:
            super().handle()
        except OSError:
            pass  # the client hangs up as soon as it has its answer, or has had enough
    def do_GET(self):
        with open(os.path.join(folder, "request.json"), "w") as f:
            json.dump({"path": self.path, "headers": list(self.headers.items())}, f)
        mode = open(os.path.join(folder, "mode")).read().strip()
        items = b"BUILD{24}\r\nVERSION{0.81}\r\nINFO{A newer build.}\r\nEND\r\n"
        if mode == "silent":
            time.sleep(30); return
        if mode == "raw-cut":  # no HTTP at all, cut in the middle of an item
            self.wfile.write(b"BUILD{24}\r\nVERS"); self.close_connection = True; return
        if mode == "raw":  # every item and the end line, but no HTTP response
            self.wfile.write(items); self.close_connection = True; return
        if mode in ("404", "500", "302"):  # an error page or a redirect that holds the items
            reason = {"404": "Not Found", "500": "Internal Server Error", "302": "Found"}[mode]
            self.send_response(int(mode), reason)
            if mode == "302": self.send_header("Location", "http://127.0.0.1:1/elsewhere")
            self.send_header("Content-Length", str(len(items))); self.end_headers()
            self.wfile.write(items); return
        if mode == "trickle":  # a byte a second, never falling silent, never done
            self.send_response(200); self.end_headers()
            for _ in range(90):
                self.wfile.write(b"x"); self.wfile.flush(); time.sleep(1)
            return
        self.send_response(200)
        if mode == "chunked":
            self.send_header("Transfer-Encoding", "chunked"); self.end_headers()
            for piece in (items[:7], items[7:30], items[30:]):
                self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece)); self.wfile.flush()
                time.sleep(0.05)
            self.wfile.write(b"0\r\n\r\n"); return
        body = {
            "whole": items, "split": items,
            "noend": items.replace(b"END", b""),
            "lower": b"build{22}\r\nversion{0.80}\r\ninfo{lower case}\r\nEND\r\n",
            "info23": b"BUILD{23}\r\nVERSION{0.80}\r\nINFO{general}\r\nINFO23{for build 23}\r\nEND\r\n",
            "info": b"BUILD{23}\r\nVERSION{0.80}\r\nINFO{general}\r\nEND\r\n",
            "nonnumeric": b"BUILD{2.4}\r\nVERSION{0.80}\r\nINFO{n}\r\nEND\r\n",
            "digits30": b"BUILD{" + b"9" * 30 + b"}\r\nVERSION{0.80}\r\nINFO{n}\r\nEND\r\n",
            "infoheader": items, "big": b"x" * (1 << 20) + items,  # complete only past 64 KiB
            "kib64": b"x" * (64 * 1024 - 400) + items,
            "cut": b"BUILD{24}\r\nVERSION{0.8",
            "noitems": b"<html>Not here</html>\r\nEND\r\n",
        }[mode]
        if mode == "infoheader":
            self.send_header("Info", "INFO23{from the header}")
        self.send_header("Content-Length", str(len(body) + (100 if mode == "cut" else 0)))
        self.end_headers()
        if mode == "split":
            self.wfile.write(body[:12]); self.wfile.flush(); time.sleep(0.2)
            self.wfile.write(body[12:])
        else:
            self.wfile.write(body)
        if mode in ("cut", "noend", "noitems"): self.close_connection = True

http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler).serve_forever()
PY
PEER_PIDS+=($!)
wait_for_port "$PORT"
URL="http://127.0.0.1:$PORT/"

run() {  # mode, then the arguments of update_check; output in $T/out
  local mode=$1; shift
  echo "$mode" > "$T/mode"
  local start=$(date +%s%N)
  if "$CHECK" --url "$URL" "$@" > "$T/out" 2>&1; then RC=0; else RC=1; fi
  ELAPSED_MS=$(( ($(date +%s%N) - start) / 1000000 ))
}
expect() {  # mode, expected lines (grep -F each), -- arguments
  local mode=$1; shift
  local want=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do want+=("$1"); shift; done
  [ $# -gt 0 ] && shift
  run "$mode" "$@"
  for w in "${want[@]}"; do
    grep -qF -- "$w" "$T/out" || fail "$mode: expected '$w' in: $(cat "$T/out")"
  done
}

expect whole "latest version: 0.81" "build: 24" "note: A newer build." "verdict: UPDATE AVAILABLE"
[ "$RC" = 0 ] || fail "whole: exit $RC"
expect split "build: 24" "verdict: UPDATE AVAILABLE"
expect chunked "note: A newer build." "verdict: UPDATE AVAILABLE"
expect lower "build: 22" "note: lower case" "verdict: NO UPDATE AVAILABLE"
expect info23 "note: for build 23" "verdict: NO UPDATE AVAILABLE"
expect info "note: general" "verdict: NO UPDATE AVAILABLE"
expect nonnumeric "build: 2.4" "verdict: NO UPDATE AVAILABLE"
expect digits30 "build: 999999999999999999999999999999" "verdict: NO UPDATE AVAILABLE"
expect infoheader "note: A newer build."
expect noend "Could not check for updates: the reply was incomplete"
[ "$RC" = 1 ] || fail "noend: exit $RC"
expect big "Could not check for updates: the reply is larger than 64 KiB"
[ "$RC" = 1 ] || fail "big: exit $RC"
expect kib64 "build: 24" "verdict: UPDATE AVAILABLE"
echo "64 KiB answer: exit $RC in ${ELAPSED_MS} ms"
expect cut "Could not check for updates: the reply was incomplete"
expect raw-cut "Could not check for updates: the reply could not be read"
[ "$RC" = 1 ] || fail "raw-cut: exit $RC"
expect raw "Could not check for updates: the reply could not be read"
[ "$RC" = 1 ] || fail "raw: exit $RC"
expect 404 "box: The update server answered 404 Not Found."
[ "$RC" = 1 ] || fail "404: exit $RC"
expect 500 "box: The update server answered 500 Internal Server Error."
expect 302 "box: The update server answered 302 Found."
[ "$RC" = 1 ] || fail "302: exit $RC"
if grep -q "AVAILABLE" "$T/out"; then fail "302 gave a verdict: $(cat "$T/out")"; fi
expect silent "Could not check for updates: no answer within 15 seconds"
expect noitems "Could not check for updates: the reply could not be read"
expect trickle "Could not check for updates: no complete answer within 60 seconds"
echo "trickling answer: ended after ${ELAPSED_MS} ms"
CLOSED=$(free_port)
if "$CHECK" --url "http://127.0.0.1:$CLOSED/" > "$T/out" 2>&1; then fail "refused gave a result"; fi
grep -qF "Could not check for updates: " "$T/out" || fail "refused: $(cat "$T/out")"

# The query: every value comes back exactly, and nothing adds a parameter or a header.
for name in "Ann Lee" $'A&B=C #%+' $'Eve\r\nX-Injected: 1' "False"; do
  if [ "$name" = False ]; then expect whole "build: 24"; else expect whole "build: 24" -- --name "$name" --email "$name@example.com"; fi
  head -n 1 "$T/out" | grep -q "^GET /krupd.asp?build=23&version=0.80&name=" || fail "request: $(head -n 1 "$T/out")"
  /usr/bin/python3 - "$T/request.json" "$name" <<'PY'
import json, sys, urllib.parse
req = json.load(open(sys.argv[1]))
name = sys.argv[2]
query = urllib.parse.parse_qs(urllib.parse.urlsplit(req["path"]).query, keep_blank_values=True)
assert sorted(query) == ["build", "email", "ie4", "name", "version"], query
assert query["name"] == [name], (query["name"], name)
email = "False" if name == "False" else name + "@example.com"
assert query["email"] == [email], query["email"]
assert query["build"] == ["23"] and query["version"] == ["0.80"] and query["ie4"] == ["False"], query
assert [k for k, _ in req["headers"]] == ["Host"], req["headers"]
assert req["headers"][0][1].startswith("127.0.0.1:"), req["headers"]
PY
done
echo "update peer tests passed"
