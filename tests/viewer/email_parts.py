#!/usr/bin/env python3
"""An independent reader of message files: for each FILE writes the decoded bytes of every
base64 leaf part as OUT/<name of FILE>/<n>.bin, n counting the leaf parts from 1."""
import email, email.policy, os, sys

out_root = sys.argv[1]
for path in sys.argv[2:]:
    with open(path, "rb") as f:
        msg = email.message_from_binary_file(f, policy=email.policy.compat32)
    out = os.path.join(out_root, os.path.basename(path))
    os.makedirs(out, exist_ok=True)
    n = 0
    for part in msg.walk():
        if part.is_multipart():
            continue
        n += 1
        if (part.get("Content-Transfer-Encoding") or "").strip().lower() == "base64":
            with open(os.path.join(out, "%d.bin" % n), "wb") as f:
                f.write(part.get_payload(decode=True))
