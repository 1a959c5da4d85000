"""Reads a mailbox as the program stores it (krmbx<N>.dat and krtoc<N>.ini), for the
peer tests: one bytes record (header, CR LF CR LF, body) per message, in index order."""
import os
import re


def read_index(path):
    sections, current = {}, None
    if not os.path.exists(path):
        return sections
    with open(path, "rb") as f:
        for raw in f.read().split(b"\n"):
            line = raw.rstrip(b"\r")
            m = re.fullmatch(rb"\[(.*)\]", line.strip())
            if m:
                current = sections.setdefault(m.group(1).decode("latin-1").lower(), {})
            elif current is not None and b"=" in line:
                k, v = line.split(b"=", 1)
                current[k.strip().decode("latin-1").lower()] = v.strip()
    return sections


def read_mailbox(folder, n):
    index = read_index(os.path.join(folder, "krtoc%d.ini" % n))
    length = int(index.get("main", {}).get("length", b"0").strip() or 0)
    path = os.path.join(folder, "krmbx%d.dat" % n)
    data = open(path, "rb").read() if os.path.exists(path) else b""
    out = []
    for m in range(length):
        s = index["msg%d" % m]
        p = data.index(b"\x05" + s["msgid"] + b"\x06")
        out.append((data[p + 18 : p + 18 + int(s["msglen"])], s))
    return out
