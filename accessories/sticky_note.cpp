/*
 * Reads and writes sticky-note files, runs the Save and Open dialogs around them, and works out
 * where a new note goes and how big it is. FormatStickyFile and ParseStickyFile are inverses: the
 * title, one Chr(5), the body, then CR LF. AskAndSaveSticky and AskAndOpenSticky wrap
 * WriteStickyFile and ReadStickyFile with a dialog and an error box. ReadStickyPlacement and
 * StoreStickyPlacement share the settings SLeft, STop, SHeight, SWidth and SAOT.
 * ReadStickyPlacement checks each stored value against the screens before a new note uses it.
 */
#include "accessories/sticky_note.h"

#include <algorithm>
#include <cmath>

#include "accessories/window_geometry.h"
#include "platform/core/ascii.h"
#include "platform/core/file_io.h"
#include "platform/core/prompter.h"
#include "platform/core/app_error.h"
#include "store/settings.h"

namespace kesrow {

// For example, "Hi\x05text\r\n" gives the title "Hi" and the body "text". A body that ends
// "\r\n\r\n" loses only its last CR LF.
std::optional<StickyFile> ParseStickyFile(std::string_view bytes) {
  size_t end = bytes.find(kStickyTitleEnd);
  if (end == std::string_view::npos) return std::nullopt;
  std::string_view body = bytes.substr(end + 1);
  if (body.ends_with("\r\n"))
    body.remove_suffix(2);
  else if (body.ends_with('\n'))
    body.remove_suffix(1);
  return StickyFile{std::string(bytes.substr(0, end)), std::string(body)};
}

std::string FormatStickyFile(std::string_view title, std::string_view body) {
  std::string out;
  // The extra 3 bytes are the Chr(5) terminator and the closing CR LF, so the string needs no
  // second allocation.
  out.reserve(title.size() + body.size() + 3);
  for (char c : title) out += c == kStickyTitleEnd ? ' ' : c;
  out += kStickyTitleEnd;
  out += body;
  out += "\r\n";
  return out;
}

namespace {

FileDialogRequest StickyDialog(bool save) {
  FileDialogRequest r;
  r.save = save;
  r.title = save ? kStickySaveTitle : kStickyOpenTitle;
  r.filter = kStickyFilter;
  r.filterIndex = 1;
  r.confirmOverwrite = true;
  return r;
}

}  // namespace

std::optional<std::string> WriteStickyFile(const std::string& path, const std::string& title,
                                           const std::string& body) {
  int e = 0;
  // The return value is the failure text, so nullopt means the write succeeded.
  if (WriteFileAtomic(path, FormatStickyFile(title, body), &e)) return std::nullopt;
  return "Could not save the sticky note: " + path + ": " + ErrorFromErrno(e).description;
}

std::optional<StickyFile> ReadStickyFile(const std::string& path) {
  std::string bytes;
  if (!ReadWholeFile(path, bytes)) return std::nullopt;  // as an empty read: no Chr(5)
  return ParseStickyFile(bytes);
}

bool AskAndSaveSticky(const std::string& title, const std::string& body) {
  std::optional<std::string> path = prompter().FileDialog(StickyDialog(true));
  // An empty path from the dialog counts as a cancel, so nothing is written and no box is shown.
  if (!path || path->empty()) return false;
  if (std::optional<std::string> failure = WriteStickyFile(*path, title, body)) {
    prompter().MsgBox(*failure, MsgButtons::Ok, MsgIcon::Critical);
    return false;
  }
  return true;
}

std::optional<StickyFile> AskAndOpenSticky() {
  std::optional<std::string> path = prompter().FileDialog(StickyDialog(false));
  if (!path || path->empty()) return std::nullopt;
  std::optional<StickyFile> file = ReadStickyFile(*path);
  if (!file) prompter().MsgBox(kInvalidStickyFile, MsgButtons::Ok, MsgIcon::Critical);
  return file;
}

StickyPlacement ReadStickyPlacement(const TwipsRect& note, const std::vector<TwipsRect>& screens) {
  StickyPlacement p;
  // SAOT is read the opposite way round: "True" in any case means not on top. StoreStickyPlacement
  // writes "False" for a note on top, so a stored value reads back unchanged.
  p.onTop = !EqualNoCase(ReadSetting("SAOT"), "True");
  p.left = StoredTwips("SLeft");
  p.top = StoredTwips("STop");
  p.height = StoredTwips("SHeight");
  p.width = StoredTwips("SWidth");
  // A size the grip could not have left, or one no screen can hold, would give a note that
  // cannot be seen or reached: the design size stands instead.
  int64_t widest = 0, tallest = 0;
  // The size test uses the largest width and the largest height over all screens, even when they
  // come from different screens.
  for (const TwipsRect& s : screens) {
    widest = std::max(widest, s.width);
    tallest = std::max(tallest, s.height);
  }
  auto fits = [&](int64_t v, int64_t screen) {
    return v >= kStickyMinSize && (screens.empty() || v <= screen);
  };
  if (p.width && !fits(*p.width, widest)) p.width.reset();
  if (p.height && !fits(*p.height, tallest)) p.height.reset();
  TwipsRect at{p.left.value_or(note.left), p.top.value_or(note.top), p.width.value_or(note.width),
               p.height.value_or(note.height)};
  // The stored place is tried with the note's own value for any part that is missing or was
  // dropped above. Meets needs a real overlap, so a note that only touches a screen edge counts as
  // off-screen. With no screens, the place is kept.
  bool seen = screens.empty();
  for (const TwipsRect& s : screens) seen = seen || at.Meets(s);
  if (!seen) p.left.reset(), p.top.reset();
  return p;
}

void StoreStickyPlacement(const TwipsRect& note, bool onTop) {
  WriteSetting("SLeft", std::to_string(note.left));
  WriteSetting("STop", std::to_string(note.top));
  WriteSetting("SHeight", std::to_string(note.height));
  WriteSetting("SWidth", std::to_string(note.width));
  WriteSetting("SAOT", onTop ? "False" : "True");
}

std::optional<std::pair<int64_t, int64_t>> ResizedNote(int64_t width, int64_t height, double dx,
                                                       double dy) {
  double w = static_cast<double>(width) + dx, h = static_cast<double>(height) + dy;
  // The negated test also turns away a NaN. For example, width 4215 and dx -2800.4 gives 1414.6,
  // below 1500, so the result is nullopt. With dx 10.5 it gives 4225.5, which llround rounds to
  // 4226.
  if (!(w >= kStickyMinSize && h >= kStickyMinSize)) return std::nullopt;
  return std::pair{std::llround(w), std::llround(h)};
}

}  // namespace kesrow
