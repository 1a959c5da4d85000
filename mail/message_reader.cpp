#include "mail/message_reader.h"

#include <algorithm>
#include <utility>

#include "mail/base64.h"
#include "mail/charset.h"
#include "mail/flowed_text.h"
#include "mail/header.h"
#include "mail/html_text.h"
#include "mail/quoted_printable.h"
#include "platform/core/ascii.h"
#include "platform/core/rich_doc.h"
#include "platform/core/rtf_reader.h"
#include "platform/core/text_helpers.h"
#include "platform/core/value_text.h"

namespace kesrow {
namespace {

// Attached messages read inside one another; deeper ones show as the text they are.
constexpr int kMaxMessageDepth = 8;

std::string LowerToken(std::string_view value) {
  return LowerCase(TrimBlanks(value.substr(0, value.find(';'))));
}

// Header and content of a part text: a part that begins with its blank line has no header
// lines; one without any blank line is all content. The header lines end at the first line
// that is none (a sender that left out the blank line): the text from there on is content,
// as readers of mail take it, not lost among the fields.
PartText SplitLeafText(std::string_view partText) {
  if (partText.substr(0, 2) == "\r\n") return PartText{{}, partText.substr(2), true};
  PartText split = SplitPartText(partText);
  for (size_t at = 0; split.hasBlankLine && at < split.header.size();) {
    size_t end = std::min(split.header.find("\r\n", at), split.header.size());
    if (!IsHeaderLine(split.header.substr(at, end - at))) {
      if (at == 0) return PartText{{}, partText, false};
      return PartText{split.header.substr(0, at - 2), partText.substr(at), true};
    }
    at = end + 2;
  }
  return split;
}

MessageLeaf LeafOf(std::string_view header, size_t contentBegin, size_t end,
                   std::string_view defaultType) {
  MessageLeaf leaf;
  leaf.contentBegin = contentBegin;
  leaf.end = end;
  leaf.header = std::string(header);
  std::optional<std::string> type = FirstHeaderField(header, "Content-Type");
  leaf.mediaType = type ? MediaTypeOf(*type) : std::string();
  if (leaf.mediaType.empty() || leaf.mediaType.find('/') == std::string::npos)
    leaf.mediaType = std::string(defaultType);
  leaf.charset = TrimBlanks(FieldParameter(header, "Content-Type", "charset").value_or(""));
  leaf.transferEncoding =
      LowerToken(FirstHeaderField(header, "Content-Transfer-Encoding").value_or(""));
  leaf.disposition = LowerToken(FirstHeaderField(header, "Content-Disposition").value_or(""));
  leaf.name = AttachmentName(header);
  // A multipart part that reaches a leaf was not cut: its text is read as it stands.
  if (leaf.mediaType.compare(0, 10, "multipart/") == 0) {
    leaf.mediaType = "text/plain";
    leaf.uncut = true;
  }
  return leaf;
}

// The leaf of part p of a walked body.
MessageLeaf LeafOfPart(std::string_view body, const MimePart& p,
                       const std::vector<MimeContainer>& containers) {
  const MimeContainer& level = containers[p.container];
  std::string_view defaultType =
      MediaTypeOf(level.contentType) == "multipart/digest" ? "message/rfc822" : "text/plain";
  std::string_view text = body.substr(p.begin, p.end - p.begin);
  PartText split = SplitLeafText(text);
  size_t contentBegin =
      split.content.empty() ? p.end
                            : p.begin + static_cast<size_t>(split.content.data() - text.data());
  MessageLeaf leaf = LeafOf(split.header, contentBegin, p.end, defaultType);
  leaf.begin = p.begin;
  leaf.entry = p.entry;
  leaf.container = p.container;
  return leaf;
}

// An attached message's header lines as a reader of mail sees them: each field by the
// header rule, shown as every window shows one.
std::string MessageHeaderLines(const ReadMessage& inner) {
  std::string text;
  for (std::string_view name : {"From", "To", "Cc", "Subject", "Date"}) {
    std::string value = DecodedField(HeaderField(inner.Header(), name).value_or(""));
    if (!value.empty()) text += std::string(name) + ": " + value + "\r\n";
  }
  return text;
}

void EndLine(std::string& text) {
  if (!text.empty() && (text.size() < 2 || text.compare(text.size() - 2, 2, "\r\n") != 0))
    text += "\r\n";
}

}  // namespace

std::string MediaTypeOf(std::string_view contentType) { return LowerToken(contentType); }

bool MessageLeaf::IsText() const {
  return mediaType.compare(0, 5, "text/") == 0 || IsRtf();
}

MessageLeaf ReadMessage::LeafAt(size_t i) const {
  if (i < leaves_.size()) return leaves_[i];
  return LeafOfPart(msg_->Body, parts_.at(i), containers_);
}

std::string_view ReadMessage::Content(size_t i) const {
  size_t begin, end;
  if (i < leaves_.size()) {
    begin = leaves_[i].contentBegin, end = leaves_[i].end;
  } else {
    MessageLeaf leaf = LeafAt(i);
    begin = leaf.contentBegin, end = leaf.end;
  }
  return std::string_view(msg_->Body).substr(begin, end - begin);
}

std::string ReadMessage::PartText(size_t i) const {
  if (!multipart_) return msg_->Header + "\r\n\r\n" + msg_->Body;
  size_t begin = i < leaves_.size() ? leaves_[i].begin : parts_.at(i).begin;
  size_t end = i < leaves_.size() ? leaves_[i].end : parts_.at(i).end;
  return msg_->Body.substr(begin, end - begin);
}

std::string ReadMessage::DecodedContent(size_t i) const {
  return DecodedLeafContent(LeafAt(i), Content(i));
}

std::optional<std::string> ReadMessage::LeafText(size_t i) const { return LeafTextAt(i, false); }

std::optional<std::string> ReadMessage::LeafTextAt(size_t i, bool forAll) const {
  const MessageLeaf leaf = LeafAt(i);
  if (forAll && leaf.IsMessage() && depth_ < kMaxMessageDepth) {
    const MsgRecord record = ParseMessage(DecodedContent(i));
    ReadMessage inner = ReadMessage::Read(record, depth_ + 1);
    return MessageHeaderLines(inner) + "\r\n" + inner.AllText();
  }
  return LeafContentText(leaf, Content(i), depth_);
}

std::vector<size_t> ReadMessage::AttachedMessages() const {
  std::vector<size_t> found;
  if (!multipart_) return found;
  for (size_t i = 0; i < PartCount(); ++i) {
    if (static_cast<int>(i) == shown_) continue;
    MessageLeaf leaf = LeafAt(i);
    if (!leaf.IsMessage() || leaf.disposition == "attachment") continue;
    // An alternative's parts stand for one another; only the chosen one shows.
    bool inAlternative = false;
    for (size_t c = leaf.container;; c = containers_[c].parent) {
      if (MediaTypeOf(containers_[c].contentType) == "multipart/alternative") inAlternative = true;
      if (c == 0 || inAlternative) break;
    }
    if (!inAlternative) found.push_back(i);
  }
  return found;
}

std::string ReadMessage::AttachedText() const {
  std::string text;
  for (size_t i : AttachedMessages()) {
    std::optional<std::string> message = LeafText(i);
    if (!message) continue;
    text += "\r\n";
    text += *message;
    EndLine(text);
  }
  return text;
}

std::string ReadMessage::ShownText() const {
  if (shown_ < 0) return {};
  const size_t shown = static_cast<size_t>(shown_);
  const MessageLeaf leaf = LeafAt(shown);
  std::string text;
  if (ShowsAsFile(leaf, multipart_))
    text = kBase64BodyText;
  else
    text = LeafShownText(leaf, Content(shown), depth_);
  if (std::string attached = AttachedText(); !attached.empty()) {
    EndLine(text);
    text += attached;
  }
  return text;
}

std::string ReadMessage::AllText() const {
  std::string all;
  for (size_t i = 0; i < PartCount(); ++i) {
    const MessageLeaf leaf = LeafAt(i);
    std::optional<std::string> text;
    if (leaf.IsText() || leaf.IsMessage())
      text = LeafTextAt(i, true);
    else if (static_cast<int>(i) == shown_ && !ShowsAsFile(leaf, multipart_))
      text = LeafShownText(leaf, Content(i), depth_);  // the shown part, whatever its type
    if (!text || text->empty()) continue;
    all += *text;
    EndLine(all);
  }
  return all;
}

bool ShowsAsFile(const MessageLeaf& leaf, bool multipart) {
  if (!leaf.IsBase64() || leaf.IsMessage()) return false;
  return !leaf.IsText() || (multipart && leaf.IsAttachment());
}

std::string FileDescription(const MessageLeaf& leaf, std::string_view entry) {
  std::string text = "Base64 File Attachment\r\n\r\nFilename: ";
  text += leaf.name ? "\"" + *leaf.name + "\"" : std::string("None");
  text += "\r\nMIME Type: \"" + std::string(entry) + "\"";
  return TextAsUtf8(text, {});  // a name or type in 8-bit bytes
}

std::string DecodedLeafContent(const MessageLeaf& leaf, std::string_view content,
                               const PercentDone& percent) {
  if (leaf.transferEncoding == "base64") return DecodeBase64Lenient(content, percent);
  if (leaf.transferEncoding == "quoted-printable") return DecodeQuotedPrintable(content);
  return std::string(content);
}

uint64_t DecodedLeafSize(const MessageLeaf& leaf, std::string_view content) {
  if (leaf.transferEncoding == "base64") return LenientBase64DecodedSize(content);
  if (leaf.transferEncoding == "quoted-printable") return DecodeQuotedPrintable(content).size();
  return content.size();
}

std::string LeafShownText(const MessageLeaf& leaf, std::string_view content, int depth) {
  // Moved out: a big part is not copied.
  if (std::optional<std::string> text = LeafContentText(leaf, content, depth)) return std::move(*text);
  return TextAsUtf8(DecodedLeafContent(leaf, content), leaf.charset);
}

std::optional<std::string> LeafContentText(const MessageLeaf& leaf, std::string_view content,
                                           int depth) {
  if (leaf.IsMessage()) {
    if (depth >= kMaxMessageDepth) return TextAsUtf8(content, {});
    MsgRecord record = ParseMessage(DecodedLeafContent(leaf, content));
    ReadMessage inner = ReadMessage::Read(record, depth + 1);
    // Its header lines as a reader of mail sees them, then its own text.
    return MessageHeaderLines(inner) + "\r\n" + inner.ShownText();
  }
  if (!leaf.IsText()) return std::nullopt;
  // Only a transfer encoding needs a decoded copy; other content is read where it stands.
  std::string decoded;
  std::string_view bytes = content;
  if (leaf.transferEncoding == "base64" || leaf.transferEncoding == "quoted-printable") {
    decoded = DecodedLeafContent(leaf, content);
    bytes = decoded;
  }
  if (leaf.IsHtml()) return HtmlToText(bytes, leaf.charset);
  if (leaf.IsRtf()) return PlainText(ReadRtf(bytes));
  std::string text = TextAsUtf8(bytes, leaf.charset);
  // Flowed text shows its paragraphs as they were typed, which is also what Resend and
  // Reply take from the box.
  if (FlowedForm form = FlowedFormOf(leaf.header); form.flowed) text = UnflowText(text, form.delsp);
  return text;
}

MessageLeaf LeafOfPartText(std::string_view partText) {
  PartText split = SplitLeafText(partText);
  size_t contentBegin = split.content.empty()
                            ? partText.size()
                            : static_cast<size_t>(split.content.data() - partText.data());
  MessageLeaf leaf = LeafOf(split.header, contentBegin, contentBegin + split.content.size(),
                            "text/plain");
  leaf.end = contentBegin + split.content.size();
  return leaf;
}

namespace {

// The rank of a leaf among the parts of an alternative: RTF, else HTML, else plain text,
// else another text type (a calendar, a card: shown only when there is no other text).
// Parts of an alternative are the same text (this program's rich mail names its RTF part
// as a file there); elsewhere a file is never the message's text.
int TextRank(const MessageLeaf& leaf) {
  if (!leaf.IsText()) return 0;
  if (leaf.IsRtf()) return 4;
  if (leaf.IsHtml()) return 3;
  if (leaf.mediaType == "text/plain") return 2;
  return 1;
}

// This program's rich mail: its RTF part, named "EMail.rtf", follows the first plain part
// of the top-level multipart, in an alternative or, with attachments, at the mixed level.
bool IsOwnRichPart(const MessageLeaf& leaf) {
  return leaf.mediaType == "application/rtf" && leaf.name && *leaf.name == "EMail.rtf";
}

// Chooses the shown leaf in the part tree: a level's own text, never a file it carries.
class Chooser {
 public:
  Chooser(const ReadMessage& read, const std::vector<MimeContainer>& containers)
      : read_(read), containers_(containers) {}

  int Choose() {
    if (read_.PartCount() == 0) return -1;
    if (int own = OwnRichPart(); own >= 0) return own;
    if (int text = InContainer(0, 0); text >= 0) return text;
    // No text of its own: an attached message, else a text file, else the first part.
    for (size_t i = 0; i < read_.PartCount(); ++i) {
      MessageLeaf leaf = read_.LeafAt(i);
      if (leaf.IsMessage() && leaf.disposition != "attachment") return static_cast<int>(i);
    }
    for (size_t i = 0; i < read_.PartCount(); ++i) {
      MessageLeaf leaf = read_.LeafAt(i);
      if (leaf.IsMessage() || leaf.IsText()) return static_cast<int>(i);
    }
    return 0;
  }

 private:
  const ReadMessage& read_;
  const std::vector<MimeContainer>& containers_;

  int OwnRichPart() {
    const std::vector<size_t>& top = containers_[0].children;
    for (size_t k = 0; k < top.size(); ++k) {
      if (top[k] >= kContainerChild || read_.LeafAt(top[k]).mediaType != "text/plain") continue;
      if (k + 1 < top.size() && top[k + 1] < kContainerChild &&
          IsOwnRichPart(read_.LeafAt(top[k + 1])))
        return static_cast<int>(top[k + 1]);
      return -1;
    }
    return -1;
  }

  // The child's leaf when it may be shown, with its rank; -1 otherwise.
  int Child(size_t child, size_t depth, bool alternative, int& rank) {
    if (child >= kContainerChild) {
      int leaf = InContainer(child - kContainerChild, depth + 1);
      rank = leaf < 0 ? 0 : TextRank(read_.LeafAt(static_cast<size_t>(leaf)));
      return leaf;
    }
    const MessageLeaf leaf = read_.LeafAt(child);
    rank = TextRank(leaf);
    if (rank == 0 || (!alternative && leaf.IsAttachment())) return -1;
    // A multipart part that could not be cut is no level's text: its text is only shown
    // when the message has no other (as a text file is).
    if (leaf.uncut) return -1;
    return static_cast<int>(child);
  }

  int InContainer(size_t c, size_t depth) {
    if (c >= containers_.size() || depth > kMaxMultipartDepth) return -1;
    const MimeContainer& level = containers_[c];
    const bool alternative = MediaTypeOf(level.contentType) == "multipart/alternative";
    int best = -1, bestRank = 0;
    for (size_t child : level.children) {
      int rank = 0;
      int leaf = Child(child, depth, alternative, rank);
      if (leaf < 0) continue;
      if (!alternative) return leaf;
      if (rank > bestRank) best = leaf, bestRank = rank;
    }
    return best;
  }
};

}  // namespace

ReadMessage ReadMessage::Read(const MsgRecord& msg, int depth) {
  ReadMessage r;
  std::shared_ptr<const MsgRecord> owned;
  r.depth_ = depth;
  // Mail stored before the header was cut at its first line of text holds that line and
  // the ones after it in its header: they are the first lines of its body.
  const std::string_view stored = msg.Header;
  if (size_t at = HeaderLinesEnd(stored);
      at < stored.size() && stored[at] != '\r' && stored[at] != '\n') {
    size_t end = at;
    if (end > 0 && stored[end - 1] == '\n') --end;
    if (end > 0 && stored[end - 1] == '\r') --end;
    auto cut = std::make_shared<MsgRecord>(msg);
    cut->Header = msg.Header.substr(0, end);
    cut->Body = msg.Header.substr(at);
    if (!msg.Body.empty()) cut->Body += "\r\n\r\n" + msg.Body;
    owned = std::move(cut);
  }
  r.owned_ = std::move(owned);
  r.msg_ = r.owned_ ? r.owned_.get() : &msg;
  const std::string& header = r.msg_->Header;
  const std::string& bodyText = r.msg_->Body;
  if (bodyText.empty()) return r;
  // The header as read says the type: a field among the body's first lines of an old
  // stored header is text, as every reader of mail takes it.
  const std::string contentType = FirstHeaderField(header, "Content-Type").value_or("");
  if (MediaTypeOf(contentType).compare(0, 10, "multipart/") == 0) {
    std::string boundary = BoundaryOf(header);
    MimeTree tree = WalkMultipartTree(bodyText, boundary, contentType);
    if (!tree.parts.empty()) {
      r.multipart_ = true;
      const size_t listed = std::min(tree.parts.size(), kMaxListedParts);
      r.leaves_.reserve(listed);
      for (size_t i = 0; i < listed; ++i)
        r.leaves_.push_back(LeafOfPart(bodyText, tree.parts[i], tree.containers));
      r.parts_ = std::move(tree.parts);
      r.containers_ = std::move(tree.containers);
      r.shown_ = Chooser(r, r.containers_).Choose();
      return r;
    }
  }
  // One part: the message itself. A multipart body that cannot be cut is read as text.
  MessageLeaf leaf = LeafOf(header, 0, bodyText.size(), "text/plain");
  if (leaf.mediaType.compare(0, 10, "multipart/") == 0) leaf.mediaType = "text/plain";
  std::string listed = ContentTypeValue(header);
  leaf.entry = listed.empty() ? std::string("MIME Part 1") : PartListEntry(listed, header);
  r.leaves_.push_back(std::move(leaf));
  r.shown_ = 0;
  return r;
}

ReadMessage ReadMessageOf(const MsgRecord& msg) { return ReadMessage::Read(msg, 0); }

}  // namespace kesrow
