#!/usr/bin/env python3
"""An independent reader of message files. Arguments: pairs of a message file and a file of
the text our viewer shows for it (UTF-8). For each pair one line: "ok" when every word of
the body that Python's email package picks (get_body, plain before HTML; HTML read as text)
stands in the shown text, else "missing:" and the words that do not; "none" when Python
finds no body."""
import email, email.policy, html.parser, re, sys


class Text(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.parts, self.hidden = [], 0

    def handle_starttag(self, tag, attrs):
        if tag in ("script", "style", "title"):
            self.hidden += 1

    def handle_endtag(self, tag):
        if tag in ("script", "style", "title") and self.hidden:
            self.hidden -= 1

    def handle_data(self, data):
        if not self.hidden:
            self.parts.append(data)


def words(text):
    return re.findall(r"\w+", text.lower())


args = sys.argv[1:]
for path, shown_path in zip(args[0::2], args[1::2]):
    with open(shown_path, "rb") as f:
        shown = set(words(f.read().decode("utf-8")))
    with open(path, "rb") as f:
        msg = email.message_from_binary_file(f, policy=email.policy.default)
    body = msg.get_body(("plain", "html"))
    if body is None:
        print("none")
        continue
    try:
        text = body.get_content()
    except (LookupError, UnicodeError):
        text = body.get_payload(decode=True).decode("utf-8", "replace")
    if body.get_content_subtype() == "html":
        parser = Text()
        parser.feed(text)
        text = " ".join(parser.parts)
    missing = [w for w in words(text) if w not in shown]
    print("missing: " + " ".join(missing) if missing else "ok")
