#!/usr/bin/env python3
"""Writes big plain-text messages for view_bench: big_messages.py DIR [MB ...]

For each size (10, 100 and 300 MB unless given) DIR/plain-<MB>.eml is a text/plain message
of ordinary 72-character lines; DIR/base64-50.eml and DIR/qp-50.eml carry a 50 MB text part
in base64 and quoted-printable, and DIR/rtf-20.eml is a 20 MB application/rtf body whose
paragraphs carry bold, italic and coloured words; DIR/subject-folded.eml has a Subject
folded over 100,000 lines and a short body. Every line is numbered, so that a shown
text can be checked whole."""
import base64
import os
import sys


def line(n):
    """Text line number n: 72 characters, no line break."""
    return ("%09d " % n + "the quick brown fox jumps over the lazy dog " * 2)[:72]


def lines(total):
    """About `total` bytes of numbered text lines, CR LF ended."""
    out, size, n = [], 0, 0
    while size < total:
        out.append(line(n) + "\r\n")
        size += len(out[-1])
        n += 1
    return "".join(out)


def rtf(total):
    """An RTF document of about `total` bytes: the numbered lines as paragraphs, a few words
    of each formatted."""
    out = [r"{\rtf1\ansi\deff0{\fonttbl{\f0 Arial;}{\f1 Courier New;}}"
           r"{\colortbl;\red255\green0\blue0;}\f0\fs20 "]
    size, n = len(out[0]), 0
    while size < total:
        words = line(n).split(" ")
        para = (words[0] + r" {\b " + words[1] + r"} {\i " + words[2] + r"} {\cf1 " +
                words[3] + r"} {\f1 " + words[4] + "} " + " ".join(words[5:]) + "\\par\r\n")
        out.append(para)
        size += len(para)
        n += 1
    out.append("}\r\n")
    return "".join(out)


def header(ctype, encoding=None):
    h = ("From: Big Sender <big@example.com>\r\nTo: me@example.com\r\n"
         "Subject: big\r\nDate: Thu, 17 Dec 2026 10:00:00 +0000\r\n"
         "MIME-Version: 1.0\r\nContent-Type: %s\r\n" % ctype)
    if encoding:
        h += "Content-Transfer-Encoding: %s\r\n" % encoding
    return h + "\r\n"


def main():
    folder = sys.argv[1]
    sizes = [int(a) for a in sys.argv[2:]] or [10, 100, 300]
    os.makedirs(folder, exist_ok=True)
    mb = 1 << 20
    for s in sizes:
        with open(os.path.join(folder, "plain-%d.eml" % s), "w", newline="") as f:
            f.write(header("text/plain; charset=us-ascii"))
            f.write(lines(s * mb))
    text = lines(50 * mb // 4 * 3).encode()
    b64 = base64.encodebytes(text).decode().replace("\n", "\r\n")
    with open(os.path.join(folder, "base64-50.eml"), "w", newline="") as f:
        f.write(header("text/plain; charset=utf-8", "base64"))
        f.write(b64)
    qp = "".join("=3D" + l[:-2].replace("=", "=3D") + "=\r\n" + " \r\n" for l in
                 lines(50 * mb * 74 // 81).splitlines(True))
    with open(os.path.join(folder, "qp-50.eml"), "w", newline="") as f:
        f.write(header("text/plain; charset=utf-8", "quoted-printable"))
        f.write(qp)
    with open(os.path.join(folder, "subject-folded.eml"), "w", newline="") as f:
        folded = "\r\n ".join(line(n) for n in range(100000))
        f.write(header("text/plain; charset=us-ascii")
                .replace("Subject: big", "Subject: " + folded))
        f.write(lines(1000))
    with open(os.path.join(folder, "rtf-20.eml"), "w", newline="") as f:
        f.write(header("application/rtf"))
        f.write(rtf(20 * mb))


if __name__ == "__main__":
    main()
