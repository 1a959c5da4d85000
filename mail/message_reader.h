// The one reader of a stored message's content: its part tree, each part's shown text in
// UTF-8, the part the viewer shows and the bytes of the files it carries. Every window and
// rule that looks at what a message says (the viewer and its part list, Reply, the filters,
// Find) reads it here, so that all of them see the same text; header fields are read by the
// header rule (DecodedField, mail/header.h).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mail/base64.h"
#include "mail/message_record.h"
#include "mail/mime.h"

namespace kesrow {

// One leaf of the part tree, in the order of the viewer's part list.
// What a viewer shows for a file that a message carries in base64.
inline constexpr const char* kBase64BodyText = "Base64 MIME File Attachment";

struct MessageLeaf {
  size_t begin = 0, end = 0;  // the part text in the body, as its part file holds it
  size_t contentBegin = 0;    // its content: body[contentBegin, end)
  std::string header;         // the part's header lines; the message's own for a single part
  std::string entry;          // its part list entry
  std::string mediaType;      // "type/subtype" in lower case; text/plain when it names none
  std::string charset;        // its charset parameter; "" when none
  std::string transferEncoding;  // in lower case: "base64", "quoted-printable", "" ...
  std::string disposition;    // in lower case: "attachment", "inline" or ""
  std::optional<std::string> name;  // its attachment name (AttachmentName)
  size_t container = 0;       // the multipart that holds it (MimeTree::containers)
  // A multipart part that could not be cut (its boundary never occurs in it, or it lies
  // below the deepest level walked): read as plain text.
  bool uncut = false;

  bool IsBase64() const { return transferEncoding == "base64"; }
  bool IsHtml() const { return mediaType == "text/html"; }
  bool IsRtf() const { return mediaType == "application/rtf" || mediaType == "text/rtf"; }
  // text/* or RTF: a part that has words to show.
  bool IsText() const;
  bool IsMessage() const { return mediaType == "message/rfc822"; }
  // Content-Disposition: attachment, or a file name: a file the message carries.
  bool IsAttachment() const { return disposition == "attachment" || name.has_value(); }
};

class ReadMessage {
 public:
  // UTF-8: exactly the text the viewer shows for the body (HTML laid out, RTF as its text),
  // then AttachedText(): what Find searches and Reply, Forward and Resend take. The shown
  // part: this program's own RTF part ("EMail.rtf" right after the first plain part of the
  // top level, also beside attachments); in an alternative its RTF, else HTML, else plain,
  // else another text type; elsewhere the first inline text; a file the message carries
  // only when it has no text of its own. Text parts show as text whatever their transfer
  // encoding, in their charset (ISO-8859-1 labels read as windows-1252, 8-bit bytes under
  // an ASCII label as unlabelled).
  std::string ShownText() const;
  // UTF-8: the messages attached inline (message/rfc822 not marked as an attachment, other
  // than the shown part, not an alternative's), each its header lines and its own text, in
  // the order of the part tree, each after an empty line: they show below the body. "" for
  // none.
  std::string AttachedText() const;
  // UTF-8: every text part's decoded text (HTML laid out as text), each ending its line,
  // attached messages' header lines and text included, and the shown part whatever its
  // type: what body filters look at. It holds every word of ShownText.
  std::string AllText() const;

  // The leaves of the part list: at most kMaxListedParts; a message that is no usable
  // multipart body has one, the message itself.
  const std::vector<MessageLeaf>& Leaves() const { return leaves_; }
  // Every part of the message, listed or not; the parts past the list are read as well.
  size_t PartCount() const { return std::max(leaves_.size(), parts_.size()); }
  // Part i (< PartCount()), listed or not.
  MessageLeaf LeafAt(size_t i) const;
  // Whether the body was cut into parts (the viewer then lists them).
  bool IsMultipart() const { return multipart_; }
  // The part the viewer shows first (it may lie past the listed ones); -1 for an empty body.
  int ShownLeaf() const { return shown_; }
  // The text of part i: header and content, as its part file holds it.
  std::string PartText(size_t i) const;
  // The content of part i as it stands in the body.
  std::string_view Content(size_t i) const;
  // The content of part i with its transfer encoding undone.
  std::string DecodedContent(size_t i) const;
  // The text that part i shows as: UTF-8 for a text part (HTML laid out, RTF as its text),
  // an attached message's header lines and text; nullopt for a part that is no text.
  std::optional<std::string> LeafText(size_t i) const;

  // The message as read: the record's header and body (a stored header that holds the
  // body's first lines gives them to the body).
  const std::string& Header() const { return msg_->Header; }
  const std::string& Body() const { return msg_->Body; }

 private:
  friend ReadMessage ReadMessageOf(const MsgRecord& msg);
  friend std::optional<std::string> LeafContentText(const MessageLeaf&, std::string_view, int);
  // The caller's record, which outlives the result; `depth` attached messages stand around
  // it.
  static ReadMessage Read(const MsgRecord& msg, int depth);
  std::optional<std::string> LeafTextAt(size_t i, bool forAll) const;
  // The inline attached messages that show below the body.
  std::vector<size_t> AttachedMessages() const;
  // The record with its body's first lines moved out of the header, when it had them.
  std::shared_ptr<const MsgRecord> owned_;
  const MsgRecord* msg_ = nullptr;
  std::vector<MessageLeaf> leaves_;
  // Where every part of a multipart body stands: those past the list are read from the
  // body as they are needed.
  std::vector<MimePart> parts_;
  std::vector<MimeContainer> containers_;
  bool multipart_ = false;
  int shown_ = -1;
  int depth_ = 0;  // attached messages nested around this one
};

// Reads the message where it stands: the record outlives the result, a big message is not
// copied. Parses once; never throws on malformed mail (only std::bad_alloc); linear in size.
ReadMessage ReadMessageOf(const MsgRecord& msg);
ReadMessage ReadMessageOf(const MsgRecord&& msg) = delete;  // it would not outlive the result

// A part of a multipart body as the reader reads it from the part's text (the body's bytes
// from the part's first header line to its end): offsets are into that text.
MessageLeaf LeafOfPartText(std::string_view partText);
// The content with its transfer encoding undone: the bytes of a file the part carries.
// `percent` follows a long base64 decoding.
std::string DecodedLeafContent(const MessageLeaf& leaf, std::string_view content,
                               const PercentDone& percent = {});
// How many bytes DecodedLeafContent gives, without decoding base64.
uint64_t DecodedLeafSize(const MessageLeaf& leaf, std::string_view content);
// The text a text part shows, as UTF-8: decoded, read in its charset (HTML laid out, RTF as
// its text); an attached message's header lines and its own shown text (`depth` messages
// around it); nullopt when the part is no text.
std::optional<std::string> LeafContentText(const MessageLeaf& leaf, std::string_view content,
                                           int depth = 0);
// The text any part shows as, UTF-8: LeafContentText, else (a part that is no text) its
// content decoded, in its charset. The viewer, Find and the filters all take it.
std::string LeafShownText(const MessageLeaf& leaf, std::string_view content, int depth = 0);
// Whether the viewer shows the part as a file (kBase64BodyText and Extract): base64 that
// is no text, or in a multipart message a file it carries.
bool ShowsAsFile(const MessageLeaf& leaf, bool multipart);
// What the part list shows for such a file: its name and its list entry, in UTF-8.
std::string FileDescription(const MessageLeaf& leaf, std::string_view entry);

// The media type of a Content-Type value in lower case ("text/plain"), parameters and
// blanks dropped; "" when the value is empty.
std::string MediaTypeOf(std::string_view contentType);

}  // namespace kesrow
