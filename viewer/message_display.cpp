#include "viewer/message_display.h"

#include <algorithm>
#include <new>

#include "platform/core/file_io.h"
#include "platform/core/string_table.h"
#include "resources/string_ids.h"
#include "platform/core/app_error.h"
#include "platform/core/error_log.h"
#include "store/globals.h"
#include "mail/header.h"
#include "mail/mime_parameters.h"
#include "store/outbox_copy.h"
#include "platform/core/text_helpers.h"
#include "platform/core/value_text.h"
#include "platform/core/rich_doc.h"
#include "platform/core/rtf_reader.h"
#include "platform/core/rtf_writer.h"

namespace kesrow {
namespace {

std::string LengthStatus(size_t length) {
  return "Message Length: " + std::to_string(length) + " bytes";
}

AppError OutOfMemory() { return AppError(err::kOutOfMemory, "Out of memory"); }

uint64_t shownTextLimit = kShownTextLimit;

// The bytes of `text` that hold its first kShownLineLimit shown lines; its size when it has
// no more.
size_t ShownLinesEnd(std::string_view text) {
  uint64_t lines = 0;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    end = end == std::string_view::npos ? text.size() : end + 1;
    lines += 1 + (end - at) / kBytesPerShownLine;
    if (lines > kShownLineLimit) return at;
    at = end;
  }
  return text.size();
}

// Where a text is cut to its first `limit` bytes: after the last line break within them,
// else at the last character start.
size_t CutAt(std::string_view text, size_t limit) {
  size_t at = text.rfind("\r\n", limit - 2);
  if (at != std::string_view::npos && at > 0) return at + 2;
  size_t cut = limit;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return cut;
}

}  // namespace

void SetShownTextLimit(uint64_t bytes) { shownTextLimit = bytes ? bytes : kShownTextLimit; }
uint64_t ShownTextLimit() { return shownTextLimit; }

std::string ShortenedNote(uint64_t left) {
  return "[" + std::to_string(left) +
         " more bytes of this message are not shown here. Reply, Forward, Save and Print "
         "take the whole message.]";
}

std::optional<SearchHitMark> TakeSearchHit() {
  if (SearchHit == 0) return std::nullopt;
  SearchHitMark hit{SearchHitStart, SearchHitLength, SearchHitIgnoreCase};
  SearchHit = 0;
  SearchHitStart = 0;
  SearchHitLength = 0;
  SearchHitIgnoreCase = false;
  return hit;
}

std::optional<TextSelection> FindShownHit(std::string_view shown, const FoundText& found) {
  if (found.text.empty()) return TextSelection{};
  size_t at = found.ignoreCase ? LowerCase(shown).find(LowerCase(found.text))
                               : shown.find(found.text);
  if (at == std::string_view::npos) return std::nullopt;
  return TextSelection{at, found.text.size()};
}

BodyDisplay DisplayPart(const MessageLeaf& leaf, std::string_view content,
                        std::string_view entry, bool forView, bool multipart) {
  BodyDisplay d;
  // A base64 part can always be extracted, a text part too; the rest is in the body box.
  d.showExtract = leaf.IsBase64();
  if (ShowsAsFile(leaf, multipart)) {
    d.text = forView ? std::string(kBase64BodyText) : FileDescription(leaf, entry);
    d.status = "Encoded length: " + std::to_string(content.size()) +
               " bytes, decoded length: " + std::to_string(DecodedLeafSize(leaf, content)) +
               " bytes.";
    return d;
  }
  if (leaf.IsRtf()) {
    d.text = DecodedLeafContent(leaf, content);
    d.rtf = true;
  } else {
    d.text = LeafShownText(leaf, content);
  }
  d.status = LengthStatus(d.text.size());
  return d;
}

void MessageView::Open(const MsgRecord& msg, int64_t msgNumber, int64_t accountIndex,
                       std::optional<SearchHitMark> searchHit) {
  try {
    MessageDisplay& d = display_;
    d = MessageDisplay{};
    files_.Remove();
    partLeaves_.clear();
    d.replyTo = msg.ReplyTo;
    d.tag = std::to_string(accountIndex);
    d.outbox = IsOutboxCopy(msg.ReplyTo);
    d.forwardToolTip = LoadResString(d.outbox ? kStrResend : kStrForward);
    // Encoded-words are shown decoded; the record keeps its bytes for Reply and Forward.
    d.to = DecodedField(msg.To);
    d.from = DecodedField(msg.From);
    d.subject = DecodedField(msg.Subject);
    d.toLabel = LoadResString(kStrTo) + " " + d.to;
    d.fromLabel = LoadResString(kStrFrom) + " " + d.from;
    d.subjectLabel = LoadResString(kStrSubject) + " " + d.subject;
    d.timeLabel = LoadResString(kStrTime) + " " + msg.Date;
    d.caption = d.subject;
    d.header = msg.Header;
    std::optional<ReadMessage> read;
    whole_.reset();
    // The reader's body: a stored header may hold the body's first lines.
    read.emplace(ReadMessageOf(msg));
    if (read->Body().empty()) {
      read.reset();
    } else if (!ShowParts(*read)) {
      d.body = ShownBody(*read);
    }
    if (read) {
      d.body = Shortened(std::move(d.body));
    }
    if (searchHit) {
      // The text as the search found it in the shown text; the window looks for it in what
      // the box shows.
      const std::string shown = read ? read->ShownText() : std::string();
      size_t start = std::min<uint64_t>(searchHit->start, shown.size());
      size_t length = std::min<uint64_t>(searchHit->length, shown.size() - start);
      d.find = FoundText{shown.substr(start, length), searchHit->ignoreCase};
    }
    d.msgNumber = msgNumber;
  } catch (const std::bad_alloc&) {
    files_.Remove();
    throw OutOfMemory();
  } catch (...) {
    files_.Remove();
    throw;
  }
}

namespace {

// The last entry of a list that stops at its bound.
std::string UnlistedPartsEntry(size_t count) {
  return std::to_string(count) + (count == 1 ? " more part not listed" : " more parts not listed");
}

}  // namespace

MessageDisplay MessageView::TakeDisplay() {
  std::string text = std::move(display_.body.text);
  display_.body.text.clear();
  MessageDisplay d = display_;
  d.body.text = std::move(text);
  return d;
}

BodyDisplay MessageView::Shortened(BodyDisplay body) {
  whole_.reset();
  // A read-only plain text of any number of lines shows in the box's plain view; the editor
  // (an Outbox copy, an RTF document) has the line limit.
  auto limitOf = [this](std::string_view text, bool rtf) -> size_t {
    if (!display_.outbox && !rtf) return std::min<uint64_t>(shownTextLimit, text.size());
    return std::min<uint64_t>(shownTextLimit, ShownLinesEnd(text));
  };
  const size_t limit = limitOf(body.text, body.rtf);
  if (body.text.size() <= limit || limit < 4) return body;
  BodyDisplay shown;
  shown.showExtract = body.showExtract;
  shown.status = body.status;
  whole_ = std::move(body);
  // An RTF document cannot be cut: its text is.
  std::string plain;
  if (whole_->rtf) plain = WholePlainText();
  std::string_view text = whole_->rtf ? std::string_view(plain) : std::string_view(whole_->text);
  const size_t textLimit = limitOf(text, false);
  if (text.size() <= textLimit) {
    shown.text = std::string(text);
  } else {
    const size_t cut = CutAt(text, textLimit);
    shown.text.reserve(cut + 128);
    shown.text.append(text.substr(0, cut));
    if (cut < 2 || text.compare(cut - 2, 2, "\r\n") != 0) shown.text += "\r\n";
    shown.text += "\r\n" + ShortenedNote(text.size() - cut);
  }
  return shown;
}

std::string MessageView::WholePlainText() const {
  if (!whole_) return {};
  if (!whole_->rtf) return whole_->text;
  return PlainText(ReadRtf(whole_->text));
}

bool MessageView::ShowParts(const ReadMessage& read) {
  // Part files need the data folder; without one the message shows its text alone.
  if (DataFolder.empty() || read.ShownLeaf() < 0) return false;
  const size_t shown = static_cast<size_t>(read.ShownLeaf());
  const MessageLeaf first = read.LeafAt(shown);
  // A single part is listed only when it is a file of its own.
  if (!read.IsMultipart() && !ShowsAsFile(first, false)) return false;
  multipart_ = read.IsMultipart();

  // Part files hold the part texts as the body has them; a single part is the message.
  std::string single = read.IsMultipart() ? std::string() : read.PartText(0);
  std::vector<std::string_view> texts;
  texts.reserve(read.Leaves().size());
  std::string_view body = read.Body();
  partLeaves_.clear();
  for (const MessageLeaf& leaf : read.Leaves()) {
    texts.push_back(read.IsMultipart() ? body.substr(leaf.begin, leaf.end - leaf.begin)
                                       : std::string_view(single));
    // A part's text begins at the part; the single part's behind the message's header.
    MessageLeaf inFile = leaf;
    const size_t from = read.IsMultipart() ? leaf.begin : 0;
    const size_t to = read.IsMultipart() ? 0 : single.size() - body.size();
    inFile.contentBegin = inFile.contentBegin - from + to;
    inFile.end = inFile.end - from + to;
    inFile.begin = 0;
    partLeaves_.push_back(std::move(inFile));
  }
  files_.Write(DataFolder, texts);

  MessageDisplay& d = display_;
  d.partStem = files_.stem();
  d.showPartList = true;
  for (const MessageLeaf& leaf : read.Leaves()) d.partEntries.push_back(leaf.entry);
  // The list stops at its bound and says so; the text comes from every part.
  if (size_t unlisted = read.PartCount() - read.Leaves().size(); unlisted > 0)
    d.partEntries.push_back(UnlistedPartsEntry(unlisted));
  d.selectedPart = shown < read.Leaves().size() ? static_cast<int>(shown) : -1;
  if (ShowsAsFile(first, multipart_))
    d.body = DisplayPart(first, read.Content(shown), first.entry, /*forView=*/true, multipart_);
  else
    d.body = ShownBody(read);
  return true;
}

BodyDisplay MessageView::ShownBody(const ReadMessage& read) {
  BodyDisplay b;
  int shown = read.ShownLeaf();
  if (shown >= 0 && read.LeafAt(static_cast<size_t>(shown)).IsRtf()) {
    b.text = read.DecodedContent(static_cast<size_t>(shown));
    b.rtf = true;
    // Messages attached inline follow the rich text as paragraphs of its own.
    if (std::string attached = read.AttachedText(); !attached.empty()) {
      RichDoc doc = ReadRtf(b.text);
      RichDoc more = DocFromPlainText(attached, doc.paragraphs.empty() ? CharFormat{}
                                                                       : doc.paragraphs.back().mark);
      doc.paragraphs.insert(doc.paragraphs.end(), more.paragraphs.begin(), more.paragraphs.end());
      b.text = WriteRtf(doc);
    }
  } else {
    b.text = read.ShownText();
  }
  b.status = LengthStatus(b.text.size());
  return b;
}

MessageLeaf MessageView::ReadPart(int index, std::string& fileText) const {
  if (index < 0 || static_cast<size_t>(index) >= files_.count())
    throw AppError(err::kSubscriptOutOfRange, "Subscript out of range");
  fileText = files_.Read(static_cast<size_t>(index) + 1);
  // The file is the part text and a final CR LF.
  if (fileText.size() >= 2 && fileText.compare(fileText.size() - 2, 2, "\r\n") == 0)
    fileText.resize(fileText.size() - 2);
  MessageLeaf leaf = partLeaves_.at(static_cast<size_t>(index));
  // A file cut behind our back gives what it still holds.
  leaf.end = std::min(leaf.end, fileText.size());
  leaf.contentBegin = std::min(leaf.contentBegin, leaf.end);
  return leaf;
}

namespace {

std::string_view ContentOf(const MessageLeaf& leaf, std::string_view fileText) {
  return fileText.substr(leaf.contentBegin, leaf.end - leaf.contentBegin);
}

}  // namespace

BodyDisplay MessageView::ShowPart(int index) const {
  try {
    std::string fileText;
    MessageLeaf leaf = ReadPart(index, fileText);
    if (leaf.IsMessage()) {
      std::optional<std::string> text = LeafContentText(leaf, ContentOf(leaf, fileText));
      BodyDisplay d;
      d.text = text.value_or("");
      d.status = LengthStatus(d.text.size());
      return d;
    }
    return DisplayPart(leaf, ContentOf(leaf, fileText),
                       display_.partEntries[static_cast<size_t>(index)], /*forView=*/false,
                       multipart_);
  } catch (const std::bad_alloc&) {
    throw OutOfMemory();
  }
}

std::optional<BodyDisplay> MessageView::ChoosePart(int index) {
  if (index < 0 || static_cast<size_t>(index) >= files_.count()) return std::nullopt;
  try {
    try {
      return Shortened(ShowPart(index));
    } catch (const std::bad_alloc&) {
      throw OutOfMemory();
    }
  } catch (const AppError& e) {
    LogError("frmDisp", "cboMIME_Click", e);
  }
  return std::nullopt;
}

std::string MessageView::ProposedFileName(int index) const {
  std::string fileText;
  MessageLeaf leaf = ReadPart(index, fileText);
  return leaf.name ? SafeLeafName(*leaf.name) : std::string();
}

void MessageView::ExtractPart(int index, const std::string& path) const {
  try {
    std::string fileText;
    MessageLeaf leaf = ReadPart(index, fileText);
    std::string bytes;
    {
      // The viewer's bar follows the decoding.
      std::optional<ShownProgress> shown;
      PercentDone percent;
      if (bar_) {
        shown.emplace(*bar_);
        percent = [bar = bar_](int done) { bar->Set(done); };
      }
      bytes = DecodedLeafContent(leaf, ContentOf(leaf, fileText), percent);
    }
    fileText.clear();
    fileText.shrink_to_fit();
    int e = 0;
    if (!WriteFileAtomic(path, bytes, &e)) throw ErrorFromErrno(e);
  } catch (const std::bad_alloc&) {
    throw OutOfMemory();
  }
}

bool MessageView::ExtractToFile(int index) {
  // The entry that counts the parts past the list has no file.
  if (index < 0 || static_cast<size_t>(index) >= files_.count()) return false;
  try {
    fileDialog_.save = true;
    fileDialog_.title = "Save";
    fileDialog_.confirmOverwrite = true;
    fileDialog_.fileName = ProposedFileName(index);
    std::optional<std::string> path = prompter().FileDialog(fileDialog_);
    if (!path || path->empty()) return false;
    fileDialog_.fileName = *path;
    ExtractPart(index, *path);
    return true;
  } catch (const AppError& e) {
    LogError("frmDisp", "cmdExtract", e);
  } catch (const std::bad_alloc&) {
    LogError("frmDisp", "cmdExtract", OutOfMemory());
  }
  return false;
}

void ReportViewFailure(const AppError& e) {
  if (LowerCase(e.description) == "out of memory")
    prompter().MsgBox(kOutOfMemoryText, MsgButtons::Ok);
  else
    LogError("Mail", "View", e);
}

}  // namespace kesrow
