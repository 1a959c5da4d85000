#!/usr/bin/env python3
"""A POP3 server on loopback that sends more than any reply may hold, to see what the
client's memory does.
  hostile_pop3.py MODE PORT_FILE [MEGABYTES]
MODE greeting: a greeting of MEGABYTES (600) with no line end.
MODE retr: one message whose RETR announces 1000 octets and whose data never ends.
MODE retr-nosize: the same with a status line that announces no size.
MODE retr-huge: the same with a status line that announces 10^15 octets.
MODE more: two messages; the first announces 1000 octets and sends MEGABYTES (300) before
its end, the second is well-formed; DELE and QUIT are answered (the client is to pass the
first over and fetch the second).
MODE big: one well-formed message of MEGABYTES (100), its size announced exactly; the
server then answers DELE and QUIT as any server would (not hostile: a memory benchmark).
The server writes its port to PORT_FILE, serves one connection, sends at most MEGABYTES
and closes; it stops as soon as the client closes."""
import socket
import sys

mode, port_file = sys.argv[1], sys.argv[2]
limit = int(sys.argv[3] if len(sys.argv) > 3 else {"big": 100, "more": 300}.get(mode, 600)) * 1024 * 1024

srv = socket.socket()
srv.bind(("127.0.0.1", 0))
srv.listen(1)
with open(port_file, "w") as f:
    f.write(str(srv.getsockname()[1]))
conn, _ = srv.accept()


def flood(piece):
    sent = 0
    while sent < limit:
        conn.sendall(piece)
        sent += len(piece)


def lines():
    buf = b""
    while True:
        data = conn.recv(4096)
        if not data:
            return
        buf += data
        while b"\r\n" in buf:
            line, buf = buf.split(b"\r\n", 1)
            yield line.decode("latin-1")


try:
    if mode == "greeting":
        flood(b"x" * (1 << 20))
    else:
        conn.sendall(b"+OK ready\r\n")
        for c in lines():
            if c.startswith(("USER", "PASS")):
                conn.sendall(b"+OK\r\n")
            elif c == "STAT":
                conn.sendall(b"+OK 2 2000\r\n" if mode == "more" else b"+OK 1 1000\r\n")
            elif c == "UIDL":
                count = 2 if mode == "more" else 1
                conn.sendall(b"+OK\r\n" + b"".join(b"%d u%d\r\n" % (n, n) for n in range(1, count + 1)) + b".\r\n")
            elif c.startswith("UIDL"):
                n = c[5:].strip().encode()
                conn.sendall(b"+OK " + n + b" u" + n + b"\r\n")
            elif c == "RETR 1" and mode == "more":
                conn.sendall(b"+OK 1000 octets\r\nSubject: liar\r\n\r\n")
                flood((b"y" * 78 + b"\r\n") * 10000)
                conn.sendall(b".\r\n")
            elif c == "RETR 2" and mode == "more":
                conn.sendall(b"+OK 21 octets\r\nSubject: two\r\n\r\nok\r\n.\r\n")
            elif c.startswith(("DELE", "QUIT")) and mode == "more":
                conn.sendall(b"+OK\r\n")
                if c == "QUIT":
                    break
            elif c.startswith("RETR") and mode == "big":
                line = b"y" * 78 + b"\r\n"
                head = b"Subject: big\r\n\r\n"
                count = (limit - len(head)) // len(line)
                conn.sendall(b"+OK %d octets\r\n" % (len(head) + count * len(line)) + head)
                block = line * 10000
                for _ in range(count // 10000):
                    conn.sendall(block)
                conn.sendall(line * (count % 10000) + b".\r\n")
            elif c.startswith(("DELE", "QUIT")) and mode == "big":
                conn.sendall(b"+OK\r\n")
                if c == "QUIT":
                    break
            elif c.startswith("RETR"):
                status = {"retr": b"+OK 1000 octets\r\n", "retr-huge": b"+OK 1000000000000000 octets\r\n"}
                conn.sendall(status.get(mode, b"+OK here it comes\r\n"))
                flood((b"y" * 78 + b"\r\n") * 10000)
                break
            else:
                conn.sendall(b"-ERR no\r\n")
except (BrokenPipeError, ConnectionResetError):
    pass
conn.close()
