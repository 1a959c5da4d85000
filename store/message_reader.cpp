#include "store/message_reader.h"

#include <algorithm>
#include <utility>

#include "platform/core/ascii.h"
#include "platform/core/rich_doc.h"
#include "platform/core/rtf_reader.h"
#include "store/base64.h"
#include "store/flowed_text.h"
#include "store/header.h"
#include "store/html_text.h"
#include "store/mime_charset.h"
#include "store/quoted_printable.h"
#include "store/text_helpers.h"
#include "store/value_text.h"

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
  return leaf;
}

}  // namespace

std::string MediaTypeOf(std::string_view contentType) { return LowerToken(contentType); }

bool MessageLeaf::IsText() const {
  return mediaType.compare(0, 5, "text/") == 0 || IsRtf();
}

std::string ReadMessage::Field(std::string_view name) const {
  if (std::optional<std::string> value = HeaderField(msg_->Header, name))
    return DecodedField(*value);
  // A record made without its header lines still has the fields it names.
  const std::string lower = LowerCase(name);
  const MsgRecord& m = *msg_;
  const std::string* known = lower == "to"           ? &m.To
                             : lower == "from"       ? &m.From
                             : lower == "reply-to"   ? &m.ReplyTo
                             : lower == "subject"    ? &m.Subject
                             : lower == "date"       ? &m.Date
                             : lower == "message-id" ? &m.MessageID
                             : nullptr;
  return known ? DecodedField(*known) : std::string();
}

std::string_view ReadMessage::Content(size_t i) const {
  const MessageLeaf& leaf = leaves_.at(i);
  return std::string_view(msg_->Body).substr(leaf.contentBegin, leaf.end - leaf.contentBegin);
}

std::string ReadMessage::PartText(size_t i) const {
  const MessageLeaf& leaf = leaves_.at(i);
  if (!multipart_) return msg_->Header + "\r\n\r\n" + msg_->Body;
  return msg_->Body.substr(leaf.begin, leaf.end - leaf.begin);
}

std::string ReadMessage::DecodedContent(size_t i) const {
  return DecodedLeafContent(leaves_.at(i), Content(i));
}

std::optional<std::string> ReadMessage::LeafText(size_t i) const { return LeafTextAt(i, false); }

std::optional<std::string> ReadMessage::LeafTextAt(size_t i, bool forAll) const {
  const MessageLeaf& leaf = leaves_.at(i);
  if (forAll && leaf.IsMessage() && depth_ < kMaxMessageDepth)
    return ReadMessage::Read(ParseMessage(DecodedContent(i)), nullptr, depth_ + 1).AllText();
  return LeafContentText(leaf, Content(i), depth_);
}

std::string ReadMessage::ShownText() const {
  if (shown_ < 0) return {};
  const MessageLeaf& leaf = leaves_[static_cast<size_t>(shown_)];
  if (ShowsAsFile(leaf, multipart_)) return kBase64BodyText;
  if (std::optional<std::string> text = LeafText(static_cast<size_t>(shown_))) return std::move(*text);
  // Not text: shown as it stands.
  return TextAsUtf8(Content(static_cast<size_t>(shown_)), {});
}

std::string ReadMessage::AllText() const {
  std::string all;
  for (size_t i = 0; i < leaves_.size(); ++i) {
    const MessageLeaf& leaf = leaves_[i];
    if (!leaf.IsText() && !leaf.IsMessage()) continue;
    std::optional<std::string> text = LeafTextAt(i, true);
    if (!text || text->empty()) continue;
    all += *text;
    if (all.size() < 2 || all.compare(all.size() - 2, 2, "\r\n") != 0) all += "\r\n";
  }
  return all;
}

bool ShowsAsFile(const MessageLeaf& leaf, bool multipart) {
  if (!leaf.IsBase64() || leaf.IsMessage()) return false;
  return !leaf.IsText() || (multipart && leaf.IsAttachment());
}

std::string DecodedLeafContent(const MessageLeaf& leaf, std::string_view content) {
  if (leaf.transferEncoding == "base64") return DecodeBase64Lenient(content);
  if (leaf.transferEncoding == "quoted-printable") return DecodeQuotedPrintable(content);
  return std::string(content);
}

std::optional<std::string> LeafContentText(const MessageLeaf& leaf, std::string_view content,
                                           int depth) {
  if (leaf.IsMessage()) {
    if (depth >= kMaxMessageDepth) return TextAsUtf8(content, {});
    MsgRecord record = ParseMessage(DecodedLeafContent(leaf, content));
    ReadMessage inner = ReadMessage::Read(record, nullptr, depth + 1);
    // Its header lines as a reader of mail sees them, then its own text.
    std::string text;
    for (std::string_view name : {"From", "To", "Cc", "Subject", "Date"}) {
      std::string value = inner.Field(name);
      if (!value.empty()) text += std::string(name) + ": " + value + "\r\n";
    }
    return text + "\r\n" + inner.ShownText();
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

// The rank of a leaf among the parts of an alternative: RTF, else HTML, else plain text.
// Parts of an alternative are the same text (this program's rich mail names its RTF part
// as a file there); elsewhere a file is never the message's text.
int TextRank(const MessageLeaf& leaf) {
  if (!leaf.IsText()) return 0;
  if (leaf.IsRtf()) return 3;
  if (leaf.IsHtml()) return 2;
  return 1;
}

// Chooses the shown leaf in the part tree: a level's own text, never a file it carries.
class Chooser {
 public:
  Chooser(const std::vector<MessageLeaf>& leaves, const std::vector<MimeContainer>& containers)
      : leaves_(leaves), containers_(containers) {}

  int Choose() {
    if (leaves_.empty()) return -1;
    if (int text = InContainer(0, 0); text >= 0) return text;
    // No text of its own: an attached message, else a text file, else the first part.
    for (size_t i = 0; i < leaves_.size(); ++i)
      if (leaves_[i].IsMessage() && leaves_[i].disposition != "attachment")
        return static_cast<int>(i);
    for (size_t i = 0; i < leaves_.size(); ++i)
      if (leaves_[i].IsMessage() || leaves_[i].IsText()) return static_cast<int>(i);
    return 0;
  }

 private:
  const std::vector<MessageLeaf>& leaves_;
  const std::vector<MimeContainer>& containers_;

  int Child(size_t child, size_t depth, bool alternative) {
    if (child >= kContainerChild) return InContainer(child - kContainerChild, depth + 1);
    const MessageLeaf& leaf = leaves_[child];
    if (TextRank(leaf) == 0 || (!alternative && leaf.IsAttachment())) return -1;
    return static_cast<int>(child);
  }

  int InContainer(size_t c, size_t depth) {
    if (c >= containers_.size() || depth > kMaxMultipartDepth) return -1;
    const MimeContainer& level = containers_[c];
    if (MediaTypeOf(level.contentType) == "multipart/alternative") {
      int best = -1, bestRank = 0;
      for (size_t child : level.children) {
        int leaf = Child(child, depth, true);
        int rank = leaf < 0 ? 0 : TextRank(leaves_[static_cast<size_t>(leaf)]);
        if (rank > bestRank) best = leaf, bestRank = rank;
      }
      return best;
    }
    for (size_t child : level.children)
      if (int leaf = Child(child, depth, false); leaf >= 0) return leaf;
    return -1;
  }
};

}  // namespace

ReadMessage ReadMessage::Read(const MsgRecord& msg, std::shared_ptr<const MsgRecord> owned,
                              int depth) {
  ReadMessage r;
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
  std::optional<std::string> type = FirstHeaderField(header, "Content-Type");
  std::string contentType = type.value_or(msg.ContentType);
  if (MediaTypeOf(contentType).compare(0, 10, "multipart/") == 0) {
    std::string boundary = BoundaryOf(header);
    MimeTree tree = WalkMultipartTree(bodyText, boundary, contentType);
    if (!tree.parts.empty()) {
      r.multipart_ = true;
      std::string_view body = bodyText;
      for (MimePart& p : tree.parts) {
        const MimeContainer& level = tree.containers[p.container];
        std::string_view defaultType =
            MediaTypeOf(level.contentType) == "multipart/digest" ? "message/rfc822" : "text/plain";
        std::string_view text = body.substr(p.begin, p.end - p.begin);
        kesrow::PartText split = SplitLeafText(text);
        size_t contentBegin =
            split.content.empty() ? p.end
                                  : p.begin + static_cast<size_t>(split.content.data() - text.data());
        MessageLeaf leaf = LeafOf(split.header, contentBegin, p.end, defaultType);
        leaf.begin = p.begin;
        leaf.entry = std::move(p.entry);
        leaf.container = p.container;
        r.leaves_.push_back(std::move(leaf));
      }
      r.containers_ = std::move(tree.containers);
      r.shown_ = Chooser(r.leaves_, r.containers_).Choose();
      return r;
    }
  }
  // One part: the message itself. A multipart body that cannot be cut is read as text.
  MessageLeaf leaf = LeafOf(header, 0, bodyText.size(), "text/plain");
  if (!type && !msg.ContentType.empty()) leaf.mediaType = MediaTypeOf(msg.ContentType);
  if (leaf.mediaType.compare(0, 10, "multipart/") == 0) leaf.mediaType = "text/plain";
  std::string listed = ContentTypeValue(header);
  leaf.entry = listed.empty() ? std::string("MIME Part 1") : PartListEntry(listed, header);
  r.leaves_.push_back(std::move(leaf));
  r.shown_ = 0;
  return r;
}

ReadMessage ReadMessageOf(const MsgRecord& msg) {
  return ReadMessage::Read(msg, std::make_shared<const MsgRecord>(msg), 0);
}

ReadMessage ReadMessageInPlace(const MsgRecord& msg) { return ReadMessage::Read(msg, nullptr, 0); }

}  // namespace kesrow
