#include "mail/flowed_text.h"

#include "mail/header.h"
#include "platform/core/ascii.h"
#include "platform/core/value_text.h"

namespace kesrow {
namespace {

constexpr std::string_view kCrLf = "\r\n";
constexpr std::string_view kSignatureSeparator = "-- ";

// A depth-0 line a reader would take for a quote, a stuffed line or an mbox "From " line.
bool NeedsStuffing(std::string_view line) {
  return !line.empty() && (line.front() == ' ' || line.front() == '>' || line.starts_with("From "));
}

// The quote depth of a typed line: the ">" marks of its leading run of ">" and blanks, so
// that "> > x", as a reply to a reply quotes, is depth 2. The run is taken off the line.
size_t TakeTypedQuoteDepth(std::string_view& line) {
  if (line.empty() || line.front() != '>') return 0;
  size_t depth = 0, run = 0;
  for (; run < line.size() && (line[run] == '>' || line[run] == ' '); ++run)
    if (line[run] == '>') ++depth;
  line.remove_prefix(run);
  return depth;
}

// One hard line as flowed lines, without its final CR LF. A quoted line is written as its
// depth in contiguous marks and one blank, on every line it is broken into; any other line
// is stuffed where it would read as one.
void AppendFlowedLine(std::string& out, std::string_view line) {
  const size_t depth = TakeTypedQuoteDepth(line);
  if (line != kSignatureSeparator)
    while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
  if (depth > 0 && line.empty()) {  // an empty quoted line: a blank would make it soft
    out.append(depth, '>');
    return;
  }
  for (;;) {
    size_t prefix = depth > 0 ? depth + 1 : NeedsStuffing(line) ? 1 : 0;
    if (depth > 0) out.append(depth, '>');
    if (prefix > 0) out += ' ';
    // Marks deeper than the width leave room for a word a line.
    const size_t room = prefix < kFlowedLineWidth ? kFlowedLineWidth - prefix : 1;
    if (line.size() <= room) {
      out.append(line);
      return;
    }
    // After the last blank that keeps the line (its blank included) within room; a longer
    // word goes whole up to the blank after it.
    size_t blank = line.rfind(' ', room - 1);
    if (blank == std::string_view::npos) blank = line.find(' ', room);
    // A soft line of "-- " alone would read back as the signature separator, a hard break.
    if (blank == kSignatureSeparator.size() - 1 && line.starts_with(kSignatureSeparator))
      blank = line.find(' ', kSignatureSeparator.size());
    if (blank == std::string_view::npos) {
      out.append(line);
      return;
    }
    out.append(line.substr(0, blank + 1)).append(kCrLf);
    line.remove_prefix(blank + 1);  // never empty: the line does not end in a blank
  }
}

}  // namespace

std::string FlowText(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 32 + 8);
  for (size_t pos = 0;;) {
    size_t eol = text.find(kCrLf, pos);
    AppendFlowedLine(out, text.substr(pos, eol == std::string_view::npos ? eol : eol - pos));
    if (eol == std::string_view::npos) break;
    out.append(kCrLf);
    pos = eol + kCrLf.size();
  }
  return out;
}

std::string UnflowText(std::string_view text, bool delsp) {
  std::string out;
  out.reserve(text.size());
  bool joining = false;  // the line before was soft: this one continues it
  size_t joinDepth = 0;
  for (size_t pos = 0; pos < text.size();) {
    size_t lf = text.find('\n', pos);
    size_t end = lf == std::string_view::npos ? text.size() : lf;
    std::string_view line = text.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const bool lineBreak = lf != std::string_view::npos;
    pos = lineBreak ? lf + 1 : text.size();

    size_t depth = 0;
    while (depth < line.size() && line[depth] == '>') ++depth;
    std::string_view content = line.substr(depth);
    const size_t stuffing = !content.empty() && content.front() == ' ' ? 1 : 0;
    content.remove_prefix(stuffing);
    // A soft line followed by one of another depth was flowed wrongly: its break stays.
    if (joining && depth != joinDepth) out.append(kCrLf);
    // A quoted line shows its depth as a reply quotes it, "> " a level, so that a draft
    // sent and read back (Resend) is the text typed.
    if (!joining || depth != joinDepth)
      for (size_t level = 0; level < depth; ++level) out.append("> ");
    const bool soft = !content.empty() && content.back() == ' ' && content != kSignatureSeparator;
    if (soft && delsp) content.remove_suffix(1);
    out.append(content);
    joining = soft && lineBreak;
    joinDepth = depth;
    if (!joining && lineBreak) out.append(kCrLf);
  }
  if (joining) out.append(kCrLf);  // a soft last line still had its line break
  return out;
}

FlowedForm FlowedFormOf(std::string_view header) {
  FlowedForm form;
  const std::string type = FirstHeaderField(header, "Content-Type").value_or(std::string());
  if (!EqualNoCase(TrimBlanks(std::string_view(type).substr(0, type.find(';'))), "text/plain"))
    return form;
  std::optional<std::string> format = FieldParameter(header, "Content-Type", "format");
  if (!format || !EqualNoCase(TrimBlanks(*format), "flowed")) return form;
  form.flowed = true;
  std::optional<std::string> delsp = FieldParameter(header, "Content-Type", "delsp");
  form.delsp = delsp && EqualNoCase(TrimBlanks(*delsp), "yes");
  return form;
}

}  // namespace kesrow
