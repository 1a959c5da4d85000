#include "viewer/message_display.h"

#include <new>

#include "platform/core/file_io.h"
#include "platform/core/string_table.h"
#include "resources/string_ids.h"
#include "platform/core/app_error.h"
#include "store/base64.h"
#include "store/encoded_words.h"
#include "platform/core/error_log.h"
#include "store/flowed_text.h"
#include "store/globals.h"
#include "store/mime_parameters.h"
#include "store/outbox_copy.h"
#include "store/quoted_printable.h"
#include "store/text_helpers.h"
#include "store/value_text.h"
#include "viewer/html_text.h"

namespace kesrow {
namespace {

std::string LengthStatus(size_t length) {
  return "Message Length: " + std::to_string(length) + " bytes";
}

// RTF only for parts typed so; every other text is shown as it stands.
bool IsRtfType(std::string_view header) {
  return ContainsNoCase(header, "content-type: application/rtf") ||
         ContainsNoCase(header, "content-type: text/rtf");
}

// The part that a multipart message shows first, by the types its body mentions.
int PreferredPart(std::string_view body, const std::vector<MimePart>& parts) {
  std::string_view wanted = "content-type: text/plain";
  if (ContainsNoCase(body, "content-type: application/rtf"))
    wanted = "content-type: application/rtf";
  else if (ContainsNoCase(body, "content-type: text/html"))
    wanted = "content-type: text/html";
  for (size_t i = 0; i < parts.size(); ++i)
    if (ContainsNoCase(parts[i].header, wanted)) return static_cast<int>(i);
  return -1;
}

// Flowed text shows its paragraphs as they were typed, which is also what Resend and Reply
// take from the box.
void UnflowIfFlowed(std::string& text, std::string_view header) {
  FlowedForm form = FlowedFormOf(header);
  if (form.flowed) text = UnflowText(text, form.delsp);
}

AppError OutOfMemory() { return AppError(err::kOutOfMemory, "Out of memory"); }

}  // namespace

std::optional<SearchHitMark> TakeSearchHit() {
  if (SearchHit == 0) return std::nullopt;
  SearchHitMark hit{DigitsValue(SearchHitStart, std::string::npos).value_or(0),
                    DigitsValue(SearchHitLength, std::string::npos).value_or(0),
                    SearchHitIgnoreCase};
  SearchHit = 0;
  SearchHitStart.clear();
  SearchHitLength.clear();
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

BodyDisplay DisplayPart(const PartText& part, std::string_view entry, bool forView) {
  BodyDisplay d;
  if (ContainsNoCase(part.header, "content-transfer-encoding: base64")) {
    d.showExtract = true;
    if (forView) {
      d.text = kBase64BodyText;
    } else {
      std::optional<std::string> name = AttachmentName(part.header);
      d.text = "Base64 File Attachment\r\n\r\nFilename: ";
      d.text += name ? "\"" + *name + "\"" : std::string("None");
      d.text += "\r\nMIME Type: \"" + std::string(entry) + "\"";
    }
    d.status = "Encoded length: " + std::to_string(part.content.size()) +
               " bytes, decoded length: " + std::to_string(LenientBase64DecodedSize(part.content)) +
               " bytes.";
    return d;
  }
  if (ContainsNoCase(part.header, "content-transfer-encoding: quoted-printable"))
    d.text = DecodeQuotedPrintable(part.content);
  else
    d.text = std::string(part.content);
  if (ContainsNoCase(part.header, "content-type: text/html"))
    d.text = HtmlToText(d.text, ReadMimeParameter(part.header, "charset").value_or(""));
  else
    d.rtf = IsRtfType(part.header);
  UnflowIfFlowed(d.text, part.header);
  d.status = LengthStatus(d.text.size());
  return d;
}

void MessageView::Open(const MsgRecord& msg, int64_t msgNumber, int64_t accountIndex,
                       std::optional<SearchHitMark> searchHit) {
  try {
    MessageDisplay& d = display_;
    d = MessageDisplay{};
    files_.Remove();
    d.replyTo = msg.ReplyTo;
    d.tag = std::to_string(accountIndex);
    d.outbox = IsOutboxCopy(msg.ReplyTo);
    d.forwardToolTip = LoadResString(d.outbox ? kStrResend : kStrForward);
    // Encoded-words are shown decoded; the record keeps its bytes for Reply and Forward.
    d.toLabel = LoadResString(kStrTo) + " " + DecodeHeaderText(msg.To);
    d.fromLabel = LoadResString(kStrFrom) + " " + DecodeHeaderText(msg.From);
    std::string subject = DecodeHeaderText(msg.Subject);
    d.subjectLabel = LoadResString(kStrSubject) + " " + subject;
    d.timeLabel = LoadResString(kStrTime) + " " + msg.Date;
    d.caption = std::move(subject);
    d.header = msg.Header;
    if (!msg.Body.empty()) {
      std::string contentType = ContentTypeValue(msg.Header);
      if (!(IsMultipartType(contentType) && ShowMultipart(msg)))
        ShowSinglePart(msg, contentType);
    }
    if (searchHit) {
      // The text as the search found it; the window looks for it in what the box shows.
      std::string_view body = msg.Body;
      size_t start = std::min<uint64_t>(searchHit->start, body.size());
      size_t length = std::min<uint64_t>(searchHit->length, body.size() - start);
      d.find = FoundText{std::string(body.substr(start, length)), searchHit->ignoreCase};
    }
    d.msgNumber = std::to_string(msgNumber);
  } catch (const std::bad_alloc&) {
    files_.Remove();
    throw OutOfMemory();
  } catch (...) {
    files_.Remove();
    throw;
  }
}

bool MessageView::ShowMultipart(const MsgRecord& msg) {
  // Part files need the data folder; without one the message shows as it stands.
  if (DataFolder.empty()) return false;
  std::string boundary = BoundaryOf(msg.Header);
  if (boundary.empty()) return false;
  std::vector<MimePart> parts = WalkMultipart(msg.Body, boundary);
  if (parts.empty()) return false;
  std::string_view body = msg.Body;
  int preferred = PreferredPart(body, parts);
  int shown = preferred >= 0 ? preferred : 0;
  PartText first = SplitPartText(body.substr(parts[shown].begin, parts[shown].end - parts[shown].begin));
  // A part that cannot be split into header and content is no part to show first.
  if (!first.hasBlankLine) return false;

  std::vector<std::string_view> texts;
  texts.reserve(parts.size());
  for (const MimePart& p : parts) texts.push_back(body.substr(p.begin, p.end - p.begin));
  files_.Write(DataFolder, texts);

  MessageDisplay& d = display_;
  d.partStem = files_.stem();
  d.showPartList = true;
  for (MimePart& p : parts) d.partEntries.push_back(std::move(p.entry));
  d.selectedPart = shown;
  d.body = DisplayPart(first, d.partEntries[shown], /*forView=*/true);
  return true;
}

bool MessageView::ShowSingleAttachment(const MsgRecord& msg, const std::string& contentType) {
  if (DataFolder.empty()) return false;
  // One part file of the message's header and body, so that the part display and Extract
  // read it as they read a part of a multipart message.
  std::string part = msg.Header + "\r\n\r\n" + msg.Body;
  files_.Write(DataFolder, {part});
  MessageDisplay& d = display_;
  d.partStem = files_.stem();
  d.showPartList = true;
  d.partEntries.push_back(contentType.empty() ? std::string("MIME Part 1")
                                              : PartListEntry(contentType, msg.Header));
  d.selectedPart = 0;
  d.body = DisplayPart(SplitPartText(part), d.partEntries[0], /*forView=*/true);
  return true;
}

void MessageView::ShowSinglePart(const MsgRecord& msg, const std::string& contentType) {
  BodyDisplay& b = display_.body;
  // Base64 text is shown decoded; any other base64 body is an attachment of its own.
  if (ContainsNoCase(msg.Header, "content-transfer-encoding: base64")) {
    if (!ContainsNoCase(contentType, "text/")) {
      if (ShowSingleAttachment(msg, contentType)) return;
      b.text = msg.Body;
    } else {
      b.text = DecodeBase64Lenient(msg.Body);
    }
  } else if (ContainsNoCase(msg.Header, "content-transfer-encoding: quoted-printable")) {
    b.text = DecodeQuotedPrintable(msg.Body);
  } else {
    b.text = msg.Body;
  }
  if (ContainsNoCase(contentType, "text/html"))
    b.text = HtmlToText(b.text, ReadMimeParameter(msg.Header, "charset").value_or(""));
  else if (!ContainsNoCase(contentType, "text/plain"))
    b.rtf = ContainsNoCase(contentType, "application/rtf") || ContainsNoCase(contentType, "text/rtf");
  else
    UnflowIfFlowed(b.text, msg.Header);
  b.status = LengthStatus(b.text.size());
}

PartText MessageView::ReadPart(int index, std::string& fileText) const {
  if (index < 0 || static_cast<size_t>(index) >= files_.count())
    throw AppError(err::kSubscriptOutOfRange, "Subscript out of range");
  fileText = files_.Read(static_cast<size_t>(index) + 1);
  return SplitPartFile(fileText);
}

BodyDisplay MessageView::ShowPart(int index) const {
  try {
    std::string fileText;
    PartText part = ReadPart(index, fileText);
    return DisplayPart(part, display_.partEntries[static_cast<size_t>(index)], /*forView=*/false);
  } catch (const std::bad_alloc&) {
    throw OutOfMemory();
  }
}

std::optional<BodyDisplay> MessageView::ChoosePart(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= files_.count()) return std::nullopt;
  try {
    return ShowPart(index);
  } catch (const AppError& e) {
    LogError("frmDisp", "cboMIME_Click", e);
  }
  return std::nullopt;
}

std::string MessageView::ProposedFileName(int index) const {
  std::string fileText;
  PartText part = ReadPart(index, fileText);
  std::optional<std::string> name = AttachmentName(part.header);
  return name ? SafeLeafName(*name) : std::string();
}

void MessageView::ExtractPart(int index, const std::string& path) const {
  try {
    std::string fileText;
    PartText part = ReadPart(index, fileText);
    std::string bytes = DecodeBase64Lenient(part.content, bar_);
    fileText.clear();
    fileText.shrink_to_fit();
    int e = 0;
    if (!WriteFileAtomic(path, bytes, &e)) throw ErrorFromErrno(e);
  } catch (const std::bad_alloc&) {
    throw OutOfMemory();
  }
}

bool MessageView::ExtractToFile(int index) {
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
