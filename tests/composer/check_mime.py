#!/usr/bin/env python3
"""Reads a composed message the way today's mail programs do and checks it.

check_mime.py MESSAGE [--to ADDR]... [--to-count N] [--subject TEXT] [--text FILE]
              [--text-contains TEXT] [--text-line TEXT]... [--words TEXT] [--rtf-contains TEXT]
              [--attach NAME=PATH]... [--ordered] [--mixed] [--quote DEPTH=TEXT]...

MESSAGE holds the bytes of DATA before dot-stuffing. Checks: every line ends CR LF and has at
most 998 bytes; Python's email package finds no defect under policy.default and compat32;
the Subject and the To addresses read back; the text/plain part (decoded by its charset and
transfer encoding, a format=flowed part's lines rejoined as RFC 3676 reads them) equals FILE
or contains TEXT; each --text-line stands whole within one line of that text, each --quote
is one line of it at quote depth DEPTH (a paragraph quoted on every line it was sent in); each word of
--words stands unbroken among the words of the decoded lines as sent (before rejoining); the
application/rtf part is RTF holding TEXT; each attachment is found by its get_filename() and
its decoded bytes have the file's SHA-256, in the order given with --ordered; with files (or
--mixed) the message is multipart/mixed; To holds N addresses with --to-count. Exits 1 with
the reasons otherwise.
"""
import argparse
import hashlib
import sys
from email import policy
from email.parser import BytesParser
from email.utils import getaddresses


def normalise(text):
    return text.replace("\r\n", "\n").rstrip("\n")


def unflow(text, delsp):
    """RFC 3676: stuffing removed, a line ending in a blank joined with the next of its depth."""
    out, joining, depth_before = [], False, 0
    for line in text.replace("\r\n", "\n").split("\n"):
        depth = len(line) - len(line.lstrip(">"))
        content = line[depth:]
        if content.startswith(" "):
            content = content[1:]
        soft = content.endswith(" ") and content != "-- "
        if soft and delsp:
            content = content[:-1]
        if joining and depth == depth_before:
            out[-1] += content
        else:
            out.append(">" * depth + content)
        joining, depth_before = soft, depth
    return "\n".join(out)


def check_lines(raw, faults):
    lines = raw.split(b"\r\n")
    for number, line in enumerate(lines, 1):
        if b"\n" in line or b"\r" in line:
            faults.append(f"line {number}: a line end that is not CR LF")
        if len(line) > 998:
            faults.append(f"line {number}: {len(line)} bytes")


def all_defects(message):
    found = list(message.defects)
    for part in message.walk():
        if part is not message:
            found.extend(part.defects)
    return found


def leaf_parts(message):
    return [p for p in message.walk() if not p.is_multipart()]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("message")
    ap.add_argument("--to", action="append", default=[])
    ap.add_argument("--to-count", type=int)
    ap.add_argument("--text-line", action="append", default=[])
    ap.add_argument("--words")
    ap.add_argument("--ordered", action="store_true")
    ap.add_argument("--subject")
    ap.add_argument("--text")
    ap.add_argument("--text-contains", action="append", default=[])
    ap.add_argument("--rtf-contains", action="append", default=[])
    ap.add_argument("--attach", action="append", default=[])
    ap.add_argument("--mixed", action="store_true")
    ap.add_argument("--quote", action="append", default=[])
    args = ap.parse_args()

    raw = open(args.message, "rb").read()
    faults = []
    check_lines(raw, faults)

    for name, pol in (("policy.default", policy.default), ("compat32", policy.compat32)):
        parsed = BytesParser(policy=pol).parsebytes(raw)
        defects = all_defects(parsed)
        if defects:
            faults.append(f"{name}: defects {[type(d).__name__ for d in defects]}")
    msg = BytesParser(policy=policy.default).parsebytes(raw)

    if args.subject is not None and str(msg["subject"] or "") != args.subject:
        faults.append(f"Subject reads {str(msg['subject'])!r}, not {args.subject!r}")
    if args.to or args.to_count is not None:
        got = [addr for _, addr in getaddresses([str(v) for v in msg.get_all("to", [])])]
        for want in args.to:
            if want not in got:
                faults.append(f"To holds {got}, not {want!r}")
        if args.to_count is not None and len(got) != args.to_count:
            faults.append(f"To holds {len(got)} addresses {got}, not {args.to_count}")

    parts = leaf_parts(msg)
    plain = [p for p in parts if p.get_content_type() == "text/plain"]
    if args.text is not None or args.text_contains or args.text_line or args.words or args.quote:
        if len(plain) != 1:
            faults.append(f"{len(plain)} text/plain parts")
        else:
            sent = plain[0].get_content()
            text = sent
            if plain[0].get_param("format", "").lower() == "flowed":
                text = unflow(sent, plain[0].get_param("delsp", "").lower() == "yes")
            lines = text.split("\n")
            for piece in args.text_line:
                if not any(piece in line for line in lines):
                    faults.append(f"no line of the text holds {piece[:80]!r} whole")
            for spec in args.quote:
                depth, _, piece = spec.partition("=")
                if ">" * int(depth) + piece not in lines or piece.startswith(">"):
                    faults.append(f"no line of the text is {piece[:80]!r} at depth {depth}")
            if args.words:
                words = set(sent.split())
                cut = [w for w in args.words.split() if w not in words]
                if cut:
                    faults.append(f"words not sent whole: {cut[:5]}")
            if args.text is not None:
                want = open(args.text, "rb").read().decode("utf-8")
                if normalise(text) != normalise(want):
                    faults.append(f"text reads {text[:200]!r}, not {want[:200]!r}")
            for piece in args.text_contains:
                if piece not in text:
                    faults.append(f"text {text[:200]!r} lacks {piece!r}")
    if args.rtf_contains:
        rtf = [p for p in parts if p.get_content_type() == "application/rtf"]
        if len(rtf) != 1:
            faults.append(f"{len(rtf)} application/rtf parts")
        else:
            data = rtf[0].get_payload(decode=True)
            if not data.startswith(b"{\\rtf"):
                faults.append(f"the RTF part begins {data[:20]!r}")
            for piece in args.rtf_contains:
                if piece.encode("utf-8") not in data and piece.encode("cp1252", "replace") not in data:
                    faults.append(f"the RTF part lacks {piece!r}")

    if args.attach or args.mixed:
        if msg.get_content_type() != "multipart/mixed":
            faults.append(f"the message is {msg.get_content_type()}, not multipart/mixed")
    files = {}
    for p in parts:
        name = p.get_filename()
        if name is not None and p.get_content_type() != "application/rtf":
            files.setdefault(name, []).append(p)
    if args.ordered:
        names = [p.get_filename() for p in parts
                 if p.get_filename() is not None and p.get_content_type() != "application/rtf"]
        wanted = [spec.partition("=")[0] for spec in args.attach]
        if names != wanted:
            faults.append(f"attachments in the order {names}, not {wanted}")
    for spec in args.attach:
        name, _, path = spec.partition("=")
        want = hashlib.sha256(open(path, "rb").read()).hexdigest()
        found = files.get(name, [])
        if not found:
            faults.append(f"no attachment named {name!r} (names: {sorted(files)})")
            continue
        got = hashlib.sha256(found.pop(0).get_payload(decode=True) or b"").hexdigest()
        if got != want:
            faults.append(f"{name!r}: SHA-256 {got}, not {want}")

    for f in faults:
        print("check_mime:", f, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
