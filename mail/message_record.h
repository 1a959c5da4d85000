// One message in memory, and the header parser that fills it.
#pragma once

#include <string>
#include <string_view>

namespace kesrow {

struct MsgRecord {
  std::string To;
  std::string From;
  std::string ReplyTo;
  std::string Subject;
  std::string Body;          // the text after the header's empty line, as received
  std::string Date;          // as text, never parsed
  std::string UIDL;
  std::string MessageID;
  std::string ServerNumber;  // decimal, in memory only between download and storing
  // The size the server's listing gave the message UIDL names, decimal ("" for none): kept
  // beside UIDL, since an id alone does not prove a message stored once servers reuse it.
  std::string ServerSize;
  std::string Header;        // the normalised header block: CR LF lines, none at either end
  std::string ContentType;   // the first Content-Type field, as MIME reads it
  bool operator==(const MsgRecord&) const = default;
};

// The header block of a message (CR LF or bare LF lines) into a record: Header and the
// fields named by its lines; Body, UIDL and ServerNumber stay empty. Folded lines are
// unfolded as mail does it: the line break goes and the white space that began the next
// line stays; every TAB becomes a blank. The fields are read as mail/header.h reads every
// field: the last line of a name wins, the first for ContentType. Never fails; any length.
MsgRecord ParseHeaders(std::string_view headerText);

// Where a whole message's header block ends and its body begins, as Python's email package
// reads a message: at the first line that is no header line (IsHeaderLine). An empty line
// there (LF, with or without a CR before it) goes; a line of text is the body's first, so a
// sender that left out the empty line loses no text. When every line is a header line the
// message is all header: both are npos.
struct HeaderEnd {
  size_t header;  // the header block's length, its last line break left out
  size_t body;    // where the body begins
};
HeaderEnd FindHeaderEnd(std::string_view message);

// A whole message's text as a record: its header block parsed, the body where
// FindHeaderEnd puts it (none when it is all header).
MsgRecord ParseMessage(std::string_view message);

}  // namespace kesrow
