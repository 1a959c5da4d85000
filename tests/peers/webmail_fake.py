"""A fake web-mail service on loopback for the web-mail peer test.

    webmail_fake.py PORT FIXTURES STATE USER PASSWORD

FIXTURES holds the messages (*.eml, served in name order, all unread at the start). The
service answers the login form (origin form "/cgi-bin/start" or absolute form
"http://NAME/cgi-bin/start") with its inbox page, one row per unread message, and
"/cgi-bin/getmsg?disk=1&msg=N" with that message's page; a message is read once its page
went out whole. Every raw request is appended to STATE/requests (each one preceded by a
line "=== <length>"). STATE/mode, read at every request, chooses how it answers (see MODES).
"""
import os
import socket
import socketserver
import sys
import threading
import time
import urllib.parse
import zlib

PORT, FIXTURES, STATE = sys.argv[1], sys.argv[2], sys.argv[3]
# The login as bytes, each byte one character, as the form is decoded below.
USER, PASSWORD = (os.fsencode(a).decode("latin-1") for a in sys.argv[4:6])
IMAGE = "/newmail.gif"
MODES = {
    "normal", "welcome", "nonew", "garbage", "302", "404", "500", "continue", "chunks",
    "shortlen", "close", "cut", "big", "huge16", "gzip", "stall", "stallbefore", "unsafe", "crlf",
}
lock = threading.Lock()
messages = sorted(f for f in os.listdir(FIXTURES) if f.endswith(".eml"))
unread = set(range(1, len(messages) + 1))


def mode():
    try:
        return open(os.path.join(STATE, "mode")).read().strip() or "normal"
    except FileNotFoundError:
        return "normal"


def esc(b):
    return b.replace(b"&", b"&amp;").replace(b"<", b"&lt;").replace(b">", b"&gt;").replace(b'"', b"&quot;")


def host_of(headers):
    return headers.get(b"host", b"").decode("latin-1")


def inbox_page(host, m):
    rows = []
    new = sorted(unread)
    for n in new:
        head, _ = split_message(n)
        subject = b"(no subject)"
        for line in head.split(b"\r\n"):
            if line.lower().startswith(b"subject:"):
                subject = line[8:].strip()
        if m == "crlf":
            subject = b"s%d\r\n[Msg0]\r\nSubject=forged\x00" % n
        address = b"/cgi-bin/getmsg?disk=1&msg=%d" % n
        rows.append(b'<tr><td><img src="http://' + host + IMAGE.encode() + b'"></td><td><a href="' +
                    address + b'">open</a></td><td>&nbsp;sender&nbsp;</td><td>&nbsp;' + subject +
                    b"&nbsp;</td></tr>\r\n")
    if m == "unsafe":
        bad = [b"/cgi-bin/getmsg?disk=1 x", b"/cgi-bin/getmsg?disk=1&msg=1\r\nX-Evil: 1",
               b"/cgi-bin/getmsg?disk=1%zz", b"/cgi-bin/getmsg?disk=" + b"9" * 900,
               b"/cgi-bin/getmsg?disk=1\x01", b"/cgi-bin/getmsg?disk=1\\..\\x"]
        rows = [b'<tr><td><img src="http://' + host + IMAGE.encode() + b'"></td><td><a href="' + a +
                b'">open</a></td><td>&nbsp;x&nbsp;</td><td>&nbsp;unsafe&nbsp;</td></tr>\r\n' for a in bad] + rows
    count = b"%d" % len(rows) if rows else b"no"
    if m == "garbage":
        count = b"lots of"
    if m == "nonew":
        count, rows = b"no", []
    return (b"<html><head><title>Hotmail - Inbox</title></head><body><b>You have %d messages, %s new"
            b"</b><table>\r\n" % (len(messages), count) + b"".join(rows) + b"</table></body></html>\r\n")


def split_message(n):
    data = open(os.path.join(FIXTURES, messages[n - 1]), "rb").read()
    p = data.find(b"\r\n\r\n")
    return data[:p], data[p + 4:]


def message_page(n, m):
    head, body = split_message(n)
    lines = []
    for line in head.split(b"\r\n"):
        e = esc(line)
        if line.lower().startswith(b"from:"):
            e += b'<a href="/cgi-bin/addaddr">  Save Address</a>(addressbook)'
        lines.append(e)
    text = body
    if m == "huge16":
        text = body + b"y" * (16 * 1024 * 1024 - len(body) - 4096)
    elif m == "big":
        text = body + b"y" * (20 * 1024 * 1024)
    return (b"<html><head><title>Hotmail - message</title></head><body><table><tr><td><pre>" +
            b"\r\n".join(lines) + b"\n</pre><hr><hr></td></tr><tr><td><p><tt>" + esc(text) +
            b"</tt><p></td></tr><tr><td>Hotmail</td></tr></table></body></html>\r\n")


def welcome_page():
    return b"<html><head><TITLE>Hotmail - Welcome</TITLE></head><body>Sign in</body></html>\r\n"


class Handler(socketserver.BaseRequestHandler):
    def read_request(self, f):
        head = b""
        while not head.endswith(b"\r\n\r\n"):
            line = f.readline(65536)
            if not line:
                return None
            head += line
        headers = {}
        for line in head.split(b"\r\n")[1:]:
            if b":" in line:
                k, v = line.split(b":", 1)
                headers[k.strip().lower()] = v.strip()
        body = f.read(int(headers.get(b"content-length", b"0")))
        raw = head + body
        with lock, open(os.path.join(STATE, "requests"), "ab") as log:
            log.write(b"=== %d\n" % len(raw) + raw + b"\n")
        return head.split(b"\r\n")[0], headers, body

    def send(self, status, body, m, page=None):
        s = self.request
        if m == "continue":
            s.sendall(b"HTTP/1.1 100 Continue\r\n\r\n")
            time.sleep(0.05)
            s.sendall(b"HTTP/1.1 102 Processing\r\nX-Note: wait\r\n\r\n")
        head = b"HTTP/1.1 " + status + b"\r\nServer: fake\r\nContent-Type: text/html\r\n"
        if m == "chunks":
            s.sendall(head + b"Transfer-Encoding: chunked\r\n\r\n")
            i, k = 0, 1
            while i < len(body):
                piece = body[i:i + k]
                s.sendall(b"%X;name=v\r\n%s\r\n" % (len(piece), piece))
                i += len(piece)
                k = k * 3 % 4093 + 1
            s.sendall(b"0\r\nX-Trailer: done\r\n\r\n")
            return True
        if m == "gzip" and page:
            z = zlib.compressobj(wbits=31)
            data = z.compress(body) + z.flush()
            s.sendall(head + b"Content-Encoding: gzip\r\nContent-Length: %d\r\n\r\n" % len(data) + data)
            return False
        if m == "close":
            s.sendall(head + b"Connection: close\r\n\r\n" + body)
            s.shutdown(socket.SHUT_WR)
            return True
        if m == "shortlen" and page:
            s.sendall(head + b"Content-Length: %d\r\n\r\n" % (len(body) // 2) + body)
            return False
        if m in ("cut", "stall") and page:
            s.sendall(head + b"Content-Length: %d\r\n\r\n" % len(body) + body[: len(body) // 2])
            if m == "stall":
                open(os.path.join(STATE, "stalled"), "w").close()
                time.sleep(60)
            s.shutdown(socket.SHUT_WR)
            return False
        if m == "huge16":  # out in pieces, as a real server would
            s.sendall(head + b"Content-Length: %d\r\n\r\n" % len(body))
            for i in range(0, len(body), 65536):
                s.sendall(body[i:i + 65536])
            return True
        s.sendall(head + b"Content-Length: %d\r\n\r\n" % len(body) + body)
        return True

    def handle(self):
        f = self.request.makefile("rb")
        try:
            while True:
                req = self.read_request(f)
                if req is None:
                    return
                line, headers, body = req
                m = mode()
                parts = line.split(b" ")
                target = parts[1] if len(parts) == 3 else b""
                if target.startswith(b"http://"):
                    target = b"/" + target[7:].split(b"/", 1)[1]
                host = host_of(headers).encode()
                if parts[0] == b"POST" and target == b"/cgi-bin/start":
                    form = urllib.parse.parse_qs(body.decode("latin-1"), keep_blank_values=True, encoding="latin-1")
                    ok = form.get("login") == [USER] and form.get("passwd") == [PASSWORD]
                    if m == "302":
                        self.send(b"302 Found", b"", "normal")
                    elif m == "404":
                        self.send(b"404 Not Found", b"<html>gone</html>", "normal")
                    elif m == "welcome" or not ok:
                        self.send(b"200 OK", welcome_page(), m)
                    else:
                        self.send(b"200 OK", inbox_page(host.split(b":")[0], m), m)
                elif parts[0] == b"GET" and target.startswith(b"/cgi-bin/getmsg?disk=1&msg="):
                    n = int(target.rsplit(b"=", 1)[1])
                    if m == "stallbefore" and n >= 2:  # the first page went out, the next never does
                        open(os.path.join(STATE, "stalled"), "w").close()
                        time.sleep(60)
                        return
                    if m == "500":
                        self.send(b"500 Internal Server Error", b"<html>oops</html>", "normal")
                    elif self.send(b"200 OK", message_page(n, m), m, page=True):
                        with lock:
                            unread.discard(n)
                else:
                    self.send(b"404 Not Found", b"<html>no such page</html>", "normal")
                if m == "close":
                    return
        except (BrokenPipeError, ConnectionResetError):
            pass


class Server(socketserver.ThreadingTCPServer):
    allow_reuse_address = True
    daemon_threads = True


Server(("127.0.0.1", int(PORT)), Handler).serve_forever()
